/*
 * Shows on which orders and invoices, on which dates and in which quantities the server invoiced
 * one product to one customer. The customer code and the product code are each checked against
 * local data as focus leaves their box: the customer through CustomerField, the product through
 * ProductDescription. A successful check fills the name or description box next to the code.
 * btPesquisarClick counts a filled name box as proof that its code was found, then hands the
 * server call to queryRows, which fills the grid model. m_lookingUp is set for the length of a
 * product check, so the focus changes its message box causes start no second check. Optional
 * record pickers, set with SetPickers, can fill either code from a list.
 */
#include "queries/ui/TfrmConsultaProdutoFaturado.h"

#include "common/AppContext.h"
#include "common/Numbers.h"
#include "common/ui/CustomerField.h"
#include "common/ui/EditFields.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "server/TSMClient.h"
#include "store/ProductFields.h"
#include "store/ProductQueries.h"
#include "store/RecordLookups.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QTableView>

namespace {

// Tooltip on a picker button while it has no picker behind it.
const char* const kNotAvailableHint = "Disponível em uma próxima versão";

// "DESCRICAO APLICACAO" of the product with that code, by the shared product query; nothing when
// the code is not in the catalogue.
std::optional<QString> ProductDescription(store::Database& db, const QString& code)
{
    // The catalogue's shared product query narrowed to one code, passed as the :CODIGO parameter.
    store::QueryParts query = store::ProdutosQuery();
    query.condition = QStringLiteral("(TB_PRODUTO.CODIGO = :CODIGO)");
    const store::ProductRows rows = store::LoadProducts(db, query, {}, store::ReadProductFieldSettings(db),
                                                        {{QStringLiteral(":CODIGO"), code}});
    // An unknown code yields no rows, so the caller sees nullopt rather than an empty description.
    if (rows.size() == 0)
        return std::nullopt;
    // Description and application of the first row joined by one space, e.g. "FILTRO" and "MOTOR
    // 1.0" give "FILTRO MOTOR 1.0".
    return rows.value(0, QStringLiteral("DESCRICAO")).toString() + u' ' +
           rows.value(0, QStringLiteral("APLICACAO")).toString();
}

} // namespace

TfrmConsultaProdutoFaturado::TfrmConsultaProdutoFaturado(store::Database& db, TClientModule& server,
                                                         QWidget* parent)
    : ServerQueryWindow(db, server, parent)
{
    setObjectName("TfrmConsultaProdutoFaturado");
    setWindowTitle(QStringLiteral("Produtos Faturados"));
    // A read-only box also gets no focus, so Tab skips it and passes only through the code boxes.
    const auto edit = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        if (readOnly)
            e->setFocusPolicy(Qt::NoFocus);
        TintWhenFocused(e);
        return e;
    };
    m_cliente = new CustomerField(this);
    m_cliente->setDigits(8);
    m_cliente->setNameLookup(store::CustomerNames(db));
    m_cliente->setLookUpOn(CustomerField::LookUpOn::FocusChange);
    // The customer check waits while a query runs or a product check is open, so one check never
    // starts inside the other.
    m_cliente->setLookUpAllowed([this] { return !Querying() && !m_lookingUp; });
    m_codCliente = m_cliente->codeBox();
    m_nomeCliente = m_cliente->nameBox();
    m_buscaCliente = m_cliente->searchButton();
    for (QLineEdit* e : {m_codCliente, m_nomeCliente})
        TintWhenFocused(e);
    m_codProduto = edit("edCodProduto", false);
    SetUpperCase(m_codProduto);
    // The configured product code length is used only when it is positive; otherwise the box takes
    // up to 20 characters.
    m_codProduto->setMaxLength(App().ProductCodeLength > 0 ? App().ProductCodeLength : 20);
    m_descricaoProduto = edit("edDescricaoProduto", true);
    m_buscaProduto = new QPushButton(QStringLiteral("..."), this);
    m_buscaProduto->setObjectName("btBuscaProduto");
    // Both picker buttons start disabled with the hint; SetPickers enables the product button once
    // a picker exists.
    for (QPushButton* b : {m_buscaCliente, m_buscaProduto}) {
        b->setFixedWidth(32);
        b->setEnabled(false);
        b->setToolTip(QString::fromUtf8(kNotAvailableHint));
    }
    // The picker writes the chosen code into the box and then checks it, exactly as leaving the
    // box would.
    connect(m_buscaProduto, &QPushButton::clicked, this,
            [this] { pick(m_productPicker, m_codProduto, &TfrmConsultaProdutoFaturado::LookUpProduct); });
    m_pesquisar = new QPushButton(QStringLiteral("&Pesquisar Produto"), this);
    m_pesquisar->setObjectName("btPesquisar");
    connect(m_pesquisar, &QPushButton::clicked, this, &TfrmConsultaProdutoFaturado::btPesquisarClick);
    m_fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_fechar->setObjectName("btFechar");
    connect(m_fechar, &QPushButton::clicked, this, &QWidget::close);

    using R = InvoicedRow;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    m_model = new RowTableModel<R>({{.title = QStringLiteral("Número Pedido"),
                                     .name = "PD_NUMPED",
                                     .field = [](const R& r) -> QVariant { return qint64(r.PD_NUMPED); },
                                     .alignment = right},
                                    {.title = QStringLiteral("Nota Fiscal"),
                                     .name = "PD_NUMNF",
                                     .field = [](const R& r) -> QVariant { return qint64(r.PD_NUMNF); },
                                     .alignment = right},
                                    {.title = QStringLiteral("Data Emissão"),
                                     .name = "PD_FATURAM",
                                     .field = [](const R& r) -> QVariant {
                                         // An invalid date becomes an empty QVariant, so the cell
                                         // gets no value instead of a formatted null date.
                                         return r.PD_FATURAM.isValid() ? QVariant(r.PD_FATURAM) : QVariant();
                                     },
                                     .format = DateText()},
                                    {.title = QStringLiteral("Qtde Peças"),
                                     .name = "IT_QTDNF",
                                     .field = [](const R& r) -> QVariant { return r.IT_QTDNF; },
                                     .alignment = right}},
                                   this);
    m_model->setAlternateRows(true);
    m_grid = new QTableView(this);
    m_grid->setObjectName("dbgSaidas");
    m_grid->setModel(m_model);
    SetUpResultGrid(m_grid);
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnWidth(c, 150);
    setControls(m_pesquisar, m_fechar, m_grid);

    // Code, picker button and name on each line.
    SearchBox parameters(this);
    parameters.grid()->addWidget(new QLabel(QStringLiteral("Cliente:"), this), 0, 0, Qt::AlignRight);
    m_cliente->placeIn(parameters.grid(), 0, 1);
    parameters.add(QStringLiteral("Produto:"), m_codProduto, 1, 0);
    parameters.grid()->addWidget(m_buscaProduto, 1, 2);
    parameters.grid()->addWidget(m_descricaoProduto, 1, 3);
    parameters.addSearchButton(m_pesquisar);
    parameters.grid()->setColumnMinimumWidth(1, 130);
    parameters.grid()->setColumnStretch(3, 1);
    layOut(parameters.box());
    m_cliente->attachPicker();
    AttachPickerButton(m_codProduto, m_buscaProduto);
}

// Passing an empty opener disables the product button again and brings the hint back.
void TfrmConsultaProdutoFaturado::SetPickers(PickerOpener customers, PickerOpener products)
{
    m_cliente->setPicker(std::move(customers));
    m_productPicker = std::move(products);
    m_buscaProduto->setEnabled(bool(m_productPicker));
    m_buscaProduto->setToolTip(m_productPicker ? QString() : QString::fromUtf8(kNotAvailableHint));
}

void TfrmConsultaProdutoFaturado::showEvent(QShowEvent* event)
{
    ServerQueryWindow::showEvent(event);
    // Each time the window is shown, typing starts in the customer code.
    m_codCliente->setFocus();
}

int TfrmConsultaProdutoFaturado::RowCount() const
{
    return m_model->rowCount();
}

const InvoicedRow& TfrmConsultaProdutoFaturado::Row(int row) const
{
    return m_model->row(row);
}

void TfrmConsultaProdutoFaturado::LookUpCustomer()
{
    m_cliente->lookUp();
}

void TfrmConsultaProdutoFaturado::LookUpProduct()
{
    // The rollback puts m_lookingUp back to its old value on every return below, including the
    // early ones.
    const QScopedValueRollback guard(m_lookingUp, true);
    // The description is cleared first, so a blank or unknown code leaves it empty and
    // btPesquisarClick will then refuse to search.
    m_descricaoProduto->clear();
    const QString code = m_codProduto->text().trimmed();
    if (code.isEmpty())
        return;
    if (const std::optional<QString> description = ProductDescription(db(), code)) {
        m_descricaoProduto->setText(*description);
        return;
    }
    // Focus returns to the code before the message box opens. eventFilter ignores the focus that
    // comes back when the box closes, so no second check follows.
    m_codProduto->setFocus();
    ShowMessage(MessageKind::Information, QString::fromUtf8("Produto não localizado."), DialogButton::Ok,
                this);
}

// Nothing changes when there is no picker, the user chose nothing, or the chosen text is blank;
// otherwise the trimmed choice replaces the code and the given check runs.
void TfrmConsultaProdutoFaturado::pick(const PickerOpener& opener, QLineEdit* code,
                                       void (TfrmConsultaProdutoFaturado::*lookUp)())
{
    if (!opener)
        return;
    const std::optional<LookupChoice> choice = opener(code);
    if (!choice || choice->LookupText.trimmed().isEmpty())
        return;
    code->setText(choice->LookupText.trimmed());
    (this->*lookUp)();
}

void TfrmConsultaProdutoFaturado::btPesquisarClick()
{
    if (!canStartQuery())
        return;
    // Never a query for customer 0, wherever the focus is.
    if (m_codCliente->text().trimmed().isEmpty() || m_nomeCliente->text().trimmed().isEmpty()) {
        ShowMessage(MessageKind::Information, QString::fromUtf8("Cliente não informado corretamente."),
                    DialogButton::Ok, this);
        m_codCliente->setFocus();
        return;
    }
    if (m_codProduto->text().trimmed().isEmpty() || m_descricaoProduto->text().trimmed().isEmpty()) {
        ShowMessage(MessageKind::Information, QString::fromUtf8("Produto não informado corretamente."),
                    DialogButton::Ok, this);
        m_codProduto->setFocus();
        return;
    }
    // The customer code travels to the server as a number, while the product code is sent as
    // typed. Both are copied into the job, so it does not read the boxes while it runs.
    const double customer = ParseNumber(m_codCliente->text());
    const QString product = m_codProduto->text();
    queryRows<InvoicedRow>(m_model, [customer, product](const TSMClient& client) {
        return ReadInvoicedAnswer(client.ConsultaFatProJSON(customer, product));
    });
}

bool TfrmConsultaProdutoFaturado::eventFilter(QObject* watched, QEvent* event)
{
    // Entering a code box clears its name; leaving it looks the code up.
    // Focus that only goes to another window (a message box) and comes back changes nothing.
    // (The customer box does the same itself.)
    const bool focusEvent = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
    // A FocusIn or FocusOut whose reason is another window becoming active, or a popup, is
    // ignored. Only real moves into or out of the box clear the description or trigger a check.
    if (watched == m_codProduto && focusEvent &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (event->type() == QEvent::FocusIn)
            m_descricaoProduto->clear();
        else if (event->type() == QEvent::FocusOut && !Querying() && !m_lookingUp && !m_cliente->lookingUp())
            LookUpProduct();
    }
    // Every event, handled or not, is passed on to the base filter.
    return ServerQueryWindow::eventFilter(watched, event);
}
