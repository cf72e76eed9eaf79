#pragma once

#include "analytics/SalesRanking.h"
#include "common/ui/RowTableModel.h"

#include <QLabel>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QGroupBox;
class QLineEdit;
class QPushButton;
namespace reports {
class ChartView;
class ReportDocument;
struct FrameOptions;
} // namespace reports

// What the rankings and charts of the sales table share: the parameter box with the period boxes
// and their calendar buttons, "&Fechar", Esc closing, Enter moving to the next control, and the
// report viewer. A window without a period (the seller chart) leaves the period part unused.
class SalesWindow : public QWidget
{
    Q_OBJECT

public:
    using ReportViewer = std::function<void(const reports::ReportDocument& document, QWidget* owner)>;
    // Opens the calendar under a date box and writes the date chosen into it.
    using DatePicker = std::function<void(QLineEdit* field)>;

    // Reports are previewed by this (tests record them instead).
    void SetReportViewer(ReportViewer viewer) { m_viewReport = std::move(viewer); }
    // Without a picker the calendar buttons stay disabled.
    void SetDatePicker(DatePicker picker);

    const analytics::SalesPeriod& Period() const { return m_period; }

protected:
    SalesWindow(store::Database& db, QWidget* parent);

    // Empties what the window found (a criterion changed, the window closes).
    virtual void clearResult() = 0;

    // The parameter box and the period row, built on request by the windows that use them.
    QGroupBox* parameterBox();
    QWidget* periodRow();
    // Reads the available period: the box caption and the two dates (blank without sales).
    void readPeriod();
    // The typed period checked; the boxes get their normalised dates. Empty after an error was
    // shown and its box focused.
    std::optional<analytics::CheckedPeriod> checkPeriod();
    // Shows an engine error of a query.
    void showError(const QString& action, const store::DbError& error);
    // Shows the rows a ranking found, their totals below the grid, the first row current and the
    // grid focused. None empties the window, focuses `emptyFocus` and tells so.
    template <typename Row>
    void showRanking(RowTableModel<Row>& model, QTableView* grid, QLabel* total, std::vector<Row> rows,
                     QString (*totals)(const std::vector<Row>&), QWidget* emptyFocus);
    // The search button of the parameter box ("btPesquisar"), at least `minimumHeight` pixels high.
    QPushButton* makeSearchButton(const QString& caption, int minimumHeight);
    // The bold line of the totals under a ranking grid ("lbTotal").
    QLabel* makeTotalLabel();
    // The chart of a chart window ("dbcGrafico"), reached with Tab.
    reports::ChartView* makeChart();
    // The window from top to bottom: the parameter box, `body` taking the room left, `total` (when
    // given) and the foot row with `buttons` at the left and "&Fechar" at the right.
    void layOut(QWidget* body, QLabel* total, std::initializer_list<QPushButton*> buttons);
    // The tab order through `chain` then "&Fechar", Enter moving on and Esc closing.
    void finishSetUp(std::initializer_list<QWidget*> chain);
    // Previews the chart report of the row chosen, or says the row had no sales in the last six
    // months; the grid gets the focus back.
    void viewMonthsChart(bool noSales, const std::function<reports::ReportDocument()>& report,
                         QTableView* grid);
    reports::FrameOptions reportFrame() const;

    void keyPressEvent(QKeyEvent* event) override;

    store::Database& m_db;
    ReportViewer m_viewReport;
    QPushButton* btFechar;
    QLineEdit* meDataI = nullptr;
    QLineEdit* meDataF = nullptr;
    QPushButton* btDataI = nullptr;
    QPushButton* btDataF = nullptr;

private:
    void tellNoneFound(QWidget* focus);

    analytics::SalesPeriod m_period;
    QGroupBox* m_box = nullptr;
    QWidget* m_periodRow = nullptr;
    DatePicker m_datePicker;
};

template <typename Row>
void SalesWindow::showRanking(RowTableModel<Row>& model, QTableView* grid, QLabel* total,
                              std::vector<Row> rows, QString (*totals)(const std::vector<Row>&),
                              QWidget* emptyFocus)
{
    if (rows.empty()) {
        tellNoneFound(emptyFocus);
        return;
    }
    total->setText(totals(rows));
    model.setRows(std::move(rows));
    grid->setCurrentIndex(model.index(0, 0));
    grid->setFocus();
}
