#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace salesserver {

// Answers go compressed to a client that asks (Accept-Encoding names gzip): small ones and
// anything but JSON go as they are (the picture archives are zipped already).
inline constexpr std::size_t kCompressFromBytes = 4096;
// The level when the command line does not say: level 1 sends about a quarter more bytes than 6
// for a table download and saves little of the server's time (bench/sync/run_compression_bench.sh).
inline constexpr int kDefaultGzipLevel = 6;

// Whether an Accept-Encoding header value lets the answer go as gzip.
bool AcceptsGzip(const std::string& acceptEncoding);

// A gzip stream written piece by piece to `out`. Each piece is flushed whole (a sync flush), so a
// streamed answer reaches the client as the server writes it, not when the compressor's block
// fills; the pieces of the streamed answers are 64 kB, which keeps the cost of the flushes small.
class GzipStream
{
public:
    using Output = std::function<bool(const char* data, std::size_t size)>;

    GzipStream(int level, Output out);
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // False when the output refused (the client went away) or the compressor failed.
    bool write(const char* data, std::size_t size);
    bool finish();

private:
    bool deflateInto(const char* data, std::size_t size, int flush);

    struct State;
    std::unique_ptr<State> m_state;
    Output m_out;
};

} // namespace salesserver
