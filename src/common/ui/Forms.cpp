#include "Forms.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

constexpr const char* kOrderProperty = "_rep_form_order";

QString PlainClassName(const QObject* object)
{
    const QString name = QString::fromLatin1(object->metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

bool IsForm(const QWidget* widget)
{
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet ||
           PlainClassName(widget).startsWith(QStringLiteral("Tfrm"), Qt::CaseInsensitive);
}

// Numbers every form when it is first polished (before it is first shown, a window before the
// forms embedded in it); Qt keeps no creation order of its own.
class FormTracker : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType() &&
            !watched->property(kOrderProperty).isValid() && IsForm(static_cast<QWidget*>(watched)))
            watched->setProperty(kOrderProperty, ++m_next);
        return false;
    }

private:
    qulonglong m_next = 0;
};

void InstallFormTracker()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        qApp->installEventFilter(new FormTracker(qApp)); // goes with the application object
}
Q_COREAPP_STARTUP_FUNCTION(InstallFormTracker)

} // namespace

QList<QWidget*> OpenForms()
{
    QList<QWidget*> forms;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->property(kOrderProperty).isValid())
            forms << widget;
    std::sort(forms.begin(), forms.end(), [](QWidget* a, QWidget* b) {
        return a->property(kOrderProperty).toULongLong() < b->property(kOrderProperty).toULongLong();
    });
    return forms;
}

int FindFormIndex(const QString& className)
{
    const QList<QWidget*> forms = OpenForms();
    for (qsizetype i = forms.size() - 1; i >= 0; --i)
        if (PlainClassName(forms[i]).compare(className, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}
