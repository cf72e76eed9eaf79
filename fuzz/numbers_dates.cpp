// Number and date parsers: any text converts or is refused with ConversionError; a number that
// parses formats and parses back to itself at the formatted precision.
#include "common/Numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const double value = ParseNumber(text);
        if (!std::isfinite(value))
            std::abort();
        if (std::fabs(value) < 1e12) {
            const double again = ParseNumber(FormatNumber(2, true, false, value));
            if (std::fabs(again - value) > 0.005000001 * std::max(1.0, std::fabs(value)))
                std::abort();
        }
    } catch (const ConversionError&) {
    }
    try {
        (void)ParseInteger(text);
    } catch (const ConversionError&) {
    }
    const QString date = NormalizeDate(text, 2026);
    if (!date.isEmpty() && (date.size() != 10 || NormalizeDate(date, 2026) != date))
        std::abort();
    (void)FormatDecimalText(text, 2, true, false);
    (void)FormatDecimalText(text, 4, false, true);
    return 0;
}
