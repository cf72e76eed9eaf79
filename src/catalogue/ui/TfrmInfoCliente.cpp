/*
 * Builds a read-only, frameless dialog for one customer from the local database: the available
 * limit at the top, a grid of open titles, and a footer with their count and summed value. The
 * constructor does all the work at once. The titles are copied into OpenTitle rows, so the grid's
 * model keeps no link to the query result. Every way out (Voltar, a double-click, or Return, Enter
 * or Escape in the grid) calls accept, so the caller gets an accepted result whichever one is
 * used.
 */
#include "catalogue/ui/TfrmInfoCliente.h"

#include "common/Numbers.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "store/CustomerQueries.h"
#include "store/ProductFields.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// One grid row, copied from a query row; atraso stays a QVariant and gets no display format,
// unlike valor.
struct OpenTitle
{
    QString numero;
    double valor = 0;
    QString vencimento;
    QVariant atraso;
};

} // namespace

TfrmInfoCliente::TfrmInfoCliente(store::Database& db, const QString& Cliente, QWidget* parent,
                                 const QDate& today)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("TfrmInfoCliente");
    setWindowTitle(QStringLiteral("Informações financeiras"));
    // With no window frame, this border is the only outline; the outer layout's 1-pixel margins
    // keep the child widgets from covering it.
    setStyleSheet("TfrmInfoCliente { border: 1px solid #0b3d91; }");

    auto* title = new QLabel(QStringLiteral("I N F O R M A Ç Õ E S     F I N A N C E I R A S"), this);
    title->setObjectName("lbTitulo");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("background: #0b3d91; color: white; font-weight: bold; padding: 6px;");

    const store::Rows customer = store::SelectCustomer(db, Cliente);
    m_disponivel = new QLineEdit(this);
    m_disponivel->setObjectName("edLimiteDisponivel");
    m_disponivel->setReadOnly(true);
    m_disponivel->setAlignment(Qt::AlignRight);
    // Without a customer row the limit shows as zero instead of reading from an empty result.
    m_disponivel->setText(FormatNumber(
        2, true, false, customer.isEmpty() ? 0.0 : customer.number(0, QStringLiteral("DISPONIVEL"))));

    // The documents are picked using the seller restriction read from the same database, and today
    // is passed to the loader, so a caller can fix the date through the constructor's default
    // argument.
    const store::OpenTitleRows rows = store::LoadOpenTitles(
        db, store::OpenDocumentsOfCustomer(Cliente, store::ReadSellerRestriction(db)), today);
    std::vector<OpenTitle> titles;
    double total = 0;
    // One pass copies each row and adds its VALOR to the total; e.g. titles of 100.00 and 50.50
    // give a total of 150.5.
    for (int i = 0; i < rows.size(); ++i) {
        const double value = rows.value(i, QStringLiteral("VALOR")).toDouble();
        titles.push_back({rows.value(i, QStringLiteral("NUMERO")).toString(), value,
                          rows.value(i, QStringLiteral("VENCIMENTO")).toString(),
                          rows.value(i, QStringLiteral("Atraso"))});
        total += value;
    }
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Four columns: only Valor gets the DecimalText(2) format; Valor and Atraso are right-aligned,
    // Documento and Vencimento show their text as stored.
    auto* model =
        new RowTableModel<OpenTitle>({{.title = QStringLiteral("Documento"),
                                       .name = QStringLiteral("NUMERO"),
                                       .field = [](const OpenTitle& t) -> QVariant { return t.numero; }},
                                      {.title = QStringLiteral("Valor"),
                                       .name = QStringLiteral("VALOR"),
                                       .field = [](const OpenTitle& t) -> QVariant { return t.valor; },
                                       .format = DecimalText(2),
                                       .alignment = right},
                                      {.title = QStringLiteral("Vencimento"),
                                       .name = QStringLiteral("VENCIMENTO"),
                                       .field = [](const OpenTitle& t) -> QVariant { return t.vencimento; }},
                                      {.title = QStringLiteral("Atraso"),
                                       .name = QStringLiteral("Atraso"),
                                       .field = [](const OpenTitle& t) { return t.atraso; },
                                       .alignment = right}},
                                     this);
    model->setRows(std::move(titles));
    m_grid = new QTableView(this);
    m_grid->setObjectName("dbgDocumentos");
    m_grid->setModel(model);
    SetUpResultGrid(m_grid, {.rowHeight = 0});
    // Column 0 (Documento) takes the spare width.
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The filter below sees the grid's key presses before the grid handles them.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, &TfrmInfoCliente::accept);

    m_total = new QLabel(this);
    m_total->setObjectName("lbValorTotal");
    // An empty result gives the fixed text; otherwise, e.g., two titles summing 150.5 read "Valor
    // Total: R$ ", the formatted 150.5, then " - 2 Documento(s)".
    m_total->setText(rows.size() == 0 ? QStringLiteral("Nenhum documento em aberto")
                                      : QStringLiteral("Valor Total: R$ ") +
                                            FormatNumber(2, true, false, total) + QStringLiteral(" - ") +
                                            QString::number(rows.size()) + QStringLiteral(" Documento(s)"));
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);

    auto* voltar = new QPushButton(QStringLiteral("&Voltar"), this);
    voltar->setObjectName("btVoltar");
    connect(voltar, &QPushButton::clicked, this, &TfrmInfoCliente::accept);

    auto* limit = new QHBoxLayout;
    limit->addWidget(new QLabel(QStringLiteral("Limite disponível:"), this));
    limit->addWidget(m_disponivel);
    limit->addStretch(1);
    auto* foot = new QHBoxLayout;
    foot->addWidget(m_total, 1);
    foot->addWidget(voltar);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 10);
    body->addLayout(limit);
    body->addWidget(m_grid, 1);
    body->addLayout(foot);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(title);
    layout->addLayout(body);
    resize(520, 320);
    // Focus starts in the grid, so the first key press already goes through the filter.
    m_grid->setFocus();
}

// Return, Enter and Escape in the grid close the dialog with accept, so Escape does not reject the
// way QDialog would. Returning true keeps the grid from also handling the key; all other events go
// to the base class.
bool TfrmInfoCliente::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
