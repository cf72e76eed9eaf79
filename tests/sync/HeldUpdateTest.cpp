// A step that updates rows in place by their code, and resets the rows its answer leaves out, may
// read its table first and write only the rows that change. It must leave the table exactly as
// the UPDATE of every answer row followed by the reset does: both loads run on copies of the same
// file and the tables are compared row by row (rowid, every value and its type).
#include "SyncTestSupport.h"
#include "support/FreshDatabase.h"
#include "sync/SyncSteps.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace datasync;

namespace {

const QString kTable = QStringLiteral("TB_TESTE_ESTOQUE");

const TableWrite& StockWrite()
{
    static const TableWrite write{kTable,
                                  TableWrite::Kind::Update,
                                  {Val("ESTOQUE", "QTDE"), Txt("NOTA", "NOTA"), Val("SEM_TIPO", "SEM_TIPO")},
                                  {Txt("CODIGO", "CODPRO", 6)}};
    return write;
}

TableStep StockStep(bool readTableFirst)
{
    TableStep step;
    step.name = QStringLiteral("TesteEstoque");
    step.table = kTable;
    step.strategy = Strategy::Keep;
    step.write = StockWrite;
    step.reset = {"ESTOQUE = 0, NOTA = NULL", "ESTOQUE IS NOT 0 OR NOTA IS NOT NULL"};
    step.readTableFirst = readTableFirst;
    return step;
}

struct AnswerRow
{
    QVariant code;
    QVariant quantity;
    QVariant note{};
    QVariant untyped{};
};

DataSet Answer(const std::vector<AnswerRow>& rows)
{
    DataSet set(QStringLiteral("ESTOQUE"));
    set.addColumn(QStringLiteral("CODPRO"), FieldType::WideString, 20);
    set.addColumn(QStringLiteral("QTDE"), FieldType::WideString, 20); // numbers and texts both come
    set.addColumn(QStringLiteral("NOTA"), FieldType::WideString, 20);
    set.addColumn(QStringLiteral("SEM_TIPO"), FieldType::Double);
    for (const AnswerRow& r : rows) {
        const qsizetype row = set.appendRow();
        set.set(row, "CODPRO", r.code);
        set.set(row, "QTDE", r.quantity);
        set.set(row, "NOTA", r.note);
        set.set(row, "SEM_TIPO", r.untyped);
    }
    return set;
}

QList<QVariantList> TableState(store::Database& db)
{
    return db
        .select(QStringLiteral("SELECT rowid, CODIGO, typeof(CODIGO), ESTOQUE, typeof(ESTOQUE), NOTA, "
                               "typeof(NOTA), SEM_TIPO, typeof(SEM_TIPO), OUTRA FROM %1 ORDER BY rowid")
                    .arg(kTable))
        .rows;
}

// What the table holds before each load: codes stored once, twice ('D'), as NULL and as a blob;
// stock as numbers and as a text; a column without a type holding an integer and a real.
const char* const kStored = R"(
INSERT INTO TB_TESTE_ESTOQUE (CODIGO, ESTOQUE, NOTA, SEM_TIPO) VALUES
  ('A1', 10, 'x', 5), ('A2', 2.5, NULL, CAST(5 AS REAL)), ('A3', 0, NULL, NULL), ('A4', 'abc', NULL, NULL),
  ('D', 1, NULL, NULL), ('D', 2, NULL, NULL), (NULL, 7, NULL, NULL), (X'4135', 3, NULL, NULL),
  ('A5', 12, NULL, NULL), ('A6', 0, 'y', NULL);
)";

// The answer that leaves the table as it is.
std::vector<AnswerRow> Unchanged()
{
    return {{"A1", 10, "x", 5}, {"A2", 2.5, {}, 5.0}, {"A3", 0},     {"A4", "abc"}, {"D", 1},
            {"D", 2},           {"A5", "12"},         {"A6", 0, "y"}};
}

std::vector<AnswerRow> With(std::vector<AnswerRow> extra, std::vector<AnswerRow> rows = Unchanged())
{
    rows.insert(rows.end(), extra.begin(), extra.end());
    return rows;
}

struct HeldCase
{
    const char* name;
    std::vector<AnswerRow> answer;
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

const HeldCase kCases[] = {
    {"TheSameRows", Unchanged()},
    {"AStockChanged", With({{"A1", 11}})},
    {"ACodeTwiceWithTwoValues", With({{"A2", 7}, {"A2", 8}})},
    // The second row holds what the table held before the first: it is written all the same.
    {"ACodeTwiceTheSecondAsBefore", With({{"A1", 7, "x", 5}, {"A1", 10, "x", 5}})},
    {"TwoRowsOfACodeOneHeldOneNot", {{"D", 2}}},
    {"ACodeNoRowHolds", With({{"ZZ", 4}})},
    {"AnEmptyCode", With({{"", 4}})},
    {"ACodeInAnotherCase", {{"a1", 10, "x", 5}}},
    {"ACodeCutToItsWidth", {{"A1xxxxxx", 10, "x", 5}, {"A3", 1}}},
    {"ANumberAsAText", {{"A5", "12.0"}, {"A1", "10"}, {"A2", " 2.5"}}},
    {"ATextWhereANumberWas", {{"A1", "dez"}, {"A4", "abd"}}},
    {"AnIntegerWhereARealWas", {{"A2", 2.5, {}, 5}, {"A1", 10, "x", 5.5}}},
    {"ANoteAdded", With({{"A3", 0, "novo"}})},
    {"NoRowAtAll", {}},
    {"OnlyTheResetRowsLeft", {{"A3", 0}, {"A6", 0}}},
};

class HeldUpdate : public ::testing::TestWithParam<HeldCase>
{
protected:
    void SetUp() override
    {
        dir.db.exec(
            QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, CODIGO VARCHAR(20), "
                           "ESTOQUE REAL, NOTA VARCHAR(20), SEM_TIPO, OUTRA CHAR(1) DEFAULT 'N'); "
                           "CREATE INDEX IDX_TESTE_ESTOQUE ON %1 (CODIGO)")
                .arg(kTable));
        dir.db.exec(QString::fromLatin1(kStored));
    }

    testsupport::FreshDatabase dir;
};

TEST_P(HeldUpdate, LeavesTheTableAsTheRowByRowUpdates)
{
    QTemporaryDir copy;
    const QString copyPath = copy.filePath("DADOS.FRM");
    ASSERT_TRUE(QFile::copy(dir.databasePath(), copyPath));
    QFile(copyPath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    store::Database reference = store::Database::open(copyPath);

    const DataSet answer = Answer(GetParam().answer);
    synctest::LoadTableStep(reference, StockStep(false), answer);
    synctest::LoadTableStep(dir.db, StockStep(true), answer);

    const QList<QVariantList> expected = TableState(reference);
    const QList<QVariantList> got = TableState(dir.db);
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "row " << i;
}

INSTANTIATE_TEST_SUITE_P(Loads, HeldUpdate, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HeldCase>& tested) { return tested.param.name; });

// Rows that already hold the answer's values are not written, and no table of received keys is
// made: the load changes nothing at all.
TEST_F(HeldUpdate, TheSameRowsWriteNothing)
{
    // Left out: the rows no answer row can bring, and the two rows of 'D', which each 'D' of the
    // answer sets to its value.
    dir.db.exec(
        QStringLiteral("DELETE FROM %1 WHERE CODIGO IS NULL OR typeof(CODIGO) = 'blob' OR CODIGO = 'D'")
            .arg(kTable));
    const qint64 before = dir.db.scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
    synctest::LoadTableStep(dir.db, StockStep(true), Answer(With({{"A4", "abc"}, {"ZZ", 1}})));
    EXPECT_EQ(dir.db.scalar(QStringLiteral("SELECT total_changes()")).toLongLong(), before);
}

} // namespace
