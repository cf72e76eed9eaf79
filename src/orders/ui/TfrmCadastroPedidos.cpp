#include "TfrmCadastroPedidos.h"

#include "DecimalKeyFilter.h"
#include "ImprimePedido.h"
#include "OrderMail.h"
#include "TfrmCondicaoPagamento.h"
#include "TfrmPrecoDigitado.h"
#include "TfrmProdutosPedido.h"
#include "catalogue/ItemImport.h"
#include "common/AppContext.h"
#include "common/Numbers.h"
#include "common/PriceHelpers.h"
#include "common/Rounding.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "orders/CustomerPrice.h"
#include "orders/OrderRepricing.h"
#include "orders/OrderStore.h"
#include "orders/OrderTotals.h"
#include "orders/PaymentTerms.h"
#include "orders/PriceCheck.h"
#include "reports/ProductPicture.h"
#include "store/RecordLookups.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using namespace orders;

const char* const kNotAvailable = "Disponível em uma próxima versão";
const QColor kPromotionColour(255, 140, 0);
const QColor kEditingTint(255, 255, 200);

QString decimal(double value, int decimals)
{
    return FormatNumber(decimals, true, false, value);
}

double readNumber(const QString& text)
{
    try {
        return ParseNumber(text);
    } catch (const ConversionError&) {
        return 0;
    }
}

// A box for numbers of the shape, as wide as its longest number needs.
QLineEdit* numberEdit(QWidget* parent, const QString& name, const NumberShape& shape)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignRight);
    DecimalKeyFilter::Install(edit, shape);
    edit->setFixedWidth(edit->minimumWidth());
    return edit;
}

// Discounts: a surcharge is typed as a negative discount.
const NumberShape kDiscountShape{3, 4, true};
const NumberShape kQuantityShape{kQuantityIntegerDigits, kQuantityDecimals, false};

QPushButton* button(QWidget* parent, const QString& text, const QString& name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmCadastroPedidos::TfrmCadastroPedidos(store::Database& db, OrderWindowServices services, QWidget* parent,
                                         qint64 numeroPedido)
    : QWidget(parent), m_db(db), m_services(std::move(services)), m_requestedOrder(numeroPedido)
{
    setObjectName("TfrmCadastroPedidos");
    setWindowTitle(QStringLiteral("Pedidos"));
    m_settings = ReadOrderSettings(m_db);
    const AppContext& app = App();
    m_settings.roundingDecimals = app.RoundingDecimals;
    m_settings.descontoPromocao = app.DescontoPromocaoFlag;
    m_settings.usaAdicionalEstado = app.UsaAdicionalEstadoFlag;
    m_settings.prazoLivre = app.PrazoLivreFlag;
    m_settings.validaEntrada = app.ValidaEntradaFlag;
    if (!app.LastUpdate.isEmpty())
        m_settings.lastUpdate = app.LastUpdate;
    m_fieldSettings = store::ProductFieldSettings::FromApp(app);

    buildHeader();
    buildProductArea();
    buildGrid();
    buildButtons();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(pnCabecalho);
    layout->addWidget(pnProduto);
    layout->addWidget(dbgItensPedido, 1);
    auto* totals = new QHBoxLayout;
    for (QLabel* label : {lbItens, lbPeso, lbTotal, lbTotalImposto})
        totals->addWidget(label, label == lbItens || label == lbPeso ? 0 : 1);
    layout->addLayout(totals);
    auto* buttons = new QGridLayout;
    const QList<QPushButton*> row1{btSalvar, btCancelarAlteracao, btPagamento, btAplicar,
                                   btImp,    btEstruturaKit};
    const QList<QPushButton*> row2{btTransmitir,     btVisualizar, btEmail, btTotalFornecedor,
                                   btCancelarPedido, btExcluir,    btFechar};
    for (int i = 0; i < row1.size(); ++i)
        buttons->addWidget(row1[i], 0, i);
    for (int i = 0; i < row2.size(); ++i)
        buttons->addWidget(row2[i], 1, i);
    layout->addLayout(buttons);
    connectHeaderChanges();
    setFocusOrder();
    hideUnusedControls();
    setEditing(false);
}

void TfrmCadastroPedidos::hideUnusedControls()
{
    // Hidden before the first show: the window is laid out for what it shows, never wider than
    // the main window's panel because of controls it hides.
    // Hidden in this version: carrier, freight type, billing code and the unused flags.
    for (QWidget* w : std::initializer_list<QWidget*>{lbFrete, cbTipoFrete, lbCodFat, edCodFat, cbMiff,
                                                      cbManga, cbComplemento, cbRetira, cbPicado})
        w->hide();
    btPagamento->setVisible(!m_settings.prazoLivre);
    for (QLineEdit* day : edParcela) {
        day->setReadOnly(!m_settings.prazoLivre);
        day->hide(); // the installments of the order show them
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lbAdicionalUF, edAdicionalUF, cbAdicionalUF})
        w->setVisible(m_settings.usaAdicionalEstado);
    // The freight shows when the order has one; the cash-payment term when "A vista?" is ticked.
    for (QWidget* w : std::initializer_list<QWidget*>{cbUsarFrete, lbValorFrete, lbPrazo, cbDescontoAvista,
                                                      lbPercentualAvista})
        w->hide();
}

void TfrmCadastroPedidos::setFocusOrder()
{
    // Header left to right and top to bottom, then the product area, the lines and the buttons.
    QList<QWidget*> order{edCodCliente,    cbCotacao, cbAplicarPromocao, cbAdicionalUF,
                          cbRetira,        cbPicado,  cbComplemento,     cbMiff,
                          cbManga,         cbAvista,  cbDescontoAvista,  cbUsarFrete,
                          edPedidoCliente, edParcelas};
    for (QLineEdit* day : edParcela)
        order << day;
    order << edObservacoes << edCodigo << edQuantidade;
    for (QLineEdit* d : edDesconto)
        order << d;
    order << btAdicionar << dbgItensPedido << btSalvar << btCancelarAlteracao << btPagamento << btAplicar
          << btImp << btEstruturaKit << btTransmitir << btVisualizar << btEmail << btTotalFornecedor
          << btCancelarPedido << btExcluir << btFechar;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // F5 in a code box opens its picker; Tab reaches the pickers beside the boxes.
    AttachPickerButton(edCodCliente, btBuscaCliente, btInfoCliente);
    AttachPickerButton(edCodigo, btBuscaProduto);
}

TfrmCadastroPedidos::~TfrmCadastroPedidos()
{
    // The children outlive this object's fields: a field losing the focus while they are torn
    // down must not reach the handlers.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void TfrmCadastroPedidos::buildHeader()
{
    pnCabecalho = new QWidget(this);
    pnCabecalho->setObjectName("pnCabecalho");
    auto* grid = new QGridLayout(pnCabecalho);
    grid->setContentsMargins(0, 0, 0, 0);
    auto label = [this](const QString& text) { return new QLabel(text, pnCabecalho); };

    lbNumeroPedido = new QLabel(pnCabecalho);
    lbNumeroPedido->setObjectName("lbNumeroPedido");
    QFont bold = lbNumeroPedido->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lbNumeroPedido->setFont(bold);
    lbNumeroPedido->setMinimumWidth(90);
    lbDataPedido = new QLabel(pnCabecalho);
    lbDataPedido->setObjectName("lbDataPedido");
    lbStatus = new QLabel(pnCabecalho);
    lbStatus->setObjectName("lbStatus");
    lbStatus->setFont(bold);

    edCodCliente = new QLineEdit(pnCabecalho);
    edCodCliente->setObjectName("edCodCliente");
    edCodCliente->setMaxLength(10);
    edCodCliente->setFixedWidth(LineEditWidthFor(edCodCliente, QString(10, QLatin1Char('9'))));
    DecimalKeyFilter::Install(edCodCliente, false); // a code: digits only ("0" is a new customer)
    btBuscaCliente = button(pnCabecalho, QStringLiteral("..."), "btBuscaCliente");
    btBuscaCliente->setMaximumWidth(30);
    btBuscaCliente->setToolTip(QStringLiteral("Buscar cliente (F5; código 0: novo cliente)"));
    btInfoCliente = button(pnCabecalho, QStringLiteral("Info"), "btInfoCliente");
    btInfoCliente->setMaximumWidth(40);
    btInfoCliente->setToolTip(QStringLiteral("Informações financeiras do cliente"));
    edNomeCliente = new QLineEdit(pnCabecalho);
    edNomeCliente->setObjectName("edNomeCliente");
    edNomeCliente->setReadOnly(true);
    edNomeCliente->setFocusPolicy(Qt::NoFocus);
    lbCodFat = label(QStringLiteral("CEP:"));
    edCodFat = new QLineEdit(pnCabecalho);
    edCodFat->setObjectName("edCodFat");
    edCodFat->setMaxLength(5);
    DecimalKeyFilter::Install(edCodFat, false);

    auto check = [this](const QString& text, const QString& name) {
        auto* box = new QCheckBox(text, pnCabecalho);
        box->setObjectName(name);
        return box;
    };
    cbCotacao = check(QStringLiteral("Cotação"), "cbCotacao");
    cbAvista = check(QStringLiteral("A vista?"), "cbAvista");
    cbAdicionalUF = check(QStringLiteral("Adicional UF"), "cbAdicionalUF");
    cbAplicarPromocao = check(QStringLiteral("Aplicar Promoção"), "cbAplicarPromocao");
    cbRetira = check(QStringLiteral("Retira"), "cbRetira");
    cbPicado = check(QStringLiteral("Picado"), "cbPicado");
    cbComplemento = check(QStringLiteral("Complemento"), "cbComplemento");
    cbMiff = check(QStringLiteral("MI / FF"), "cbMiff");
    cbManga = check(QStringLiteral("Desconto Manga"), "cbManga");
    lbPrazo = label(QStringLiteral("Prazo:"));
    cbDescontoAvista = new QComboBox(pnCabecalho);
    cbDescontoAvista->setObjectName("cbDescontoAvista");
    cbDescontoAvista->setMinimumWidth(160);
    lbPercentualAvista = label(QStringLiteral("0,00%"));
    lbPercentualAvista->setObjectName("lbPercentualAvista");

    edParcelas = numberEdit(pnCabecalho, "edParcelas", NumberShape{2, 0, false});
    auto* installments = new QHBoxLayout;
    installments->setSpacing(2);
    installments->addWidget(label(QStringLiteral("Parcelas:")));
    installments->addWidget(edParcelas);
    for (int i = 0; i < kMaxInstallments; ++i) {
        edParcela[size_t(i)] =
            numberEdit(pnCabecalho, QStringLiteral("edParcela%1").arg(i + 1, 2, 10, QChar('0')),
                       NumberShape{3, 0, false});
        installments->addWidget(edParcela[size_t(i)]);
    }
    installments->addStretch(1);

    lbFrete = label(QStringLiteral("Frete:"));
    cbTipoFrete = new QComboBox(pnCabecalho);
    cbTipoFrete->setObjectName("cbTipoFrete");
    cbTipoFrete->addItems({QStringLiteral("CIF"), QStringLiteral("FOB")});
    cbTipoFrete->setEnabled(false);
    cbUsarFrete = check(QStringLiteral("Usar Frete:"), "cbUsarFrete");
    lbValorFrete = label(QStringLiteral("0,00"));
    lbValorFrete->setObjectName("lbValorFrete");
    lbValorFrete->setFrameShape(QFrame::Panel);
    lbValorFrete->setFrameShadow(QFrame::Sunken);

    edObservacoes = new QPlainTextEdit(pnCabecalho);
    edObservacoes->setObjectName("edObservacoes");
    edObservacoes->setTabChangesFocus(true);
    edObservacoes->setMaximumHeight(46);
    edPedidoCliente = new QLineEdit(pnCabecalho);
    edPedidoCliente->setObjectName("edPedidoCliente");
    edPedidoCliente->setMaxLength(15);
    edPedidoCliente->setFixedWidth(LineEditWidthFor(edPedidoCliente, QString(15, QLatin1Char('9'))));

    auto* top = new QHBoxLayout;
    top->addWidget(label(QStringLiteral("Pedido:")));
    top->addWidget(lbNumeroPedido);
    top->addSpacing(12);
    top->addWidget(label(QStringLiteral("Data:")));
    top->addWidget(lbDataPedido);
    top->addSpacing(12);
    top->addWidget(label(QStringLiteral("Status:")));
    top->addWidget(lbStatus);
    top->addSpacing(12);
    top->addWidget(label(QStringLiteral("Cliente:")));
    top->addWidget(edCodCliente);
    top->addWidget(btBuscaCliente);
    top->addWidget(btInfoCliente);
    top->addWidget(edNomeCliente, 1);
    top->addWidget(lbCodFat);
    top->addWidget(edCodFat);
    auto* flags = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbCotacao, cbAplicarPromocao, cbAdicionalUF, cbRetira, cbPicado,
                                         cbComplemento, cbMiff, cbManga, cbAvista, lbPrazo, cbDescontoAvista,
                                         lbPercentualAvista, lbFrete, cbTipoFrete, cbUsarFrete, lbValorFrete})
        flags->addWidget(w);
    flags->addStretch(1);
    flags->addWidget(label(QStringLiteral("Pedido Cliente:")));
    flags->addWidget(edPedidoCliente);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addLayout(flags, 1, 0, 1, 2);
    grid->addLayout(installments, 2, 0, 1, 2);
    grid->addWidget(label(QStringLiteral("Observações:")), 3, 0, Qt::AlignTop);
    grid->addWidget(edObservacoes, 3, 1);
    grid->setColumnStretch(1, 1);
}

void TfrmCadastroPedidos::buildProductArea()
{
    pnProduto = new QWidget(this);
    pnProduto->setObjectName("pnProduto");
    auto* grid = new QGridLayout(pnProduto);
    grid->setContentsMargins(0, 4, 0, 4);
    auto label = [this](const QString& text, const QString& name = {}) {
        auto* l = new QLabel(text, pnProduto);
        if (!name.isEmpty())
            l->setObjectName(name);
        return l;
    };
    edCodigo = new QLineEdit(pnProduto);
    edCodigo->setObjectName("edCodigo");
    edCodigo->setMaxLength(std::max(1, App().ProductCodeLength));
    edCodigo->setMaximumWidth(150);
    // Never narrower than its preferred width (a code of 17 characters), however little room the
    // line has: the window scrolls in the work area instead.
    edCodigo->setMinimumWidth(edCodigo->sizeHint().width());
    btBuscaProduto = button(pnProduto, QStringLiteral("..."), "btBuscaProduto");
    btBuscaProduto->setMaximumWidth(30);
    btBuscaProduto->setToolTip(QStringLiteral("Pesquisar produtos (F5)"));
    edItem = new QLineEdit(pnProduto);
    edItem->setObjectName("edItem");
    edItem->setReadOnly(true);
    edItem->setFocusPolicy(Qt::NoFocus);
    edItem->setFixedWidth(LineEditWidthFor(edItem, QStringLiteral("9999")));
    lbDescricao = label(QString(), "lbDescricao");
    lbDescricao->setMinimumWidth(300);
    edQuantidade = numberEdit(pnProduto, "edQuantidade", kQuantityShape);
    for (int i = 0; i < 7; ++i) {
        edDesconto[size_t(i)] = numberEdit(
            pnProduto, QStringLiteral("edDesconto%1").arg(i + 1, 2, 10, QChar('0')), kDiscountShape);
        edDesconto[size_t(i)]->setText(QStringLiteral("0,0000"));
        edDesconto[size_t(i)]->setVisible(i < 3);
    }
    lbDescontoMaximo = label(QString(), "lbDescontoMaximo");
    lbAdicionalUF = label(QStringLiteral("Adicional UF:"));
    edAdicionalUF = numberEdit(pnProduto, "edAdicionalUF", NumberShape{3, 2, false}); // a percent
    edAdicionalUF->setReadOnly(true);
    lbBruto = label(QStringLiteral("0,00 "), "lbBruto");
    lbLiquido = label(QStringLiteral("0,00 "), "lbLiquido");
    lbComImposto = label(QStringLiteral("0,00 "), "lbComImposto");
    lbEmbalagem = label(QStringLiteral("1 "), "lbEmbalagem");
    lbUnidade = label(QString(), "lbUnidade");
    lbEstoque = label(QString(), "lbEstoque");
    lbEstoque->setAutoFillBackground(true);
    cbSimilar = new QComboBox(pnProduto);
    cbSimilar->setObjectName("cbSimilar");
    cbSimilar->setMinimumWidth(110);
    cbSimilar->setFocusPolicy(Qt::ClickFocus);
    imProduto = new QLabel(pnProduto);
    imProduto->setObjectName("imProduto");
    imProduto->setFixedSize(150, 100);
    imProduto->setAlignment(Qt::AlignCenter);
    imProduto->setFrameShape(QFrame::StyledPanel);
    btFotoAnterior = button(pnProduto, QStringLiteral("<"), "btFotoAnterior");
    btFotoProxima = button(pnProduto, QStringLiteral(">"), "btFotoProxima");
    for (QPushButton* arrow : {btFotoAnterior, btFotoProxima}) {
        arrow->setFixedWidth(24);
        arrow->setFocusPolicy(Qt::NoFocus);
    }
    connect(btFotoAnterior, &QPushButton::clicked, this, [this] { showPicture(m_pictureIndex - 1); });
    connect(btFotoProxima, &QPushButton::clicked, this, [this] { showPicture(m_pictureIndex + 1); });
    // A double click on a price opens the price verification.
    for (QLabel* price : {lbBruto, lbLiquido, lbComImposto}) {
        price->installEventFilter(this);
        price->setToolTip(QStringLiteral("Duplo clique: verificação de preço"));
    }
    btAdicionar = button(pnProduto, QStringLiteral("&Adicionar Produto"), "btAdicionar");

    grid->addWidget(label(QStringLiteral("Código/Item:")), 0, 0);
    auto* codes = new QHBoxLayout;
    codes->addWidget(edCodigo);
    codes->addWidget(btBuscaProduto);
    codes->addWidget(edItem);
    grid->addLayout(codes, 0, 1);
    grid->addWidget(lbDescricao, 0, 2, 1, 6);
    grid->addWidget(label(QStringLiteral("Qtde:")), 1, 0);
    grid->addWidget(edQuantidade, 1, 1, Qt::AlignLeft);
    auto* discounts = new QHBoxLayout;
    discounts->addWidget(label(QStringLiteral("Descontos:")));
    for (QLineEdit* d : edDesconto)
        discounts->addWidget(d);
    discounts->addWidget(lbDescontoMaximo);
    discounts->addWidget(lbAdicionalUF);
    discounts->addWidget(edAdicionalUF);
    discounts->addStretch(1);
    // The similar products sit on the discounts' line, which has room to spare: the prices' line
    // keeps the width for four-decimal prices and the stock text beside the picture.
    discounts->addWidget(label(QStringLiteral("Similar:")));
    discounts->addWidget(cbSimilar);
    grid->addLayout(discounts, 1, 2, 1, 6);
    auto* prices = new QHBoxLayout;
    const std::pair<QString, QLabel*> priceLabels[] = {
        {QStringLiteral("Bruto:"), lbBruto},      {QStringLiteral("Líquido:"), lbLiquido},
        {QStringLiteral("C/Imp:"), lbComImposto}, {QStringLiteral("Emb:"), lbEmbalagem},
        {QStringLiteral("Und:"), lbUnidade},      {QStringLiteral("Estoque:"), lbEstoque}};
    for (const auto& [caption, value] : priceLabels) {
        prices->addWidget(label(caption));
        prices->addWidget(value);
        prices->addSpacing(10);
    }
    prices->addStretch(1);
    prices->addWidget(btAdicionar);
    grid->addLayout(prices, 2, 0, 1, 8);
    grid->setColumnStretch(7, 1);
    auto* picture = new QHBoxLayout;
    picture->setSpacing(2);
    picture->addWidget(btFotoAnterior);
    picture->addWidget(imProduto);
    picture->addWidget(btFotoProxima);
    grid->addLayout(picture, 0, 8, 3, 1);
}

void TfrmCadastroPedidos::buildGrid()
{
    dbgItensPedido = new QTableView(this);
    dbgItensPedido->setObjectName("dbgItensPedido");
    using Row = OrderLineRow;
    auto number = [](int decimals) { return DecimalText(decimals); };
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    m_lines = new RowTableModel<Row>(
        {{.title = "Código",
          .name = "CODIGOPRODUTO",
          .field = [](const Row& r) -> QVariant { return r.productCode; }},
         {.title = "Cod. Prod. Fornecedor",
          .name = "IDFORNECEDOR",
          .field = [](const Row& r) -> QVariant { return r.supplierCode; }},
         {.title = "Descrição",
          .name = "DESCRICAO",
          .field = [](const Row& r) -> QVariant { return r.description; }},
         {.title = "Prom",
          .name = "CampoPromocao",
          .field = [](const Row& r) -> QVariant { return r.inPromotion ? QStringLiteral("S") : QString(); },
          .colour = [](const Row& r) { return r.inPromotion ? kPromotionColour : QColor(); }},
         {.title = "Quant.",
          .name = "QUANTIDADE",
          .field = [](const Row& r) -> QVariant { return r.quantity; },
          .format = number(2),
          .alignment = right},
         {.title = "Vlr. Unit.",
          .name = "VALORLIQUIDO",
          .field = [](const Row& r) -> QVariant { return r.unitNet; },
          .format = number(4),
          .alignment = right},
         {.title = "",
          .name = "NEGOCIADO",
          .field = [](const Row& r) -> QVariant { return r.negotiated ? QStringLiteral("S") : QString(); },
          .colour = [](const Row& r) { return r.negotiated ? kPromotionColour : QColor(); }},
         {.title = "Vlr. Total",
          .name = "ValorTotal",
          .field = [](const Row& r) -> QVariant { return r.total(); },
          .format = number(2),
          .alignment = right},
         {.title = "Unit.C/Imp.",
          .name = "UnitarioST",
          .field = [](const Row& r) -> QVariant { return r.unitWithTaxes(); },
          .format = number(4),
          .alignment = right},
         {.title = "Total c/Imp.",
          .name = "TotalST",
          .field = [](const Row& r) -> QVariant { return r.totalWithTaxes(); },
          .format = number(2),
          .alignment = right},
         {.title = "Código Cliente",
          .name = "CODPRODCLIN",
          .field = [](const Row& r) -> QVariant { return r.customerProductCode; }},
         {.title = "Fornecedor",
          .name = "FORNECEDOR",
          .field = [](const Row& r) -> QVariant { return r.supplier; }},
         {.title = "Peso Unit.",
          .name = "PESO",
          .field = [](const Row& r) -> QVariant { return r.weight; },
          .format = number(3),
          .alignment = right},
         {.title = "Descontos",
          .name = "Descontos",
          .field = [](const Row& r) -> QVariant { return r.discountSummary(); }}},
        this);
    dbgItensPedido->setModel(m_lines);
    dbgItensPedido->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgItensPedido->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgItensPedido->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgItensPedido->setAlternatingRowColors(true);
    dbgItensPedido->verticalHeader()->hide();
    dbgItensPedido->verticalHeader()->setDefaultSectionSize(20);
    dbgItensPedido->setTabKeyNavigation(false);
    // Every column at least as wide as its title.
    for (int column = 0; column < m_lines->columnCount(); ++column)
        dbgItensPedido->setColumnWidth(column,
                                       std::max(dbgItensPedido->columnWidth(column),
                                                dbgItensPedido->horizontalHeader()->sectionSizeHint(column)));
    dbgItensPedido->setColumnWidth(2, 260);
    // The discounts of a line whole, at their longest.
    const QString longestDiscount = kDiscountShape.longestText();
    dbgItensPedido->setColumnWidth(
        13,
        dbgItensPedido->fontMetrics().horizontalAdvance(
            QStringList{longestDiscount, longestDiscount, longestDiscount}.join(u'+')) +
            2 * (dbgItensPedido->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, dbgItensPedido) +
                 1));
    dbgItensPedido->installEventFilter(this);
    connect(dbgItensPedido, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { EditaItem(i.row()); });
    connect(dbgItensPedido->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmCadastroPedidos::linhaAtualMudou);

    lbTotal = new QLabel(TotalCaption(), this);
    lbTotal->setObjectName("lbTotal");
    lbTotalImposto = new QLabel(TotalWithTaxesCaption(), this);
    lbTotalImposto->setObjectName("lbTotalImposto");
    lbItens = new QLabel(this);
    lbItens->setObjectName("lbItens");
    lbPeso = new QLabel(this);
    lbPeso->setObjectName("lbPeso");
    lbItens->setMinimumWidth(200);
    lbPeso->setMinimumWidth(200);
    QFont bold = lbTotal->font();
    bold.setBold(true);
    lbTotal->setFont(bold);
    lbTotalImposto->setFont(bold);
    lbTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbTotalImposto->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long total takes the room its row has; it never widens the window.
    for (QLabel* total : {lbTotal, lbTotalImposto})
        total->setMinimumWidth(total->minimumSizeHint().width());
}

void TfrmCadastroPedidos::buildButtons()
{
    btCancelarAlteracao = button(this, QStringLiteral("Ca&ncelar Alteração"), "btCancelarAlteracao");
    btSalvar = button(this, QStringLiteral("&Salvar Pedido"), "btSalvar");
    btAplicar = button(this, QStringLiteral("Aplica&r"), "btAplicar");
    btVisualizar = button(this, QStringLiteral("Visua&lizar Pedido"), "btVisualizar");
    btEmail = button(this, QStringLiteral("En&viar E-mail"), "btEmail");
    btTotalFornecedor = button(this, QStringLiteral("T&otal Fornecedor"), "btTotalFornecedor");
    btFechar = button(this, QStringLiteral("&Fechar"), "btFechar");
    btExcluir = button(this, QStringLiteral("&Excluir Pedido"), "btExcluir");
    btCancelarPedido = button(this, QStringLiteral("&Cancelar Pedido"), "btCancelarPedido");
    btTransmitir = button(this, QStringLiteral("&Transmitir Pedido"), "btTransmitir");
    btPagamento = button(this, QStringLiteral("&Pagamento"), "btPagamento");
    btImp = button(this, QStringLiteral("&Imp"), "btImp");
    btEstruturaKit = button(this, QStringLiteral("Estrutura Kit"), "btEstruturaKit");

    connect(btAdicionar, &QPushButton::clicked, this, &TfrmCadastroPedidos::btAdicionarClick);
    connect(btSalvar, &QPushButton::clicked, this, &TfrmCadastroPedidos::btSalvarClick);
    connect(btCancelarAlteracao, &QPushButton::clicked, this, &TfrmCadastroPedidos::btCancelarAlteracaoClick);
    connect(btExcluir, &QPushButton::clicked, this, [this] { btExcluirCancelarClick(false); });
    connect(btCancelarPedido, &QPushButton::clicked, this, [this] { btExcluirCancelarClick(true); });
    connect(btAplicar, &QPushButton::clicked, this, &TfrmCadastroPedidos::btAplicarClick);
    connect(btFechar, &QPushButton::clicked, this, &TfrmCadastroPedidos::btFecharClick);
    connect(btPagamento, &QPushButton::clicked, this, &TfrmCadastroPedidos::btPagamentoClick);
    connect(btVisualizar, &QPushButton::clicked, this, &TfrmCadastroPedidos::btVisualizarClick);
    connect(btEmail, &QPushButton::clicked, this, &TfrmCadastroPedidos::btEmailClick);
    connect(btTotalFornecedor, &QPushButton::clicked, this,
            [this] { runService(m_services.supplierTotals, true); });
    connect(btImp, &QPushButton::clicked, this, &TfrmCadastroPedidos::btImpClick);
    connect(btEstruturaKit, &QPushButton::clicked, this, &TfrmCadastroPedidos::btEstruturaKitClick);
    connect(btTransmitir, &QPushButton::clicked, this, [this] {
        if (auto refused = CheckOrderOpen(m_db, m_order.id)) {
            refusal(*refused);
            return;
        }
        if (!m_services.transmit) {
            ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
            return;
        }
        if (m_services.transmit(this, m_order.id)) {
            NovoPedido();
            close();
        }
    });
}

void TfrmCadastroPedidos::connectHeaderChanges()
{
    connect(edCodCliente, &QLineEdit::textEdited, this, &TfrmCadastroPedidos::markEdited);
    connect(edCodCliente, &QLineEdit::editingFinished, this, [this] { customerLeft(); });
    connect(btBuscaCliente, &QPushButton::clicked, this, &TfrmCadastroPedidos::searchCustomer);
    connect(btInfoCliente, &QPushButton::clicked, this, &TfrmCadastroPedidos::btInfoClienteClick);
    connect(btBuscaProduto, &QPushButton::clicked, this, &TfrmCadastroPedidos::runProductSearch);
    connect(cbSimilar, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        edCodigo->setText(cbSimilar->itemText(index));
        if (ValidaProduto(true))
            edQuantidade->setFocus();
    });
    connect(cbUsarFrete, &QCheckBox::toggled, this, [this] {
        if (m_loading)
            return;
        markEdited();
        refreshTotals();
    });
    connect(edCodFat, &QLineEdit::textEdited, this, &TfrmCadastroPedidos::markEdited);
    connect(edObservacoes, &QPlainTextEdit::textChanged, this, [this] {
        if (edObservacoes->toPlainText().size() > 200) {
            QString text = edObservacoes->toPlainText().left(200);
            edObservacoes->setPlainText(text);
            edObservacoes->moveCursor(QTextCursor::End);
        }
        markEdited();
    });
    connect(edPedidoCliente, &QLineEdit::textEdited, this, &TfrmCadastroPedidos::markEdited);
    for (QCheckBox* box : {cbCotacao, cbRetira, cbPicado, cbComplemento, cbMiff, cbManga})
        connect(box, &QCheckBox::toggled, this, &TfrmCadastroPedidos::markEdited);
    for (QCheckBox* box : {cbAdicionalUF, cbAplicarPromocao})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (m_loading)
                return;
            markEdited();
            if (m_order.isStored() && m_order.isOpen())
                RecalculaPedido(false);
            lbDescricao->clear();
            ValidaProduto(false);
            edCodigo->setFocus();
        });
    connect(cbAvista, &QCheckBox::toggled, this, &TfrmCadastroPedidos::cashToggled);
    connect(cbDescontoAvista, &QComboBox::currentIndexChanged, this, &TfrmCadastroPedidos::cashChoiceApplied);
    connect(edParcelas, &QLineEdit::editingFinished, this, [this] {
        int count = int(readNumber(edParcelas->text()));
        count = std::clamp(count, 1, kMaxInstallments);
        edParcelas->setText(QString::number(count));
        for (int i = 0; i < kMaxInstallments; ++i)
            edParcela[size_t(i)]->setVisible(!cbAvista->isChecked() && i < count);
    });
    connect(edParcelas, &QLineEdit::textEdited, this, [this] {
        m_installmentsTouched = true;
        markEdited();
    });
    for (QLineEdit* day : edParcela)
        connect(day, &QLineEdit::textEdited, this, [this] {
            m_installmentsTouched = true;
            markEdited();
        });

    for (QWidget* w : std::initializer_list<QWidget*>{cbDescontoAvista, cbSimilar, edObservacoes})
        w->installEventFilter(this);
    edCodigo->installEventFilter(this);
    edQuantidade->installEventFilter(this);
    for (QLineEdit* d : edDesconto)
        d->installEventFilter(this);
    connect(edQuantidade, &QLineEdit::editingFinished, this, &TfrmCadastroPedidos::quantityLeft);
    for (QLineEdit* d : edDesconto)
        connect(d, &QLineEdit::editingFinished, this, [this, d] { discountLeft(d); });
}

int TfrmCadastroPedidos::LineCount() const
{
    return m_lines->rowCount();
}

void TfrmCadastroPedidos::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    if (m_requestedOrder > 0)
        CarregaPedido(m_requestedOrder);
    else
        NovoPedido();
    if (pnCabecalho->isEnabled())
        edCodCliente->setFocus();
    else
        dbgItensPedido->setFocus();
}

// ---------------------------------------------------------------- header

void TfrmCadastroPedidos::NovoPedido()
{
    m_loading = true;
    m_order = Order();
    m_order.novoCliente = TDadosNovoCliente();
    m_customerName.clear();
    m_installmentsTouched = false;
    showHeader();
    m_loading = false;
    CarregaItensPedido();
    LimpaDadosProdutos();
    setEditing(false);
}

void TfrmCadastroPedidos::CarregaPedido(qint64 id)
{
    std::optional<Order> loaded = LoadOrder(m_db, id);
    if (!loaded) {
        ShowMessage(MessageKind::Error, QStringLiteral("Pedido não localizado."), DialogButton::Ok, this);
        NovoPedido();
        return;
    }
    m_loading = true;
    m_order = *loaded;
    m_installmentsTouched = false;
    showHeader();
    CarregaCliente(false);
    m_loading = false;
    // A held order (sent without an answer) is shown as it went to the server, and says why it
    // cannot be changed.
    const bool held = m_order.isOpen() && IsOrderHeld(m_db, id);
    if (m_order.isOpen() && !held)
        RecalculaPedido(true);
    else
        CarregaItensPedido();
    LimpaDadosProdutos();
    setEditing(false);
    if (held)
        ShowMessage(MessageKind::Information, QString::fromUtf8(kHeldOrderText), DialogButton::Ok, this);
}

void TfrmCadastroPedidos::showHeader()
{
    const bool stored = m_order.isStored();
    lbNumeroPedido->setText(stored ? FormatOrderNumber(m_order.id) : QString());
    lbDataPedido->setText(stored ? m_order.date
                                 : QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    lbStatus->setText(m_order.status);
    edCodCliente->setText(m_order.customerCode == QLatin1String("0") || m_order.customerCode.isEmpty()
                              ? m_order.customerCode
                              : QString::number(m_order.customerCode.toLongLong()));
    if (edCodCliente->text() == QLatin1String("0") && m_order.customerCode != QLatin1String("0"))
        edCodCliente->setText(m_order.customerCode);
    edCodFat->setText(m_order.billingCode);
    cbCotacao->setChecked(m_order.quotation);
    cbRetira->setChecked(m_order.pickUp);
    cbPicado->setChecked(m_order.picked);
    cbComplemento->setChecked(m_order.complement);
    cbMiff->setChecked(m_order.miff);
    cbManga->setChecked(m_order.sleeveDiscount);
    cbAdicionalUF->setChecked(m_order.stateAddition);
    cbAplicarPromocao->setChecked(m_order.applyPromotion);
    cbTipoFrete->setCurrentText(m_order.freightType);
    edObservacoes->setPlainText(m_order.notes);
    edPedidoCliente->setText(m_order.customerReference);
    fillCashChoice();
    cbAvista->setChecked(m_order.cash);
    cashToggled(m_order.cash);
    if (m_order.cash && m_order.cashDiscountCode)
        cbDescontoAvista->setCurrentIndex(std::max(0, cbDescontoAvista->findData(*m_order.cashDiscountCode)));
    showInstallments(m_order.paymentCondition);
    const bool freight = m_order.freight > 0;
    cbUsarFrete->setChecked(freight);
    cbUsarFrete->setVisible(freight);
    lbValorFrete->setVisible(freight);
    lbValorFrete->setText(decimal(m_order.freight, 2));
    edNomeCliente->setText(m_order.customerCode.isEmpty() ? QString() : m_customerName);
    pnCabecalho->setEnabled(m_order.isOpen());
    pnProduto->setEnabled(m_order.isOpen());
}

void TfrmCadastroPedidos::showInstallments(const QString& condition)
{
    const InstallmentDays days = SplitPaymentCondition(condition);
    edParcelas->setText(QString::number(days.count));
    for (int i = 0; i < kMaxInstallments; ++i) {
        edParcela[size_t(i)]->setText(i < days.days.size() ? days.days[i] : QString());
        edParcela[size_t(i)]->setVisible(!cbAvista->isChecked() && i < days.count);
    }
}

void TfrmCadastroPedidos::collectHeader()
{
    m_order.customerCode = edCodCliente->text().trimmed();
    m_order.billingCode = edCodFat->text().trimmed();
    m_order.quotation = cbCotacao->isChecked();
    m_order.pickUp = cbRetira->isChecked();
    m_order.picked = cbPicado->isChecked();
    m_order.complement = cbComplemento->isChecked();
    m_order.miff = cbMiff->isChecked();
    m_order.sleeveDiscount = cbManga->isChecked();
    m_order.stateAddition = cbAdicionalUF->isChecked();
    m_order.applyPromotion = cbAplicarPromocao->isChecked();
    m_order.cash = cbAvista->isChecked();
    m_order.cashDiscountCode.reset();
    if (m_order.cash && cbDescontoAvista->currentIndex() > 0)
        m_order.cashDiscountCode = cbDescontoAvista->currentData().toDouble();
    m_order.freightType = cbTipoFrete->currentText();
    m_order.freight = cbUsarFrete->isChecked() ? readNumber(lbValorFrete->text()) : 0;
    m_order.notes = edObservacoes->toPlainText();
    m_order.customerReference = edPedidoCliente->text();
    // A stored condition of more than 20 parts is kept until the installments are changed.
    if (m_order.cash)
        m_order.paymentCondition =
            cbDescontoAvista->currentIndex() > 0 ? cbDescontoAvista->currentText() : QString();
    else if (m_installmentsTouched || m_order.paymentCondition.isEmpty()) {
        QStringList days;
        for (QLineEdit* day : edParcela)
            if (day->isVisible() || !isVisible())
                days << day->text();
        const int count = std::clamp(int(readNumber(edParcelas->text())), 1, kMaxInstallments);
        m_order.paymentCondition = BuildPaymentCondition(days.mid(0, count));
    }
}

CustomerProfile TfrmCadastroPedidos::customer() const
{
    return LoadCustomerProfile(m_db, m_order.customerCode, m_order.novoCliente, m_order.stateAddition,
                               m_settings.representativeState);
}

bool TfrmCadastroPedidos::CarregaCliente(bool showMissing)
{
    const QString code = edCodCliente->text().trimmed();
    const CustomerProfile profile = LoadCustomerProfile(
        m_db, code, m_order.novoCliente, cbAdicionalUF->isChecked(), m_settings.representativeState);
    m_customerName = profile.name;
    edNomeCliente->setText(code.isEmpty() ? QString() : profile.name);
    edAdicionalUF->setText(decimal(profile.stateDiscount, 2));
    if (!IsNewCustomerCode(code) && !profile.found) {
        if (showMissing) {
            ShowMessage(MessageKind::Information, QStringLiteral("Cliente não localizado."), DialogButton::Ok,
                        this);
            edCodCliente->setFocus();
        }
        return false;
    }
    return true;
}

void TfrmCadastroPedidos::customerLeft(bool dataChanged)
{
    if (m_loading)
        return;
    const QString before = m_order.customerCode;
    m_order.customerCode = edCodCliente->text().trimmed();
    if (!CarregaCliente(true))
        return;
    // Another customer, or the new customer's data confirmed again (its state may be another):
    // the state discount and the taxes of the stored lines follow.
    const bool changed = dataChanged || CustomerKey(before) != CustomerKey(m_order.customerCode);
    if (m_order.isStored() && m_order.isOpen() && m_settings.usaAdicionalEstado &&
        !m_order.customerCode.isEmpty() && changed)
        RecalculaPedido(true);
    if (!lbDescricao->text().isEmpty())
        CalculaPrecoItem();
}

void TfrmCadastroPedidos::InformaCliente(const QString& code)
{
    if (!m_order.isOpen())
        return;
    edCodCliente->setText(code.trimmed());
    markEdited();
    customerLeft();
    if (edCodFat->isVisible() && edCodFat->isEnabled())
        edCodFat->setFocus();
    else
        edCodCliente->setFocus();
}

void TfrmCadastroPedidos::searchCustomer()
{
    if (edCodCliente->text().trimmed() == QLatin1String("0")) {
        if (!m_services.newCustomer) {
            ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
            return;
        }
        TDadosNovoCliente dados = m_order.novoCliente;
        {
            const ChooserOpen open(*this);
            m_services.newCustomer(this, dados);
        }
        if (dados.Alterou) {
            m_order.novoCliente = dados;
            edNomeCliente->setText(dados.RazaoSocial);
            markEdited();
            customerLeft(true);
        }
        edCodCliente->setFocus();
        return;
    }
    TfrmBuscaCadastro picker(store::CustomerRecords(m_db), edCodCliente);
    std::optional<LookupChoice> choice;
    {
        const ChooserOpen open(*this);
        choice = picker.Choose();
    }
    if (choice && choice->LookupCode > 0) {
        edCodCliente->setText(QString::number(choice->LookupCode, 'f', 0));
        markEdited();
        customerLeft();
    }
    edCodCliente->setFocus();
}

void TfrmCadastroPedidos::fillCashChoice()
{
    const bool loading = m_loading;
    m_loading = true;
    cbDescontoAvista->clear();
    cbDescontoAvista->addItem(QString(), QVariant());
    const double value =
        m_order.isStored() ? ValorParaCondicoes(m_db, m_order.id, m_settings.validaEntrada) : 0;
    for (const CashOption& option : OpcoesDescontoAvista(m_db, value)) {
        cbDescontoAvista->addItem(option.prazo, double(option.codigo));
        cbDescontoAvista->setItemData(cbDescontoAvista->count() - 1, option.desconto, Qt::UserRole + 1);
    }
    cbDescontoAvista->setCurrentIndex(0);
    lbPercentualAvista->setText(QStringLiteral("0,00%"));
    m_loading = loading;
}

void TfrmCadastroPedidos::cashToggled(bool checked)
{
    for (QWidget* w : std::initializer_list<QWidget*>{lbPrazo, cbDescontoAvista, lbPercentualAvista})
        w->setVisible(checked);
    if (checked) {
        edParcelas->setText(QStringLiteral("1"));
        edParcelas->setReadOnly(true);
        for (QLineEdit* day : edParcela)
            day->hide();
        if (!m_loading)
            m_order.paymentTermCode = 0;
    } else {
        if (!m_loading)
            cbDescontoAvista->setCurrentIndex(0);
        edParcelas->setReadOnly(!App().PrazoLivreFlag);
        showInstallments(m_order.paymentCondition);
    }
    if (m_loading)
        return;
    markEdited();
    m_installmentsTouched = true;
    if (!checked && m_order.isStored() && m_order.isOpen()) {
        RecalculaPedido(true);
        if (m_services.openOrdersChanged)
            m_services.openOrdersChanged();
    }
    CalculaPrecoItem();
    updateButtons();
}

void TfrmCadastroPedidos::markEdited()
{
    if (m_loading || !m_order.isOpen())
        return;
    setEditing(true);
}

void TfrmCadastroPedidos::setEditing(bool editing)
{
    m_editing = editing;
    setProperty("PedidoEmDigitacao", editing);
    updateButtons();
}

void TfrmCadastroPedidos::updateButtons()
{
    const bool stored = m_order.isStored();
    const bool open = m_order.isOpen();
    const bool hasLines = m_lines->rowCount() > 0;
    btCancelarAlteracao->setEnabled(m_editing && open);
    btSalvar->setEnabled(m_editing && open);
    btAplicar->setEnabled(stored && open);
    for (QPushButton* b : {btVisualizar, btEmail, btTotalFornecedor})
        b->setEnabled(stored && !m_editing);
    btFechar->setEnabled(!(m_editing && stored));
    for (QPushButton* b : {btExcluir, btCancelarPedido, btTransmitir})
        b->setEnabled(stored && !m_editing && open);
    btPagamento->setEnabled(hasLines && !cbAvista->isChecked());
    btImp->setEnabled(!hasLines);
    btEstruturaKit->setEnabled(dbgItensPedido->currentIndex().isValid() ||
                               !edCodigo->text().trimmed().isEmpty());
}

bool TfrmCadastroPedidos::refusal(const Refusal& r)
{
    ShowMessage(r.kind, r.message, DialogButton::Ok, this);
    if (r.orderGone) {
        NovoPedido();
        return false;
    }
    switch (r.field) {
    case OrderField::Customer:
        edCodCliente->setFocus();
        break;
    case OrderField::BillingCode:
        if (edCodFat->isVisible())
            edCodFat->setFocus();
        break;
    case OrderField::CashDiscount:
        cbDescontoAvista->setFocus();
        break;
    case OrderField::ProductCode:
        edCodigo->setFocus();
        break;
    case OrderField::Quantity:
        edQuantidade->setFocus();
        break;
    default:
        break;
    }
    return false;
}

bool TfrmCadastroPedidos::GravaPedido()
{
    return gravaCabecalho(CashChoice::Required);
}

bool TfrmCadastroPedidos::gravaCabecalho(CashChoice cash)
{
    collectHeader();
    if (auto refused = SaveOrder(m_db, m_order, m_settings, QDate::currentDate(), cash))
        return refusal(*refused);
    lbNumeroPedido->setText(FormatOrderNumber(m_order.id));
    lbDataPedido->setText(m_order.date);
    lbStatus->setText(m_order.status);
    CarregaItensPedido();
    return true;
}

void TfrmCadastroPedidos::CarregaItensPedido()
{
    const QString current = dbgItensPedido->currentIndex().isValid()
                                ? m_lines->row(dbgItensPedido->currentIndex().row()).productCode
                                : QString();
    m_lines->setRows(m_order.isStored() ? LoadOrderLines(m_db, m_order.id, customer(), m_order.applyPromotion)
                                        : std::vector<OrderLineRow>());
    for (int i = 0; i < m_lines->rowCount(); ++i)
        if (m_lines->row(i).productCode == current)
            dbgItensPedido->setCurrentIndex(m_lines->index(i, 0));
    // A value wider than its column widens the column: values are never cut.
    FitColumnsToContents(dbgItensPedido);
    refreshTotals();
    updateButtons();
}

void TfrmCadastroPedidos::refreshTotals()
{
    if (!m_order.isStored() || m_lines->rowCount() == 0) {
        lbTotal->setText(TotalCaption());
        lbTotalImposto->setText(TotalWithTaxesCaption());
        lbItens->clear();
        lbPeso->clear();
        return;
    }
    OrderTotals totals = ReadOrderTotals(m_db, m_order.id);
    totals.frete = cbUsarFrete->isChecked() ? readNumber(lbValorFrete->text()) : 0;
    const TotalsLabels labels = FormatTotalsLabels(totals);
    lbTotal->setText(labels.total);
    lbTotalImposto->setText(labels.comImposto);
    lbItens->setText(labels.itens);
    lbPeso->setText(labels.peso);
}

void TfrmCadastroPedidos::TotalizaPedido(bool carregandoDados)
{
    // The lines first (VALOR), then the freight from that value, then the labels with that freight.
    if (m_order.isStored() && m_order.isOpen()) {
        TotalizaOptions options;
        options.lastUpdate = m_settings.lastUpdate;
        options.freightWriting = FreightWriting::Write;
        options.usaFrete = cbUsarFrete->isChecked();
        try {
            const OrderTotals totals = orders::TotalizaPedido(m_db, m_order.id, options);
            m_order.value = totals.total;
            m_order.expenses = totals.despesas;
            m_order.freight = totals.frete;
            if (totals.freight.hasRule)
                m_order.freightType = totals.freight.tipoFrete;
            showFreight(totals.freight);
        } catch (const store::DbError& e) {
            ShowMessage(MessageKind::Error, QStringLiteral("Erro ao totalizar o pedido: ") + e.message(),
                        DialogButton::Ok, this);
        }
    }
    refreshTotals();
    // Without free terms a changed order needs the payment window again.
    if (!carregandoDados && !m_settings.prazoLivre && m_order.isOpen()) {
        const bool loading = m_loading;
        m_loading = true;
        showInstallments(QString());
        m_installmentsTouched = true;
        m_loading = loading;
    }
}

void TfrmCadastroPedidos::showFreight(const FreightDecision& freight)
{
    const bool loading = m_loading;
    m_loading = true;
    cbTipoFrete->setEnabled(false);
    if (!freight.hasRule) {
        lbValorFrete->setText(decimal(0, 2));
        lbValorFrete->hide();
        cbUsarFrete->hide();
        cbUsarFrete->setEnabled(false);
    } else {
        cbTipoFrete->setCurrentText(freight.tipoFrete);
        lbValorFrete->setText(decimal(freight.freight, 2));
        const bool charged = freight.freight > 0;
        lbValorFrete->setVisible(charged);
        cbUsarFrete->setVisible(charged);
        cbUsarFrete->setEnabled(charged);
    }
    m_loading = loading;
}

void TfrmCadastroPedidos::startPdf()
{
    if (m_order.isStored())
        GeraPDFPedido(m_db, m_order.id)->setParent(this);
}

void TfrmCadastroPedidos::RecalculaPedido(bool carregandoDados, std::optional<SevenDiscounts> descontoPadrao)
{
    if (!m_order.isOpen())
        return;
    if (m_order.isStored()) {
        // Priced as the header stands, also with "A vista?" ticked and its choice emptied.
        if (!gravaCabecalho(CashChoice::MayBeEmpty)) {
            ShowMessage(MessageKind::Error, QStringLiteral("Não foi possível gravar os dados do pedido."),
                        DialogButton::Ok, this);
            return;
        }
        RepricingOptions options;
        options.descontoPadrao = descontoPadrao;
        options.lastUpdate = m_settings.lastUpdate;
        options.freightWriting = FreightWriting::Write;
        options.usaFrete = cbUsarFrete->isChecked();
        showUpdatingPanel(m_lines->rowCount());
        options.progress = [this](int done, int total) {
            pbAtualizando->setRange(0, total);
            pbAtualizando->setValue(done);
            pbAtualizando->repaint(); // only the gauge: nothing else may run inside the repricing
        };
        const RepricingResult result = AtualizaItensPedido(m_db, m_order.id, options);
        hideUpdatingPanel();
        if (!result.ok)
            ShowMessage(MessageKind::Error, result.error, DialogButton::Ok, this);
    }
    TotalizaPedido(carregandoDados);
    CarregaItensPedido();
    startPdf();
}

void TfrmCadastroPedidos::showUpdatingPanel(int maximum)
{
    if (!pnAtualizando) {
        pnAtualizando = new QWidget(this);
        pnAtualizando->setObjectName("pnAtualizando");
        pnAtualizando->setAutoFillBackground(true);
        pnAtualizando->setStyleSheet(
            "#pnAtualizando { background: rgb(255,255,221); border: 1px solid gray; }");
        auto* row = new QHBoxLayout(pnAtualizando);
        row->addWidget(new QLabel(QStringLiteral("Atualizando Pedido:"), pnAtualizando));
        pbAtualizando = new QProgressBar(pnAtualizando);
        pbAtualizando->setObjectName("pbAtualizando");
        row->addWidget(pbAtualizando, 1);
        pnAtualizando->resize(420, 44);
    }
    pnAtualizando->move((width() - pnAtualizando->width()) / 2, (height() - pnAtualizando->height()) / 2);
    pbAtualizando->setRange(0, std::max(0, maximum));
    pbAtualizando->setValue(0);
    pnAtualizando->show();
    pnAtualizando->raise();
    pnCabecalho->setEnabled(false);
    pnProduto->setEnabled(false);
}

void TfrmCadastroPedidos::hideUpdatingPanel()
{
    pnAtualizando->hide();
    pnCabecalho->setEnabled(m_order.isOpen());
    pnProduto->setEnabled(m_order.isOpen());
}

void TfrmCadastroPedidos::cashChoiceApplied(int index)
{
    // The entry's percent is the order's cash discount; the empty entry is none.
    const double percent = index > 0 ? cbDescontoAvista->itemData(index, Qt::UserRole + 1).toDouble() : 0;
    lbPercentualAvista->setText(decimal(percent, 2) + '%');
    if (m_loading)
        return;
    markEdited();
    if (m_order.isStored() && m_order.isOpen()) {
        RecalculaPedido(false);
        if (m_services.openOrdersChanged)
            m_services.openOrdersChanged();
    }
    CalculaPrecoItem();
}

void TfrmCadastroPedidos::VerificaDescontoAvista()
{
    // The cash options follow the order's value; a chosen one whose minimum is no longer reached
    // is dropped, and the empty entry left is applied as if chosen.
    const qint64 chosen =
        cbDescontoAvista->currentIndex() > 0 ? qint64(cbDescontoAvista->currentData().toDouble()) : 0;
    fillCashChoice();
    if (!cbAvista->isChecked() || chosen == 0)
        return;
    const int index = cbDescontoAvista->findData(double(chosen));
    if (index > 0) {
        const bool loading = m_loading;
        m_loading = true;
        cbDescontoAvista->setCurrentIndex(index);
        m_loading = loading;
        return;
    }
    cashChoiceApplied(0);
}

QList<CashOption> TfrmCadastroPedidos::cashOptions() const
{
    QList<CashOption> options;
    for (int i = 1; i < cbDescontoAvista->count(); ++i) {
        CashOption option;
        option.codigo = qint64(cbDescontoAvista->itemData(i).toDouble());
        option.prazo = cbDescontoAvista->itemText(i);
        option.desconto = cbDescontoAvista->itemData(i, Qt::UserRole + 1).toDouble();
        options << option;
    }
    return options;
}

// ---------------------------------------------------------------- product area

const ColumnValues* TfrmCadastroPedidos::currentProduct() const
{
    static thread_local std::optional<store::TypedRowView<store::ProductDerived>> view;
    if (m_productRow < 0 || m_productRow >= m_products.size())
        return nullptr;
    view.emplace(m_products, m_productRow);
    return &*view;
}

LinePricingContext TfrmCadastroPedidos::pricingContext() const
{
    Order header = m_order;
    header.customerCode = edCodCliente->text().trimmed();
    header.stateAddition = cbAdicionalUF->isChecked();
    header.applyPromotion = cbAplicarPromocao->isChecked();
    header.cash = cbAvista->isChecked();
    header.cashDiscountCode.reset();
    if (header.cash && cbDescontoAvista->currentIndex() > 0)
        header.cashDiscountCode = cbDescontoAvista->currentData().toDouble();
    header.billingCode = edCodFat->text().trimmed();
    const CustomerProfile profile = LoadCustomerProfile(m_db, header.customerCode, header.novoCliente,
                                                        header.stateAddition, m_settings.representativeState);
    return PricingContextFor(m_db, header, profile, m_settings);
}

SevenDiscounts TfrmCadastroPedidos::typedDiscounts() const
{
    SevenDiscounts d{};
    for (int i = 0; i < 7; ++i)
        d[size_t(i)] = readNumber(edDesconto[size_t(i)]->text());
    return d;
}

void TfrmCadastroPedidos::LimpaDadosProdutos()
{
    m_refusedBox = nullptr;
    for (QLineEdit* d : edDesconto)
        d->setReadOnly(false);
    lbDescricao->clear();
    const bool editingSelected =
        dbgItensPedido->currentIndex().isValid() &&
        m_lines->row(dbgItensPedido->currentIndex().row()).productCode == edCodigo->text();
    if (edCodigo->text().isEmpty() || editingSelected)
        edQuantidade->setText(QStringLiteral("1"));
    for (QLabel* l : {lbBruto, lbLiquido, lbComImposto})
        l->setText(QStringLiteral("0,00 "));
    edAdicionalUF->setText(QStringLiteral("0,00"));
    lbEmbalagem->setText(QStringLiteral("1 "));
    lbUnidade->clear();
    lbEstoque->clear();
    lbEstoque->setPalette(palette());
    if (edCodigo->text().isEmpty())
        edItem->setText(QString::number(m_order.isStored() ? NextItemNumber(m_db, m_order.id) : 1));
    edCodigo->setPalette(palette());
    m_productRow = -1;
    cbSimilar->clear();
    m_similarKey.clear();
    showPictures(QString());
}

void TfrmCadastroPedidos::fillSimilar(const ColumnValues& product, const CustomerProfile& profile)
{
    const QString group = product.text("SIMILAR").trimmed();
    const QString code = product.text("CODIGO").trimmed();
    const QString key = group + QLatin1Char('\n') + code + QLatin1Char('\n') + profile.tax.state;
    if (key == m_similarKey && cbSimilar->count() > 0)
        return;
    m_similarKey = key;
    cbSimilar->clear();
    cbSimilar->addItems(SimilarProductCodes(m_db, group, code));
    cbSimilar->setCurrentIndex(cbSimilar->count() > 0 ? 0 : -1);
}

bool TfrmCadastroPedidos::offerSimilar(const ColumnValues& product, const CustomerProfile& profile)
{
    // A product without stock: its similar products are offered instead.
    if (product.number("ESTOQUE") > 0 || cbSimilar->count() == 0 || m_productSearchOpen ||
        !m_services.similarProducts)
        return false;
    SimilarProductsOffer offer;
    offer.productCode = product.text("CODIGO").trimmed();
    offer.similarGroup = product.text("SIMILAR").trimmed();
    offer.customer = profile;
    offer.pricing = pricingContext();
    offer.maximumDiscounts = m_descontoMaximo;
    QString chosen;
    {
        const ChooserOpen open(*this);
        chosen = m_services.similarProducts(this, offer).trimmed();
    }
    if (chosen.isEmpty())
        return false;
    m_products = FindOrderProducts(m_db, profile, chosen, CodeMatch::Whole, m_fieldSettings);
    m_productRow = m_products.size() > 0 ? 0 : -1;
    edCodigo->setText(chosen);
    if (const ColumnValues* replaced = currentProduct())
        fillSimilar(*replaced, profile);
    return true;
}

void TfrmCadastroPedidos::showPictures(const QString& imagem)
{
    const AppContext& app = App();
    m_shownImage = imagem;
    m_pictures = reports::ProductPictureFiles(app.ImagesDir, imagem, app.ImageExtension);
    if (m_pictures.isEmpty()) {
        // The shared placeholder when the product has no picture.
        const QString placeholder = reports::ReportPicturePath(app.ImagesDir, QString(), app.ImageExtension);
        if (!placeholder.isEmpty())
            m_pictures << placeholder;
    }
    showPicture(0);
}

void TfrmCadastroPedidos::showPicture(int index)
{
    const bool several = m_pictures.size() > 1;
    btFotoAnterior->setVisible(several);
    btFotoProxima->setVisible(several);
    if (m_pictures.isEmpty()) {
        m_pictureIndex = 0;
        imProduto->setPixmap(QPixmap());
        imProduto->setText(QStringLiteral("Sem foto"));
        return;
    }
    m_pictureIndex = std::clamp(index, 0, int(m_pictures.size()) - 1);
    const QPixmap picture(m_pictures[m_pictureIndex]);
    if (picture.isNull()) {
        imProduto->setPixmap(QPixmap());
        imProduto->setText(QStringLiteral("Sem foto"));
    } else {
        imProduto->setPixmap(
            picture.scaled(imProduto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    btFotoAnterior->setEnabled(m_pictureIndex > 0);
    btFotoProxima->setEnabled(m_pictureIndex < m_pictures.size() - 1);
}

bool TfrmCadastroPedidos::ValidaProduto(bool mostraMensagem)
{
    const QString typed = edCodigo->text().trimmed();
    if (typed.isEmpty())
        return false;
    m_order.customerCode = edCodCliente->text().trimmed();
    m_order.stateAddition = cbAdicionalUF->isChecked();
    const CustomerProfile profile = customer();
    m_products = FindOrderProducts(m_db, profile, typed, CodeMatch::Contains, m_fieldSettings);
    m_productRow = m_products.size() == 1 ? 0 : -1;
    // A code typed whole is taken as it is; a part of codes shared by several opens the list.
    for (int i = 0; i < m_products.size() && m_productRow < 0; ++i)
        if (m_products.value(i, "CODIGO").toString().compare(typed, Qt::CaseInsensitive) == 0)
            m_productRow = i;
    if (m_products.size() > 1 && m_productRow < 0) {
        const ChooserOpen open(*this);
        m_productRow = TfrmProdutosPedido::Escolhe(m_products, typed, this);
    }
    if (const ColumnValues* found = currentProduct()) {
        fillSimilar(*found, profile);
        offerSimilar(*found, profile);
    }
    const ColumnValues* product = currentProduct();
    if (!product || product->text("LIBERADO").trimmed() == QLatin1String("N")) {
        if (mostraMensagem) {
            if (product)
                ShowMessage(MessageKind::Information,
                            QStringLiteral("Produto não liberado para venda.\n") + product->text("DESCRICAO"),
                            DialogButton::Ok, this);
            else
                ShowMessage(MessageKind::Error, QStringLiteral("Produto não localizado."), DialogButton::Ok,
                            this);
        }
        lbDescricao->clear();
        m_productRow = -1;
        edCodigo->setFocus();
        return false;
    }
    if (product->text("STATUS_PRODUTO").trimmed() == QLatin1String("F") && mostraMensagem)
        ShowMessage(MessageKind::Information, QStringLiteral("Produto fora de linha."), DialogButton::Ok,
                    this);

    const QString code = product->text("CODIGO").trimmed();
    const bool selectedLine = dbgItensPedido->currentIndex().isValid() &&
                              m_lines->row(dbgItensPedido->currentIndex().row()).productCode == code &&
                              edCodigo->palette().color(QPalette::Base) == kEditingTint;
    edCodigo->setText(code);
    lbDescricao->setText(product->text("DESCRICAO") + ' ' + product->text("APLICACAO"));
    const CustomerPrice price = CustomerPriceOf(*product);
    const bool promotion = price.promotion > 0 && cbAplicarPromocao->isChecked();
    lbBruto->setText(decimal(price.list, 4) + ' ');
    lbBruto->setStyleSheet(promotion ? QStringLiteral("color: rgb(255,140,0)") : QString());
    const double packaging = product->number("EMBALAGEM");
    if (!selectedLine) {
        edQuantidade->setText(packaging > 0 ? decimal(packaging, 2) : QStringLiteral("1"));
        edItem->setText(QString::number(m_order.isStored() ? NextItemNumber(m_db, m_order.id) : 1));
        for (int i = 0; i < m_lines->rowCount(); ++i)
            if (m_lines->row(i).productCode == code) {
                edQuantidade->setText(decimal(m_lines->row(i).quantity, 2));
                edItem->setText(QString::number(m_lines->row(i).itemNumber));
            }
        const bool blocked =
            price.promotion != 0 && !m_settings.descontoPromocao && cbAplicarPromocao->isChecked();
        const SevenDiscounts defaults = DefaultLineDiscounts(*product, m_descontoMaximo, blocked);
        for (int i = 0; i < 7; ++i) {
            QLineEdit* field = edDesconto[size_t(i)];
            field->setText(blocked ? QStringLiteral("0,00") : decimal(defaults[size_t(i)], 4));
            field->setReadOnly(blocked);
        }
    }
    lbEmbalagem->setText(decimal(packaging, 2) + ' ');
    lbUnidade->setText(product->text("UNIDADE"));
    lbEstoque->setText(product->text("InfEstoque"));
    QPalette stock = palette();
    if (product->number("ESTOQUE") <= 0 || product->text("LIBERADO").trimmed() == QLatin1String("N")) {
        stock.setColor(QPalette::Window, Qt::red);
        stock.setColor(QPalette::WindowText, Qt::white);
    }
    lbEstoque->setPalette(stock);
    if (product->text("IMAGEM").trimmed() != m_shownImage || m_pictures.isEmpty())
        showPictures(product->text("IMAGEM").trimmed());
    CalculaPrecoItem();
    edQuantidade->selectAll();
    updateButtons();
    return true;
}

void TfrmCadastroPedidos::CalculaPrecoItem()
{
    const ColumnValues* product = currentProduct();
    if (!product)
        return;
    const LinePricingContext ctx = pricingContext();
    edAdicionalUF->setText(decimal(TakesStateDiscount(*product)
                                       ? LoadCustomerProfile(m_db, edCodCliente->text(), m_order.novoCliente,
                                                             true, m_settings.representativeState)
                                             .stateDiscount
                                       : 0,
                                   2));
    m_priced =
        PriceLine(*product, ctx, readNumber(edQuantidade->text()), LineDiscounts::Same(typedDiscounts()));
    lbLiquido->setText(decimal(m_priced.netWithSurcharge, 4) + ' ');
    lbComImposto->setText(m_priced.result.VlrLiq > 0 ? decimal(m_priced.netWithTaxes, 4) + ' '
                                                     : QStringLiteral("0,00"));
}

void TfrmCadastroPedidos::quantityLeft()
{
    if (m_boxRefusing)
        return;
    if (m_refusedBox == edQuantidade)
        m_refusedBox = nullptr;
    const ColumnValues* product = currentProduct();
    const double typed = readNumber(edQuantidade->text());
    const double packaging = product ? product->number("EMBALAGEM") : 0;
    const bool packaged = typed > 0 && packaging > 0;
    // The quantity the line would be saved with is the one shown, or it is refused.
    const double rounded = packaged ? RoundToPackage(2, packaging, typed) : typed;
    if (const auto refused = CheckLineQuantity(rounded)) {
        boxRefused(edQuantidade, refused->message);
        return;
    }
    if (packaged) {
        edQuantidade->setText(decimal(rounded, 2));
        const QScopedValueRollback talking(m_boxRefusing, true);
        if (rounded != typed)
            ShowMessage(MessageKind::Information,
                        QStringLiteral("Quantidade alterada de ") + decimal(typed, 2) +
                            QStringLiteral(" para ") + decimal(rounded, 2) +
                            QStringLiteral(" devido ao múltiplo de venda ser ") + lbEmbalagem->text(),
                        DialogButton::Ok, this);
    }
    if (!IsValidCodFat(edCodFat->text().trimmed())) {
        ShowMessage(MessageKind::Error, QStringLiteral("Codigo de faturamento inválido."), DialogButton::Ok,
                    this);
        return;
    }
    CalculaPrecoItem();
}

bool TfrmCadastroPedidos::discountLeft(QLineEdit* field)
{
    if (m_boxRefusing)
        return false;
    if (m_refusedBox == field)
        m_refusedBox = nullptr;
    const QString formatted = FormatDecimalText(field->text(), 4, false, false);
    if (formatted == QLatin1String("Erro")) {
        boxRefused(field, QStringLiteral("Valor digitado inválido."));
        return false;
    }
    field->setText(formatted);
    const ColumnValues* product = currentProduct();
    if (!product || edCodigo->text().trimmed().isEmpty())
        return true;
    if (!WithinMaximum(typedDiscounts(), *product)) {
        boxRefused(field, QStringLiteral("Desconto maior que o permitido."), QStringLiteral("0,00"));
        return false;
    }
    CalculaPrecoItem();
    return true;
}

void TfrmCadastroPedidos::boxRefused(QLineEdit* box, const QString& message, const QString& replacement)
{
    // While the message is up the focus leaves the window and comes back: the other boxes are
    // not checked meanwhile (their check would judge this box's refused text once more).
    const QScopedValueRollback refusing(m_boxRefusing, true);
    ShowMessage(MessageKind::Error, message, DialogButton::Ok, this);
    if (!replacement.isNull())
        box->setText(replacement);
    box->setFocus();
    box->selectAll();
    // A box set back to a value it takes may be saved as it is now; one that keeps its refused
    // text holds the line until it is checked again.
    m_refusedBox = replacement.isNull() ? box : nullptr;
}

bool TfrmCadastroPedidos::GravaItemPedido(bool focus)
{
    const ColumnValues* product = currentProduct();
    if (!product && !edCodigo->text().trimmed().isEmpty() && ValidaProduto(true))
        product = currentProduct();
    if (!product || lbDescricao->text().trimmed().isEmpty()) {
        ShowMessage(MessageKind::Error, QStringLiteral("Código de produto inválido."), DialogButton::Ok,
                    this);
        if (focus)
            edCodigo->setFocus();
        return false;
    }
    LineRequest request;
    request.quantity = readNumber(edQuantidade->text());
    request.discounts = typedDiscounts();
    const LinePricingContext ctx = pricingContext();
    const LineSaveResult saved =
        SaveOrderLine(m_db, m_order, m_settings, QDate::currentDate(), *product, ctx, request);
    if (saved.refusal) {
        if (!focus && !saved.refusal->orderGone) {
            ShowMessage(saved.refusal->kind, saved.refusal->message, DialogButton::Ok, this);
            return false;
        }
        return refusal(*saved.refusal);
    }
    lbNumeroPedido->setText(FormatOrderNumber(m_order.id));
    lbDataPedido->setText(m_order.date);
    lbStatus->setText(m_order.status);
    TotalizaPedido(false);
    CarregaItensPedido();
    edCodigo->clear();
    edQuantidade->setText(QStringLiteral("1"));
    return true;
}

void TfrmCadastroPedidos::btAdicionarClick()
{
    // A box refused on the way to the button keeps the focus; its refusal was said once.
    if (m_refusedBox) {
        m_refusedBox->setFocus();
        return;
    }
    if (gravaLinhaDigitada(true))
        edCodigo->setFocus();
}

bool TfrmCadastroPedidos::gravaLinhaDigitada(bool focus)
{
    if (m_order.isStored())
        if (auto refused = CheckOrderOpen(m_db, m_order.id))
            return refusal(*refused);
    m_order.paymentTermCode = 0;
    // The header is checked before the line; each refusal is followed by what could not be saved.
    if (!ValidaDadosPedido()) {
        ShowMessage(MessageKind::Error, QStringLiteral("Não foi possível gravar o pedido."), DialogButton::Ok,
                    this);
        return false;
    }
    const qint64 before = m_order.id;
    if (!GravaItemPedido(focus)) {
        const bool orderGone = before > 0 && !m_order.isStored();
        if (!orderGone)
            ShowMessage(MessageKind::Error,
                        focus ? QStringLiteral("Não foi possível gravar o item do pedido.")
                              : QStringLiteral("Não foi possível gravar o item no pedido."),
                        DialogButton::Ok, this);
        return false;
    }
    setEditing(true);
    LimpaDadosProdutos();
    for (QLabel* price : {lbBruto, lbLiquido, lbComImposto})
        price->setStyleSheet(QString());
    VerificaDescontoAvista();
    startPdf();
    if (m_services.openOrdersChanged)
        m_services.openOrdersChanged();
    return true;
}

void TfrmCadastroPedidos::EditaItem(int row)
{
    if (row < 0 || row >= m_lines->rowCount() || !m_order.isOpen())
        return;
    const OrderLineRow& line = m_lines->row(row);
    edCodigo->setText(line.productCode);
    QPalette tinted = edCodigo->palette();
    tinted.setColor(QPalette::Base, kEditingTint);
    edCodigo->setPalette(tinted);
    if (!ValidaProduto(true))
        return;
    edQuantidade->setText(decimal(line.quantity, 2));
    edItem->setText(QString::number(line.itemNumber));
    for (int i = 0; i < 7; ++i)
        edDesconto[size_t(i)]->setText(decimal(line.discounts[size_t(i)], 4));
    CalculaPrecoItem();
    edQuantidade->setFocus();
    edQuantidade->selectAll();
}

void TfrmCadastroPedidos::deleteSelectedLine()
{
    const QModelIndex current = dbgItensPedido->currentIndex();
    if (!current.isValid() || !m_order.isOpen())
        return;
    const OrderLineRow line = m_lines->row(current.row());
    if (ShowMessage(MessageKind::Confirmation,
                    QStringLiteral("Tem certeza que deseja excluir o produto ") + line.productCode +
                        QStringLiteral(" do pedido? "),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    ExcluiLinha(line.id);
}

void TfrmCadastroPedidos::AtivaDesativaDescontoMaximo()
{
    m_descontoMaximo = !m_descontoMaximo;
    lbDescontoMaximo->setText(m_descontoMaximo ? QStringLiteral("Desconto Máximo") : QString());
}

// ---------------------------------------------------------------- buttons

void TfrmCadastroPedidos::btSalvarClick()
{
    const qint64 before = m_order.id;
    const bool saved = GravaPedido();
    const bool orderGone = before > 0 && !m_order.isStored(); // refused and reset to a new order
    if (saved) {
        setEditing(false);
        startPdf();
        if (m_services.openOrdersChanged)
            m_services.openOrdersChanged();
        btPagamentoClick();
    } else if (!orderGone) {
        // After the reason, what could not be saved; an order taken away meanwhile only resets.
        ShowMessage(MessageKind::Error, QStringLiteral("Não foi possível gravar o pedido."), DialogButton::Ok,
                    this);
    }
    dbgItensPedido->setFocus();
}

void TfrmCadastroPedidos::btCancelarAlteracaoClick()
{
    if (m_order.isStored())
        if (auto refused = CheckOrderOpen(m_db, m_order.id)) {
            refusal(*refused);
            return;
        }
    if (ShowMessage(MessageKind::Confirmation,
                    QStringLiteral("Tem certeza que deseja desistir das alterações realizadas?"),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    if (m_order.isStored())
        CarregaPedido(m_order.id);
    else
        NovoPedido();
    setEditing(false);
}

void TfrmCadastroPedidos::btExcluirCancelarClick(bool cancel)
{
    if (auto refused = CheckOrderOpen(m_db, m_order.id)) {
        refusal(*refused);
        return;
    }
    const QString question = cancel ? QStringLiteral("Tem certeza que deseja cancelar o pedido selecionado?")
                                    : QStringLiteral("Tem certeza que deseja excluir o pedido selecionado?");
    if (ShowMessage(MessageKind::Confirmation, question, DialogButton::Yes | DialogButton::No, this) !=
        DialogButton::Yes)
        return;
    // A deleted order leaves its last document in the PDF folder.
    if (!cancel)
        ImprimePedido(m_db, m_order.id, false);
    const auto refused =
        cancel ? CancelOrder(m_db, m_order.id, QDate::currentDate()) : DeleteOrder(m_db, m_order.id);
    if (refused) {
        refusal(*refused);
        return;
    }
    NovoPedido();
    if (m_services.openOrdersChanged)
        m_services.openOrdersChanged();
    pedidoEncerrado();
}

void TfrmCadastroPedidos::btAplicarClick()
{
    if (ShowMessage(MessageKind::Confirmation,
                    QStringLiteral("Tem certeza que deseja aplicar os descontos em todos os produtos?"),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    if (!m_order.isStored() || !m_order.isOpen())
        return;
    btAplicar->setEnabled(false);
    markEdited();
    RecalculaPedido(false, typedDiscounts());
    cashToggled(cbAvista->isChecked());
    updateButtons();
}

void TfrmCadastroPedidos::btFecharClick()
{
    if (m_editing && m_lines->rowCount() > 0) {
        ShowMessage(MessageKind::Information,
                    QStringLiteral("Necessário gravar ou desistir das alterações efetuadas."),
                    DialogButton::Ok, this);
        return;
    }
    setEditing(false);
    close();
}

bool TfrmCadastroPedidos::ValidaDadosPedido()
{
    collectHeader();
    if (m_order.isStored())
        if (auto refused = CheckOrderOpen(m_db, m_order.id))
            return refusal(*refused);
    if (auto refused = ValidateHeader(m_order, customer()))
        return refusal(*refused);
    return true;
}

CustomerProfile TfrmCadastroPedidos::PerfilCliente() const
{
    return LoadCustomerProfile(m_db, edCodCliente->text().trimmed(), m_order.novoCliente,
                               cbAdicionalUF->isChecked(), m_settings.representativeState);
}

const std::vector<OrderLineRow>& TfrmCadastroPedidos::Linhas() const
{
    return m_lines->rows();
}

bool TfrmCadastroPedidos::AdicionaProduto(const QString& codigo, double quantidade,
                                          const SevenDiscounts& descontos)
{
    // A quantity the box cannot hold is refused as the line would refuse it.
    if (const auto refused = CheckLineQuantity(quantidade)) {
        ShowMessage(refused->kind, refused->message, DialogButton::Ok, this);
        ShowMessage(MessageKind::Error, QStringLiteral("Não foi possível gravar o item no pedido."),
                    DialogButton::Ok, this);
        return false;
    }
    // The product goes through the boxes, as if typed.
    LimpaDadosProdutos();
    edCodigo->setText(codigo);
    if (!ValidaProduto(true))
        return false;
    edQuantidade->setText(decimal(quantidade, 2));
    for (int i = 0; i < 7; ++i)
        edDesconto[size_t(i)]->setText(decimal(descontos[size_t(i)], 4));
    CalculaPrecoItem();
    return gravaLinhaDigitada(false);
}

bool TfrmCadastroPedidos::ExcluiLinha(qint64 lineId)
{
    m_order.paymentTermCode = 0;
    collectHeader();
    if (auto refused = DeleteOrderLine(m_db, m_order, m_settings, QDate::currentDate(), lineId))
        return refusal(*refused);
    TotalizaPedido(false);
    CarregaItensPedido();
    VerificaDescontoAvista();
    setEditing(true);
    startPdf();
    return true;
}

void TfrmCadastroPedidos::RecebeProduto(const QString& codigo, const QString& cliente)
{
    const bool numbered = !lbNumeroPedido->text().trimmed().isEmpty();
    // The customer first, so that the product is read with the customer's prices.
    if (!numbered && !cliente.trimmed().isEmpty())
        InformaCliente(cliente);
    LimpaDadosProdutos();
    edCodigo->setText(codigo);
    ValidaProduto(true);
    if (numbered) {
        QPalette handed = edCodigo->palette();
        handed.setColor(QPalette::Base, QColor(255, 255, 221));
        edCodigo->setPalette(handed);
    }
    show();
    if (numbered || !currentProduct())
        edCodigo->setFocus();
    else
        edQuantidade->setFocus();
}

void TfrmCadastroPedidos::btImpClick()
{
    if (!m_services.importItems) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    if (!ValidaDadosPedido())
        return;
    {
        const ChooserOpen open(*this);
        m_services.importItems(this, m_order.id);
    }
    if (m_lines->rowCount() > 0)
        dbgItensPedido->setCurrentIndex(m_lines->index(0, 0));
}

QString TfrmCadastroPedidos::CodigoCliente() const
{
    return edCodCliente->text().trimmed();
}

catalogue::ImportIntoOrderResult
TfrmCadastroPedidos::ImportaItens(const QList<catalogue::AcceptedLine>& linhas,
                                  const std::function<void(int)>& progress)
{
    if (!GravaPedido()) {
        catalogue::ImportIntoOrderResult refused;
        refused.refusal = QStringLiteral("Não foi possível gravar o pedido.");
        return refused;
    }
    return IncluiItensAutomaticoConsulta(linhas, progress);
}

catalogue::ImportIntoOrderResult
TfrmCadastroPedidos::IncluiItensAutomaticoConsulta(const QList<catalogue::AcceptedLine>& linhas,
                                                   const std::function<void(int)>& progress)
{
    showUpdatingPanel(int(linhas.size()));
    dbgItensPedido->setUpdatesEnabled(false);

    collectHeader();
    const CustomerProfile profile = customer();
    const LinePricingContext ctx = pricingContext();
    catalogue::ImportIntoOrderResult result;
    if (m_order.isStored())
        if (auto refused = CheckOrderOpen(m_db, m_order.id))
            result.refusal = refused->message;
    if (result.refusal.isEmpty())
        result = catalogue::IncludeLines(m_db, m_order, m_settings, profile, ctx, m_descontoMaximo, linhas,
                                         [&](int done) {
                                             pbAtualizando->setValue(done);
                                             if (progress)
                                                 progress(done);
                                             QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                         });

    if (m_order.isStored()) {
        lbNumeroPedido->setText(FormatOrderNumber(m_order.id));
        lbDataPedido->setText(m_order.date);
        lbStatus->setText(m_order.status);
    }
    if (result.saved > 0) {
        markEdited();
        TotalizaPedido(false);
    }
    CarregaItensPedido();
    VerificaDescontoAvista();
    dbgItensPedido->setUpdatesEnabled(true);
    hideUpdatingPanel();
    LimpaDadosProdutos();
    if (!result.refusal.isEmpty())
        ShowMessage(MessageKind::Error, result.refusal, DialogButton::Ok, this);
    else if (!result.failures.isEmpty())
        ShowMessage(MessageKind::Error, result.failures.join(u'\n'), DialogButton::Ok, this);
    if (result.saved > 0 && m_services.openOrdersChanged)
        m_services.openOrdersChanged();
    return result;
}

void TfrmCadastroPedidos::runService(const std::function<void(QWidget*, qint64)>& service, bool needsLines)
{
    if (needsLines && !m_order.isStored()) {
        ShowMessage(MessageKind::Information, QStringLiteral("Pedido ainda não gravado."), DialogButton::Ok,
                    this);
        return;
    }
    if (needsLines && m_lines->rowCount() == 0) {
        ShowMessage(MessageKind::Information, QStringLiteral("Nenhum item lançado no pedido."),
                    DialogButton::Ok, this);
        return;
    }
    if (!service) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    {
        const ChooserOpen open(*this);
        service(this, m_order.id);
    }
    if (m_order.isStored())
        CarregaPedido(m_order.id);
}

void TfrmCadastroPedidos::btPagamentoClick()
{
    if (!m_order.isStored())
        return;
    TfrmCondicaoPagamento::Opener opener;
    opener.tipoChamada = QStringLiteral("frmCadastroPedidos");
    opener.numeroPedido = m_order.id;
    collectHeader();
    opener.vencimentos = cbAvista->isChecked() ? QString() : m_order.paymentCondition;
    opener.avista = cbAvista->isChecked();
    opener.opcoesAvista = cashOptions();
    opener.opcaoAvista = cbDescontoAvista->currentIndex();
    opener.usaFrete = cbUsarFrete->isChecked();
    opener.tipoFrete = cbTipoFrete->currentText();
    opener.validaEntrada = m_settings.validaEntrada;
    TfrmCondicaoPagamento window(m_db, opener, this);
    // The window's cash and freight boxes act on this window's own as they change.
    window.onAvistaChanged = [this](bool checked) { cbAvista->setChecked(checked); };
    window.onOpcaoAvistaChanged = [this](int index) { cbDescontoAvista->setCurrentIndex(index); };
    window.onUsaFreteChanged = [this](bool checked) { cbUsarFrete->setChecked(checked); };
    std::optional<PaymentTermChoice> choice;
    {
        const ChooserOpen open(*this);
        choice = window.Choose();
    }
    if (!choice || choice->SelectedPaymentTerm.trimmed().isEmpty())
        return;
    m_loading = true;
    m_order.paymentTermCode = double(choice->CodigoPagamento);
    const QString term = choice->SelectedPaymentTerm.trimmed();
    if (term == QLatin1String("AV"))
        showInstallments(QString());
    else if (term != QLatin1String("PEDIDO A VISTA"))
        showInstallments(term);
    m_installmentsTouched = true;
    m_loading = false;
    RecalculaPedido(true);
    if (m_services.openOrdersChanged)
        m_services.openOrdersChanged();
    CalculaPrecoItem();
    setEditing(false);
    edObservacoes->setFocus();
}

bool TfrmCadastroPedidos::orderPrintable()
{
    if (!m_order.isStored()) {
        ShowMessage(MessageKind::Information, QStringLiteral("Pedido ainda não gravado."), DialogButton::Ok,
                    this);
        return false;
    }
    if (m_lines->rowCount() == 0) {
        ShowMessage(MessageKind::Information, QStringLiteral("Nenhum item lançado no pedido."),
                    DialogButton::Ok, this);
        return false;
    }
    return true;
}

void TfrmCadastroPedidos::btVisualizarClick()
{
    if (!orderPrintable())
        return;
    const TResultado result = ImprimePedido(m_db, m_order.id, true, {}, this);
    if (!result.Resultado)
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na visualização do pedido: ") + result.Mensagem,
                    DialogButton::Ok, this);
}

void TfrmCadastroPedidos::btEmailClick()
{
    if (!orderPrintable())
        return;
    const CustomerProfile profile = customer();
    EnviaPedidoPorEmail(m_db,
                        {m_order.id, profile.email, profile.name,
                         OrderMailKind(cbCotacao->isChecked(), cbComplemento->isChecked()), App().SellerName},
                        this);
}

void TfrmCadastroPedidos::btInfoClienteClick()
{
    const QString code = edCodCliente->text().trimmed();
    if (IsNewCustomerCode(code) || !customer().found)
        return;
    if (!m_services.customerCard) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    const ChooserOpen open(*this);
    m_services.customerCard(this, CustomerKey(code));
}

void TfrmCadastroPedidos::runProductSearch()
{
    if (!pnCabecalho->isEnabled())
        return;
    if (!m_services.productSearch) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    collectHeader();
    if (auto refused = ValidateHeader(m_order, customer())) {
        refusal(*refused);
        return;
    }
    if (m_order.isStored())
        if (auto refused = CheckOrderOpen(m_db, m_order.id)) {
            refusal(*refused);
            return;
        }
    {
        const ChooserOpen open(*this);
        m_productSearchOpen = true;
        m_services.productSearch(*this);
        m_productSearchOpen = false;
    }
    // What the search added: its PDF, the totals and the header.
    startPdf();
    TfrmCadastroPedidos::TotalizaPedido(false);
    if (m_order.isStored())
        GravaPedido();
    CarregaItensPedido();
    dbgItensPedido->setFocus();
}

void TfrmCadastroPedidos::openTypedPrice()
{
    if (!currentProduct())
        return;
    const CustomerProfile profile = customer();
    TfrmPrecoDigitado window(m_db,
                             PriceCheckFor(m_products, m_productRow, profile, m_settings, m_descontoMaximo),
                             QStringLiteral("frmCadastroPedidos"), edCodCliente->text().trimmed(), this);
    window.onDesconto1 = [this](double desconto1) {
        edDesconto[0]->setText(decimal(desconto1, 4));
        discountLeft(edDesconto[0]);
    };
    const ChooserOpen open(*this);
    window.exec();
}

void TfrmCadastroPedidos::btEstruturaKitClick()
{
    if (!m_services.kit) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    // The kit is the product typed, else the selected line's.
    const QString typed = edCodigo->text().trimmed();
    const QModelIndex current = dbgItensPedido->currentIndex();
    if (typed.isEmpty() && !current.isValid())
        return;
    {
        const ChooserOpen open(*this);
        m_services.kit(this, typed.isEmpty() ? m_lines->row(current.row()).productCode : typed);
    }
    // Back to where the typing goes on: the quantity of the product loaded, the code typed, or
    // the lines.
    const ColumnValues* product = currentProduct();
    if (!typed.isEmpty() && product &&
        product->text("CODIGO").trimmed().compare(typed, Qt::CaseInsensitive) == 0)
        edQuantidade->setFocus();
    else if (!typed.isEmpty())
        edCodigo->setFocus();
    else
        dbgItensPedido->setFocus();
}

void TfrmCadastroPedidos::linhaAtualMudou()
{
    if (m_choosersOpen > 0)
        return;
    updateButtons();
}

TfrmCadastroPedidos::ChooserOpen::ChooserOpen(TfrmCadastroPedidos& window) : m_window(window)
{
    ++m_window.m_choosersOpen;
}

TfrmCadastroPedidos::ChooserOpen::~ChooserOpen()
{
    if (--m_window.m_choosersOpen > 0)
        return;
    // The window takes the activation back from the chooser: the focus it gives a box is then
    // real, and leaving that box runs its check.
    if (m_window.isVisible())
        m_window.activateWindow();
    m_window.linhaAtualMudou();
}

// ---------------------------------------------------------------- keys

void TfrmCadastroPedidos::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        btFecharClick();
        return;
    }
    if (event->key() == Qt::Key_PageDown)
        return; // ignored outside the grid
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget()) {
        moveToNextField();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Enter moves on as Tab does, passing by the pickers beside the code boxes (Tab reaches them).
void TfrmCadastroPedidos::moveToNextField()
{
    FocusNextField(this);
}

bool TfrmCadastroPedidos::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == lbBruto || watched == lbLiquido || watched == lbComImposto)) {
        openTypedPrice();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Page Down only moves in the lines: a choice or the notes do not take it.
    if (key->key() == Qt::Key_PageDown && watched != dbgItensPedido)
        return true;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The notes are one field of the header: Enter goes on to the product code like everywhere
    // else, Ctrl+Enter (or Shift+Enter) breaks the line.
    if (enter && watched == edObservacoes) {
        if (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
            edObservacoes->insertPlainText(QStringLiteral("\n"));
        else
            moveToNextField();
        return true;
    }
    const bool ctrlD = key->key() == Qt::Key_D && key->modifiers().testFlag(Qt::ControlModifier);
    if (watched == dbgItensPedido) {
        if (enter) {
            EditaItem(dbgItensPedido->currentIndex().row());
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            deleteSelectedLine();
            return true;
        }
        if (ctrlD) {
            AtivaDesativaDescontoMaximo();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            btFecharClick();
            return true;
        }
        return false;
    }
    if (watched == edCodigo) {
        if (ctrlD) {
            AtivaDesativaDescontoMaximo();
            return true;
        }
        if (enter || key->key() == Qt::Key_Tab) {
            if (edCodigo->text().trimmed().isEmpty())
                return false;
            if (ValidaProduto(true))
                edQuantidade->setFocus();
            return true;
        }
        return false;
    }
    // Enter in the last visible discount adds the product.
    if (enter && watched == edDesconto[2]) {
        if (discountLeft(edDesconto[2]))
            btAdicionarClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
