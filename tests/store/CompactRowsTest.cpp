#include "store/Database.h"
#include "store/ProductFields.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace store;

namespace {

// Rows 1..N of a query whose columns have few, hundreds and tens of thousands of distinct values,
// of every type the engine gives, so that the cell indexes widen from one to two to four bytes
// across several blocks of rows.
const char* const kQuery = R"(
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < :N)
SELECT x % 3 AS FEW,
       x % 700 AS HUNDREDS,
       x AS EVERY,
       CASE WHEN x % 7 = 0 THEN NULL ELSE 'ÓLEO ' || (x % 300) END AS TEXTO,
       x / 4.0 AS REAL,
       CASE WHEN x % 5 = 0 THEN '' WHEN x % 5 = 1 THEN x ELSE 'ç' || x END AS MIXED,
       CASE WHEN x % 11 = 0 THEN CAST('b' || (x % 4) AS BLOB) END AS BYTES,
       'K' AS ALWAYS,
       CASE WHEN x < 5000 THEN 'A' ELSE 'B' END AS LATE
FROM n)";

// What the query gives for row x (1-based), column by column.
QVariantList expected(qint64 x)
{
    const QVariant mixed = x % 5 == 0   ? QVariant(QString(""))
                           : x % 5 == 1 ? QVariant(qlonglong(x))
                                        : QVariant("ç" + QString::number(x));
    return {QVariant(qlonglong(x % 3)),
            QVariant(qlonglong(x % 700)),
            QVariant(qlonglong(x)),
            x % 7 == 0 ? QVariant() : QVariant("ÓLEO " + QString::number(x % 300)),
            QVariant(double(x) / 4.0),
            mixed,
            x % 11 == 0 ? QVariant(QByteArray("b") + QByteArray::number(x % 4)) : QVariant(),
            QVariant(QString("K")),
            QVariant(QString(x < 5000 ? "A" : "B"))};
}

class CompactRowsTest : public ::testing::Test
{
protected:
    Statement query(int rows)
    {
        Statement statement = db.prepare(kQuery);
        statement.bind(":N", rows);
        return statement;
    }

    QTemporaryDir dir;
    Database db = Database::open(dir.path() + "/rows.db", Database::OpenMode::Create);
};

void expectRows(const CompactRows& rows, int count)
{
    ASSERT_EQ(rows.size(), count);
    ASSERT_EQ(rows.columns().names(),
              (QStringList{"FEW", "HUNDREDS", "EVERY", "TEXTO", "REAL", "MIXED", "BYTES", "ALWAYS", "LATE"}));
    for (int r = 0; r < count; ++r) {
        const QVariantList want = expected(r + 1);
        for (int c = 0; c < want.size(); ++c) {
            const QVariant got = rows.value(r, c);
            if (got.typeId() != want[c].typeId() || got != want[c] || got.isNull() != want[c].isNull()) {
                ADD_FAILURE() << "row " << r << " column " << rows.columns().names()[c].toStdString()
                              << ": got " << got.toString().toStdString() << " (" << got.typeName()
                              << "), want " << want[c].toString().toStdString();
                return;
            }
        }
    }
}

// Every value reads back with its type, whatever the width its column's indexes reached (70 000
// rows: past 256 and 65 536 distinct values, over many blocks; a column of one value, and one of
// one value over the first block and more), whether read at once or in batches
// of any size; each row is seen complete as it is read.
TEST_F(CompactRowsTest, ValuesReadBackWithTheirTypesAtAnyBatchSize)
{
    const int count = 70000;
    for (const int batch : {-1, 1, 999, 4096, 5000}) {
        Statement statement = query(count);
        CompactRowsReader reader(statement);
        CompactRows rows = reader.emptyRows();
        int seen = 0;
        bool rowsComplete = true;
        auto onRow = [&](const ColumnValues& row) {
            ++seen;
            rowsComplete = rowsComplete && row.value("EVERY").toLongLong() == seen &&
                           row.value("HUNDREDS").toLongLong() == seen % 700 && row.value("ABSENT").isNull();
        };
        int reads = 0;
        if (batch < 0 || batch > 1000) {
            while (reader.read(rows, batch, onRow))
                ++reads;
        } else {
            // Small batches for the first rows, then the rest at once.
            for (int i = 0; i < 3 && reader.read(rows, batch, onRow); ++i)
                EXPECT_EQ(rows.size(), (i + 1) * batch);
            reader.read(rows, -1, onRow);
        }
        EXPECT_TRUE(reader.atEnd()) << batch;
        EXPECT_FALSE(reader.read(rows, 10, onRow)) << "nothing after the end";
        EXPECT_EQ(seen, count) << batch;
        EXPECT_TRUE(rowsComplete) << batch;
        if (batch > 1000) {
            EXPECT_EQ(reads, (count + batch - 1) / batch - (count % batch == 0 ? 0 : 1)) << batch;
        }
        expectRows(rows, count);
    }
}

// A catalogue repeats most of its values: a column of few distinct values holds one byte a cell,
// whatever the type of its values, and a column of one value holds no cells at all.
TEST_F(CompactRowsTest, FewDistinctValuesTakeOneByteACell)
{
    Statement statement = db.prepare(R"(
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 70000)
SELECT x % 3, 'UN', x % 200, (x % 50) / 8.0, CASE WHEN x % 2 = 0 THEN 'S' END,
       'GRUPO ' || (x % 40), CAST('b' || (x % 9) AS BLOB), NULL FROM n)");
    const CompactRows rows = ReadCompactRows(statement, [](const ColumnValues&) {});
    ASSERT_EQ(rows.size(), 70000);
    EXPECT_EQ(rows.value(69999, 5).toString(), "GRUPO 0");
    EXPECT_EQ(rows.value(69999, 1).toString(), "UN");
    EXPECT_TRUE(rows.value(69999, 7).isNull());
    const size_t cells = size_t(18) * 4096 * 6; // 18 blocks of 4096 rows, 6 columns of many values
    EXPECT_GE(rows.heldBytes(), cells);
    EXPECT_LE(rows.heldBytes(), cells + 64 * 1024 + 8 * 1024); // one block of texts, a few values
}

// Compact rows copy and move as values (the grids keep them by value).
TEST_F(CompactRowsTest, CopiesKeepTheirValues)
{
    Statement statement = query(5000);
    CompactRows rows = ReadCompactRows(statement, [](const ColumnValues&) {});
    const CompactRows copy = rows;
    const CompactRows moved = std::move(rows);
    expectRows(copy, 5000);
    expectRows(moved, 5000);
}

} // namespace
