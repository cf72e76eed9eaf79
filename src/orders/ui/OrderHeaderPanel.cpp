/*
 * Builds the order window's header panel: number, date and status labels, the customer field, the
 * billing code, the option boxes, an installments row, freight and notes, laid out in a four-row
 * grid. showFields copies an Order's editable fields into the controls, and collectFields copies
 * them back. collectFields also reads the customer code and the cash box, which showFields does
 * not set.
 */
#include "OrderHeaderPanel.h"

#include "DecimalKeyFilter.h"
#include "OrderEntryWidgets.h"
#include "common/ui/CustomerField.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/SearchLayout.h"
#include "orders/Order.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace orders;
using namespace orderwidgets;

OrderHeaderPanel::OrderHeaderPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("pnCabecalho");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Every label made by this helper has the panel as its parent, so Qt deletes it with the
    // panel.
    auto label = [this](const QString& text) { return new QLabel(text, this); };

    lbNumeroPedido = new QLabel(this);
    lbNumeroPedido->setObjectName("lbNumeroPedido");
    // The bold font is copied from the number label, enlarged by two points, and reused for the
    // status label.
    QFont bold = lbNumeroPedido->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lbNumeroPedido->setFont(bold);
    lbNumeroPedido->setMinimumWidth(90);
    lbDataPedido = new QLabel(this);
    lbDataPedido->setObjectName("lbDataPedido");
    lbStatus = new QLabel(this);
    lbStatus->setObjectName("lbStatus");
    lbStatus->setFont(bold);

    cliente = new CustomerField(this);
    QLineEdit* code = cliente->codeBox();
    code->setMaxLength(10);
    // The box is sized for ten digits, the same as its maximum length, so any accepted code shows
    // whole.
    code->setFixedWidth(LineEditWidthFor(code, QString(10, QLatin1Char('9'))));
    DecimalKeyFilter::Install(code, false); // a code: digits only ("0" is a new customer)
    cliente->searchButton()->setMaximumWidth(30);
    btInfoCliente = MakeButton(this, QStringLiteral("Info"), "btInfoCliente");
    btInfoCliente->setMaximumWidth(40);
    btInfoCliente->setToolTip(QStringLiteral("Informações financeiras do cliente"));
    // The billing code box is labelled "CEP:" and takes five characters, the length IsValidCodFat
    // accepts. With signs off, its filter lets only digits and editing keys through.
    lbCodFat = label(QStringLiteral("CEP:"));
    edCodFat = new QLineEdit(this);
    edCodFat->setObjectName("edCodFat");
    edCodFat->setMaxLength(5);
    DecimalKeyFilter::Install(edCodFat, false);

    auto check = [this](const QString& text, const QString& name) {
        auto* box = new QCheckBox(text, this);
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
    cbDescontoAvista = new QComboBox(this);
    cbDescontoAvista->setObjectName("cbDescontoAvista");
    cbDescontoAvista->setMinimumWidth(160);
    lbPercentualAvista = label(QStringLiteral("0,00%"));
    lbPercentualAvista->setObjectName("lbPercentualAvista");

    // The installment count takes up to two whole digits and no sign.
    edParcelas = NumberEdit(this, "edParcelas", NumberShape{2, 0, false});
    auto* installments = new QHBoxLayout;
    installments->setSpacing(2);
    installments->addWidget(label(QStringLiteral("Parcelas:")));
    installments->addWidget(edParcelas);
    // The names run edParcela01, edParcela02 and so on, because arg pads i + 1 to two digits with
    // zeros. Each box holds up to three whole digits, unsigned.
    for (int i = 0; i < kMaxInstallments; ++i) {
        edParcela[size_t(i)] = NumberEdit(this, QStringLiteral("edParcela%1").arg(i + 1, 2, 10, QChar('0')),
                                          NumberShape{3, 0, false});
        installments->addWidget(edParcela[size_t(i)]);
    }
    installments->addStretch(1);

    lbFrete = label(QStringLiteral("Frete:"));
    cbTipoFrete = new QComboBox(this);
    cbTipoFrete->setObjectName("cbTipoFrete");
    // The combo offers only CIF and FOB and starts disabled. showFields selects by text, so any
    // other freight type leaves the current selection unchanged.
    cbTipoFrete->addItems({QStringLiteral("CIF"), QStringLiteral("FOB")});
    cbTipoFrete->setEnabled(false);
    cbUsarFrete = check(QStringLiteral("Usar Frete:"), "cbUsarFrete");
    // The freight value and the cash percentage labels start with fixed text. This panel never
    // updates them.
    lbValorFrete = label(QStringLiteral("0,00"));
    lbValorFrete->setObjectName("lbValorFrete");
    lbValorFrete->setFrameShape(QFrame::Panel);
    lbValorFrete->setFrameShadow(QFrame::Sunken);

    edObservacoes = new QPlainTextEdit(this);
    edObservacoes->setObjectName("edObservacoes");
    // Tab moves the focus on instead of inserting a tab, so keyboard entry continues past the
    // notes.
    edObservacoes->setTabChangesFocus(true);
    edObservacoes->setMaximumHeight(46);
    edPedidoCliente = new QLineEdit(this);
    edPedidoCliente->setObjectName("edPedidoCliente");
    // The maximum length comes from the order's customer reference length, while the width is
    // always that of fifteen digits.
    edPedidoCliente->setMaxLength(orders::kCustomerReferenceLength);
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
    cliente->placeIn(top, btInfoCliente);
    top->addWidget(lbCodFat);
    top->addWidget(edCodFat);
    auto* flags = new QHBoxLayout;
    // This list gives the left-to-right order of the second row: option boxes, then the
    // cash-discount group, then the freight group.
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbCotacao, cbAplicarPromocao, cbAdicionalUF, cbRetira, cbPicado,
                                         cbComplemento, cbMiff, cbManga, cbAvista, lbPrazo, cbDescontoAvista,
                                         lbPercentualAvista, lbFrete, cbTipoFrete, cbUsarFrete, lbValorFrete})
        flags->addWidget(w);
    // The stretch pushes the customer reference to the right end of the row.
    flags->addStretch(1);
    flags->addWidget(label(QStringLiteral("Pedido Cliente:")));
    flags->addWidget(edPedidoCliente);
    // Grid rows: 0 is the header line, 1 the options, 2 the installments, and 3 the notes label
    // and box. The first three rows span both columns.
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addLayout(flags, 1, 0, 1, 2);
    grid->addLayout(installments, 2, 0, 1, 2);
    grid->addWidget(label(QStringLiteral("Observações:")), 3, 0, Qt::AlignTop);
    grid->addWidget(edObservacoes, 3, 1);
    // Only column 1 stretches, so the notes box takes the extra width while its label stays
    // narrow.
    grid->setColumnStretch(1, 1);
}

void OrderHeaderPanel::showFields(const Order& order)
{
    // The billing code is shown untrimmed, and collectFields trims it when reading it back.
    edCodFat->setText(order.billingCode);
    cbCotacao->setChecked(order.quotation);
    cbRetira->setChecked(order.pickUp);
    cbPicado->setChecked(order.picked);
    cbComplemento->setChecked(order.complement);
    cbMiff->setChecked(order.miff);
    cbManga->setChecked(order.sleeveDiscount);
    cbAdicionalUF->setChecked(order.stateAddition);
    cbAplicarPromocao->setChecked(order.applyPromotion);
    cbTipoFrete->setCurrentText(order.freightType);
    edObservacoes->setPlainText(order.notes);
    edPedidoCliente->setText(order.customerReference);
}

void OrderHeaderPanel::collectFields(Order& order) const
{
    // Only the members listed here are written; the Order's other members keep their values. Of
    // these fields, only the billing code is trimmed.
    order.customerCode = cliente->code();
    order.billingCode = edCodFat->text().trimmed();
    order.quotation = cbCotacao->isChecked();
    order.pickUp = cbRetira->isChecked();
    order.picked = cbPicado->isChecked();
    order.complement = cbComplemento->isChecked();
    order.miff = cbMiff->isChecked();
    order.sleeveDiscount = cbManga->isChecked();
    order.stateAddition = cbAdicionalUF->isChecked();
    order.applyPromotion = cbAplicarPromocao->isChecked();
    order.cash = cbAvista->isChecked();
    order.freightType = cbTipoFrete->currentText();
    order.notes = edObservacoes->toPlainText();
    order.customerReference = edPedidoCliente->text();
}
