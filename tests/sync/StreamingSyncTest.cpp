// Answers that break off, carry a bad row or stall in the middle, and the equivalence of a full
// and an incremental product load, against the reference server.
#include "SyncTestSupport.h"

#include <gtest/gtest.h>

using namespace synctest;

namespace {

class StreamedSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
        folder = std::make_unique<AppFolder>(server);
    }

    void RestartServer(const QStringList& args)
    {
        server.stop();
        ASSERT_TRUE(server.start(args)) << server.output().toStdString();
        folder->pointAt(server);
    }

    testsupport::SalesServerProcess server;
    std::unique_ptr<AppFolder> folder;
};

// Every column of a table but its automatic id, row by row in code order.
QList<QVariantList> TableRows(store::Database& db, const QString& table)
{
    QStringList columns;
    const store::Rows info = db.select(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    for (int i = 0; i < info.size(); ++i)
        if (info.value(i, "pk").toInt() == 0)
            columns << info.text(i, "name");
    return db.select(QStringLiteral("SELECT %1 FROM %2 ORDER BY CODIGO").arg(columns.join(", "), table)).rows;
}

QList<QVariantList> ProductRows(store::Database& db)
{
    return TableRows(db, QStringLiteral("TB_PRODUTO"));
}

struct BrokenAnswer
{
    const char* name;
    const char* option;
    const char* method;
    const char* table;     // the step's table, which must keep its rows
    const char* errorText; // the step's error text
    const char* cause;     // what the message then says
};

void PrintTo(const BrokenAnswer& c, std::ostream* os)
{
    *os << c.name;
}

class BrokenInTheMiddle : public StreamedSync, public ::testing::WithParamInterface<BrokenAnswer>
{
};

TEST_P(BrokenInTheMiddle, KeepsTheOldRowsAndFailsTheRun)
{
    const BrokenAnswer& c = GetParam();
    const RunResult first = RunSync(*folder);
    ASSERT_FALSE(first.outcome.failed) << first.lines.join('\n').toStdString();
    store::Database db = folder->open();
    const QString mark = db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString();
    const QList<QVariantList> before = TableRows(db, QString::fromLatin1(c.table));
    ASSERT_GE(before.size(), 50);

    // The fault comes well inside the answer: after a tenth of the rows.
    const int rows = int(before.size());
    RestartServer({"--seed", "demo", "--scale", "1", c.option,
                   QStringLiteral("%1=%2").arg(QString::fromLatin1(c.method)).arg(rows / 10)});
    // "Atualização Geral": the product step empties the table before the rows arrive.
    ConnectionLimits limits;
    limits.inactivitySeconds = 2;
    const RunResult run = RunSync(*folder, true, nullptr, limits);
    const std::string log = run.lines.join('\n').toStdString();
    EXPECT_TRUE(run.outcome.failed) << log;
    const QString line = run.lineStartingWith(QString::fromUtf8(c.errorText));
    EXPECT_TRUE(line.contains(QString::fromUtf8(c.cause))) << log;
    EXPECT_TRUE(TableRows(db, QString::fromLatin1(c.table)) == before) << c.table << " changed";
    EXPECT_EQ(db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString(), mark);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BrokenInTheMiddle,
    ::testing::Values(BrokenAnswer{"ProductsCut", "--cut", "AtualizaProdutoJSON", "TB_PRODUTO",
                                   "Falha na atualização dos produtos, tente novamente. ",
                                   "Falha na comunicação com o servidor"},
                      BrokenAnswer{"ProductsBadRow", "--bad-row", "AtualizaProdutoJSON", "TB_PRODUTO",
                                   "Falha na atualização dos produtos, tente novamente. ",
                                   "inválido para o campo"},
                      BrokenAnswer{"ProductsStalled", "--stall", "AtualizaProdutoJSON", "TB_PRODUTO",
                                   "Falha na atualização dos produtos, tente novamente. ",
                                   "Tempo de espera da resposta do servidor esgotado"},
                      BrokenAnswer{"CustomersCut", "--cut", "AtualizaClienteJSON", "TB_CLIENTE",
                                   "Falha na atualização dos clientes, tente novamente: ",
                                   "Falha na comunicação com o servidor"}),
    [](const ::testing::TestParamInfo<BrokenAnswer>& tested) { return std::string(tested.param.name); });

// The rows are written while the rest of the answer is still being read: when a row cannot be
// written, the reading stops at once and the run fails with the database's message. Here the answer
// stalls after the refused row (the server breaks it off 30 s later): a reading that went on would
// end the step with the communication failure instead, half a minute later.
TEST_F(StreamedSync, ARowThatCannotBeWrittenStopsTheReadingOfAStalledAnswer)
{
    const RunResult first = RunSync(*folder);
    ASSERT_FALSE(first.outcome.failed) << first.lines.join('\n').toStdString();
    store::Database db = folder->open();
    const QList<QVariantList> before = ProductRows(db);
    ASSERT_GE(before.size(), 50);
    db.exec("CREATE TRIGGER RECUSA_PRODUTO BEFORE INSERT ON TB_PRODUTO "
            "WHEN (SELECT COUNT(*) FROM TB_PRODUTO) >= 5 BEGIN SELECT RAISE(ABORT, 'produto recusado'); END");

    RestartServer({"--seed", "demo", "--scale", "1", "--stall",
                   QStringLiteral("AtualizaProdutoJSON=%1").arg(before.size() / 2)});
    const RunResult run = RunSync(*folder, true);
    const std::string log = run.lines.join('\n').toStdString();
    EXPECT_TRUE(run.outcome.failed) << log;
    EXPECT_EQ(run.lineStartingWith("Falha na atualização dos produtos"),
              "Falha na atualização dos produtos, tente novamente. produto recusado")
        << log;
    EXPECT_TRUE(ProductRows(db) == before);
}

TEST_F(StreamedSync, FullAndIncrementalLoadsOfTheSameCatalogueGiveTheSameTable)
{
    const RunResult first = RunSync(*folder);
    ASSERT_FALSE(first.outcome.failed) << first.lines.join('\n').toStdString();
    store::Database incremental = folder->open();
    const store::Rows codes = incremental.select("SELECT CODIGO FROM TB_PRODUTO ORDER BY IDPRODUTO LIMIT 3");
    ASSERT_EQ(codes.size(), 3);
    // The distributor changes a price, empties a stock, sets an application and deletes a product.
    QString error;
    ASSERT_TRUE(
        AdminRequest(server, "POST", "produto/" + codes.text(0, "CODIGO"), {{"PR_PRECO", 12.34}}, &error))
        << error.toStdString();
    ASSERT_TRUE(AdminRequest(server, "POST", "produto/" + codes.text(1, "CODIGO"),
                             {{"PR_QTDPRO1", 0}, {"PR_APLICACAO", ""}}, &error))
        << error.toStdString();
    ASSERT_TRUE(AdminRequest(server, "DELETE", "produto/" + codes.text(2, "CODIGO"), {}, &error))
        << error.toStdString();
    const RunResult second = RunSync(*folder);
    ASSERT_FALSE(second.outcome.failed) << second.lines.join('\n').toStdString();
    ASSERT_TRUE(second.logged("3 produtos para serem atualizados")) << second.lines.join('\n').toStdString();

    AppFolder fresh(server);
    const RunResult full = RunSync(fresh);
    ASSERT_FALSE(full.outcome.failed) << full.lines.join('\n').toStdString();
    store::Database loaded = fresh.open();
    const QList<QVariantList> expected = ProductRows(loaded);
    ASSERT_GT(expected.size(), 100);
    const QList<QVariantList> got = ProductRows(incremental);
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << "product " << expected[i][0].toString().toStdString();
    EXPECT_EQ(loaded
                  .scalar("SELECT COUNT(*) FROM TB_PRODUTO WHERE TEM_ESTOQUE_PADRAO IS NULL OR "
                          "TEM_ESTOQUE_FILIAL IS NULL OR APLICACAO IS NULL")
                  .toInt(),
              0);
}

} // namespace
