// The reference server's request front: any bytes give a head length within them and a verdict;
// a refused head always has its message, and an accepted body length is within the limit.
#include "RequestHead.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const size_t length = salesserver::RequestHeadLength(bytes, size);
    if (length > size)
        std::abort();
    salesserver::RequestLimits limits;
    limits.maxBodyBytes = 4096;
    const salesserver::HeadVerdict verdict = salesserver::CheckRequestHead(
        QByteArray(bytes, qsizetype(length ? length : size)), limits,
        [](const QByteArray&, const QByteArray& target, const QByteArray& authorization) {
            return target == "/ip" || authorization == "Basic cmVzdDpyZXN0";
        });
    if (verdict.status != 0 && verdict.message.isEmpty())
        std::abort();
    if (verdict.status == 0 && (verdict.contentLength < 0 || verdict.contentLength > limits.maxBodyBytes))
        std::abort();
    return 0;
}
