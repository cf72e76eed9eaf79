/*
 * Checks how company and user settings are read from the program database and applied to an
 * AppContext. The first test covers the two conversion rules on raw values. The fixture tests each
 * work on their own fresh database and cover three cases: a missing TB_EMPRESA row, a row with
 * empty or odd columns, and a full row. In each case the row goes through ReadCompanySettings and
 * then ApplyCompanySettings. The last test does the same for the TB_USUARIO row through
 * ReadUserRow and ApplyUserRow.
 */
#include "store/Settings.h"

#include "common/AppContext.h"
#include "common/QtPrinters.h"
#include "common/TCriptografa.h"
#include "store/Database.h"
#include "store/ProductFields.h"
#include "store/Schema.h"
#include "support/FreshDatabase.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own copy of the fresh database; db is the connection owned by dir.
class SettingsDatabase : public ::testing::Test
{
protected:
    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
};

TEST(Settings, OneRulePerKind)
{
    struct NumberCase
    {
        QVariant value;
        int expected;
    };
    // The default is 15. Null, empty, blank and non-numeric text all fall back to it. " 30 " is
    // trimmed to 30. A real 0 stays 0 rather than counting as missing, and the double 4.0 reads as
    // 4.
    const NumberCase numbers[] = {
        {QVariant(), 15},
        {QVariant(QString()), 15},
        {QVariant(QString("  ")), 15},
        {QVariant(QString("x")), 15},
        {QVariant(QString(" 30 ")), 30},
        {QVariant(0), 0},
        {QVariant(4.0), 4},
        {QVariant(qint64(7)), 7},
    };
    for (const NumberCase& c : numbers)
        EXPECT_EQ(store::NumericSetting(c.value, 15), c.expected) << c.value.toString().toStdString();

    struct FlagCase
    {
        QVariant value;
        bool expected;
    };
    // A flag is true only when its trimmed text is exactly "S": lowercase "s", "N" and "SIM" are
    // all false.
    const FlagCase flags[] = {{QVariant(), false},     {QVariant(QString()), false}, {QVariant("S"), true},
                              {QVariant(" S "), true}, {QVariant("s"), false},       {QVariant("N"), false},
                              {QVariant("SIM"), false}};
    for (const FlagCase& c : flags)
        EXPECT_EQ(store::FlagSetting(c.value), c.expected) << c.value.toString().toStdString();
}

TEST_F(SettingsDatabase, WithoutACompanyRowTheDefaultsApplyAndTheLinesStay)
{
    EXPECT_FALSE(store::ReadCompanySettings(db).has_value());
    AppContext context;
    // These start values differ from the defaults, so the expectations below show that applying a
    // missing row overwrites them.
    context.RoundingDecimals = 4;
    context.PrazoLivreFlag = false;
    context.MostraEstoqueReal = "N";
    context.CompanyAddressLine = "kept";
    context.OffersLink = "kept";
    store::ApplyCompanySettings(store::ReadCompanySettings(db), context);
    // The defaults of a missing row: code length 20, 2 decimals, limit 15, free term on, stock
    // mode "S". The other two flags are off, and the address and offers lines are left as they
    // were.
    EXPECT_EQ(context.ProductCodeLength, 20);
    EXPECT_EQ(context.RoundingDecimals, 2);
    EXPECT_EQ(context.AccessLimit, 15);
    EXPECT_TRUE(context.PrazoLivreFlag);
    EXPECT_EQ(context.MostraEstoqueReal, "S");
    EXPECT_FALSE(context.ValidaEntradaFlag);
    EXPECT_FALSE(context.ShowInactiveCustomers);
    EXPECT_EQ(context.CompanyAddressLine, "kept");
    EXPECT_EQ(context.OffersLink, "kept");
}

// A row whose numbers are NULL or empty reads them as a missing row would, never as 0; its flags
// are set exactly when they hold "S", and its stock mode keeps its text.
TEST_F(SettingsDatabase, EmptyNumbersOfARowTakeTheDefaultsOfAMissingRow)
{
    // Only RAZAO and VALIDAENTRADA are given; every other column is left as the insert leaves it.
    db.exec("INSERT INTO TB_EMPRESA (RAZAO, VALIDAENTRADA) VALUES ('NORVEX', 'S')");
    std::optional<store::CompanySettings> s = store::ReadCompanySettings(db);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->RoundingDecimals, 2); // not 0: prices would be rounded to whole reais
    EXPECT_EQ(s->AccessLimit, 15);     // not 0: every start would be "exceeded"
    EXPECT_EQ(s->ProductCodeLength, 20);
    // A present row with no layout reads 0.
    EXPECT_EQ(s->OrderLayout, 0);
    EXPECT_TRUE(s->ValidaEntradaFlag);
    EXPECT_FALSE(s->PrazoLivreFlag) << "a flag of a present row is set only by 'S'";
    // Unlike a missing row, whose stock mode is "S", a present row keeps the column's text, here
    // empty.
    EXPECT_EQ(s->MostraEstoqueReal, "");

    // Blank and non-numeric text in the number columns reads as the defaults. The expectation
    // below shows that a layout of 300 is read as 255.
    db.exec("UPDATE TB_EMPRESA SET LIMITEACESSOS = '', DECIMAISARRED = ' ', TAMANHOCODIGOPRODUTO = 'X', "
            "MOSTRAESTOQUEREAL = 'M', LAYOUTPEDIDOS = 300");
    s = store::ReadCompanySettings(db);
    EXPECT_EQ(s->RoundingDecimals, 2);
    EXPECT_EQ(s->AccessLimit, 15);
    EXPECT_EQ(s->ProductCodeLength, 20);
    EXPECT_EQ(s->OrderLayout, 255);
    EXPECT_EQ(s->MostraEstoqueReal, "M");

    // The product fields read the same rule.
    const store::ProductFieldSettings product = store::ReadProductFieldSettings(db);
    EXPECT_EQ(product.roundingDecimals, 2);
    EXPECT_EQ(product.mostraEstoqueReal, "M");
}

TEST_F(SettingsDatabase, CompanyRowFlagsNumbersAndLines)
{
    // ' S ' in VALIDAENTRADA and the padded DDG check that text is trimmed before it is used.
    db.exec("INSERT INTO TB_EMPRESA (FONE, EMAIL, SITE, ENDERECO, CIDADE, ESTADO, CEP, DDG, BAIRRO, "
            "VALIDAENTRADA, USAADICIONALESTADO, MOSTRAESTOQUEREAL, DESCONTOPROMOCAO, PRAZOLIVRE, "
            "TAMANHOCODIGOPRODUTO, LIMITEACESSOS, DECIMAISARRED, VERCLIENTES, LAYOUTPEDIDOS, LINKOFERTAS) "
            "VALUES ('(11) 4000-1000', 'vendas@norvex.com.br', 'www.norvex.com.br', 'RUA DAS PEÇAS, 100', "
            "'SÃO PAULO', 'SP', '01000-000', '  0800 100 200 ', 'CENTRO', ' S ', 'N', 'N', 'S', 'N', 14, 30, "
            "3, 'S', 2, 'https://ofertas.norvex.com.br')");
    AppContext context;
    store::ApplyCompanySettings(store::ReadCompanySettings(db), context);
    EXPECT_TRUE(context.ValidaEntradaFlag); // the trimmed text is "S"
    EXPECT_FALSE(context.UsaAdicionalEstadoFlag);
    EXPECT_EQ(context.MostraEstoqueReal, "N");
    EXPECT_TRUE(context.DescontoPromocaoFlag);
    EXPECT_FALSE(context.PrazoLivreFlag);
    EXPECT_EQ(context.ProductCodeLength, 14);
    EXPECT_EQ(context.AccessLimit, 30);
    EXPECT_EQ(context.RoundingDecimals, 3);
    EXPECT_TRUE(context.ShowInactiveCustomers);
    EXPECT_EQ(context.OrderLayout, 2);
    EXPECT_EQ(context.OffersLink, "https://ofertas.norvex.com.br");
    // The address line is built as address, district, " - " city, " - " state, " - CEP " and the
    // postal code.
    EXPECT_EQ(context.CompanyAddressLine,
              QStringLiteral("RUA DAS PEÇAS, 100 CENTRO - SÃO PAULO - SP - CEP 01000-000"));
    EXPECT_EQ(context.CompanyContactLine,
              "Fone: (11) 4000-1000 - DDG: 0800 100 200 - E-mail: vendas@norvex.com.br - "
              "Site: www.norvex.com.br");

    // A DDG that is only blanks drops its whole " - DDG: ..." part from the contact line.
    db.exec("UPDATE TB_EMPRESA SET DDG = '   '");
    store::ApplyCompanySettings(store::ReadCompanySettings(db), context);
    EXPECT_EQ(context.CompanyContactLine,
              "Fone: (11) 4000-1000 - E-mail: vendas@norvex.com.br - Site: www.norvex.com.br");
}

// Without a user row, ApplyUserRow leaves the context as it was, so the preset seller name
// survives.
TEST_F(SettingsDatabase, UserRowAndTheRepresentativesContext)
{
    AppContext context;
    context.SellerName = "kept";
    EXPECT_FALSE(store::ReadUserRow(db).exists);
    store::ApplyUserRow(store::ReadUserRow(db), context);
    EXPECT_EQ(context.SellerName, "kept");

    // The password is stored encrypted. The expectation on context.Password below shows the
    // applied value is the plain "9876".
    db.run("INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SENHA, ATUALIZACAO, ACESSOS, PERCPRECO, SUPERVISOR) "
           "VALUES (12, 'JOÃO DA SILVA', 'JOAO', :SENHA, '13/03/2026 10:00:00.000', NULL, 2.5, 'N')",
           {{":SENHA", EncryptText("9876")}});
    const store::UserRow row = store::ReadUserRow(db);
    EXPECT_EQ(row.accesses, 0) << "a NULL number reads as 0";
    EXPECT_EQ(row.supervisor, "N");
    store::ApplyUserRow(row, context);
    EXPECT_EQ(context.SellerCode, 12);
    EXPECT_EQ(context.SellerName, QStringLiteral("JOÃO DA SILVA"));
    EXPECT_EQ(context.Login, "JOAO");
    EXPECT_EQ(context.Password, "9876");
    EXPECT_EQ(context.LastUpdate, "13/03/2026 10:00:00.000");
    EXPECT_DOUBLE_EQ(context.PricePercentage, 2.5);
    // The product field settings take the price percentage from the same user row.
    EXPECT_DOUBLE_EQ(store::ReadProductFieldSettings(db).pricePercentage, 2.5);
}

} // namespace
