/*
 * Starts the sales server with the demo seed and creates a fresh local database holding the DEMO
 * user. It then runs the repcli sync process against that server. Afterwards it checks that the
 * synchronised TB_VENDAS covers about six months, and that the seller, customer and monthly
 * rankings return data for the one seller. Finally it runs the repcli product ranking by brand and
 * checks the listing's first and last lines.
 */
#include "analytics/SalesRanking.h"
#include "common/TCriptografa.h"
#include "server/ServerEndpoints.h"
#include "support/FreshDatabase.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"

#include <QDate>
#include <gtest/gtest.h>

// The demo server's sales reach TB_VENDAS through the synchronisation, and the rankings and the
// server's product ranking work on them, as a representative sees them after the first access.
TEST(DemoSales, SixMonthsOfSalesRankedAfterTheSynchronisation)
{
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
    testsupport::FreshDatabase dir;
    // The password is stored through EncryptText, and the sync runs as this user.
    dir.db.run(QStringLiteral("INSERT INTO TB_USUARIO (CODIGO, LOGIN, SENHA, ATUALIZACAO, ACESSOS) "
                              "VALUES (1, 'DEMO', :SENHA, '', 3)"),
               {{QStringLiteral(":SENHA"), EncryptText(QStringLiteral("1234"))}});
    dir.db.close();
    // Writes the test server's endpoints into the application directory that repcli is pointed at.
    SaveServerEndpoints(dir.path(), server.endpoints());
    const testsupport::ProcessResult sync = testsupport::RunRepcli({"sync", "--app-dir", dir.path()});
    ASSERT_EQ(sync.exitCode, 0) << sync.out.toStdString() << sync.err.toStdString();

    store::Database db = dir.open();
    const analytics::SalesPeriod period = analytics::AvailablePeriod(db);
    ASSERT_FALSE(period.isEmpty());
    // The first and last sale are at least 150 days apart, and the sales span six or more month
    // names.
    EXPECT_GE(period.first.daysTo(period.last), 150) << period.first.toString().toStdString();
    EXPECT_GE(db.scalar("SELECT COUNT(DISTINCT MESNOME) FROM TB_VENDAS").toInt(), 6);

    const auto sellers = analytics::RankSellers(db, analytics::CheckPeriod({}, {}, period));
    // A representative receives his own sales only.
    ASSERT_EQ(sellers.size(), 1u);
    // The seller label starts with the code padded to five digits followed by a dash.
    EXPECT_TRUE(sellers[0].VENDEDOR.startsWith(QStringLiteral("00001-")))
        << sellers[0].VENDEDOR.toStdString();
    EXPECT_GT(sellers[0].CLIENTES, 10);
    const auto customers = analytics::RankCustomers(db, {}, analytics::CheckPeriod({}, {}, period));
    EXPECT_GT(customers.size(), 10u);
    EXPECT_GT(analytics::SalesBySellerMonth(db, sellers[0].VENDEDOR).size(), 4u);
    db.close();

    const testsupport::ProcessResult products =
        testsupport::RunRepcli({"ranking", "products", "--type", "Marcas", "--app-dir", dir.path()});
    ASSERT_EQ(products.exitCode, 0) << products.err.toStdString();
    const QStringList lines = products.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1º\t"))) << lines[0].toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" peças"))) << lines.last().toStdString();
    // The last line is the totals line, so it reports one brand for every line before it, for
    // example "12 Marcas - ... peças" after 12 ranked lines.
    EXPECT_TRUE(lines.last().startsWith(QString::number(lines.size() - 1) + QStringLiteral(" Marcas - ")));
}
