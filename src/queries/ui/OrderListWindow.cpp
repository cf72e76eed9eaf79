/*
 * Builds the controls the two order lists have in common and wires them so that editing the
 * customer or either date empties the current list through the subclass's closeList. A subclass
 * constructs this base, lays the shared rows out with addDateAndCustomerRows, hands its grid to
 * setUpGrid and finally calls finishSetUp. After that, Enter on the grid becomes rowActivated and
 * Escape clicks Fechar. The calendar buttons stay disabled until SetDatePicker supplies a picker.
 */
#include "queries/ui/OrderListWindow.h"

#include "common/ui/CustomerField.h"
#include "common/ui/EditFields.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/MessageBox.h"
#include "common/ui/SearchLayout.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "store/RecordLookups.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

const char* const kNotAvailableHint = "Disponível em uma próxima versão";

} // namespace

OrderListWindow::OrderListWindow(store::Database& db, int customerDigits, QWidget* parent)
    : QWidget(parent), m_db(db)
{
    // Read-only boxes are kept out of the focus chain; editable ones get the focus tint.
    const auto edit = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        if (readOnly)
            e->setFocusPolicy(Qt::NoFocus);
        else
            TintWhenFocused(e);
        return e;
    };
    m_customer = new CustomerField(this);
    m_customer->setDigits(customerDigits);
    m_customer->setNameLookup(store::CustomerNames(m_db));
    // The search button opens TfrmBuscaCadastro over the stored customer records and returns the
    // chosen one to the field.
    m_customer->setPicker(
        [this](QWidget* anchor) { return TfrmBuscaCadastro(store::CustomerRecords(m_db), anchor).Choose(); });
    m_customer->setLookUpOn(CustomerField::LookUpOn::FocusChange);
    m_customer->row()->setSpacing(4);
    edCodCliente = m_customer->codeBox();
    TintWhenFocused(edCodCliente);
    edCodCliente->setFixedWidth(90);
    edNomeCliente = m_customer->nameBox();
    btBuscaCliente = m_customer->searchButton();
    btBuscaCliente->setFixedWidth(32);
    btBuscaCliente->setToolTip(QStringLiteral("Pesquisar cliente"));
    closesListOnEdit(edCodCliente);

    meDataInicial = edit("meDataInicial", false);
    meDataFinal = edit("meDataFinal", false);
    btDataInicial = new QPushButton(this);
    btDataInicial->setObjectName("btDataInicial");
    btDataFinal = new QPushButton(this);
    btDataFinal->setObjectName("btDataFinal");
    // Both date boxes get the same mask, width, list-closing hook and calendar button, and each
    // button's click handler holds its own box.
    for (auto [date, button] :
         {std::pair{meDataInicial, btDataInicial}, std::pair{meDataFinal, btDataFinal}}) {
        date->setInputMask(QStringLiteral("99/99/9999;_"));
        date->setFixedWidth(90);
        closesListOnEdit(date);
        button->setIcon(CalendarIcon());
        button->setFixedWidth(32);
        button->setEnabled(false);
        button->setToolTip(QString::fromUtf8(kNotAvailableHint));
        connect(button, &QPushButton::clicked, this, [this, date] {
            if (m_datePicker)
                m_datePicker(date);
        });
    }

    lbTotal = new QLabel(this);
    lbTotal->setObjectName("lbTotal");
    QFont bold = lbTotal->font();
    bold.setBold(true);
    lbTotal->setFont(bold);
    btFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    btFechar->setObjectName("btFechar");
    connect(btFechar, &QPushButton::clicked, this, [this] {
        closeList();
        close();
    });
}

void OrderListWindow::SetDatePicker(DatePicker picker)
{
    m_datePicker = std::move(picker);
    // Enabling and the tooltip follow whether a picker was given, so passing an empty function
    // turns the buttons back off.
    for (QPushButton* button : {btDataInicial, btDataFinal}) {
        button->setEnabled(bool(m_datePicker));
        button->setToolTip(m_datePicker ? QStringLiteral("Calendário")
                                        : QString::fromUtf8(kNotAvailableHint));
    }
}

void OrderListWindow::addDateAndCustomerRows(QGridLayout* grid, int row)
{
    const auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    auto* dates = new QHBoxLayout;
    dates->setSpacing(4);
    dates->addWidget(meDataInicial);
    dates->addWidget(btDataInicial);
    dates->addWidget(label("a"));
    dates->addWidget(meDataFinal);
    dates->addWidget(btDataFinal);
    dates->addStretch(1);
    grid->addWidget(label("Data Digitação:"), row, 0, Qt::AlignRight);
    grid->addLayout(dates, row, 1, 1, 2);
    grid->addWidget(label("Cliente:"), row + 1, 0, Qt::AlignRight);
    grid->addWidget(m_customer, row + 1, 1, 1, 2);
}

void OrderListWindow::setUpGrid(QTableView* grid)
{
    // The grid must already have its model, because the reset connection below is made to the
    // model it holds now.
    m_grid = grid;
    SetUpResultGrid(grid, {.singleSelection = true});
    connect(grid, &QTableView::doubleClicked, this, [this] { rowActivated(); });
    // Each list widens a column its values do not fit (a long customer name) and scrolls sideways;
    // the widths the window set are the least a column gets.
    connect(grid->model(), &QAbstractItemModel::modelReset, this, [this, grid] {
        // The widths are captured once, at the first reset. The minimums are therefore whatever
        // the subclass set after setUpGrid and before the first list, and later resets reuse them.
        if (m_designedWidths.isEmpty())
            for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
                m_designedWidths << grid->columnWidth(c);
        FitColumnsToContents(grid, m_designedWidths);
    });
}

bool OrderListWindow::acceptDates(queries::InvalidDate invalid)
{
    // An unreadable start date, for example, focuses meDataInicial, shows
    // InvalidDateMessage(Start) and returns false, so the caller stops.
    if (invalid == queries::InvalidDate::None)
        return true;
    (invalid == queries::InvalidDate::Start ? meDataInicial : meDataFinal)->setFocus();
    ShowMessage(MessageKind::Error, queries::InvalidDateMessage(invalid), DialogButton::Ok, this);
    return false;
}

void OrderListWindow::closesListOnEdit(QLineEdit* edit)
{
    connect(edit, &QLineEdit::textChanged, this, [this] { closeList(); });
}

void OrderListWindow::finishSetUp()
{
    // This must run after the subclass has built every widget. findChildren sees only children
    // that exist now, so a widget added later gets no event filter and its keys would miss this
    // window's handling.
    m_customer->attachPicker();
    InstallEnterMovesFocus(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void OrderListWindow::LookUpCustomer()
{
    m_customer->lookUp();
}

void OrderListWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape acts as the Fechar button, so it also empties the list.
        btFechar->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OrderListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter on the grid activates the current row; returning true keeps the key from reaching
        // the grid.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            rowActivated();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
