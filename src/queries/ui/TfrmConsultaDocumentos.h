#pragma once

#include "common/BackgroundTask.h"
#include "queries/OpenTitles.h"
#include "store/ProductFields.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class TClientModule;
template <typename Row> class RowTableModel;
namespace reports {
class ReportDocument;
}
namespace store {
class Database;
}

// What the open-titles window asks of other windows.
struct OpenTitlesServices
{
    // Previews a report over `parent`.
    std::function<void(const reports::ReportDocument& document, QWidget* parent)> preview{};
    // Opens a file with the system's default application.
    std::function<void(const QString& path)> openFile{};
    // The e-mail window for a slip: recipients, the slip's file name in the slip folder, centred
    // over `parent`.
    std::function<void(QWidget* parent, const QString& recipients, const QString& fileName)> mailSlip{};
};

// One open title of the customer as the grid shows it.
struct OpenTitleRow
{
    QString NUMERO;
    QString EMISSAO;
    QString VENCIMENTO;
    double VALOR = 0;
    QVariant Atraso; // days overdue; empty when VENCIMENTO is not a date
    QString CODIGOCLIENTE;
    double CONTROLE = 0;
    QString RAZAO;
};

// "Documentos Pendentes": the open titles of one customer, their total, the report "Títulos em
// aberto" and the second copy of a title's bank slip, opened or sent by e-mail.
class TfrmConsultaDocumentos : public QWidget
{
    Q_OBJECT

public:
    TfrmConsultaDocumentos(store::Database& db, TClientModule& server, OpenTitlesServices services,
                           const QString& customer, QWidget* parent = nullptr);
    ~TfrmConsultaDocumentos() override;

    // The customer's e-mail address, the slip's recipient.
    QString Email;

    void btRelatorioClick();
    void btBoletoClick();
    bool Fetching() const { return m_task != nullptr; }

    int RowCount() const;
    const OpenTitleRow& Row(int row) const;
    QString TotalLine() const;
    void SelectRow(int row);

signals:
    // A slip request was handled (tests wait for it).
    void boletoFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void updateControls();
    void slipEnded(const queries::SlipOutcome& outcome);

    store::Database& m_db;
    TClientModule& m_server;
    OpenTitlesServices m_services;
    QString m_customer;
    store::OpenTitleRows m_titles;
    QPointer<BackgroundTask> m_task;
    QLabel* m_total = nullptr;
    QTableView* m_grid = nullptr;
    RowTableModel<OpenTitleRow>* m_model = nullptr;
    QPushButton* m_relatorio = nullptr;
    QPushButton* m_boleto = nullptr;
    QPushButton* m_fechar = nullptr;
    QCheckBox* m_email = nullptr;
    QProgressBar* m_busy = nullptr;
};
