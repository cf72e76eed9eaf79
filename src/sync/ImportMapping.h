#pragma once

#include "common/Text.h"
#include "server/DataSetContainer.h"
#include "store/Database.h"
#include "store/StoredValues.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace datasync {

// Values a conversion may need besides the answer row.
struct ImportContext
{
    qsizetype rowNumber = 0; // position of the row in the answer, counting from 1
    int companyCounter = 0;  // CONTADOR read by the server check
};

// How one answer field becomes one column value.
enum class Conv
{
    Value,       // as it arrives: text, number or integer after the field's type; NULL stays NULL
    Text,        // text, first `width` characters (0: whole)
    TrimmedText, // first `width` characters, then trimmed
    Number,      // double (NULL reads 0)
    Integer,     // integer (NULL reads 0)
    DateDmy,     // "dd/mm/yyyy"; NULL stays NULL
    DateYmd,     // "yyyymmdd"; NULL stays NULL
    Code,        // integer with leading zeros to `digits` digits
    CodeOrNull,  // as Code, NULL when the field's text is blank
    CodeName,    // Code of `field`, "-", `field2` trimmed, then first `width`
    Constant,    // `constant` (an invalid QVariant binds NULL)
    RowNumber,   // rowNumber of the context
    Custom,      // `custom` over `field` (and `field2` when given)
};

// The fields a custom conversion reads, resolved once per answer.
struct CustomArgs
{
    const DataSet& set;
    qsizetype row;
    int first;  // column index of `field`, -1 when none
    int second; // column index of `field2`, -1 when none
    const ImportContext& context;

    FieldRef field() const { return set.field(row, first); }
    FieldRef field2() const { return set.field(row, second); }
};
using CustomFn = QVariant (*)(const CustomArgs& args);

// One column of a local table and the answer field that fills it.
struct ColumnMap
{
    QString column;
    Conv conv = Conv::Value;
    QString field;
    int width = 0;
    QString field2;
    int digits = 0;
    QVariant constant;
    CustomFn custom = nullptr;
    bool optional = false;      // the column is left out when the answer lacks the field
    bool keepEmptyText = false; // an empty text is stored as '' instead of NULL
};

using Mapping = std::vector<ColumnMap>;

// Builders that keep the mapping tables readable.
ColumnMap Val(const QString& column, const QString& field);
ColumnMap Txt(const QString& column, const QString& field, int width = 0);
ColumnMap Trim(const QString& column, const QString& field, int width = 0);
ColumnMap Num(const QString& column, const QString& field);
ColumnMap Int(const QString& column, const QString& field);
ColumnMap Dmy(const QString& column, const QString& field);
ColumnMap Ymd(const QString& column, const QString& field);
ColumnMap Code(const QString& column, const QString& field, int digits);
ColumnMap CodeOrNull(const QString& column, const QString& field, int digits);
ColumnMap CodeName(const QString& column, const QString& codeField, int digits, const QString& nameField,
                   int width);
ColumnMap Const(const QString& column, const QVariant& value);
ColumnMap RowNo(const QString& column);
ColumnMap Fn(const QString& column, CustomFn custom, const QString& field, const QString& field2 = {});
ColumnMap Optional(ColumnMap map);
ColumnMap KeepEmpty(ColumnMap map);

// What a step writes for each answer row: an INSERT of `columns`, an UPDATE of `columns` on the
// rows whose `keys` match, or a DELETE of the rows whose `keys` match. Match writes nothing and
// has no keys: it tells whether the row at a given rowid, meeting the extra condition, already
// holds the values of `columns` (compared as the UPDATE compares them, texts byte for byte).
struct TableWrite
{
    enum class Kind
    {
        Insert,
        Update,
        Delete,
        Match
    };
    QString table;
    Kind kind = Kind::Insert;
    Mapping columns;
    Mapping keys;
};

// A further condition of an UPDATE or DELETE with one integer parameter, bound once. Of a Match:
// a condition on the stored row without parameters (for example "OBS IS NULL").
struct ExtraCondition
{
    QString sql; // for example "IDPRODUTO <= ?"
    qint64 value = 0;
};

// The statement of one TableWrite, prepared once for one answer dataset and executed once per
// row. Fields are looked up when it is built: a required field missing from the answer throws
// ServerError naming it, before any row is written. Texts are bound as the UTF-8 they arrive in.
class MappedWrite
{
public:
    MappedWrite(store::Database& db, const TableWrite& write, const DataSet& set,
                const ExtraCondition& extra = {});
    void write(qsizetype row, const ImportContext& context);
    // The same from another dataset with the columns of the one the write was built for (a batch
    // of the same answer); later writes read that dataset.
    void write(const DataSet& set, qsizetype row, const ImportContext& context);
    // A Match: whether the row of `set` is held by the stored row at `rowid`, which meets the extra
    // condition. Asked with rising rowids, as the rows of a load come.
    bool matches(const DataSet& set, qsizetype row, const ImportContext& context, qint64 rowid);
    const QStringList& columns() const { return m_columns; }

    // An Update by one text key whose answer brings most rows of the table: the table's keys and
    // updated columns are read once, and a row runs the UPDATE only when a row of its key may not
    // hold its values yet. `resetDiffers` is the condition of a row that the reset would change.
    // False (and nothing held) when the table or the write does not allow it.
    bool holdRows(store::Database& db, const TableWrite& write, const QString& resetDiffers);
    // The UPDATE of one answer row, run only when it may change a row (rows held).
    void writeChanged(const DataSet& set, qsizetype row, const ImportContext& context);
    // The rows held whose key no answer row brought and that met `resetDiffers` when read get
    // `assignments` (where they still meet it).
    void resetRowsNotReceived(store::Database& db, const QString& assignments, const QString& resetDiffers);

private:
    // How a column converts a value compared with it: to a text, to a number when it reads as one,
    // or not at all.
    enum class Affinity
    {
        Text,
        Numeric,
        None
    };
    struct Bound
    {
        const ColumnMap* map;
        int first;
        int second;
        Affinity affinity = Affinity::None; // of the column, for a Match
    };
    enum class Comparison
    {
        Same,
        Differs,
        Unsure // left to SQLite: its conversions decide
    };
    // A stored value: the bytes of a text are borrowed from a statement's row or from m_heldTexts.
    struct StoredCell
    {
        store::StoredType type = store::StoredType::Null;
        qint64 integer = 0;
        double real = 0;
        QByteArrayView text;
    };
    // A row read by holdRows: its rowid, where its key's text is in m_heldTexts (no key: size 0),
    // whether the reset would change it, and what the load did with its key. Its cells follow
    // those of the rows before it in m_heldCells. Kept small: a table may hold many rows.
    struct HeldRow
    {
        qint64 rowid = 0;
        quint32 keyOffset = 0;
        quint16 keySize = 0;
        bool resetDiffers : 1 = false;
        bool received : 1 = false; // an answer row brought its key
        bool written : 1 = false;  // the UPDATE ran for its key: the cells held may be old
    };
    static_assert(sizeof(HeldRow) == 16);
    struct HeldCell
    {
        store::StoredType type = store::StoredType::Null;
        quint32 textSize = 0;
        union {
            qint64 integer;
            double real;
            qint64 textOffset;
        };
    };
    static_assert(sizeof(HeldCell) == 16);
    static Affinity AffinityOf(const QString& declaredType);
    static StoredCell CellAt(const store::Statement& statement, int column);
    StoredCell heldCell(qsizetype index) const;
    bool forgetHeldRows();
    QByteArrayView heldKey(qint32 held) const;
    // The held rows of a key, in m_heldByKey: [first, last).
    std::pair<const qint32*, const qint32*> heldRowsOf(QByteArrayView key) const;
    bool heldRowsHoldValues(const qint32* first, const qint32* last, qsizetype row,
                            const ImportContext& context);
    bool addBound(const ColumnMap& map);
    void bindValue(int parameter, size_t index, qsizetype row, const ImportContext& context);
    void bindRow(qsizetype row, const ImportContext& context);
    void prepareStoredRows(store::Database& db, const TableWrite& write, const QString& condition);
    bool seekStoredRow(qint64 rowid);
    Comparison compareStored(size_t index, qsizetype row, const ImportContext& context,
                             const StoredCell& cell);

    store::Statement m_statement;
    const DataSet* m_set;
    std::vector<Bound> m_bound;
    std::vector<QByteArray> m_scratch; // converted texts of the row being written, one per parameter
    QByteArray m_compared;             // the converted text of the value being compared
    QStringList m_columns;
    // A Match reads the table in rowid order beside the load: the stored row under the cursor, or
    // none left.
    store::Statement m_stored;
    qint64 m_storedRowid = 0;
    bool m_storedLeft = true;
    bool m_hasExtra = false; // an UPDATE or DELETE with a further condition
    // The rows holdRows read, and their positions ordered by key.
    bool m_holding = false;
    QString m_heldTable;
    std::vector<HeldRow> m_held;
    std::vector<HeldCell> m_heldCells;
    QByteArray m_heldTexts;
    std::vector<qint32> m_heldByKey;
};

// Progress of a load: rows written so far.
using RowProgress = std::function<void(qsizetype done)>;
// Rows a step skips (for example notices without text).
using RowFilter = std::function<bool(const DataSet& set, qsizetype row)>;

// Writes every row of `set` (those the filter accepts) through one prepared statement, in answer
// order, inside the caller's transaction. Returns the number of rows written.
qsizetype LoadRows(store::Database& db, const TableWrite& write, const DataSet& set, ImportContext context,
                   const RowProgress& progress = {}, const RowFilter& filter = {});

// The CREATE statement of a table, in capitals (empty when there is no such table): what a load
// checks before it compares rows itself.
QString TableDefinition(store::Database& db, const QString& table);

// The value a mapping gives for one row, as it would be bound (tests and diagnostics).
QVariant MappedValue(const ColumnMap& map, const DataSet& set, qsizetype row, const ImportContext& context);

// Text helpers of the conversions. A width counts characters as a QString does (UTF-16 units).
QString LeftText(QStringView text, int width);           // first `width` characters; 0 keeps all
QByteArrayView LeftUtf8(QByteArrayView text, int width); // the same on UTF-8, never half a character
QByteArrayView TrimmedUtf8(QByteArrayView text);         // without white space at either end
QString CodeText(qint64 value, int digits);              // leading zeros to `digits`

} // namespace datasync
