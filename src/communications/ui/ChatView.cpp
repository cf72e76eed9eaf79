/*
 * Lays out and paints the message bubbles. addBubble and clear change the bubble list, then
 * relayout computes every rectangle at the present width through layoutFor, sets the minimum
 * height so the enclosing scroll area scrolls, and schedules a repaint. heightForWidth and
 * sizeHint run the same layoutFor at another width without storing anything, so the layout
 * arithmetic lives in one place. m_rects is the cached layout that paintEvent and bubbleRect read;
 * it is rebuilt after each change of the bubbles, of the width or of the font.
 */
#include "communications/ui/ChatView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>

namespace {

// These constants and kTextFlags are shared by layoutFor and paintEvent, so the box the text is
// measured in and the box it is drawn in are the same.
constexpr int kMargin = 8;            // around the column of bubbles
constexpr int kSpacing = 8;           // between two bubbles
constexpr int kPadding = 10;          // between a bubble's edge and its text
constexpr double kBubbleShare = 0.78; // of the width, for each bubble
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

ChatView::ChatView(QWidget* parent) : QWidget(parent)
{
    setObjectName("pnChat");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width on, an enclosing layout asks heightForWidth for the height at the
    // width it gives, not only sizeHint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont ChatView::bubbleFont() const
{
    // Measuring and painting both use this font, so a font change (caught in changeEvent) changes
    // both together.
    QFont bold = font();
    bold.setPointSize(10);
    bold.setBold(true);
    return bold;
}

void ChatView::addBubble(const QString& text, bool answer)
{
    m_bubbles.append({text, answer});
    relayout();
}

void ChatView::clear()
{
    m_bubbles.clear();
    relayout();
}

QRect ChatView::bubbleRect(int index) const
{
    // QList::value gives an empty QRect for an index outside the last layout.
    return m_rects.value(index);
}

QList<QRect> ChatView::layoutFor(int w, int* contentHeight) const
{
    const QFontMetrics metrics(bubbleFont());
    // At w = 400: usable is 384, bubbleWidth is int(299.52) = 299 and indent is 85, so an answer
    // starts at x = 93 and an own message at x = 8, and the text wraps at 279 pixels. Any w below
    // 96 is treated as usable 80.
    const int usable = std::max(w - 2 * kMargin, 80);
    const int bubbleWidth = std::max(int(usable * kBubbleShare), 60);
    const int indent = usable - bubbleWidth;
    QList<QRect> rects;
    int y = kMargin;
    for (const Bubble& b : m_bubbles) {
        // The text's own width when it is shorter than a line; the bubble never grows past its share.
        const QRect text =
            metrics.boundingRect(QRect(0, 0, bubbleWidth - 2 * kPadding, 100000), kTextFlags, b.text);
        const int height = text.height() + 2 * kPadding;
        rects.append(QRect(kMargin + (b.answer ? indent : 0), y, bubbleWidth, height));
        y += height + kSpacing;
    }
    if (contentHeight)
        *contentHeight = m_bubbles.isEmpty() ? 0 : y - kSpacing + kMargin;
    return rects;
}

void ChatView::relayout()
{
    int height = 0;
    m_rects = layoutFor(width(), &height);
    // In a resizable scroll area the minimum height is what makes it scroll.
    if (minimumHeight() != height)
        setMinimumHeight(height);
    updateGeometry();
    update();
}

QSize ChatView::sizeHint() const
{
    return {300, heightForWidth(300)};
}

int ChatView::heightForWidth(int w) const
{
    int height = 0;
    layoutFor(w, &height);
    return height;
}

void ChatView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The rectangles depend on the width only, so a resize that changes just the height leaves
    // them valid and is skipped.
    if (event->size().width() != event->oldSize().width())
        relayout();
}

void ChatView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

void ChatView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(bubbleFont());
    // Both sizes bound the loop because m_rects only changes in relayout.
    for (int i = 0; i < m_bubbles.size() && i < m_rects.size(); ++i) {
        // Shrinking by half a pixel puts the 1-pixel outline on pixel centres inside the
        // rectangle, so its edges are not clipped.
        const QRectF box = QRectF(m_rects[i]).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(QColor(200, 200, 210), 1));
        painter.setBrush(m_bubbles[i].answer ? kAnswerColour : kOwnColour);
        // The corner is a quarter of an ellipse kCornerSize pixels across.
        painter.drawRoundedRect(box, kCornerSize / 2.0, kCornerSize / 2.0);
        painter.setPen(Qt::black);
        // This inset equals the bubbleWidth - 2 * kPadding width used in layoutFor, so the text
        // wraps at the same points it was measured at.
        painter.drawText(m_rects[i].adjusted(kPadding, kPadding, -kPadding, -kPadding), kTextFlags,
                         m_bubbles[i].text);
    }
}
