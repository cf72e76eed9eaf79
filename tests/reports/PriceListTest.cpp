/*
 * Tests the price-list reports built from PriceListRow lists: the compact two-column list, the
 * description list with wrapped cells, and the photo catalogues in 4x5 and 5x7 grids. A further
 * test covers the TfrmTipoLista dialog that chooses among the lists and keeps its choices in an
 * ini file. rows() produces deterministic rows, and shadeBehind reads a row's stripe colour from
 * the box drawn under one of its texts. The checks look at the ReportDocument's texts and draw
 * operations and, in some cases, at a written PDF.
 */
#include "ReportTestHelpers.h"
#include "catalogue/PriceListReports.h"
#include "catalogue/ui/TfrmTipoLista.h"
#include "reports/ReportText.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// Row i gets code C plus three digits (C001 for 1), price "i,50", page i mod 90 and picture name
// FOTOi. Only odd rows get a customer code, so even rows show the supplier's code instead.
QList<PriceListRow> rows(int count)
{
    QList<PriceListRow> result;
    for (int i = 1; i <= count; ++i) {
        PriceListRow row;
        row.codigo = QString("C%1").arg(i, 3, 10, QChar('0'));
        row.codProdClin = i % 2 ? QString("CLI%1").arg(i) : QString();
        row.idFornecedor = QString("SUP%1").arg(i);
        row.preco = QString("%1,50").arg(i);
        row.pagina = QString::number(i % 90);
        row.descricao = QString("FILTRO DE OLEO %1").arg(i);
        row.aplicacao = "GOL 1.0 8V 2008/2012 PALIO 1.4 FIRE STRADA SIENA";
        row.descricaoPro = row.descricao + " " + row.aplicacao;
        row.imagem = QString("FOTO%1").arg(i);
        result << row;
    }
    return result;
}

// The fill of the box drawn behind a text (the row's stripe).
QColor shadeBehind(const ReportDocument& doc, int page, const QString& text)
{
    // A text that is not on the page gives transparent.
    const DrawOp* op = doc.findText(page, text);
    if (!op)
        return Qt::transparent;
    QColor fill = Qt::transparent;
    // Boxes are scanned in drawing order, so a later filled box containing the text's centre
    // replaces an earlier one. Boxes with zero alpha are outlines and are ignored.
    for (const DrawOp* box : doc.ops(page, DrawOp::Kind::Box))
        if (box->fill.alpha() > 0 && box->rect.contains(op->rect.center()))
            fill = box->fill;
    return fill;
}

// Fill of the shaded stripes; the other rows are white.
const QColor kGrey(229, 229, 229);

} // namespace

TEST(PriceLists, CompactListFillsTwoStripedColumnsOf43)
{
    // 100 rows at 43 per column and two columns per page: 86 on page 0 and 14 on page 1, starting
    // with C087.
    const ReportDocument doc =
        TfrmRelListaDePrecoResumo("Listagem de Produtos", {"Rua A", "Fone: 1"}).Build(rows(100));
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.texts(0).count("Código Cliente"), 2); // heads over each column
    EXPECT_EQ(doc.texts(0).filter(QRegularExpression("^C\\d{3}$")).size(), 86);
    const double firstColumn = doc.findText(0, "C001")->rect.left();
    EXPECT_DOUBLE_EQ(doc.findText(0, "C043")->rect.left(), firstColumn);
    // C044 opens the second column, more than 200 units to the right of C001 and at the same
    // height.
    EXPECT_GT(doc.findText(0, "C044")->rect.left(), firstColumn + 200);
    EXPECT_DOUBLE_EQ(doc.findText(0, "C044")->rect.top(), doc.findText(0, "C001")->rect.top());
    EXPECT_TRUE(doc.findText(1, "C087"));

    // Stripes alternate from white within each column: C001 white, C002 grey, C043 (odd position)
    // white, and C044 white again as the first row of the next column.
    EXPECT_EQ(shadeBehind(doc, 0, "C001"), QColor(Qt::white));
    EXPECT_EQ(shadeBehind(doc, 0, "C002"), kGrey);
    EXPECT_EQ(shadeBehind(doc, 0, "C043"), QColor(Qt::white));
    EXPECT_EQ(shadeBehind(doc, 0, "C044"), QColor(Qt::white)); // a new cycle
    EXPECT_EQ(shadeBehind(doc, 0, "C045"), kGrey);
    EXPECT_EQ(shadeBehind(doc, 1, "C087"), QColor(Qt::white));

    // Customer's code, else the supplier's.
    const QStringList t = doc.texts(0);
    // A row's texts follow its code in order: customer code or, when that is empty, supplier code,
    // then price and page. C003's price and page therefore sit two and three places after the
    // code.
    EXPECT_EQ(t.value(t.indexOf("C001") + 1), "CLI1");
    EXPECT_EQ(t.value(t.indexOf("C002") + 1), "SUP2");
    EXPECT_EQ(t.mid(t.indexOf("C003") + 2, 2), (QStringList{"3,50", "3"}));
    EXPECT_TRUE(t.contains("Listagem de Produtos"));
    EXPECT_TRUE(t.contains("Data/Hora:"));
}

TEST(PriceLists, DescriptionListWrapsBetweenRulesWithTheSameStripes)
{
    // 60 rows whose long description and application need several lines per cell.
    const ReportDocument doc = TfrmRelListaDePrecoDescricao("Lista", {}).Build(rows(60));
    ASSERT_GE(doc.pageCount(), 1);
    const QStringList heads = {"Código", "Código Cliente", "Descrição", "Preço", "Pág"};
    for (const QString& head : heads)
        EXPECT_TRUE(doc.texts(0).contains(head));
    EXPECT_GT(doc.ops(0, DrawOp::Kind::Line).size(), 100u); // vertical rules between the cells
    EXPECT_EQ(shadeBehind(doc, 0, "C002"), kGrey);
    EXPECT_EQ(shadeBehind(doc, 0, "C003"), QColor(Qt::white));
    // The description and application in full, over as many lines as they need.
    QStringList all = doc.allTexts();
    // The texts between the customer code at + 1 and the price are the wrapped pieces of the
    // description cell. Joined with spaces they must give row 1's description and application
    // exactly, so wrapping loses or alters no word.
    const qsizetype at = all.indexOf("C001");
    QStringList description;
    for (qsizetype i = at + 2; i < all.size() && all[i] != "1,50"; ++i)
        description << all[i];
    EXPECT_EQ(description.join(' '), rows(1).first().descricao + ' ' + rows(1).first().aplicacao);
}

class PhotoCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pictures are looked up under imagesDir, given with a trailing '/'. Only FOTO1.jpg and
        // FOTO2.jpg exist, so the third row has no picture.
        ASSERT_TRUE(dir.isValid());
        settings.title = "Listagem de Produtos";
        settings.imagesDir = dir.path() + '/';
        // Name, two phones, e-mail and site, which the foot joins into one contact line.
        settings.company = {"Norvex Automotiva", "(41) 3333-0000", "0800 000 0000", "vendas@norvex.test",
                            "norvex.test"};
        QImage photo(60, 30, QImage::Format_RGB32);
        photo.fill(Qt::red);
        photo.save(dir.filePath("FOTO1.jpg"));
        photo.save(dir.filePath("FOTO2.jpg"));
    }

    QTemporaryDir dir;
    PhotoCatalogueSettings settings;
};

TEST_F(PhotoCatalogue, GridsPlaceTheirCellsPageAfterPage)
{
    struct Case
    {
        TModeloLista layout;
        int perPage;
        int columns;
    };
    // 4C5L holds 20 cells in 4 columns and 5C7L 35 cells in 5. Two full pages plus 3 rows gives 3
    // pages, e.g. 43 rows as 20, 20 and 3.
    for (const Case& c : {Case{TModeloLista::tml4C5L, 20, 4}, Case{TModeloLista::tml5C7L, 35, 5}}) {
        SCOPED_TRACE(c.perPage);
        // The document title stays "Promoções montadas", while settings.title is printed on every
        // page.
        const ReportDocument doc = MakePhotoCatalogue(c.layout, settings)->Build(rows(2 * c.perPage + 3));
        ASSERT_EQ(doc.pageCount(), 3);
        EXPECT_EQ(doc.title, "Promoções montadas");
        for (int p = 0; p < 3; ++p) {
            const int cells = p < 2 ? c.perPage : 3;
            EXPECT_EQ(doc.texts(p).filter(QRegularExpression("^C\\d{3}$")).size(), cells);
            EXPECT_TRUE(doc.texts(p).contains(QString("Página %1 de 3").arg(p + 1)));
            EXPECT_TRUE(doc.texts(p).contains("Listagem de Produtos"));
        }
        // Row by row: the cell after the last column starts the next row at the left.
        const DrawOp* first = doc.findText(0, "C001");
        const DrawOp* second = doc.findText(0, "C002");
        // The first cell of the second row is C005 for four columns and C006 for five.
        const DrawOp* nextRow = doc.findText(0, QString("C%1").arg(c.columns + 1, 3, 10, QChar('0')));
        EXPECT_GT(second->rect.left(), first->rect.left());
        EXPECT_DOUBLE_EQ(second->rect.top(), first->rect.top());
        EXPECT_GT(nextRow->rect.top(), first->rect.bottom());
        EXPECT_LE(nextRow->rect.left(), first->rect.left() + 0.01);
        const DrawOp* price = doc.findText(0, "1,50");
        ASSERT_TRUE(price);
        // The price alignment depends on the layout: centred in four columns, right-aligned in
        // five.
        EXPECT_EQ(price->style.align & Qt::AlignHorizontal_Mask,
                  c.columns == 4 ? Qt::AlignHCenter : Qt::AlignRight);
    }
}

TEST_F(PhotoCatalogue, MissingPicturesTakeThePlaceholderOrNone)
{
    // File names of page 0's picture operations, in drawing order.
    auto pictures = [&](const ReportDocument& doc) {
        QStringList files;
        for (const DrawOp* op : doc.ops(0, DrawOp::Kind::Picture))
            files << QFileInfo(op->text).fileName();
        return files;
    };
    // Without a placeholder the cell of FOTO3 has no picture and the catalogue goes on.
    EXPECT_EQ(pictures(MakePhotoCatalogue(TModeloLista::tml4C5L, settings)->Build(rows(3))),
              (QStringList{"FOTO1.jpg", "FOTO2.jpg"}));
    QImage(10, 10, QImage::Format_RGB32).save(dir.filePath("fundo_produto.jpg"));
    QList<PriceListRow> list = rows(3);
    // A stored name with an upper-case extension still resolves to FOTO2.jpg. Now that
    // fundo_produto.jpg exists, it fills the third row's cell.
    list[1].imagem = "FOTO2.JPG"; // an old name with its extension
    EXPECT_EQ(pictures(MakePhotoCatalogue(TModeloLista::tml4C5L, settings)->Build(list)),
              (QStringList{"FOTO1.jpg", "FOTO2.jpg", "fundo_produto.jpg"}));
    // A file that is not a picture is skipped when painted.
    QFile broken(dir.filePath("FOTO1.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    ASSERT_TRUE(
        WritePdf(MakePhotoCatalogue(TModeloLista::tml4C5L, settings)->Build(list), dir.filePath("c.pdf")));
    EXPECT_TRUE(PdfText(dir.filePath("c.pdf")).contains("C003"));
}

TEST_F(PhotoCatalogue, FootAndPriceFollowTheSettings)
{
    // Default settings show the company name, a foot line joining phones, e-mail and site, and the
    // prices.
    const QStringList withPhone =
        MakePhotoCatalogue(TModeloLista::tml4C5L, settings)->Build(rows(2)).texts(0);
    EXPECT_TRUE(withPhone.contains("Norvex Automotiva"));
    EXPECT_TRUE(
        withPhone.contains("Fone: (41) 3333-0000 / 0800 000 0000 - vendas@norvex.test - norvex.test"));
    EXPECT_TRUE(withPhone.contains("1,50"));

    // A contact text must appear in both layouts, and showPrice false removes the prices from
    // both.
    settings.contact = "Fale com Maria: (41) 99999-0000";
    settings.showPrice = false;
    for (TModeloLista layout : {TModeloLista::tml4C5L, TModeloLista::tml5C7L}) {
        const QStringList t = MakePhotoCatalogue(layout, settings)->Build(rows(2)).texts(0);
        EXPECT_TRUE(t.contains("Fale com Maria: (41) 99999-0000"));
        EXPECT_FALSE(t.contains("1,50"));
    }
}

TEST_F(PhotoCatalogue, PdfShowsThePictures)
{
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(QColor(0x20, 0x80, 0x20));
    photo.save(dir.filePath("FOTO1.jpg"));
    const QString file = dir.filePath("fotos.pdf");
    // 22 rows on 20-cell pages make 2 pages. Rows 1 and 2 have pictures, which the pdfimages
    // listing must reflect.
    ASSERT_TRUE(WritePdf(MakePhotoCatalogue(TModeloLista::tml4C5L, settings)->Build(rows(22)), file));
    KeepPdfCopy(file, "fotos-4x5.pdf");
    EXPECT_EQ(PdfPageCount(file), 2);
    const auto images = testsupport::RunProcess("pdfimages", {"-list", file});
    EXPECT_GE(images.out.count("image"), 2) << images.out.toStdString();
}

TEST(TipoLista, ChoicesAreKeptForTheNextTime)
{
    QTemporaryDir dir;
    // A temporary ini path, so the saved choices start from defaults and are read back by the
    // second dialog.
    const QString ini = dir.filePath("Representante.Ini");
    {
        TfrmTipoLista dialog("Listagem de Produtos", ini);
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("rb4C5L")->isChecked());
        EXPECT_TRUE(dialog.findChild<QCheckBox*>("ckImprimirPreco")->isChecked());
        // No list is requested before Processar is clicked.
        EXPECT_FALSE(dialog.Escolha().GerarLista);
        dialog.findChild<QRadioButton*>("rb5C7L")->setChecked(true);
        dialog.findChild<QCheckBox*>("ckImprimirPreco")->setChecked(false);
        dialog.findChild<QLineEdit*>("edTitulo")->setText("Filtros");
        dialog.findChild<QPushButton*>("btProcessar")->click();
        const TTipoLista& choice = dialog.Escolha();
        EXPECT_TRUE(choice.GerarLista);
        EXPECT_EQ(choice.ModeloLista, TModeloLista::tml5C7L);
        EXPECT_FALSE(choice.ImprimirPreco);
        EXPECT_EQ(choice.TituloLista, "Filtros");
    }
    // Once the first dialog is gone, the ini must hold exactly one line each for the chosen layout
    // and the unchecked price option, as counted by grep -c.
    EXPECT_TRUE(testsupport::RunProcess("grep", {"-c", "TIPO_LISTA=1", ini}).out.trimmed() == "1");
    EXPECT_TRUE(testsupport::RunProcess("grep", {"-c", "SAIR_PRECO=0", ini}).out.trimmed() == "1");
    {
        // An empty title hides the title field, while the other controls restore the saved
        // choices.
        TfrmTipoLista dialog("", ini);
        dialog.show();
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("rb5C7L")->isChecked());
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("ckImprimirPreco")->isChecked());
        EXPECT_FALSE(dialog.findChild<QLineEdit*>("edTitulo")->isVisible()); // no title given
        KeepScreenshot(&dialog, "tipo-lista.png");
        // Closing with Fechar leaves GerarLista false.
        dialog.findChild<QPushButton*>("btFechar")->click();
        EXPECT_FALSE(dialog.Escolha().GerarLista);
    }
}
