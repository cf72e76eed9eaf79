/*
 * Builds the Busca Cadastro window: four criteria, a result grid, and the query and close buttons
 * handed to ServerQueryWindow. A search click turns the criteria into a condition with
 * BuildRegistrationCondition and runs it through queryRows on a worker, which sends it with the
 * seller code to BuscaCadastroNovoJSON and reads the rows into the model. Any edit of a criterion
 * empties the grid unless a query is running. The seller column is shown or hidden each time the
 * window appears, from the current user's row.
 */
#include "queries/ui/TfrmConsultaCadastro.h"

#include "common/AppContext.h"
#include "common/ui/EditFields.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "server/TSMClient.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <stdexcept>

namespace {

bool HidesSellers(store::Database& db)
{
    // True when the stored user sees only their own titles; the seller column is then hidden.
    return store::ReadUserRow(db).seesOwnTitlesOnly();
}

} // namespace

TfrmConsultaCadastro::TfrmConsultaCadastro(store::Database& db, TClientModule& server, QWidget* parent)
    : ServerQueryWindow(db, server, parent)
{
    setObjectName("TfrmConsultaCadastro");
    setWindowTitle(QStringLiteral("Busca Cadastro"));
    // Every criterion box clears the result when its text changes, and name and city are forced to
    // upper case.
    const auto edit = [this](const char* name, int maxLength, bool upper) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        if (upper)
            SetUpperCase(e);
        TintWhenFocused(e);
        connect(e, &QLineEdit::textChanged, this, &TfrmConsultaCadastro::clearResult);
        return e;
    };
    // The maximum lengths 55, 18 and 30 are the ones kMaxConditionLength is sized for.
    m_razao = edit("edRazao", 55, true);
    m_cnpj = edit("edCNPJ", 18, false);
    m_cidade = edit("edCidade", 30, true);
    m_uf = new QComboBox(this);
    m_uf->setObjectName("cbUF");
    QStringList states = StateCodes();
    states.sort();
    // The blank first entry means no state, since BuildRegistrationCondition skips an empty state.
    m_uf->addItem(QString());
    m_uf->addItems(states);
    connect(m_uf, &QComboBox::currentIndexChanged, this, &TfrmConsultaCadastro::clearResult);
    m_pesquisar = new QPushButton(QStringLiteral("&Pesquisar Cadastro"), this);
    m_pesquisar->setObjectName("btPesquisar");
    connect(m_pesquisar, &QPushButton::clicked, this, &TfrmConsultaCadastro::btPesquisarClick);
    m_fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_fechar->setObjectName("btFechar");
    connect(m_fechar, &QPushButton::clicked, this, &QWidget::close);

    using R = RegistrationRow;
    // "Em Atraso" with overdue documents and "Obs" of a blocked customer are alerts.
    m_model = new RowTableModel<R>(
        {{.title = QStringLiteral("Código"),
          .name = "CL_SEQCLI",
          .field = [](const R& r) -> QVariant { return qint64(r.CL_SEQCLI); },
          .alignment = Qt::AlignRight | Qt::AlignVCenter},
         {.title = QStringLiteral("Razão Social"),
          .name = "CL_RAZAO",
          .field = [](const R& r) -> QVariant { return r.CL_RAZAO; }},
         {.title = QStringLiteral("Data Última Compra"),
          .name = "CL_DATULTC",
          .field = [](const R& r) -> QVariant {
              // An invalid date gives an empty cell rather than being formatted.
              return r.CL_DATULTC.isValid() ? QVariant(r.CL_DATULTC) : QVariant();
          },
          .format = DateText()},
         {.title = QStringLiteral("Vendedor"),
          .name = "VD_NOMVEN",
          .field = [](const R& r) -> QVariant { return r.VD_NOMVEN; }},
         {.title = QStringLiteral("Em Atraso"),
          .name = "DOCOUMENTOS",
          .field = [](const R& r) -> QVariant { return r.DOCOUMENTOS; },
          .alignment = Qt::AlignRight | Qt::AlignVCenter,
          .style = [](const R& r) { return r.DOCOUMENTOS > 0 ? AlertCell() : CellStyle(); }},
         {.title = QStringLiteral("Obs"),
          .name = "Obs",
          .field = [](const R& r) -> QVariant { return r.Obs; },
          .style =
              [](const R& r) { return r.Obs == QLatin1String("NEGATIVADO") ? AlertCell() : CellStyle(); }}},
        this);
    m_model->setAlternateRows(true);
    m_grid = new QTableView(this);
    m_grid->setObjectName("dbgClientes");
    m_grid->setModel(m_model);
    SetUpResultGrid(m_grid);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setColumnWidth(0, 80);
    m_grid->setColumnWidth(1, 340);
    m_grid->setColumnWidth(2, 140);
    m_grid->setColumnWidth(3, 220);
    // Only the first four columns get fixed widths; Obs takes the rest.
    m_grid->horizontalHeader()->setStretchLastSection(true);
    setControls(m_pesquisar, m_fechar, m_grid);

    SearchBox parameters(this);
    parameters.add(QStringLiteral("Razão Social/Fantasia:"), m_razao, 0, 0, 3);
    parameters.add(QStringLiteral("CNPJ:"), m_cnpj, 1, 0);
    parameters.add(QStringLiteral("Cidade:"), m_cidade, 2, 0);
    parameters.add(QStringLiteral("UF:"), m_uf, 2, 2, 1, Qt::AlignLeft);
    parameters.addSearchButton(m_pesquisar);
    parameters.grid()->setColumnStretch(1, 1);
    layOut(parameters.box());
}

void TfrmConsultaCadastro::showEvent(QShowEvent* event)
{
    ServerQueryWindow::showEvent(event);
    // This is checked on every show, so a change of the user's setting applies the next time the
    // window appears. The column is found by its name, not its position.
    m_grid->setColumnHidden(m_model->columnOf(QStringLiteral("VD_NOMVEN")), HidesSellers(db()));
}

int TfrmConsultaCadastro::RowCount() const
{
    return m_model->rowCount();
}

const RegistrationRow& TfrmConsultaCadastro::Row(int row) const
{
    return m_model->row(row);
}

void TfrmConsultaCadastro::clearResult()
{
    // While a query runs the model is left alone, so typing then does not empty it.
    if (!Querying())
        m_model->setRows({});
}

void TfrmConsultaCadastro::btPesquisarClick()
{
    if (!canStartQuery())
        return;
    const std::optional<QString> condition =
        BuildRegistrationCondition({m_razao->text(), m_cnpj->text(), m_cidade->text(), m_uf->currentText()});
    // No criterion at all, or only blanks and separators, gives no condition and no query.
    if (!condition) {
        ShowMessage(MessageKind::Information, QString::fromUtf8("Necessário informar parâmetro para busca."),
                    DialogButton::Ok, this);
        return;
    }
    queryRows<RegistrationRow>(
        m_model, [condition = *condition, seller = App().SellerCode](const TSMClient& client) {
            // A condition longer than kMaxConditionLength throws here, before anything is sent to
            // the server.
            if (condition.size() > kMaxConditionLength)
                throw std::runtime_error("condição de busca longa demais");
            // The server takes the condition as an array holding one object with the key Condicao.
            QJsonArray parameter{QJsonObject{{QStringLiteral("Condicao"), condition}}};
            return ReadRegistrationAnswer(client.BuscaCadastroNovoJSON(seller, parameter));
        });
}
