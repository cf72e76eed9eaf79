#include "RestCall.h"

#include "JsonText.h"
#include "ServerLog.h"
#include "common/CurlEasy.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <curl/curl.h>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcServer, "rep.server")

// Time limits of a call (RestConnection's defaults; ConnectionLimits sets the first two):
//
// - 10 minutes to connect and 20 minutes without a single byte: the server may work that long on
//   a large answer before its first byte.
// - A floor: once the answer has begun, less than 100 bytes/s averaged over 5 minutes ends the
//   call with the time-out message. The slowest mobile link in use (GPRS, some 5 kB/s) moves 50
//   times that; an answer that drips a byte now and then never ends otherwise, since the
//   inactivity limit only sees silence. Only the time spent waiting on the network counts: while
//   the synchronisation writes rows to the database, the answer waits in the socket.
// - 4 hours for the whole call: the full catalogue (some 150 MB for 100 000 products) still
//   arrives over a link of 12 kB/s, and nothing waits for ever.
//
// What is read of an answer is bounded by what the method declares: one value more than its
// out-parameters stops the reading, and the reader's own bounds (JsonLimits: depth, one text,
// plain values) hold for the rest, so a hostile answer ends in "Resposta inválida" without taking
// the memory its size would.

namespace {

bool travelsInUrl(ParamType type)
{
    return type != ParamType::JsonObject && type != ParamType::JsonArray && type != ParamType::Container;
}

// True when `value` holds what the parameter's type takes; no value (null) fits every type.
bool fits(const ParamDecl& param, const InValue& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return true;
    const QJsonValue* json = std::get_if<QJsonValue>(&value);
    switch (param.type) {
    case ParamType::String:
        return std::holds_alternative<QString>(value);
    case ParamType::Double:
        return std::holds_alternative<double>(value);
    case ParamType::Int32:
        return std::holds_alternative<qint32>(value);
    case ParamType::Int64:
        return std::holds_alternative<qint64>(value);
    case ParamType::Boolean:
        return std::holds_alternative<bool>(value);
    case ParamType::JsonObject:
        return json && json->isObject();
    case ParamType::JsonArray:
        return json && json->isArray();
    case ParamType::Container: {
        const DataSetContainer* const* container = std::get_if<const DataSetContainer*>(&value);
        return container && *container;
    }
    }
    return false;
}

template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};

// Text of a value in a URL segment (`inUrl`) or in the body: numbers in JSON form, Booleans as
// true/false, "null" for no value; a text is percent-encoded in the URL and a JSON string in the body.
QByteArray valueText(const InValue& value, bool inUrl)
{
    QByteArray text;
    std::visit(Overloaded{
                   [&](std::monostate) { text = "null"; },
                   [&](const QString& string) {
                       if (inUrl)
                           text = PercentEncodedSegment(string);
                       else
                           AppendJsonString(text, string);
                   },
                   [&](double number) { AppendJsonNumber(text, number); },
                   [&](qint32 number) { AppendJsonInteger(text, number); },
                   [&](qint64 number) { AppendJsonInteger(text, number); },
                   [&](bool flag) { text = flag ? "true" : "false"; },
                   [&](const QJsonValue& json) { text = ToAsciiJson(json); },
                   [&](const DataSetContainer* container) { text = container->toJson(); },
               },
               value);
    return text;
}

const QString kHttpsPrefix = QStringLiteral("https://");
const QString kHttpPrefix = QStringLiteral("http://");

// The scheme and the bare host of a host setting.
QByteArray schemeOf(const QString& host)
{
    return host.startsWith(kHttpsPrefix, Qt::CaseInsensitive) ? "https://" : "http://";
}

QString bareHost(const QString& host)
{
    for (const QString& prefix : {kHttpsPrefix, kHttpPrefix})
        if (host.startsWith(prefix, Qt::CaseInsensitive))
            return host.mid(prefix.size());
    return host;
}

QByteArray hostText(QString host)
{
    host = bareHost(host);
    if (host.contains(u':') && !host.startsWith(u'['))
        return '[' + host.toUtf8() + ']'; // IPv6 literal
    return QUrl::toPercentEncoding(host, "[]:");
}

struct SlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Transfer
{
    QByteArray body;     // what arrived and was not read yet
    QByteArray reason;   // reason phrase of the last status line
    qint64 received = 0; // bytes of the answer so far, headers included
    bool paused = false; // the body is full: the library holds what follows until it is read
};

// What the body may hold before the transfer pauses. A compressed answer inflates in the library:
// without the pause, the few megabytes waiting on the socket could become gigabytes in one step.
constexpr qsizetype kBodyBound = qsizetype(1) << 20;

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->body.size() >= kBodyBound) {
        transfer->paused = true;
        return CURL_WRITEFUNC_PAUSE; // delivered again when the transfer resumes
    }
    transfer->body.append(data, qsizetype(size * count));
    transfer->received += qint64(size * count);
    return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    transfer->received += qint64(size * count);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // "HTTP/1.1 500 Internal Server Error": the phrase follows the second space.
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        transfer->reason = second < 0 ? QByteArray() : line.mid(second + 1).trimmed();
    }
    return size * count;
}

// Portuguese summary of a network failure; the library's own detail follows it.
QString networkFailureText(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar ao servidor");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Servidor não encontrado");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Tempo de espera da resposta do servidor esgotado");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("O certificado do servidor não foi confirmado: conexão segura recusada");
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("O arquivo de certificados do servidor (CertificadoCA) não pôde ser lido");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Falha ao estabelecer a conexão segura com o servidor");
    default:
        return QStringLiteral("Falha na comunicação com o servidor");
    }
}

QString statusText(long status, const QByteArray& reason)
{
    if (!reason.isEmpty())
        return QString::fromUtf8(reason);
    return QStringLiteral("HTTP %1").arg(status);
}

// Message of a non-2xx answer: the reason phrase, ":", a line break and the server's text.
QString failureMessage(long status, const Transfer& transfer)
{
    const QString reason = statusText(status, transfer.reason);
    const QJsonDocument document = QJsonDocument::fromJson(transfer.body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        for (const char* member : {"error", "SessionExpired"}) {
            const QJsonValue text = object.value(QLatin1StringView(member));
            if (!text.isUndefined())
                return reason + QStringLiteral(":\n") +
                       (text.isString() ? text.toString() : QString::fromUtf8(JsonPreview(text, 4096)));
        }
    }
    return reason;
}

} // namespace

std::vector<ParamDecl> MethodDecl::inputs() const
{
    std::vector<ParamDecl> result;
    for (const ParamDecl& p : params)
        if (p.direction == ParamDirection::In || p.direction == ParamDirection::InOut)
            result.push_back(p);
    return result;
}

std::vector<ParamDecl> MethodDecl::outputs() const
{
    std::vector<ParamDecl> result;
    for (const ParamDecl& p : params)
        if (p.direction != ParamDirection::In)
            result.push_back(p);
    return result;
}

const std::vector<QByteArray>& RestHeaders()
{
    static const std::vector<QByteArray> headers = {
        "Accept: application/JSON",
        "Content-Type: text/plain;charset=UTF-8",
        "If-Modified-Since: Mon, 1 Oct 1990 05:00:00 GMT",
    };
    return headers;
}

QByteArray PercentEncodedSegment(const QString& text)
{
    return QUrl::toPercentEncoding(text); // keeps only the unreserved characters
}

RestRequest BuildRestRequest(const RestConnection& connection, const MethodDecl& method,
                             const std::vector<InValue>& inputs)
{
    const std::vector<ParamDecl> params = method.inputs();
    if (params.size() != inputs.size())
        throw ServerError(QStringLiteral("%1 recebeu %2 parâmetros, esperados %3")
                              .arg(QString::fromLatin1(method.name))
                              .arg(inputs.size())
                              .arg(params.size()));

    for (size_t i = 0; i < params.size(); ++i)
        if (!fits(params[i], inputs[i]))
            throw ServerError(
                QStringLiteral("Parâmetro %1 de %2 com valor de tipo errado")
                    .arg(QString::fromLatin1(params[i].name), QString::fromLatin1(method.name)));

    const bool post = method.verb == HttpVerb::Post;
    const QByteArray name = post ? "%22" + QByteArray(method.name) + "%22" : QByteArray(method.name);
    RestRequest request{method.verb, {}, {}};
    request.url = ServerAddress(connection.host, connection.port).toUtf8() + "/datasnap/rest/" +
                  method.module + '/' + name + '/';

    size_t first = 0; // first parameter that goes to the body
    for (; first < params.size(); ++first) {
        if (!travelsInUrl(params[first].type)) {
            if (!post)
                throw ServerError(
                    QStringLiteral("%1 é GET e não pode enviar %2 no endereço")
                        .arg(QString::fromLatin1(method.name), QString::fromLatin1(params[first].name)));
            break;
        }
        request.url += valueText(inputs[first], true) + '/';
    }

    const size_t inBody = params.size() - first;
    if (inBody == 1) {
        request.body = valueText(inputs[first], false);
    } else if (inBody > 1) {
        request.body = "{\"_parameters\":[";
        for (size_t i = first; i < params.size(); ++i) {
            if (i > first)
                request.body += ',';
            request.body += valueText(inputs[i], false);
        }
        request.body += "]}";
    }
    return request;
}

namespace {

struct MultiDeleter
{
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// The answer's body as it arrives. The transfer moves only while the reader asks for more text, so
// no more than what one network read brought waits in memory, whatever the answer's size.
class HttpBody : public JsonSource
{
public:
    HttpBody(CURL* easy, Transfer& transfer, const char* errorBuffer, const char* method,
             const RestConnection& connection)
        : m_multi(curl_multi_init()), m_easy(easy), m_transfer(transfer), m_errorBuffer(errorBuffer),
          m_method(method), m_floorBytes(qint64(connection.floorBytesPerSecond) * connection.floorSeconds),
          m_floorWindow(std::chrono::seconds(connection.floorSeconds))
    {
        if (!m_multi)
            throw RestError(
                0, QStringLiteral("Falha na comunicação com o servidor (cliente HTTP indisponível)"));
        curl_multi_add_handle(m_multi.get(), m_easy);
    }
    ~HttpBody() override { curl_multi_remove_handle(m_multi.get(), m_easy); }

    // Runs the transfer until the first bytes of the body, or its end: the status is known then.
    void start()
    {
        while (m_transfer.body.isEmpty() && !m_done)
            pump();
    }

    // The rest of a short answer (an error text), at most `limit` bytes.
    QByteArray drain(qsizetype limit)
    {
        QByteArray all = m_transfer.body;
        emptyBody();
        while (!m_done && all.size() < limit) {
            pump();
            all += m_transfer.body;
            emptyBody();
        }
        return all;
    }

    QByteArrayView next() override
    {
        if (m_given)
            emptyBody(); // read by now; the storage is kept for the next piece
        m_given = true;
        while (m_transfer.body.isEmpty() && !m_done) {
            if (m_abandoned && m_abandoned->load())
                throw Abandoned();
            pump();
        }
        return m_transfer.body;
    }

    // The reader of the body gave up (its rows could not be written): the transfer stops at the
    // next wait instead of running to its end.
    struct Abandoned
    {
    };
    void stopWhen(const std::atomic<bool>* abandoned) { m_abandoned = abandoned; }

private:
    using Clock = std::chrono::steady_clock;

    // The body was read: a transfer paused on a full body resumes, and the library hands over
    // what it held back at once.
    void emptyBody()
    {
        m_transfer.body.resize(0);
        if (!m_transfer.paused)
            return;
        m_transfer.paused = false;
        const CURLcode code = curl_easy_pause(m_easy, CURLPAUSE_CONT);
        if (code != CURLE_OK)
            failIfBroken(code);
    }

    void pump()
    {
        const Clock::time_point started = Clock::now();
        int running = 0;
        CURLMcode code = curl_multi_perform(m_multi.get(), &running);
        if (code == CURLM_OK && running > 0 && m_transfer.body.isEmpty())
            code = curl_multi_poll(m_multi.get(), nullptr, 0, 1000, nullptr);
        if (code != CURLM_OK)
            throw RestError(0, QStringLiteral("Falha na comunicação com o servidor (%1)")
                                   .arg(QString::fromUtf8(curl_multi_strerror(code))));
        if (running > 0) {
            m_waited += Clock::now() - started;
            checkFloor();
            return;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
                m_done = true;
                failIfBroken(message->data.result);
            }
        }
        m_done = true;
    }

    // The speed floor, on the time spent waiting here: a window starts with the answer's first
    // byte, and each window of floorSeconds must bring its share of bytes.
    void checkFloor()
    {
        if (m_transfer.received == 0 || m_floorBytes <= 0)
            return;
        if (!m_windowStarted) {
            m_windowStarted = true;
            m_windowStart = m_waited;
            m_windowBytes = m_transfer.received;
            return;
        }
        if (m_waited - m_windowStart < m_floorWindow)
            return;
        if (m_transfer.received - m_windowBytes < m_floorBytes) {
            const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(m_floorWindow).count();
            qCWarning(lcServer) << m_method
                                << "answer below the speed floor:" << m_transfer.received - m_windowBytes
                                << "bytes in" << seconds << "s";
            throw RestError(0, networkFailureText(CURLE_OPERATION_TIMEDOUT) +
                                   QStringLiteral(" (a resposta chegou a menos de %1 bytes/s em %2 s)")
                                       .arg(m_floorBytes / std::max<qint64>(seconds, 1))
                                       .arg(seconds));
        }
        m_windowStart = m_waited;
        m_windowBytes = m_transfer.received;
    }

    void failIfBroken(CURLcode code) const
    {
        if (code == CURLE_OK)
            return;
        const QString detail =
            m_errorBuffer[0] ? QString::fromUtf8(m_errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
        qCWarning(lcServer) << m_method << "failed:" << detail;
        throw RestError(0, networkFailureText(code) + QStringLiteral(" (") + detail + u')');
    }

    std::unique_ptr<CURLM, MultiDeleter> m_multi;
    CURL* m_easy;
    Transfer& m_transfer;
    const char* m_errorBuffer;
    const char* m_method;
    bool m_done = false;
    bool m_given = false;
    const std::atomic<bool>* m_abandoned = nullptr;
    const qint64 m_floorBytes;
    const Clock::duration m_floorWindow;
    Clock::duration m_waited{}; // time spent in pump() while the transfer ran
    bool m_windowStarted = false;
    Clock::duration m_windowStart{};
    qint64 m_windowBytes = 0;
};

// Reads a streamed answer on a thread of its own while the caller's thread hands the rows already
// read to its sink (which writes them to the database): the transfer, the parser and the engine
// work at the same time. Rows travel in batches through a queue of at most kBatches batches, so
// the memory stays bounded by a few batches whatever the answer's size. The sink sees the same
// calls in the same order as when it is fed directly, all on the caller's thread. A failure on
// either side ends both: the rows delivered before a broken or malformed answer reach the sink,
// then the reading's error is thrown; a sink that throws stops the reading at once.
class RowPipe
{
public:
    static constexpr qsizetype kBatchRows = 256;
    static constexpr size_t kBatches = 4;

    std::optional<std::vector<JsonItem>> run(HttpBody& body, RowSink& sink, const JsonLimits& limits)
    {
        body.stopWhen(&m_abandoned);
        std::optional<std::vector<JsonItem>> items;
        std::exception_ptr readError;
        Producer producer(*this);
        std::thread reader([&] {
            try {
                items = ReadJsonArrayMember(body, "result", &producer, limits);
            } catch (...) {
                readError = std::current_exception();
            }
            finish();
        });
        try {
            consume(sink);
        } catch (...) {
            abandon();
            reader.join();
            throw;
        }
        reader.join();
        if (readError)
            std::rethrow_exception(readError);
        return items;
    }

private:
    struct Event
    {
        enum Kind
        {
            Begin,
            Rows,
            End
        } kind;
        int index = 0;
        DataSet* set = nullptr; // Begin: the columns; Rows: a batch
        qsizetype rows = 0;     // End: the dataset's row count
    };

    // The sink of the reading thread: copies each row into the batch being filled.
    class Producer : public RowSink
    {
    public:
        explicit Producer(RowPipe& pipe) : m_pipe(pipe) {}
        void begin(int index, const DataSet& set) override
        {
            m_pipe.startDataSet(index, set);
            m_batch = nullptr;
        }
        void row(int index, const DataSet& set, qsizetype row) override
        {
            if (!m_batch)
                m_batch = m_pipe.freeBatch();
            m_batch->appendRowFrom(set, row);
            if (m_batch->rowCount() >= kBatchRows)
                flush(index);
        }
        void end(int index, qsizetype rows) override
        {
            flush(index);
            m_pipe.push({Event::End, index, nullptr, rows});
        }

    private:
        void flush(int index)
        {
            if (m_batch)
                m_pipe.push({Event::Rows, index, m_batch, 0});
            m_batch = nullptr;
        }
        RowPipe& m_pipe;
        DataSet* m_batch = nullptr;
    };

    // A dataset's columns and its batches, owned here until the pipe ends (the sink may keep a
    // reference to the columns it was given at begin).
    void startDataSet(int index, const DataSet& set)
    {
        auto columns = std::make_unique<DataSet>(set.name());
        for (const Column& column : set.columns())
            columns->addColumn(column.name, column.type, column.size);
        DataSet* begun = columns.get();
        {
            std::lock_guard lock(m_mutex);
            // Batches of the previous dataset are not used again (they have its columns).
            m_free.clear();
            m_columns.push_back(std::move(columns));
            m_batchesMade = 0;
        }
        push({Event::Begin, index, begun, 0});
    }

    DataSet* freeBatch()
    {
        std::unique_lock lock(m_mutex);
        if (m_free.empty() && m_batchesMade < kBatches) {
            const DataSet& columns = *m_columns.back();
            auto batch = std::make_unique<DataSet>(columns.name());
            for (const Column& column : columns.columns())
                batch->addColumn(column.name, column.type, column.size);
            batch->reserveRows(kBatchRows);
            m_dataSetOf[batch.get()] = m_columns.size();
            m_free.push_back(batch.get());
            m_batches.push_back(std::move(batch));
            ++m_batchesMade;
        }
        m_space.wait(lock, [&] { return m_abandoned.load() || !m_free.empty(); });
        if (m_abandoned)
            throw HttpBody::Abandoned();
        DataSet* batch = m_free.back();
        m_free.pop_back();
        return batch;
    }

    void push(const Event& event)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_abandoned)
                throw HttpBody::Abandoned();
            m_queue.push_back(event);
        }
        m_ready.notify_one();
    }

    void finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_ready.notify_one();
    }

    void abandon()
    {
        {
            std::lock_guard lock(m_mutex);
            m_abandoned = true;
        }
        m_space.notify_all();
    }

    void consume(RowSink& sink)
    {
        for (;;) {
            Event event;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return m_finished || !m_queue.empty(); });
                if (m_queue.empty())
                    return; // the reading ended
                event = m_queue.front();
                m_queue.pop_front();
            }
            switch (event.kind) {
            case Event::Begin:
                sink.begin(event.index, *event.set);
                break;
            case Event::Rows:
                for (qsizetype row = 0; row < event.set->rowCount(); ++row)
                    sink.row(event.index, *event.set, row);
                event.set->clearRows();
                {
                    std::lock_guard lock(m_mutex);
                    if (m_dataSetOf[event.set] == m_columns.size())
                        m_free.push_back(event.set);
                }
                m_space.notify_one();
                break;
            case Event::End:
                sink.end(event.index, event.rows);
                break;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready; // an event or the end of the reading
    std::condition_variable m_space; // a free batch, an empty queue, or abandoned
    std::deque<Event> m_queue;
    std::vector<std::unique_ptr<DataSet>> m_columns;
    std::vector<std::unique_ptr<DataSet>> m_batches;
    std::vector<DataSet*> m_free;                 // batches of the current dataset ready to fill
    std::map<const DataSet*, size_t> m_dataSetOf; // batch -> its dataset (count of m_columns)
    size_t m_batchesMade = 0;
    bool m_finished = false;
    std::atomic<bool> m_abandoned = false;
};

} // namespace

QString ServerAddress(const QString& host, int port)
{
    return QString::fromLatin1(schemeOf(host) + hostText(host) + ':' + QByteArray::number(port));
}

std::vector<JsonItem> ExecuteRestCall(const RestConnection& connection, const MethodDecl& method,
                                      const std::vector<InValue>& inputs, RowSink* sink)
{
    const RestRequest request = BuildRestRequest(connection, method, inputs);
    const CurlEasy handle = NewCurlEasy();
    if (!handle)
        throw RestError(0, QStringLiteral("Falha na comunicação com o servidor (cliente HTTP indisponível)"));
    curl_slist* list = nullptr;
    for (const QByteArray& header : RestHeaders())
        list = curl_slist_append(list, header.constData());
    list = curl_slist_append(list, "Expect:"); // no 100-continue round trip before large bodies
    std::unique_ptr<curl_slist, SlistDeleter> headers(list);

    Transfer transfer;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray user = connection.user.toUtf8();
    const QByteArray password = connection.password.toUtf8();
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.constData());
    SetTlsVerification(h, connection.caFile);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(connection.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(connection.inactivitySeconds));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(connection.totalSeconds));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Answers come compressed when the server offers it (a table download shrinks about eight
    // times) and are decoded while they stream: the reader, its bounds and the time-outs see the
    // decoded bytes, so a small answer that inflates beyond them ends as any oversized one does.
    // A server that does not compress answers as before; nothing else in the request changes.
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    if (request.verb == HttpVerb::Post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }

    HttpBody body(h, transfer, errorBuffer, method.name, connection);
    body.start();
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 202) {
        qCWarning(lcServer) << method.name << "answered" << status;
        transfer.body = body.drain(1 << 20);
        throw RestError(int(status), failureMessage(status, transfer));
    }

    const size_t expected = method.outputs().size();
    JsonLimits limits;
    limits.maxItems = expected;
    std::optional<std::vector<JsonItem>> items =
        sink ? RowPipe().run(body, *sink, limits) : ReadJsonArrayMember(body, "result", nullptr, limits);
    if (!items)
        throw ServerError(QStringLiteral("Resposta inválida do servidor para %1: \"result\" ausente")
                              .arg(QString::fromLatin1(method.name)));
    if (items->size() != expected)
        throw ServerError(QStringLiteral("Resposta inválida do servidor para %1: %2 valores, esperados %3")
                              .arg(QString::fromLatin1(method.name))
                              .arg(items->size())
                              .arg(expected));
    return std::move(*items);
}
