#pragma once

#include "DataSetContainer.h"

#include <QJsonValue>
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

// Reads the array held by member `member` of the top-level object of `json` (the answer's
// "result", a body's "_parameters"). Elements of the container form become containers; other
// members of the top-level object are skipped. Malformed text throws ServerError; a missing
// member gives std::nullopt.
std::optional<std::vector<JsonItem>> ReadJsonArrayMember(const QByteArray& json, const char* member);
