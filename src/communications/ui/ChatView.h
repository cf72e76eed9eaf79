#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>

// The chat of one conversation: a column of rounded bubbles, painted, one per message. The
// company's answers are indented and grey, the representative's own messages flush left and
// light blue. Its height follows its width (the text is word-wrapped); it lives in a scroll area.
class ChatView : public QWidget
{
    Q_OBJECT

public:
    struct Bubble
    {
        QString text;
        bool answer = false;
    };

    static inline const QColor kAnswerColour{238, 238, 238};
    static inline const QColor kOwnColour{244, 244, 255};
    static constexpr int kCornerSize = 15;

    explicit ChatView(QWidget* parent = nullptr);

    void addBubble(const QString& text, bool answer);
    void clear();
    int count() const { return int(m_bubbles.size()); }
    const Bubble& bubble(int index) const { return m_bubbles[index]; }
    // Where bubble `index` is drawn, in this widget's coordinates, at the present width.
    QRect bubbleRect(int index) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont bubbleFont() const;
    // The bubbles' rectangles at width w, and the height they need.
    QList<QRect> layoutFor(int w, int* contentHeight) const;
    void relayout();

    QList<Bubble> m_bubbles;
    QList<QRect> m_rects;
};
