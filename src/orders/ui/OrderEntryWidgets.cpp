/*
 * Builds right-aligned number boxes whose keys are filtered to a NumberShape.
 */
#include "OrderEntryWidgets.h"

#include <QLineEdit>

namespace orderwidgets {

QLineEdit* NumberEdit(QWidget* parent, const QString& name, const NumberShape& shape)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignRight);
    DecimalKeyFilter::Install(edit, shape);
    // The width is fixed at the filter's minimum, the shape's longest text.
    edit->setFixedWidth(edit->minimumWidth());
    return edit;
}

} // namespace orderwidgets
