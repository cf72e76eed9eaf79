/*
 * Compresses answer bytes into a gzip stream and decides, from an Accept-Encoding value, whether a
 * client takes gzip. A GzipStream creates one zlib deflate state in its constructor. Each write
 * pushes one piece through deflate with a sync flush and hands the output to the Output callback;
 * finish does the same with Z_FINISH to emit the trailer. If the compressor could not start, write
 * and finish both return false.
 */
#include "GzipStream.h"

#include <QByteArray>
#include <QList>
#include <zlib.h>

namespace salesserver {

namespace {

constexpr int kGzipWindowBits = 15 + 16; // the largest window, with the gzip header and trailer
constexpr int kMemoryLevel = 8;          // zlib's default

} // namespace

// Uses the first comma-separated item whose coding is gzip, ignoring case and spaces: "br, GZIP"
// gives true and "gzip; q=0.0" gives false. Items after that one are not read, and a value without
// gzip, or an empty one, gives false.
bool AcceptsGzip(const std::string& acceptEncoding)
{
    for (const QByteArray& item : QByteArray::fromStdString(acceptEncoding).split(',')) {
        const QList<QByteArray> parts = item.split(';');
        if (parts[0].trimmed().toLower() != "gzip")
            continue;
        // "gzip;q=0" refuses it.
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed().toLower();
            if (parameter.startsWith("q=") && parameter.mid(2).toDouble() <= 0)
                return false;
        }
        return true;
    }
    return false;
}

struct GzipStream::State
{
    // The empty initializer leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocator.
    z_stream stream{};
    bool ready = false;
};

// ready records whether deflateInit2 succeeded; the destructor calls deflateEnd only when it did.
GzipStream::GzipStream(int level, Output out) : m_state(std::make_unique<State>()), m_out(std::move(out))
{
    m_state->ready = deflateInit2(&m_state->stream, level, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                                  Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipStream::~GzipStream()
{
    if (m_state->ready)
        deflateEnd(&m_state->stream);
}

bool GzipStream::write(const char* data, std::size_t size)
{
    return deflateInto(data, size, Z_SYNC_FLUSH);
}

bool GzipStream::finish()
{
    return deflateInto(nullptr, 0, Z_FINISH);
}

// Runs deflate into a 64 kB stack buffer and hands each filled part to the output. It loops while
// a call fills the buffer completely and, for Z_FINISH, until Z_STREAM_END, so all input and the
// trailer get out. Example: input that compresses to 70 kB gives one full 65536-byte buffer, then
// a partly filled one, and the loop stops.
bool GzipStream::deflateInto(const char* data, std::size_t size, int flush)
{
    if (!m_state->ready)
        return false;
    z_stream& stream = m_state->stream;
    // deflate only reads next_in, so the const_cast does not lead to writes; finish passes a null
    // pointer with zero length.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(size);
    char buffer[64 * 1024];
    int result = Z_OK;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR)
            return false;
        const std::size_t produced = sizeof buffer - stream.avail_out;
        if (produced > 0 && !m_out(buffer, produced))
            return false;
    } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    return true;
}

} // namespace salesserver
