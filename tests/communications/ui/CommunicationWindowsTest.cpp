/*
 * Drives the communication window and its two entry dialogs through real clicks and keystrokes
 * against one sales server process shared by the suite, then checks the screen, the local database
 * and the texts captured by the message recorder. Each test gets a fresh app folder and database.
 * The user row is renamed to kSeller, so every bubble header is known in advance. Tests create
 * conversations with NovaMensagem or plain SQL, open the window with showWindow and synchronise
 * with exchange. answer posts a reply on the server, so the next exchange downloads it. Any dialog
 * a click opens is handled by a WhenShown callback, which must be registered before that click.
 */
#include "app/CommunicationWindows.h"

#include "SyncTestSupport.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "communications/ui/ChatView.h"
#include "communications/ui/TfrmComunicacao.h"
#include "communications/ui/TfrmNovaInteracao.h"
#include "communications/ui/TfrmNovaMensagem.h"
#include "server/ServerEndpoints.h"
#include "store/Settings.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using testsupport::child;
using testsupport::WhenShown;

namespace {

// SetUp writes this into TB_USUARIO, so every bubble the representative wrote starts with it and
// tests can compare the whole header.
const QString kSeller = QString::fromUtf8("VENDEDOR DEMONSTRAÇÃO");

// REP_SCREENSHOT_DIR keeps pictures of the windows for a look at their layout.
void KeepPicture(QWidget* widget, const QString& name)
{
    // With the variable unset nothing is written, so ordinary runs leave no files; each picture is
    // saved as the given name plus ".png" in that folder.
    if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
        widget->grab().save(dir + '/' + name + ".png");
}

// Members are built in declaration order: folder needs the already started s_server, and db is
// opened from folder, so SetUpTestSuite must have run before any test object exists.
class CommunicationWindows : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One server serves every test; if it cannot start, the assertion stops the suite set-up
        // and prints what the process wrote.
        s_server = std::make_unique<testsupport::SalesServerProcess>();
        ASSERT_TRUE(s_server->start({"--seed", "demo", "--scale", "1"})) << s_server->output().toStdString();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        // Tests close windows with Escape or btFechar, and the application must not quit when that
        // leaves no window open, since later tests still need the event loop.
        QApplication::setQuitOnLastWindowClosed(false);
        db.run("UPDATE TB_USUARIO SET NOME = :N", {{":N", kSeller}});
        // App() is global, so it is rebuilt and pointed at this test's folder before being filled
        // from the user row that was just renamed.
        App() = AppContext();
        App().SetAppDir(folder.path());
        store::ApplyUserRow(store::ReadUserRow(db), App());
        App().PreferredServer = 1;
    }
    // Clearing the global context keeps one test's folder and user from leaking into the next.
    void TearDown() override { App() = AppContext(); }

    CommunicationServices services()
    {
        CommunicationServices s;
        // The settings are built when a job runs, not when the services are made, so endpoints
        // saved into the folder later (a dead port, then the real server again) reach an already
        // open window.
        s.jobSettings = [this] {
            return ServerJobSettings{folder.databasePath(), LoadServerEndpoints(folder.path()),
                                     ConnectionLimits{5000, 30}, App()};
        };
        // Every busy flag is appended in order; exchange compares only the slice added since it
        // started.
        s.busy = [this](bool busy) { busyCalls << busy; };
        return s;
    }

    std::unique_ptr<TfrmComunicacao> showWindow()
    {
        auto window = std::make_unique<TfrmComunicacao>(db, services());
        // The unique_ptr owns the window, so closing must only hide it; deleting on close would
        // leave the pointer to a freed object.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1000, 600);
        window->show();
        // EXPECT rather than ASSERT, because fatal assertions need a function that returns void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        return window;
    }

    // "&Atualizar Comunicações" answered Yes; while it runs the window refuses Escape and closing.
    void exchange(TfrmComunicacao& window)
    {
        // The exchange first asks for confirmation; answering Yes by default lets it start.
        messages.setDefaultAnswer(DialogButton::Yes);
        const qsizetype busyBefore = busyCalls.size();
        child<QPushButton>(&window, "btAtualizar")->click();
        // The click returns while the exchange still runs, which is what lets the next lines probe
        // the locked window.
        ASSERT_TRUE(window.Exchanging());
        EXPECT_TRUE(child<QProgressBar>(&window, "pbAtualizacao")->isVisible());
        EXPECT_FALSE(child<QPushButton>(&window, "btFechar")->isEnabled());
        EXPECT_FALSE(child<QTableView>(&window, "dbgComunicador")->isEnabled());
        // Exactly one call so far, busy on; after the wait the slice must be on then off, so the
        // window reports busy once per exchange.
        EXPECT_EQ(busyCalls.mid(busyBefore), QList<bool>({true}));
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.isVisible());
        // Polls the event loop for up to 30 s; the exchange finishes asynchronously.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Exchanging(); }, 30000));
        EXPECT_EQ(busyCalls.mid(busyBefore), QList<bool>({true, false}));
        EXPECT_FALSE(child<QProgressBar>(&window, "pbAtualizacao")->isVisible());
    }

    void answer(const QString& text, const QString& who)
    {
        const double conversation =
            db.scalar("SELECT MAX(IDINTERNO) FROM TB_COMUNICACAO WHERE TIPO = 'MENSAGEM'").toDouble();
        ASSERT_GT(conversation, 0);
        QString error;
        // The reply goes to the server's admin endpoint with the conversation number in the path,
        // so the following exchange brings it back as an answer.
        ASSERT_TRUE(synctest::AdminRequest(*s_server, "POST",
                                           "resposta/1/" + QString::number(qint64(conversation)),
                                           {{"OBSERVACOES", text}, {"USUARIO_RETORNO", who}}, &error))
            << error.toStdString();
    }

    // The focus lands on `widget` once the window it belongs to is active again (a small window
    // closed over it).
    static bool focusReturns(QWidget* widget)
    {
        // Focus moves back only after the activation events are processed, so the check polls for
        // up to 3 s instead of reading it once.
        return QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; }, 3000);
    }

    // The memo typed as the user does, one key at a time.
    static void typeMemo(QWidget* window, const QString& text)
    {
        auto* memo = child<QPlainTextEdit>(window, "mmMensagem");
        // Focus first, then one key at a time, so every keystroke runs the memo's change handling
        // (remaining-character counter, save button) as it would for a user.
        memo->setFocus();
        QTest::keyClicks(memo, text);
    }

    // Static so that all tests share one process; inline so it can be defined inside the class.
    static inline std::unique_ptr<testsupport::SalesServerProcess> s_server;
    synctest::AppFolder folder{*s_server};
    store::Database db = folder.open();
    QList<bool> busyCalls;
    MessageRecorder messages{DialogButton::Yes};
};

TEST_F(CommunicationWindows, ConversationIsWrittenSentAnsweredAndContinued)
{
    auto window = showWindow();
    EXPECT_EQ(window->ConversationCount(), 0);
    // With no conversation listed there is nothing to exchange.
    EXPECT_FALSE(child<QPushButton>(window.get(), "btAtualizar")->isEnabled()) << "no conversation yet";

    bool checked = false;
    // Registered before the click, because the dialog runs modally and the click returns only
    // after it closes.
    WhenShown<TfrmNovaMensagem>([&](TfrmNovaMensagem* entry) {
        EXPECT_EQ(child<QLabel>(entry, "lbTitulo")->text(), "N O V A   M E N S A G E M");
        auto* counter = child<QLabel>(entry, "lbRestantes");
        auto* save = child<QPushButton>(entry, "btSalvar");
        EXPECT_EQ(counter->text(), "255 caracteres restantes");
        EXPECT_FALSE(save->isEnabled());
        testsupport::type(entry, "edAssunto", "prazo de entrega");
        // The subject field upper-cases what is typed.
        EXPECT_EQ(child<QLineEdit>(entry, "edAssunto")->text(), "PRAZO DE ENTREGA");
        testsupport::pressEnter(entry, "edAssunto");
        EXPECT_TRUE(focusReturns(child<QPlainTextEdit>(entry, "mmMensagem"))) << "Enter moves to the memo";
        typeMemo(entry, "Qual o prazo?");
        // "Qual o prazo?" is 13 characters: 255 - 13 = 242. Once the memo changes, the counter
        // text also ends with a period.
        EXPECT_EQ(counter->text(), "242 caracteres restantes.");
        EXPECT_TRUE(save->isEnabled());
        KeepPicture(entry, "TfrmNovaMensagem");
        checked = true;
        save->click();
    });
    child<QPushButton>(window.get(), "btNovaMensagem")->click();
    // checked proves the callback really ran inside the dialog.
    ASSERT_TRUE(checked);
    EXPECT_TRUE(messages.texts().contains(QString::fromUtf8("Confirma a inclusão da mensagem?")));

    ASSERT_EQ(window->ConversationCount(), 1);
    EXPECT_EQ(window->ConversationAt(0).ASSUNTO, "PRAZO DE ENTREGA");
    ASSERT_EQ(window->Chat().count(), 1);
    // Not sent: the representative's name and two blanks, on light blue, flush left.
    EXPECT_EQ(window->Chat().bubble(0).text, kSeller + "  \n\nQual o prazo?\n");
    EXPECT_FALSE(window->Chat().bubble(0).answer);
    EXPECT_TRUE(child<QPushButton>(window.get(), "btEliminar")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(window.get(), "btNovaInteracao")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(window.get(), "btAtualizar")->isEnabled());
    // Once the dialog has closed, focus goes back to the grid.
    EXPECT_TRUE(focusReturns(child<QTableView>(window.get(), "dbgComunicador")));

    exchange(*window);
    EXPECT_FALSE(window->ErroAtualizacao);
    // The send date and time are read back from the row the exchange updated, so the test needs no
    // clock of its own.
    const QString sentOn = db.scalar("SELECT DATA_ENVIO || ' ' || HORA_ENVIO FROM TB_COMUNICACAO").toString();
    ASSERT_EQ(window->Chat().count(), 1);
    EXPECT_EQ(window->Chat().bubble(0).text, kSeller + ' ' + sentOn + "\n\nQual o prazo?\n")
        << "the bubble shows when the message reached the server";
    // Once sent, the message can no longer be deleted, and the user cannot add to it until the
    // other side has replied.
    EXPECT_FALSE(child<QPushButton>(window.get(), "btEliminar")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(window.get(), "btNovaInteracao")->isEnabled());

    answer(QString::fromUtf8("Cinco dias úteis."), QString::fromUtf8("LOGÍSTICA"));
    exchange(*window);
    ASSERT_EQ(window->Chat().count(), 2);
    EXPECT_TRUE(window->Chat().bubble(1).answer);
    EXPECT_TRUE(window->Chat().bubble(1).text.startsWith(QString::fromUtf8("LOGÍSTICA ")));
    EXPECT_TRUE(window->Chat().bubble(1).text.endsWith(QString::fromUtf8("\n\nCinco dias úteis.\n")));
    // The conversation now counts two interactions, the message and the reply.
    EXPECT_EQ(window->ConversationAt(0).Interacoes, 2);
    EXPECT_EQ(window->TipoMensagem, "RETORNO");
    EXPECT_EQ(window->UsuarioRetorno, QString::fromUtf8("LOGÍSTICA"));
    EXPECT_GT(window->IdInterno, 0);
    EXPECT_TRUE(child<QPushButton>(window.get(), "btNovaInteracao")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(window.get(), "btEliminar")->isEnabled());
    // Answers are indented to the right of the representative's messages.
    EXPECT_GT(window->Chat().bubbleRect(1).left(), window->Chat().bubbleRect(0).left());
    EXPECT_GT(window->Chat().bubbleRect(1).top(), window->Chat().bubbleRect(0).bottom());

    checked = false;
    WhenShown<TfrmNovaInteracao>([&](TfrmNovaInteracao* entry) {
        EXPECT_EQ(child<QLabel>(entry, "lbTitulo")->text(), QString::fromUtf8("N O V A   I N T E R A Ç Ã O"));
        // Meanwhile the grid keeps its row highlighted and paints no alternating colours.
        auto* grid = child<QTableView>(window.get(), "dbgComunicador");
        EXPECT_EQ(grid->palette().color(QPalette::Inactive, QPalette::Highlight),
                  grid->palette().color(QPalette::Active, QPalette::Highlight));
        // While the dialog is open the grid's rows carry no background colour.
        EXPECT_FALSE(grid->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
        auto* save = child<QPushButton>(entry, "btSalvar");
        EXPECT_EQ(save->text(), QString::fromUtf8("&Salvar Interação"));
        EXPECT_FALSE(save->isEnabled());
        typeMemo(entry, "   ");
        EXPECT_FALSE(save->isEnabled()) << "blanks are no message";
        typeMemo(entry, "E para Belem?");
        EXPECT_TRUE(save->isEnabled());
        KeepPicture(entry, "TfrmNovaInteracao");
        checked = true;
        save->click();
    });
    child<QPushButton>(window.get(), "btNovaInteracao")->click();
    ASSERT_TRUE(checked);
    // After the dialog closes, the first row is painted white again.
    EXPECT_EQ(
        child<QTableView>(window.get(), "dbgComunicador")->model()->index(0, 0).data(Qt::BackgroundRole),
        QVariant(QColor(Qt::white)))
        << "alternating colours again";
    EXPECT_TRUE(messages.texts().contains(QString::fromUtf8("Confirma a inclusão da interação?")));
    ASSERT_EQ(window->Chat().count(), 3);
    EXPECT_FALSE(window->Chat().bubble(2).answer);
    // Three bubbles are shown; the window keeps this counter at 4.
    EXPECT_EQ(window->NumeroLabel, 4);
    EXPECT_TRUE(child<QPushButton>(window.get(), "btEliminar")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(window.get(), "btNovaInteracao")->isEnabled())
        << "the representative and the company alternate";
    // The message, the reply and the new interaction all share one IDINTERNO, so they are still
    // one conversation.
    EXPECT_EQ(db.scalar("SELECT COUNT(DISTINCT IDINTERNO) FROM TB_COMUNICACAO").toInt(), 1);
    KeepPicture(window.get(), "TfrmComunicacao");
}

TEST_F(CommunicationWindows, BubblesArePaintedInTheirColoursAndPlaces)
{
    // Every row gets IDINTERNO 3, so all three are shown as one conversation; only type, status,
    // text and responder vary.
    auto insert = [this](const char* tipo, const char* status, const QString& text, const QString& who) {
        db.run("INSERT INTO TB_COMUNICACAO (IDINTERNO, TIPO, DATA, HORA, DATABUSCA, DATA_ENVIO, HORA_ENVIO, "
               "ASSUNTO, OBSERVACOES, USUARIO_RETORNO, STATUS) VALUES (3, :T, '02/03/2026', '09:00:00', "
               "'20260302', '02/03/2026', '09:01', 'CATALOGOS', :O, :U, :S)",
               {{":T", tipo}, {":O", text}, {":U", who}, {":S", status}});
    };
    insert("MENSAGEM", "E", "Bom dia. Os catálogos de freios chegaram rasgados; podem enviar outros?", "");
    insert("RETORNO", "A",
           "Bom dia! Enviamos hoje pela transportadora uma caixa com vinte catálogos novos, a nota segue em "
           "anexo "
           "no e-mail. Qualquer problema, avise.",
           "MARKETING");
    // A second message from the representative after the reply; its left edge is compared with the
    // first one below.
    insert("MENSAGEM", "A", "Obrigado.", "MARKETING");
    auto window = showWindow();
    ASSERT_EQ(window->Chat().count(), 3);
    auto* chat = window->findChild<ChatView*>("pnChat");
    ASSERT_NE(chat, nullptr);
    const QImage picture = chat->grab().toImage();
    KeepPicture(chat, "ChatBubbles");
    // The grab is in device pixels while bubbleRect is in logical pixels, so each probe point is
    // scaled by the ratio before sampling.
    const qreal ratio = chat->devicePixelRatioF();
    for (int i = 0; i < chat->count(); ++i) {
        SCOPED_TRACE(i);
        const QRect box = chat->bubbleRect(i);
        ASSERT_TRUE(box.isValid());
        EXPECT_GE(box.left(), 0);
        EXPECT_LE(box.right(), chat->width()) << "nothing drawn past the chat's width";
        // A point of the padding below the text: the bubble's own colour.
        const QPoint inside = (QPointF(box.center().x(), box.bottom() - 4) * ratio).toPoint();
        const QColor expected = chat->bubble(i).answer ? ChatView::kAnswerColour : ChatView::kOwnColour;
        EXPECT_EQ(picture.pixelColor(inside).rgb(), expected.rgb());
        // Left of an indented answer is the white of the chat.
        if (chat->bubble(i).answer) {
            EXPECT_EQ(picture.pixelColor((QPointF(box.left() - 4, box.center().y()) * ratio).toPoint()).rgb(),
                      QColor(Qt::white).rgb());
        }
    }
    // The long reply must be taller than the short message by more than one line spacing, which
    // holds only if it wrapped onto extra lines.
    EXPECT_GT(chat->bubbleRect(1).height(), chat->bubbleRect(2).height() + chat->fontMetrics().lineSpacing())
        << "the long text wraps";
    // Both MENSAGEM rows start at the same left edge whatever their status.
    EXPECT_EQ(chat->bubbleRect(0).left(), chat->bubbleRect(2).left());
    EXPECT_GT(chat->bubbleRect(1).left(), chat->bubbleRect(0).left());
}

TEST_F(CommunicationWindows, DeletingOnlyAMessageStillWaitingToBeSent)
{
    // An empty error string means the row was written.
    ASSERT_TRUE(communications::NovaMensagem(db, "PEDIDO 12", "Cancelar o pedido 12.").error.isEmpty());
    auto window = showWindow();
    ASSERT_EQ(window->Chat().count(), 1);
    auto* remove = child<QPushButton>(window.get(), "btEliminar");
    ASSERT_TRUE(remove->isEnabled());

    // A synchronisation sent the message after the window showed it: nothing is deleted, and the
    // window says so.
    db.run("UPDATE TB_COMUNICACAO SET STATUS = 'E', IDINTERNO = 77, DATA_ENVIO = '02/03/2026', HORA_ENVIO = "
           "'10:00'");
    // Two messages follow: the confirmation (answered Yes by default) and the refusal, and the row
    // stays in the table.
    remove->click();
    EXPECT_EQ(messages.texts(), QStringList({"Tem certeza que deseja excluir a mensagem?",
                                             QString::fromUtf8(communications::kNotDeletedText)}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_COMUNICACAO").toInt(), 1);
    ASSERT_EQ(window->Chat().count(), 1);
    // The bubble now shows the send time from the update, so the window reloaded the conversation
    // instead of trusting what it had shown.
    EXPECT_TRUE(window->Chat().bubble(0).text.startsWith(kSeller + " 02/03/2026 10:00")) << "drawn again";
    EXPECT_FALSE(remove->isEnabled());

    // Answered No, nothing happens; answered Yes, a waiting message goes with its conversation.
    // A minute later: the newest conversation.
    ASSERT_TRUE(communications::NovaMensagem(db, "PEDIDO 13", "Cancelar o pedido 13.",
                                             QDateTime::currentDateTime().addSecs(60))
                    .error.isEmpty());
    // The list does not update by itself; searching reloads it from the database.
    child<QPushButton>(window.get(), "btPesquisar")->click();
    ASSERT_EQ(window->ConversationCount(), 2);
    EXPECT_EQ(window->ConversationAt(0).ASSUNTO, "PEDIDO 13");
    ASSERT_TRUE(remove->isEnabled());
    messages.clear();
    // Only the first question gets No; later ones fall back to the default Yes.
    messages.queueAnswers({DialogButton::No});
    remove->click();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_COMUNICACAO").toInt(), 2);
    remove->click();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_COMUNICACAO WHERE ASSUNTO = 'PEDIDO 13'").toInt(), 0);
    // Each click asked once and nothing more was shown, so the deletion itself raised no message.
    EXPECT_EQ(messages.texts().size(), 2) << messages.texts().join(" | ").toStdString();
    ASSERT_EQ(window->ConversationCount(), 1);
    EXPECT_EQ(window->ConversationAt(0).ASSUNTO, "PEDIDO 12");
    EXPECT_TRUE(focusReturns(child<QTableView>(window.get(), "dbgComunicador")));
}

TEST_F(CommunicationWindows, FailedServerCheckIsShownAndTheNextExchangeStartsClean)
{
    ASSERT_TRUE(communications::NovaMensagem(db, "VISITA", "Posso visitar na sexta?").error.isEmpty());
    // Nothing listens on a free loopback port, so the connection check must fail.
    SaveServerEndpoints(folder.path(), testsupport::LoopbackEndpoints(testsupport::FreeTcpPort()));
    auto window = showWindow();
    exchange(*window);
    // The first message is the exchange's confirmation; the second is the failure.
    ASSERT_EQ(messages.messages().size(), 2);
    EXPECT_EQ(messages.messages()[1].kind, MessageKind::Error);
    EXPECT_EQ(messages.messages()[1].text, "Falha na conexão ao servidor. Tente novamente");
    EXPECT_TRUE(window->ErroAtualizacao);
    // The message stays in status A; only a successful exchange sets E, as seen after the retry.
    EXPECT_EQ(db.scalar("SELECT STATUS FROM TB_COMUNICACAO").toString(), "A");

    // The jobSettings lambda reads endpoints from the folder each time, so the same window now
    // reaches the real server.
    folder.pointAt(*s_server);
    messages.clear();
    exchange(*window);
    EXPECT_EQ(messages.texts(),
              QStringList({QString::fromUtf8("Tem certeza que deseja atualizar as informações?")}))
        << "the earlier failure is neither repeated nor skips the steps";
    EXPECT_FALSE(window->ErroAtualizacao);
    // The error flag and text from the failed attempt are cleared when the next exchange starts.
    EXPECT_TRUE(window->MensagemErro.isEmpty());
    EXPECT_EQ(db.scalar("SELECT STATUS FROM TB_COMUNICACAO").toString(), "E");

    // Offline nothing is asked.
    messages.clear();
    // The variable is read during the click and restored right after, so later tests run online;
    // the only message is the connection notice, with no confirmation.
    qputenv("REP_ONLINE", "0");
    child<QPushButton>(window.get(), "btAtualizar")->click();
    qputenv("REP_ONLINE", "1");
    EXPECT_FALSE(window->Exchanging());
    EXPECT_EQ(messages.texts(),
              QStringList({QString::fromUtf8(
                  "Necessário conexão com a internet para realizar a atualização dos dados.")}));
}

TEST_F(CommunicationWindows, FilterSearchesAndItsChangesEmptyTheList)
{
    // DATABUSCA is filled as yyyyMMdd from the same date, the form the date filter compares.
    for (const auto& [data, assunto, status] :
         {std::tuple{"02/03/2026", "FRETE", "E"}, std::tuple{"20/02/2026", "CATALOGO", "A"},
          std::tuple{"10/01/2026", "ENCERRADA", "F"}})
        db.run(
            "INSERT INTO TB_COMUNICACAO (TIPO, DATA, HORA, DATABUSCA, ASSUNTO, OBSERVACOES, STATUS) VALUES "
            "('MENSAGEM', :D, '09:00:00', :B, :A, 'x', :S)",
            {{":D", data},
             {":B", QDate::fromString(data, "dd/MM/yyyy").toString("yyyyMMdd")},
             {":A", assunto},
             {":S", status}});
    auto window = showWindow();
    // With the window's initial filter, two of the three conversations are listed; the ENCERRADA
    // row appears only with status index 1 below.
    ASSERT_EQ(window->ConversationCount(), 2);
    ASSERT_EQ(window->Chat().count(), 1);
    // Enter moves from field to field.
    auto* subject = child<QLineEdit>(window.get(), "edAssunto");
    subject->setFocus();
    ASSERT_TRUE(focusReturns(subject));
    testsupport::pressEnter(subject);
    EXPECT_TRUE(focusReturns(child<QComboBox>(window.get(), "cbStatus")));

    auto* start = child<QLineEdit>(window.get(), "meDataI");
    auto* end = child<QLineEdit>(window.get(), "meDataF");
    auto* search = child<QPushButton>(window.get(), "btPesquisar");

    // A change of a filter closes the list and empties the chat.
    testsupport::type(start, "01032026");
    EXPECT_EQ(window->ConversationCount(), 0);
    EXPECT_EQ(window->Chat().count(), 0);
    EXPECT_FALSE(child<QPushButton>(window.get(), "btAtualizar")->isEnabled());

    // One date alone is no condition.
    search->click();
    // With only a start date there is no date condition, so both conversations are listed again.
    EXPECT_FALSE(window->Condition().contains("DATABUSCA"));
    EXPECT_EQ(window->ConversationCount(), 2);

    testsupport::type(end, "31032026");
    search->click();
    // The typed dates go into the condition as yyyyMMdd, bounding DATABUSCA on both sides.
    EXPECT_TRUE(window->Condition().contains("BETWEEN '20260301' AND '20260331'"));
    ASSERT_EQ(window->ConversationCount(), 1);
    EXPECT_EQ(window->ConversationAt(0).ASSUNTO, "FRETE");

    // February has no 31st, so the search stops, says the start date is wrong and puts focus on
    // that field.
    testsupport::type(start, "31022026");
    search->click();
    EXPECT_EQ(messages.texts(), QStringList({QString::fromUtf8("Data inicial inválida.")}));
    EXPECT_EQ(QApplication::focusWidget(), start);

    messages.clear();
    testsupport::type(start, "");
    testsupport::type(end, "");
    // Part of a subject is enough to match.
    testsupport::type(window.get(), "edAssunto", "encerr");
    child<QComboBox>(window.get(), "cbStatus")->setCurrentIndex(1);
    search->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
    ASSERT_EQ(window->ConversationCount(), 1);
    EXPECT_EQ(window->ConversationAt(0).ASSUNTO, "ENCERRADA");
    testsupport::type(window.get(), "edAssunto", "frete");
    search->click();
    // An empty result is reported to the user rather than shown as an empty list alone.
    EXPECT_EQ(window->ConversationCount(), 0);
    EXPECT_EQ(messages.texts(), QStringList({"Nenhuma mensagem encontrada."}));

    // Escape closes the window when no exchange runs.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CommunicationWindows, NewMessageRefusesASubjectAlreadyUsedToday)
{
    ASSERT_TRUE(communications::NovaMensagem(db, "PRAZO", "Primeira").error.isEmpty());
    auto window = showWindow();
    bool checked = false;
    WhenShown<TfrmNovaMensagem>([&](TfrmNovaMensagem* entry) {
        auto* save = child<QPushButton>(entry, "btSalvar");
        // Saving follows the memo: the subject typed afterwards counts from the next change of the memo.
        typeMemo(entry, "Outra");
        EXPECT_FALSE(save->isEnabled());
        testsupport::type(entry, "edAssunto", "prazo");
        typeMemo(entry, "!");
        ASSERT_TRUE(save->isEnabled());
        save->click();
        // A refused save keeps the dialog open and sends focus to the subject, so the user can
        // pick another one.
        EXPECT_TRUE(entry->isVisible()) << "the window stays";
        EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(entry, "edAssunto"));
        // The memo keeps at most 255 characters.
        typeMemo(entry, QString(300, 'x'));
        EXPECT_EQ(entry->Memo()->toPlainText().size(), 255);
        EXPECT_EQ(child<QLabel>(entry, "lbRestantes")->text(), "0 caracteres restantes.");
        checked = true;
        // Escape closes the dialog without saving, so the table still holds only the first
        // message.
        QTest::keyClick(entry, Qt::Key_Escape);
    });
    child<QPushButton>(window.get(), "btNovaMensagem")->click();
    ASSERT_TRUE(checked);
    EXPECT_EQ(messages.texts(),
              QStringList({QString::fromUtf8("Já existe uma mensagem sobre esse assunto nessa data.")}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_COMUNICACAO").toInt(), 1);
    EXPECT_TRUE(focusReturns(child<QTableView>(window.get(), "dbgComunicador")));
}

TEST_F(CommunicationWindows, SideBarOpensTheWindowAndIsHeldWhileTheExchangeRuns)
{
    // With every release note marked read, the first activation opens nothing over the main
    // window.
    db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
    ASSERT_TRUE(communications::NovaMensagem(db, "BANNER", "Quando chega o banner novo?").error.isEmpty());
    TClientModule server(LoadServerEndpoints(folder.path()));
    TfrmPrincipal main(&db);
    // This is what puts the communication window behind the side-bar button btAvisos.
    RegisterCommunicationWindows(main, db, server);
    // The whole screen, as the program opens on a laptop.
    main.setGeometry(main.screen()->availableGeometry());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Buttons are checked only after the first activation has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.FirstActivationDone(); }));

    QPushButton* button = main.Button("btAvisos");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->toolTip().isEmpty());
    QTest::mouseClick(button, Qt::LeftButton);
    // TelaAberta looks up the open window by class name; it returns null once that window closes.
    auto* window = qobject_cast<TfrmComunicacao*>(main.TelaAberta("TfrmComunicacao"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->ConversationCount(), 1);
    EXPECT_EQ(QApplication::focusWidget(), child<QTableView>(window, "dbgComunicador"));
    if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty()) {
        main.grab().save(dir + "/main-TfrmComunicacao.png");
        // Under a real display the whole screen too.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            QTest::qWait(500); // painted on the display
            // Only on an X11 display is the whole root window captured by an external command,
            // after a short wait so it is painted.
            QProcess::execute("import", {"-window", "root", dir + "/screen-TfrmComunicacao.png"});
        }
    }

    child<QPushButton>(window, "btAtualizar")->click();
    ASSERT_TRUE(window->Exchanging());
    // No other function (the synchronisation among them) starts meanwhile.
    EXPECT_FALSE(main.Button("btSair")->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Exchanging(); }, 30000));
    EXPECT_TRUE(main.Button("btSair")->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(db.scalar("SELECT STATUS FROM TB_COMUNICACAO").toString(), "E");

    child<QPushButton>(window, "btFechar")->click();
    // Closing through btFechar removes the window from the main window's open screens.
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.TelaAberta("TfrmComunicacao") == nullptr; }));
}

} // namespace
