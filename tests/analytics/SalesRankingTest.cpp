/*
 * Checks the sales rankings and their reports against the small fixture table. It covers the
 * available period and its caption, the checking of typed dates, the customer and seller rankings
 * with their totals lines, the seller month series, the pie shares, the printed lists and charts,
 * and the repcli command line. Each fixture test starts from a fresh database holding the seven
 * fixture sales. Periods go through CheckPeriod with the available period read from that same
 * database, so deleting rows first changes what counts as a valid date.
 */
#include "analytics/SalesRanking.h"

#include "SalesFixture.h"
#include "analytics/RankingReports.h"
#include "support/FreshDatabase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace analytics;
using analyticstest::InsertSale;
using analyticstest::InsertSmallSales;
using queries::InvalidDate;

namespace {

// Each test gets its own FreshDatabase, and SetUp inserts the seven fixture sales into it.
class SalesRankingTest : public ::testing::Test
{
protected:
    void SetUp() override { InsertSmallSales(db); }

    // Reads the available period again on every call, so a test that deletes rows and then checks
    // dates sees the new, possibly empty, period.
    CheckedPeriod period(const QString& start, const QString& end)
    {
        return CheckPeriod(start, end, AvailablePeriod(db));
    }

    // dir is declared before db, so the reference binds to a database that is already built.
    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
};

} // namespace

TEST_F(SalesRankingTest, AvailablePeriodIsTheFirstAndLastSale)
{
    const SalesPeriod available = AvailablePeriod(db);
    EXPECT_EQ(available.first, QDate(2026, 2, 3));
    EXPECT_EQ(available.last, QDate(2026, 4, 20));
    // The caption takes its dates from the first sale (20260203) and the last sale (20260420) in
    // dd/MM/yyyy form.
    EXPECT_EQ(PeriodCaption(available),
              QStringLiteral("Parâmetro para busca: Período disponível: de 03/02/2026 a 20/04/2026"));

    // With every row gone the period is empty, and the caption falls back to the plural text
    // without dates.
    db.run(QStringLiteral("DELETE FROM TB_VENDAS"));
    EXPECT_TRUE(AvailablePeriod(db).isEmpty());
    EXPECT_EQ(PeriodCaption(AvailablePeriod(db)), QStringLiteral("Parâmetros para busca"));
}

TEST_F(SalesRankingTest, PeriodIsCheckedOnlyWhenBothBoxesHoldADate)
{
    // Each case gives the two box texts and the expected result: which box is reported, whether a
    // date filter applies, and the yyyyMMdd bounds it uses. "3/2/26" normalises to 03/02/2026 and
    // passes. "31/02/2026" normalises to blank and is reported as the start. With both dates out,
    // the start is reported. A start after the end is not rejected.
    struct Case
    {
        const char* start;
        const char* end;
        InvalidDate invalid;
        bool filtered;
        const char* from;
        const char* to;
    } cases[] = {
        {"", "", InvalidDate::None, false, "", ""},
        {"//", "20/04/2026", InvalidDate::None, false, "", ""}, // the empty mask
        {"01/01/2020", "//", InvalidDate::None, false, "", ""}, // no check with a box blank
        {"03/02/2026", "20/04/2026", InvalidDate::None, true, "20260203", "20260420"},
        {"3/2/26", "20/4/2026", InvalidDate::None, true, "20260203", "20260420"},
        {"02/02/2026", "20/04/2026", InvalidDate::Start, false, "", ""}, // before the first sale
        {"31/02/2026", "20/04/2026", InvalidDate::Start, false, "", ""}, // blank after normalising
        {"03/02/2026", "21/04/2026", InvalidDate::End, false, "", ""},   // after the last sale
        {"03/02/2026", "99/99/2026", InvalidDate::End, false, "", ""},
        {"02/02/2026", "21/04/2026", InvalidDate::Start, false, "", ""}, // the start is reported first
        {"10/04/2026", "01/04/2026", InvalidDate::None, true, "20260410", "20260401"}, // start after end
    };
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the two box texts, e.g. "02/02/2026 a
        // 20/04/2026".
        SCOPED_TRACE(std::string(c.start) + " a " + c.end);
        const CheckedPeriod checked = period(QString::fromUtf8(c.start), QString::fromUtf8(c.end));
        EXPECT_EQ(checked.invalid, c.invalid);
        EXPECT_EQ(checked.filtered, c.filtered);
        EXPECT_EQ(checked.from, QString::fromUtf8(c.from));
        EXPECT_EQ(checked.to, QString::fromUtf8(c.to));
    }
    // The boxes get the normalised dates back.
    const CheckedPeriod normalised = period(QStringLiteral("3/2/26"), QStringLiteral("20/4/2026"));
    // The checked period carries the normalised texts in start and end, apart from the yyyyMMdd
    // from and to used in the query.
    EXPECT_EQ(normalised.start, QStringLiteral("03/02/2026"));
    EXPECT_EQ(normalised.end, QStringLiteral("20/04/2026"));
    // A start after the end passes the checks and finds nothing.
    EXPECT_TRUE(
        RankCustomers(db, {}, period(QStringLiteral("10/04/2026"), QStringLiteral("01/04/2026"))).empty());
}

TEST_F(SalesRankingTest, WithoutSalesEveryTypedEndDateIsInvalid)
{
    db.run(QStringLiteral("DELETE FROM TB_VENDAS"));
    // With no sales, any fully typed pair fails at the end date, even one lying before every
    // possible sale.
    EXPECT_EQ(period(QStringLiteral("01/01/2026"), QStringLiteral("01/02/2026")).invalid, InvalidDate::End);
    EXPECT_EQ(period(QStringLiteral("01/01/1990"), QStringLiteral("01/01/1990")).invalid, InvalidDate::End);
    // A blank start box ("//") still skips every check, so nothing is reported.
    EXPECT_EQ(period(QStringLiteral("//"), QStringLiteral("01/02/2026")).invalid, InvalidDate::None);
}

TEST_F(SalesRankingTest, CustomersRankedByValueWithoutTheSalesWithoutCustomer)
{
    // An empty seller and blank boxes rank every sale. FREIOS SUL totals 90 + 500 = 590 in two
    // orders, AUTO PECAS JOAO 100 + 250 = 350, and MOTO PECAS 60 + 10 = 70. The 40 without
    // customer is left out, so the totals line reads 1.010,00 over 6 orders.
    const auto rows = RankCustomers(db, {}, period({}, {}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].CLIENTE, QStringLiteral("000034-FREIOS SUL"));
    EXPECT_DOUBLE_EQ(rows[0].TOTAL, 590);
    EXPECT_EQ(rows[0].PEDIDOS, 2);
    EXPECT_EQ(rows[0].Posicao, QStringLiteral("1º"));
    EXPECT_EQ(rows[1].CLIENTE, QStringLiteral("000012-AUTO PECAS JOAO"));
    EXPECT_DOUBLE_EQ(rows[1].TOTAL, 350);
    EXPECT_EQ(rows[1].PEDIDOS, 2);
    EXPECT_EQ(rows[1].Posicao, QStringLiteral("2º"));
    EXPECT_EQ(rows[2].CLIENTE, QStringLiteral("000056-MOTO PECAS"));
    EXPECT_EQ(rows[2].Posicao, QStringLiteral("3º"));
    EXPECT_EQ(CustomerTotalsText(rows), QStringLiteral("Total: R$ 1.010,00 - 6 pedidos"));
}

TEST_F(SalesRankingTest, ASellersCustomerRankingKeepsItsSalesWithoutCustomer)
{
    // For 00001-ANA the sale without customer stays as a row with a null CLIENTE, ranked after 350
    // and 90. The total is 350 + 90 + 40 = 480 over 4 orders.
    const auto rows = RankCustomers(db, QStringLiteral("00001-ANA"), period({}, {}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].CLIENTE, QStringLiteral("000012-AUTO PECAS JOAO"));
    EXPECT_EQ(rows[1].CLIENTE, QStringLiteral("000034-FREIOS SUL"));
    EXPECT_EQ(rows[2].CLIENTE, QString()); // the sale without customer
    EXPECT_DOUBLE_EQ(rows[2].TOTAL, 40);
    EXPECT_EQ(rows[2].PEDIDOS, 1);
    EXPECT_EQ(CustomerTotalsText(rows), QStringLiteral("Total: R$ 480,00 - 4 pedidos"));
}

TEST_F(SalesRankingTest, ASingleRowTotalsLineCountsItsOrders)
{
    // The singular "pedido" is used only for a single order. The count comes from the rows'
    // PEDIDOS, not from how many rows there are.
    struct Case
    {
        const char* seller;
        const char* start;
        const char* end;
        const char* totals;
    } cases[] = {
        // One customer with two orders: its orders, not the row count.
        {"00001-ANA", "03/02/2026", "15/03/2026", "Total: R$ 350,00 - 2 pedidos"},
        {"00003-CARLA", "", "", "Total: R$ 10,00 - 1 pedido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seller);
        const auto rows = RankCustomers(db, QString::fromUtf8(c.seller),
                                        period(QString::fromUtf8(c.start), QString::fromUtf8(c.end)));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(CustomerTotalsText(rows), QString::fromUtf8(c.totals));
    }
    // An empty ranking gives an empty totals line.
    EXPECT_EQ(CustomerTotalsText({}), QString());
}

TEST_F(SalesRankingTest, SellersRankedWithTheirDistinctCustomers)
{
    // BRUNO sells 500 + 60 = 560 to two customers, ANA 480 in four orders, and CARLA 10, for 1050
    // in all. The totals line adds the per-seller customer counts, 2 + 2 + 1 = 5, although only
    // three distinct customers bought.
    const auto rows = RankSellers(db, period({}, {}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].VENDEDOR, QStringLiteral("00002-BRUNO"));
    EXPECT_DOUBLE_EQ(rows[0].TOTAL, 560);
    EXPECT_EQ(rows[0].PEDIDOS, 2);
    EXPECT_EQ(rows[0].CLIENTES, 2);
    EXPECT_EQ(rows[1].VENDEDOR, QStringLiteral("00001-ANA"));
    EXPECT_EQ(rows[1].PEDIDOS, 4);
    EXPECT_EQ(rows[1].CLIENTES, 2); // two customers twice, the sale without customer not counted
    EXPECT_EQ(rows[2].Posicao, QStringLiteral("3º"));
    EXPECT_EQ(SellerTotalsText(rows), QStringLiteral("Total: R$ 1.050,00 - 7 pedido(s) - 5 cliente(s)"));

    // From 01/04 only BRUNO's two sales and CARLA's one fall in the period, so ANA drops out.
    const auto april = RankSellers(db, period(QStringLiteral("01/04/2026"), QStringLiteral("20/04/2026")));
    ASSERT_EQ(april.size(), 2u);
    EXPECT_EQ(april[0].VENDEDOR, QStringLiteral("00002-BRUNO"));
    EXPECT_EQ(april[1].VENDEDOR, QStringLiteral("00003-CARLA"));
}

TEST_F(SalesRankingTest, SellerListAndMonths)
{
    // The seller list starts with an empty entry, followed by each seller once.
    EXPECT_EQ(SalesSellers(db), (QStringList{QString(), QStringLiteral("00001-ANA"),
                                             QStringLiteral("00002-BRUNO"), QStringLiteral("00003-CARLA")}));
    // Months in the order of their sales, even where the labels sort otherwise.
    InsertSale(db, {"000099-OFICINA", "00001-ANA", 5, "20251215"});
    // The seller is passed with a trailing space and is still expected to match. ANA's months are
    // DEZ (5), FEV (100) and MAR (250 + 90 + 40 = 380).
    const auto months = SalesBySellerMonth(db, QStringLiteral("00001-ANA "));
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months[0].MESNOME, QStringLiteral("DEZ"));
    EXPECT_EQ(months[1].MESNOME, QStringLiteral("FEV"));
    EXPECT_DOUBLE_EQ(months[1].TOTAL, 100);
    EXPECT_EQ(months[2].MESNOME, QStringLiteral("MAR"));
    EXPECT_DOUBLE_EQ(months[2].TOTAL, 380);
    // A seller with no sales gives no months.
    EXPECT_TRUE(SalesBySellerMonth(db, QStringLiteral("00009-NINGUEM")).empty());
}

// ShareBySeller is expected to keep the 25 largest sellers as slices and fold the rest into one
// "99999-OUTROS" slice with 0 orders. With 30 sellers, sellers 1 to 5 form that slice, worth 1 + 2
// + 3 + 4 + 5 = 15. With 25 sellers there is no such slice, and with 26 only seller 1 goes into
// it.
TEST(SellerShares, TheSellersPastTheTwentyFifthMakeOneSlice)
{
    struct Case
    {
        int sellers;
        size_t slices;
        const char* rest;
        double restTotal;
    } cases[] = {
        {30, 26, "99999-OUTROS: 5 VENDEDORES", 1 + 2 + 3 + 4 + 5},
        {25, 25, "", 0},
        {26, 26, "99999-OUTROS: 1 VENDEDORES", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sellers);
        // Each case needs its own empty database, so this test makes one per case instead of using
        // the fixture.
        testsupport::FreshDatabase dir;
        double grand = 0;
        // One transaction wraps every insert: 30 * 31 / 2 = 465 rows for 30 sellers.
        store::Transaction inserts(dir.db);
        // Seller n sells n reais in n sales; the first one's name is longer than 30 characters.
        for (int n = 1; n <= c.sellers; ++n) {
            // The code is padded to five digits with zeros, e.g. "00007-VENDEDOR 7".
            const QString name = QStringLiteral("%1-VENDEDOR %2").arg(n, 5, 10, QChar(u'0')).arg(n);
            for (int s = 0; s < n; ++s)
                InsertSale(dir.db, {"000001-CLIENTE",
                                    n == c.sellers ? name + QStringLiteral(" COM NOME MUITO COMPRIDO") : name,
                                    1, "20260301"});
            grand += n;
        }
        inserts.commit();
        const SellerShares shares = ShareBySeller(dir.db, CheckPeriod({}, {}, AvailablePeriod(dir.db)));
        ASSERT_EQ(shares.slices.size(), c.slices);
        EXPECT_DOUBLE_EQ(shares.grandTotal, grand);
        // The largest seller comes first, and its long name is cut to 30 characters.
        EXPECT_EQ(shares.slices.front().VENDEDOR.size(), 30); // the largest seller, cut
        EXPECT_EQ(shares.slices.front().PEDIDOS, c.sellers);
        // Slice index 24, the 25th, holds seller c.sellers - 24. For 30 sellers that is seller 6,
        // with 6 reais.
        EXPECT_DOUBLE_EQ(shares.slices[24].TOTAL, c.sellers - 24);
        if (*c.rest) {
            EXPECT_EQ(shares.slices.back().VENDEDOR, QString::fromUtf8(c.rest));
            EXPECT_DOUBLE_EQ(shares.slices.back().TOTAL, c.restTotal);
            EXPECT_EQ(shares.slices.back().PEDIDOS, 0);
        }
        const reports::ChartData chart = SellerSharesChart(shares);
        EXPECT_EQ(chart.kind, reports::ChartData::Kind::Pie);
        EXPECT_EQ(chart.points.size(), qsizetype(c.slices));
        // The pie foot prints the grand total with two decimals. Here it is 465, 325 or 351, all
        // below 1000, so no thousands separator appears.
        EXPECT_EQ(chart.foot,
                  QStringLiteral("Total geral: R$ ") + QString::number(int(grand)) + QStringLiteral(",00"));
    }
}

TEST_F(SalesRankingTest, CustomerCodeOfASale)
{
    // The code is the number before the dash. No text, or a non-number before the dash, gives 0.
    EXPECT_EQ(CustomerCodeOf(QStringLiteral("000012-AUTO PECAS JOAO")), 12);
    EXPECT_EQ(CustomerCodeOf(QString()), 0);
    EXPECT_EQ(CustomerCodeOf(QStringLiteral("ABC-X")), 0);
}

TEST_F(SalesRankingTest, RankingListsPrintPositionsAndTotals)
{
    reports::FrameOptions frame;
    // The title names the seller and the period only when they are given. With no seller and a
    // blank end box, neither part appears.
    const QString title = CustomerRankingTitle(QStringLiteral("00001-ANA"), QStringLiteral("03/02/2026"),
                                               QStringLiteral("20/04/2026"));
    EXPECT_EQ(title,
              QStringLiteral("Ranking de Clientes Vendedor: 00001-ANA Período de 03/02/2026 a 20/04/2026"));
    EXPECT_EQ(CustomerRankingTitle({}, QStringLiteral("03/02/2026"), QStringLiteral("//")),
              QStringLiteral("Ranking de Clientes"));
    EXPECT_EQ(SellerRankingTitle(QStringLiteral("03/02/2026"), QStringLiteral("20/04/2026")),
              QStringLiteral("Ranking de Vendedores Período de 03/02/2026 a 20/04/2026"));

    // Printed after a sort by name in the window: the counter still runs from 1 down the list.
    auto customers = RankCustomers(db, {}, period({}, {}));
    // The swap puts MOTO PECAS, ranked 3º, in the first row.
    std::swap(customers[0], customers[2]);
    const reports::ReportDocument list = CustomerRankingReport(customers, title, frame);
    EXPECT_EQ(list.orientation, QPageLayout::Landscape);
    const QStringList texts = list.allTexts();
    for (const char* expected : {"Posição", "Cliente", "Pedidos", "Valor", "1º", "2º", "3º",
                                 "000056-MOTO PECAS", "590,00", "Totais:", "1.010,00", "6"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(texts.contains(title));
    // "1º" is printed before MOTO PECAS, now the first row, which shows the position counts down
    // the printed order.
    EXPECT_LT(texts.indexOf(QStringLiteral("1º")), texts.indexOf(QStringLiteral("000056-MOTO PECAS")));

    const reports::ReportDocument sellers =
        SellerRankingReport(RankSellers(db, period({}, {})), SellerRankingTitle({}, {}), frame);
    const QStringList sellerTexts = sellers.allTexts();
    for (const char* expected : {"Vendedor", "Clientes", "Totais:", "1.050,00", "7", "5", "00002-BRUNO"})
        EXPECT_TRUE(sellerTexts.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(SalesRankingTest, ChartReportsCarryTheChartOnTheDrawList)
{
    reports::FrameOptions frame;
    // ANA's bar chart has the months FEV and MAR. Its second point is MAR with 250 + 90 + 40 =
    // 380.
    const reports::ReportDocument bars =
        SellerChartReport(SalesBySellerMonth(db, QStringLiteral("00001-ANA")), frame);
    EXPECT_EQ(bars.orientation, QPageLayout::Landscape);
    EXPECT_TRUE(bars.allTexts().contains(QStringLiteral("Gráfico de Vendedor")));
    const auto charts = bars.ops(0, reports::DrawOp::Kind::Chart);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0]->chart->kind, reports::ChartData::Kind::Bar);
    EXPECT_EQ(charts[0]->chart->title, QStringLiteral("00001-ANA"));
    ASSERT_EQ(charts[0]->chart->points.size(), 2);
    EXPECT_EQ(charts[0]->chart->points[1].label, QStringLiteral("MAR"));
    EXPECT_DOUBLE_EQ(charts[0]->chart->points[1].value, 380);
    // With no months, the chart keeps the generic title.
    EXPECT_EQ(SellerMonthsChart({}).title, QStringLiteral("Gráfico por Vendedor"));

    // The pie foot formats 1050 as "1.050,00".
    const reports::ReportDocument pie = SellerSharesReport(ShareBySeller(db, period({}, {})), frame);
    EXPECT_EQ(pie.orientation, QPageLayout::Landscape);
    const auto pies = pie.ops(0, reports::DrawOp::Kind::Chart);
    ASSERT_EQ(pies.size(), 1u);
    EXPECT_EQ(pies[0]->chart->kind, reports::ChartData::Kind::Pie);
    EXPECT_EQ(pies[0]->chart->title, QStringLiteral("Gráfico dos Vendedores"));
    EXPECT_EQ(pies[0]->chart->foot, QStringLiteral("Total geral: R$ 1.050,00"));
    EXPECT_EQ(pies[0]->chart->points.size(), 3);
}

TEST_F(SalesRankingTest, RepcliRanksFromTheProgramFolder)
{
    // Closes the test's connection before a separate repcli process opens the database in dir.
    db.close();
    // Builds "ranking <args> --app-dir <folder>", so every run reads the fixture database.
    const auto run = [this](QStringList args) {
        return testsupport::RunRepcli(QStringList{QStringLiteral("ranking")} + args +
                                      QStringList{QStringLiteral("--app-dir"), dir.path()});
    };
    const testsupport::ProcessResult customers = run({QStringLiteral("customers")});
    ASSERT_EQ(customers.exitCode, 0) << customers.err.toStdString();
    const QStringList lines = customers.out.split(u'\n', Qt::SkipEmptyParts);
    // Three customer rows plus the totals line. Each row is tab-separated: position, customer,
    // total and orders.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("1º\t000034-FREIOS SUL\t590\t2"));
    EXPECT_EQ(lines[3], QStringLiteral("Total: R$ 1.010,00 - 6 pedidos"));

    const testsupport::ProcessResult oneSeller =
        run({QStringLiteral("customers"), QStringLiteral("--seller"), QStringLiteral("00003")});
    ASSERT_EQ(oneSeller.exitCode, 0) << oneSeller.err.toStdString();
    EXPECT_TRUE(oneSeller.out.endsWith(QStringLiteral("Total: R$ 10,00 - 1 pedido\n")))
        << oneSeller.out.toStdString();

    const testsupport::ProcessResult sellers =
        run({QStringLiteral("sellers"), QStringLiteral("--from"), QStringLiteral("01/04/2026"),
             QStringLiteral("--to"), QStringLiteral("20/04/2026")});
    ASSERT_EQ(sellers.exitCode, 0) << sellers.err.toStdString();
    // A seller row is position, seller, total, orders and customers, separated by tabs.
    EXPECT_TRUE(sellers.out.startsWith(QStringLiteral("1º\t00002-BRUNO\t560\t2\t2\n")))
        << sellers.out.toStdString();

    const testsupport::ProcessResult early =
        run({QStringLiteral("sellers"), QStringLiteral("--from"), QStringLiteral("01/01/2026"),
             QStringLiteral("--to"), QStringLiteral("20/04/2026")});
    // A start before the first sale exits with code 1 and writes the window's message to stderr.
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_EQ(early.err.trimmed(), QStringLiteral("Data inicial inválida."));
}
