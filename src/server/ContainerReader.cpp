// Streaming reader of dataset containers and of arrays that hold them.
//
// Qt's JSON document needs about three times the text's size and reads a 100 000-row
// catalogue at under 40 000 rows/s; this reader walks the text once with RapidJSON's event
// parser and writes the fields straight into the DataSets, so a decode needs little more
// than the text and the resulting tables.
#include "DataSetContainer.h"
#include "FieldText.h"
#include "JsonItems.h"
#include "JsonText.h"
#include "ServerError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <string>

using namespace fieldtext;

namespace {

// In an item array, this member must be an object's first member for the object to be read as a
// container.
constexpr char kContainerMember[] = "FDJSONDataSets";

// childRole chooses the role of each opened object or array from its parent's role and the member
// it belongs to. A container is read along ContainerObject, DataSetList, DataSetEntry, Fdbs,
// Manager, TableList and Table. From Table it branches into ColumnList with its ColumnEntry
// objects and RowList with its RowEntry objects. Each RowEntry's Original object holds one row's
// fields.
enum class Role
{
    Skip,          // a part that nobody reads
    GenericObject, // a JSON value kept as QJsonValue
    GenericArray,
    RootObject,    // the object whose member array is read
    ItemArray,     // that member array
    PendingObject, // an array element whose first member tells container from plain object
    ContainerObject,
    DataSetList,
    DataSetEntry,
    Fdbs,
    Manager,
    TableList,
    Table,
    ColumnList,
    ColumnEntry,
    RowList,
    RowEntry,
    Original,
};

// One open object or array on the reader's stack. The object and array members only gather values
// in the generic roles, and are handed to the parent when the frame closes.
struct Frame
{
    Role role;
    std::string key; // member being read (objects)
    QJsonObject object;
    QJsonArray array;
};

// One scalar event of the parser.
struct Scalar
{
    enum Kind
    {
        Null,
        Bool,
        Integer,
        Double,
        String
    } kind;
    bool flag = false;
    qint64 integer = 0;
    double number = 0;
    // Points at the parser's string and is used only within the handler call that delivers it.
    // length is in bytes, with no terminating NUL relied on.
    const char* text = nullptr;
    qsizetype length = 0;

    // Text used in error messages and for values written into text columns.
    QString shown() const
    {
        switch (kind) {
        case Null:
            return QStringLiteral("null");
        case Bool:
            return flag ? QStringLiteral("true") : QStringLiteral("false");
        case Integer:
            return QString::number(integer);
        case Double:
            return numberText(number);
        case String:
            return QString::fromUtf8(text, length);
        }
        return {};
    }

    QJsonValue toJson() const
    {
        switch (kind) {
        case Null:
            return QJsonValue(QJsonValue::Null);
        case Bool:
            return flag;
        case Integer:
            return integer;
        case Double:
            return number;
        case String:
            return QString::fromUtf8(text, length);
        }
        return {};
    }
};

// The power of ten of the first significant digit of a JSON number's text (0 for 1.5, -3 for
// 0.002, 5 for 1e5); a zero has none (the lowest value). Only its sign is used, so an exponent too
// long to read stands for a huge one.
qint64 decimalMagnitude(const char* text, const char* end)
{
    // For 0.002 there is no exponent. The point is at offset 1 and the first non-zero digit at
    // offset 4, giving -(4-1) = -3. For 250 the point is the end, at offset 3, and the first digit
    // is at offset 0, giving 3-0-1 = 2. An exponent too long for from_chars becomes 2^40 before
    // its sign is applied.
    const char* mantissaEnd = std::find_if(text, end, [](char c) { return c == 'e' || c == 'E'; });
    qint64 exponent = 0;
    if (mantissaEnd != end) {
        const char* digits = mantissaEnd + 1;
        const bool negative = *digits == '-';
        if (*digits == '-' || *digits == '+')
            ++digits;
        if (std::from_chars(digits, end, exponent).ec != std::errc())
            exponent = qint64(1) << 40;
        if (negative)
            exponent = -exponent;
    }
    const char* point = std::find(text, mantissaEnd, '.');
    const char* first = std::find_if(text, mantissaEnd, [](char c) { return c >= '1' && c <= '9'; });
    // A mantissa of zeros only returns the lowest value, so RawNumber always treats an
    // out-of-range zero as below the smallest value.
    if (first == mantissaEnd)
        return std::numeric_limits<qint64>::min();
    return (first < point ? qint64(point - first) - 1 : -qint64(first - point)) + exponent;
}

bool keyIs(const std::string& key, const char* name)
{
    return key == name;
}

// A text beyond what the reader accepts (see JsonLimits).
[[noreturn]] void refused(const QString& detail)
{
    // Throws a ServerError carrying the prefixed detail.
    throw ServerError(QStringLiteral("Resposta inválida do servidor: %1").arg(detail));
}

QString megabytes(qsizetype bytes)
{
    // Whole mebibytes rounded down: 1.5 MiB shows as "1 MB", and anything under 1 MiB as "0 MB".
    return QStringLiteral("%1 MB").arg(bytes >> 20);
}

// Size kept for one plain value beside its text.
constexpr qsizetype kPlainValueBytes = 16;

// RapidJSON event handler that keeps a stack of Frames mirroring the open objects and arrays.
// Every handler except RawNumber returns true. Failures leave through refused, invalidField or
// malformed.
class Reader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Reader>
{
public:
    // Reads one container (member == nullptr) or the array of one member of an object; with a
    // sink, the rows of the containers go there one at a time.
    Reader(const char* member, RowSink* sink, const JsonLimits& limits)
        : m_member(member), m_sink(sink), m_limits(limits)
    {
    }

    // Filled only when one container is read, that is when the member is null.
    DataSetContainer container;
    // Stays nullopt until the member's array is met, so a missing member can be told apart from an
    // empty array.
    std::optional<std::vector<JsonItem>> items;
    // Grows with every event of the parser: the input stream watches it for a token too long.
    size_t events = 0;

    bool Null() { return scalar({Scalar::Null}); }
    bool Bool(bool value) { return scalar({Scalar::Bool, value}); }
    // Numbers come as their text (the parser checked the grammar) and are converted here: the
    // parser's own full-precision conversion gives a tiny non-zero value for a zero written with
    // a large negative exponent ("0e-30", "0.000…0" with more than 22 decimals).
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        // Takes the integer path only for text without '.', 'e' or 'E'. An integer beyond qint64,
        // such as 9223372036854775808, fails from_chars with result_out_of_range and is read as a
        // double instead.
        const char* end = text + length;
        if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            qint64 integer = 0;
            const auto [at, error] = std::from_chars(text, end, integer);
            if (error == std::errc() && at == end)
                return scalar({Scalar::Integer, false, integer});
        }
        double number = 0;
        const auto [at, error] = std::from_chars(text, end, number);
        // Returning false makes the parser stop with an error, which parse turns into a
        // ServerError.
        if (at != end || (error != std::errc() && error != std::errc::result_out_of_range))
            return false;
        // An out-of-range result with magnitude 0 or more, such as 1e400, is an overflow reported
        // through malformed. A negative magnitude, such as 1e-400, keeps a zero with the number's
        // sign.
        if (error == std::errc::result_out_of_range) {
            if (decimalMagnitude(text, end) >= 0)
                malformed(QStringLiteral("número além do maior valor possível: %1")
                              .arg(QLatin1StringView(text, qsizetype(length))));
            number = *text == '-' ? -0.0 : 0.0; // below the smallest one
        }
        return scalar({Scalar::Double, false, 0, number});
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return scalar({Scalar::String, false, 0, 0, text, qsizetype(length)});
    }
    bool Key(const char* text, rapidjson::SizeType length, bool);
    bool StartObject() { return start(true); }
    bool StartArray() { return start(false); }
    bool EndObject(rapidjson::SizeType) { return end(); }
    bool EndArray(rapidjson::SizeType) { return end(); }

private:
    bool scalar(const Scalar& value);
    bool start(bool isObject);
    bool end();
    Role childRole(bool isObject);
    void deliver(QJsonValue value);
    void beginContainer(DataSetContainer* target);
    void beginDataSet();
    void beginSink();
    int dataSetIndex() const;
    void finishColumn();
    void beginItem();
    void keepPlain(qsizetype bytes);
    int lookupField(const char* text, qsizetype length);
    void readField(const Scalar& value);
    [[noreturn]] void invalidField(const Scalar& value) const;

    const char* m_member;
    RowSink* m_sink;
    JsonLimits m_limits;
    std::vector<Frame> m_stack;
    size_t m_itemsBegun = 0;
    qsizetype m_plainBytes = 0;

    // Container being read.
    DataSetContainer* m_target = nullptr;
    DataSetContainer m_itemContainer;
    bool m_sawDataSetList = false;
    DataSet* m_set = nullptr;
    bool m_sawTable = false;
    bool m_sawColumns = false;
    bool m_sinkBegun = false;
    qsizetype m_rowsRead = 0;
    QString m_tableName;
    QString m_columnName;
    QString m_columnType;
    int m_columnSize = 0;
    std::vector<QByteArray> m_columnUtf8;
    std::vector<int> m_fieldAtPosition; // column of each member position of the last row
    qsizetype m_row = -1;
    int m_position = 0;
    int m_field = -1;
};

// Inside Original, a member beyond the column count is refused before any lookup. The member's
// column goes into m_field rather than the frame's key.
bool Reader::Key(const char* text, rapidjson::SizeType length, bool)
{
    ++events;
    Frame& top = m_stack.back();
    if (top.role == Role::Original) {
        if (m_position >= int(m_set->columns().size()))
            refused(QStringLiteral("linha de %1 com mais campos que as suas %2 colunas")
                        .arg(m_set->name().isEmpty() ? m_tableName : m_set->name())
                        .arg(m_set->columns().size()));
        m_field = lookupField(text, length);
        return true;
    }
    // Member names of plain objects count toward the plain-bytes limit.
    if (top.role == Role::GenericObject)
        keepPlain(qsizetype(length));
    // An element becomes a container only when FDJSONDataSets is its first member. Otherwise the
    // whole object is kept as plain JSON, even if that member comes later.
    if (top.role == Role::PendingObject) {
        if (length == sizeof kContainerMember - 1 && std::memcmp(text, kContainerMember, length) == 0) {
            top.role = Role::ContainerObject;
            beginContainer(&m_itemContainer);
        } else {
            top.role = Role::GenericObject;
        }
    }
    m_stack.back().key.assign(text, length);
    return true;
}

// The parent frame's current key is the member that the new object or array belongs to.
Role Reader::childRole(bool isObject)
{
    if (m_stack.empty()) {
        if (!isObject)
            malformed(QStringLiteral("o texto não é um objeto JSON"));
        // With a member name, the top object only holds the array. Without one, the top object is
        // itself the container.
        if (m_member)
            return Role::RootObject;
        beginContainer(&container);
        return Role::ContainerObject;
    }
    const Frame& parent = m_stack.back();
    const std::string& key = parent.key;
    switch (parent.role) {
    case Role::Skip:
        return Role::Skip;
    case Role::GenericObject:
    case Role::GenericArray:
        return isObject ? Role::GenericObject : Role::GenericArray;
    case Role::RootObject:
        // Only the first array under the member is read. Other members, and a repeated member
        // name, are skipped.
        if (!isObject && key == m_member && !items) {
            items.emplace();
            return Role::ItemArray;
        }
        return Role::Skip;
    case Role::ItemArray:
        // Each element, whether object, array or scalar, counts once toward maxItems.
        beginItem();
        return isObject ? Role::PendingObject : Role::GenericArray;
    case Role::PendingObject:
        return Role::Skip; // not reached: a member name comes first
    case Role::ContainerObject:
        // A container's other members are skipped.
        if (!isObject && keyIs(key, kContainerMember)) {
            m_sawDataSetList = true;
            return Role::DataSetList;
        }
        return Role::Skip;
    case Role::DataSetList:
        if (!isObject)
            malformed(QStringLiteral("dataset não é um objeto"));
        // Each object of the list opens a new DataSet in the current target container.
        beginDataSet();
        return Role::DataSetEntry;
    case Role::DataSetEntry:
        // Members that do not have the expected name and kind are skipped, along with everything
        // inside them.
        return isObject && keyIs(key, "FDBS") ? Role::Fdbs : Role::Skip;
    case Role::Fdbs:
        return isObject && keyIs(key, "Manager") ? Role::Manager : Role::Skip;
    case Role::Manager:
        return !isObject && keyIs(key, "TableList") ? Role::TableList : Role::Skip;
    case Role::TableList:
        if (!isObject)
            return Role::Skip;
        // A dataset allows only one table. Entries of TableList that are not objects are skipped.
        if (m_sawTable)
            malformed(QStringLiteral("dataset %1 com mais de uma tabela").arg(m_set->name()));
        m_sawTable = true;
        return Role::Table;
    case Role::Table:
        if (!isObject && keyIs(key, "ColumnList")) {
            m_sawColumns = true;
            return Role::ColumnList;
        }
        if (!isObject && keyIs(key, "RowList")) {
            // Fields can only be matched after the columns are known. The sink is told about the
            // dataset here, before its first row.
            if (!m_sawColumns)
                malformed(QStringLiteral("RowList antes de ColumnList"));
            beginSink();
            return Role::RowList;
        }
        return Role::Skip;
    case Role::ColumnList:
        if (!isObject)
            return Role::Skip;
        // Reset so an entry lacking a member gets an empty name or type and size 0.
        m_columnName.clear();
        m_columnType.clear();
        m_columnSize = 0;
        return Role::ColumnEntry;
    case Role::RowList:
        return isObject ? Role::RowEntry : Role::Skip;
    case Role::RowEntry:
        if (isObject && keyIs(key, "Original")) {
            // appendRow gives the row that readField writes into. Member positions restart for the
            // position cache.
            m_row = m_set->appendRow();
            m_position = 0;
            return Role::Original;
        }
        return Role::Skip;
    case Role::Original:
        // An object or array given as a field's value is refused when its member names a column,
        // shown as "{...}" or "[...]". Under an unknown member it is skipped.
        if (m_field >= 0)
            invalidField({Scalar::String, false, 0, 0, isObject ? "{...}" : "[...]", 5});
        return Role::Skip;
    case Role::ColumnEntry:
        return Role::Skip;
    }
    return Role::Skip;
}

bool Reader::start(bool isObject)
{
    ++events;
    // The depth check counts every open level, skipped ones included, and runs before the child's
    // role is chosen.
    if (int(m_stack.size()) >= m_limits.maxDepth)
        refused(QStringLiteral("mais de %1 níveis de listas e objetos").arg(m_limits.maxDepth));
    const Role role = childRole(isObject);
    // Each plain object or array costs kPlainValueBytes toward the limit.
    if (role == Role::GenericObject || role == Role::GenericArray || role == Role::PendingObject)
        keepPlain(0);
    m_stack.push_back({role, {}, {}, {}});
    return true;
}

// One more element of the member array; more than the caller expects stops the reading there.
void Reader::beginItem()
{
    if (++m_itemsBegun > m_limits.maxItems)
        refused(QStringLiteral("mais valores do que os %1 esperados").arg(m_limits.maxItems));
}

void Reader::keepPlain(qsizetype bytes)
{
    // A plain array of three integers costs 16 + 3×16 = 64 bytes, and a string "abc" costs 19.
    m_plainBytes += kPlainValueBytes + bytes;
    if (m_plainBytes > m_limits.maxPlainBytes)
        refused(QStringLiteral("valores acima de %1").arg(megabytes(m_limits.maxPlainBytes)));
}

bool Reader::end()
{
    ++events;
    // The frame is popped first, so deliver sees the parent as the top of the stack.
    Frame frame = std::move(m_stack.back());
    m_stack.pop_back();
    switch (frame.role) {
    case Role::GenericObject:
    // An object that ended without any member is still PendingObject and is delivered as an empty
    // plain object.
    case Role::PendingObject:
        deliver(frame.object);
        break;
    case Role::GenericArray:
        deliver(frame.array);
        break;
    case Role::ColumnEntry:
        finishColumn();
        break;
    case Role::Original:
        ++m_rowsRead;
        // With a sink, each row is handed over as row 0 and then cleared, so the DataSet holds one
        // row at a time. m_rowsRead keeps the total for end().
        if (m_sink) {
            m_sink->row(dataSetIndex(), *m_set, 0);
            m_set->clearRows();
        }
        break;
    case Role::DataSetEntry:
        if (!m_sawTable || !m_sawColumns)
            malformed(QStringLiteral("dataset %1 sem TableList/ColumnList").arg(m_set->name()));
        if (m_set->name().isEmpty())
            m_set->setName(m_tableName);
        if (m_sink) {
            // Calling beginSink here covers a dataset without a RowList, so the sink receives
            // begin before end for every dataset.
            beginSink();
            m_sink->end(dataSetIndex(), m_rowsRead);
        }
        break;
    case Role::ContainerObject:
        if (!m_sawDataSetList)
            malformed(QStringLiteral("FDJSONDataSets ausente"));
        // An item's container is moved into items with a null value and then reset for the next
        // element. The top-level container stays in container.
        if (m_target == &m_itemContainer) {
            items->push_back({QJsonValue(), std::move(m_itemContainer)});
            m_itemContainer = DataSetContainer();
        }
        m_target = nullptr;
        break;
    default:
        break;
    }
    return true;
}

// A closed plain value is inserted under the key of a generic object, appended to a generic array,
// or added as an item. Under any other role, or at the top level, it is dropped.
void Reader::deliver(QJsonValue value)
{
    if (m_stack.empty())
        return;
    Frame& parent = m_stack.back();
    if (parent.role == Role::GenericObject)
        parent.object.insert(QString::fromStdString(parent.key), value);
    else if (parent.role == Role::GenericArray)
        parent.array.append(value);
    else if (parent.role == Role::ItemArray)
        items->push_back({std::move(value), std::nullopt});
}

bool Reader::scalar(const Scalar& value)
{
    ++events;
    // A bare scalar as the whole text is refused.
    if (m_stack.empty())
        malformed(QStringLiteral("o texto não é um objeto JSON"));
    Frame& top = m_stack.back();
    // Scalars in the member array count as items and are charged like plain values, as are those
    // in generic objects and arrays.
    if (top.role == Role::ItemArray)
        beginItem();
    if (top.role == Role::GenericObject || top.role == Role::GenericArray || top.role == Role::ItemArray)
        keepPlain(value.kind == Scalar::String ? value.length : 0);
    switch (top.role) {
    case Role::Original:
        if (m_field >= 0)
            readField(value);
        break;
    case Role::GenericObject:
    case Role::GenericArray:
    case Role::ItemArray:
        if (top.role == Role::GenericObject)
            top.object.insert(QString::fromStdString(top.key), value.toJson());
        else if (top.role == Role::GenericArray)
            top.array.append(value.toJson());
        else
            items->push_back({value.toJson(), std::nullopt});
        break;
    case Role::DataSetEntry:
        // Only a string name is taken. A dataset without one is later named after its table.
        if (keyIs(top.key, "name") && value.kind == Scalar::String)
            m_set->setName(value.shown());
        break;
    case Role::Table:
        if (keyIs(top.key, "Name") && value.kind == Scalar::String)
            m_tableName = value.shown();
        break;
    case Role::ColumnEntry:
        // Name and DataType take the text of any kind of value, while Size is taken only from an
        // integer.
        if (keyIs(top.key, "Name"))
            m_columnName = value.shown();
        else if (keyIs(top.key, "DataType"))
            m_columnType = value.shown();
        else if (keyIs(top.key, "Size") && value.kind == Scalar::Integer)
            m_columnSize = int(value.integer);
        break;
    default:
        break;
    }
    return true;
}

int Reader::dataSetIndex() const
{
    // The dataset being read is always the last one beginDataSet added to the target.
    return int(m_target->count()) - 1;
}

void Reader::beginSink()
{
    // begin is sent at most once per dataset, and after the name fallback, so the sink sees the
    // final name.
    if (!m_sink || m_sinkBegun)
        return;
    m_sinkBegun = true;
    if (m_set->name().isEmpty())
        m_set->setName(m_tableName);
    m_sink->begin(dataSetIndex(), *m_set);
}

void Reader::beginContainer(DataSetContainer* target)
{
    m_target = target;
    m_sawDataSetList = false;
}

void Reader::beginDataSet()
{
    // All column and position-cache state belongs to one dataset and is cleared here.
    m_set = &m_target->add(DataSet());
    m_sawTable = false;
    m_sawColumns = false;
    m_sinkBegun = false;
    m_rowsRead = 0;
    m_tableName.clear();
    m_columnUtf8.clear();
    m_fieldAtPosition.clear();
}

void Reader::finishColumn()
{
    FieldType type;
    if (!FieldTypeFromName(m_columnType, &type))
        malformed(QStringLiteral("tipo \"%1\" do campo %2 desconhecido").arg(m_columnType, m_columnName));
    m_set->addColumn(m_columnName, type, m_columnSize);
    // Names are kept as UTF-8 in the order the columns are added, so lookupField can compare the
    // member's raw bytes without decoding them.
    m_columnUtf8.push_back(m_columnName.toUtf8());
}

// Rows usually list their members in the same order, so the column found at each member
// position is remembered and checked first.
int Reader::lookupField(const char* text, qsizetype length)
{
    // With columns ID and NOME, the first row's members at positions 0 and 1 cache columns 0 and
    // 1. Later rows in the same order then match on the first comparison. A row listing NOME first
    // misses the cache, is searched, and overwrites the cache.
    const int position = m_position++;
    if (position < int(m_fieldAtPosition.size())) {
        const int cached = m_fieldAtPosition[position];
        if (cached >= 0 && m_columnUtf8[cached] == QByteArrayView(text, length))
            return cached;
    } else {
        // m_position rises by one per member, so the cache grows by exactly one entry here.
        m_fieldAtPosition.resize(position + 1, -1);
    }
    int column = -1;
    for (size_t c = 0; c < m_columnUtf8.size() && column < 0; ++c)
        if (m_columnUtf8[c] == QByteArrayView(text, length))
            column = int(c);
    if (column < 0)
        column = m_set->findColumn(QString::fromUtf8(text, length)); // other letter case
    // A cached -1 never satisfies the check above, so an unknown member is searched for again on
    // every row.
    m_fieldAtPosition[position] = column;
    return column; // -1: a member without a column is not read
}

void Reader::invalidField(const Scalar& value) const
{
    const Column& column = m_set->column(m_field);
    throw ServerError(QStringLiteral("Valor \"%1\" inválido para o campo %2 (%3) de %4")
                          .arg(value.shown(), column.name, FieldTypeName(column.type), m_set->name()));
}

// Converts the value to the column's type. Anything that cannot be converted goes to invalidField.
void Reader::readField(const Scalar& value)
{
    if (value.kind == Scalar::Null)
        return; // rows start NULL
    const FieldType type = m_set->column(m_field).type;
    if (IsTextType(type)) {
        if (value.kind == Scalar::String)
            m_set->setTextUtf8(m_row, m_field, value.text, value.length);
        else
            m_set->setText(m_row, m_field,
                           value.kind == Scalar::Bool ? QString::fromLatin1(value.flag ? "True" : "False")
                                                      : value.shown());
        return;
    }
    if (value.kind == Scalar::Bool && type != FieldType::Boolean)
        invalidField(value);

    double number = value.number;
    // Strings for Date, DateTime and Boolean columns are handled further down, so they are not
    // parsed as numbers.
    if (value.kind == Scalar::String && type != FieldType::Date && type != FieldType::DateTime &&
        type != FieldType::Boolean && !parseDouble(QByteArrayView(value.text, value.length), &number))
        invalidField(value);

    if (isIntegerType(type)) {
        qint64 integer = value.integer;
        if (value.kind != Scalar::Integer) {
            // The bound keeps the cast below 2^63, about 9.223e18. A value of 12.0 is stored as
            // 12, while 12.5 is refused.
            if (std::trunc(number) != number || std::abs(number) >= 9.2e18)
                invalidField(value);
            integer = qint64(number);
        }
        if (type == FieldType::Int32 && (integer < INT32_MIN || integer > INT32_MAX))
            invalidField(value);
        m_set->setInteger(m_row, m_field, integer);
        return;
    }
    if (isFloatType(type)) {
        m_set->setDouble(m_row, m_field, value.kind == Scalar::Integer ? double(value.integer) : number);
        return;
    }
    if (type == FieldType::Boolean) {
        bool flag = value.flag;
        // Numbers become true when non-zero. Strings must pass parseBool.
        if (value.kind == Scalar::Integer)
            flag = value.integer != 0;
        else if (value.kind == Scalar::Double)
            flag = value.number != 0;
        else if (value.kind == Scalar::String && !parseBool(QByteArrayView(value.text, value.length), &flag))
            invalidField(value);
        m_set->setBool(m_row, m_field, flag);
        return;
    }
    // Dates and date-times come only from strings of at most 32 bytes.
    if (value.kind != Scalar::String || value.length > 32)
        invalidField(value);
    const QByteArrayView text(value.text, value.length);
    if (type == FieldType::Date) {
        const QDate date = parseDate(text);
        if (!date.isValid())
            invalidField(value);
        m_set->setDate(m_row, m_field, date);
    } else {
        const QDateTime dateTime = parseDateTime(text);
        if (!dateTime.isValid())
            invalidField(value);
        m_set->setDateTime(m_row, m_field, dateTime);
    }
}

// The parser's input stream over a JsonSource: one window of a piece at a time, '\0' at the end.
// The parser gathers a string or a number whole before handing it on, so a text that goes on for
// more than `maxToken` bytes without any event of the reader is refused here, while it arrives.
// The windows are what is counted: a piece may hold megabytes (a whole text in memory, or what a
// compressed answer inflates to), so it is read a few kilobytes at a time.
class SourceStream
{
public:
    using Ch = char;
    // The window is maxToken/8 clamped to between 1 byte and 64 KiB: a 256 KiB token limit gives
    // 32 KiB windows, and 1 MiB gives 64 KiB. The events reference is the reader's counter and
    // must outlive the stream.
    SourceStream(JsonSource& source, const size_t& events, qsizetype maxToken)
        : m_source(source), m_events(events), m_maxToken(maxToken),
          m_window(std::clamp<qsizetype>(maxToken / 8, 1, qsizetype(64) << 10))
    {
        takePiece();
    }

    Ch Peek() const { return m_current < m_end ? *m_current : '\0'; }
    Ch Take()
    {
        // Past the last byte, both Peek and Take return '\0', which the parser treats as the end.
        if (m_current == m_end)
            return '\0';
        const Ch c = *m_current++;
        // Refills as soon as a window is used up, so Peek always sees the next byte.
        if (m_current == m_end)
            refill();
        return c;
    }
    // Byte offset across all pieces, which the parser reports in its errors.
    size_t Tell() const { return m_consumed + size_t(m_current - m_begin); }

    // Output side of the concept, not used by a reader.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

private:
    void refill()
    {
        const qsizetype read = m_end - m_begin;
        m_consumed += size_t(read);
        // Quiet bytes grow a whole window at a time and are checked only at window ends. With 64
        // KiB windows and a 1 MiB limit, a string is refused during the seventeenth window that
        // passes without any event.
        if (m_events != m_eventsSeen) {
            m_eventsSeen = m_events;
            m_quiet = 0;
        } else if ((m_quiet += read) > m_maxToken) {
            refused(QStringLiteral("valor de mais de %1").arg(megabytes(m_maxToken)));
        }
        // Past the last piece, this asks the source again. WholeText then returns an empty view,
        // which leaves the window empty.
        if (m_end == m_pieceEnd)
            takePiece();
        else
            openWindow(m_end);
    }

    void takePiece()
    {
        const QByteArrayView piece = m_source.next(); // empty only at the end
        m_pieceEnd = piece.data() + piece.size();
        openWindow(piece.data());
    }

    void openWindow(const char* from)
    {
        m_begin = m_current = from;
        m_end = from + std::min(m_window, qsizetype(m_pieceEnd - from));
    }

    JsonSource& m_source;
    const size_t& m_events;
    qsizetype m_maxToken;
    qsizetype m_window;
    size_t m_eventsSeen = 0;
    qsizetype m_quiet = 0; // bytes read since the last event
    const char* m_begin = nullptr;
    const char* m_current = nullptr;
    const char* m_end = nullptr;
    const char* m_pieceEnd = nullptr;
    size_t m_consumed = 0;
};

class WholeText : public JsonSource
{
public:
    // Holds a reference, so the text must outlive the parse. It hands the whole text over as one
    // piece, and an empty view after that.
    explicit WholeText(const QByteArray& json) : m_json(json) {}
    QByteArrayView next() override
    {
        if (m_given)
            return {};
        m_given = true;
        return m_json;
    }

private:
    const QByteArray& m_json;
    bool m_given = false;
};

void parse(JsonSource& source, Reader& reader, const JsonLimits& limits)
{
    SourceStream stream(source, reader.events, limits.maxToken);
    rapidjson::Reader parser;
    // Iterative: the parser keeps its own stack instead of recursing on the text's depth.
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag |
                                rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
    const rapidjson::ParseResult result = parser.Parse<kFlags>(stream, reader);
    // Exceptions thrown by the handlers pass out of Parse unchanged. Only the parser's own errors
    // are rewrapped here, with its message and byte offset.
    if (!result)
        throw ServerError(QStringLiteral("JSON inválido recebido do servidor: %1 (posição %2)")
                              .arg(QString::fromUtf8(rapidjson::GetParseError_En(result.Code())))
                              .arg(result.Offset()));
}

} // namespace

DataSetContainer DataSetContainer::fromJson(const QByteArray& json)
{
    const JsonLimits limits;
    // Uses the default limits, with no member and no sink.
    Reader reader(nullptr, nullptr, limits);
    WholeText source(json);
    parse(source, reader, limits);
    return std::move(reader.container);
}

DataSetContainer DataSetContainer::fromJsonObject(const QJsonObject& object)
{
    // Serialises the object and reads it back through the same parser, so the same limits and type
    // checks apply.
    return fromJson(ToAsciiJson(object));
}

bool DataSetContainer::isContainerObject(const QJsonObject& object)
{
    // Checks only that the member is present, not its contents.
    return object.contains(QLatin1StringView(kContainerMember));
}

std::optional<std::vector<JsonItem>> ReadJsonArrayMember(const QByteArray& json, const char* member,
                                                         const JsonLimits& limits)
{
    WholeText source(json);
    return ReadJsonArrayMember(source, member, nullptr, limits);
}

std::optional<std::vector<JsonItem>> ReadJsonArrayMember(JsonSource& source, const char* member,
                                                         RowSink* sink, const JsonLimits& limits)
{
    // With a sink, the rows of each item container are streamed to it. The result is nullopt when
    // the member's array never appeared.
    Reader reader(member, sink, limits);
    parse(source, reader, limits);
    return std::move(reader.items);
}
