/*
 * Runs the repcli command-line tool end to end against a database created in a temporary folder.
 * The first test stores one company, two products, a client and order 5, then checks the order PDF
 * under the company's layout and under an explicit layout 0, the error for a missing order, and
 * all four price-list models filtered by a search word. The second test points CUPS_SERVER at
 * loopback ports that either refuse connections or accept and never answer. It checks that order
 * print exits with the expected code and message and reports no printed pages. Written PDFs are
 * read back as text through PdfText.
 */
#include "ReportTestHelpers.h"
#include "store/Schema.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(RepcliReports, OrderPdfAndPriceListsFromTheFoldersDatabase)
{
    QTemporaryDir dir;
    // The database is created at the current schema version before anything opens it, so the
    // inserts below meet the tables repcli expects.
    store::CreateDatabase(dir.filePath("DADOS.FRM"), store::kCurrentSchemaVersion);
    {
        // The inner block ends the Database object's lifetime before repcli is run against the
        // same file.
        store::Database db = store::Database::open(dir.filePath("DADOS.FRM"));
        // The order total of 70 is the sum of its two items, 20 + 50. FA-100 carries an IPI of 10
        // and PA-200 none. LAYOUTPEDIDOS = 1 is the company's layout that the first PDF is
        // expected to use.
        db.exec(
            "INSERT INTO TB_EMPRESA (RAZAO, FONE, EMAIL, SITE, ENDERECO, BAIRRO, CIDADE, ESTADO, CEP, "
            "LAYOUTPEDIDOS) VALUES ('Norvex Automotiva', '(41) 3333-0000', 'vendas@norvex.test', "
            "'norvex.test', "
            "'Rua das Industrias 100', 'Centro', 'Curitiba', 'PR', '80000-000', 1);"
            "INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, APLICACAO, DESCRICAO_RESUMIDA, DESCRICAO_BUSCA, "
            "PRECO, "
            "LIBERADO, IPI, IMAGEM, PAGINA) VALUES "
            "('FA-100', 'FILTRO DE AR', 'GOL 1.0', 'FILTRO DE AR GOL', 'FILTRO DE AR GOL 1.0', 20, 'S', 10, "
            "'FA100', '12'), "
            "('PA-200', 'PASTILHA DE FREIO', 'PALIO', 'PASTILHA PALIO', 'PASTILHA DE FREIO PALIO', 50, 'S', "
            "0, "
            "'PA200', '30');"
            "INSERT INTO TB_CLIENTE (CODIGO, RAZAO) VALUES ('000101', 'AUTO PECAS SAO JOAO LTDA');"
            "INSERT INTO TB_PEDIDO (IDPEDIDO, VALOR, STATUS_PEDIDO, CODIGOCLIENTE) "
            "VALUES (5, 70, 'Aberto', '000101');"
            "INSERT INTO TB_ITENS_PEDIDO (IDPEDIDO, CODIGOPRODUTO, QUANTIDADE, VALORLIQUIDO) VALUES "
            "(5, 'FA-100', 1, 20), (5, 'PA-200', 1, 50);");
    }
    // The product FA-100 has IMAGEM 'FA100', so this picture in Imagens is the one its report
    // lines can find. PA-200 gets no picture.
    QDir().mkpath(dir.filePath("Imagens"));
    QImage photo(80, 60, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    photo.save(dir.filePath("Imagens/FA100.jpg"));

    const QString order = dir.filePath("pedido.pdf");
    // --app-dir points repcli at the temporary folder holding DADOS.FRM and Imagens.
    const auto pdf = testsupport::RunRepcli({"order", "pdf", "5", "--out", order, "--app-dir", dir.path()});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    const QString orderText = PdfText(order);
    EXPECT_TRUE(orderText.contains("AUTO PECAS SAO JOAO LTDA"));
    EXPECT_TRUE(orderText.contains("Vlr Tot S/Imposto")); // the company's layout 1
    EXPECT_TRUE(orderText.contains("Rua das Industrias 100 Centro - Curitiba - PR - CEP 80000-000"));
    // Writes over the same file. --layout 0 takes precedence over the company's layout 1, so that
    // layout's column heading must disappear.
    const auto layout0 = testsupport::RunRepcli(
        {"order", "pdf", "5", "--out", order, "--layout", "0", "--app-dir", dir.path()});
    ASSERT_EQ(layout0.exitCode, 0) << layout0.err.toStdString();
    EXPECT_FALSE(PdfText(order).contains("Vlr Tot S/Imposto"));
    // There is no order 6, and a missing order must end with exit code 1 and the message on
    // stderr.
    const auto missing =
        testsupport::RunRepcli({"order", "pdf", "6", "--out", order, "--app-dir", dir.path()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("Pedido não foi localizado!")) << missing.err.toStdString();

    // Each model writes its own file, for example lista2.pdf, so a failure names the model it came
    // from.
    for (const char* model : {"0", "1", "2", "3"}) {
        const QString list = dir.filePath(QString("lista%1.pdf").arg(model));
        const auto run = testsupport::RunRepcli(
            {"pricelist", "--app-dir", dir.path(), "--model", model, "--out", list, "--search", "FILTRO"});
        ASSERT_EQ(run.exitCode, 0) << model << run.err.toStdString();
        const QString text = PdfText(list);
        EXPECT_TRUE(text.contains("FA-100")) << model;
        EXPECT_FALSE(text.contains("PA-200")) << model; // not found by the words
        // 22,00 is the price 20 plus its 10% IPI (20 × 1.10), written with a decimal comma.
        EXPECT_TRUE(text.contains("22,00")) << model;   // the net with IPI, as the search shows it
    }
    // Model 9 is outside 0–3, so it is a usage error with exit code 2, distinct from the exit 1
    // for data that cannot be found.
    const auto usage =
        testsupport::RunRepcli({"pricelist", "--app-dir", dir.path(), "--model", "9", "--out", "x"});
    EXPECT_EQ(usage.exitCode, 2);
}

// repcli order print where nothing can be printed: each case says why and exits 1; a print system
// that takes the connection and never answers is given up after --timeout. (Printing on real
// queues: cups/cups-print-check.sh.)
TEST(RepcliReports, OrderPrintSaysWhyNothingWasPrinted)
{
    QTemporaryDir dir;
    store::CreateDatabase(dir.filePath("DADOS.FRM"), store::kCurrentSchemaVersion);
    {
        store::Database db = store::Database::open(dir.filePath("DADOS.FRM"));
        db.exec(
            "INSERT INTO TB_CLIENTE (CODIGO, RAZAO) VALUES ('000101', 'AUTO PECAS SAO JOAO LTDA');"
            "INSERT INTO TB_PEDIDO (IDPEDIDO, VALOR, STATUS_PEDIDO, CODIGOCLIENTE) VALUES (5, 20, 'Aberto', "
            "'000101');"
            "INSERT INTO TB_ITENS_PEDIDO (IDPEDIDO, CODIGOPRODUTO, QUANTIDADE, VALORLIQUIDO) VALUES (5, "
            "'FA-100', "
            "1, 20);");
    }
    // The current value is kept so it can be put back once all cases have run.
    const QByteArray oldServer = qgetenv("CUPS_SERVER");
    // This server listens, but the test never reads or replies on it, so a client can connect and
    // is then left waiting.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    quint16 closedPort = 0;
    {
        // The probe only borrows a free port. Once it is destroyed nothing listens there, so
        // connections to closedPort are refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    struct Case
    {
        const char* name;
        quint16 port;
        QStringList args;
        int exitCode;
        QString message;
    };
    // Exit code 1 marks a print that could not happen, and 2 marks arguments that could not be
    // understood.
    const Case cases[] = {
        {"print system stopped", closedPort, {"5"}, 1, "O sistema de impressão não está funcionando ("},
        {"print system silent",
         silent.serverPort(),
         {"5", "--timeout", "0.5"},
         1,
         "O sistema de impressão não respondeu em 1 segundo."},
        {"no such order", closedPort, {"6"}, 1, "Pedido não foi localizado!"},
        {"pages not understood", closedPort, {"5", "--pages", "x"}, 2, "--pages: páginas como 2-3 ou 1,4"},
        {"copies out of range", closedPort, {"5", "--copies", "0"}, 2, "--copies: um número de 1 a 999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case points CUPS_SERVER at its own port before the run.
        qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(c.port));
        QElapsedTimer clock;
        clock.start();
        const auto run = testsupport::RunRepcli(QStringList{"order", "print"} + c.args +
                                                QStringList{"--app-dir", dir.path()});
        // The 20-second bound fails the case if the silent server makes repcli hang instead of
        // giving up.
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // "páginas:" on stdout would mean a job was reported as printed, and none may be.
        EXPECT_FALSE(run.out.contains("páginas:")) << run.out.toStdString();
    }
    // An empty saved value means the variable was unset or empty, and either way it is removed.
    if (oldServer.isEmpty())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", oldServer);
}
