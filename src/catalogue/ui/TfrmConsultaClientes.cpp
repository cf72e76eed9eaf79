/*
 * Customer search screen. The filter boxes fill a CustomerFilters, which BuildCustomerSearch turns
 * into a query using the seller restriction and the date the window was built; LoadCustomerList's
 * rows then fill a RowTableModel shown in the grid. Moving to a row fills the detail panel from
 * kDetail, loads that customer's notes into an editable box and re-evaluates the buttons. Actions
 * owned by other screens (new order, order status, open titles, scheduling, appointments) run
 * through callbacks set with SetHandOffs, and reports go to a viewer that defaults to
 * reports::PreviewReport. Editing any filter calls discardResult, which empties the grid, so no
 * old result stays on screen after a filter changes. m_carregandoDados is set while the code
 * itself changes the notes text, so those changes do not enable saving.
 */
#include "catalogue/ui/TfrmConsultaClientes.h"

#include "catalogue/CustomerReports.h"
#include "catalogue/ui/TfrmInfoCliente.h"
#include "common/AppContext.h"
#include "common/Numbers.h"
#include "common/ui/BusyCursor.h"
#include "common/ui/EditFields.h"
#include "common/ui/Forms.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "reports/ui/ReportPreview.h"
#include "store/Database.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Tooltip for buttons whose hand-off callback is not set.
const char* const kNotAvailableHint = "Disponível em uma próxima versão";
// Input masks that setDocumentKind puts on the document box: the first for "Jurídica", the second
// for "Física".
const char* const kCnpjMask = ">nn.nnn.nnn/nnnn-00";
const char* const kCpfMask = "000.000.000-00";

// The detail panel: caption, label name, value of the current customer.
struct DetailField
{
    const char* caption;
    const char* name;
    QString (*value)(const CustomerListRow&);
};

// A missing value gives empty text. A present one goes through FormatNumber with 2 decimals.
QString Money(const std::optional<double>& value)
{
    return value ? FormatNumber(2, true, false, *value) : QString();
}

// The order here is the order of the detail panel. Entry i is shown in m_detail[i + 1] and in grid
// row i + 1, because row 0 is the code, which is built separately. Adding an entry adds its
// caption and value label with no other change.
const DetailField kDetail[] = {
    {"Razão Social:", "lbRazao", [](const CustomerListRow& r) { return r.RAZAO; }},
    {"Fantasia:", "lbFantasia", [](const CustomerListRow& r) { return r.FANTASIA; }},
    {"Endereço:", "lbEndereco", [](const CustomerListRow& r) { return r.ENDERECO; }},
    {"Bairro:", "lbBairro", [](const CustomerListRow& r) { return r.BAIRRO; }},
    {"Cidade:", "lbCidade", [](const CustomerListRow& r) { return r.CIDADE; }},
    {"UF:", "lbUF", [](const CustomerListRow& r) { return r.ESTADO; }},
    {"CEP:", "lbCep", [](const CustomerListRow& r) { return r.CEP; }},
    {"CNPJ/CPF:", "lbCnpj", [](const CustomerListRow& r) { return r.CNPJ; }},
    {"IE:", "lbIE", [](const CustomerListRow& r) { return r.INSCRICAOESTADUAL; }},
    {"Fone 1:", "lbFone1", [](const CustomerListRow& r) { return r.TELEFONE1; }},
    {"Fone 2:", "lbFone2", [](const CustomerListRow& r) { return r.TELEFONE2; }},
    {"Fax:", "lbFax", [](const CustomerListRow& r) { return r.TELEFONE3; }},
    {"Email:", "lbEmail", [](const CustomerListRow& r) { return r.EMAIL; }},
    {"Contato:", "lbContato", [](const CustomerListRow& r) { return r.CONTATO; }},
    {"Fís/Jurídica:", "lbFisicaJuridica", [](const CustomerListRow& r) { return r.FISICAJURIDICA; }},
    {"Vendedor:", "lbVendedor", [](const CustomerListRow& r) { return r.VENDEDOR; }},
    {"Valor:", "lbValor", [](const CustomerListRow& r) { return Money(r.VALOR); }},
    {"Últ. Compra:", "lbUltimaCompra", [](const CustomerListRow& r) { return r.ULTIMACOMPRA; }},
};

// A missing value becomes a null QVariant, so the cell is blank instead of showing 0.
QVariant Optional(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

TfrmConsultaClientes::TfrmConsultaClientes(store::Database& db, QWidget* parent)
    : QWidget(parent), m_db(db), m_viewReport([](const reports::ReportDocument& document, QWidget* owner) {
          reports::PreviewReport(document, owner);
      }),
      m_today(QDate::currentDate())
{
    setObjectName("TfrmConsultaClientes");
    setWindowTitle(QStringLiteral("Consulta de Clientes"));
    // The four builders create every widget that the layout below places. discardResult, at the
    // end, needs the grid, the notes box and the buttons to exist already.
    buildFilters();
    buildGrid();
    buildDetail();
    buildButtons();

    SearchBox filters(this);
    filters.add(QStringLiteral("Código:"), m_codigo, 0, 0);
    filters.add(QStringLiteral("Razão Social:"), m_razao, 0, 2, 3);
    filters.add(QStringLiteral("Fantasia:"), m_fantasia, 1, 0);
    filters.add(QStringLiteral("Cidade:"), m_cidade, 1, 2);
    filters.add(QStringLiteral("Vendedor:"), m_vendedor, 1, 4);
    filters.add(QStringLiteral("Fís/Jurídica:"), m_fisicaJuridica, 2, 0);
    // This caption label is the one setDocumentKind retitles.
    filters.add(m_documentCaption, m_documento, 2, 2);
    filters.add(QStringLiteral("Dias Última Compra:"), m_dias, 2, 4);
    filters.addSearchButton(m_pesquisar);
    filters.grid()->setColumnStretch(3, 2);
    filters.grid()->setColumnStretch(5, 1);

    auto* detail = new QGroupBox(this);
    auto* detailGrid = new QGridLayout(detail);
    // Row 0 holds the code value and the Financeiro button. Rows 1 and after take their captions
    // from kDetail[i - 1], matching m_detail[i].
    detailGrid->addWidget(new QLabel(QStringLiteral("Código:"), this), 0, 0, Qt::AlignRight);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(m_detail.first().first);
    codeRow->addWidget(m_financeiro);
    codeRow->addStretch(1);
    detailGrid->addLayout(codeRow, 0, 1);
    for (int i = 1; i < m_detail.size(); ++i) {
        detailGrid->addWidget(new QLabel(QString::fromUtf8(kDetail[i - 1].caption), this), i, 0,
                              Qt::AlignRight);
        detailGrid->addWidget(m_detail[i].first, i, 1);
    }
    detailGrid->setColumnStretch(1, 1);
    auto* notesBox = new QGroupBox(QStringLiteral("Observações"), this);
    auto* notesLayout = new QVBoxLayout(notesBox);
    notesLayout->addWidget(m_observacoes);
    auto* side = new QVBoxLayout;
    side->addWidget(detail);
    side->addWidget(notesBox, 1);

    auto* list = new QVBoxLayout;
    list->addWidget(m_quantidade);
    list->addWidget(m_grid, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(list, 3);
    middle->addLayout(side, 1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_adicionarPedido, m_statusPedidos, m_dctosPendentes, m_agendar, m_agendamentos,
                           m_grafico, m_listaClientes, m_salvarObservacoes})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_fechar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filters.box());
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    InstallEnterMovesFocus(this);
    // The filter goes on every child that exists at this point, so PageDown and Esc work from any
    // of them. Widgets created later do not get it.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // Starts empty: no rows, the notes box read-only and the row-dependent buttons disabled.
    discardResult();
}

TfrmConsultaClientes::~TfrmConsultaClientes() = default;

void TfrmConsultaClientes::buildFilters()
{
    // Only textEdited, which is fired by user edits and not by setText, clears the current result.
    const auto edit = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        SetUpperCase(e);
        connect(e, &QLineEdit::textEdited, this, &TfrmConsultaClientes::discardResult);
        return e;
    };
    m_codigo = edit("edCodigo", 10);
    // Accepts from 0 to 10 digits, so an empty code is allowed.
    m_codigo->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,10}"), m_codigo));
    m_razao = edit("edRazao", 55);
    m_fantasia = edit("edFantasia", 30);
    m_cidade = edit("edCidade", 30);
    m_dias = edit("edDiasUltimaCompra", 6);
    m_dias->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,6}"), m_dias));
    m_documento = edit("edDocumento", 18);
    m_vendedor = new QComboBox(this);
    m_vendedor->setObjectName("cbVendedor");
    // activated fires only when the user picks an item, so filling the list in showEvent does not
    // discard anything.
    connect(m_vendedor, &QComboBox::activated, this, &TfrmConsultaClientes::discardResult);
    m_fisicaJuridica = new QComboBox(this);
    m_fisicaJuridica->setObjectName("cbFisicaJuridica");
    // Index 0, the empty item, means no person type; 1 is "Jurídica" and 2 is "Física".
    // setDocumentKind relies on these indexes.
    m_fisicaJuridica->addItems({QString(), QString::fromUtf8("Jurídica"), QString::fromUtf8("Física")});
    connect(m_fisicaJuridica, &QComboBox::currentIndexChanged, this, [this] {
        setDocumentKind();
        discardResult();
    });
    m_documentCaption = new QLabel(QStringLiteral("Outro:"), this);
    m_documentCaption->setObjectName("lbDocumento");
    m_pesquisar = new QPushButton(QStringLiteral("&Pesquisar Cliente"), this);
    m_pesquisar->setObjectName("btPesquisar");
    connect(m_pesquisar, &QPushButton::clicked, this, &TfrmConsultaClientes::btPesquisarClick);
}

void TfrmConsultaClientes::buildGrid()
{
    using Row = CustomerListRow;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // "Código" of a blocked customer (CONCEITO 'N') and "Em Aberto" with an overdue title are alerts;
    // "Em Aberto" with titles in time is bold on light green.
    m_model = new RowTableModel<Row>(
        {{.title = QStringLiteral("Código"),
          .name = "CODIGO",
          .field = [](const Row& r) -> QVariant { return r.CODIGO; },
          .style =
              [](const Row& r) {
                  // CONCEITO is trimmed, so "N " also marks the customer as blocked.
                  return r.CONCEITO.trimmed() == QLatin1String("N") ? AlertCell() : CellStyle();
              }},
         {.title = QStringLiteral("Razão"),
          .name = "RAZAO",
          .field = [](const Row& r) -> QVariant { return r.RAZAO; }},
         {.title = QStringLiteral("Em Aberto"),
          .name = "DOCUMENTOS",
          .field = [](const Row& r) -> QVariant { return r.DOCUMENTOS; },
          .alignment = right,
          .style =
              [](const Row& r) {
                  // Example: DOCUMENTOS 3 with ATRASADOS 1 gives the alert style, DOCUMENTOS 3
                  // with ATRASADOS 0 gives green, and DOCUMENTOS 0 gives no style whatever
                  // ATRASADOS holds.
                  if (r.DOCUMENTOS <= 0)
                      return CellStyle();
                  return r.ATRASADOS > 0 ? AlertCell() : CellStyle{QColor(206, 255, 206), {}, true};
              }},
         {.title = QStringLiteral("Valor em Aberto"),
          .name = "TOTALABERTO",
          .field = [](const Row& r) -> QVariant { return r.TOTALABERTO; },
          .format = DecimalText(2),
          .alignment = right},
         {.title = QStringLiteral("Limite Total"),
          .name = "LIMITE",
          .field = [](const Row& r) { return Optional(r.LIMITE); },
          .format = DecimalText(2),
          .alignment = right},
         {.title = QStringLiteral("Limite Disponível"),
          .name = "DISPONIVEL",
          .field = [](const Row& r) -> QVariant { return r.DISPONIVEL; },
          .format = DecimalText(2),
          .alignment = right},
         {.title = QStringLiteral("Última Compra"),
          .name = "ULTIMACOMPRA",
          .field = [](const Row& r) -> QVariant { return r.ULTIMACOMPRA; }},
         {.title = QStringLiteral("Valor"),
          .name = "VALOR",
          .field = [](const Row& r) { return Optional(r.VALOR); },
          .format = DecimalText(2),
          .alignment = right},
         {.title = QStringLiteral("Cidade"),
          .name = "CIDADE",
          .field = [](const Row& r) -> QVariant { return r.CIDADE; }},
         {.title = QStringLiteral("Fone"),
          .name = "TELEFONE1",
          .field = [](const Row& r) -> QVariant { return r.TELEFONE1; }},
         {.title = QStringLiteral("UF"),
          .name = "ESTADO",
          .field = [](const Row& r) -> QVariant { return r.ESTADO; }},
         {.title = QStringLiteral("E-mail"),
          .name = "EMAIL",
          .field = [](const Row& r) -> QVariant { return r.EMAIL; }}},
        this);
    m_model->setAlternateRows(true);
    m_grid = new QTableView(this);
    m_grid->setObjectName("dbgClientes");
    m_grid->setModel(m_model);
    SetUpResultGrid(m_grid);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    // Wide enough for each title; the name and the e-mail get more room.
    const QFontMetrics titles(m_grid->horizontalHeader()->font());
    // Width is the larger of 70 and the title's width plus 24. A title 40 px wide gets 70; one 100
    // px wide gets 124.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColumnWidth(c, qMax(70, titles.horizontalAdvance(m_model->columns()[c].title) + 24));
    m_grid->setColumnWidth(m_model->columnOf(QStringLiteral("RAZAO")), 280);
    m_grid->setColumnWidth(m_model->columnOf(QStringLiteral("EMAIL")), 220);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfrmConsultaClientes::headerClicked);
    // Connected after setModel, because the view's selection model belongs to the model that was
    // set.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmConsultaClientes::rowChanged);
    // Any reset of the model reloads the detail panel from whatever row is current then, which
    // leaves it empty when there is none.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmConsultaClientes::rowChanged);
    m_quantidade = new QLabel(this);
    m_quantidade->setObjectName("lbQuantidade");
    QFont bold = m_quantidade->font();
    bold.setBold(true);
    m_quantidade->setFont(bold);
}

QLabel* TfrmConsultaClientes::addDetail(const char* name)
{
    auto* value = new QLabel(this);
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setMinimumWidth(160);
    return value;
}

void TfrmConsultaClientes::buildDetail()
{
    // The first entry is the code, with an empty name. The others follow kDetail in order.
    m_detail << qMakePair(addDetail("lbCodigo"), "");
    for (const DetailField& field : kDetail)
        m_detail << qMakePair(addDetail(field.name), field.name);
    m_financeiro = new QPushButton(QStringLiteral("Financeiro"), this);
    m_financeiro->setObjectName("btFinanceiro");
    m_financeiro->setToolTip(QStringLiteral("Informações financeiras do cliente"));
    connect(m_financeiro, &QPushButton::clicked, this, &TfrmConsultaClientes::btFinanceiroClick);
    m_observacoes = new QPlainTextEdit(this);
    m_observacoes->setObjectName("mmObservacoes");
    // Text set by the code while m_carregandoDados is true, or changes in a read-only box (no
    // result), leave saving disabled.
    connect(m_observacoes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_carregandoDados && !m_observacoes->isReadOnly())
            m_salvarObservacoes->setEnabled(true);
    });
}

void TfrmConsultaClientes::buildButtons()
{
    const auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    m_adicionarPedido = button("&Adicionar Pedido", "btAdicionarPedido");
    m_statusPedidos = button("&Status Pedidos", "btStatusPedidos");
    m_dctosPendentes = button("&Dctos Pendentes", "btDctosPendentes");
    m_agendar = button("&Agendar", "btAgendar");
    m_agendamentos = button("A&gendamentos", "btAgendamentos");
    m_grafico = button("&Gráfico", "btGrafico");
    m_listaClientes = button("&Lista de Clientes", "btListaClientes");
    m_salvarObservacoes = button("&Salvar Observações", "btSalvarObservacoes");
    m_fechar = button("&Fechar", "btFechar");
    connect(m_adicionarPedido, &QPushButton::clicked, this, &TfrmConsultaClientes::btAdicionarPedidoClick);
    connect(m_statusPedidos, &QPushButton::clicked, this, [this] { handOff(m_handOffs.orderStatus); });
    connect(m_dctosPendentes, &QPushButton::clicked, this, [this] { handOff(m_handOffs.openTitles); });
    connect(m_agendar, &QPushButton::clicked, this, [this] { handOff(m_handOffs.schedule); });
    // Appointments are called without a customer and do not need a current row.
    connect(m_agendamentos, &QPushButton::clicked, this, [this] {
        if (m_handOffs.appointments)
            m_handOffs.appointments(this);
        m_grid->setFocus();
    });
    connect(m_grafico, &QPushButton::clicked, this, &TfrmConsultaClientes::btGraficoClick);
    connect(m_listaClientes, &QPushButton::clicked, this, &TfrmConsultaClientes::btListaClientesClick);
    connect(m_salvarObservacoes, &QPushButton::clicked, this,
            &TfrmConsultaClientes::btSalvarObservacoesClick);
    connect(m_fechar, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmConsultaClientes::SetHandOffs(CustomerHandOffs handOffs)
{
    // The buttons are re-evaluated because their enabled state and tooltips depend on which
    // callbacks are set.
    m_handOffs = std::move(handOffs);
    updateButtons();
}

void TfrmConsultaClientes::SetReportViewer(
    std::function<void(const reports::ReportDocument&, QWidget*)> viewer)
{
    m_viewReport = std::move(viewer);
}

int TfrmConsultaClientes::RowCount() const
{
    return m_model->rowCount();
}

const CustomerListRow* TfrmConsultaClientes::Current() const
{
    const QModelIndex current = m_grid->currentIndex();
    // The pointer points into the model's rows. Callers that run other code before using the row
    // copy it first, as handOff does.
    return current.isValid() ? &m_model->row(current.row()) : nullptr;
}

void TfrmConsultaClientes::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Sellers are read from the database on the first show only. The empty first item gives an
    // empty seller text, which btPesquisarClick passes into the filters.
    if (m_firstShow) {
        m_firstShow = false;
        m_vendedor->addItem(QString());
        m_vendedor->addItems(CustomerSellers(m_db));
    }
    // With no person type chosen, any mask left on the document box is removed.
    if (m_fisicaJuridica->currentIndex() <= 0)
        m_documento->setInputMask(QString());
    m_agendar->setVisible(true);
    m_agendamentos->setVisible(true);
    m_codigo->setFocus();
}

// The caption and mask of the document box follow the person type.
void TfrmConsultaClientes::setDocumentKind()
{
    // The indexes follow the items added in buildFilters.
    switch (m_fisicaJuridica->currentIndex()) {
    case 1:
        m_documentCaption->setText(QStringLiteral("CNPJ:"));
        m_documento->setInputMask(QString::fromLatin1(kCnpjMask));
        break;
    case 2:
        m_documentCaption->setText(QStringLiteral("CPF:"));
        m_documento->setInputMask(QString::fromLatin1(kCpfMask));
        break;
    default:
        m_documentCaption->setText(QStringLiteral("Outro:"));
        m_documento->setInputMask(QString());
        break;
    }
}

void TfrmConsultaClientes::discardResult()
{
    // Clearing the notes under m_carregandoDados keeps the save button from turning on. It is then
    // disabled explicitly.
    m_model->setRows({});
    m_quantidade->setVisible(false);
    m_carregandoDados = true;
    m_observacoes->clear();
    m_carregandoDados = false;
    m_observacoes->setReadOnly(true);
    m_salvarObservacoes->setEnabled(false);
    updateButtons();
}

void TfrmConsultaClientes::btPesquisarClick()
{
    // The filter texts are passed as typed. BuildCustomerSearch decides which of them apply.
    CustomerFilters filters;
    filters.code = m_codigo->text();
    filters.razao = m_razao->text();
    filters.fantasia = m_fantasia->text();
    filters.cidade = m_cidade->text();
    filters.vendedor = m_vendedor->currentText();
    filters.fisicaJuridica = m_fisicaJuridica->currentText();
    filters.documento = m_documento->text();
    filters.days = m_dias->text();
    std::vector<CustomerListRow> rows;
    BusyCursor busy(this);
    try {
        const CustomerSearch search =
            BuildCustomerSearch(filters, store::ReadSellerRestriction(m_db), m_today);
        rows = LoadCustomerList(m_db, search.query);
        // A search by last purchase is sorted newest first here, and m_newestFirst becomes false,
        // so the next click on "Última Compra" sorts oldest first. Any other search leaves it
        // true, and the first click sorts newest first.
        if (search.byLastPurchase)
            SortCustomerList(rows, CustomerOrder::UltimaCompra);
        m_newestFirst = !search.byLastPurchase;
    } catch (const store::DbError& e) {
        // The busy cursor is paused before the message box so that the box shows the normal
        // cursor.
        busy.pause();
        ShowMessage(MessageKind::Error, QStringLiteral("Erro ao pesquisar clientes: ") + e.message(),
                    DialogButton::Ok, this);
        return;
    }
    busy.pause();
    // An empty result also wipes the previous result before the message is shown.
    if (rows.empty()) {
        discardResult();
        ShowMessage(MessageKind::Information, QStringLiteral("Nenhum cliente encontrado."), DialogButton::Ok,
                    this);
        return;
    }
    m_model->setRows(std::move(rows));
    m_quantidade->setText(QString::number(m_model->rowCount()) +
                          QStringLiteral(" Cliente(s) Encontrado(s)."));
    m_quantidade->setVisible(true);
    m_observacoes->setReadOnly(false);
    // Making the first row current fires currentRowChanged, which fills the detail panel and the
    // notes for that row.
    m_grid->setCurrentIndex(m_model->index(0, 0));
    m_grid->setFocus();
    updateButtons();
}

void TfrmConsultaClientes::rowChanged()
{
    // The notes are reloaded from the database on every row change. Unsaved edits in the box are
    // dropped and saving is disabled again.
    const CustomerListRow* r = Current();
    m_carregandoDados = true;
    m_observacoes->clear();
    if (r)
        m_observacoes->setPlainText(LoadCustomerNotes(m_db, r->CODIGO));
    m_carregandoDados = false;
    m_salvarObservacoes->setEnabled(false);
    m_detail.first().first->setText(r ? r->CODIGO : QString());
    // kDetail[i - 1] feeds m_detail[i], because index 0 is the code.
    for (int i = 1; i < m_detail.size(); ++i)
        m_detail[i].first->setText(r ? kDetail[i - 1].value(*r) : QString());
    updateButtons();
}

void TfrmConsultaClientes::updateButtons()
{
    // offer enables a button only when there are rows and its callback is set. It shows the hint
    // tooltip whenever the callback is missing, even with rows.
    const bool rows = m_model->rowCount() > 0;
    const CustomerListRow* r = Current();
    const auto offer = [rows](QPushButton* button, bool available) {
        button->setEnabled(rows && available);
        button->setToolTip(available ? QString() : QString::fromUtf8(kNotAvailableHint));
    };
    offer(m_adicionarPedido, bool(m_handOffs.newOrder));
    offer(m_statusPedidos, bool(m_handOffs.orderStatus));
    offer(m_agendar, bool(m_handOffs.schedule));
    m_grafico->setEnabled(rows);
    m_listaClientes->setEnabled(rows);
    m_financeiro->setEnabled(rows);
    // It also needs a current customer with DOCUMENTOS above 0. A customer with 0 open documents
    // keeps it disabled even when the callback is set.
    m_dctosPendentes->setEnabled(rows && r && r->DOCUMENTOS > 0 && m_handOffs.openTitles);
    m_dctosPendentes->setToolTip(m_handOffs.openTitles ? QString() : QString::fromUtf8(kNotAvailableHint));
    // Appointments depend only on their callback, not on having rows.
    m_agendamentos->setEnabled(bool(m_handOffs.appointments));
    m_agendamentos->setToolTip(m_handOffs.appointments ? QString() : QString::fromUtf8(kNotAvailableHint));
}

void TfrmConsultaClientes::headerClicked(int column)
{
    if (m_model->rowCount() == 0)
        return;
    // "Última Compra" is sorted through SortCustomerList and alternates direction on each click.
    // Every other column is sorted ascending through the model on every click.
    if (column == m_model->columnOf(QStringLiteral("ULTIMACOMPRA"))) {
        // By the searchable date, newest first and oldest first in turn.
        std::vector<CustomerListRow> rows;
        for (int i = 0; i < m_model->rowCount(); ++i)
            rows.push_back(m_model->row(i));
        SortCustomerList(rows, m_newestFirst ? CustomerOrder::UltimaCompra : CustomerOrder::UltimaCompraAsc);
        m_newestFirst = !m_newestFirst;
        m_model->setRows(std::move(rows));
    } else {
        m_model->sort(column, Qt::AscendingOrder);
    }
    // After either sort, the first row becomes current and the panel is reloaded explicitly.
    m_grid->setCurrentIndex(m_model->index(0, 0));
    rowChanged();
}

void TfrmConsultaClientes::btSalvarObservacoesClick()
{
    const CustomerListRow* r = Current();
    if (!r)
        return;
    try {
        // On a database error the save button stays enabled, so the user can try again.
        SaveCustomerNotes(m_db, r->CODIGO, m_observacoes->toPlainText());
    } catch (const store::DbError& e) {
        ShowMessage(MessageKind::Error, QStringLiteral("Erro ao salvar as observações: ") + e.message(),
                    DialogButton::Ok, this);
        return;
    }
    m_grid->setFocus();
    m_salvarObservacoes->setEnabled(false);
}

void TfrmConsultaClientes::btGraficoClick()
{
    const CustomerListRow* r = Current();
    if (!r)
        return;
    const std::vector<MonthSales> sales = LoadMonthlySales(m_db, r->CODIGO);
    if (sales.empty()) {
        ShowMessage(MessageKind::Information,
                    QString::fromUtf8("Nenhuma venda encontrada nos últimos 6 meses."), DialogButton::Ok,
                    this);
        return;
    }
    reports::FrameOptions frame;
    frame.company = reports::ReportCompany::FromApp(App());
    m_viewReport(CustomerChartReport(sales, frame), this);
    m_grid->setFocus();
}

void TfrmConsultaClientes::btListaClientesClick()
{
    // The current row is remembered before the report is shown and restored afterwards. It falls
    // back to row 0 when none was current (-1).
    const int current = m_grid->currentIndex().row();
    std::vector<CustomerListRow> rows;
    for (int i = 0; i < m_model->rowCount(); ++i)
        rows.push_back(m_model->row(i));
    reports::FrameOptions frame;
    frame.company = reports::ReportCompany::FromApp(App());
    m_viewReport(CustomerListReport(rows, frame), this);
    m_grid->setCurrentIndex(m_model->index(qMax(current, 0), 0));
    m_grid->setFocus();
}

void TfrmConsultaClientes::btFinanceiroClick()
{
    const CustomerListRow* r = Current();
    if (!r)
        return;
    // The code is trimmed before it is passed on. The card is placed just below the code label.
    TfrmInfoCliente card(m_db, r->CODIGO.trimmed(), this, m_today);
    const QLabel* code = m_detail.first().first;
    PlaceWindow(&card, code->mapToGlobal(QPoint(0, code->height())));
    card.exec();
    m_grid->setFocus();
}

void TfrmConsultaClientes::btAdicionarPedidoClick()
{
    handOff(m_handOffs.newOrder);
}

void TfrmConsultaClientes::handOff(const std::function<void(QWidget*, const CustomerListRow&)>& action)
{
    const CustomerListRow* r = Current();
    if (!r || !action)
        return;
    // The action gets its own copy, so the row stays valid even if the action changes the grid's
    // rows.
    const CustomerListRow customer = *r;
    action(this, customer);
    // Focus returns to the grid only if it is still visible after the action.
    if (m_grid->isVisible())
        m_grid->setFocus();
}

bool TfrmConsultaClientes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // PageDown runs the search from any child except the grid, which keeps it for paging, and
        // the notes box, which keeps it for the text.
        if (key == Qt::Key_PageDown && watched != m_grid && watched != m_observacoes) {
            btPesquisarClick();
            return true;
        }
        // Esc closes the window from anywhere except the notes box.
        if (key == Qt::Key_Escape && watched != m_observacoes) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
