// Answers made to hurt the client: huge, deep, wide or dripping. Each must end the call with a
// clean message while the answer is still arriving, not after it has been taken into memory.
#include "LoopbackServer.h"
#include "server/TSMClient.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <zlib.h>

namespace {

// An answer streamed in pieces: `head`, then `block` repeated until `bytes` have gone, then `tail`.
// `sent` counts what the client took, decoded.
struct StreamedAnswer
{
    std::string head;
    std::string block;
    qint64 bytes = 0;
    std::string tail;
};

// How the answer travels: as it is, compressed by the HTTP library for a client that asks (a
// level-6 stream, as the reference server sends), or deflated at the highest level by the handler
// itself: a few kilobytes that inflate to the whole answer, the compressed bomb.
enum class Encoding
{
    Plain,
    ByTheLibrary,
    Bomb,
};

const char* Label(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Plain:
        return "plain";
    case Encoding::ByTheLibrary:
        return "compressed";
    case Encoding::Bomb:
        return "compressed bomb";
    }
    return "";
}

// A gzip stream fed piece by piece.
class GzipStream
{
public:
    GzipStream() { deflateInit2(&m_stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY); }
    ~GzipStream() { deflateEnd(&m_stream); }
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    std::string compress(const std::string& piece, bool last)
    {
        std::string out;
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        m_stream.avail_in = uInt(piece.size());
        char buffer[1 << 16];
        do {
            m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
            m_stream.avail_out = sizeof buffer;
            deflate(&m_stream, last ? Z_FINISH : Z_SYNC_FLUSH);
            out.append(buffer, sizeof buffer - m_stream.avail_out);
        } while (m_stream.avail_out == 0);
        return out;
    }

private:
    z_stream m_stream{};
};

void Stream(httplib::Response& response, const StreamedAnswer& answer, Encoding encoding,
            std::shared_ptr<std::atomic<qint64>> sent, std::shared_ptr<std::atomic<qint64>> onTheWire)
{
    auto state = std::make_shared<StreamedAnswer>(answer);
    std::shared_ptr<GzipStream> gzip;
    // The library compresses application/json for a client that asks; other types go as they are.
    std::string type = "application/json";
    if (encoding != Encoding::ByTheLibrary)
        type = "application/json; charset=utf-8";
    if (encoding == Encoding::Bomb) {
        gzip = std::make_shared<GzipStream>();
        response.set_header("Content-Encoding", "gzip");
    }
    response.set_chunked_content_provider(
        type, [state, sent, onTheWire, gzip, phase = 0](size_t, httplib::DataSink& sink) mutable {
            const std::string* piece = nullptr;
            if (phase == 0) {
                piece = &state->head;
                phase = 1;
            } else if (phase == 1 && *sent < state->bytes) {
                piece = &state->block;
            } else if (phase == 1) {
                piece = &state->tail;
                phase = 2;
            } else {
                sink.done();
                return true;
            }
            const std::string wire = gzip ? gzip->compress(*piece, phase == 2) : *piece;
            if (!sink.write(wire.data(), wire.size()))
                return false; // the client gave up
            *sent += qint64(piece->size());
            *onTheWire += qint64(wire.size());
            return true;
        });
}

std::string Repeated(const std::string& unit, size_t bytes)
{
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes)
        text += unit;
    return text;
}

// A container of one dataset whose only row opens after `columns`; the row's text follows.
std::string ContainerUpToRow(const std::string& columns)
{
    return R"({"FDJSONDataSets":[{"name":"T","FDBS":{"Version":15,"Manager":{"TableList":[{"class":"Table",)"
           R"("Name":"T","ColumnList":[)" +
           columns + R"(],"RowList":[{"RowID":0,"Original":{)";
}

class CountingSink : public RowSink
{
public:
    void begin(int, const DataSet&) override {}
    void row(int, const DataSet&, qsizetype) override { ++rows; }
    void end(int, qsizetype) override {}
    qsizetype rows = 0;
};

constexpr qint64 kHostileBytes = 64LL << 20;

} // namespace

// Each hostile answer ends in "Resposta inválida" well before the server has sent it all.
TEST(HostileAnswers, RefusedWhileTheyArrive)
{
    const std::string memo = R"({"class":"Column","Name":"A","DataType":"WideMemo"})";
    const std::string number = R"({"class":"Column","Name":"A","DataType":"Int32"})";
    struct Case
    {
        const char* label;
        StreamedAnswer answer;
        bool throughSink; // the synchronisation's way: rows to a sink on the reading thread
        std::function<void(const TSMClient&, RowSink&)> call;
    };
    const auto prazo = [](const TSMClient& client, RowSink&) { client.AtualizaPrazoJSON(1); };
    const auto prazoToSink = [](const TSMClient& client, RowSink& sink) {
        client.AtualizaPrazoJSON(1, sink);
    };
    const auto slip = [](const TSMClient& client, RowSink&) { client.SegundaViaBoletoJSON(QJsonObject{}); };
    const std::string ones = Repeated(",1", 1 << 16);
    const std::string xs(1 << 16, 'x');
    const Case cases[] = {
        {"values beyond the one due", {R"({"result":[1)", ones, kHostileBytes, "]}"}, false, prazo},
        {"one string of 64 MB", {R"({"result":[")", xs, kHostileBytes, R"("]})"}, false, prazo},
        {"plain values beyond the bound inside the one due",
         {R"({"result":[[1)", ones, kHostileBytes, "]]}"},
         false,
         slip},
        {"a row's text of 64 MB, read into the result",
         {R"({"result":[)" + ContainerUpToRow(memo) + R"("A":")", xs, kHostileBytes, R"("}}]}]}}}]}]})"},
         false,
         prazo},
        {"a row's text of 64 MB, read into a sink",
         {R"({"result":[)" + ContainerUpToRow(memo) + R"("A":")", xs, kHostileBytes, R"("}}]}]}}}]}]})"},
         true,
         prazoToSink},
        {"a row with members beyond its columns",
         {R"({"result":[)" + ContainerUpToRow(number) + R"("A":1)", Repeated(R"(,"M":1)", 1 << 16),
          kHostileBytes, R"(}}]}]}}}]}]})"},
         true,
         prazoToSink},
        {"100 000 nested arrays",
         {R"({"result":[)", std::string(100000, '[') + std::string(100000, ']'), 1, "]}"},
         false,
         prazo},
    };
    for (const Encoding encoding : {Encoding::Plain, Encoding::ByTheLibrary, Encoding::Bomb})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Label(encoding)) + ": " + c.label);
            auto sent = std::make_shared<std::atomic<qint64>>(0);
            auto onTheWire = std::make_shared<std::atomic<qint64>>(0);
            std::string accepted;
            LoopbackServer server([&](const httplib::Request& request, httplib::Response& response) {
                accepted = request.get_header_value("Accept-Encoding");
                Stream(response, c.answer, encoding, sent, onTheWire);
            });
            const TSMClient client(server.connection());
            CountingSink sink;
            try {
                c.call(client, sink);
                ADD_FAILURE() << "accepted";
            } catch (const ServerError& e) {
                EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Resposta inválida"))) << e.what();
            }
            EXPECT_EQ(accepted, "gzip, deflate");
            EXPECT_EQ(sink.rows, 0);
            // Compressed, what the server takes in is not what the client reads: tens of
            // megabytes fit in the socket's buffers once compressed. The client reads decoded
            // bytes through the same bounded reader; the plain answer shows where it stops.
            if (c.answer.bytes > 1 && encoding == Encoding::Plain) {
                EXPECT_LT(sent->load(), c.answer.bytes / 2) << "the client read on";
            }
            if (encoding == Encoding::Bomb) { // what inflates to megabytes travels in kilobytes
                EXPECT_LT(onTheWire->load() * 100, std::max<qint64>(sent->load(), 1 << 20));
            }
        }
}

// A compressed answer that inflates to far more than the client holds at once arrives whole when
// its reader lags: the sink stalls on its first row, the socket fills with compressed rows, and
// the transfer pauses and resumes around what the reader has not taken yet.
TEST(HostileAnswers, ACompressedAnswerReadSlowlyArrivesWhole)
{
    class SlowSink : public RowSink
    {
    public:
        void begin(int, const DataSet&) override {}
        void row(int, const DataSet& set, qsizetype row) override
        {
            if (rows++ == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            sum += set.integerAt(row, 0);
            if (set.textUtf8(row, 1) != QByteArrayView(memo))
                ++damaged;
        }
        void end(int, qsizetype) override {}
        std::string memo = std::string(1000, 'x');
        qsizetype rows = 0;
        qint64 sum = 0;
        qsizetype damaged = 0;
    };
    SlowSink sink;
    const std::string columns = R"({"class":"Column","Name":"A","DataType":"Int32"},)"
                                R"({"class":"Column","Name":"B","DataType":"WideMemo"})";
    const std::string row = R"(,{"RowID":1,"Original":{"A":2,"B":")" + sink.memo + R"("}})";
    const std::string block = Repeated(row, 1 << 16);
    const StreamedAnswer answer{R"({"result":[)" + ContainerUpToRow(columns) + R"("A":2,"B":")" + sink.memo +
                                    R"("}})",
                                block, 64LL << 20, R"(]}]}}}]}]})"};
    // The server sends whole blocks until it has sent `bytes`, the head included.
    qsizetype rowsSent = 1;
    for (qint64 total = qint64(answer.head.size()); total < answer.bytes; total += qint64(block.size()))
        rowsSent += qsizetype(block.size() / row.size());
    auto sent = std::make_shared<std::atomic<qint64>>(0);
    auto onTheWire = std::make_shared<std::atomic<qint64>>(0);
    LoopbackServer server([&](const httplib::Request&, httplib::Response& response) {
        Stream(response, answer, Encoding::Bomb, sent, onTheWire);
    });
    TSMClient(server.connection()).AtualizaPrazoJSON(1, sink);
    EXPECT_GE(sent->load(), answer.bytes);
    EXPECT_LT(onTheWire->load() * 100, sent->load()); // it travelled compressed
    EXPECT_EQ(sink.rows, rowsSent);
    EXPECT_EQ(sink.sum, 2 * sink.rows);
    EXPECT_EQ(sink.damaged, 0);
}

// The nesting the protocol uses and a few levels more are read; past the bound, refused.
TEST(HostileAnswers, NestingUpToTheBound)
{
    std::string nested;
    LoopbackServer server([&](const httplib::Request&, httplib::Response& response) {
        LoopbackServer::answer(response, nested);
    });
    const TSMClient client(server.connection());
    // {"result":[V]}: the object and the result array are two levels, V has `depth` more.
    const auto nesting = [](int depth) {
        std::string items(size_t(depth) + 1, '[');
        items.append(size_t(depth) + 1, ']');
        return items;
    };
    for (const int depth : {1, 30, 62}) {
        nested = nesting(depth);
        EXPECT_NO_THROW(client.SegundaViaBoletoJSON(QJsonObject{})) << depth;
    }
    nested = nesting(63);
    EXPECT_THROW(client.SegundaViaBoletoJSON(QJsonObject{}), ServerError);
}

// Time limits: the speed floor ends a drip, never a server that thinks before answering nor an
// answer that moves; the total bound ends even a moving answer.
TEST(HostileAnswers, SpeedFloorAndTotalBound)
{
    struct Case
    {
        const char* label;
        int silentMs;     // before the first byte
        int bytesPerTick; // then this much every 100 ms
        int ticks;        // every answer ends: one not cut completes the call
        int floorBytesPerSecond;
        int totalSeconds;
        bool completes;
    };
    const Case cases[] = {
        {"a drip of 10 bytes/s under a floor of 100", 0, 1, 200, 100, 3600, false},
        {"2 kB/s for 2.5 s over the same floor", 0, 200, 25, 100, 3600, true},
        {"2 s of silence before the answer", 2000, 200, 5, 100, 3600, true},
        {"2 kB/s for 5 s with 2 s in all", 0, 200, 50, 100, 2, false},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.silentMs));
            auto tick = std::make_shared<int>(0);
            // Sent as it is (a type the library does not compress): a compressing server holds
            // slow output back until it has a block, and this is about the pace of what arrives.
            response.set_chunked_content_provider(
                "application/json; charset=utf-8", [&c, tick](size_t, httplib::DataSink& sink) {
                    if (*tick == 0) {
                        ++*tick;
                        const std::string head = R"({"result":[{"FDJSONDataSets":[]})";
                        return sink.write(head.data(), head.size());
                    }
                    if (*tick > c.ticks) {
                        sink.write("]}", 2);
                        sink.done();
                        return true;
                    }
                    ++*tick;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    const std::string blanks(size_t(c.bytesPerTick), ' ');
                    return sink.write(blanks.data(), blanks.size());
                });
        });
        RestConnection connection = server.connection();
        connection.floorBytesPerSecond = c.floorBytesPerSecond;
        connection.floorSeconds = 1;
        connection.totalSeconds = c.totalSeconds;
        QElapsedTimer timer;
        timer.start();
        try {
            TSMClient(connection).AtualizaPrazoJSON(1);
            EXPECT_TRUE(c.completes) << c.label << ": not cut";
        } catch (const RestError& e) {
            EXPECT_FALSE(c.completes) << c.label << ": " << e.what();
            EXPECT_EQ(e.status(), 0) << c.label;
            EXPECT_TRUE(
                e.message().startsWith(QString::fromUtf8("Tempo de espera da resposta do servidor esgotado")))
                << c.label << ": " << e.what();
            EXPECT_LT(timer.elapsed(), 10000) << c.label;
        }
    }
}

// A failed call's answer is read up to 1 MB for its message, whatever its shape.
TEST(HostileAnswers, ErrorAnswersGiveTheirStatusWhateverTheirText)
{
    struct Case
    {
        const char* label;
        StreamedAnswer answer;
        QString message;
    };
    const Case cases[] = {
        {"an error text of 100 000 nested arrays",
         {R"({"error":)", std::string(100000, '['), 1, "]}"},
         QStringLiteral("Internal Server Error")},
        {"an error text of 64 MB",
         {R"({"error":")", std::string(1 << 16, 'x'), kHostileBytes, R"("})"},
         QStringLiteral("Internal Server Error")},
        {"an error of nested objects",
         {R"({"error":{"a":{"b":[1,2)", "", 1, "]}}}"},
         QStringLiteral("Internal Server Error:\n{\"a\":{\"b\":[1,2]}}")},
    };
    for (const Encoding encoding : {Encoding::Plain, Encoding::Bomb})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Label(encoding)) + ": " + c.label);
            auto sent = std::make_shared<std::atomic<qint64>>(0);
            auto onTheWire = std::make_shared<std::atomic<qint64>>(0);
            LoopbackServer server([&](const httplib::Request&, httplib::Response& response) {
                response.status = 500;
                Stream(response, c.answer, encoding, sent, onTheWire);
            });
            try {
                TSMClient(server.connection()).AtualizaPrazoJSON(1);
                ADD_FAILURE() << "accepted";
            } catch (const RestError& e) {
                EXPECT_EQ(e.status(), 500);
                EXPECT_EQ(e.message(), c.message);
            }
            EXPECT_LT(sent->load(), kHostileBytes / 2) << "the client read on";
        }
}
