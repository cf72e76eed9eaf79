/*
 * Checks the overdue-titles report end to end. A fresh database is seeded with customers and open
 * titles whose due dates are set relative to today. The rows are loaded through OverdueTitlesQuery
 * and LoadOpenTitles, and TitulosEmAbertoReport turns them into a ReportDocument whose texts are
 * inspected. Apart from the two expected titles, each seeded title differs from them in one
 * respect, so each filter of the query is exercised. Further tests drive the main window's button
 * to the preview dialog and force a report of several pages written to PDF.
 */
#include "ReportTestHelpers.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "reports/TitulosEmAbertoReport.h"
#include "reports/ui/ReportPreview.h"
#include "support/FreshDatabase.h"
#include "support/WindowHelpers.h"

#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace reports;

namespace {

class OverdueTitles : public ::testing::Test
{
protected:
    // Runs before each test on a fresh database, so every test starts from these two customers and
    // seven titles.
    void SetUp() override
    {
        db.run("INSERT INTO TB_CLIENTE (CODIGO, RAZAO) VALUES ('000101', 'AUTO PECAS ALFA'), "
               "('000102', 'BETA DISTRIBUIDORA DE PECAS')");
        // EMISSAO is fixed and VENCIMENTOBUSCA left empty; only VENCIMENTO varies per title,
        // filled by the lambda below.
        const QString insert =
            "INSERT INTO TB_DOCUMENTOS_ABERTOS (NUMERO, EMISSAO, VENCIMENTO, VENCIMENTOBUSCA, "
            "VALOR, VENDEDOR, CODIGOCLIENTE, ATRASADO) VALUES (:N, '01/10/2026', :V, '', :VALOR, "
            ":VEND, :CLI, :ATR)";
        // Due dates are computed back from today so the days overdue stay constant whenever the
        // test runs: daysLate 10 gives a due date ten days ago, and the report shows 10.
        const QDate today = QDate::currentDate();
        // The customer is a QVariant so that a null CODIGOCLIENTE can be bound for the
        // customerless title.
        auto title = [&](const char* number, int daysLate, double value, const char* seller,
                         const QVariant& customer, const char* late) {
            db.run(insert, {{":N", number},
                            {":V", today.addDays(-daysLate).toString("dd/MM/yyyy")},
                            {":VALOR", value},
                            {":VEND", seller},
                            {":CLI", customer},
                            {":ATR", late}});
        };
        // Only 000123/01 and 000124/01 pass every filter for seller 12; each title after them
        // fails exactly one.
        title("000123/01", 10, 1500.5, "00012-MARIA", "000101", "S");
        title("000124/01", 3, 99.5, "00012-MARIA", "000102", "S");
        title("000125/01", 0, 300, "00012-MARIA", "000102", "N");  // not overdue
        title("000126/01", 5, 0, "00012-MARIA", "000101", "S");    // no value
        title("000127/01", 5, 80, "00012-MARIA", QVariant(), "S"); // no customer
        title("000200/01", 40, 700, "00013-JOAO", "000101", "S");  // another seller
        title("000201/01", 2, 10, "00120-OUTRO", "000101", "S");   // seller 120, not 12
    }

    // Title numbers are picked out of the report texts by their six-digits, slash, two-digits
    // shape, in document order.
    QStringList numbers(const ReportDocument& doc) const
    {
        return doc.allTexts().filter(QRegularExpression("^\\d{6}/\\d{2}$"));
    }

    testsupport::FreshDatabase dir;
    // The reference binds to a member of dir, so dir must stay declared first for the database to
    // exist when db is bound.
    store::Database& db = dir.db;
};

} // namespace

TEST_F(OverdueTitles, RepresentativeSeesOnlyTheirOwnOverdueTitles)
{
    // Both non-supervisor flags must restrict the report to seller 12's titles.
    for (const char* supervisor : {"N", "F"}) {
        const store::OpenTitleRows rows =
            store::LoadOpenTitles(db, OverdueTitlesQuery(supervisor, 12), QDate::currentDate());
        const ReportDocument doc = TitulosEmAbertoReport(rows, {"Rua A", "Fone: 1"});
        EXPECT_EQ(numbers(doc), (QStringList{"000123/01", "000124/01"})) << supervisor;
        const QStringList texts = doc.texts(doc.pageCount() - 1);
        // Totals are label/value pairs in text order: 1500.5 + 99.5 = 1600 follows its label at
        // total + 1, and the document count sits two places further on.
        const int total = int(texts.indexOf("Valor Total:"));
        ASSERT_GE(total, 0);
        EXPECT_EQ(texts.value(total + 1), "1.600,00");
        EXPECT_EQ(texts.value(total + 3), "2"); // Total de Documentos:
        // Days overdue are counted to today.
        EXPECT_TRUE(texts.contains("10"));
        // The name comes from TB_CLIENTE through customer 000101 of title 000123/01.
        EXPECT_TRUE(texts.contains("AUTO PECAS ALFA"));
        EXPECT_EQ(doc.title, "Títulos em aberto");
        EXPECT_TRUE(texts.contains("Rua A"));
    }
}

TEST_F(OverdueTitles, SupervisorSeesEverySellersOverdueTitles)
{
    // With supervisor "S" the seller filter is dropped: 123, 124, 200 and 201 remain, while the
    // not-overdue, zero-value and customerless titles stay out; 1500.5 + 99.5 + 700 + 10 = 2310.
    const store::OpenTitleRows rows =
        store::LoadOpenTitles(db, OverdueTitlesQuery("S", 12), QDate::currentDate());
    const ReportDocument doc = TitulosEmAbertoReport(rows, {});
    QStringList found = numbers(doc);
    // Sorted so that only the set of titles is compared, not their order across sellers.
    found.sort();
    EXPECT_EQ(found, (QStringList{"000123/01", "000124/01", "000200/01", "000201/01"}));
    const QStringList texts = doc.allTexts();
    EXPECT_EQ(texts.value(texts.indexOf("Valor Total:") + 1), "2.310,00");
}

TEST_F(OverdueTitles, MainWindowButtonPreviewsTheReport)
{
    // Seller 12 with a non-supervisor row in TB_USUARIO, matching the two titles the first test
    // expects on one page.
    App().SellerCode = 12;
    db.run("INSERT INTO TB_USUARIO (CODIGO, SUPERVISOR) VALUES (12, 'N')");
    // Records any message boxes raised, so the test can assert at the end that none appeared.
    MessageRecorder messages;
    TfrmPrincipal main(&db);
    QPushButton* button = main.Button("btTitulosAtrasados");
    ASSERT_TRUE(button->isEnabled());
    int pages = 0;
    QString title;
    // Registered before the click, since the dialog appears during it; rejecting the dialog lets
    // click() return with pages and title filled in.
    testsupport::WhenShown<reports::ReportPreviewDialog>([&](reports::ReportPreviewDialog* dialog) {
        // Waits up to 20 seconds for the preview to settle before reading its page count.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->settled(); }, 20000));
        ASSERT_NE(dialog->preview(), nullptr);
        pages = dialog->preview()->pageCount();
        title = dialog->windowTitle();
        dialog->reject();
    });
    button->click();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(title, "Títulos em aberto");
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(OverdueTitles, LongListRunsOverPagesWithTheTotalsOnTheLast)
{
    store::Transaction transaction(db);
    // Adds titles 000300/01 to 000419/01, all overdue for seller 12 with a past due date; with the
    // two from SetUp that makes 122.
    for (int i = 0; i < 120; ++i)
        db.run("INSERT INTO TB_DOCUMENTOS_ABERTOS (NUMERO, VENCIMENTO, VALOR, VENDEDOR, CODIGOCLIENTE, "
               "ATRASADO) "
               "VALUES (:N, '01/01/2026', 10, '00012-MARIA', '000102', 'S')",
               {{":N", QString("%1/01").arg(300 + i, 6, 10, QChar('0'))}});
    const store::OpenTitleRows rows =
        store::LoadOpenTitles(db, OverdueTitlesQuery("N", 12), QDate::currentDate());
    const ReportDocument doc = TitulosEmAbertoReport(rows, {});
    ASSERT_GE(doc.pageCount(), 2);
    // Every page repeats the column header, while the totals block appears only on the last page.
    for (int p = 0; p < doc.pageCount(); ++p) {
        EXPECT_TRUE(doc.texts(p).contains("Vencimento"));
        EXPECT_EQ(doc.texts(p).contains("Total de Documentos:"), p == doc.pageCount() - 1);
    }
    EXPECT_EQ(numbers(doc).size(), 122);
    QTemporaryDir out;
    // The document also goes through the PDF path, and its text is read back to find the totals
    // label.
    ASSERT_TRUE(WritePdf(doc, out.filePath("titulos.pdf")));
    KeepPdfCopy(out.filePath("titulos.pdf"), "titulos.pdf");
    EXPECT_TRUE(PdfText(out.filePath("titulos.pdf")).contains("Total de Documentos:"));
}
