/*
 * Drives the agenda list window and the appointment dialog against the demo server suite, and
 * checks the counting of open appointments at start-up. The fixture copies the server's customers
 * of seller 1 into the local TB_CLIENTE and adds one customer the server does not know. It also
 * records every side-bar hold in holds and every message text in messages. Each test clicks or
 * calls a window method, then waits on searchFinished or saveFinished through a QSignalSpy. It
 * then compares the window's rows, query condition, messages and holds with what serverSelect
 * reads from the server.
 */
#include "agenda/ui/TfrmConsultaAgendamento.h"
#include "agenda/ui/TfrmNovoAgendamento.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "support/DemoServerSuite.h"
#include "support/TestSupport.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::child;

using testsupport::LoopbackEndpoints;

class AgendaWindows : public testsupport::DemoServerSuite
{
protected:
    void SetUp() override
    {
        // The suite's own SetUp runs before the seeding below, which reads through serverSelect
        // and writes through db.
        DemoServerSuite::SetUp();
        // The local customers are the server's customers of seller 1, and one the server does not know.
        const store::Rows customers =
            serverSelect("SELECT CL_SEQCLI, CL_RAZAO FROM CLIENTE WHERE CL_REPRES = 1");
        // Each server code is left-padded with zeros to six digits, so customer 42 is stored
        // locally as '000042'.
        for (int i = 0; i < customers.size(); ++i)
            db.run("INSERT INTO TB_CLIENTE (CODIGO, RAZAO) VALUES (:C, :R)",
                   {{":C", QStringLiteral("%1").arg(qint64(customers.number(i, "CL_SEQCLI")), 6, 10,
                                                    QLatin1Char('0'))},
                    {":R", customers.text(i, "CL_RAZAO")}});
        // Code '999999' exists only locally. The failed-save test relies on the server refusing
        // it.
        db.run("INSERT INTO TB_CLIENTE (CODIGO, RAZAO) VALUES ('999999', 'CLIENTE SO LOCAL')");
        // Every hold and release appends its flag, so one search that holds and then frees the
        // side bar leaves {true, false}.
        services.holdSideBar = [this](bool busy) { holds.append(busy); };
    }

    // A customer of seller 1 without any appointment yet.
    qint64 freeCustomer(int skip = 0)
    {
        // Customers are taken in ascending code and skip selects which one, so freeCustomer(1)
        // gives the second free customer.
        const store::Rows rows = serverSelect(
            QStringLiteral("SELECT CL_SEQCLI FROM CLIENTE WHERE CL_REPRES = 1 AND CL_SEQCLI NOT IN (SELECT "
                           "AG_CODCLI FROM AGENDA) ORDER BY CL_SEQCLI LIMIT 1 OFFSET %1")
                .arg(skip));
        // Zero means no customer is free, which is why callers assert a positive result.
        return rows.isEmpty() ? 0 : qint64(rows.number(0, "CL_SEQCLI"));
    }

    // Counts the search method's name in the server output. An unchanged count before and after a
    // step proves no search request was sent.
    int searchesSent() { return int(server->output().count(QStringLiteral("BuscaCadastroAgendaNovoJSON"))); }

    // Clicks the search and waits for its end.
    void search(TfrmConsultaAgendamento& window)
    {
        // The spy exists before the click because a refused search emits searchFinished during the
        // click itself. The wait therefore runs only when nothing was emitted yet, and it fails
        // after 20 s.
        QSignalSpy finished(&window, &TfrmConsultaAgendamento::searchFinished);
        child<QPushButton>(&window, "btPesquisarAgendamento")->click();
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(20000));
        }
    }

    // Given to every window built here, so the side-bar hook set in SetUp sees their holds.
    AgendaServices services;
    QList<bool> holds;
    MessageRecorder messages;
};

TEST_F(AgendaWindows, TheListSearchesShowsTheCurrentRowAndNeverRepeatsAnEarlierFailure)
{
    TfrmConsultaAgendamento window(db, module, services);
    window.show();
    auto* status = child<QComboBox>(&window, "cbStatus");
    // The status filter starts on open appointments, and Editar stays disabled while there are no
    // rows.
    EXPECT_EQ(status->currentText(), "Aberto");
    auto* editar = child<QPushButton>(&window, "btEditar");
    EXPECT_FALSE(editar->isEnabled());

    // A representative the server does not release: the connection failure, the side bar held meanwhile.
    App().Login = "NINGUEM";
    search(window);
    EXPECT_FALSE(window.ConectouServidor());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(
        QString::fromUtf8("Erro na conexão ao servidor. Por favor, tente mais tarde.")));
    EXPECT_FALSE(window.MensagemErro().isEmpty());
    // Even a failed search takes the side bar and gives it back, once each.
    EXPECT_EQ(holds, (QList<bool>{true, false}));

    // The next search succeeds and says nothing: the failure is not carried over.
    App().Login = "DEMO";
    messages.clear();
    status->setCurrentText("Todos");
    search(window);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(window.MensagemErro().isEmpty());
    EXPECT_TRUE(window.RecebeuCadastro());
    const store::Rows all = serverSelect("SELECT AG_ID, AG_STATUS FROM AGENDA WHERE AG_VENDEDOR = 1");
    ASSERT_GT(all.size(), 0);
    ASSERT_EQ(window.RowCount(), all.size());
    // With no status or date filter, the condition holds the seller alone.
    EXPECT_EQ(window.LastQuery().condition, "WHERE AGRP.AG_VENDEDOR = 1");
    EXPECT_TRUE(editar->isEnabled());
    // The first row in detail; an open appointment's status cell asks for attention.
    const agenda::AgendaRow& first = window.Row(0);
    EXPECT_EQ(child<QLabel>(&window, "lbMensagem")->text(), first.AG_MENSAGEM);
    // The name label carries a leading space before the customer name.
    EXPECT_EQ(child<QLabel>(&window, "lbRazao")->text(), u' ' + first.CL_RAZAO);
    EXPECT_EQ(child<QLabel>(&window, "lbDataAgenda")->text(), first.AG_DATA.toString("dd/MM/yyyy"));
    QAbstractItemModel* model = child<QTableView>(&window, "dbgAgenda")->model();
    // Column 2 is the status cell: red for an open appointment, white otherwise, checked on every
    // row.
    for (int r = 0; r < window.RowCount(); ++r)
        EXPECT_EQ(model->index(r, 2).data(Qt::BackgroundRole).value<QColor>(),
                  window.Row(r).isOpen() ? QColor(Qt::red) : QColor(Qt::white))
            << r;

    // A change of a filter closes the result.
    status->setCurrentText("Fechado");
    EXPECT_EQ(window.RowCount(), 0);
    EXPECT_FALSE(editar->isEnabled());

    // A date that is not a date: refused before any call, the field focused.
    const int sent = searchesSent();
    const agenda::AgendaQuery before = window.LastQuery();
    QApplication::setActiveWindow(&window);
    // "31022026" is typed into the date mask as 31/02/2026, a day that does not exist.
    testsupport::type(&window, "meDataInicial", "31022026");
    messages.clear();
    search(window);
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("Data inválida.")});
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(&window, "meDataInicial"));
    // An unchanged request count and condition show the refusal happened before anything went to
    // the server.
    EXPECT_EQ(searchesSent(), sent);
    EXPECT_EQ(window.LastQuery().condition, before.condition);

    // Page Down in a filter searches; only the end date bounds it.
    child<QLineEdit>(&window, "meDataInicial")->clear();
    // The end date 01/01/2099 reaches the condition as '20990101', the yyyyMMdd form of
    // AG_DATA_BUSCA. The cleared start date adds no bound.
    testsupport::type(&window, "meDataFinal", "01012099");
    messages.clear();
    QSignalSpy finished(&window, &TfrmConsultaAgendamento::searchFinished);
    QTest::keyClick(child<QLineEdit>(&window, "meDataFinal"), Qt::Key_PageDown);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(
        window.LastQuery().condition,
        "WHERE AGRP.AG_VENDEDOR = 1 AND (AGRP.AG_STATUS = 'FECHADO') AND (AGRP.AG_DATA_BUSCA <= '20990101')");
    // The status "Fechado" chosen earlier is still in force, so the count is of closed
    // appointments of seller 1.
    EXPECT_EQ(window.RowCount(),
              serverSelect("SELECT COUNT(*) AS N FROM AGENDA WHERE AG_VENDEDOR = 1 AND AG_STATUS = 'FECHADO'")
                  .number(0, "N"));
}

TEST_F(AgendaWindows, AnAppointmentIsAddedThenClosedThenRefusedForEditing)
{
    const qint64 customer = freeCustomer();
    ASSERT_GT(customer, 0);
    TfrmConsultaAgendamento list(db, module, services);
    list.show();
    QApplication::setActiveWindow(&list);
    testsupport::type(&list, "edCodCliente", QString::number(customer));
    child<QComboBox>(&list, "cbStatus")->setCurrentText("Todos");
    search(list);
    // The customer has no appointment yet, so even with every status the list is empty.
    ASSERT_EQ(list.RowCount(), 0);

    // "&Adicionar": a new appointment for the customer of the filter.
    QString title, code, button, counter;
    bool outcomeShown = true, savable = true, stored = false;
    // The lambda acts on the dialog once it is shown and copies what it sees into the captured
    // locals. They are checked after the Adicionar click returns.
    testsupport::WhenShown<TfrmNovoAgendamento>([&](TfrmNovoAgendamento* window) {
        title = child<QLabel>(window, "lbTitulo")->text();
        code = child<QLineEdit>(window, "edCodCliente")->text();
        button = child<QPushButton>(window, "btGravar")->text();
        outcomeShown = child<QPlainTextEdit>(window, "mmRetorno")->isVisible();
        EXPECT_FALSE(child<QLineEdit>(window, "edNomeCliente")->text().isEmpty());
        // "150320" leaves the date incomplete, which must keep Gravar disabled. The full date
        // 15/03/2027 follows.
        testsupport::type(window, "meData", "150320");
        savable = child<QPushButton>(window, "btGravar")->isEnabled();
        testsupport::type(window, "meData", "15032027");
        auto* memo = child<QPlainTextEdit>(window, "mmMensagem");
        EXPECT_EQ(child<QLabel>(window, "lbRestMensagem")->text(), "250 caracteres restantes");
        memo->setFocus();
        // The ten typed characters bring the count from 250 to 240. After typing, the label also
        // ends with a period.
        QTest::keyClicks(memo, "Visitar 12");
        counter = child<QLabel>(window, "lbRestMensagem")->text();
        ASSERT_TRUE(child<QPushButton>(window, "btGravar")->isEnabled());
        QSignalSpy finished(window, &TfrmNovoAgendamento::saveFinished);
        child<QPushButton>(window, "btGravar")->click();
        // Stored only when saveFinished arrives within 20 s and the dialog reports success.
        stored = finished.wait(20000) && window->IsSuccess();
    });
    QSignalSpy searched(&list, &TfrmConsultaAgendamento::searchFinished);
    child<QPushButton>(&list, "btAdicionar")->click();
    // Closing the dialog starts a new search of the list, which the spy waits for unless it has
    // already ended.
    if (searched.isEmpty()) {
        ASSERT_TRUE(searched.wait(20000));
    }
    EXPECT_EQ(title, "N O V O   A G E N D A M E N T O");
    EXPECT_EQ(code, QString::number(customer));
    EXPECT_EQ(button, "&Incluir");
    EXPECT_FALSE(outcomeShown);
    EXPECT_FALSE(savable);
    EXPECT_EQ(counter, "240 caracteres restantes.");
    EXPECT_TRUE(stored);
    EXPECT_EQ(messages.texts(), (QStringList{QString::fromUtf8("Confirma a inclusão do Agendamento?"),
                                             QString::fromUtf8("Gravação concluída.")}));
    // Searched again: the new appointment is listed.
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.Row(0).AG_MENSAGEM, "Visitar 12");
    EXPECT_EQ(list.Row(0).AG_STATUS, "ABERTO");
    // 15/03/2027 is kept for searching as '20270315'.
    EXPECT_EQ(list.Row(0).AG_DATA_BUSCA, "20270315");

    // "&Editar" with an outcome closes it; the customer cannot be changed.
    messages.clear();
    bool customerLocked = false;
    testsupport::WhenShown<TfrmNovoAgendamento>([&](TfrmNovoAgendamento* window) {
        title = child<QLabel>(window, "lbTitulo")->text();
        button = child<QPushButton>(window, "btGravar")->text();
        outcomeShown = child<QPlainTextEdit>(window, "mmRetorno")->isVisible();
        // Both the code field and the lookup button must be disabled for the customer to count as
        // locked.
        customerLocked = !child<QLineEdit>(window, "edCodCliente")->isEnabled() &&
                         !child<QPushButton>(window, "btBuscaCliente")->isEnabled();
        auto* memo = child<QPlainTextEdit>(window, "mmRetorno");
        memo->setFocus();
        QTest::keyClicks(memo, "Pedido fechado");
        QSignalSpy finished(window, &TfrmNovoAgendamento::saveFinished);
        child<QPushButton>(window, "btGravar")->click();
        stored = finished.wait(20000) && window->IsSuccess();
    });
    searched.clear();
    child<QPushButton>(&list, "btEditar")->click();
    if (searched.isEmpty()) {
        ASSERT_TRUE(searched.wait(20000));
    }
    EXPECT_EQ(title, "E D I T A R   A G E N D A M E N T O");
    EXPECT_EQ(button, "&Alterar");
    EXPECT_TRUE(outcomeShown);
    EXPECT_TRUE(customerLocked);
    EXPECT_TRUE(stored);
    ASSERT_EQ(list.RowCount(), 1);
    // Saving an outcome turns the status to closed, and the list reloaded after the dialog shows
    // it.
    EXPECT_EQ(list.Row(0).AG_STATUS, "FECHADO");
    EXPECT_EQ(list.Row(0).AG_RETORNO, "Pedido fechado");

    // Closed, "&Editar" refuses it without opening anything.
    messages.clear();
    bool opened = false;
    testsupport::WhenShown<TfrmNovoAgendamento>(
        [&](TfrmNovoAgendamento* window) {
            opened = true;
            window->reject();
        },
        300);
    child<QPushButton>(&list, "btEditar")->click();
    // The wait outlasts the 300 passed to WhenShown, so a dialog that did open would have been
    // seen.
    QTest::qWait(400);
    EXPECT_FALSE(opened);
    EXPECT_EQ(messages.texts(),
              QStringList{QString::fromUtf8("Agendamento finalizado, alteração não permitida.")});
}

TEST_F(AgendaWindows, AFailedSaveKeepsTheWindowAndTheNextSaveSaysOnlyItsOwnOutcome)
{
    const qint64 customer = freeCustomer(1);
    ASSERT_GT(customer, 0);
    TfrmNovoAgendamento window(db, module, services);
    // The local lookup fills the name below. The server then refuses the save.
    window.SetCustomerCode("999999"); // known here, unknown to the server
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(child<QLineEdit>(&window, "edNomeCliente")->text(), "CLIENTE SO LOCAL");
    testsupport::type(&window, "meData", "20032027");
    child<QPlainTextEdit>(&window, "mmMensagem")->setPlainText("Visita");

    QSignalSpy finished(&window, &TfrmNovoAgendamento::saveFinished);
    window.btGravarClick();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(window.IsSuccess());
    EXPECT_TRUE(window.isVisible());
    // Two messages are shown and the second is the error, which quotes the refused code.
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts()[1].startsWith(QString::fromUtf8("Erro ao gravar o agendamento: ")))
        << messages.texts()[1].toStdString();
    EXPECT_TRUE(messages.texts()[1].contains("999999")) << messages.texts()[1].toStdString();
    // The failed save still held the side bar once and released it.
    EXPECT_EQ(holds, (QList<bool>{true, false}));

    messages.clear();
    testsupport::type(&window, "edCodCliente", QString::number(customer));
    child<QPlainTextEdit>(&window, "mmMensagem")->setFocus(); // leaving the code looks it up
    window.btGravarClick();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(window.IsSuccess()) << window.MensagemErro().toStdString();
    EXPECT_TRUE(window.MensagemErro().isEmpty());
    EXPECT_EQ(messages.texts(), (QStringList{QString::fromUtf8("Confirma a inclusão do Agendamento?"),
                                             QString::fromUtf8("Gravação concluída.")}));
    // Only a successful save closes the dialog; after the failure it stayed visible.
    EXPECT_FALSE(window.isVisible());
    // Exactly one appointment exists on the server for the customer on 20/03/2027, stored as
    // '20270320'.
    EXPECT_EQ(
        serverSelect("SELECT COUNT(*) AS N FROM AGENDA WHERE AG_CODCLI = :C AND AG_DATA_BUSCA = '20270320'",
                     {{":C", customer}})
            .number(0, "N"),
        1);

    // Offline nothing is asked: neither the confirmation nor the server.
    qputenv("REP_ONLINE", "0");
    messages.clear();
    window.btGravarClick();
    qputenv("REP_ONLINE", "1");
    EXPECT_EQ(messages.texts(),
              QStringList{QString::fromUtf8("Necessário conexão com a internet para gravar o agendamento.")});
}

// The hidden windows of the start-up count still alive.
QList<TfrmConsultaAgendamento*> HiddenLists()
{
    // Collects every top-level widget that is an agenda list. After a count that has finished,
    // none should remain.
    QList<TfrmConsultaAgendamento*> found;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* list = qobject_cast<TfrmConsultaAgendamento*>(window))
            found.append(list);
    return found;
}

TEST_F(AgendaWindows, StartUpCountsTheOpenAppointmentsUpToToday)
{
    // AG_DATA_BUSCA is yyyyMMdd text, so comparing it with today's date in the same form selects
    // the appointments due up to today.
    const double expected =
        serverSelect("SELECT COUNT(*) AS N FROM AGENDA WHERE AG_VENDEDOR = 1 AND AG_STATUS = 'ABERTO' AND "
                     "AG_DATA_BUSCA <= :D",
                     {{":D", QDate::currentDate().toString("yyyyMMdd")}})
            .number(0, "N");
    ASSERT_GT(expected, 0) << "the demo agenda has an overdue open appointment";
    // The count runs through a hidden list window and gives an empty optional when no count was
    // obtained.
    const std::optional<int> count = ContaAgendamentosAbertos(db, module, services, 20000);
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, int(expected));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(holds, (QList<bool>{true, false}));
    EXPECT_TRUE(HiddenLists().isEmpty());
}

TEST_F(AgendaWindows, StartUpCountEndsPromptlyWithTheServerDown)
{
    // A free port has no listener, so every connection is refused and the count must give up well
    // inside 10 s.
    TClientModule down(LoopbackEndpoints(testsupport::FreeTcpPort()), ConnectionLimits{3000, 5});
    QElapsedTimer clock;
    clock.start();
    const std::optional<int> count = ContaAgendamentosAbertos(db, down, services, 20000);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(count);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(holds, (QList<bool>{true, false}));
    EXPECT_TRUE(HiddenLists().isEmpty());
}

TEST_F(AgendaWindows, StartUpGoesOnWithoutTheCountWhenTheServerNeverAnswers)
{
    // Takes connections and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TClientModule mute(LoopbackEndpoints(silent.serverPort()), ConnectionLimits{3000, 2});
    QElapsedTimer clock;
    clock.start();
    // With 300 passed instead of 20000, the count returns in under 2 s without a result. The
    // search it started keeps running.
    const std::optional<int> count = ContaAgendamentosAbertos(db, mute, services, 300);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(count);
    // The search goes on alone: its window stays, and the side bar stays held, until its worker ends.
    const QList<TfrmConsultaAgendamento*> hidden = HiddenLists();
    ASSERT_EQ(hidden.size(), 1);
    // QPointer turns null when the window is deleted. That happens once the worker ends, up to 30
    // s later, and only then is the side bar released.
    QPointer<TfrmConsultaAgendamento> window = hidden.front();
    EXPECT_TRUE(window->Searching());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(holds, QList<bool>{true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 30000));
    EXPECT_EQ(holds, (QList<bool>{true, false}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(AgendaWindows, AHiddenSearchEndsAtOnceOnABadDate)
{
    TfrmConsultaAgendamento window(db, module, services);
    // Marks the search as the hidden one, and the test checks that the refusal clears the mark.
    window.IsEmulando = true;
    window.SetPeriod("31/02/2026", QString());
    QSignalSpy finished(&window, &TfrmConsultaAgendamento::searchFinished);
    const int sent = searchesSent();
    // The bad date ends the search inside this call. searchFinished is already counted without a
    // wait, nothing is held, no request is sent, and the message is still shown.
    window.btPesquisarAgendamentoClick();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(window.IsEmulando);
    EXPECT_FALSE(window.Searching());
    EXPECT_TRUE(holds.isEmpty());
    EXPECT_EQ(searchesSent(), sent);
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("Data inválida.")});
}

} // namespace
