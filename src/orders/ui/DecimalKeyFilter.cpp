#include "DecimalKeyFilter.h"

#include "common/Numbers.h"

#include <QKeyEvent>
#include <QLineEdit>

void DecimalKeyFilter::Install(QLineEdit* edit, bool allowSigns)
{
    edit->installEventFilter(new DecimalKeyFilter(edit, allowSigns));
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
    if (edit->hasSelectedText())
        remaining.remove(edit->selectionStart(), edit->selectedText().size());
    const QChar accepted = FilterDecimalKey(m_allowSigns, typed[0], remaining);
    if (accepted.isNull())
        return true;
    if (accepted != typed[0]) {
        edit->insert(QString(accepted));
        return true;
    }
    return false;
}
