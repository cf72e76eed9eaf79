#include "DecimalKeyFilter.h"

#include "common/Numbers.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>

namespace {

// QLineEdit keeps this much room on either side of its text, inside the style's contents.
constexpr int kLineEditTextMargin = 2;

// Digits before and after the comma, group separators left out.
std::pair<int, int> DigitCounts(const QString& text)
{
    const qsizetype comma = text.indexOf(u',');
    int before = 0;
    int after = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].isDigit())
            ++(comma >= 0 && i > comma ? after : before);
    return {before, after};
}

} // namespace

QString NumberShape::longestText() const
{
    const double largest = std::pow(10.0, integers) - std::pow(10.0, -decimals);
    return (negative ? QStringLiteral("-") : QString()) + FormatNumber(decimals, true, false, largest);
}

void DecimalKeyFilter::Install(QLineEdit* edit, bool allowSigns)
{
    edit->installEventFilter(new DecimalKeyFilter(edit, allowSigns));
}

void DecimalKeyFilter::Install(QLineEdit* edit, const NumberShape& shape)
{
    auto* filter = new DecimalKeyFilter(edit, true);
    filter->m_shaped = true;
    filter->m_shape = shape;
    edit->installEventFilter(filter);
    const QString longest = shape.longestText();
    edit->setMaxLength(int(longest.size()));
    edit->setMinimumWidth(LineEditWidthFor(edit, longest));
}

bool DecimalKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    // Shortcuts, navigation and editing keys without a printable character pass untouched.
    if (!edit || typed.size() != 1 || !typed[0].isPrint() || (key->modifiers() & Qt::ControlModifier))
        return false;
    // The selected text is replaced by what is typed: judge the key against what stays.
    QString remaining = edit->text();
    qsizetype at = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        at = edit->selectionStart();
        remaining.remove(at, edit->selectedText().size());
    }
    QChar accepted = FilterDecimalKey(m_allowSigns, typed[0], remaining);
    // A sign only in front of the number, once; none where the box takes no negative numbers.
    if (accepted == u'-' && (at != 0 || remaining.contains(u'-') || (m_shaped && !m_shape.negative)))
        accepted = QChar();
    if (!accepted.isNull() && m_shaped && (accepted.isDigit() || accepted == u',')) {
        QString after = remaining;
        after.insert(at, accepted);
        const auto [before, decimals] = DigitCounts(after);
        if (before > m_shape.integers || decimals > m_shape.decimals ||
            (accepted == u',' && m_shape.decimals == 0))
            accepted = QChar();
    }
    if (accepted.isNull())
        return true;
    if (accepted != typed[0]) {
        edit->insert(QString(accepted));
        return true;
    }
    return false;
}

int LineEditWidthFor(const QLineEdit* edit, const QString& text)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QMargins margins = edit->textMargins() + edit->contentsMargins();
    const int contents = edit->fontMetrics().horizontalAdvance(text) + 2 * kLineEditTextMargin +
                         margins.left() + margins.right();
    return edit->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(contents, edit->sizeHint().height()), edit)
        .width();
}
