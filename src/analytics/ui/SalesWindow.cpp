/*
 * Supplies what the sales windows share: a close button whose click empties the result before
 * closing, a parameter box and period row built on first request, and helpers that make the search
 * button, totals label and chart, lay out the window and chain its tab order. The calendar buttons
 * stay disabled until SetDatePicker gives a picker. Any typed or picked change of a date calls the
 * subclass's clearResult. readPeriod fills the caption and dates from the sales available, and
 * checkPeriod validates the typed dates before a search.
 */
#include "analytics/ui/SalesWindow.h"

#include "common/AppContext.h"
#include "common/ui/EditFields.h"
#include "common/ui/MessageBox.h"
#include "reports/ReportDocument.h"
#include "reports/StandardFrame.h"
#include "reports/ui/ChartView.h"
#include "reports/ui/ReportPreview.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SalesWindow::SalesWindow(store::Database& db, QWidget* parent)
    : QWidget(parent), m_db(db), m_viewReport([](const reports::ReportDocument& document, QWidget* owner) {
          reports::PreviewReport(document, owner);
      })
{
    // With WA_DeleteOnClose, closing also destroys the window, so the handler below empties the
    // result before calling close().
    setAttribute(Qt::WA_DeleteOnClose);
    btFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    btFechar->setObjectName("btFechar");
    // clearResult is pure virtual here; calling it from this lambda at click time, after
    // construction, reaches the subclass's version.
    connect(btFechar, &QPushButton::clicked, this, [this] {
        clearResult();
        close();
    });
}

QGroupBox* SalesWindow::parameterBox()
{
    if (!m_box) {
        m_box = new QGroupBox(QStringLiteral("Parâmetros para busca"), this);
        m_box->setObjectName("gbParametros");
    }
    return m_box;
}

QWidget* SalesWindow::periodRow()
{
    // Built once and then returned as is. Until it runs, the date boxes and calendar buttons stay
    // null, and readPeriod and SetDatePicker check for that before touching them.
    if (m_periodRow)
        return m_periodRow;
    m_periodRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_periodRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    meDataI = new QLineEdit(m_periodRow);
    meDataI->setObjectName("meDataI");
    meDataF = new QLineEdit(m_periodRow);
    meDataF->setObjectName("meDataF");
    btDataI = new QPushButton(m_periodRow);
    btDataI->setObjectName("btDataI");
    btDataF = new QPushButton(m_periodRow);
    btDataF->setObjectName("btDataF");
    // Each date box is paired with its button and captured per pair, so each calendar button
    // writes into its own box.
    for (auto [date, button] : {std::pair{meDataI, btDataI}, std::pair{meDataF, btDataF}}) {
        date->setInputMask(QStringLiteral("99/99/9999;_"));
        date->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
        TintWhenFocused(date);
        // textEdited fires only when the user types, not on setText, so filling the boxes from
        // code keeps the result.
        connect(date, &QLineEdit::textEdited, this, [this] { clearResult(); });
        button->setIcon(CalendarIcon());
        button->setFixedWidth(32);
        // Disabled until a picker is set; with Qt::TabFocus the button takes focus from Tab but
        // not from a click.
        button->setEnabled(false);
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, [this, date] {
            if (!m_datePicker)
                return;
            const QString before = date->text();
            m_datePicker(date);
            // Only an actual change drops the result: picking the date already shown keeps the
            // ranking.
            if (date->text() != before)
                clearResult();
            date->setFocus();
            date->deselect();
        });
    }
    row->addWidget(new QLabel(QStringLiteral("Período para busca:"), m_periodRow));
    row->addWidget(meDataI);
    row->addWidget(btDataI);
    row->addWidget(new QLabel(QStringLiteral("a"), m_periodRow));
    row->addWidget(meDataF);
    row->addWidget(btDataF);
    row->addStretch(1);
    return m_periodRow;
}

void SalesWindow::SetDatePicker(DatePicker picker)
{
    m_datePicker = std::move(picker);
    // Only buttons that periodRow has already built are updated; an empty picker disables them
    // again and removes the tooltip.
    for (QPushButton* button : {btDataI, btDataF})
        if (button) {
            button->setEnabled(bool(m_datePicker));
            button->setToolTip(m_datePicker ? QStringLiteral("Calendário") : QString());
        }
}

void SalesWindow::readPeriod()
{
    // On a DbError the period is emptied after the message, so the caption and boxes show the
    // no-sales state instead of stale dates.
    try {
        m_period = analytics::AvailablePeriod(m_db);
    } catch (const store::DbError& error) {
        m_period = {};
        showError(QStringLiteral("Erro na leitura do período das vendas: "), error);
    }
    parameterBox()->setTitle(analytics::PeriodCaption(m_period));
    if (!meDataI)
        return;
    const QSignalBlocker blockStart(meDataI);
    const QSignalBlocker blockEnd(meDataF);
    if (m_period.isEmpty()) {
        meDataI->clear();
        meDataF->clear();
    } else {
        meDataI->setText(m_period.first.toString(QStringLiteral("dd/MM/yyyy")));
        meDataF->setText(m_period.last.toString(QStringLiteral("dd/MM/yyyy")));
    }
}

std::optional<analytics::CheckedPeriod> SalesWindow::checkPeriod()
{
    const analytics::CheckedPeriod checked =
        analytics::CheckPeriod(meDataI->text(), meDataF->text(), m_period);
    {
        // The boxes show the dates as normalised (blank when they were no date).
        const QSignalBlocker blockStart(meDataI);
        const QSignalBlocker blockEnd(meDataF);
        // Each box is rewritten only when its normalised text differs. When the start date is the
        // invalid one, the end box keeps what was typed.
        if (checked.start != meDataI->text())
            meDataI->setText(checked.start);
        if (checked.invalid != queries::InvalidDate::Start && checked.end != meDataF->text())
            meDataF->setText(checked.end);
    }
    if (checked.invalid == queries::InvalidDate::None)
        return checked;
    (checked.invalid == queries::InvalidDate::Start ? meDataI : meDataF)->setFocus();
    ShowMessage(MessageKind::Error, queries::InvalidDateMessage(checked.invalid), DialogButton::Ok, this);
    return std::nullopt;
}

void SalesWindow::tellNoneFound(QWidget* focus)
{
    // The previous rows are cleared first, so the grid never shows them under the 'none found'
    // message.
    clearResult();
    focus->setFocus();
    ShowMessage(MessageKind::Information, QStringLiteral("Nenhum pedido encontrado."), DialogButton::Ok,
                this);
}

void SalesWindow::showError(const QString& action, const store::DbError& error)
{
    ShowMessage(MessageKind::Error, action + error.message(), DialogButton::Ok, this);
}

QPushButton* SalesWindow::makeSearchButton(const QString& caption, int minimumHeight)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName("btPesquisar");
    button->setMinimumHeight(minimumHeight);
    return button;
}

QLabel* SalesWindow::makeTotalLabel()
{
    auto* total = new QLabel(this);
    total->setObjectName("lbTotal");
    QFont bold = total->font();
    bold.setBold(true);
    total->setFont(bold);
    return total;
}

reports::ChartView* SalesWindow::makeChart()
{
    auto* chart = new reports::ChartView(this);
    chart->setObjectName("dbcGrafico");
    chart->setFocusPolicy(Qt::StrongFocus);
    chart->setMinimumHeight(240);
    return chart;
}

void SalesWindow::layOut(QWidget* body, QLabel* total, std::initializer_list<QPushButton*> buttons)
{
    auto* foot = new QHBoxLayout;
    for (QPushButton* button : buttons)
        foot->addWidget(button);
    foot->addStretch(1);
    foot->addWidget(btFechar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(parameterBox());
    // Stretch 1 gives the body all spare height; a null total, as in the chart windows, adds no
    // line.
    layout->addWidget(body, 1);
    if (total)
        layout->addWidget(total);
    layout->addLayout(foot);
}

void SalesWindow::finishSetUp(std::initializer_list<QWidget*> chain)
{
    // Links each pair in turn and then the last widget to the close button: {a, b} gives a→b and
    // b→btFechar. An empty chain links nothing.
    QWidget* previous = nullptr;
    for (QWidget* next : chain) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    if (previous)
        setTabOrder(previous, btFechar);
    InstallEnterMovesFocus(this);
}

void SalesWindow::viewMonthsChart(bool noSales, const std::function<reports::ReportDocument()>& report,
                                  QTableView* grid)
{
    // The report is built only when there are sales, because `report` is called only in that
    // branch; the grid gets the focus back either way.
    if (noSales)
        ShowMessage(MessageKind::Information, QStringLiteral("Nenhuma venda encontrada nos últimos 6 meses."),
                    DialogButton::Ok, this);
    else
        m_viewReport(report(), this);
    grid->setFocus();
}

reports::FrameOptions SalesWindow::reportFrame() const
{
    reports::FrameOptions frame;
    frame.company = reports::ReportCompany::FromApp(App());
    return frame;
}

void SalesWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc clicks the close button, so it empties the result and closes exactly as a click does.
    if (event->key() == Qt::Key_Escape) {
        btFechar->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
