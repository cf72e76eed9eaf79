/*
 * Measures and breaks text in points, independent of any screen. Every measurement uses a font
 * bound to a 1×1 image whose resolution is 72 dots per inch, so one device unit equals one point.
 * ReportFont builds the one font used both for drawing and for measuring, with hinting and kerning
 * switched off so that widths grow in proportion to the size. WrapText splits the text at explicit
 * breaks, then lays out only the paragraphs that are too wide.
 */
#include "ReportText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

namespace reports {

namespace {

// A paint device of 72 dots per inch: one dot is one point.
const QImage& pointDevice()
{
    // thread_local gives each thread its own image, built once. 72 / 0.0254 ≈ 2834.6, which rounds
    // to 2835 dots per meter on both axes.
    thread_local const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(72 / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

QFont measuringFont(const TextStyle& style)
{
    // Binding the font to the 72 dpi image makes its metrics come out in points rather than screen
    // pixels.
    return QFont(ReportFont(style), &pointDevice());
}

} // namespace

QFont ReportFont(const TextStyle& style)
{
    QFont font;
    // The families are tried in order. If none is installed, the sans-serif style hint picks a
    // similar font.
    font.setFamilies(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    // Widths must grow in proportion to the size so that what fits when measured fits when drawn.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

double TextWidth(const QString& text, const TextStyle& style)
{
    return QFontMetricsF(measuringFont(style), &pointDevice()).horizontalAdvance(text);
}

double LineHeight(const TextStyle& style)
{
    return QFontMetricsF(measuringFont(style), &pointDevice()).height();
}

QStringList WrapText(const QString& text, const TextStyle& style, double width)
{
    QStringList lines;
    const QFont font = measuringFont(style);
    const QFontMetricsF metrics(font, &pointDevice());
    // CRLF is turned into LF first, so both kinds of break split the same way. A trailing break
    // yields a final empty line.
    const QStringList paragraphs =
        QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    for (const QString& paragraph : paragraphs) {
        // An empty or fitting paragraph is kept as one line and never goes through layout.
        if (paragraph.isEmpty() || metrics.horizontalAdvance(paragraph) <= width) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, font, &pointDevice());
        QTextOption option;
        // A single word wider than the column is broken inside the word rather than overflowing.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Blanks at a break point are trimmed, so continuation lines do not start with a
            // space.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

QString ElideText(const QString& text, const TextStyle& style, double width)
{
    // Elides at the right end, measured in points like every other measure here.
    return QFontMetricsF(measuringFont(style), &pointDevice()).elidedText(text, Qt::ElideRight, width);
}

} // namespace reports
