/*
 * Tests the rules the program applies at start-up. These cover picking the program folder,
 * deciding whether to synchronise automatically, filling the AppContext from the company and user
 * rows, and renaming the settings file. The database tests share a fixture that builds a fresh
 * database at the current schema version in a temporary folder, so each one starts with empty
 * company and user tables.
 */
#include "app/StartupRules.h"

#include "common/AppContext.h"
#include "common/QtPrinters.h"
#include "common/TCriptografa.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A database at the current schema version in a temporary folder.
class StartupDatabase : public ::testing::Test
{
protected:
    // ASSERT_TRUE here stops the test before CreateDatabase runs if the temporary folder could not
    // be made.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store::CreateDatabase(dir.filePath("DADOS.FRM"), store::kCurrentSchemaVersion);
        db = store::Database::open(dir.filePath("DADOS.FRM"));
    }

    // Declared before db, so it is destroyed after it: the database is closed before the folder
    // holding it is removed.
    QTemporaryDir dir;
    store::Database db;
};

// The precedence is: the --app-dir option, in either its separate or its "=" form; then the
// environment value unless it is blank or only spaces; then the executable folder. An option with
// no value after it falls through to the last choice.
TEST(ResolveAppDir, OptionThenEnvironmentThenExecutableFolder)
{
    struct Case
    {
        QStringList arguments;
        QString environment;
        QString expected;
    };
    const Case cases[] = {
        {{"representante", "--app-dir", "/dados/rep"}, "/env", "/dados/rep"},
        {{"representante", "--app-dir=/dados/igual"}, "", "/dados/igual"},
        {{"representante"}, "/env", "/env"},
        {{"representante"}, "  ", "/exe"},
        {{"representante", "--app-dir"}, "", "/exe"}, // option without its value
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveAppDir(c.arguments, c.environment, "/exe"), c.expected)
            << c.arguments.join(' ').toStdString();
}

TEST(NeedsAutomaticSync, TheStartUpRule)
{
    const QDate today(2026, 3, 14);
    struct Case
    {
        const char* lastUpdate;
        int accesses;
        bool online;
        bool expected;
        bool asksOnline;
    };
    // The limit passed is 15. A blank last update, or more than 15 accesses, forces a sync without
    // probing the network. A sync on the same day needs none. Only a last update from an earlier
    // day asks whether the machine is online, and the answer decides.
    const Case cases[] = {
        {"", 0, false, true, false},                         // never synchronised
        {"   ", 0, false, true, false},                      // blank counts as never
        {"14/03/2026 08:00:00.000", 16, false, true, false}, // more starts than the limit
        {"14/03/2026 08:00:00.000", 15, true, false, false}, // at the limit: not more
        {"14/03/2026 08:00:00.000", 0, true, false, false},  // synchronised today
        {"13/03/2026 18:00:00.000", 3, true, true, true},    // yesterday, online
        {"13/03/2026 18:00:00.000", 3, false, false, true},  // yesterday, offline
    };
    for (const Case& c : cases) {
        bool asked = false;
        // The callback records whether it was called, so each case checks both the decision and
        // whether connectivity was probed at all.
        const bool result = NeedsAutomaticSync(c.lastUpdate, c.accesses, 15, today, [&] {
            asked = true;
            return c.online;
        });
        EXPECT_EQ(result, c.expected) << c.lastUpdate << " " << c.accesses;
        EXPECT_EQ(asked, c.asksOnline) << c.lastUpdate << " " << c.accesses;
    }
}

TEST_F(StartupDatabase, CompanyWithoutRowTakesTheDefaults)
{
    AppContext context;
    // These start values differ from the defaults, so the expectations prove that the load
    // overwrites them. CompanyAddressLine is left alone when there is no row.
    context.RoundingDecimals = 4;
    context.PrazoLivreFlag = false;
    context.MostraEstoqueReal = "N";
    context.CompanyAddressLine = "kept";
    LoadCompanyContext(db, context);
    EXPECT_EQ(context.ProductCodeLength, 20);
    EXPECT_EQ(context.RoundingDecimals, 2);
    EXPECT_EQ(context.AccessLimit, 15);
    EXPECT_TRUE(context.PrazoLivreFlag);
    EXPECT_EQ(context.MostraEstoqueReal, "S");
    EXPECT_FALSE(context.ValidaEntradaFlag);
    EXPECT_FALSE(context.ShowInactiveCustomers);
    EXPECT_EQ(context.CompanyAddressLine, "kept");
    EXPECT_EQ(ReadAccessLimit(db), 15);
}

TEST_F(StartupDatabase, NullCompanyColumnsTakeTheDefaultsOfAMissingRow)
{
    // Only two columns are set; every other column is NULL, and NULL must give the same defaults
    // as a missing row.
    db.exec("INSERT INTO TB_EMPRESA (RAZAO, VALIDAENTRADA) VALUES ('NORVEX', 'S')");
    AppContext context;
    context.RoundingDecimals = 0;
    context.AccessLimit = 0;
    LoadCompanyContext(db, context);
    EXPECT_EQ(context.RoundingDecimals, 2); // not 0: prices would be rounded to whole reais
    EXPECT_EQ(context.AccessLimit, 15);     // not 0: every start would be "exceeded"
    EXPECT_EQ(context.ProductCodeLength, 20);
    EXPECT_TRUE(context.PrazoLivreFlag);
    EXPECT_EQ(context.MostraEstoqueReal, "S");
    EXPECT_TRUE(context.ValidaEntradaFlag);
    EXPECT_EQ(ReadAccessLimit(db), 15);

    // An empty text reads as a missing value too, not as 0.
    db.exec("UPDATE TB_EMPRESA SET LIMITEACESSOS = '', DECIMAISARRED = ' '");
    LoadCompanyContext(db, context);
    EXPECT_EQ(context.RoundingDecimals, 2);
    EXPECT_EQ(context.AccessLimit, 15);
    EXPECT_EQ(ReadAccessLimit(db), 15);
}

// VALIDAENTRADA is stored as " S " and DDG with surrounding blanks, so flags and contact fields
// are compared after trimming.
TEST_F(StartupDatabase, CompanyRowFlagsNumbersAndLines)
{
    db.exec(
        "INSERT INTO TB_EMPRESA (FONE, EMAIL, SITE, ENDERECO, CIDADE, ESTADO, CEP, DDG, BAIRRO, "
        "VALIDAENTRADA, "
        "USAADICIONALESTADO, MOSTRAESTOQUEREAL, DESCONTOPROMOCAO, PRAZOLIVRE, TAMANHOCODIGOPRODUTO, "
        "LIMITEACESSOS, DECIMAISARRED, VERCLIENTES, LAYOUTPEDIDOS) VALUES ('(11) 4000-1000', "
        "'vendas@norvex.com.br', 'www.norvex.com.br', 'RUA DAS PEÇAS, 100', 'SÃO PAULO', 'SP', '01000-000', "
        "'  0800 100 200 ', 'CENTRO', ' S ', 'N', 'N', 'S', 'N', 14, 30, 3, 'S', 2)");
    AppContext context;
    LoadCompanyContext(db, context);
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
    EXPECT_EQ(context.CompanyAddressLine,
              QStringLiteral("RUA DAS PEÇAS, 100 CENTRO - SÃO PAULO - SP - CEP 01000-000"));
    EXPECT_EQ(context.CompanyContactLine,
              "Fone: (11) 4000-1000 - DDG: 0800 100 200 - E-mail: vendas@norvex.com.br - "
              "Site: www.norvex.com.br");

    // A DDG of only blanks drops the whole "DDG:" part from the contact line, not just its value.
    db.exec("UPDATE TB_EMPRESA SET DDG = '   '");
    LoadCompanyContext(db, context);
    EXPECT_EQ(context.CompanyContactLine,
              "Fone: (11) 4000-1000 - E-mail: vendas@norvex.com.br - Site: www.norvex.com.br");
}

TEST_F(StartupDatabase, UserContextFromTheUserRow)
{
    AppContext context;
    context.SellerName = "kept";
    // With no user row, the context keeps what it already had.
    LoadUserContext(db, context);
    EXPECT_EQ(context.SellerName, "kept");

    // The password is stored encrypted with EncryptText, and LoadUserContext must give back the
    // plain text.
    db.run("INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SENHA, ATUALIZACAO, ACESSOS, PERCPRECO) VALUES (12, "
           "'JOÃO DA SILVA', 'JOAO', :SENHA, '13/03/2026 10:00:00.000', 4, 2.5)",
           {{":SENHA", EncryptText("9876")}});
    LoadUserContext(db, context);
    EXPECT_EQ(context.SellerCode, 12);
    EXPECT_EQ(context.SellerName, QStringLiteral("JOÃO DA SILVA"));
    EXPECT_EQ(context.Login, "JOAO");
    EXPECT_EQ(context.Password, "9876");
    EXPECT_EQ(context.LastUpdate, "13/03/2026 10:00:00.000");
    EXPECT_DOUBLE_EQ(context.PricePercentage, 2.5);
    EXPECT_EQ(ReadUserRow(db).accesses, 4);
}

TEST(RenameOldSettingsFile, OldNameTakesTheNewOneOnlyWhenFree)
{
    QTemporaryDir dir;
    const QString oldPath = dir.filePath("Represenante.Ini");
    const QString newPath = dir.filePath("Representante.Ini");
    // No old file: nothing to rename, so the result is false.
    EXPECT_FALSE(RenameOldSettingsFile(dir.path()));

    QFile oldFile(oldPath);
    ASSERT_TRUE(oldFile.open(QIODevice::WriteOnly));
    oldFile.write("[IMPORTACAO]\r\nPONTO=S\r\n");
    oldFile.close();
    EXPECT_TRUE(RenameOldSettingsFile(dir.path()));
    EXPECT_FALSE(QFile::exists(oldPath));
    EXPECT_TRUE(QFile::exists(newPath));

    // Both present: the newer file is kept as it is and nothing is reported.
    ASSERT_TRUE(QFile::copy(newPath, oldPath));
    EXPECT_FALSE(RenameOldSettingsFile(dir.path()));
    EXPECT_TRUE(QFile::exists(oldPath));
}

} // namespace
