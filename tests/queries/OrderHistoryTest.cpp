/*
 * Checks order history queries against a HistoryFixture database: how the date boxes are read, the
 * local order search with each filter, the display and mail data of its rows, the monthly history
 * search, and the "order list" command of repcli. Each test builds its own fixture, so the updates
 * and journal files one test writes don't reach the others. The expected id lists show that the
 * fixture holds open orders 1, 2 and 5, transmitted order 3 and cancelled order 4. Searches list
 * open orders newest first.
 */
#include "queries/OrderHistory.h"

#include "HistoryFixture.h"
#include "orders/OrderTransmission.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace queries;

namespace {

// Keeps the rows in the order the search returned them, so comparing lists checks the ordering as
// well as which orders are present.
QList<qint64> Ids(const LocalOrderSearch& found)
{
    QList<qint64> ids;
    for (const LocalOrderRow& row : found.rows)
        ids << row.IDPEDIDO;
    return ids;
}

// Reads the Pedido field of each row, in search order, so ordering by calendar date can be
// checked.
QStringList Numbers(const HistorySearch& found)
{
    QStringList numbers;
    for (const HistoryRow& row : found.rows)
        numbers << row.Pedido;
    return numbers;
}

} // namespace

// The expected values show that a valid box comes back as dd/MM/yyyy, with a one-digit day padded
// ("1/12/2026" gives "01/12/2026") and a two-digit year widened ("31/12/26" gives "31/12/2026"). A
// blank box or a bare mask counts as empty, not invalid. When either box can't be read, both
// normalised texts stay empty and only the faulty box is named. A half-typed "12//" and an
// impossible "31/02" both count as invalid.
TEST(OrderHistoryDates, FilledBoxesAreNormalisedAndAnUnreadableOneIsNamed)
{
    struct Case
    {
        QString start, end;
        InvalidDate invalid;
        QString normalisedStart, normalisedEnd;
    };
    const Case cases[] = {
        {"", "", InvalidDate::None, "", ""},
        {"  /  /    ", "//", InvalidDate::None, "", ""}, // the empty masks
        {"1/12/2026", "", InvalidDate::None, "01/12/2026", ""},
        {"", "31/12/26", InvalidDate::None, "", "31/12/2026"},
        {"31/02/2026", "01/03/2026", InvalidDate::Start, "", ""},
        {"01/12/2026", "12//", InvalidDate::End, "", ""},
        {"01/12/2026", "99/99/9999", InvalidDate::End, "", ""},
    };
    for (const Case& c : cases) {
        const CheckedDates checked = CheckDates(c.start, c.end);
        // Case has no name field, so the two raw texts label a failing case.
        EXPECT_EQ(checked.invalid, c.invalid) << c.start.toStdString() << " " << c.end.toStdString();
        EXPECT_EQ(checked.start, c.normalisedStart);
        EXPECT_EQ(checked.end, c.normalisedEnd);
    }
    EXPECT_EQ(InvalidDateMessage(InvalidDate::Start), "Data inicial inválida.");
    EXPECT_EQ(InvalidDateMessage(InvalidDate::End), "Data final inválida.");
}

// Every case expects InvalidDate::None, so the one-sided and crossed ranges are accepted. A start
// after the end gives no rows, not an error. "12" finds customer "000012", so a short typed code
// still matches the zero-padded stored one. The year-end case shows dates are compared as calendar
// dates.
TEST(OrderHistoryLocal, EveryFilterAndOneSidedDates)
{
    HistoryFixture f;
    struct Case
    {
        const char* name;
        LocalOrderFilter filter;
        QList<qint64> ids;
    };
    const auto filter = [](QString status, QString number, QString customer, QString start, QString end) {
        return LocalOrderFilter{status, number, customer, start, end};
    };
    const Case cases[] = {
        {"open, newest first", filter("Aberto", "", "", "", ""), {5, 2, 1}},
        {"transmitted", filter("Transmitido", "", "", "", ""), {3}},
        {"cancelled", filter("Cancelado", "", "", "", ""), {4}},
        {"number", filter("Aberto", "2", "", "", ""), {2}},
        {"number of another status", filter("Aberto", "3", "", "", ""), {}},
        {"customer typed short", filter("Aberto", "", "12", "", ""), {1}},
        {"customer as stored", filter("Aberto", "", "000013", "", ""), {2}},
        {"both dates", filter("Aberto", "", "", "02/12/2026", "12/12/2026"), {2}},
        {"start only", filter("Aberto", "", "", "10/12/2026", ""), {5, 2}},
        {"end only", filter("Aberto", "", "", "", "10/12/2026"), {2, 1}},
        {"end only, empty start mask", filter("Aberto", "", "", "  /  /    ", "09/12/2026"), {1}},
        {"dates over a year end", filter("Aberto", "", "", "30/11/2026", "02/01/2027"), {5, 2, 1}},
        {"start after end", filter("Aberto", "", "", "12/12/2026", "02/12/2026"), {}},
        {"everything", filter("Aberto", "1", "12", "01/12/2026", "01/12/2026"), {1}},
    };
    for (const Case& c : cases) {
        const LocalOrderSearch found = SearchLocalOrders(f.db, c.filter);
        EXPECT_EQ(found.invalidDate, InvalidDate::None) << c.name;
        EXPECT_EQ(Ids(found), c.ids) << c.name;
    }

    // An unreadable start date is reported as Start, and no rows come back.
    const LocalOrderSearch bad = SearchLocalOrders(f.db, filter("Aberto", "", "", "32/12/2026", ""));
    EXPECT_EQ(bad.invalidDate, InvalidDate::Start);
    EXPECT_TRUE(bad.rows.empty());
}

// Order 2 is made a complement that keeps its own mail address, customer 000013 loses its address,
// and customer 000012 gets a seller. An empty filter returns the same three open orders, newest
// first, so rows 0, 1 and 2 are orders 5, 2 and 1.
TEST(OrderHistoryLocal, RowsCarryCustomerCarrierAndMailData)
{
    HistoryFixture f;
    f.db.run("UPDATE TB_PEDIDO SET COMPLEMENTO = 'S' WHERE IDPEDIDO = 2");
    f.db.run("UPDATE TB_CLIENTE SET EMAIL = NULL WHERE CODIGO = '000013'");
    f.db.run("UPDATE TB_PEDIDO SET EMAIL = 'loja@maria.com.br' WHERE IDPEDIDO = 2");
    f.db.run("UPDATE TB_CLIENTE SET VENDEDOR = 'ANA PAULA' WHERE CODIGO = '000012'");
    const LocalOrderSearch found = SearchLocalOrders(f.db, {});
    ASSERT_EQ(found.rows.size(), 3u);
    const LocalOrderRow& unregistered = found.rows[0];
    const LocalOrderRow& maria = found.rows[1];
    const LocalOrderRow& joao = found.rows[2];

    // The customer code is shown with six digits and the carrier code with five, each joined to
    // its name by a hyphen.
    EXPECT_EQ(joao.Cliente(), "000012-AUTO PECAS JOAO LTDA");
    EXPECT_EQ(joao.Transportadora(), "00003-TRANSPORTES BETA");
    EXPECT_EQ(joao.MailKind(), reports::EmailKind::Order);
    EXPECT_EQ(joao.MailRecipient(), "joao@exemplo.com.br");
    EXPECT_DOUBLE_EQ(joao.VALOR, 1000.5);

    // A customer not yet registered is named and mailed from the order itself.
    EXPECT_EQ(unregistered.Cliente(), "000000-OFICINA NOVA ME");
    EXPECT_EQ(unregistered.MailKind(), reports::EmailKind::Quotation);
    EXPECT_EQ(unregistered.MailRecipient(), "compras@oficinanova.com.br");
    // A registered customer without an address is mailed at the one the order keeps.
    EXPECT_EQ(maria.MailKind(), reports::EmailKind::Complement);
    EXPECT_EQ(maria.MailRecipient(), "loja@maria.com.br");
    EXPECT_EQ(maria.Transportadora(), ""); // no carrier chosen

    // The mail of each: the same recipient and kind, the customer's name, signed by its seller.
    struct Mail
    {
        const LocalOrderRow& row;
        orders::OrderMail expected;
    };
    // Mail holds a reference into found.rows, which outlives the loop. The expected mail carries
    // the customer name without its code, and its signature is the seller set on the customer, or
    // empty when there is none.
    for (const Mail& m :
         {Mail{joao,
               {1, "joao@exemplo.com.br", "AUTO PECAS JOAO LTDA", reports::EmailKind::Order, "ANA PAULA"}},
          Mail{unregistered,
               {5, "compras@oficinanova.com.br", "OFICINA NOVA ME", reports::EmailKind::Quotation, ""}}}) {
        const orders::OrderMail mail = m.row.Mail();
        SCOPED_TRACE(mail.orderId);
        EXPECT_EQ(mail.orderId, m.expected.orderId);
        EXPECT_EQ(mail.recipients, m.expected.recipients);
        EXPECT_EQ(mail.customerName, m.expected.customerName);
        EXPECT_EQ(mail.kind, m.expected.kind);
        EXPECT_EQ(mail.signature, m.expected.signature);
    }

    // The total sums VALOR over all rows. The text uses a dot for thousands and a comma with two
    // decimals, so 1234567.891 rounds to 1.234.567,89. A count of 1 takes the singular word, and a
    // count of zero gives an empty string.
    EXPECT_DOUBLE_EQ(found.total(), 1000.5 + 250 + 99.9);
    EXPECT_EQ(OrdersTotalText(found.total(), int(found.rows.size())), "Total: R$ 1.350,40 - 3 pedidos");
    EXPECT_EQ(OrdersTotalText(1234567.891, 1), "Total: R$ 1.234.567,89 - 1 pedido");
    EXPECT_EQ(OrdersTotalText(0, 0), "");
}

// An order the server accepted whose local mark was still pending is listed as transmitted.
TEST(OrderHistoryLocal, PendingAcceptanceIsWrittenBeforeTheSearch)
{
    // The journal sits at the path PendingTransmissionsPath derives from the database. Each search
    // reads this file.
    HistoryFixture f;
    QFile journal(orders::PendingTransmissionsPath(f.db));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    // This entry ties order 2 to the number 4711, which the transmitted search later shows in
    // NUMERO.
    journal.write("2;4711;12/12/2026\n");
    journal.close();
    // The first search already applies the entry, so order 2 has left the open list.
    EXPECT_EQ(Ids(SearchLocalOrders(f.db, {})), (QList<qint64>{5, 1}));
    LocalOrderFilter transmitted;
    transmitted.status = "Transmitido";
    const LocalOrderSearch found = SearchLocalOrders(f.db, transmitted);
    // Transmitted orders are also listed newest first, so order 2 comes after order 3.
    EXPECT_EQ(Ids(found), (QList<qint64>{3, 2}));
    EXPECT_DOUBLE_EQ(found.rows[1].NUMERO, 4711);
    // Zero here means the entry was used up once it was written to the order.
    EXPECT_EQ(orders::PendingTransmissionNumber(f.db, 2), 0);
}

// If these values were pasted into the SQL, the OR clauses would match every row. Bound as
// parameters, they match no status or seller, so both searches come back empty.
TEST(OrderHistoryLocal, ValuesWithQuotesAreBoundNotSpliced)
{
    HistoryFixture f;
    LocalOrderFilter filter;
    filter.status = "Aberto') OR ('1' = '1";
    EXPECT_TRUE(SearchLocalOrders(f.db, filter).rows.empty());
    HistoryFilter history;
    history.seller = "x' OR '1' = '1";
    EXPECT_TRUE(SearchOrderHistory(f.db, history).rows.empty());
}

// Only the December range drops "03/01/2027". Compared as text, that date would fall inside the
// range.
TEST(OrderHistoryMonthly, FiltersCompareCalendarDatesAndOrderByThem)
{
    HistoryFixture f;
    struct Case
    {
        const char* name;
        HistoryFilter filter;
        QStringList numbers;
    };
    const auto filter = [](QString seller, QString customer, QString start, QString end) {
        return HistoryFilter{seller, customer, start, end};
    };
    const Case cases[] = {
        // Without a seller only rows with a number; a customer the customer table lacks is left out.
        {"all, by calendar date", filter("", "", "", ""), {"500101", "500102", "500103", "500104"}},
        {"seller", filter("00005-REPRESENTANTE", "", "", ""), {"500101", "500102", "500104"}},
        {"customer", filter("", "12", "", ""), {"500101", "500103", "500104"}},
        // "03/01/2027" lies between "01/12/2026" and "31/12/2026" as text, not as a date.
        {"december", filter("", "", "01/12/2026", "31/12/2026"), {"500102", "500103"}},
        {"over the year end", filter("", "", "10/12/2026", "10/01/2027"), {"500103", "500104"}},
        {"start only", filter("", "", "15/12/2026", ""), {"500103", "500104"}},
        {"end only", filter("", "", "", "02/12/2026"), {"500101", "500102"}},
        {"seller, customer and dates", filter("00005-REPRESENTANTE", "000012", "01/12/2026", ""), {"500104"}},
    };
    for (const Case& c : cases) {
        const HistorySearch found = SearchOrderHistory(f.db, c.filter);
        EXPECT_EQ(found.invalidDate, InvalidDate::None) << c.name;
        EXPECT_EQ(Numbers(found), c.numbers) << c.name;
    }

    // The first row is the earliest one, invoiced on 30/11/2026. The total adds the values of all
    // four rows.
    const HistorySearch all = SearchOrderHistory(f.db, {});
    ASSERT_EQ(all.rows.size(), 4u);
    EXPECT_EQ(all.rows[0].Nome_Cliente, "AUTO PECAS JOAO LTDA");
    EXPECT_EQ(all.rows[0].Faturado, "30/11/2026");
    EXPECT_EQ(all.rows[0].Status, "FATURADO");
    EXPECT_DOUBLE_EQ(all.total(), 1200 + 300.25 + 80 + 45.5);

    // Month 13 is rejected in the end box.
    EXPECT_EQ(SearchOrderHistory(f.db, filter("", "", "", "31/13/2026")).invalidDate, InvalidDate::End);
    // The seller list starts with an empty entry, which is the seller value the unfiltered
    // searches above use.
    EXPECT_EQ(HistorySellers(f.db), (QStringList{"", "00005-REPRESENTANTE", "00007-OUTRO"}));
}

// With a start date of 02/12/2026, only orders 5 and 2 remain. Each line is tab separated: id,
// number (empty while open), status, date, customer, value. The total line follows. The value
// prints as 99.9, while the total uses the R$ format.
TEST(OrderHistoryRepcli, OrderListPrintsTheLocalList)
{
    HistoryFixture f;
    const testsupport::ProcessResult open =
        testsupport::RunRepcli({"order", "list", "--app-dir", f.appDir(), "--de", "02/12/2026"});
    ASSERT_EQ(open.exitCode, 0) << open.err.toStdString();
    const QStringList lines = open.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << open.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("5\t\tAberto\t13/12/2026\t000000-OFICINA NOVA ME\t99.9"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("2\t")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "Total: R$ 349,90 - 2 pedidos");

    const testsupport::ProcessResult sent =
        testsupport::RunRepcli({"order", "list", "--status", "Transmitido", "--app-dir", f.appDir()});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    EXPECT_TRUE(sent.out.startsWith("3\t88001\tTransmitido\t05/12/2026\t000012-AUTO PECAS JOAO LTDA\t300\t"))
        << sent.out.toStdString();

    // An unreadable end date makes repcli exit with 1 and print the same message as
    // InvalidDateMessage(End) on stderr.
    const testsupport::ProcessResult bad =
        testsupport::RunRepcli({"order", "list", "--ate", "31/02/2026", "--app-dir", f.appDir()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains("Data final inválida.")) << bad.err.toStdString();
}
