#pragma once

#include "DataSetContainer.h"

#include <QJsonValue>
#include <cstdint>
#include <optional>
#include <vector>

// One element of a JSON array read from a request or an answer: a dataset container, read
// straight into its tables, or any other JSON value.
struct JsonItem
{
    QJsonValue json;
    std::optional<DataSetContainer> container;

    bool isContainer() const { return container.has_value(); }
};

// Receives the datasets of a container while it is read, one row at a time, so that a large
// answer never sits in memory whole. An exception thrown here ends the reading.
class RowSink
{
public:
    virtual ~RowSink() = default;
    // Dataset `index` of the container begins: its columns are known, no row yet.
    virtual void begin(int index, const DataSet& set) = 0;
    // The next row: row `row` of `set` (a dataset with the columns given to begin), valid until
    // the call returns.
    virtual void row(int index, const DataSet& set, qsizetype row) = 0;
    // Dataset `index` ended after `rows` rows.
    virtual void end(int index, qsizetype rows) = 0;
};

// JSON text that arrives piece by piece (an answer still on its way).
class JsonSource
{
public:
    virtual ~JsonSource() = default;
    // The next piece; an empty view when the text has ended. May throw (a broken transfer).
    virtual QByteArrayView next() = 0;
};

// What a reader keeps of a text that may be hostile: the memory it takes stays proportional to
// what the caller expects, whatever the text's size or shape. Going beyond a bound throws
// ServerError ("Resposta inválida ...") at once, before the rest of the text is read.
struct JsonLimits
{
    // Elements of the member array (a method's out-parameters and return value).
    size_t maxItems = SIZE_MAX;
    // Nesting of arrays and objects, the top-level object included. A container needs 12.
    int maxDepth = 64;
    // Bytes of one string, member name or number; a piece of text without any of them ending
    // counts as one. The largest text of the protocol is a bank slip's PDF, written as its bytes'
    // decimal values (under 1 MB for a real slip).
    qsizetype maxToken = qsizetype(16) << 20;
    // Bytes kept in plain JSON values (everything but the containers' rows), counting 16 for each
    // value besides its text.
    qsizetype maxPlainBytes = qsizetype(32) << 20;
};

// Reads the array held by member `member` of the top-level object of `json` (the answer's
// "result", a body's "_parameters"). Elements of the container form become containers; other
// members of the top-level object are skipped. Malformed text throws ServerError; a missing
// member gives std::nullopt. With a sink, the rows of every container go to the sink as they are
// read and the containers returned hold the datasets' columns only. A row with more members than
// its dataset has columns is malformed. The parser never recurses on the text's depth.
std::optional<std::vector<JsonItem>> ReadJsonArrayMember(const QByteArray& json, const char* member,
                                                         const JsonLimits& limits = {});
std::optional<std::vector<JsonItem>> ReadJsonArrayMember(JsonSource& source, const char* member,
                                                         RowSink* sink = nullptr,
                                                         const JsonLimits& limits = {});
