// The readers of the company and user rows outside the start-up (order core, e-mail, product search,
// catalogues, customer searches, reports) follow the settings module's rules: a setting that is
// NULL, empty or not a number reads as at start-up, never as 0.
#include "catalogue/PriceListReports.h"
#include "catalogue/ProductPricer.h"
#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "orders/Order.h"
#include "reports/TEnviaEmail.h"
#include "reports/TitulosEmAbertoReport.h"
#include "store/CompanyContext.h"
#include "store/CustomerQueries.h"
#include "store/Schema.h"
#include "store/Settings.h"
#include "support/FreshDatabase.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh database. `company` replaces the company row and feeds one value to every
// numeric setting and another to both flags, so one call makes every reader face the same input.
class SettingsReaders : public ::testing::Test
{
protected:
    void company(const QVariant& number, const QVariant& flag)
    {
        // Deletes first so every reader sees exactly one company row.
        db.exec("DELETE FROM TB_EMPRESA");
        // :N goes to DECIMAISARRED, TAMANHOCODIGOPRODUTO, LIMITEACESSOS, PORTA and CONTADOR, and
        // :F to PRAZOLIVRE and DESCONTOPROMOCAO. The blanks around SMTP let the host check below
        // see that they are trimmed.
        db.run("INSERT INTO TB_EMPRESA (RAZAO, REGIME, ESTADO, DECIMAISARRED, TAMANHOCODIGOPRODUTO, "
               "LIMITEACESSOS, PORTA, CONTADOR, PRAZOLIVRE, DESCONTOPROMOCAO, SMTP, EMAIL) VALUES ('NORVEX', "
               "'DISTRIBUICAO', 'PR', :N, :N, :N, :N, :N, :F, :F, ' smtp.norvex ', 'vendas@norvex')",
               {{":N", number}, {":F", flag}});
    }

    testsupport::FreshDatabase dir;
    // A reference into `dir`, so both the fixture and the tests use the database `dir` owns.
    store::Database& db = dir.db;
};

TEST_F(SettingsReaders, UnusableNumbersAndFlagsReadAsAtStartUp)
{
    // Default-constructed settings hold the values a missing or unusable setting must read as.
    const store::CompanySettings missing;
    // The four unusable forms: NULL, empty, only blanks, and a word.
    const QVariant unusable[] = {QVariant(), QVariant(QString()), QVariant(QString("  ")),
                                 QVariant(QString("duas"))};
    for (const QVariant& value : unusable) {
        // Labels each failure with the value being tried, shown as NULL or quoted.
        SCOPED_TRACE(value.isNull() ? QStringLiteral("NULL").toStdString()
                                    : QStringLiteral("'%1'").arg(value.toString()).toStdString());
        // Feeds the same value to the numbers and the flags.
        company(value, value);
        AppContext startUp;
        LoadCompanyContext(db, startUp);
        ASSERT_EQ(startUp.RoundingDecimals, missing.RoundingDecimals);
        ASSERT_EQ(startUp.ProductCodeLength, missing.ProductCodeLength);
        ASSERT_EQ(startUp.AccessLimit, missing.AccessLimit);
        ASSERT_FALSE(startUp.PrazoLivreFlag); // a present row's flag is set only by 'S'

        const orders::OrderSettings order = orders::ReadOrderSettings(db);
        EXPECT_EQ(order.roundingDecimals, startUp.RoundingDecimals);
        EXPECT_EQ(order.prazoLivre, startUp.PrazoLivreFlag);
        EXPECT_EQ(order.descontoPromocao, startUp.DescontoPromocaoFlag);
        EXPECT_EQ(order.companyRegime, "DISTRIBUICAO");

        const catalogue::SearchPricing pricing = catalogue::ReadSearchPricing(db);
        EXPECT_EQ(pricing.company.roundingDecimals, startUp.RoundingDecimals);
        EXPECT_EQ(pricing.company.descontoPromocao, startUp.DescontoPromocaoFlag);
        EXPECT_EQ(pricing.CompanyState, "PR");

        const reports::SmtpSettings smtp = reports::ReadSmtpSettings(db);
        EXPECT_EQ(smtp.port, 0); // the protocol's own port, as without a row
        EXPECT_EQ(smtp.host, "smtp.norvex");
        EXPECT_EQ(smtp.senderAddress, "vendas@norvex");
        EXPECT_EQ(store::ReadCompanySettings(db)->Counter, missing.Counter);
        EXPECT_EQ(ReadCatalogueCompany(db).razao, "NORVEX");
    }

    // A usable number with blanks, " 3 ", reads as 3 in every reader, the port and the counter
    // included. "S" sets the free-term flag.
    company(QVariant(QString(" 3 ")), QVariant(QString("S")));
    AppContext startUp;
    LoadCompanyContext(db, startUp);
    EXPECT_EQ(startUp.RoundingDecimals, 3);
    EXPECT_EQ(orders::ReadOrderSettings(db).roundingDecimals, 3);
    EXPECT_TRUE(orders::ReadOrderSettings(db).prazoLivre);
    EXPECT_EQ(catalogue::ReadSearchPricing(db).company.roundingDecimals, 3);
    EXPECT_EQ(reports::ReadSmtpSettings(db).port, 3);
    EXPECT_EQ(store::ReadCompanySettings(db)->Counter, 3);
}

TEST_F(SettingsReaders, WithoutACompanyRowEveryReaderTakesTheDefaults)
{
    // Without any TB_EMPRESA row, each reader falls back to these defaults.
    const store::CompanySettings missing;
    EXPECT_EQ(orders::ReadOrderSettings(db).roundingDecimals, missing.RoundingDecimals);
    EXPECT_EQ(orders::ReadOrderSettings(db).prazoLivre, missing.PrazoLivreFlag);
    EXPECT_EQ(catalogue::ReadSearchPricing(db).company.roundingDecimals, missing.RoundingDecimals);
    EXPECT_EQ(reports::ReadSmtpSettings(db).port, 0);
    EXPECT_TRUE(reports::ReadSmtpSettings(db).host.isEmpty());
    EXPECT_TRUE(ReadCatalogueCompany(db).razao.isEmpty());
}

// Users whose SUPERVISOR is 'F' or 'N' (blanks around it ignored) see only their own titles, in
// the customer search and in the overdue titles alike; the representative's state and address
// come from the same row.
TEST_F(SettingsReaders, SupervisorRuleAndUserFieldsAreReadOnce)
{
    struct Case
    {
        QVariant supervisor;
        bool restricted;
    };
    // The match is case-sensitive once the blanks are trimmed: "N" and " F " restrict, while "S",
    // empty, NULL and lower-case "n" do not.
    const Case cases[] = {{QVariant("N"), true}, {QVariant(" F "), true}, {QVariant("S"), false},
                          {QVariant(""), false}, {QVariant(), false},     {QVariant("n"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.supervisor.toString().toStdString());
        db.exec("DELETE FROM TB_USUARIO");
        // UF and EMAIL are padded with blanks, so the readers below must trim them to "SC" and
        // "joao@norvex".
        db.run("INSERT INTO TB_USUARIO (CODIGO, NOME, SUPERVISOR, UF, EMAIL) VALUES (12, 'JOAO', :S, ' SC ', "
               "' joao@norvex ')",
               {{":S", c.supervisor}});
        const store::SellerRestriction restriction = store::ReadSellerRestriction(db);
        EXPECT_EQ(restriction.restricted, c.restricted);
        EXPECT_EQ(restriction.userCode, 12);
        // User code 12 is zero-padded to five digits in the overdue titles condition, giving
        // "VENDEDOR LIKE '00012%'", which must appear only for a restricted user.
        const QString overdue = reports::OverdueTitlesQuery(store::ReadUserRow(db).supervisor, 12).condition;
        EXPECT_EQ(overdue.contains("VENDEDOR LIKE '00012%'"), c.restricted) << overdue.toStdString();
        EXPECT_EQ(catalogue::ReadSearchPricing(db).UF, "SC");
        EXPECT_EQ(orders::ReadOrderSettings(db).representativeState, "SC");
        EXPECT_EQ(reports::ReadSmtpSettings(db).userAddress, "joao@norvex");
    }
}

} // namespace
