// A step that replaces its whole table keeps the rows that are already what it would write, and
// must leave the table exactly as deleting every row and inserting the answer did: both are run on
// copies of the same file here and compared row by row (rowid, every value and its type) together
// with the table's sequence.
#include "SyncTestSupport.h"
#include "support/FreshDatabase.h"
#include "sync/SyncSteps.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace datasync;

namespace {

const QString kTable = QStringLiteral("TB_TESTE_RECARGA");

const TableWrite& TestWrite()
{
    static const TableWrite write{kTable,
                                  TableWrite::Kind::Insert,
                                  {Txt("CODIGO", "CODIGO", 20), Val("VALOR", "VALOR"), Val("QTDE", "QTDE"),
                                   Val("NUMERO", "NUMERO"), Txt("DATA", "DATA")},
                                  {}};
    return write;
}

TableStep TestStep(Strategy strategy, bool resetSequence)
{
    TableStep step;
    step.name = QStringLiteral("TesteRecarga");
    step.table = kTable;
    step.strategy = strategy;
    step.resetSequence = resetSequence;
    step.write = TestWrite;
    return step;
}

struct AnswerRow
{
    const char* code;
    QVariant value;
    QVariant quantity;
    QVariant number{};          // a whole number written into a text column
    const char* date = nullptr; // a text written into a numeric column: digits or not
};

DataSet Answer(const std::vector<AnswerRow>& rows)
{
    DataSet set(QStringLiteral("RECARGA"));
    set.addColumn(QStringLiteral("CODIGO"), FieldType::WideString, 20);
    set.addColumn(QStringLiteral("VALOR"), FieldType::Double);
    set.addColumn(QStringLiteral("QTDE"), FieldType::Double);
    set.addColumn(QStringLiteral("NUMERO"), FieldType::Int32);
    set.addColumn(QStringLiteral("DATA"), FieldType::WideString, 10);
    for (const AnswerRow& r : rows) {
        const qsizetype row = set.appendRow();
        set.set(row, "CODIGO", QString::fromLatin1(r.code));
        set.set(row, "VALOR", r.value);
        set.set(row, "QTDE", r.quantity);
        set.set(row, "NUMERO", r.number);
        if (r.date)
            set.set(row, "DATA", QString::fromLatin1(r.date));
    }
    return set;
}

// The load as the plain delete and inserts, kept here as the reference.
void DeleteAndInsert(store::Database& db, const TableStep& step, const DataSet& answer)
{
    store::Transaction transaction(db);
    if (step.strategy != Strategy::C || answer.rowCount() > 0)
        DeleteStepRows(db, step);
    LoadRows(db, step.write(), answer, {});
    transaction.commit();
}

QList<QVariantList> TableState(store::Database& db)
{
    QList<QVariantList> rows =
        db.select(QStringLiteral("SELECT rowid, ID, CODIGO, typeof(CODIGO), VALOR, typeof(VALOR), QTDE, "
                                 "typeof(QTDE), MARCA, NOTA, typeof(NOTA), NUMERO, typeof(NUMERO), DATA, "
                                 "typeof(DATA) FROM %1 ORDER BY rowid")
                      .arg(kTable))
            .rows;
    rows << QVariantList{
        db.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'").arg(kTable))};
    return rows;
}

qint64 Changes(store::Database& db)
{
    return db.scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
}

// Yesterday's answer: ten rows A1 to A10, one of them with a NULL quantity. Their dates are digits
// (stored as numbers), a date with bars (stored as a text) or none.
std::vector<AnswerRow> Yesterday()
{
    static const char* const codes[] = {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10"};
    static const char* const dates[] = {"20261201", "01/12/2026", nullptr,    "020261204", "20261205",
                                        "20261206", "07/12/2026", "20261208", "20261209",  "-1"};
    std::vector<AnswerRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({codes[i], 10.0 + i * 1.25, i == 3 ? QVariant() : QVariant(i + 0.5),
                        i == 8 ? QVariant() : QVariant(i * 6), dates[i]});
    return rows;
}

// Yesterday's answer with row `index` (from 0) given another value.
std::vector<AnswerRow> ChangedAt(size_t index)
{
    std::vector<AnswerRow> rows = Yesterday();
    rows[index].value = 99.0;
    return rows;
}

// Yesterday's rows from `first` (from 0), `count` of them, and then `extra`.
std::vector<AnswerRow> Part(size_t first, size_t count, std::vector<AnswerRow> extra = {})
{
    const std::vector<AnswerRow> all = Yesterday();
    std::vector<AnswerRow> rows(all.begin() + first, all.begin() + first + count);
    rows.insert(rows.end(), extra.begin(), extra.end());
    return rows;
}

struct ReloadCase
{
    const char* name;
    const char* meanwhile; // what happened to the table since yesterday's load
    std::vector<AnswerRow> today;
};

void PrintTo(const ReloadCase& c, std::ostream* os)
{
    *os << c.name;
}

// A change near the start keeps few rows and takes out many (the kept ones are copied aside and
// the table emptied); one further on keeps more than it takes out (the rest is deleted).
const ReloadCase kCases[] = {
    {"TheSameRows", "", Yesterday()},
    {"ARowChangedNearTheStart", "", ChangedAt(1)},
    {"ARowChangedFurtherOn", "", ChangedAt(6)},
    {"TheFirstRowChanged", "", ChangedAt(0)},
    {"RowsAddedAtTheEnd", "", Part(0, 10, {{"B1", 1.0, 5}, {"B2", QVariant(), QVariant()}})},
    {"TheLastRowsGone", "", Part(0, 7)},
    {"TheFirstRowGone", "", Part(1, 9)},
    {"NoRowAtAll", "", {}},
    {"AColumnTheLoadDoesNotWriteChanged", "UPDATE TB_TESTE_RECARGA SET MARCA = 'S' WHERE CODIGO = 'A8'",
     Yesterday()},
    {"AnEmptyTextWhereNothingWas", "UPDATE TB_TESTE_RECARGA SET NOTA = '' WHERE CODIGO = 'A1'", Yesterday()},
    {"ATextChangedOnlyInCase", "UPDATE TB_TESTE_RECARGA SET CODIGO = 'a2' WHERE CODIGO = 'A2'", Yesterday()},
    {"ARowDeletedFromTheTable", "DELETE FROM TB_TESTE_RECARGA WHERE CODIGO = 'A2'", Yesterday()},
    {"ARowAddedToTheTable", "INSERT INTO TB_TESTE_RECARGA (CODIGO, VALOR) VALUES ('X', 1)", Yesterday()},
    {"ARowBelowTheFirstId", "INSERT INTO TB_TESTE_RECARGA (ID, CODIGO) VALUES (-1, 'X')", Yesterday()},
    {"TheSequenceWentOn", "UPDATE sqlite_sequence SET seq = 50 WHERE name = 'TB_TESTE_RECARGA'", Yesterday()},
    // A value close to what the load writes: its number as another text, a number half a day on, a
    // number made a text. The row is written again.
    {"ANumberInATextColumnWrittenOtherwise", "UPDATE TB_TESTE_RECARGA SET NUMERO = '012' WHERE CODIGO = 'A3'",
     Yesterday()},
    {"ADateOfDigitsHalfADayOn", "UPDATE TB_TESTE_RECARGA SET DATA = DATA + 0.5 WHERE CODIGO = 'A5'",
     Yesterday()},
    {"AWholeValueStoredAsAText",
     "UPDATE TB_TESTE_RECARGA SET VALOR = CAST(VALOR AS TEXT) || 'x' WHERE CODIGO = 'A5'", Yesterday()},
};

struct StrategyCase
{
    const char* name;
    Strategy strategy;
    bool resetSequence;
};

const StrategyCase kStrategies[] = {
    {"DeletesFirst", Strategy::A, true},
    {"DeletesWhenRowsCome", Strategy::C, true},
    {"IdsGoOn", Strategy::A, false}, // the ids go on from the sequence: nothing can be kept
};

void PrintTo(const StrategyCase& c, std::ostream* os)
{
    *os << c.name;
}

class TableReload : public ::testing::TestWithParam<std::tuple<StrategyCase, ReloadCase>>
{
protected:
    void SetUp() override
    {
        dir.db.exec(QStringLiteral(
                        "CREATE TABLE %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, CODIGO VARCHAR(20), "
                        "VALOR REAL, QTDE NUMERIC, MARCA CHAR(1) DEFAULT 'N', NOTA TEXT, NUMERO VARCHAR(6), "
                        "DATA DATE); "
                        "CREATE INDEX IDX_TESTE_RECARGA ON %1 (CODIGO)")
                        .arg(kTable));
    }

    testsupport::FreshDatabase dir;
};

TEST_P(TableReload, LeavesTheTableAsTheDeleteAndTheInserts)
{
    const auto& [how, c] = GetParam();
    const TableStep step = TestStep(how.strategy, how.resetSequence);
    synctest::LoadTableStep(dir.db, step, Answer(Yesterday()));
    if (*c.meanwhile)
        dir.db.exec(QString::fromLatin1(c.meanwhile));

    QTemporaryDir copy;
    const QString copyPath = copy.filePath("DADOS.FRM");
    ASSERT_TRUE(QFile::copy(dir.databasePath(), copyPath));
    QFile(copyPath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    store::Database reference = store::Database::open(copyPath);

    const DataSet today = Answer(c.today);
    DeleteAndInsert(reference, step, today);
    const qint64 changesBefore = Changes(dir.db);
    synctest::LoadTableStep(dir.db, step, today);

    const QList<QVariantList> expected = TableState(reference);
    const QList<QVariantList> got = TableState(dir.db);
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "row " << i;
    // Rows that were already what the load writes are not written again.
    if (how.resetSequence && std::string_view(c.name) == "TheSameRows") {
        EXPECT_EQ(Changes(dir.db), changesBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Reloads, TableReload,
                         ::testing::Combine(::testing::ValuesIn(kStrategies), ::testing::ValuesIn(kCases)),
                         [](const ::testing::TestParamInfo<TableReload::ParamType>& tested) {
                             return std::string(std::get<0>(tested.param).name) + "_" +
                                    std::get<1>(tested.param).name;
                         });

} // namespace
