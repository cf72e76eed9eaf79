/*
 * Price verification window built on PriceWindow. It adds a desired price, the values derived from
 * it (with taxes, cash, cash with taxes), a quantity and the customer's last price for the
 * product. Its behaviour depends on the opener. From the product search (origem kPicker), Enter on
 * the desired price only validates it and moves to the quantity, and Enter on the quantity adds
 * the product through onAdicionarProduto. From any other opener, accepting a desired price reports
 * desconto1 through onDesconto1 and closes the window.
 */
#include "TfrmPrecoDigitado.h"

#include "common/Numbers.h"
#include "orders/OrderLines.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Compared with m_origem to tell whether the product search opened the window.
const QString kPicker = QStringLiteral("frmConsultaProPedido");

QLabel* Caption(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

TfrmPrecoDigitado::TfrmPrecoDigitado(store::Database& db, PriceWindowData prices, const QString& origem,
                                     const QString& cliente, QWidget* parent)
    : PriceWindow(db, std::move(prices), parent), m_origem(origem), m_cliente(cliente)
{
    setObjectName(QStringLiteral("frmPrecoDigitado"));
    setWindowTitle(QStringLiteral("V E R I F I C A Ç Ã O   D E   P R E Ç O"));
    buildCommon({.tabelaBruto = QStringLiteral("Preço Tabela:"),
                 .tabelaLiquido = QStringLiteral("Preço Tabela Líquido:"),
                 .promocaoBruto = QStringLiteral("Preço Promoção:"),
                 .promocaoLiquido = QStringLiteral("Preço Promoção Líquido:"),
                 .tabelaAvista = QStringLiteral("Preço Tabela A Vista Líquido:"),
                 .promocaoAvista = QStringLiteral("Preço Promoção A Vista Líquido:"),
                 .comImpostos = QStringLiteral("Preço Com Impostos")});

    // Starts at zero, which means no desired price: desiredPrice() returns 0 and pricesShown()
    // shows zeros.
    m_edDesejado = new QLineEdit(QStringLiteral("0,0000"), this);
    m_edDesejado->setObjectName(QStringLiteral("edPrecoDesejado"));
    m_edDesejado->setAlignment(Qt::AlignRight);
    watchNumberField(m_edDesejado);
    // textEdited fires on user typing only, so every keystroke recomputes the prices, while
    // setText calls do not.
    connect(m_edDesejado, &QLineEdit::textEdited, this, [this] { recompute(); });
    m_edDesejadoImp = addValueBox(QStringLiteral("edDesejadoImpostos"));
    m_edDesejadoAvista = addValueBox(QStringLiteral("edDesejadoAvista"));
    m_edDesejadoAvistaImp = addValueBox(QStringLiteral("edDesejadoAvistaImpostos"));
    m_edQuantidade = new QLineEdit(QStringLiteral("1,00"), this);
    m_edQuantidade->setObjectName(QStringLiteral("edQuantidade"));
    m_edQuantidade->setAlignment(Qt::AlignRight);
    watchNumberField(m_edQuantidade,
                     NumberShape{orders::kQuantityIntegerDigits, orders::kQuantityDecimals, false});
    m_edUltimoPreco = addValueBox(QStringLiteral("edUltimoPreco"));

    QGridLayout* grid = valuesGrid();
    const int row = nextGridRow();
    grid->addWidget(Caption(this, QStringLiteral("Preço Desejado:")), row, 0);
    grid->addWidget(m_edDesejado, row, 1);
    grid->addWidget(Caption(this, QStringLiteral("Preço Com Impostos")), row, 4);
    grid->addWidget(m_edDesejadoImp, row, 5);
    grid->addWidget(Caption(this, QStringLiteral("Desejado A Vista Líquido:")), row + 1, 2);
    grid->addWidget(m_edDesejadoAvista, row + 1, 3);
    grid->addWidget(Caption(this, QStringLiteral("Preço Com Impostos")), row + 1, 4);
    grid->addWidget(m_edDesejadoAvistaImp, row + 1, 5);
    grid->addWidget(Caption(this, QStringLiteral("Quantidade:")), row + 2, 0);
    grid->addWidget(m_edQuantidade, row + 2, 1);
    grid->addWidget(Caption(this, QStringLiteral("Último Preço:")), row + 2, 2);
    grid->addWidget(m_edUltimoPreco, row + 2, 3);

    // Computed once from the product and its rules, then passed as the limit to every
    // AcceptDesiredPrice call below.
    m_valorLiquidoMaximo = orders::ValorLiquidoMinimo(m_data.product, m_data.rules);
}

void TfrmPrecoDigitado::SetQuantidade(double quantidade)
{
    m_edQuantidade->setText(FormatNumber(2, true, false, quantidade));
}

bool TfrmPrecoDigitado::fromPicker() const
{
    return m_origem == kPicker;
}

// Runs once, after the base class has shown. The last price is a database read, so it waits until
// the window appears. Focus goes to the field the opener uses first: the desired price from the
// search, the quantity otherwise.
void TfrmPrecoDigitado::showEvent(QShowEvent* event)
{
    PriceWindow::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    readLastPrice();
    if (fromPicker())
        m_edDesejado->setFocus();
    else
        m_edQuantidade->setFocus();
}

void TfrmPrecoDigitado::readLastPrice()
{
    m_edUltimoPreco->setText(money(orders::UltimoPreco(m_db, m_cliente, m_data.codigo)));
}

// Returns 0 while the field does not exist yet, and also for an empty text or a lone comma, which
// readNumber would otherwise be asked to read.
double TfrmPrecoDigitado::desiredPrice() const
{
    const QString text = m_edDesejado ? m_edDesejado->text().trimmed() : QString();
    if (text.isEmpty() || text == QLatin1String(","))
        return 0;
    return readNumber(m_edDesejado);
}

// Skipped until the desired boxes exist. With no desired price (desejado not above 0), all three
// boxes show 0,00 instead of computed values.
void TfrmPrecoDigitado::pricesShown()
{
    if (!m_edDesejadoImp)
        return;
    const orders::PriceCheckResult& r = Precos();
    const bool desired = r.desejado > 0;
    m_edDesejadoImp->setText(desired ? money(r.desejadoImpostos) : QStringLiteral("0,00"));
    m_edDesejadoAvista->setText(desired ? money(r.desejadoAvista) : QStringLiteral("0,00"));
    m_edDesejadoAvistaImp->setText(desired ? money(r.desejadoAvistaImpostos) : QStringLiteral("0,00"));
}

// Returning false keeps the user in the field. The text is first reformatted: quantity to 2
// decimals, desired price to 4. The quantity then has to pass CheckLineQuantity before the prices
// are recomputed.
bool TfrmPrecoDigitado::fieldLeft(QLineEdit* edit)
{
    if (edit == m_edDesejado || edit == m_edQuantidade) {
        if (!reformat(edit, edit == m_edQuantidade ? 2 : 4))
            return false;
        if (edit == m_edQuantidade)
            if (const auto refused = orders::CheckLineQuantity(readNumber(edit))) {
                message(true, refused->message);
                edit->setFocus();
                edit->selectAll();
                return false;
            }
        recompute();
        return true;
    }
    return PriceWindow::fieldLeft(edit);
}

void TfrmPrecoDigitado::enterPressed(QLineEdit* edit)
{
    if (edit == m_edDesejado) {
        AceitaPrecoDesejado();
        return;
    }
    if (edit == m_edQuantidade && fromPicker()) {
        AdicionaProduto();
        return;
    }
    PriceWindow::enterPressed(edit);
}

// Three outcomes: a refusal keeps focus on the price; no change, or a price opened from the
// search, only moves on to the quantity; anything else reports desconto1 and closes with accept.
bool TfrmPrecoDigitado::AceitaPrecoDesejado()
{
    if (!fieldLeft(m_edDesejado))
        return false;
    const orders::DesiredPriceOutcome outcome =
        orders::AcceptDesiredPrice(m_data.product, m_valorLiquidoMaximo, desiredPrice());
    if (!outcome.accepted) {
        message(true, outcome.error);
        m_edDesejado->setFocus();
        m_edDesejado->selectAll();
        return false;
    }
    if (outcome.noChange) {
        m_edQuantidade->setFocus();
        return true;
    }
    if (fromPicker()) {
        message(false, QStringLiteral("Valor aceito."));
        m_edQuantidade->setFocus();
        return true;
    }
    if (onDesconto1)
        onDesconto1(*outcome.desconto1);
    accept();
    return true;
}

// A quantity of zero or less returns false without a message. A refused price gets its own fixed
// message here. The result is false when onAdicionarProduto is not set.
bool TfrmPrecoDigitado::AdicionaProduto()
{
    if (!fieldLeft(m_edQuantidade))
        return false;
    const double quantidade = readNumber(m_edQuantidade);
    if (quantidade <= 0)
        return false;
    const orders::DesiredPriceOutcome outcome =
        orders::AcceptDesiredPrice(m_data.product, m_valorLiquidoMaximo, desiredPrice(), 3);
    if (!outcome.accepted) {
        message(true, QStringLiteral("Preço desejado inválido."));
        m_edDesejado->setFocus();
        m_edDesejado->selectAll();
        return false;
    }
    return onAdicionarProduto && onAdicionarProduto(quantidade, Descontos(), outcome.desconto1);
}
