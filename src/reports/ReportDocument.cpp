/*
 * Turns a ReportDocument's device-independent page lists into painting. PaintPage walks one page's
 * DrawOps in list order and hands each to the painter routine for its kind, multiplying every
 * point coordinate by k device units per point. WritePdf opens a margin-free A4 PDF on a save
 * file, paints the pages one after another with k taken from the writer's resolution, and commits
 * the file only when every step succeeded. The query methods read the same page lists without
 * painting, so tests can inspect a laid-out report. Pictures are decoded at a capped resolution,
 * and the logo is built from shapes and text.
 */
#include "ReportDocument.h"

#include "ChartPainter.h"
#include "ReportText.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace reports {

namespace {

// Pictures are decoded no finer than this: sharp on paper, small in the PDF.
constexpr double kPictureDotsPerInch = 150;

// Position and size are both scaled, because a page's origin is the painter's origin. With k =
// 1200 / 72 ≈ 16.67, a rect at (10, 20) that is 30 points wide becomes (166.7, 333.3) and 500
// units wide.
QRectF toDevice(const QRectF& r, double k)
{
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

void paintText(QPainter& painter, const DrawOp& op, double k)
{
    // The font comes from ReportFont at the style's point size. It is the same font that TextWidth
    // and LineHeight measure, so text laid out to fit a rect still fits it on any device.
    painter.setFont(ReportFont(op.style));
    painter.setPen(op.style.color);
    painter.drawText(toDevice(op.rect, k), int(op.style.align) | Qt::TextSingleLine, op.text);
}

void paintBox(QPainter& painter, const DrawOp& op, double k)
{
    const QRectF r = toDevice(op.rect, k);
    // A zero alpha means "none", so fill and outline are independent. The fill is drawn first so
    // that the outline lies on top of it.
    if (op.fill.alpha() > 0)
        painter.fillRect(r, op.fill);
    if (op.pen.alpha() > 0) {
        // The pen width is given in points, so it is scaled like the coordinates.
        painter.setPen(QPen(op.pen, op.penWidth * k));
        // No brush, so that drawRect does not fill the box again with a brush left over from an
        // earlier op.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    }
}

void paintLine(QPainter& painter, const DrawOp& op, double k)
{
    // FlatCap makes the line stop exactly at its end points instead of running half a pen width
    // past them, which keeps rules flush with the boxes they meet.
    painter.setPen(QPen(op.pen, op.penWidth * k, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(op.rect.left() * k, op.rect.top() * k),
                     QPointF(op.rect.right() * k, op.rect.bottom() * k));
}

void paintPicture(QPainter& painter, const DrawOp& op, double k)
{
    // For a Picture op, op.text holds the file name. Auto-transform makes the reader honour
    // orientation metadata, so size() already reports the turned size.
    QImageReader reader(op.text);
    reader.setAutoTransform(true);
    const QSize native = reader.size();
    // A file that cannot be read or has no size is skipped silently, and the rest of the page is
    // still painted.
    if (!native.isValid() || native.isEmpty())
        return;
    // The fitted size is in points. For example, a 3000×2000 picture in a 150×150 rect fits to
    // 150×100.
    const QSizeF fitted = QSizeF(native).scaled(op.rect.size(), Qt::KeepAspectRatio); // points
    // Decoding uses at most 150 / 72 ≈ 2.08 pixels per point. For a 1200 dpi PDF, the 150×100
    // point picture becomes 313×208 pixels instead of about 2500×1667. The result is never larger
    // than the native size and never smaller than 1×1.
    const double dots = std::min(k, kPictureDotsPerInch / 72);
    const QSize decoded = QSizeF(fitted * dots).toSize().boundedTo(native).expandedTo(QSize(1, 1));
    reader.setScaledSize(decoded);
    const QImage image = reader.read();
    if (image.isNull())
        return;
    // The fitted picture is centred in the rect, with the leftover space split evenly. In the
    // example above it sits 25 points below the rect's top.
    const QRectF target(op.rect.x() + (op.rect.width() - fitted.width()) / 2,
                        op.rect.y() + (op.rect.height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    // The decoded image is stretched up to device units, so smooth scaling avoids blocky pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(toDevice(target, k), image);
}

} // namespace

// Draws in device units. save() and restore() keep its pen, brush, font and hints from reaching
// later ops. Every measure is a fraction of the rect's height, so the logo scales as one piece.
// Font pixel sizes are held at least 1 so that a tiny rect never asks for size 0.
void PaintReportLogo(QPainter& painter, const QRectF& r)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = r.height() * 0.12;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x0b, 0x3d, 0x91));
    painter.drawRoundedRect(r, radius, radius);
    painter.fillRect(QRectF(r.left(), r.bottom() - r.height() * 0.12, r.width(), r.height() * 0.12),
                     QColor(0xf2, 0xa9, 0x00));
    QFont font = ReportFont(TextStyle{});
    font.setBold(true);
    font.setPixelSize(std::max(1, int(r.height() * 0.42)));
    font.setLetterSpacing(QFont::PercentageSpacing, 108);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(r.left(), r.top(), r.width(), r.height() * 0.62), Qt::AlignCenter,
                     QStringLiteral("NORVEX"));
    font.setBold(false);
    font.setPixelSize(std::max(1, int(r.height() * 0.16)));
    font.setLetterSpacing(QFont::PercentageSpacing, 130);
    painter.setFont(font);
    painter.drawText(QRectF(r.left(), r.top() + r.height() * 0.56, r.width(), r.height() * 0.28),
                     Qt::AlignCenter, QStringLiteral("AUTOMOTIVA"));
    painter.restore();
}

QSizeF ReportDocument::pageSize() const
{
    // A4 in points is about 595×842; a landscape page simply swaps width and height.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    return orientation == QPageLayout::Landscape ? a4.transposed() : a4;
}

QStringList ReportDocument::texts(int page) const
{
    QStringList result;
    // pages.at throws std::out_of_range for a page index outside the document.
    for (const DrawOp& op : pages.at(size_t(page)))
        if (op.kind == DrawOp::Kind::Text)
            result << op.text;
    return result;
}

// Pages are visited in order, so one page's texts follow the previous page's texts.
QStringList ReportDocument::allTexts() const
{
    QStringList result;
    for (int p = 0; p < pageCount(); ++p)
        result << texts(p);
    return result;
}

// The pointer points into pages, so it stays valid only while that page's vector is not changed.
const DrawOp* ReportDocument::findText(int page, const QString& text) const
{
    for (const DrawOp& op : pages.at(size_t(page)))
        if (op.kind == DrawOp::Kind::Text && op.text == text)
            return &op;
    return nullptr;
}

// Same pointer rule as findText. The ops come back in drawing order.
std::vector<const DrawOp*> ReportDocument::ops(int page, DrawOp::Kind kind) const
{
    std::vector<const DrawOp*> result;
    for (const DrawOp& op : pages.at(size_t(page)))
        if (op.kind == kind)
            result.push_back(&op);
    return result;
}

// Ops are painted in list order, so a later op covers an earlier one. The surrounding save() and
// restore() return the painter to the caller's state after each page.
void PaintPage(const ReportDocument& document, int page, QPainter& painter, double k)
{
    painter.save();
    for (const DrawOp& op : document.pages.at(size_t(page))) {
        switch (op.kind) {
        case DrawOp::Kind::Text:
            paintText(painter, op, k);
            break;
        case DrawOp::Kind::Box:
            paintBox(painter, op, k);
            break;
        case DrawOp::Kind::Line:
            paintLine(painter, op, k);
            break;
        case DrawOp::Kind::Picture:
            paintPicture(painter, op, k);
            break;
        case DrawOp::Kind::Logo:
            PaintReportLogo(painter, toDevice(op.rect, k));
            break;
        case DrawOp::Kind::Chart:
            // A Chart op without chart data draws nothing.
            if (op.chart)
                PaintChart(painter, toDevice(op.rect, k), *op.chart, k);
            break;
        }
    }
    painter.restore();
}

bool WritePdf(const ReportDocument& document, const QString& fileName, QString* error)
{
    // Fills in *error only when the caller passed one, and always yields false, so each failure
    // path is a single return.
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName, reason);
        return false;
    };
    // QSaveFile writes to a temporary file and replaces fileName only at commit().
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Talvira Technology"));
        writer.setTitle(document.title.isEmpty() ? QStringLiteral("Documento PDF") : document.title);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), document.orientation, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            // Cancelling discards the temporary file, so an existing file of that name is left
            // untouched.
            file.cancelWriting();
            return fail(QStringLiteral("falha ao iniciar o documento"));
        }
        // Device units per point; a writer at 1200 dpi gives 1200 / 72 ≈ 16.67.
        const double k = writer.resolution() / 72.0;
        for (int page = 0; page < document.pageCount(); ++page) {
            // The first page exists once painting begins, so a new page is started only between
            // pages.
            if (page > 0)
                writer.newPage();
            PaintPage(document, page, painter, k);
        }
        painter.end();
    }
    // A failed commit reports the file error, and the old file is kept.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace reports
