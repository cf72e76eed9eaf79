/*
 * Tests the report layer in-process. ReportBuilder lays bands onto pages, ReportTable adds column
 * heads that repeat and cells that wrap, and AddStandardFrame adds the title, company lines and
 * page number. The ReportDocument from finish() is inspected page by page through texts(),
 * findText() and its draw ops. listOf and rowsPerPage measure how many rows a page holds, so the
 * tests depend on the layout only through that measured count. Further tests cover page-of-pages
 * numbering, summary overflow, two-column flow, writing the PDF, product picture paths, and chart
 * aggregation, number text and painting.
 */
#include "ReportTestHelpers.h"
#include "reports/ChartPainter.h"
#include "reports/ProductPicture.h"
#include "reports/ReportBuilder.h"
#include "reports/ReportTable.h"
#include "reports/ReportText.h"
#include "reports/StandardFrame.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// The column heads, which the three-page test expects exactly once on every page.
const QStringList kHeads = {"Código", "Descrição", "Valor"};

// A list with the standard frame, a page footer of its own and `rows` detail rows.
ReportDocument listOf(int rows)
{
    ReportBuilder builder(QPageLayout::Portrait);
    FrameOptions frame;
    frame.title = "Lista de teste";
    frame.company = {"Rua A 1 Centro - Curitiba - PR - CEP 80000-000", "Fone: 41 3333-0000"};
    AddStandardFrame(builder, frame);
    // The third column is right-aligned, as the prices in "1,00" are.
    ReportTable table(builder, {{kHeads[0], 1}, {kHeads[1], 4}, {kHeads[2], 1, Qt::AlignRight}});
    for (int i = 1; i <= rows; ++i)
        table.addRow({QString("P%1").arg(i, 4, 10, QChar('0')), QString("Produto %1").arg(i), "1,00"});
    // The table is ended before the summary band so that band follows the last row and not the
    // table.
    table.end();
    // The summary band is 20 high and holds only "Valor Total:", which the tests use to find the
    // summary's page.
    builder.addBand(
        20, [](Band& band) { band.text(QRectF(0, 0, band.width(), 14), "Valor Total:", LabelStyle()); });
    return builder.finish();
}

// How many detail rows fit on one page of listOf().
int rowsPerPage()
{
    // Doubling stops at the first low where 2·low no longer fits on one page. For example, if 37
    // rows fit, low goes 1, 2, 4, 8, 16, 32 and stops because 64 does not fit.
    int low = 1;
    while (listOf(low * 2).pageCount() == 1)
        low *= 2;
    // From here on low always fits one page and high never does.
    int high = low * 2; // two pages
    // Bisection keeps that invariant until the two are adjacent. In the example, 32..64 narrows to
    // low = 37, high = 38.
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (listOf(mid).pageCount() == 1 ? low : high) = mid;
    }
    // The count is for a one-page list that includes the summary band, so a page holding rows only
    // may take a few more. The summary-overflow test depends on this.
    return low;
}

} // namespace

TEST(ReportLayer, ThreePageListRepeatsHeadsNumbersPagesAndEndsWithTheSummary)
{
    const int perPage = rowsPerPage();
    // More than 20 rows per page keeps the extra five rows well short of a full third page.
    ASSERT_GT(perPage, 20);
    // The summary's band still fits on the last page of a list this long.
    const ReportDocument doc = listOf(2 * perPage + 5);
    // Two full pages of rows plus a third holding the remaining rows and the summary.
    ASSERT_EQ(doc.pageCount(), 3);
    int details = 0;
    for (int p = 0; p < 3; ++p) {
        const QStringList texts = doc.texts(p);
        for (const QString& head : kHeads)
            EXPECT_EQ(texts.count(head), 1) << "page " << p + 1 << " head " << head.toStdString();
        EXPECT_TRUE(texts.contains("Página:"));
        // The page number is drawn as its own text, next to the "Página:" label.
        EXPECT_TRUE(texts.contains(QString::number(p + 1))) << "page number on page " << p + 1;
        EXPECT_EQ(texts.contains("Valor Total:"), p == 2) << "summary on page " << p + 1;
        // Counting codes over all pages shows no row was lost or drawn twice.
        details += int(texts.filter(QRegularExpression("^P\\d{4}$")).size());
        // Column heads sit above the first row of the page.
        const DrawOp* head = doc.findText(p, "Código");
        const DrawOp* firstRow = nullptr;
        // Takes the first five-character text starting with 'P' in drawing order as the page's
        // first row.
        for (const DrawOp& op : doc.pages[size_t(p)])
            if (op.kind == DrawOp::Kind::Text && op.text.startsWith('P') && op.text.size() == 5) {
                firstRow = &op;
                break;
            }
        ASSERT_TRUE(head && firstRow);
        // The 0.01 tolerance absorbs floating-point rounding in the band positions.
        EXPECT_LT(head->rect.bottom(), firstRow->rect.top() + 0.01);
    }
    EXPECT_EQ(details, 2 * perPage + 5);
    EXPECT_EQ(doc.texts(0).filter("P0001").size(), 1);
    // The last row's code, for example "P0079" when 37 rows fit per page, must be on page 3.
    EXPECT_TRUE(doc.texts(2).contains(QString("P%1").arg(2 * perPage + 5, 4, 10, QChar('0'))));
}

TEST(ReportLayer, PageOfPagesIsResolvedAfterTheLastPage)
{
    ReportBuilder builder(QPageLayout::Landscape);
    // The footer's text needs the total page count, which is only known once finish() has placed
    // every page.
    builder.setPageFooter(
        12, [](Band& band) { band.text(QRectF(0, 0, band.width(), 12), PageOfPagesText(), {}); });
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            builder.newPage();
        // Empty bands with an explicit newPage() give exactly one page per pass.
        builder.addBand(10, [](Band&) {});
    }
    const ReportDocument doc = builder.finish();
    ASSERT_EQ(doc.pageCount(), 3);
    // A landscape page is wider than it is tall.
    EXPECT_GT(doc.pageSize().width(), doc.pageSize().height());
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(doc.texts(p), QStringList{QString("Página %1 de 3").arg(p + 1)});
}

TEST(ReportLayer, SummaryThatDoesNotFitMovesToANewLastPage)
{
    // The longest list whose rows all fit on page 1 while its summary does not.
    const int perPage = rowsPerPage();
    // perPage + 1 rows with their summary no longer fit one page. The loop grows rows while one
    // more row would still leave page 2 without a detail row, so it stops at the largest count
    // whose rows all stay on page 1.
    int rows = perPage + 1;
    while (listOf(rows + 1).texts(1).filter(QRegularExpression("^P\\d{4}$")).isEmpty())
        ++rows;
    const ReportDocument doc = listOf(rows);
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_TRUE(doc.texts(1).filter(QRegularExpression("^P\\d{4}$")).isEmpty());
    EXPECT_TRUE(doc.texts(1).contains("Valor Total:"));
    // Heads are not repeated on a page that has no rows.
    EXPECT_FALSE(doc.texts(1).contains("Código")); // the heads end with the rows
    EXPECT_FALSE(doc.texts(0).contains("Valor Total:"));
}

TEST(ReportLayer, MultiLineCellsGrowTheirRow)
{
    ReportBuilder builder(QPageLayout::Portrait);
    // The true flag lets the description column wrap its text over several lines.
    ReportTable table(builder, {{"Código", 1}, {"Descrição", 2, Qt::AlignLeft, true}});
    // Sixty copies of one word joined by single spaces, far wider than the column.
    const QString longText = QString("palavra ").repeated(60).trimmed();
    table.addRow({"A1", longText});
    table.addRow({"A2", "curta"});
    const ReportDocument doc = builder.finish();
    const QStringList texts = doc.texts(0);
    const int first = int(texts.indexOf("A1"));
    const int second = int(texts.indexOf("A2"));
    ASSERT_GE(first, 0);
    // The texts drawn between the codes A1 and A2 are the wrapped lines of A1's description.
    const QStringList lines = texts.mid(first + 1, second - first - 1);
    ASSERT_GT(lines.size(), 2);
    // Joining the lines with single spaces must give back the original text, with no word dropped
    // or reordered.
    EXPECT_EQ(lines.join(' '), longText); // every word kept, in order
    for (const QString& line : lines)
        EXPECT_LE(TextWidth(line, TextStyle{}), table.columnWidth(1) - 5 + 0.01);
    // The next row starts below the last line of the tall one.
    const DrawOp* lastLine = nullptr;
    // The last matching draw op is kept, since the last line is the lowest one.
    for (const DrawOp& op : doc.pages[0])
        if (op.kind == DrawOp::Kind::Text && op.text == lines.last())
            lastLine = &op;
    ASSERT_TRUE(lastLine);
    EXPECT_GE(doc.findText(0, "A2")->rect.top(), lastLine->rect.bottom() - 0.01);
}

TEST(ReportLayer, TwoColumnFlowFillsTheFirstColumnThenTheSecondThenANewPage)
{
    ReportBuilder builder(QPageLayout::Portrait);
    builder.setColumns(2);
    builder.setColumnHeader(12, [](Band& band) { band.text(QRectF(0, 0, band.width(), 12), "Código", {}); });
    // Ten entries take 10/10.5 of the body height, leaving half an entry's height, so an eleventh
    // cannot fit in a column.
    const double height = builder.bodyHeight() / 10.5; // ten entries and the head per column
    for (int i = 0; i < 25; ++i)
        builder.addBand(
            height, [i](Band& band) { band.text(QRectF(0, 0, band.width(), 10), QString::number(i), {}); });
    const ReportDocument doc = builder.finish();
    // 25 entries give ten in each column of page 1 and five in the first column of page 2.
    ASSERT_EQ(doc.pageCount(), 2);
    // The column header is drawn once for each column used: twice on page 1 and once on page 2.
    EXPECT_EQ(doc.texts(0).count("Código"), 2);
    EXPECT_EQ(doc.texts(1).count("Código"), 1);
    const double left = doc.findText(0, "0")->rect.left();
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(doc.findText(0, QString::number(i))->rect.left(), left);
    for (int i = 10; i < 20; ++i)
        EXPECT_GT(doc.findText(0, QString::number(i))->rect.left(), left + 200);
    // The second column starts at the same height as the first.
    EXPECT_DOUBLE_EQ(doc.findText(0, "10")->rect.top(), doc.findText(0, "0")->rect.top());
    for (int i = 20; i < 25; ++i)
        EXPECT_DOUBLE_EQ(doc.findText(1, QString::number(i))->rect.left(), left);
}

TEST(ReportLayer, PdfIsWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const ReportDocument doc = listOf(80);
    const QString file = dir.filePath("lista.pdf");
    QString error;
    // The error text is only shown when writing fails.
    ASSERT_TRUE(WritePdf(doc, file, &error)) << error.toStdString();
    const QString text = PdfText(file);
    EXPECT_TRUE(text.contains("Lista de teste"));
    EXPECT_TRUE(text.contains("P0080"));
    EXPECT_TRUE(text.contains("Valor Total:"));
    EXPECT_EQ(PdfPageCount(file), doc.pageCount());
    // Copies the PDF only when REP_KEEP_PDF_DIR is set.
    KeepPdfCopy(file, "lista.pdf");
    // Only the finished file may remain in the folder, with no temporary file left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"lista.pdf"}); // no temporary left

    // The parent folder does not exist, so the write must fail, name the path in its message and
    // create nothing.
    const QString unwritable = dir.filePath("nao-existe/lista.pdf");
    EXPECT_FALSE(WritePdf(doc, unwritable, &error));
    EXPECT_TRUE(error.startsWith("Não foi possível gravar o arquivo " + unwritable)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST(ReportPictures, ExtensionIsAddedOrReplacedAndMissingFilesFallBack)
{
    QTemporaryDir dir;
    const QString images = dir.path() + '/';
    // The extension is appended to a bare name, and an existing one is replaced regardless of
    // case, so "F100.JPG" becomes "F100.png".
    EXPECT_EQ(ProductPictureFile(images, "F100", ".jpg"), images + "F100.jpg");
    EXPECT_EQ(ProductPictureFile(images, "F100.JPG", ".png"), images + "F100.png");
    // A name that climbs out of the pictures folder, or a blank one, gives no file name at all.
    EXPECT_EQ(ProductPictureFile(images, "../F100", ".jpg"), QString());
    EXPECT_EQ(ProductPictureFile(images, "  ", ".jpg"), QString());

    // With neither the picture nor fundo_produto.jpg present, the result is empty.
    EXPECT_EQ(ReportPicturePath(images, "F100", ".jpg"), QString()); // neither picture nor placeholder
    QImage(10, 10, QImage::Format_RGB32).save(images + "fundo_produto.jpg");
    // A missing picture falls back to fundo_produto.jpg. Once the product's own file exists, that
    // file is used instead.
    EXPECT_EQ(ReportPicturePath(images, "F100", ".jpg"), images + "fundo_produto.jpg");
    QImage(10, 10, QImage::Format_RGB32).save(images + "F100.jpg");
    EXPECT_EQ(ReportPicturePath(images, "F100.jpg", ".jpg"), images + "F100.jpg");
}

TEST(Charts, RestIsAggregatedIntoOneLastPoint)
{
    QList<ChartPoint> points;
    // Thirty points with values 100 down to 71.
    for (int i = 0; i < 30; ++i)
        points.append({QString("V%1").arg(i), 100.0 - i});
    auto label = [](int n) { return QString("99999-OUTROS: %1 VENDEDORES").arg(n); };
    // The first 25 points, V0–V24 with values 100 down to 76, are kept. The other five are summed
    // into one last point, labelled with the count 5.
    const QList<ChartPoint> pie = AggregateRest(points, 25, label);
    ASSERT_EQ(pie.size(), 26);
    EXPECT_EQ(pie.last().label, "99999-OUTROS: 5 VENDEDORES");
    // The aggregated value is the sum of the five remaining values, 75 + 74 + 73 + 72 + 71 = 365.
    EXPECT_DOUBLE_EQ(pie.last().value, 75 + 74 + 73 + 72 + 71);
    EXPECT_EQ(pie[24].label, "V24");
    // Exactly 25 points leave nothing to aggregate, so no point is added.
    EXPECT_EQ(AggregateRest(points.mid(0, 25), 25, label).size(), 25);
    QList<ChartPoint> zeroRest = points.mid(0, 26);
    zeroRest.last().value = 0;
    // A rest whose values sum to zero adds no point either.
    EXPECT_EQ(AggregateRest(zeroRest, 25, label).size(), 25);
}

TEST(Charts, ValueMarksUseThousandsAndTwoDecimals)
{
    // Dots separate thousands and a comma separates the two decimals. Values below 1 in magnitude
    // have no leading zero, so 0.5 gives ",50".
    EXPECT_EQ(ChartValueText(1234567.5), "1.234.567,50");
    EXPECT_EQ(ChartValueText(0.5), ",50");
    EXPECT_EQ(ChartValueText(-0.25), "-,25");
    EXPECT_EQ(ChartValueText(12), "12,00");
}

TEST(Charts, BarsArePaintedInTheirOwnColours)
{
    ChartData chart;
    chart.title = "Gráfico por Vendedor";
    chart.points = {{"JAN", 1000}, {"FEV", 2000}, {"MAR", 1500}};
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PaintChart(painter, QRectF(0, 0, 600, 400), chart, 1.0);
    }
    // Each bar's colour appears (its gradient passes through the base colour's neighbourhood).
    for (int bar = 0; bar < 3; ++bar) {
        const QColor colour = ChartColor(bar);
        bool found = false;
        for (int y = 0; y < image.height() && !found; y += 2)
            for (int x = 0; x < image.width() && !found; x += 2) {
                const QColor c = image.pixelColor(x, y);
                found = std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12 &&
                        std::abs(c.blue() - colour.blue()) < 12;
            }
        EXPECT_TRUE(found) << "bar " << bar;
    }
}
