/*
 * Shapes how edit boxes behave and look. A validator rewrites the letter case of whatever is
 * typed, and a style sheet tints a box while it has the focus. A per-window filter hands Enter to
 * FocusNextField so it moves to the next field. The calendar icon is drawn by hand into a 16x16
 * pixmap.
 */
#include "common/ui/EditFields.h"

#include "common/ui/KeyConventions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

class EnterMovesFocus : public QObject
{
public:
    explicit EnterMovesFocus(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // The window's own controls, also when it is embedded in another window; not those of a
        // dialog it opened.
        if (!widget || !ownControl(widget) || qobject_cast<QAbstractButton*>(widget) ||
            qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget))
            return false;
        FocusNextField(m_window);
        return true;
    }

private:
    bool ownControl(QWidget* widget) const
    {
        return widget->window() == m_window->window() &&
               (widget == m_window || m_window->isAncestorOf(widget));
    }

    QWidget* m_window;
};

} // namespace

QValidator::State CaseValidator::validate(QString& input, int&) const
{
    // Answering Acceptable after rewriting the input makes every keystroke or paste appear in the
    // chosen case, and nothing is refused.
    input = m_case == Case::Upper ? input.toUpper() : input.toLower();
    return Acceptable;
}

void SetUpperCase(QLineEdit* edit)
{
    edit->setValidator(new CaseValidator(CaseValidator::Case::Upper, edit));
}

void SetLowerCase(QLineEdit* edit)
{
    edit->setValidator(new CaseValidator(CaseValidator::Case::Lower, edit));
}

void TintWhenFocused(QWidget* edit)
{
    // The selector is the widget's own class, such as "QLineEdit:focus", so the tint applies only
    // to that class and only while focused.
    const QString type = QString::fromLatin1(edit->metaObject()->className());
    edit->setStyleSheet(type + QStringLiteral(":focus { background: rgb(255, 255, 221); }"));
}

void InstallEnterMovesFocus(QWidget* window)
{
    auto* filter = new EnterMovesFocus(window);
    // The filter goes only on children that exist now; controls added later do not move on with
    // Enter.
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(filter);
}

QIcon CalendarIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x55, 0x5f, 0x6b));
    painter.setBrush(Qt::white);
    painter.drawRect(1, 2, 13, 12);
    painter.fillRect(2, 3, 12, 3, QColor(0xc0, 0x39, 0x2b));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            painter.fillRect(3 + column * 3, 7 + row * 2 + row / 2, 2, 1, QColor(0x55, 0x5f, 0x6b));
    return QIcon(pixmap);
}
