#pragma once

#include <QStringList>
#include <optional>

// repcli order pdf ID --out FILE [--layout 0|1] [--app-dir DIR]: the order document as a PDF.
inline constexpr const char* kOrderPdfUsage =
    "  repcli order pdf ID --out ARQUIVO [--layout 0|1] --app-dir PASTA";
int RunOrderPdf(const QStringList& args);

namespace repcli {
class Options;
}

// The order layout a command asks for with --layout 0|1, else the company's; nothing (after the
// usage message) when --layout is neither.
std::optional<int> OrderLayoutOption(const repcli::Options& options, int companyLayout);
