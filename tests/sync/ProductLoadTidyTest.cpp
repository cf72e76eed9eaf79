// The product load settles only the rows it brings and the rows that differ, and must leave the table
// exactly as the passes over the whole table did: both are run on copies of the same file here and
// compared row by row, every column.
#include "server/DownloadFields.h"
#include "support/FreshDatabase.h"
#include "sync/SyncSteps.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace datasync;

namespace {

// One product of an answer: code, description ("EXCLUIR" removes the code), stock, price and
// application text (a null QVariant sends the field as NULL).
struct AnswerRow
{
    const char* code;
    const char* description;
    double stock;
    double price;
    QVariant application;
};

DataSet ProductAnswer(const std::vector<AnswerRow>& rows)
{
    DataSet set = MakeDownloadDataSet(u"AtualizaProdutoJSON");
    for (const AnswerRow& r : rows) {
        const qsizetype row = set.appendRow();
        set.set(row, "PR_CODPRO", QString::fromLatin1(r.code));
        set.set(row, "PR_DESCRI", QString::fromLatin1(r.description));
        set.set(row, "PR_DESCRI2", QString::fromLatin1(r.description));
        set.set(row, "PR_QTDPRO1", r.stock);
        set.set(row, "PR_PRECO", r.price);
        set.set(row, "PR_APLICACAO", r.application);
        set.set(row, "LI_DESCONTO1", 5.0);
    }
    return set;
}

void Load(store::Database& db, bool incremental, const DataSet& answer)
{
    ProductLoader loader(db, incremental, {});
    loader.begin(0, answer);
    for (qsizetype row = 0; row < answer.rowCount(); ++row)
        loader.row(0, answer, row);
    loader.end(0, answer.rowCount());
    loader.finish();
    loader.tidy();
}

// The load as it was done with statements over the whole table, kept here as the reference.
void LoadOverTheWholeTable(store::Database& db, bool incremental, const DataSet& answer)
{
    if (incremental)
        db.exec("UPDATE TB_PRODUTO SET TEM_ESTOQUE_FILIAL = 'N', TEM_ESTOQUE_PADRAO = 'N' "
                "WHERE TEM_ESTOQUE_FILIAL IS NOT 'N' OR TEM_ESTOQUE_PADRAO IS NOT 'N'");
    else
        db.exec("DELETE FROM TB_PRODUTO");
    ProductLoader loader(db, incremental, {});
    loader.begin(0, answer);
    for (qsizetype row = 0; row < answer.rowCount(); ++row)
        loader.row(0, answer, row);
    loader.end(0, answer.rowCount());
    loader.finish();
    db.exec("DELETE FROM TB_PRODUTO WHERE EXISTS (SELECT 1 FROM TB_PRODUTO NEWER WHERE "
            "(NEWER.CODIGO = TB_PRODUTO.CODIGO) AND (NEWER.IDPRODUTO > TB_PRODUTO.IDPRODUTO))");
    if (incremental) {
        db.exec("update tb_produto set aplicacao = '' where aplicacao is null");
        db.exec("UPDATE TB_PRODUTO SET TEM_ESTOQUE_PADRAO = 'S' WHERE ESTOQUE > 0");
    }
}

QList<QVariantList> AllRows(store::Database& db)
{
    return db.select("SELECT * FROM TB_PRODUTO ORDER BY IDPRODUTO").rows;
}

struct TidyCase
{
    const char* name;
    bool incremental;
    std::vector<AnswerRow> answer;
};

void PrintTo(const TidyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProductLoadTidy : public ::testing::TestWithParam<TidyCase>
{
protected:
    // The catalogue of a previous load, then what happens to it until the next one: the stock step
    // changes stocks without the flags, and a file of an older program carries branch flags, NULL
    // flags and applications.
    void SetUp() override
    {
        Load(dir.db, false,
             ProductAnswer({{"A1", "FILTRO DE OLEO", 3, 10, "GOL"},
                            {"A2", "VELA", 0, 11, "UNO"},
                            {"A3", "PASTILHA", 7, 12, "PALIO"},
                            {"A4", "CORREIA", 0, 13, "KA"},
                            {"A5", "BOMBA", 2, 14, "CELTA"},
                            {"A6", "SENSOR", 0, 15, "FOX"},
                            {"A7", "JUNTA", 1, 16, "CORSA"},
                            {"A8", "CABO", 0, 17, "GOL"}}));
        dir.db.exec("UPDATE TB_PRODUTO SET ESTOQUE = 9 WHERE CODIGO = 'A2'"); // flag still 'N'
        dir.db.exec("UPDATE TB_PRODUTO SET ESTOQUE = 0 WHERE CODIGO = 'A3'"); // flag still 'S'
        dir.db.exec("UPDATE TB_PRODUTO SET ESTOQUE = NULL WHERE CODIGO = 'A5'");
        dir.db.exec("UPDATE TB_PRODUTO SET TEM_ESTOQUE_FILIAL = 'S' WHERE CODIGO = 'A6'");
        dir.db.exec("UPDATE TB_PRODUTO SET TEM_ESTOQUE_FILIAL = NULL, TEM_ESTOQUE_PADRAO = NULL "
                    "WHERE CODIGO = 'A7'");
        dir.db.exec("UPDATE TB_PRODUTO SET APLICACAO = NULL WHERE CODIGO IN ('A4', 'A8')");
        ASSERT_EQ(dir.db.scalar("SELECT COUNT(*) FROM TB_PRODUTO").toInt(), 8);
    }

    testsupport::FreshDatabase dir;
};

TEST_P(ProductLoadTidy, LeavesTheTableAsThePassesOverTheWholeTable)
{
    const TidyCase& c = GetParam();
    const DataSet answer = ProductAnswer(c.answer);
    QTemporaryDir copy;
    const QString copyPath = copy.filePath("DADOS.FRM");
    ASSERT_TRUE(QFile::copy(dir.databasePath(), copyPath));
    QFile(copyPath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    store::Database whole = store::Database::open(copyPath);

    LoadOverTheWholeTable(whole, c.incremental, answer);
    {
        store::Transaction transaction(dir.db);
        if (c.incremental)
            SettleKeptProducts(dir.db);
        else
            dir.db.exec("DELETE FROM TB_PRODUTO");
        Load(dir.db, c.incremental, answer);
        transaction.commit();
    }

    const QList<QVariantList> expected = AllRows(whole);
    const QList<QVariantList> got = AllRows(dir.db);
    ASSERT_GT(expected.size(), 0);
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i])
            << "row " << i << ", product " << expected[i][1].toString().toStdString();
    // The rows that differed were all settled: none is left in the partial index.
    EXPECT_EQ(dir.db
                  .scalar("SELECT COUNT(*) FROM TB_PRODUTO WHERE TEM_ESTOQUE_FILIAL IS NOT 'N' OR "
                          "APLICACAO IS NULL OR TEM_ESTOQUE_PADRAO IS NULL")
                  .toInt(),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProductLoadTidy,
    ::testing::Values(TidyCase{"NoChanges", true, {}},
                      TidyCase{"ChangesAndRemovals",
                               true,
                               {{"A1", "FILTRO DE OLEO", 0, 10.5, "GOL G5"},
                                {"A2", "EXCLUIR", 0, 0, ""},
                                {"B1", "AMORTECEDOR", 4, 20, QVariant()},
                                {"B2", "RADIADOR", 0, 21, "HB20"},
                                {"ZZ", "EXCLUIR", 0, 0, ""},
                                {"A6", "SENSOR", 5, 15, QVariant()}}},
                      TidyCase{"ACodeReceivedTwice",
                               true,
                               {{"A3", "PASTILHA", 1, 12, "PALIO"},
                                {"B1", "AMORTECEDOR", 4, 20, "ONIX"},
                                {"A3", "PASTILHA DIANTEIRA", 0, 12.5, "PALIO"},
                                {"B1", "EXCLUIR", 0, 0, ""},
                                {"B1", "AMORTECEDOR TRASEIRO", 6, 22, "ONIX"}}},
                      TidyCase{
                          "OnlyRemovals", true, {{"A4", "EXCLUIR", 0, 0, ""}, {"A8", "EXCLUIR", 0, 0, ""}}},
                      TidyCase{"FullLoadWithACodeTwice",
                               false,
                               {{"C1", "DISCO", 1, 30, "GOL"},
                                {"C2", "TAMBOR", 0, 31, ""},
                                {"C1", "DISCO VENTILADO", 2, 32, "GOL"}}}),
    [](const ::testing::TestParamInfo<TidyCase>& tidyCase) { return std::string(tidyCase.param.name); });

} // namespace
