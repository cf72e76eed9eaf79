/*
 * Builds the customer code box, the picker button and the read-only name box, and fills the name
 * through the window's NameLookup. A name appears in three ways: from lookUp, which the focus
 * filter calls in FocusChange mode and the window calls otherwise; from pick, after a code is
 * chosen; or from showName, when the window made the lookup itself. While lookUp or tellNotFound
 * runs, m_lookingUp is held true, so the focus moves made by setFocus or the message box do not
 * start a nested lookup.
 */
#include "common/ui/CustomerField.h"

#include "common/ui/KeyConventions.h"
#include "common/ui/MessageBox.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>

namespace {

const char* const kNotAvailableHint = "Disponível em uma próxima versão";

} // namespace

CustomerField::CustomerField(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CustomerField"));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edCodCliente"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edNomeCliente"));
    m_name->setReadOnly(true);
    m_name->setFocusPolicy(Qt::NoFocus);
    m_search = new QPushButton(QStringLiteral("..."), this);
    m_search->setObjectName(QStringLiteral("btBuscaCliente"));
    m_search->setAutoDefault(false);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(m_code);
    m_row->addWidget(m_search);
    m_row->addWidget(m_name, 1);
    m_code->installEventFilter(this);
    connect(m_search, &QPushButton::clicked, this, &CustomerField::pick);
}

void CustomerField::setDigits(int digits)
{
    m_code->setMaxLength(digits);
    // With digits 5 the pattern is \d{0,5}, so an empty or partly typed code stays acceptable
    // while letters are refused.
    m_code->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), m_code));
}

void CustomerField::setPicker(PickerOpener opener)
{
    m_picker = std::move(opener);
    m_search->setEnabled(bool(m_picker));
    m_search->setToolTip(m_picker ? QString() : QString::fromUtf8(kNotAvailableHint));
}

void CustomerField::placeIn(QGridLayout* grid, int row, int column)
{
    grid->addWidget(m_code, row, column);
    grid->addWidget(m_search, row, column + 1);
    grid->addWidget(m_name, row, column + 2);
    // The three children now sit in the window's own layout, so the empty field is hidden to take
    // no room.
    hide();
}

void CustomerField::placeIn(QHBoxLayout* row, QWidget* besideButton)
{
    row->addWidget(m_code);
    row->addWidget(m_search);
    if (besideButton)
        row->addWidget(besideButton);
    row->addWidget(m_name, 1);
    hide();
}

void CustomerField::attachPicker(QAbstractButton* extra)
{
    // Only the first call takes effect, so a later call cannot add a second F5 filter or reorder
    // the tab chain again.
    if (m_attached)
        return;
    m_attached = true;
    AttachPickerButton(m_code, m_search, extra);
}

void CustomerField::setEditable(bool editable)
{
    m_code->setEnabled(editable);
    m_search->setEnabled(editable && bool(m_picker));
}

QString CustomerField::code() const
{
    return m_code->text().trimmed();
}

QString CustomerField::name() const
{
    return m_name->text().trimmed();
}

CustomerField::Outcome CustomerField::lookUp()
{
    // A lookup that sends the focus back to its box does not start another one.
    const QScopedValueRollback guard(m_lookingUp, true);
    // The old name is cleared first, so a blank or unknown code never stays beside a previous
    // customer's name.
    m_name->clear();
    const QString typed = code();
    if (typed.isEmpty())
        return Outcome::Blank;
    // With no lookup set, every non-blank code counts as not found.
    if (const std::optional<QString> found = m_lookup ? m_lookup(typed) : std::nullopt) {
        m_name->setText(*found);
        return Outcome::Found;
    }
    tellNotFound();
    return Outcome::NotFound;
}

void CustomerField::showName(const QString& name)
{
    m_name->setText(name);
}

void CustomerField::tellNotFound()
{
    // Both setFocus and the modal box move the focus, and the flag stops the focus filter from
    // looking the code up again meanwhile.
    const QScopedValueRollback guard(m_lookingUp, true);
    m_code->setFocus();
    ShowMessage(MessageKind::Information, QString::fromUtf8("Cliente não localizado."), DialogButton::Ok,
                window());
}

void CustomerField::clear()
{
    m_code->clear();
    m_name->clear();
}

void CustomerField::pick()
{
    if (!m_picker)
        return;
    const std::optional<LookupChoice> choice = m_picker(m_code);
    if (!choice)
        return;
    if (m_pickedAsNumber) {
        // A numeric choice of zero or less, or a blank text choice, leaves the box unchanged and
        // emits nothing.
        if (choice->LookupCode <= 0)
            return;
        // The format 'f' with 0 decimals writes 123.0 as "123", so the leading zeros of a stored
        // "000123" are dropped.
        m_code->setText(QString::number(choice->LookupCode, 'f', 0));
    } else {
        if (choice->LookupText.trimmed().isEmpty())
            return;
        m_code->setText(choice->LookupText.trimmed());
    }
    if (m_when == LookUpOn::FocusChange)
        lookUp();
    emit picked();
}

bool CustomerField::eventFilter(QObject* watched, QEvent* event)
{
    const bool focusEvent = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
    if (watched == m_code && focusEvent && m_when == LookUpOn::FocusChange) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // When the focus only went to another window or a popup and came back, the name and the
        // code stay as they were.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (event->type() == QEvent::FocusIn)
                m_name->clear();
            else if (!m_lookingUp && (!m_allowed || m_allowed()))
                lookUp();
        }
    }
    return QWidget::eventFilter(watched, event);
}
