/*
 * Imports a customer's conversion pairs from a semicolon-separated text file in two steps.
 * Choosing a file reads and validates its lines synchronously into m_reading; accepted rows and
 * rejected lines fill two grids. Confirm sends the accepted rows to the server in a background
 * task with a progress bar and closes the dialog when everything went in. The four
 * character-removal options are loaded from Config.ini on each show and saved on every click.
 * m_busyMark blocks re-entry, and setBusy derives the button states from it and from m_reading.
 */
#include "catalogue/ui/TfrmImportacao.h"

#include "catalogue/ItemImportReport.h"
#include "catalogue/ui/TfrmConsultaTabConvProdutoCliente.h"
#include "common/AppContext.h"
#include "common/BackgroundTask.h"
#include "common/Platform.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "store/LocalDatabase.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

using catalogue::ConversionImportRow;
using catalogue::RejectedLine;

namespace {

// Config.ini sits in the application directory taken from App().AppDir.
QString ConfigPath()
{
    return QDir(App().AppDir).filePath(QStringLiteral("Config.ini"));
}

// Mirrors the change job: connected false means only connectionFailure is filled.
struct ImportJob
{
    bool connected = false;
    int preferredServer = 0;
    QString connectionFailure;
    catalogue::ConversionImportResult result;
};

} // namespace

// Builds the widgets, grids, layout and connections; the dialog starts with no file and no rows.
TfrmImportacao::TfrmImportacao(store::Database& db, TClientModule& server,
                               const ConversionWindowServices& services, double customer, QWidget* parent)
    : QDialog(parent), m_db(db), m_server(server), m_services(services), m_customer(customer)
{
    setObjectName("TfrmImportacao");
    setWindowTitle(QString::fromUtf8("TABELA DE IMPORTAÇÃO DE CONVERSÃO DE PRODUTOS"));
    m_caminho = new QLineEdit(this);
    m_caminho->setObjectName("edCaminho");
    m_caminho->setReadOnly(true);
    m_arquivo = new QPushButton(QStringLiteral("..."), this);
    m_arquivo->setObjectName("btArquivo");
    m_arquivo->setToolTip(QStringLiteral("Selecionar arquivo"));
    m_arquivo->setFixedWidth(30);
    m_ponto = new QCheckBox(QStringLiteral("Remover Ponto (.)"), this);
    m_ponto->setObjectName("cbPonto");
    m_traco = new QCheckBox(QString::fromUtf8("Remover Traço (-)"), this);
    m_traco->setObjectName("cbTraco");
    m_barras = new QCheckBox(QStringLiteral("Remover Barras (/)"), this);
    m_barras->setObjectName("cbBarras");
    m_invertidas = new QCheckBox(QStringLiteral("Remover Barras  Invertida (\\)"), this);
    m_invertidas->setObjectName("cbInvertidas");

    // Accepted lines, numbered by their line in the file.
    m_linhasModel = new RowTableModel<ConversionImportRow>(
        {{.title = QStringLiteral("Linha"),
          .name = "LINHA",
          .field = [](const ConversionImportRow& r) -> QVariant { return r.LINHA; },
          .alignment = Qt::AlignRight | Qt::AlignVCenter},
         {.title = QString::fromUtf8("Código Produto"),
          .name = "CODPROD",
          .field = [](const ConversionImportRow& r) -> QVariant { return r.CODPROD; }},
         {.title = QString::fromUtf8("Código Cliente"),
          .name = "CODPRODCLIN",
          .field = [](const ConversionImportRow& r) -> QVariant { return r.CODPRODCLIN; }}},
        this);
    // Rejected lines, with the error and the file each came from.
    m_errosModel = new RowTableModel<RejectedLine>(
        {{.title = QStringLiteral("Linha"),
          .name = "LINHA",
          .field = [](const RejectedLine& r) -> QVariant { return r.linha; },
          .alignment = Qt::AlignRight | Qt::AlignVCenter},
         {.title = QStringLiteral("Erro"),
          .name = "ERRO",
          .field = [](const RejectedLine& r) -> QVariant { return r.erro; }},
         {.title = QStringLiteral("Arquivo"),
          .name = "ARQUIVO",
          .field = [](const RejectedLine& r) -> QVariant { return r.arquivo; }}},
        this);
    // The first column of both grids holds a line number, so it is narrow.
    const auto grid = [this](const char* name, QAbstractItemModel* model) {
        auto* g = new QTableView(this);
        g->setObjectName(name);
        g->setModel(model);
        SetUpResultGrid(g);
        g->setColumnWidth(0, 60);
        g->horizontalHeader()->setStretchLastSection(true);
        return g;
    };
    m_linhas = grid("dbgImportacao", m_linhasModel);
    m_linhas->setColumnWidth(1, 160);
    m_erros = grid("dbgErros", m_errosModel);
    m_erros->setColumnWidth(1, 300);

    m_fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_fechar->setObjectName("btFechar");
    m_imprimir = new QPushButton(QStringLiteral("&Imprimir Lista de  Erros"), this);
    m_imprimir->setObjectName("btImprimir");
    m_confirmar = new QPushButton(QString::fromUtf8("&Confirmar  Importação"), this);
    m_confirmar->setObjectName("btConfirmar");
    m_progresso = new QProgressBar(this);
    m_progresso->setObjectName("pbImportacao");
    m_progresso->setVisible(false);
    m_aguarde = new QLabel(this);
    m_aguarde->setObjectName("lbAguarde");
    m_aguarde->setVisible(false);

    auto* path = new QHBoxLayout;
    path->addWidget(new QLabel(QStringLiteral("Caminho :"), this));
    path->addWidget(m_caminho, 1);
    path->addWidget(m_arquivo);

    auto* options = new QGroupBox(QStringLiteral("Remover Caracteres"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    for (QCheckBox* box : {m_ponto, m_traco, m_barras, m_invertidas})
        optionsLayout->addWidget(box);
    auto* example = new QGroupBox(QStringLiteral("Exemplo de arquivo para importação"), this);
    auto* exampleLayout = new QVBoxLayout(example);
    for (const char* line :
         {"O arquivo precisa ser do tipo texto  (*.txt) e separado por ; (Ponto e Vírgula) e ",
          "deve contém as seguintes informações.", "Exemplo  : (Código Produto ;Código Conversão)",
          "Código do Produto sempre a Esquerda", "Código Conversão sempre a Direita",
          "Exemplo prático: CODPR2222;CODPRVER30"})
        exampleLayout->addWidget(new QLabel(QString::fromUtf8(line), example));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(options);
    boxes->addWidget(example, 1);

    auto* grids = new QHBoxLayout;
    grids->addWidget(m_linhas, 2);
    grids->addWidget(m_erros, 3);

    auto* foot = new QHBoxLayout;
    foot->addWidget(m_aguarde);
    foot->addWidget(m_progresso, 1);
    foot->addStretch(1);
    foot->addWidget(m_confirmar);
    foot->addWidget(m_imprimir);
    foot->addWidget(m_fechar);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(path);
    layout->addLayout(boxes);
    layout->addLayout(grids, 1);
    layout->addLayout(foot);
    // Aims for 1000x600 but stays inside the screen's available area minus a margin, for example
    // 1000x600 on 1280x720 and 884x600 on 900x700.
    resize(QSize(1000, 600).boundedTo(screen()->availableGeometry().size() - QSize(16, 40)));

    const QList<QWidget*> chain{m_arquivo, m_ponto, m_traco,     m_barras,   m_invertidas,
                                m_linhas,  m_erros, m_confirmar, m_imprimir, m_fechar};
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    connect(m_arquivo, &QPushButton::clicked, this, &TfrmImportacao::btArquivoClick);
    connect(m_confirmar, &QPushButton::clicked, this, &TfrmImportacao::btConfirmarClick);
    connect(m_imprimir, &QPushButton::clicked, this, &TfrmImportacao::btImprimirClick);
    // Close goes through the reject override, so it, like Esc, does nothing while busy.
    connect(m_fechar, &QPushButton::clicked, this, &TfrmImportacao::reject);
    // Each click saves all four options at once.
    for (QCheckBox* box : {m_ponto, m_traco, m_barras, m_invertidas})
        connect(box, &QCheckBox::clicked, this, &TfrmImportacao::saveOptions);
    // No reading yet, so Confirm and Print start disabled.
    setBusy(false);
}

TfrmImportacao::~TfrmImportacao() = default;

// The saved options replace the checkbox states each time the dialog is shown.
void TfrmImportacao::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const catalogue::ImportSettings settings = catalogue::ImportSettings::Read(ConfigPath());
    m_ponto->setChecked(settings.ponto);
    m_traco->setChecked(settings.traco);
    m_barras->setChecked(settings.barras);
    m_invertidas->setChecked(settings.invertidas);
    m_arquivo->setFocus();
}

// Reads the current settings first and changes only the four flags before writing them back.
void TfrmImportacao::saveOptions()
{
    catalogue::ImportSettings settings = catalogue::ImportSettings::Read(ConfigPath());
    settings.ponto = m_ponto->isChecked();
    settings.traco = m_traco->isChecked();
    settings.barras = m_barras->isChecked();
    settings.invertidas = m_invertidas->isChecked();
    settings.write(ConfigPath());
}

// Confirm needs accepted rows and Print needs rejected lines; all four buttons are off while busy.
void TfrmImportacao::setBusy(bool busy)
{
    m_busyMark = busy;
    m_fechar->setEnabled(!busy);
    m_arquivo->setEnabled(!busy);
    m_confirmar->setEnabled(!busy && !m_reading.rows.empty());
    m_imprimir->setEnabled(!busy && !m_reading.errors.isEmpty());
}

// The errors are copied into a vector for the model; the first accepted row becomes current.
void TfrmImportacao::showReading()
{
    m_linhasModel->setRows(m_reading.rows);
    m_errosModel->setRows(std::vector<RejectedLine>(m_reading.errors.begin(), m_reading.errors.end()));
    if (m_linhasModel->rowCount() > 0)
        m_linhas->setCurrentIndex(m_linhasModel->index(0, 0));
}

// Clears any earlier reading before asking for a file, so a failed or cancelled choice leaves
// nothing to confirm.
void TfrmImportacao::btArquivoClick()
{
    if (m_busyMark)
        return;
    setBusy(true);
    m_caminho->clear();
    m_path.clear();
    m_reading = {};
    showReading();
    const QString chosen = m_services.chooseFile ? m_services.chooseFile(this) : QString();
    QStringList lines;
    QString error;
    // A file that cannot be read shows the reader's error and ends with empty grids.
    if (!chosen.isEmpty() && !catalogue::ReadTextLines(chosen, &lines, &error)) {
        ShowMessage(MessageKind::Error, error, DialogButton::Ok, this);
        setBusy(false);
        return;
    }
    if (!chosen.isEmpty()) {
        m_path = QDir::toNativeSeparators(chosen);
        m_caminho->setText(m_path);
    }
    // Validation uses the checkbox states at this moment, not the saved file.
    catalogue::ImportSettings settings;
    settings.ponto = m_ponto->isChecked();
    settings.traco = m_traco->isChecked();
    settings.barras = m_barras->isChecked();
    settings.invertidas = m_invertidas->isChecked();
    if (!chosen.isEmpty()) {
        m_aguarde->setText(QStringLiteral("Validando os produtos..."));
        m_aguarde->setVisible(true);
        // The bar counts lines, for example 0 to 250 for a 250-line file, and the callback reports
        // the line being validated.
        m_progresso->setRange(0, int(lines.size()));
        m_progresso->setVisible(true);
        m_reading = catalogue::ReadConversionLines(m_db, lines, m_path, settings,
                                                   [this](int line) { m_progresso->setValue(line); });
        m_aguarde->setVisible(false);
        m_progresso->setVisible(false);
    }
    // Cancelling the file choice also ends here with the empty-file message.
    if (chosen.isEmpty() || m_reading.emptyFile) {
        m_reading = {};
        ShowMessage(MessageKind::Information, QString::fromUtf8("Arquivo está vazio."), DialogButton::Ok,
                    this);
        setBusy(false);
        return;
    }
    showReading();
    setBusy(false);
}

// Ignored while busy or with no accepted rows; without internet the dialog stays as it is.
void TfrmImportacao::btConfirmarClick()
{
    if (m_busyMark || m_reading.rows.empty())
        return;
    setBusy(true);
    if (!IsInternetConnected()) {
        ShowMessage(
            MessageKind::Error,
            QString::fromUtf8(
                "Necessário conexão com a internet para Importar a conversão a conversão de Produtos."),
            DialogButton::Ok, this);
        setBusy(false);
        return;
    }
    m_aguarde->setText(QStringLiteral("Aguarde a importação de  produtos..."));
    m_aguarde->setVisible(true);
    m_progresso->setRange(0, int(m_reading.rows.size()));
    m_progresso->setValue(0);
    m_progresso->setVisible(true);
    m_task = StartBackgroundTask(
        this,
        [&server = m_server, path = m_db.path(), app = App(), customer = m_customer, rows = m_reading.rows,
         bar = QPointer<QProgressBar>(m_progresso)](TaskControl& control) {
            ImportJob job;
            job.preferredServer = app.PreferredServer;
            job.connected = server.Connect(job.preferredServer);
            // A failed connection returns with only the failure text.
            if (!job.connected) {
                job.connectionFailure = server.ConnectionFailureText();
                return job;
            }
            store::Database db = store::OpenConnection(path);
            job.result = catalogue::ImportConversions(
                db, catalogue::ServerConversionCall(server.GetSMClient(), app.SystemType.NomeLongo), customer,
                rows, [&control, bar](int done) {
                    // Progress is handed to control.post rather than set from the worker; the
                    // QPointer check skips it once the bar no longer exists.
                    control.post([bar, done] {
                        if (bar)
                            bar->setValue(done);
                    });
                });
            return job;
        },
        [this](TaskOutcome<ImportJob> outcome) {
            m_task = nullptr;
            m_aguarde->setVisible(false);
            m_progresso->setVisible(false);
            // A task with no value gets the generic failure message followed by the task's error.
            ImportJob job = outcome.value.value_or(ImportJob());
            bool closeNow = false;
            if (!outcome.value) {
                m_lastMessage =
                    QString::fromUtf8("Não foi Possível Importar a conversão a conversão de Produtos. ") +
                    outcome.error;
                ShowMessage(MessageKind::Information, m_lastMessage, DialogButton::Ok, this);
            } else if (!job.connected) {
                m_lastMessage = job.connectionFailure;
                ShowMessage(MessageKind::Information, m_lastMessage, DialogButton::Ok, this);
            } else {
                App().PreferredServer = job.preferredServer;
                m_lastMessage = job.result.message();
                // For example, 10 rows with 0 refused and 0 failed give an information message,
                // while any refusal or failure gives a warning.
                const bool all = job.result.refused == 0 && job.result.failed == 0;
                ShowMessage(all ? MessageKind::Information : MessageKind::Warning, m_lastMessage,
                            DialogButton::Ok, this);
                // Sent rows are dropped so Confirm goes off; the rejected lines stay for printing.
                m_reading.rows.clear();
                showReading();
                // The dialog closes itself only when every row went in and the file had no
                // rejected lines.
                closeNow = all && m_reading.errors.isEmpty();
            }
            setBusy(false);
            emit importFinished();
            if (closeNow)
                accept();
        });
}

// Builds the error report from the rejected lines, the file path and the company data in App(),
// hands it to the preview service and restores the current error row afterwards.
void TfrmImportacao::btImprimirClick()
{
    if (m_busyMark || m_reading.errors.isEmpty())
        return;
    const QModelIndex keep = m_erros->currentIndex();
    const reports::ReportDocument document =
        catalogue::ImportErrorsReport(m_reading.errors, m_path, reports::ReportCompany::FromApp(App()));
    if (m_services.preview)
        m_services.preview(document, this);
    m_erros->setCurrentIndex(keep);
}

// Close, Esc and the title-bar close all end here, so none of them closes the dialog while a file
// is read or an import runs.
void TfrmImportacao::reject()
{
    if (m_busyMark)
        return;
    QDialog::reject();
}
