#include "GzipStream.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

using salesserver::AcceptsGzip;
using salesserver::GzipStream;

namespace {

std::string Inflate(const std::string& gzip)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = uInt(gzip.size());
    std::string out;
    char buffer[4096];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    EXPECT_EQ(result, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

} // namespace

TEST(GzipStream, WhatTheClientAcceptsDecides)
{
    const std::pair<const char*, bool> cases[] = {
        {"gzip, deflate", true},
        {"deflate, gzip;q=0.5", true},
        {"GZIP", true},
        {"br", false},
        {"", false},
        {"gzip;q=0", false},
        {"x-gzip", false},
        {"identity", false},
    };
    for (const auto& [header, accepted] : cases)
        EXPECT_EQ(AcceptsGzip(header), accepted) << header;
}

// Each piece is flushed to the output whole, so a client reads a streamed answer as it is written;
// the stream ends with the gzip trailer and inflates to exactly what was written.
TEST(GzipStream, PiecesArriveAsTheyAreWrittenAndInflateToTheWhole)
{
    std::string sent;
    GzipStream gzip(6, [&](const char* data, size_t size) {
        sent.append(data, size);
        return true;
    });
    std::string whole;
    for (int piece = 0; piece < 50; ++piece) {
        const std::string text =
            std::string("{\"row\":") + std::to_string(piece) + "}" + std::string(2000, 'a' + piece % 26);
        ASSERT_TRUE(gzip.write(text.data(), text.size()));
        whole += text;
        // Everything written so far can be read already: the sync flush ends on a byte boundary.
        z_stream partial{};
        ASSERT_EQ(inflateInit2(&partial, 15 + 16), Z_OK);
        partial.next_in = reinterpret_cast<Bytef*>(sent.data());
        partial.avail_in = uInt(sent.size());
        std::string out(whole.size() + 16, '\0');
        partial.next_out = reinterpret_cast<Bytef*>(out.data());
        partial.avail_out = uInt(out.size());
        inflate(&partial, Z_SYNC_FLUSH);
        EXPECT_EQ(out.size() - partial.avail_out, whole.size()) << "piece " << piece;
        inflateEnd(&partial);
    }
    ASSERT_TRUE(gzip.finish());
    EXPECT_EQ(Inflate(sent), whole);
    EXPECT_LT(sent.size() * 10, whole.size());

    GzipStream refused(6, [](const char*, size_t) { return false; }); // the client went away
    EXPECT_FALSE(refused.write(whole.data(), whole.size()));
}
