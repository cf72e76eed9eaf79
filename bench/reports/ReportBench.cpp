// Report benchmarks with plain timings:
//   report_bench order [LINES] [RUNS]     PDF of one order of LINES lines (default 100), median of RUNS
//   report_bench catalogue [PRODUCTS]     4 x 5 photo catalogue of PRODUCTS products with pictures:
//                                         pages per second and the process's peak memory
#include "catalogue/PriceListReports.h"
#include "orders/OrderDocument.h"
#include "reports/ReportDocument.h"
#include "store/Schema.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed seconds as a double since a point on the steady clock, which wall-clock changes do not
// move.
double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Returns ru_maxrss, which on Linux is in kilobytes and is the process's high-water mark, so it
// never goes down and a later reading includes everything measured before it.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Builds a throwaway database with one customer, order 1 and LINES products, each with one order
// line, then times WriteOrderPdf RUNS times and prints the median, best and worst.
int orderBench(int lines, int runs)
{
    // The temporary directory and everything in it, including the database and the PDF, are
    // removed when the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath("DADOS.FRM");
    store::CreateDatabase(path, store::kCurrentSchemaVersion);
    store::Database db = store::Database::open(path);
    {
        // One transaction around every insert, so all rows are committed together at the commit
        // below rather than statement by statement.
        store::Transaction t(db);
        db.run("INSERT INTO TB_CLIENTE (CODIGO, RAZAO, CIDADE, ESTADO) VALUES ('000101', "
               "'AUTO PECAS SAO JOAO LTDA', 'LONDRINA', 'PR')");
        db.run("INSERT INTO TB_PEDIDO (IDPEDIDO, VALOR, STATUS_PEDIDO, CODIGOCLIENTE, TIPOFRETE) "
               "VALUES (1, 12345.67, 'Aberto', '000101', 'FOB')");
        for (int i = 0; i < lines; ++i) {
            // Zero-padded to six digits in base 10, for example i = 42 gives "P000042", so every
            // line has its own product code.
            const QString code = QString("P%1").arg(i, 6, 10, QChar('0'));
            db.run("INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO_RESUMIDA, PESO, IDFORNECEDOR) VALUES (:C, :D, "
                   "0.7, :F)",
                   {{":C", code},
                    {":D", "PASTILHA DE FREIO DIANTEIRA CERAMICA LINHA PESADA " + code},
                    {":F", "F" + code}});
            db.run("INSERT INTO TB_ITENS_PEDIDO (IDPEDIDO, CODIGOPRODUTO, QUANTIDADE, VALORLIQUIDO, IPI, ST, "
                   "QUANTIDADENF) VALUES (1, :C, 3, 45.678, 4.2, 3.1, 3)",
                   {{":C", code}});
        }
        t.commit();
    }
    // The company's address and contact lines that the report is given to print.
    const reports::ReportCompany company{"Rua das Indústrias 100 Centro - Curitiba - PR - CEP 80000-000",
                                         "Fone: (41) 3333-0000 - E-mail: vendas@norvex.test"};
    std::vector<double> times;
    int pages = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const TResultado result = WriteOrderPdf(db, 1, 0, company, dir.filePath("pedido.pdf"));
        times.push_back(seconds(start));
        // The first failed run prints the message and returns 1, and the remaining runs are
        // skipped.
        if (!result.Resultado) {
            std::fprintf(stderr, "%s\n", qPrintable(result.Mensagem));
            return 1;
        }
        // The page count is taken after the watch stops, by building the same document again with
        // the same arguments, so it does not weigh on the timings.
        pages = BuildOrderDocument(*LoadOrderReportData(db, 1), 0, company).pageCount();
    }
    // Sorted so that the front is the best run and the back is the worst; index size / 2 is the
    // median for an odd count, for example the 8th fastest of 15 runs.
    std::sort(times.begin(), times.end());
    std::printf("order pdf: %d lines, %d pages, median %.3f s, best %.3f s, worst %.3f s (%d runs)\n", lines,
                pages, times[times.size() / 2], times.front(), times.back(), runs);
    return 0;
}

// Writes one JPEG per product into a temporary directory, lays out the 4 x 5 photo catalogue,
// writes it as a PDF, and reports layout time, total time, pages per second and peak memory.
int catalogueBench(int products)
{
    QTemporaryDir dir;
    // One picture per product, as the picture update leaves them: JPEG photos of 640 x 480.
    const auto prepare = Clock::now();
    QList<PriceListRow> rows;
    for (int i = 0; i < products; ++i) {
        QImage photo(640, 480, QImage::Format_RGB32);
        // The hues vary with i (i = 10 gives 370 % 360 = 10), and so does the ellipse offset
        // below, so no two pictures are the same.
        photo.fill(QColor::fromHsv(i * 37 % 360, 120, 230));
        {
            QPainter painter(&photo);
            painter.setBrush(QColor::fromHsv(i * 53 % 360, 200, 120));
            painter.drawEllipse(QRect(80 + i % 200, 60, 360, 300));
            painter.drawText(QRect(0, 400, 640, 60), Qt::AlignCenter, QString("Produto %1").arg(i));
        }
        // Zero-padded to five digits, for example "IMG00007"; the row keeps the name without the
        // ".jpg" extension the file is saved with.
        const QString name = QString("IMG%1").arg(i, 5, 10, QChar('0'));
        photo.save(dir.filePath(name + ".jpg"), "JPG", 85);
        PriceListRow row;
        row.codigo = QString("C%1").arg(i, 6, 10, QChar('0'));
        // Prices cycle every 500 products, for example i = 3 gives "R$ 13,90".
        row.preco = QString("R$ %1,90").arg(10 + i % 500);
        row.descricaoPro = "FILTRO DE OLEO MOTOR GOL 1.0 8V 2008/2012 PALIO 1.4 FIRE " + row.codigo;
        row.imagem = name;
        rows << row;
    }
    std::printf("pictures prepared in %.1f s\n", seconds(prepare));

    PhotoCatalogueSettings settings;
    settings.title = "Listagem de Produtos";
    // The directory path with a trailing '/'.
    settings.imagesDir = dir.path() + '/';
    settings.company = {"Norvex Automotiva", "(41) 3333-0000", "0800 000 0000", "vendas@norvex.test",
                        "norvex.test"};
    // This is the peak so far, which already includes preparing the pictures, so the difference
    // from the final peak is what the report itself added.
    const long before = peakRssKb();
    const auto start = Clock::now();
    const reports::ReportDocument doc = MakePhotoCatalogue(TModeloLista::tml4C5L, settings)->Build(rows);
    // Layout covers Build alone; total, taken after WritePdf, adds the writing of the PDF.
    const double layout = seconds(start);
    QString error;
    if (!reports::WritePdf(doc, dir.filePath("catalogo.pdf"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double total = seconds(start);
    // Pages per second is computed over the total time; the file size is divided by 1048576 and
    // the kilobyte peaks by 1024 to give MB.
    std::printf("catalogue 4x5: %d products, %d pages, layout %.2f s, total %.2f s, %.1f pages/s, "
                "PDF %.1f MB, peak memory %.0f MB (%.0f MB before the report)\n",
                products, doc.pageCount(), layout, total, doc.pageCount() / total,
                QFileInfo(dir.filePath("catalogo.pdf")).size() / 1048576.0, peakRssKb() / 1024.0,
                before / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller chose one, so the QGuiApplication that
    // painting and fonts need can start without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Dropping the program name makes args[0] the subcommand; value() returns the default when an
    // argument is missing, and a non-numeric one converts to 0.
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == "order")
        return orderBench(args.value(1, "100").toInt(), args.value(2, "15").toInt());
    if (args.value(0) == "catalogue")
        return catalogueBench(args.value(1, "2000").toInt());
    // An unknown or missing subcommand prints the usage and exits with 2.
    std::fprintf(stderr, "uso: report_bench order [LINHAS] [EXECUCOES] | catalogue [PRODUTOS]\n");
    return 2;
}
