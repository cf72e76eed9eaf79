// A server answer read as it arrives: the text is handed to the reader in pieces of a size the
// first byte chooses, its rows go to a sink one at a time. Whatever the bytes, the streamed read
// fails exactly when the whole-text read fails, and otherwise gives the same datasets, columns,
// rows and other values in the same order.
#include "server/JsonItems.h"
#include "server/ServerError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdlib>

namespace {

QString Describe(const DataSet& set, qsizetype row)
{
    QString text;
    for (int column = 0; column < set.columnCount(); ++column) {
        const FieldRef field = set.field(row, column);
        text += field.isNull() ? QStringLiteral("<null>") : field.asString();
        text += u'|';
    }
    return text;
}

QString Columns(const DataSet& set)
{
    QString text = set.name() + u':';
    for (int column = 0; column < set.columnCount(); ++column)
        text += set.column(column).name + u'/' + FieldTypeName(set.column(column).type) + u'/' +
                QString::number(set.column(column).size) + u',';
    return text;
}

class Recorder : public RowSink
{
public:
    QStringList events;
    void begin(int index, const DataSet& set) override
    {
        events << QStringLiteral("B%1 %2").arg(index).arg(Columns(set));
    }
    void row(int index, const DataSet& set, qsizetype row) override
    {
        if (row < 0 || row >= set.rowCount())
            std::abort();
        events << QStringLiteral("R%1 %2").arg(index).arg(Describe(set, row));
    }
    void end(int index, qsizetype rows) override { events << QStringLiteral("E%1 %2").arg(index).arg(rows); }
};

class Pieces : public JsonSource
{
public:
    Pieces(QByteArrayView text, qsizetype pieceSize) : m_text(text), m_pieceSize(pieceSize) {}
    QByteArrayView next() override
    {
        const QByteArrayView piece = m_text.sliced(m_at, std::min(m_pieceSize, m_text.size() - m_at));
        m_at += piece.size();
        return piece;
    }

private:
    QByteArrayView m_text;
    qsizetype m_pieceSize;
    qsizetype m_at = 0;
};

QString JsonText(const QJsonValue& value)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"v", value}}).toJson(QJsonDocument::Compact));
}

// The events a sink would see for items read whole, and the values that are not containers.
void Expected(const std::vector<JsonItem>& items, QStringList& events, QStringList& values)
{
    for (const JsonItem& item : items) {
        if (!item.isContainer()) {
            values << JsonText(item.json);
            continue;
        }
        for (qsizetype s = 0; s < item.container->count(); ++s) {
            const DataSet& set = item.container->at(s);
            events << QStringLiteral("B%1 %2").arg(s).arg(Columns(set));
            for (qsizetype row = 0; row < set.rowCount(); ++row)
                events << QStringLiteral("R%1 %2").arg(s).arg(Describe(set, row));
            events << QStringLiteral("E%1 %2").arg(s).arg(set.rowCount());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype pieceSize = 1 + data[0] % 64;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    std::optional<std::vector<JsonItem>> whole;
    bool wholeFailed = false;
    try {
        whole = ReadJsonArrayMember(text, "result");
    } catch (const ServerError&) {
        wholeFailed = true;
    }

    Pieces source(text, pieceSize);
    Recorder recorder;
    std::optional<std::vector<JsonItem>> streamed;
    bool streamFailed = false;
    try {
        streamed = ReadJsonArrayMember(source, "result", &recorder);
    } catch (const ServerError&) {
        streamFailed = true;
    }

    if (wholeFailed != streamFailed)
        std::abort();
    if (wholeFailed)
        return 0;
    if (whole.has_value() != streamed.has_value())
        std::abort();
    if (!whole)
        return 0;
    QStringList events, values, streamedEvents, streamedValues;
    Expected(*whole, events, values);
    Expected(*streamed, streamedEvents, streamedValues);
    // The streamed containers keep their columns but no rows.
    for (const QString& event : streamedEvents)
        if (event.startsWith(u'R'))
            std::abort();
    if (events != recorder.events || values != streamedValues)
        std::abort();
    return 0;
}
