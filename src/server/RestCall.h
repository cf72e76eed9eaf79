#pragma once

#include "JsonItems.h"
#include "ServerError.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <variant>
#include <vector>

enum class HttpVerb
{
    Get,
    Post
};

// Types of a server method's parameters.
enum class ParamType
{
    String,
    Double,
    Int32,
    Int64,
    Boolean,
    JsonObject,
    JsonArray,
    Container
};

enum class ParamDirection
{
    In,
    Out,
    InOut,
    Return
};

struct ParamDecl
{
    const char* name;
    ParamDirection direction;
    ParamType type;
};

// One server method: its module ("TSM", "DSAdmin"), name, verb and parameters in declaration
// order (a return value last).
struct MethodDecl
{
    const char* module;
    const char* name;
    HttpVerb verb;
    std::vector<ParamDecl> params;

    std::vector<ParamDecl> inputs() const;  // in and in-out, in order
    std::vector<ParamDecl> outputs() const; // out, in-out and the return value, in order
};

// Settings of the HTTP connection to the server. The time-outs are the long ones of slow
// mobile links (see RestCall.cpp for the figures and their reasons). Tests shorten them.
struct RestConnection
{
    // A name or address; "https://" before it asks for HTTPS with the certificate verified.
    QString host = QStringLiteral("localhost");
    int port = 53160;
    QString user;
    QString password;
    int connectTimeoutMs = 600000; // 10 minutes to connect
    int inactivitySeconds = 1200;  // 20 minutes without a byte (a server working on its answer)
    // Once the answer has begun: fewer than floorBytesPerSecond averaged over floorSeconds end
    // the call as a time-out (an answer that drips).
    int floorBytesPerSecond = 100;
    int floorSeconds = 300;
    int totalSeconds = 4 * 3600; // the whole call, whatever moves
    QString caFile;              // PEM file of a private certificate authority for HTTPS; empty: the system's
};

// The value of one input parameter. A container is passed by address and only read while the
// request is built.
using InValue =
    std::variant<std::monostate, QString, double, qint32, qint64, bool, QJsonValue, const DataSetContainer*>;

struct RestRequest
{
    HttpVerb verb;
    QByteArray url;
    QByteArray body; // empty when nothing goes in the body
};

// "http://HOST:PORT", or "https://HOST:PORT" for a host setting that starts with "https://".
QString ServerAddress(const QString& host, int port);

// The fixed request headers of every call.
const std::vector<QByteArray>& RestHeaders();

// A segment of the URL: UTF-8, everything but A-Z a-z 0-9 - . _ ~ percent-encoded.
QByteArray PercentEncodedSegment(const QString& text);

// Builds the request of one call from the input values (one per input parameter, in order).
// A value that does not fit its parameter throws ServerError.
RestRequest BuildRestRequest(const RestConnection& connection, const MethodDecl& method,
                             const std::vector<InValue>& inputs);

// A failed call: the HTTP status (0 for a network failure or time-out) and the message.
class RestError : public ServerError
{
public:
    RestError(int status, const QString& message) : ServerError(message), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

// Runs one call with its own HTTP handle and returns the values of the answer's "result"
// array, one per output parameter in declaration order. The answer is read as it arrives; with a
// sink, the rows of its containers go to the sink one at a time instead of into the result
// (the containers returned then hold their columns only). Failures throw RestError (HTTP and
// network, also a transfer broken in the middle) or ServerError (a malformed answer); whatever
// the sink throws ends the call.
std::vector<JsonItem> ExecuteRestCall(const RestConnection& connection, const MethodDecl& method,
                                      const std::vector<InValue>& inputs, RowSink* sink = nullptr);
