/*
 * Shows a customer's open titles from the local database, totals them, and offers a printed report
 * and a bank slip PDF for the selected title. The constructor builds the grid and footer and calls
 * load, which reads the titles once, keeps them in m_titles for the report and copies them into
 * grid rows. The slip is fetched on a worker through FetchSlip. While it runs, the buttons and
 * Fechar are disabled, closing is refused and grid repainting is paused. slipEnded restores all of
 * that before it opens, mails or reports the result.
 */
#include "queries/ui/TfrmConsultaDocumentos.h"

#include "common/AppContext.h"
#include "common/BackgroundTask.h"
#include "common/Platform.h"
#include "common/ui/EditFields.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "reports/TitulosEmAbertoReport.h"
#include "store/Database.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmConsultaDocumentos::TfrmConsultaDocumentos(store::Database& db, TClientModule& server,
                                               OpenTitlesServices services, const QString& customer,
                                               QWidget* parent)
    : QWidget(parent), m_db(db), m_server(server), m_services(std::move(services)), m_customer(customer)
{
    setObjectName("TfrmConsultaDocumentos");
    setWindowTitle(QStringLiteral("Documentos Pendentes"));

    using R = OpenTitleRow;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    m_model = new RowTableModel<R>({{.title = QString::fromUtf8("Número Documento"),
                                     .name = "NUMERO",
                                     .field = [](const R& r) -> QVariant { return r.NUMERO; }},
                                    {.title = QString::fromUtf8("Emissão"),
                                     .name = "EMISSAO",
                                     .field = [](const R& r) -> QVariant { return r.EMISSAO; },
                                     .alignment = Qt::AlignCenter},
                                    {.title = QStringLiteral("Vencimento"),
                                     .name = "VENCIMENTO",
                                     .field = [](const R& r) -> QVariant { return r.VENCIMENTO; },
                                     .alignment = Qt::AlignCenter},
                                    {.title = QStringLiteral("Valor"),
                                     .name = "VALOR",
                                     .field = [](const R& r) -> QVariant { return r.VALOR; },
                                     .format = DecimalText(2),
                                     .alignment = right},
                                    {.title = QStringLiteral("Dias de atraso"),
                                     .name = "Atraso",
                                     .field = [](const R& r) -> QVariant { return r.Atraso; },
                                     .alignment = right}},
                                   this);
    m_model->setAlternateRows(true);
    m_grid = new QTableView(this);
    m_grid->setObjectName("dbgDocumentos");
    m_grid->setModel(m_model);
    SetUpResultGrid(m_grid);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Fixed widths go to the first four columns; the days-late column stretches over the rest.
    m_grid->setColumnWidth(0, 170);
    m_grid->setColumnWidth(1, 110);
    m_grid->setColumnWidth(2, 110);
    m_grid->setColumnWidth(3, 130);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_total = new QLabel(this);
    m_total->setObjectName("lbTotal");
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);

    m_relatorio = new QPushButton(QString::fromUtf8("&Relatório"), this);
    m_relatorio->setObjectName("btRelatorio");
    connect(m_relatorio, &QPushButton::clicked, this, &TfrmConsultaDocumentos::btRelatorioClick);
    m_boleto = new QPushButton(QStringLiteral("&PDF Boleto"), this);
    m_boleto->setObjectName("btBoleto");
    connect(m_boleto, &QPushButton::clicked, this, &TfrmConsultaDocumentos::btBoletoClick);
    m_email = new QCheckBox(QStringLiteral("Enviar boleto por e-mail"), this);
    m_email->setObjectName("cbEnviarEmail");
    m_fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_fechar->setObjectName("btFechar");
    connect(m_fechar, &QPushButton::clicked, this, &QWidget::close);
    m_busy = new QProgressBar(this);
    m_busy->setObjectName("aniBoleto");
    // A range of 0 to 0 makes the bar an endless busy animation, and it is shown only while a slip
    // is fetched.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(14);
    m_busy->setVisible(false);

    auto* box = new QGroupBox(QString::fromUtf8("Relação de documentos em atraso"), this);
    box->setObjectName("gbDocumentos");
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_grid, 1);
    boxLayout->addWidget(m_total, 0, Qt::AlignRight);

    auto* foot = new QHBoxLayout;
    foot->addWidget(m_relatorio);
    foot->addWidget(m_boleto);
    foot->addWidget(m_email);
    foot->addWidget(m_busy, 1);
    foot->addStretch(1);
    foot->addWidget(m_fechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addLayout(foot);
    // Tab runs from the grid through the footer buttons and the e-mail box to Fechar.
    setTabOrder(m_grid, m_relatorio);
    setTabOrder(m_relatorio, m_boleto);
    setTabOrder(m_boleto, m_email);
    setTabOrder(m_email, m_fechar);
    InstallEnterMovesFocus(this);
    // Every child gets this window's filter, so Escape works wherever the focus is.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // The titles are loaded while the window is built, so the grid and totals are filled before it
    // is first shown.
    load();
}

TfrmConsultaDocumentos::~TfrmConsultaDocumentos() = default;

void TfrmConsultaDocumentos::load()
{
    std::vector<OpenTitleRow> rows;
    // A database error is shown and leaves an empty list, so the window still opens with no rows
    // and its buttons off.
    try {
        m_titles = queries::LoadCustomerTitles(m_db, m_customer, QDate::currentDate());
    } catch (const store::DbError& e) {
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na consulta dos documentos: ") + e.message(),
                    DialogButton::Ok, this);
        m_titles = {};
    }
    // Each grid row copies its columns by name from the loaded titles, while m_titles itself is
    // kept whole for the report.
    for (int i = 0; i < m_titles.size(); ++i) {
        const auto text = [&](const char* name) {
            return m_titles.value(i, QString::fromLatin1(name)).toString();
        };
        rows.push_back({text("NUMERO"), text("EMISSAO"), text("VENCIMENTO"),
                        m_titles.value(i, QStringLiteral("VALOR")).toDouble(),
                        m_titles.value(i, QStringLiteral("Atraso")), text("CODIGOCLIENTE"),
                        m_titles.value(i, QStringLiteral("CONTROLE")).toDouble(), text("RAZAO")});
    }
    m_model->setRows(std::move(rows));
    // Selecting the first row gives PDF Boleto a current row without a click.
    if (m_model->rowCount() > 0)
        SelectRow(0);
    updateControls();
}

void TfrmConsultaDocumentos::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The grid takes the focus so the arrow keys move through the titles at once.
    m_grid->setFocus();
}

int TfrmConsultaDocumentos::RowCount() const
{
    return m_model->rowCount();
}

const OpenTitleRow& TfrmConsultaDocumentos::Row(int row) const
{
    return m_model->row(row);
}

QString TfrmConsultaDocumentos::TotalLine() const
{
    return m_total->text();
}

void TfrmConsultaDocumentos::SelectRow(int row)
{
    m_grid->setCurrentIndex(m_model->index(row, 0));
}

void TfrmConsultaDocumentos::updateControls()
{
    // For example, titles of 100.50 and 49.50 give a total of 150 over 2 documents, which are
    // passed to OpenTitlesTotalLine.
    double total = 0;
    for (const OpenTitleRow& r : m_model->rows())
        total += r.VALOR;
    const int count = m_model->rowCount();
    m_total->setText(queries::OpenTitlesTotalLine(total, count));
    const bool idle = !Fetching();
    // Report and slip need at least one row and no fetch running; Fechar only needs no fetch.
    m_relatorio->setEnabled(idle && count > 0);
    m_boleto->setEnabled(idle && count > 0);
    m_fechar->setEnabled(idle);
}

void TfrmConsultaDocumentos::btRelatorioClick()
{
    if (m_model->rowCount() == 0 || Fetching())
        return;
    // The report is built from all loaded titles, not the selected row, with the company data from
    // the application.
    const reports::ReportDocument document =
        reports::TitulosEmAbertoReport(m_titles, reports::ReportCompany::FromApp(App()));
    // Without a preview service the click only returns the focus to the grid.
    if (m_services.preview)
        m_services.preview(document, this);
    m_grid->setFocus();
}

void TfrmConsultaDocumentos::btBoletoClick()
{
    const QModelIndex current = m_grid->currentIndex();
    if (Fetching() || !current.isValid())
        return;
    // The connection is checked before any work starts, so an offline machine gets
    // kSlipOfflineText and no task is created.
    if (!IsInternetConnected()) {
        ShowMessage(MessageKind::Error, QString::fromUtf8(queries::kSlipOfflineText), DialogButton::Ok, this);
        return;
    }
    const OpenTitleRow& title = m_model->row(current.row());
    const queries::SlipRequest request{title.NUMERO, title.CODIGOCLIENTE, title.CONTROLE};
    m_busy->setVisible(true);
    m_grid->setUpdatesEnabled(false);
    m_task = StartBackgroundTask(
        this,
        [&server = m_server, path = m_db.path(), app = App(), request](TaskControl&) {
            return queries::FetchSlip(server, path, app, request);
        },
        [this](TaskOutcome<queries::SlipOutcome> outcome) {
            // A task that ended without a value becomes a default outcome whose message is the
            // task's error, so slipEnded handles failures the same way as server answers.
            queries::SlipOutcome result = outcome.value.value_or(queries::SlipOutcome());
            if (!outcome.value)
                result.message = outcome.error;
            slipEnded(result);
        });
    updateControls();
}

void TfrmConsultaDocumentos::slipEnded(const queries::SlipOutcome& outcome)
{
    // The running state is undone before any message box, so the buttons and grid are usable again
    // while the message shows.
    m_task = nullptr;
    m_busy->setVisible(false);
    m_grid->setUpdatesEnabled(true);
    updateControls();
    m_grid->setFocus();
    // Any end other than Saved only shows its text. A saved PDF is mailed when the e-mail box is
    // checked, and otherwise opened from the slip folder under the application directory.
    if (outcome.end != queries::SlipEnd::Saved) {
        ShowMessage(MessageKind::Information, queries::SlipOutcomeText(outcome), DialogButton::Ok, this);
    } else if (m_email->isChecked()) {
        if (m_services.mailSlip)
            m_services.mailSlip(this, Email, outcome.fileName);
    } else if (m_services.openFile) {
        m_services.openFile(QDir(queries::SlipFolder(App().AppDir)).filePath(outcome.fileName));
    }
    // This is emitted whatever the end, failures included.
    emit boletoFinished();
}

void TfrmConsultaDocumentos::closeEvent(QCloseEvent* event)
{
    // A slip being fetched keeps the window.
    if (Fetching())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

bool TfrmConsultaDocumentos::eventFilter(QObject* watched, QEvent* event)
{
    // Escape only closes the window when Fechar is enabled, so it is ignored during a fetch. When
    // it does close the window, the key is consumed.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        m_fechar->isEnabled()) {
        m_fechar->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
