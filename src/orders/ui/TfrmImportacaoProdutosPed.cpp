/*
 * Reads a product list file, checks each line and shows the accepted and refused lines before
 * anything is handed on. The constructor restores the character-removal boxes and the search key
 * from the settings file. The file button clears the grids and calls CarregaArquivo, which fills
 * m_reading through ReadImportLines and mirrors it into the two row models. Confirmation passes
 * the accepted lines to onConfirmar (order mode) or onPromocao (promotion mode). While
 * m_qualBotaoClick names a running action, updateButtons disables every button, and both Escape
 * and done() are ignored, so the window cannot close in the middle of an action.
 */
#include "TfrmImportacaoProdutosPed.h"

#include "TfrmCadastroPedidos.h"
#include "catalogue/ItemImportReport.h"
#include "common/AppContext.h"
#include "common/ui/BusyCursor.h"
#include "common/ui/Forms.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "reports/ui/ReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

using namespace catalogue;

namespace {

// Both grids start with single selection and alternating rows, and their last column stretches to
// fill the width; the caller may turn the stretching off again.
QTableView* makeGrid(const QString& name, QAbstractItemModel* model, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    SetUpResultGrid(grid, {.rowHeight = 20, .singleSelection = true, .alternatingRows = true});
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

} // namespace

TfrmImportacaoProdutosPed::TfrmImportacaoProdutosPed(store::Database& db, ImportMode mode, qint64 cliente,
                                                     const QString& origem, const QString& settingsFile,
                                                     QWidget* parent)
    : QDialog(parent), m_db(db), m_mode(mode), m_cliente(cliente), m_origem(origem),
      m_settingsFile(settingsFile)
{
    setObjectName("frmImportacaoProdutosPed");
    // Promotion mode changes three things: the title, the file example, and which columns the
    // accepted grid shows (quantity and order item are hidden).
    const bool promotion = mode == ImportMode::ItemPromocao;
    setWindowTitle(promotion ? QStringLiteral("Importação itens promoção")
                             : QStringLiteral("TABELA DE IMPORTAÇÃO DE PRODUTOS NO  PEDIDO"));
    resize(790, 600);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle(), this);
    title->setObjectName("lbTitulo");
    title->setStyleSheet("font-weight: bold; font-size: 11pt;");
    layout->addWidget(title);

    const QString example =
        promotion
            ? QStringLiteral("O arquivo precisa ser do tipo texto  (*.txt) e deve contém as seguintes "
                             "informações:\nCódigo Produto\nExemplo prático: CODPR2222")
            : QStringLiteral("O arquivo precisa ser do tipo texto  (*.txt) e separado por ; (Ponto\ne "
                             "Vírgula) contendo as seguintes informações:\nCódigo Produto ; Quantidade; "
                             "Item Pedido\nExemplo prático: CODPR2222;30;1");
    auto* lbExemplo = new QLabel(example, this);
    lbExemplo->setObjectName("lbExemplo");
    lbExemplo->setStyleSheet("color: rgb(0,0,128);");

    // Read once here only to set the controls. After that, each box click writes the settings
    // through saveCharacterSettings, and the search key is written in done().
    const ImportSettings settings = ImportSettings::Read(m_settingsFile);
    auto* characters = new QGroupBox(QStringLiteral("Remover Caracteres"), this);
    auto* charLayout = new QVBoxLayout(characters);
    auto check = [characters, charLayout](const QString& text, const QString& name, bool on) {
        auto* box = new QCheckBox(text, characters);
        box->setObjectName(name);
        box->setChecked(on);
        charLayout->addWidget(box);
        return box;
    };
    ckPonto = check(QStringLiteral("Remover Ponto (.)"), "ckPonto", settings.ponto);
    ckTraco = check(QStringLiteral("Remover Traço (-)"), "ckTraco", settings.traco);
    ckBarras = check(QStringLiteral("Remover Barras (/)"), "ckBarras", settings.barras);
    ckInvertidas =
        check(QStringLiteral("Remover Barras  Invertida (\\)"), "ckInvertidas", settings.invertidas);
    // clicked, unlike toggled, is not emitted by the setChecked calls above, so restoring the
    // boxes does not rewrite the file.
    for (QCheckBox* box : {ckPonto, ckTraco, ckBarras, ckInvertidas})
        connect(box, &QCheckBox::clicked, this, &TfrmImportacaoProdutosPed::saveCharacterSettings);
    auto* key = new QGroupBox(QStringLiteral("Achar produto por"), this);
    auto* keyLayout = new QVBoxLayout(key);
    cbChave = new QComboBox(key);
    cbChave->setObjectName("cbChave");
    cbChave->addItems({QStringLiteral("Código"), QStringLiteral("Referência")});
    cbChave->setCurrentIndex(settings.chave);
    keyLayout->addWidget(cbChave);
    keyLayout->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(lbExemplo, 1);
    top->addWidget(characters);
    top->addWidget(key);
    layout->addLayout(top);

    auto* path = new QHBoxLayout;
    path->addWidget(new QLabel(QStringLiteral("Caminho :"), this));
    edCaminho = new QLineEdit(this);
    edCaminho->setObjectName("edCaminho");
    edCaminho->setReadOnly(true);
    path->addWidget(edCaminho, 1);
    btArquivo = MakeButton(this, QStringLiteral("..."), "btArquivo");
    btArquivo->setFixedWidth(32);
    path->addWidget(btArquivo);
    layout->addLayout(path);

    // Column order matters: fitColumns and the setColumnHidden calls below refer to these columns
    // by index (2 is Quantidade, 3 is Item Pedido). Quantities are shown with two decimals.
    m_accepted = new RowTableModel<AcceptedLine>(
        {{.title = "Linha", .field = [](const AcceptedLine& l) -> QVariant { return l.linha; }},
         {.title = "Código Produto", .field = [](const AcceptedLine& l) -> QVariant { return l.codigo; }},
         {.title = "Quantidade",
          .field = [](const AcceptedLine& l) -> QVariant { return l.saldo; },
          .format = DecimalText(2),
          .alignment = Qt::AlignRight | Qt::AlignVCenter},
         {.title = "Item Pedido",
          .field = [](const AcceptedLine& l) -> QVariant { return l.itemPedido; },
          .alignment = Qt::AlignRight | Qt::AlignVCenter}},
        this);
    m_rejected = new RowTableModel<RejectedLine>(
        {{.title = "Linha", .field = [](const RejectedLine& l) -> QVariant { return l.linha; }},
         {.title = "Erro", .field = [](const RejectedLine& l) -> QVariant { return l.erro; }},
         {.title = "Arquivo", .field = [](const RejectedLine& l) -> QVariant { return l.arquivo; }}},
        this);
    dbgImportacao = makeGrid("dbgImportacao", m_accepted, this);
    dbgImportacao->setColumnHidden(2, promotion);
    dbgImportacao->setColumnHidden(3, promotion);
    // Only the accepted grid stops stretching, so its last column keeps its own width. The refused
    // grid keeps "Arquivo" stretched across the remaining space.
    dbgImportacao->horizontalHeader()->setStretchLastSection(false);
    dbgErros = makeGrid("dbgErros", m_rejected, this);
    // The models are still empty here, so the columns are sized to their titles only.
    fitColumns();
    // One above the other, each as wide as the window: a refusal's reason is read whole.
    layout->addWidget(new QLabel(QStringLiteral("Linhas aceitas"), this));
    layout->addWidget(dbgImportacao, 1);
    layout->addWidget(new QLabel(QStringLiteral("Linhas recusadas"), this));
    layout->addWidget(dbgErros, 1);

    lbStatus = new QLabel(this);
    lbStatus->setObjectName("lbStatus");
    lbStatus->setStyleSheet("background: yellow; padding: 2px; font-weight: bold;");
    lbStatus->hide();
    pbProgresso = new QProgressBar(this);
    pbProgresso->setObjectName("pbProgresso");
    pbProgresso->setValue(0);
    auto* progress = new QHBoxLayout;
    progress->addWidget(lbStatus);
    progress->addWidget(pbProgresso, 1);
    layout->addLayout(progress);

    btConfirmar = MakeButton(this, QStringLiteral("&Confirmar  Importação"), "btConfirmar");
    btImprimir = MakeButton(this, QStringLiteral("&Imprimir Lista de  Erros"), "btImprimir");
    btFechar = MakeButton(this, QStringLiteral("&Fechar"), "btFechar");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btConfirmar);
    buttons->addWidget(btImprimir);
    buttons->addStretch();
    buttons->addWidget(btFechar);
    layout->addLayout(buttons);

    connect(btArquivo, &QPushButton::clicked, this, &TfrmImportacaoProdutosPed::btArquivoClick);
    connect(btConfirmar, &QPushButton::clicked, this, &TfrmImportacaoProdutosPed::btConfirmarClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfrmImportacaoProdutosPed::btImprimirClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    // Nothing has been read yet, so only the file button and "&Fechar" start enabled.
    updateButtons();
}

TfrmImportacaoProdutosPed::~TfrmImportacaoProdutosPed() = default;

const QList<AcceptedLine>& TfrmImportacaoProdutosPed::Aceitos() const
{
    return m_reading.accepted;
}

const QList<RejectedLine>& TfrmImportacaoProdutosPed::Rejeitados() const
{
    return m_reading.rejected;
}

// The condition column + 1 < count leaves the last column out of the resizing. In the accepted
// grid that is Item Pedido; in the refused grid it is Arquivo, which stretches instead.
void TfrmImportacaoProdutosPed::fitColumns()
{
    // Every column as wide as its title and the texts shown, the file's path last.
    for (QTableView* grid : {dbgImportacao, dbgErros})
        for (int column = 0; column + 1 < grid->model()->columnCount(); ++column)
            grid->resizeColumnToContents(column);
}

// The file is re-read first so that the stored search key is kept as it is; only the four box
// fields are replaced.
void TfrmImportacaoProdutosPed::saveCharacterSettings()
{
    ImportSettings settings = ImportSettings::Read(m_settingsFile);
    settings.ponto = ckPonto->isChecked();
    settings.traco = ckTraco->isChecked();
    settings.barras = ckBarras->isChecked();
    settings.invertidas = ckInvertidas->isChecked();
    settings.write(m_settingsFile);
}

void TfrmImportacaoProdutosPed::setStatus(const QString& text)
{
    lbStatus->setText(text);
    lbStatus->setVisible(!text.isEmpty());
}

// Idle means no action is marked as running. The file button also stays off once an import has
// gone through (m_jaImportado), so a second file cannot be loaded into the same window.
void TfrmImportacaoProdutosPed::updateButtons()
{
    const bool idle = m_qualBotaoClick.isEmpty();
    btConfirmar->setEnabled(idle && !m_reading.accepted.isEmpty());
    btImprimir->setEnabled(idle && !m_reading.rejected.isEmpty());
    btArquivo->setEnabled(idle && !m_jaImportado);
    btFechar->setEnabled(idle);
}

// Everything is cleared before the dialog opens, so cancelling the dialog leaves the window empty
// rather than showing the previous file.
void TfrmImportacaoProdutosPed::btArquivoClick()
{
    edCaminho->clear();
    m_reading = {};
    m_accepted->setRows({});
    m_rejected->setRows({});
    updateButtons();
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Selecione o arquivo para importação."), QString(),
                                     QStringLiteral("Texto (*.txt);;CSV (*.csv)"));
    if (!path.isEmpty())
        CarregaArquivo(path);
}

// The two early failures return before the running mark is set, so the buttons come back at once.
// A database error while validating still reaches the end: m_reading is emptied, the grids show
// nothing, and the result is true.
bool TfrmImportacaoProdutosPed::CarregaArquivo(const QString& path)
{
    m_reading = {};
    m_accepted->setRows({});
    m_rejected->setRows({});
    edCaminho->setText(path);
    QStringList lines;
    QString error;
    if (!ReadTextLines(path, &lines, &error)) {
        ShowMessage(MessageKind::Error, QStringLiteral("Não foi possível ler o arquivo: ") + error,
                    DialogButton::Ok, this);
        updateButtons();
        return false;
    }
    if (lines.isEmpty()) {
        ShowMessage(MessageKind::Information, QStringLiteral("Arquivo está vazio."), DialogButton::Ok, this);
        updateButtons();
        return false;
    }
    m_qualBotaoClick = btArquivo->objectName();
    updateButtons();
    pbProgresso->setRange(0, int(lines.size()));
    setStatus(QStringLiteral("Carregando e Validando arquivo..."));
    BusyCursor busy(this);
    // The rules come from the controls as they are now, not from the settings file, so a search
    // key changed but not yet saved applies to this reading.
    ImportSettings settings;
    settings.ponto = ckPonto->isChecked();
    settings.traco = ckTraco->isChecked();
    settings.barras = ckBarras->isChecked();
    settings.invertidas = ckInvertidas->isChecked();
    settings.chave = cbChave->currentIndex();
    try {
        m_reading = ReadImportLines(m_db, lines, path, m_mode, settings, m_cliente, [this](int line) {
            pbProgresso->setValue(line);
            // Deliberate: repaints the bar between lines read on this thread's connection; input
            // waits (ExcludeUserInputEvents).
            if (line % 200 == 0)
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const store::DbError& e) {
        m_reading = {};
        // The busy cursor is paused around the message so the user gets a normal pointer to answer
        // it, then resumed for the rest of the loading.
        busy.pause();
        ShowMessage(MessageKind::Error, QStringLiteral("Erro ao validar o arquivo: ") + e.message(),
                    DialogButton::Ok, this);
        busy.resume();
    }
    busy.pause();
    // The row models take std::vector, so the lists are copied into vectors here.
    m_accepted->setRows(std::vector<AcceptedLine>(m_reading.accepted.begin(), m_reading.accepted.end()));
    m_rejected->setRows(std::vector<RejectedLine>(m_reading.rejected.begin(), m_reading.rejected.end()));
    fitColumns();
    if (m_accepted->rowCount() > 0)
        dbgImportacao->setCurrentIndex(m_accepted->index(0, 0));
    pbProgresso->setValue(0);
    setStatus({});
    m_qualBotaoClick.clear();
    updateButtons();
    return true;
}

// The guard also rejects a second click while any action is running.
void TfrmImportacaoProdutosPed::btConfirmarClick()
{
    if (m_reading.accepted.isEmpty() || !m_qualBotaoClick.isEmpty())
        return;
    m_qualBotaoClick = btConfirmar->objectName();
    updateButtons();
    if (m_mode == ImportMode::ItemPromocao) {
        // A stable sort by file line: lines that share a line number keep their reading order.
        QList<AcceptedLine> lines = m_reading.accepted;
        std::stable_sort(lines.begin(), lines.end(),
                         [](const AcceptedLine& a, const AcceptedLine& b) { return a.linha < b.linha; });
        if (onPromocao)
            onPromocao(lines);
    } else if (onConfirmar) {
        setStatus(QStringLiteral("Carregando Itens do Pedido..."));
        pbProgresso->setRange(0, int(m_reading.accepted.size()));
        const ImportIntoOrderResult result = onConfirmar(m_reading.accepted, [this](int done) {
            pbProgresso->setValue(done);
            // Deliberate: the lines go into the order window's own connection and rows on this
            // thread; this only repaints the bar, input waits (ExcludeUserInputEvents).
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        setStatus({});
        // Success only when every accepted line reached the order.
        const bool complete = result.refusal.isEmpty() && result.failures.isEmpty();
        ShowMessage(complete ? MessageKind::Information : MessageKind::Error, result.summary(),
                    DialogButton::Ok, this);
        if (!result.refusal.isEmpty()) {
            m_qualBotaoClick.clear();
            updateButtons();
            return; // nothing went in: the lines stay for another try
        }
    }
    // Reached after a promotion hand-off, after an import without a refusal (even one with
    // failures), or in order mode with no onConfirmar set. The mark must be cleared before
    // accept(), since done() ignores the call while it is set.
    m_jaImportado = true;
    m_qualBotaoClick.clear();
    accept();
}

// The refusals carry their own file path, so the first one's path is used; edCaminho's text is
// used only when the list is empty.
reports::ReportDocument TfrmImportacaoProdutosPed::ListaDeErros() const
{
    const QString path =
        m_reading.rejected.isEmpty() ? edCaminho->text() : m_reading.rejected.first().arquivo;
    return ImportErrorsReport(m_reading.rejected, path, reports::ReportCompany::FromApp(App()));
}

void TfrmImportacaoProdutosPed::btImprimirClick()
{
    if (m_reading.rejected.isEmpty())
        return;
    // Marked as running for the whole preview, so the dialog cannot be closed or started on
    // another action underneath it.
    m_qualBotaoClick = btImprimir->objectName();
    updateButtons();
    reports::PreviewReport(ListaDeErros(), this);
    m_qualBotaoClick.clear();
    updateButtons();
}

// Escape is swallowed only while an action runs. Otherwise QDialog handles it, which rejects the
// dialog.
void TfrmImportacaoProdutosPed::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !m_qualBotaoClick.isEmpty())
        return;
    QDialog::keyPressEvent(event);
}

// m_posicionado limits the placement to the first show. Without posicao set, the window system
// places the window.
void TfrmImportacaoProdutosPed::showEvent(QShowEvent* event)
{
    // Placed as it shows: its final size and the window system's frame around it are known then.
    if (posicao && !m_posicionado) {
        m_posicionado = true;
        PlaceWindow(this, posicao(frameGeometry().size()));
    }
    QDialog::showEvent(event);
}

// This override is the single gate for accept, reject and closing. Before closing, it re-reads the
// settings so the box fields stay as stored and only the search key is written.
void TfrmImportacaoProdutosPed::done(int result)
{
    if (!m_qualBotaoClick.isEmpty())
        return; // an action is running: the window stays
    ImportSettings settings = ImportSettings::Read(m_settingsFile);
    settings.chave = cbChave->currentIndex();
    settings.write(m_settingsFile);
    QDialog::done(result);
}

// For example, with the consultation window's frame at (100, 50) the result is (500, 114). In
// entry mode, with the bar's bottom at y 700 and a frame 600 tall, y becomes 100.
QPoint PosicaoImportacao(const TfrmCadastroPedidos& order, QSize frame)
{
    QPoint at;
    if (order.objectName() == QLatin1String("TfrmCadastroPedidosConsulta")) {
        at = order.frameGeometry().topLeft() + QPoint(400, 64);
    } else {
        // The action bar's last row holds "&Fechar", which is never hidden.
        const auto* fechar = order.findChild<const QWidget*>(QStringLiteral("btFechar"));
        // The button's bottom edge, mapped to screen coordinates, is the bar's bottom. If the
        // button is not found, the order window's own bottom edge is used instead.
        const int barBottom = fechar ? fechar->mapToGlobal(QPoint(0, fechar->height())).y()
                                     : order.mapToGlobal(QPoint(0, order.height())).y();
        at = QPoint(order.window()->frameGeometry().left() + 570, barBottom - frame.height());
    }
    // The title bar stays on the screen, where the window can be taken and moved.
    if (const QScreen* screen = order.screen())
        at.setY(std::max(at.y(), screen->availableGeometry().top()));
    return at;
}

// A customer code that is not a number is passed as 0. exec() blocks until the window closes, so
// the lambdas below capture order by reference while it is still alive.
void AbreImportacaoItens(store::Database& db, TfrmCadastroPedidos& order)
{
    bool ok = false;
    const qint64 customer = order.CodigoCliente().toLongLong(&ok);
    const bool consulta = order.objectName() == QLatin1String("TfrmCadastroPedidosConsulta");
    TfrmImportacaoProdutosPed dialog(db, ImportMode::ItemPedido, ok ? customer : 0,
                                     consulta ? QStringLiteral("Consulta") : QStringLiteral("Digitacao"),
                                     App().SettingsPath(), &order);
    dialog.onConfirmar = [&order](const QList<AcceptedLine>& lines,
                                  const std::function<void(int)>& progress) {
        return order.ImportaItens(lines, progress);
    };
    dialog.posicao = [&order](QSize frame) { return PosicaoImportacao(order, frame); };
    dialog.exec();
}
