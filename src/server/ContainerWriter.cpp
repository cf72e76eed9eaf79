// The container's JSON writer: a DataSetContainer in the wire form the server reads and writes.
#include "DataSetContainer.h"
#include "FieldText.h"
#include "JsonText.h"

using namespace fieldtext;

namespace {

void appendField(QByteArray& out, const DataSet& set, qsizetype row, int column)
{
    switch (set.column(column).type) {
    case FieldType::AnsiString:
    case FieldType::WideString:
    case FieldType::WideMemo:
        AppendJsonUtf8(out, set.textUtf8(row, column));
        break;
    case FieldType::Int32:
    case FieldType::Int64:
        AppendJsonInteger(out, set.integerAt(row, column));
        break;
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::FmtBCD:
        AppendJsonNumber(out, set.doubleAt(row, column));
        break;
    case FieldType::Boolean:
        out.append(set.integerAt(row, column) ? "true" : "false");
        break;
    case FieldType::Date:
        out.append('"');
        appendWireDate(out, set.dateAt(row, column));
        out.append('"');
        break;
    case FieldType::DateTime: {
        const QDateTime value = set.dateTimeAt(row, column);
        const QTime time = value.time();
        out.append('"');
        appendWireDate(out, value.date());
        out.append('T');
        appendPadded(out, time.hour(), 2);
        appendPadded(out, time.minute(), 2);
        appendPadded(out, time.second(), 2);
        if (time.msec() != 0)
            appendPadded(out, time.msec(), 3);
        out.append('"');
        break;
    }
    }
}

} // namespace

// Each dataset in m_sets is written through the same ContainerJsonWriter calls a streaming server
// makes, so toJson() and piecewise writing produce the same text.
QByteArray DataSetContainer::toJson() const
{
    QByteArray out;
    ContainerJsonWriter writer(out);
    writer.begin();
    for (const DataSet& set : m_sets) {
        writer.beginDataSet(set);
        writer.appendRows(set);
        writer.endDataSet();
    }
    writer.end();
    return out;
}

void ContainerJsonWriter::begin()
{
    // Opens the outer object and the "FDJSONDataSets" array; end() closes both.
    m_out.append("{\"FDJSONDataSets\":[");
}

void ContainerJsonWriter::beginDataSet(const DataSet& set)
{
    // m_sets counts the datasets begun on this writer, so a comma goes before every dataset after
    // the first.
    if (m_sets++ > 0)
        m_out.append(',');
    m_out.append("{\"name\":");
    AppendJsonString(m_out, set.name());
    // The set's name is written twice: once as the dataset's "name" and once as the name of its
    // only table.
    m_out.append(",\"FDBS\":{\"Version\":15,\"Manager\":{\"TableList\":[{\"class\":\"Table\",\"Name\":");
    AppendJsonString(m_out, set.name());
    m_out.append(",\"ColumnList\":[");
    // m_keys is rebuilt for each dataset, holding each column's escaped name followed by ':'.
    // appendRows then copies these keys instead of escaping every name again for every field.
    m_keys.clear();
    for (int c = 0; c < set.columnCount(); ++c) {
        const Column& column = set.column(c);
        if (c > 0)
            m_out.append(',');
        m_out.append("{\"class\":\"Column\",\"Name\":");
        AppendJsonString(m_out, column.name);
        m_out.append(",\"DataType\":\"").append(FieldTypeName(column.type).toLatin1()).append('"');
        // "Size" is left out when the column's size is 0 or negative.
        if (column.size > 0) {
            m_out.append(",\"Size\":");
            AppendJsonInteger(m_out, column.size);
        }
        m_out.append('}');
        QByteArray key;
        AppendJsonString(key, column.name);
        m_keys.push_back(key + ':');
    }
    m_out.append("],\"RowList\":[");
    // RowIDs restart at 0 for each dataset. appendRows keeps counting across its calls, so batches
    // of 3 and then 2 rows get RowIDs 0 to 4.
    m_rows = 0;
}

void ContainerJsonWriter::appendRows(const DataSet& set)
{
    for (qsizetype r = 0; r < set.rowCount(); ++r) {
        // The test uses m_rows rather than r, so the comma is right between batches and not only
        // within one.
        if (m_rows > 0)
            m_out.append(',');
        m_out.append("{\"RowID\":");
        AppendJsonInteger(m_out, m_rows++);
        m_out.append(",\"Original\":{");
        bool first = true;
        for (int c = 0; c < set.columnCount(); ++c) {
            if (set.isNull(r, c))
                continue; // a missing member reads as NULL
            if (!first)
                m_out.append(',');
            first = false;
            // The column index is used directly into m_keys, so `set` must have the columns of the
            // dataset that was begun.
            m_out.append(m_keys[size_t(c)]);
            appendField(m_out, set, r, c);
        }
        m_out.append("}}");
    }
}

void ContainerJsonWriter::endDataSet()
{
    // Closes, in order, RowList, the table object, TableList, Manager, FDBS and the dataset
    // object.
    m_out.append("]}]}}}");
}

void ContainerJsonWriter::end()
{
    // Closes the "FDJSONDataSets" array and the outer object opened by begin().
    m_out.append("]}");
}
