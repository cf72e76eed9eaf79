#include "OrderEntryWidgets.h"

#include <QLineEdit>
#include <QPushButton>

namespace orderwidgets {

QLineEdit* NumberEdit(QWidget* parent, const QString& name, const NumberShape& shape)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignRight);
    DecimalKeyFilter::Install(edit, shape);
    edit->setFixedWidth(edit->minimumWidth());
    return edit;
}

QPushButton* Button(QWidget* parent, const QString& text, const QString& name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace orderwidgets
