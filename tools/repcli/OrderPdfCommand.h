#pragma once

#include <QStringList>

// repcli order pdf ID --out FILE [--layout 0|1] [--app-dir DIR]: the order document as a PDF.
inline constexpr const char* kOrderPdfUsage =
    "  repcli order pdf ID --out ARQUIVO [--layout 0|1] --app-dir PASTA";
int RunOrderPdf(const QStringList& args);
