/*
 * A modal picker of an order's payment terms: either the order is paid cash ("A vista?") with one
 * of the opener's cash-discount options, or one row of the terms offered for the order's value is
 * chosen. The first show fills the cash options and ticks the boxes from the opener with m_loading
 * raised, so no callback fires, then fillList reads the order's value, its offered terms and its
 * freight from the database. Each later change of cash, cash option or freight use calls the
 * matching on... callback and rebuilds the list. Confirming by button, double click or Enter hands
 * the chosen term text and code to choose.
 */
#include "TfrmCondicaoPagamento.h"

#include "common/Numbers.h"
#include "common/ui/SearchLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Read-only cell: only the selectable and enabled flags, so the grid cannot be edited in place;
// setItem takes ownership of the returned item.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(alignment);
    return item;
}

} // namespace

// Only the widgets are built here; the lists need the database and are filled on the first show.
TfrmCondicaoPagamento::TfrmCondicaoPagamento(store::Database& db, Opener opener, QWidget* parent)
    : Picker<PaymentTermChoice>(parent), m_db(db), m_opener(std::move(opener))
{
    setObjectName(QStringLiteral("frmCondicaoPagamento"));
    setWindowTitle(QStringLiteral("P R A Z O S   P A R A   P A G A M E N T O"));
    setModal(true);
    buildWidgets();
}

void TfrmCondicaoPagamento::buildWidgets()
{
    m_cbAvista = new QCheckBox(QStringLiteral("A vista?"), this);
    m_cbAvista->setObjectName(QStringLiteral("cbAvista"));
    m_lbPrazo = new QLabel(QStringLiteral("Prazo:"), this);
    m_cbDescontoAvista = new QComboBox(this);
    m_cbDescontoAvista->setObjectName(QStringLiteral("cbDescontoAvista"));
    m_cbDescontoAvista->setMinimumWidth(180);
    m_lbPercentual = new QLabel(QStringLiteral("0,00%"), this);
    m_lbPercentual->setObjectName(QStringLiteral("lbPercentualAvista"));
    auto* cash = new QHBoxLayout;
    cash->addWidget(m_cbAvista);
    cash->addWidget(m_lbPrazo);
    cash->addWidget(m_cbDescontoAvista);
    cash->addWidget(m_lbPercentual);
    cash->addStretch();

    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("dbgPrazos"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Condição de Pagamento"), QStringLiteral("Parcelas"),
                                       QStringLiteral("Prazo Médio"), QStringLiteral("Acréscimo")});
    SetUpResultGrid(m_grid, {.rowHeight = 0, .singleSelection = true});
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->setMinimumSize(480, 200);
    m_grid->installEventFilter(this);

    m_lbFrete = new QLabel(QStringLiteral("Frete:"), this);
    m_cbFrete = new QComboBox(this);
    m_cbFrete->setObjectName(QStringLiteral("cbFrete"));
    m_cbFrete->addItems({QStringLiteral("CIF"), QStringLiteral("FOB")});
    // Starts at the opener's freight type and stays disabled; fillList replaces the text with the
    // rule's type when the order has a freight rule.
    m_cbFrete->setCurrentText(m_opener.tipoFrete);
    m_cbFrete->setEnabled(false);
    m_cbUsaFrete = new QCheckBox(QStringLiteral("Usar Frete:"), this);
    m_cbUsaFrete->setObjectName(QStringLiteral("cbUsaFrete"));
    // Right-to-left places the tick box after its "Usar Frete:" text, beside the freight value.
    m_cbUsaFrete->setLayoutDirection(Qt::RightToLeft);
    m_lbValorFrete = new QLabel(this);
    m_lbValorFrete->setObjectName(QStringLiteral("lbValorFrete"));
    auto* freight = new QHBoxLayout;
    freight->addWidget(m_lbFrete);
    freight->addWidget(m_cbFrete);
    freight->addWidget(m_cbUsaFrete);
    freight->addWidget(m_lbValorFrete);
    freight->addStretch();

    m_lbTotal = new QLabel(this);
    m_lbTotal->setObjectName(QStringLiteral("lbTotal"));
    QFont bold = m_lbTotal->font();
    bold.setBold(true);
    m_lbTotal->setFont(bold);

    m_btConfirmar = new QPushButton(QStringLiteral("&Confirmar Condições"), this);
    m_btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
    m_btVoltar = new QPushButton(QStringLiteral("&Voltar"), this);
    m_btVoltar->setObjectName(QStringLiteral("btVoltar"));
    for (QPushButton* button : {m_btConfirmar, m_btVoltar})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_lbTotal);
    buttons->addStretch();
    buttons->addWidget(m_btConfirmar);
    buttons->addWidget(m_btVoltar);

    // The cash choice and the list of terms take turns; each keeps its place while hidden, so
    // that nothing moves when "A vista?" is ticked.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_lbPrazo, m_cbDescontoAvista, m_lbPercentual, m_grid}) {
        QSizePolicy keepsPlace = w->sizePolicy();
        keepsPlace.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keepsPlace);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(cash);
    layout->addWidget(m_grid, 1);
    layout->addLayout(freight);
    layout->addLayout(buttons);

    connect(m_btConfirmar, &QPushButton::clicked, this, &TfrmCondicaoPagamento::btConfirmarClick);
    connect(m_btVoltar, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { btConfirmarClick(); });
    connect(m_cbAvista, &QCheckBox::toggled, this, &TfrmCondicaoPagamento::avistaToggled);
    connect(m_cbDescontoAvista, &QComboBox::currentIndexChanged, this,
            &TfrmCondicaoPagamento::opcaoAvistaChanged);
    connect(m_cbUsaFrete, &QCheckBox::toggled, this, &TfrmCondicaoPagamento::usaFreteToggled);
}

void TfrmCondicaoPagamento::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    m_loading = true;
    // Index 0 is an empty entry with code 0, so option i of opcoesAvista sits at index i + 1;
    // showCashPercent and the clamp below depend on that offset.
    m_cbDescontoAvista->addItem(QString(), 0);
    for (const orders::CashOption& option : m_opener.opcoesAvista)
        m_cbDescontoAvista->addItem(option.prazo, option.codigo);
    // Clamped into the combo: with two options the count is 3, so an opener index of 5 becomes 2
    // and a negative one becomes 0, the empty entry.
    m_cbDescontoAvista->setCurrentIndex(qBound(0, m_opener.opcaoAvista, m_cbDescontoAvista->count() - 1));
    m_cbUsaFrete->setChecked(m_opener.usaFrete);
    m_cbAvista->setChecked(m_opener.avista);
    // Called directly because setChecked emits toggled only when the state changes; with avista
    // false the box stays unticked, no signal arrives, and the panels' visibility would otherwise
    // never be set.
    avistaToggled(m_opener.avista);
    fillList();
    // Without a freight rule the order has no freight to choose.
    m_lbFrete->setVisible(m_freight.hasRule);
    m_cbFrete->setVisible(m_freight.hasRule);
    m_loading = false;
    m_grid->setFocus();
}

void TfrmCondicaoPagamento::fillList()
{
    // Read again at every fill, so the value and terms follow the stored order after each change.
    m_valor = orders::ValorParaCondicoes(m_db, m_opener.numeroPedido, m_opener.validaEntrada);
    m_terms = orders::PrazosOferecidos(m_db, m_valor);
    m_grid->setRowCount(int(m_terms.size()));
    int selected = -1;
    for (int row = 0; row < m_terms.size(); ++row) {
        const orders::PaymentTerm& term = m_terms[row];
        m_grid->setItem(row, 0, Cell(term.descricao));
        m_grid->setItem(row, 1,
                        Cell(QString::number(term.resumo.numeroParcelas), Qt::AlignRight | Qt::AlignVCenter));
        m_grid->setItem(row, 2,
                        Cell(QString::number(term.resumo.prazoMedio), Qt::AlignRight | Qt::AlignVCenter));
        m_grid->setItem(
            row, 3,
            Cell(FormatNumber(2, true, false, term.acrescimo) + u'%', Qt::AlignRight | Qt::AlignVCenter));
        // The first term whose prazo equals the opener's vencimentos is selected; later rows with
        // the same prazo are left unselected.
        if (selected < 0 && term.prazo == m_opener.vencimentos)
            selected = row;
    }
    if (selected >= 0) {
        m_grid->selectRow(selected);
    } else {
        // No term chosen yet: no row is current either, so that the first arrow key selects the
        // first term (an unselected current row would take no arrow on a one-term list).
        m_grid->clearSelection();
        m_grid->setCurrentIndex(QModelIndex());
    }

    m_freight = orders::RecalcularFrete(m_db, m_opener.numeroPedido);
    if (m_freight.hasRule)
        m_cbFrete->setCurrentText(m_freight.tipoFrete);
    // The freight box and value appear only for a positive freight; the total adds the freight
    // only when the box is ticked and a rule exists, e.g. value 1000 and freight 50 ticked show
    // 1.050,00.
    const bool charged = m_freight.freight > 0;
    m_lbValorFrete->setText(FormatNumber(2, true, false, m_freight.freight));
    m_lbValorFrete->setVisible(charged);
    m_cbUsaFrete->setVisible(charged);
    m_cbUsaFrete->setEnabled(charged);
    const double freight = m_cbUsaFrete->isChecked() && m_freight.hasRule ? m_freight.freight : 0;
    m_lbTotal->setText(QStringLiteral("Valor Total do Pedido: R$ ") +
                       FormatNumber(2, true, false, m_valor + freight));
}

void TfrmCondicaoPagamento::showCashPercent()
{
    const int index = m_cbDescontoAvista->currentIndex();
    double percent = 0;
    // Combo index minus one gives the option; the empty entry and an index past the options show
    // 0,00%.
    if (index > 0 && index - 1 < m_opener.opcoesAvista.size())
        percent = m_opener.opcoesAvista[index - 1].desconto;
    m_lbPercentual->setText(FormatNumber(2, true, false, percent) + u'%');
}

void TfrmCondicaoPagamento::avistaToggled(bool checked)
{
    m_lbPrazo->setVisible(checked);
    m_cbDescontoAvista->setVisible(checked);
    m_lbPercentual->setVisible(checked);
    m_grid->setVisible(!checked);
    showCashPercent();
    // While loading only the visibility and the percent change; callbacks and refills wait for the
    // user's own clicks.
    if (m_loading)
        return;
    if (onAvistaChanged)
        onAvistaChanged(checked);
    // Unticking resets the cash option to the empty entry; when it was not already empty, that
    // change runs opcaoAvistaChanged, with its callback and fill, before the fill here.
    if (!checked) {
        m_cbDescontoAvista->setCurrentIndex(0);
        fillList();
    }
}

void TfrmCondicaoPagamento::opcaoAvistaChanged(int index)
{
    showCashPercent();
    if (m_loading)
        return;
    if (onOpcaoAvistaChanged)
        onOpcaoAvistaChanged(index);
    fillList();
}

void TfrmCondicaoPagamento::usaFreteToggled(bool checked)
{
    // Loading ticks the box from the opener without calling back; here the list is rebuilt first,
    // so the total already reflects the box when the callback runs.
    if (m_loading)
        return;
    fillList();
    if (onUsaFreteChanged)
        onUsaFreteChanged(checked);
}

void TfrmCondicaoPagamento::btConfirmarClick()
{
    // A row counts only when it is current and selected, which fillList avoids when no term
    // matched the opener.
    const int row = m_grid->currentRow();
    const bool hasRow = row >= 0 && row < m_terms.size() && m_grid->selectionModel()->hasSelection();
    // With cash ticked the text is always "PEDIDO A VISTA", yet the code is still taken from a
    // selected row; with neither, m_selected and m_codigo keep their earlier values.
    if (m_cbAvista->isChecked())
        m_selected = QStringLiteral("PEDIDO A VISTA");
    else if (hasRow)
        m_selected = m_terms[row].prazo;
    if (hasRow)
        m_codigo = m_terms[row].codigo;
    choose({m_selected, m_codigo});
}

bool TfrmCondicaoPagamento::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the grid confirms, Escape goes back.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        // Keys other than Enter, Return and Escape, and events of other widgets, fall through to
        // the Picker's filter.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btConfirmarClick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return Picker<PaymentTermChoice>::eventFilter(watched, event);
}
