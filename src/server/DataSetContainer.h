#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

class QJsonObject;

// Column types of a dataset as they travel in a container.
enum class FieldType
{
    AnsiString,
    WideString,
    WideMemo,
    Int32,
    Int64,
    Double,
    Currency,
    FmtBCD,
    Boolean,
    Date,
    DateTime,
};

// Wire name of a type ("AnsiString", "Int32", ...) and back; false for an unknown name.
QString FieldTypeName(FieldType type);
bool FieldTypeFromName(QAnyStringView name, FieldType* type);
bool IsTextType(FieldType type);

struct Column
{
    QString name;
    FieldType type = FieldType::AnsiString;
    int size = 0; // declared length of text columns; 0 when not given
};

class DataSet;

// One field of one row, read by the caller's conversions. A NULL reads as 0, false,
// an empty text or an invalid date, as the program's readers expect.
class FieldRef
{
public:
    FieldRef(const DataSet& dataSet, qsizetype row, int column) : m_set(dataSet), m_row(row), m_column(column)
    {
    }

    bool isNull() const;
    QString asString() const;
    double asDouble() const;
    qint64 asInt64() const;
    int asInt() const;
    bool asBool() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QVariant value() const; // an invalid QVariant for NULL

private:
    const DataSet& m_set;
    qsizetype m_row;
    int m_column;
};

// A named table held in memory: typed columns in order and rows of values, NULLs included.
// Values are stored compactly (8 bytes a field, texts as UTF-8 in one shared buffer), so that a
// catalogue of 100 000 wide rows stays small. A streaming reader keeps one row at a time in it.
class DataSet
{
public:
    explicit DataSet(QString name = {}) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    // Columns are added before the first row. Names are unique, compared without case.
    void addColumn(const QString& name, FieldType type, int size = 0);
    int columnCount() const { return int(m_columns.size()); }
    const Column& column(int index) const { return m_columns.at(index); }
    const std::vector<Column>& columns() const { return m_columns; }
    int findColumn(QAnyStringView name) const;  // -1 when missing
    int columnIndex(QAnyStringView name) const; // throws ServerError naming the field when missing
    bool hasColumn(QAnyStringView name) const { return findColumn(name) >= 0; }

    qsizetype rowCount() const { return m_rowCount; }
    bool isEmpty() const { return m_rowCount == 0; }
    qsizetype appendRow(); // a new row with every field NULL; returns its index
    void reserveRows(qsizetype rows);
    // Removes every row and keeps the columns and the storage for the next rows.
    void clearRows();
    // Appends a copy of row `row` of `source`, whose columns must be these.
    qsizetype appendRowFrom(const DataSet& source, qsizetype row);

    FieldRef field(qsizetype row, int column) const;
    FieldRef field(qsizetype row, QAnyStringView name) const { return field(row, columnIndex(name)); }

    // Sets a field from a value converted to the column's type; an invalid QVariant sets NULL.
    // A value that does not convert throws ServerError naming the field.
    void set(qsizetype row, int column, const QVariant& value);
    void set(qsizetype row, QAnyStringView name, const QVariant& value)
    {
        set(row, columnIndex(name), value);
    }
    void setNull(qsizetype row, int column);

    // Typed setters that skip conversion (the column's type must match the setter's kind).
    void setText(qsizetype row, int column, QStringView text);
    void setTextUtf8(qsizetype row, int column, const char* utf8, qsizetype length);
    void setInteger(qsizetype row, int column, qint64 value);
    void setDouble(qsizetype row, int column, double value);
    void setBool(qsizetype row, int column, bool value);
    void setDate(qsizetype row, int column, QDate value);
    void setDateTime(qsizetype row, int column, const QDateTime& value);

    // Raw reads used by FieldRef and the codec.
    bool isNull(qsizetype row, int column) const { return m_null[cellIndex(row, column)]; }
    QByteArrayView textUtf8(qsizetype row, int column) const;
    qint64 integerAt(qsizetype row, int column) const { return m_cells[cellIndex(row, column)].i; }
    double doubleAt(qsizetype row, int column) const { return m_cells[cellIndex(row, column)].d; }
    QDate dateAt(qsizetype row, int column) const;
    QDateTime dateTimeAt(qsizetype row, int column) const;

    // Dataset of the same columns and rows, for comparisons in checks and tests.
    bool operator==(const DataSet& other) const;

private:
    union Cell {
        qint64 i; // integers, Booleans, dates (Julian day), date-times (ms since 0001-01-01 local)
        double d; // Double, Currency, FmtBCD
        struct
        {
            quint32 offset;
            quint32 length;
        } text;
    };
    static_assert(sizeof(Cell) == 8);

    qsizetype cellIndex(qsizetype row, int column) const
    {
        return row * qsizetype(m_columns.size()) + column;
    }
    Cell& writableCell(qsizetype row, int column);
    [[noreturn]] void throwConversion(int column, const QString& shown) const;

    QString m_name;
    std::vector<Column> m_columns;
    QHash<QString, int> m_byUpperName;
    qsizetype m_rowCount = 0;
    std::vector<Cell> m_cells;
    std::vector<bool> m_null;
    QByteArray m_texts;
};

// The list of named datasets that the server answers and accepts, in their order.
class DataSetContainer
{
public:
    qsizetype count() const { return qsizetype(m_sets.size()); }
    bool isEmpty() const { return m_sets.empty(); }
    DataSet& add(DataSet dataSet);
    DataSet& add(const QString& name) { return add(DataSet(name)); }
    const DataSet& at(qsizetype index) const { return m_sets.at(index); }
    DataSet& at(qsizetype index) { return m_sets.at(index); }
    const DataSet* find(QAnyStringView name) const; // nullptr when missing
    const std::vector<DataSet>& dataSets() const { return m_sets; }

    bool operator==(const DataSetContainer& other) const { return m_sets == other.m_sets; }

    // The JSON form {"FDJSONDataSets":[...]}, ASCII only (other characters as \uXXXX).
    QByteArray toJson() const;
    // Reads the JSON form; a malformed container throws ServerError.
    static DataSetContainer fromJson(const QByteArray& json);
    static DataSetContainer fromJsonObject(const QJsonObject& object);
    // True when a JSON object is a container: its member "FDJSONDataSets".
    static bool isContainerObject(const QJsonObject& object);

private:
    std::vector<DataSet> m_sets;
};

// Writes the JSON form of a container piece by piece into `out`, the same text as toJson():
// a server sends a dataset's rows while it reads them.
class ContainerJsonWriter
{
public:
    explicit ContainerJsonWriter(QByteArray& out) : m_out(out) {}
    void begin();
    // A dataset's name and columns; its rows follow.
    void beginDataSet(const DataSet& columns);
    // Every row of `set` (the columns of the dataset begun), numbered after the rows before them.
    void appendRows(const DataSet& set);
    void endDataSet();
    void end();

private:
    QByteArray& m_out;
    std::vector<QByteArray> m_keys; // ,"NAME": of each column
    qsizetype m_sets = 0;
    qsizetype m_rows = 0;
};

// The dataset of an answer that must hold exactly one; otherwise throws ServerError with
// `message` ("Nenhum retorno recebido do servidor" unless the caller says otherwise).
const DataSet& RequireSingle(const DataSetContainer& container,
                             const QString& message = QStringLiteral("Nenhum retorno recebido do servidor"));
