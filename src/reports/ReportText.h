#pragma once

#include "reports/ReportDocument.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace reports {

// The report font for a style, at its size in points.
QFont ReportFont(const TextStyle& style);

// Measures in points, the same on every machine and device: layout never depends on the screen.
double TextWidth(const QString& text, const TextStyle& style);
double LineHeight(const TextStyle& style);

// The text broken into lines no wider than `width` points, at blanks where possible; explicit
// line breaks are kept. An empty text gives one empty line.
QStringList WrapText(const QString& text, const TextStyle& style, double width);

// The longest start of the text (ending in "...") that fits in `width` points.
QString ElideText(const QString& text, const TextStyle& style, double width);

} // namespace reports
