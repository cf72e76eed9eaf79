/*
 * Base dialog for the price checks: a subclass calls buildCommon with its captions, may append its
 * own rows through valuesGrid, nextGridRow and addValueBox, and overrides stateDiscountForPrices,
 * desiredPrice, pricesShown, enterPressed or fieldLeft. On its first show the dialog fills the
 * cash-discount choices and applies the first one. Each accepted discount or cash choice runs
 * recompute, which passes the product, rules and current inputs to CalculatePriceCheck, writes
 * every result box and then calls pricesShown. Discount boxes are checked when Enter is pressed or
 * when the focus leaves them, through this dialog's event filter.
 */
#include "PriceWindow.h"

#include "DecimalKeyFilter.h"
#include "common/Numbers.h"
#include "common/ui/MessageBox.h"
#include "orders/PaymentTerms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds a right-aligned, read-only result box at least 110 pixels wide.
QLineEdit* ReadOnlyBox(QWidget* parent, const QString& objectName, const QString& text = {})
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(objectName);
    box->setReadOnly(true);
    // NoFocus keeps Tab and focusNextChild from stopping on result boxes, so Enter in a field
    // moves to the next field the user can type in.
    box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(110);
    // Shown values read as labels, not as fields to type in.
    QPalette palette = box->palette();
    // The box's base (background) colour is set to the window colour.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    box->setPalette(palette);
    return box;
}

// Right-aligned, vertically centred caption for a grid cell.
QLabel* Caption(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

PriceWindow::PriceWindow(store::Database& db, PriceWindowData prices, QWidget* parent)
    : QDialog(parent), m_db(db), m_data(std::move(prices))
{
    // Modal, so the opener's window takes no input until the dialog is closed with Voltar, Escape
    // or reject.
    setModal(true);
}

// Must run once, before the dialog is shown: showEvent, recompute and the event filter all use the
// boxes and combo created here.
void PriceWindow::buildCommon(const Captions& captions)
{
    auto* edCodigo = ReadOnlyBox(this, QStringLiteral("edCodigo"), m_data.codigo);
    edCodigo->setAlignment(Qt::AlignLeft);
    auto* edDescricao = ReadOnlyBox(this, QStringLiteral("edDescricao"), m_data.descricao);
    edDescricao->setAlignment(Qt::AlignLeft);
    auto* product = new QHBoxLayout;
    product->addWidget(new QLabel(QStringLiteral("Código:"), this));
    product->addWidget(edCodigo);
    product->addWidget(new QLabel(QStringLiteral("Descrição:"), this));
    product->addWidget(edDescricao, 1);

    auto* discounts = new QHBoxLayout;
    discounts->addWidget(new QLabel(QStringLiteral("Descontos:"), this));
    // Seven discount boxes, of which only the first three are visible; Descontos() still reads all
    // seven, so a hidden box counts as whatever text it holds.
    for (int i = 0; i < 7; ++i) {
        auto* edit = new QLineEdit(this);
        // Zero-padded to two digits: i = 0 gives "edDesconto01" and i = 6 gives "edDesconto07".
        edit->setObjectName(QStringLiteral("edDesconto%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(80);
        // Only the first five discounts come from the opener's data; boxes 6 and 7 start at zero.
        const double initial = i < 5 ? m_data.descontos[size_t(i)] : 0.0;
        edit->setText(FormatNumber(4, true, false, initial));
        edit->setVisible(i < 3);
        // The starting text counts as already checked, so tabbing through an untouched box does
        // not validate it.
        m_lastChecked[size_t(i)] = edit->text();
        // Installs the decimal key filter and makes this dialog the box's event filter, which
        // handles Enter, Escape and focus loss.
        watchNumberField(edit);
        m_desc[size_t(i)] = edit;
        discounts->addWidget(edit);
    }
    discounts->addStretch();

    m_cbAvista = new QComboBox(this);
    m_cbAvista->setObjectName(QStringLiteral("cbAvista"));
    m_cbAvista->setMinimumWidth(160);
    m_lbPercentual = new QLabel(QStringLiteral("0,00%"), this);
    m_lbPercentual->setObjectName(QStringLiteral("lbPercentualAvista"));
    auto* cash = new QHBoxLayout;
    cash->addWidget(new QLabel(QStringLiteral("A vista:"), this));
    cash->addWidget(m_cbAvista);
    cash->addWidget(m_lbPercentual);
    cash->addStretch();

    m_grid = new QGridLayout;
    // Only the gross list and promotional prices are known up front; every other box is filled by
    // recompute.
    m_edTabelaBruto = ReadOnlyBox(this, QStringLiteral("edTabelaBruto"), money(m_data.product.precoBruto));
    m_edTabelaLiquido = ReadOnlyBox(this, QStringLiteral("edTabelaLiquido"));
    m_edTabelaLiquidoImp = ReadOnlyBox(this, QStringLiteral("edTabelaLiquidoImpostos"));
    m_edTabelaAvista = ReadOnlyBox(this, QStringLiteral("edTabelaAvista"));
    m_edTabelaAvistaImp = ReadOnlyBox(this, QStringLiteral("edTabelaAvistaImpostos"));
    m_edPromocaoBruto =
        ReadOnlyBox(this, QStringLiteral("edPromocaoBruto"), money(m_data.product.promocaoBruto));
    m_edPromocaoLiquido = ReadOnlyBox(this, QStringLiteral("edPromocaoLiquido"));
    m_edPromocaoLiquidoImp = ReadOnlyBox(this, QStringLiteral("edPromocaoLiquidoImpostos"));
    m_edPromocaoAvista = ReadOnlyBox(this, QStringLiteral("edPromocaoAvista"));
    m_edPromocaoAvistaImp = ReadOnlyBox(this, QStringLiteral("edPromocaoAvistaImpostos"));

    // Adds one grid row: an optional caption and box in columns 0–1, the net value in columns 2–3
    // and its with-taxes value in columns 4–5.
    const auto row = [&](int r, const QString& first, QLineEdit* firstBox, const QString& second,
                         QLineEdit* secondBox, QLineEdit* taxesBox) {
        if (firstBox) {
            m_grid->addWidget(Caption(this, first), r, 0);
            m_grid->addWidget(firstBox, r, 1);
        }
        m_grid->addWidget(Caption(this, second), r, 2);
        m_grid->addWidget(secondBox, r, 3);
        m_grid->addWidget(Caption(this, captions.comImpostos), r, 4);
        m_grid->addWidget(taxesBox, r, 5);
    };
    row(0, captions.tabelaBruto, m_edTabelaBruto, captions.tabelaLiquido, m_edTabelaLiquido,
        m_edTabelaLiquidoImp);
    // Rows 1 and 3 pass no first box, so columns 0–1 stay empty under the gross prices.
    row(1, {}, nullptr, captions.tabelaAvista, m_edTabelaAvista, m_edTabelaAvistaImp);
    row(2, captions.promocaoBruto, m_edPromocaoBruto, captions.promocaoLiquido, m_edPromocaoLiquido,
        m_edPromocaoLiquidoImp);
    row(3, {}, nullptr, captions.promocaoAvista, m_edPromocaoAvista, m_edPromocaoAvistaImp);

    m_btVoltar = new QPushButton(QStringLiteral("&Voltar"), this);
    m_btVoltar->setObjectName(QStringLiteral("btVoltar"));
    // Not an auto-default button, so Enter in a field reaches the event filter instead of pressing
    // Voltar.
    m_btVoltar->setAutoDefault(false);
    connect(m_btVoltar, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btVoltar);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(product);
    layout->addLayout(discounts);
    layout->addLayout(cash);
    layout->addLayout(m_grid);
    layout->addStretch();
    layout->addLayout(buttons);

    // activated fires only on a user choice; the first choice is applied explicitly in showEvent.
    connect(m_cbAvista, &QComboBox::activated, this, &PriceWindow::cbAvistaChange);
}

int PriceWindow::nextGridRow() const
{
    // The grid holds rows 0 to 3 after buildCommon, so the first row a subclass appends gets index
    // 4.
    return m_grid->rowCount();
}

QLineEdit* PriceWindow::addValueBox(const QString& objectName)
{
    return ReadOnlyBox(this, objectName);
}

void PriceWindow::watchNumberField(QLineEdit* edit, const std::optional<NumberShape>& shape)
{
    if (shape)
        DecimalKeyFilter::Install(edit, *shape);
    else
        DecimalKeyFilter::Install(edit);
    // The dialog filters events for every watched field; see eventFilter for what it does with
    // them.
    edit->installEventFilter(this);
}

// Reloads the cash options from the database. Each item's data holds the option code, which
// cbAvistaChange uses to look the option up again.
void PriceWindow::fillCashChoices()
{
    m_cbAvista->clear();
    for (const orders::CashOption& option : orders::TodasOpcoesDescontoAvista(m_db))
        m_cbAvista->addItem(option.prazo, option.codigo);
    // With no options the combo stays empty and its current index stays -1, which cbAvistaChange
    // turns into a zero percent.
    if (m_cbAvista->count() > 0)
        m_cbAvista->setCurrentIndex(0);
}

void PriceWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The cash choices are filled and applied only on the first show, so hiding and showing the
    // dialog keeps the user's choice.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    fillCashChoices();
    // Called directly because filling the combo does not emit activated; this also runs the first
    // recompute.
    cbAvistaChange(m_cbAvista->currentIndex());
}

void PriceWindow::cbAvistaChange(int index)
{
    double percent = 0;
    // An index out of range or a code that no longer finds an option leaves the percent at zero.
    if (index >= 0 && index < m_cbAvista->count()) {
        if (auto option = orders::OpcaoDescontoAvista(m_db, m_cbAvista->itemData(index).toLongLong()))
            percent = option->desconto;
    }
    // Products that do not take the cash discount always compute with zero, whichever entry is
    // chosen.
    m_descontoAvista = m_data.product.calculaDescontoAvista ? percent : 0;
    m_lbPercentual->setText(FormatNumber(2, true, false, m_descontoAvista) + u'%');
    recompute();
}

// Reads all seven boxes, the hidden ones included; unreadable text counts as zero.
orders::PriceCheckDiscounts PriceWindow::Descontos() const
{
    orders::PriceCheckDiscounts d{};
    for (int i = 0; i < 7; ++i)
        d[size_t(i)] = readNumber(m_desc[size_t(i)]);
    return d;
}

// A box whose text cannot be parsed counts as 0, so a blank discount means no discount.
double PriceWindow::readNumber(const QLineEdit* edit)
{
    try {
        return ParseNumber(edit->text());
    } catch (const ConversionError&) {
        return 0;
    }
}

QString PriceWindow::money(double value)
{
    return FormatNumber(4, true, false, value);
}

// Shows a modal message. m_inMessage stays true while it is up, because the focus-out events that
// the message box causes must not check the fields again.
void PriceWindow::message(bool error, const QString& text)
{
    m_inMessage = true;
    ShowMessage(error ? MessageKind::Error : MessageKind::Information, text, DialogButton::Ok, this);
    m_inMessage = false;
}

// FormatDecimalText returns the text "Erro" for input it cannot read; the box then keeps the focus
// with its text selected, and its text is not changed.
bool PriceWindow::reformat(QLineEdit* edit, int decimals)
{
    const QString text = FormatDecimalText(edit->text(), decimals, false, false);
    if (text == QLatin1String("Erro")) {
        message(true, orders::InvalidValueText());
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    edit->setText(text);
    return true;
}

// Called with 0..6; it indexes m_desc without a bounds check.
bool PriceWindow::SaiDesconto(int index)
{
    QLineEdit* edit = m_desc[size_t(index)];
    if (!reformat(edit, 4))
        return false;
    // Recorded before the maxima check, so a value that was refused and replaced by "0,00" is not
    // checked again on the next focus loss.
    m_lastChecked[size_t(index)] = edit->text();
    // The maxima are checked against all seven discounts together, not only the one that changed.
    if (!orders::WithinMaxima(Descontos(), m_data.product.maximos)) {
        message(true, orders::DiscountAboveMaximumText());
        // A discount above the maximum is reset to zero rather than kept, and the prices are not
        // recomputed in that case.
        edit->setText(QStringLiteral("0,00"));
        m_lastChecked[size_t(index)] = edit->text();
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    recompute();
    return true;
}

// Gathers the discounts, the subclass's state discount and desired price, and the cash percent;
// the result is kept in m_result, which Precos() returns.
void PriceWindow::recompute()
{
    orders::PriceCheckInput input;
    input.descontos = Descontos();
    input.adicionalEstado = stateDiscountForPrices();
    input.descontoAvista = m_descontoAvista;
    input.desejado = desiredPrice();
    m_result = orders::CalculatePriceCheck(m_data.product, m_data.rules, input);

    m_edTabelaLiquido->setText(money(m_result.tabelaLiquido));
    m_edTabelaLiquidoImp->setText(money(m_result.tabelaLiquidoImpostos));
    m_edTabelaAvista->setText(money(m_result.tabelaAvista));
    m_edTabelaAvistaImp->setText(money(m_result.tabelaAvistaImpostos));
    // Without a promotion, every promotional box shows "0,00" whatever value the calculation
    // produced.
    const auto promotion = [&](QLineEdit* box, double value) {
        box->setText(m_result.temPromocao ? money(value) : QStringLiteral("0,00"));
    };
    promotion(m_edPromocaoLiquido, m_result.promocaoLiquido);
    promotion(m_edPromocaoLiquidoImp, m_result.promocaoLiquidoImpostos);
    promotion(m_edPromocaoAvista, m_result.promocaoAvista);
    promotion(m_edPromocaoAvistaImp, m_result.promocaoAvistaImpostos);
    // Hook for subclasses to refresh their own boxes from m_result.
    pricesShown();
}

void PriceWindow::enterPressed(QLineEdit* edit)
{
    if (fieldLeft(edit))
        focusNextChild();
}

// The default accepts every field that is not a discount box; subclasses override it to check
// their own fields.
bool PriceWindow::fieldLeft(QLineEdit* edit)
{
    for (int i = 0; i < 7; ++i)
        if (m_desc[size_t(i)] == edit)
            return SaiDesconto(i);
    return true;
}

bool PriceWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Events of objects that are not line edits go straight to the base class.
    if (!edit)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed here, so the dialog's default-button handling never sees it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterPressed(edit);
            return true;
        }
        // Escape closes the dialog as Voltar does.
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && !m_inMessage && isVisible()) {
        // A field left unchanged since its last check is not checked again.
        for (int i = 0; i < 7; ++i)
            if (m_desc[size_t(i)] == edit && edit->text() == m_lastChecked[size_t(i)])
                return false;
        // The result is ignored: a refused field has already taken the focus back inside
        // SaiDesconto.
        fieldLeft(edit);
    }
    return QDialog::eventFilter(watched, event);
}
