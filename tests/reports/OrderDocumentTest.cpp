/*
 * Tests for the order printout. LoadOrderReportData reads an order and its lines into
 * OrderReportData, which is empty when there is no such order or it has no lines.
 * BuildOrderDocument lays that data out in layout 0 or 1 as pages of texts, and WriteOrderPdf,
 * ImprimePedido and GeraPDFPedido turn it into a PDF or a preview. The fixture seeds order 42 with
 * three lines and order 43 as a quotation with none. The checks read each page's texts in order
 * and use `after` to take the value that follows a caption.
 */
#include "orders/OrderDocument.h"

#include "ReportTestHelpers.h"
#include "common/AppContext.h"
#include "orders/ui/ImprimePedido.h"
#include "reports/ui/ReportPreview.h"
#include "support/FreshDatabase.h"
#include "support/WindowHelpers.h"

#include <QDir>
#include <QPrintPreviewWidget>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// The company's address and contact lines, passed to every build; the tests look for addressLine
// on the page.
const ReportCompany kCompany{"Rua das Indústrias 100 Centro - Curitiba - PR - CEP 80000-000",
                             "Fone: (41) 3333-0000 - E-mail: vendas@norvex.test - Site: norvex.test"};

class OrderDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // All seed rows are committed together in one transaction.
        store::Transaction t(db);
        db.exec(
            "INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO_RESUMIDA, PESO, IDFORNECEDOR, ORIGINAL) VALUES "
            "('FA-100', 'FILTRO DE AR GOL 1.0', 0.5, 'SUP-A', 'OR1'), "
            "('PA-200', 'PASTILHA DE FREIO DIANTEIRA PALIO', 2.25, 'SUP-B', 'OR2'), "
            "('AM-300', 'AMORTECEDOR TRASEIRO', 1.0, 'SUP-C', 'OR3');"
            "INSERT INTO TB_CLIENTE (CODIGO, RAZAO, CIDADE, ESTADO, TELEFONE1, CNPJ) VALUES "
            "('000101', 'AUTO PECAS SAO JOAO LTDA', 'LONDRINA', 'PR', '(43) 3322-1100', "
            "'12.345.678/0001-90');"
            // The carrier is registered for two branches: the lines must not repeat.
            "INSERT INTO TB_TRANSPORTADORA (CODIGO, RAZAO, FILIAL) VALUES (7, 'TRANSPORTES RAPIDO', 1), "
            "(7, 'RAPIDO FILIAL 2', 2);"
            "INSERT INTO TB_CONVCLIENTEPROD (IDCLIENTE, CODPROD, CODPRODCLIN) VALUES (101, 'FA-100', "
            "'CLI-9');"
            "INSERT INTO TB_PEDIDO (IDPEDIDO, DATAPEDIDO, VALOR, VALORFRETE, STATUS_PEDIDO, CODIGOCLIENTE, "
            "CONDICAOPAGAMENTONF, CODIGOTRANSPORTADORA, CODIGOFATURAMENTO, COTACAO, TIPOFRETE, OBSERVACOES, "
            "ATUALIZACAO, PEDIDO_CLIENTE) VALUES (42, '13/12/2026', 4028.70, 35, 'Aberto', '000101', "
            "'30/60/90 DIAS', 7, '10000', 'N', 'FOB', 'Entregar pela manhã', '12/12/2026 08:00', 'PC-77');"
            "INSERT INTO TB_ITENS_PEDIDO (IDPEDIDO, CODIGOPRODUTO, QUANTIDADE, VALORLIQUIDO, IPI, ST, "
            "QUANTIDADENF, QUANTIDADEOS, DESPESANF, DESPESAOS) VALUES "
            "(42, 'FA-100', 10, 12.5, 12.5, 7.5, 10, 0, 0.2, 0), "
            "(42, 'PA-200', 4, 50, 0, 6, 0, 4, 0, 0.5), "
            "(42, 'AM-300', 3, 1234.5678, 0, 0, 3, 0, 0, 0);"
            "INSERT INTO TB_PEDIDO (IDPEDIDO, COTACAO, CODIGOCLIENTE) VALUES (43, 'S', '0');");
        t.commit();
    }

    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
};

// The text right after `caption` on the page.
QString after(const QStringList& texts, const QString& caption)
{
    // When the caption is missing, a "<no caption>" text is returned, so a failed check names the
    // caption it looked for. QStringList::value gives an empty string when the caption is the last
    // text.
    const qsizetype i = texts.indexOf(caption);
    return i < 0 ? QStringLiteral("<no %1>").arg(caption) : texts.value(i + 1);
}

} // namespace

TEST_F(OrderDocumentTest, LinesAndTotalsInBothLayouts)
{
    const std::optional<OrderReportData> data = LoadOrderReportData(db, 42);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->lines.size(), 3);
    for (int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        const ReportDocument doc = BuildOrderDocument(*data, layout, kCompany);
        ASSERT_EQ(doc.pageCount(), 1);
        EXPECT_EQ(doc.orientation, QPageLayout::Landscape);
        const QStringList t = doc.texts(0);
        EXPECT_TRUE(t.contains("Pedido de Venda nº: 000042"));
        EXPECT_EQ(after(t, "Cliente:"), "000101 - AUTO PECAS SAO JOAO LTDA");
        EXPECT_EQ(after(t, "Cidade:"), "LONDRINA");
        // Under "CEP:" the page shows the order's CODIGOFATURAMENTO, '10000'.
        EXPECT_EQ(after(t, "CEP:"), "10000");
        EXPECT_EQ(after(t, "CNPJ:"), "12.345.678/0001-90");
        EXPECT_EQ(after(t, "Pedido Cliente:"), "PC-77");
        EXPECT_TRUE(t.contains("Valores e Condições Sujeitos a Aprovação"));
        EXPECT_TRUE(t.contains("Cód. Norvex"));
        EXPECT_TRUE(t.contains(kCompany.addressLine));

        // Line: code, description, unit with taxes spread over the quantity, quantity, total.
        const qsizetype a = t.indexOf("FA-100");
        ASSERT_GE(a, 0);
        EXPECT_EQ(t.mid(a, 5), (QStringList{"FA-100", "FILTRO DE AR GOL 1.0", "14,500", "10", "145,00"}));
        const qsizetype b = t.indexOf("PA-200");
        EXPECT_EQ(t.mid(b + 2, 3), (QStringList{"51,500", "4", "206,00"})); // all OS: taxes still once
        const qsizetype c = t.indexOf("AM-300");
        EXPECT_EQ(t.mid(c + 2, 3), (QStringList{"1.234,568", "3", "3.703,70"}));
        // Layout 1 adds the unit and total without taxes after the total, which moves the customer
        // or supplier code from offset 5 to offset 7.
        if (layout == 1) {
            EXPECT_TRUE(t.contains("Vlr Unit S/Imposto"));
            EXPECT_EQ(t.mid(a + 5, 3), (QStringList{"12,500", "125,00", "CLI-9"}));
            EXPECT_EQ(t.value(b + 7), "SUP-B"); // no customer code: the supplier's
        } else {
            EXPECT_FALSE(t.contains("Vlr Unit S/Imposto"));
            EXPECT_EQ(t.value(a + 5), "CLI-9");
            EXPECT_EQ(t.value(b + 5), "SUP-B");
            // Only branch 1's carrier name appears, although code 7 is registered twice.
            EXPECT_EQ(after(t, "Transportadora:"), "000007-TRANSPORTES RAPIDO");
        }

        EXPECT_EQ(after(t, "Produtos"), "4.028,70");
        EXPECT_EQ(after(t, "IPI"), "12,50");
        EXPECT_EQ(after(t, "ST"), "13,50");
        EXPECT_EQ(after(t, "Despesas Acessórias"), "4,00");
        EXPECT_EQ(after(t, "Frete"), "35,00");
        EXPECT_EQ(after(t, "Valor Total"), "4.093,70");
        EXPECT_EQ(after(t, "Totalização do pedido:"), "3 Itens    17 Peças    Peso Total 17,000 Kg");
        EXPECT_EQ(after(t, "Condição Pagamento:"), "30/60/90 DIAS");
        EXPECT_EQ(after(t, "Última atualização de preços:"), "12/12/2026 08:00");
        EXPECT_EQ(after(t, "Observações:"), "Entregar pela manhã");
    }
}

TEST_F(OrderDocumentTest, PdfHoldsTheCustomerEveryLineAndTheTotal)
{
    for (int layout : {0, 1}) {
        const QString file = dir.filePath(QString("pedido-%1.pdf").arg(layout));
        const TResultado result = WriteOrderPdf(db, 42, layout, kCompany, file);
        ASSERT_TRUE(result.Resultado) << result.Mensagem.toStdString();
        KeepPdfCopy(file, QString("pedido-layout%1.pdf").arg(layout));
        // Text extracted from the written PDF, for each layout, must still hold the customer,
        // every line, the total and the title.
        const QString text = PdfText(file);
        for (const char* expected : {"AUTO PECAS SAO JOAO LTDA", "FA-100", "PA-200", "AM-300", "4.093,70",
                                     "Pedido de Venda nº: 000042"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " layout " << layout;
        EXPECT_EQ(PdfInfo(file, "Creator"), "Talvira Technology");
    }
}

TEST_F(OrderDocumentTest, QuotationsUnregisteredCustomersAndEmptyOrders)
{
    // Both an order without lines and an unknown order give no data. WriteOrderPdf then fails with
    // the message below and creates no file.
    EXPECT_FALSE(LoadOrderReportData(db, 43)); // no lines
    EXPECT_FALSE(LoadOrderReportData(db, 999));
    const TResultado missing = WriteOrderPdf(db, 43, 0, kCompany, dir.filePath("x.pdf"));
    EXPECT_FALSE(missing.Resultado);
    EXPECT_EQ(missing.Mensagem, "Pedido não foi localizado!");
    EXPECT_FALSE(QFile::exists(dir.filePath("x.pdf")));

    // With customer code '0', the name and city are taken from the order's own columns.
    db.run("UPDATE TB_PEDIDO SET RAZAO = 'CLIENTE NOVO LTDA', CIDADE = 'MARINGA', UF = 'PR' WHERE IDPEDIDO = "
           "43");
    db.run("INSERT INTO TB_ITENS_PEDIDO (IDPEDIDO, CODIGOPRODUTO, QUANTIDADE, VALORLIQUIDO) "
           "VALUES (43, 'FA-100', 1, 10), (43, 'SAIU-DO-CATALOGO', 2, 5)");
    const std::optional<OrderReportData> data = LoadOrderReportData(db, 43);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->lines.size(), 2); // a product that left the catalogue still prints
    const QStringList t = BuildOrderDocument(*data, 0, kCompany).texts(0);
    EXPECT_TRUE(t.contains("Cotação de Venda nº: 000043"));
    EXPECT_EQ(after(t, "Cliente:"), "0 - CLIENTE NOVO LTDA");
    EXPECT_EQ(after(t, "Cidade:"), "MARINGA");
    EXPECT_TRUE(t.contains("SAIU-DO-CATALOGO"));
    EXPECT_EQ(after(t, "Valor Total"), "0,00"); // the header was never totalled
}

TEST_F(OrderDocumentTest, LongOrderRepeatsItsHeadsAndEndsWithTheSummary)
{
    store::Transaction t(db);
    // 100 one-unit lines named L000 to L099 (zero-padded, three digits), enough to need at least
    // three pages.
    for (int i = 0; i < 100; ++i)
        db.run("INSERT INTO TB_ITENS_PEDIDO (IDPEDIDO, CODIGOPRODUTO, QUANTIDADE, VALORLIQUIDO) "
               "VALUES (42, :C, 1, 1)",
               {{":C", QString("L%1").arg(i, 3, 10, QChar('0'))}});
    t.commit();
    const ReportDocument doc = BuildOrderDocument(*LoadOrderReportData(db, 42), 0, kCompany);
    ASSERT_GE(doc.pageCount(), 3);
    // Every page repeats the column heads, the title and its page number. The totals appear only
    // on the last page and the customer block (CNPJ) only on the first.
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList texts = doc.texts(p);
        EXPECT_TRUE(texts.contains("Descrição Produto")) << p;
        EXPECT_TRUE(texts.contains("Pedido de Venda nº: 000042")) << p;
        EXPECT_EQ(after(texts, "Página:"), QString::number(p + 1));
        EXPECT_EQ(texts.contains("Valor Total"), p == doc.pageCount() - 1) << p;
        EXPECT_EQ(texts.contains("CNPJ:"), p == 0) << p;
    }
    EXPECT_EQ(doc.allTexts().filter(QRegularExpression("^L\\d{3}$")).size(), 100);
}

TEST(OrderPdfPath, DefaultNameCarriesTheNumberAndTheDay)
{
    // A blank name gives the default name, built from the six-digit number and the day as
    // dd-MM-yyyy. A given name is used as is, and the folder gets its missing '/'.
    EXPECT_EQ(OrderPdfPath("/rep/PDF/", 7, "", QDate(2024, 3, 5)),
              "/rep/PDF/PedidoNumero-000007- de -05-03-2024.pdf");
    EXPECT_EQ(OrderPdfPath("/rep/PDF/", 42, "0000042.PDF", QDate(2024, 3, 5)), "/rep/PDF/0000042.PDF");
    EXPECT_EQ(OrderPdfPath("/rep/PDF", 42, "  ", QDate(2024, 3, 5)),
              "/rep/PDF/PedidoNumero-000042- de -05-03-2024.pdf");
}

TEST_F(OrderDocumentTest, ImprimePedidoPreviewsOrWritesIntoThePdfFolder)
{
    App().SetAppDir(dir.path());
    App().OrderLayout = 1;
    // Without preview, the PDF goes into PdfDir under the given name. Layout 1 is recognised by
    // its "Vlr Tot S/Imposto" column.
    const TResultado written = ImprimePedido(db, 42, false, "0000042.PDF");
    ASSERT_TRUE(written.Resultado) << written.Mensagem.toStdString();
    EXPECT_TRUE(PdfText(App().PdfDir + "0000042.PDF").contains("Vlr Tot S/Imposto"));

    int pages = 0;
    // The handler is registered before the call that opens the modal preview. It waits until the
    // preview has settled, counts its pages, then rejects the dialog so ImprimePedido returns.
    testsupport::WhenShown<reports::ReportPreviewDialog>([&](reports::ReportPreviewDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->settled(); }, 20000));
        ASSERT_NE(dialog->preview(), nullptr);
        pages = dialog->preview()->pageCount();
        dialog->reject();
    });
    EXPECT_TRUE(ImprimePedido(db, 42, true).Resultado);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(ImprimePedido(db, 43, true).Mensagem, "Pedido não foi localizado!");

    // After a save: the default name, written once the current event is over.
    TGeraPDFPedido* job = GeraPDFPedido(db, 42);
    const QString expected = OrderPdfPath(App().PdfDir, 42, {});
    EXPECT_FALSE(QFile::exists(expected)); // not before the event loop runs
    QSignalSpy done(job, &TGeraPDFPedido::done);
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(done.first().first().toBool());
    EXPECT_TRUE(PdfText(expected).contains("AUTO PECAS SAO JOAO LTDA"));
    // Puts back the layout setting this test changed.
    App().OrderLayout = 0;
}
