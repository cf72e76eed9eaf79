/*
 * End-to-end tests of the message exchange with a sales server running as a separate process.
 * Messages are written into a local database in an AppFolder with NovaMensagem or NovaInteracao.
 * TAtualizaComunicacao::Execute then sends the waiting ones and fetches answers through a
 * TClientModule, and the results are read back with qrComunicador and qrComunicadorMensagens. One
 * server per suite serves the fixture, answers are posted to it through admin requests, and the
 * failure cases start their own server with --fail or point at an unused port. The repcli tool and
 * a server started with --answer-as are checked the same way.
 */
#include "SyncTestSupport.h"
#include "common/TCriptografa.h"
#include "communications/Communications.h"
#include "communications/TAtualizaComunicacao.h"
#include "server/ServerEndpoints.h"
#include "store/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

using namespace communications;

namespace {

// The demo seller's context for a program folder, as the program has it after the login.
AppContext SellerContext(const synctest::AppFolder& folder, store::Database& db)
{
    // Applies the user row read from the folder's database, so the database must already be open.
    AppContext app;
    app.SetAppDir(folder.path());
    store::ApplyUserRow(store::ReadUserRow(db), app);
    return app;
}

class ExchangeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Started once and shared by the fixture's tests, each of which gets its own folder and
        // database. TearDownTestSuite stops it by resetting the pointer.
        s_server = std::make_unique<testsupport::SalesServerProcess>();
        ASSERT_TRUE(s_server->start({"--seed", "demo", "--scale", "1"})) << s_server->output().toStdString();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    // One exchange as the window's worker runs it, with the answer rows it reported.
    TAtualizaComunicacao::Result exchange()
    {
        // Cleared first, so each call's (done, total) pairs can be checked on their own.
        progress.clear();
        TClientModule module(LoadServerEndpoints(folder.path()), ConnectionLimits{5000, 30});
        return TAtualizaComunicacao::Execute(
            db, module, SellerContext(folder, db),
            [this](int done, int total) { progress << qMakePair(done, total); });
    }

    void answer(double conversation, const QString& text, const QString& who)
    {
        QString error;
        // Posts an answer for a conversation number through the server's admin route. IDINTERNO is
        // held as a double, so it is turned into an integer for the path.
        ASSERT_TRUE(synctest::AdminRequest(*s_server, "POST",
                                           "resposta/1/" + QString::number(qint64(conversation)),
                                           {{"OBSERVACOES", text}, {"USUARIO_RETORNO", who}}, &error))
            << error.toStdString();
    }

    std::vector<Message> chat(const QString& subject)
    {
        // Picks the open conversation with this subject and returns its messages. If none is
        // found, the test fails and an empty list is returned.
        const Read<std::vector<Conversation>> list = qrComunicador(db, OpenConditionLine());
        for (const Conversation& c : list.rows)
            if (c.ASSUNTO == subject)
                return qrComunicadorMensagens(db, c.DATA, c.ASSUNTO).rows;
        ADD_FAILURE() << "no conversation " << subject.toStdString();
        return {};
    }

    static inline std::unique_ptr<testsupport::SalesServerProcess> s_server;
    // Must follow s_server, which SetUpTestSuite has already started, and must come before db,
    // which is opened from this folder.
    synctest::AppFolder folder{*s_server};
    store::Database db = folder.open();
    QList<QPair<int, int>> progress;
};

TEST_F(ExchangeTest, MessageIsSentAnsweredAndReadInConversationOrder)
{
    const Written first = NovaMensagem(db, "PRAZO DE ENTREGA", "Qual o prazo para Manaus?");
    ASSERT_TRUE(first.error.isEmpty());

    // The first exchange sends the message. The server numbers it and stamps the send date and
    // time, and the status moves from A to E.
    const TAtualizaComunicacao::Result sent = exchange();
    EXPECT_TRUE(sent.ConectouServidor);
    EXPECT_FALSE(sent.ErroAtualizacao) << sent.MensagemErro.toStdString();
    EXPECT_TRUE(sent.MensagemErro.isEmpty());
    std::vector<Message> messages = chat("PRAZO DE ENTREGA");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].STATUS, "E");
    EXPECT_GT(messages[0].IDINTERNO, 0);
    EXPECT_FALSE(messages[0].DATA_ENVIO.isEmpty());
    EXPECT_FALSE(messages[0].HORA_ENVIO.isEmpty());
    EXPECT_FALSE(CanDelete(messages[0])) << "sent: no longer deleted";
    EXPECT_TRUE(progress.isEmpty()) << "no answer yet";
    const double conversation = messages[0].IDINTERNO;

    answer(conversation, "Cinco dias úteis.", "LOGÍSTICA");
    // One exchange brings the posted answer back as a RETORNO row with the conversation's number,
    // in the same date and subject.
    const TAtualizaComunicacao::Result answered = exchange();
    EXPECT_FALSE(answered.ErroAtualizacao) << answered.MensagemErro.toStdString();
    messages = chat("PRAZO DE ENTREGA");
    ASSERT_EQ(messages.size(), 2u) << "the answer joins the conversation (same date and subject)";
    EXPECT_TRUE(messages[1].isAnswer());
    EXPECT_EQ(messages[1].STATUS, "A");
    EXPECT_EQ(messages[1].IDINTERNO, conversation);
    EXPECT_EQ(messages[1].OBSERVACOES, QString::fromUtf8("Cinco dias úteis."));
    EXPECT_EQ(messages[1].USUARIO_RETORNO, QString::fromUtf8("LOGÍSTICA"));
    EXPECT_EQ(progress.value(progress.size() - 1), qMakePair(1, 1)) << "one step per answer row";
    EXPECT_TRUE(CanAddInteraction(messages[1]));

    // An interaction carries the conversation's number; the company answers it in turn.
    const Conversation current = qrComunicador(db, OpenConditionLine()).rows.front();
    ASSERT_TRUE(NovaInteracao(db, current, messages[1], "E para Belém?").error.isEmpty());
    ASSERT_FALSE(exchange().ErroAtualizacao);
    answer(conversation, "Sete dias.", "LOGÍSTICA");
    ASSERT_FALSE(exchange().ErroAtualizacao);
    // Nothing new: the last message is the company's, nothing is asked again.
    ASSERT_FALSE(exchange().ErroAtualizacao);

    messages = chat("PRAZO DE ENTREGA");
    QStringList order;
    for (const Message& m : messages)
        order << m.TIPO + ' ' + m.STATUS + ' ' + m.OBSERVACOES;
    EXPECT_EQ(order, QStringList({"MENSAGEM E Qual o prazo para Manaus?",
                                  QString::fromUtf8("RETORNO A Cinco dias úteis."),
                                  QString::fromUtf8("MENSAGEM E E para Belém?"), "RETORNO A Sete dias."}));
    for (const Message& m : messages)
        EXPECT_EQ(m.IDINTERNO, conversation);
    const Read<std::vector<Conversation>> list = qrComunicador(db, OpenConditionLine());
    ASSERT_EQ(list.rows.size(), 1u);
    // All four rows, two sent and two answers, count toward the single conversation.
    EXPECT_EQ(list.rows[0].Interacoes, 4);
}

TEST_F(ExchangeTest, FailedCheckOrStepIsReportedAndLeavesTheMessageToSendAgain)
{
    struct Case
    {
        const char* what;
        QStringList serverArgs; // empty: no server answers
        QString message;        // the text shown, or how it starts
        bool checkPassed;
    };
    const Case cases[] = {
        {"no server", {}, "Falha na conexão ao servidor. Tente novamente", false},
        {"sending refused",
         {"--seed", "demo", "--scale", "1", "--fail", "RecebeComunicacaoJSON=500"},
         QString::fromUtf8("Erro no envio das comunicações "),
         true},
        {"answers refused",
         {"--seed", "demo", "--scale", "1", "--fail", "RetornaComunicacaoJSON=500"},
         "Erro no envio das respostas ",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        synctest::AppFolder own(*s_server);
        store::Database local = own.open();
        // A conversation already answered (asked for its answers) and a new message (sent).
        local.run("INSERT INTO TB_COMUNICACAO (IDINTERNO, TIPO, DATA, HORA, DATABUSCA, ASSUNTO, OBSERVACOES, "
                  "STATUS) "
                  "VALUES (999, 'MENSAGEM', '01/03/2026', '08:00:00', '20260301', 'ANTIGA', 'x', 'E')");
        ASSERT_TRUE(NovaMensagem(local, "NOVA", "Mensagem nova").error.isEmpty());

        // Declared outside the branch so a started server keeps running until Execute has
        // finished.
        testsupport::SalesServerProcess failing;
        if (c.serverArgs.isEmpty()) {
            // A port that nobody listens on.
            SaveServerEndpoints(own.path(), ServerEndpoints::FromPlain(
                                                "127.0.0.1", "127.0.0.1",
                                                QString::number(testsupport::FreeTcpPort()), "rest", "rest"));
        } else {
            ASSERT_TRUE(failing.start(c.serverArgs)) << failing.output().toStdString();
            own.pointAt(failing);
        }
        TClientModule module(LoadServerEndpoints(own.path()), ConnectionLimits{5000, 30});
        const TAtualizaComunicacao::Result result =
            TAtualizaComunicacao::Execute(local, module, SellerContext(own, local));
        // Only the unreachable port fails the connection check, and only then is the message shown
        // without additions.
        EXPECT_EQ(result.ConectouServidor, c.checkPassed);
        EXPECT_TRUE(result.ErroAtualizacao);
        EXPECT_TRUE(result.MensagemErro.startsWith(c.message)) << result.MensagemErro.toStdString();
        if (!c.checkPassed) {
            EXPECT_EQ(result.MensagemErro, c.message);
        }
        // The step's transaction rolled back: the message waits for the next exchange.
        EXPECT_EQ(local.scalar("SELECT STATUS FROM TB_COMUNICACAO WHERE ASSUNTO = 'NOVA'").toString(),
                  c.what == QByteArray("answers refused") ? "E" : "A");
        EXPECT_EQ(local.scalar("SELECT COUNT(*) FROM TB_COMUNICACAO WHERE TIPO = 'RETORNO'").toInt(), 0);

        // The next exchange against a working server starts clean and sends it.
        own.pointAt(*s_server);
        TClientModule working(LoadServerEndpoints(own.path()), ConnectionLimits{5000, 30});
        const TAtualizaComunicacao::Result next =
            TAtualizaComunicacao::Execute(local, working, SellerContext(own, local));
        EXPECT_FALSE(next.ErroAtualizacao) << next.MensagemErro.toStdString();
        EXPECT_TRUE(next.MensagemErro.isEmpty());
        EXPECT_EQ(local.scalar("SELECT STATUS FROM TB_COMUNICACAO WHERE ASSUNTO = 'NOVA'").toString(), "E");
    }
}

TEST_F(ExchangeTest, RepcliSendsAMessageAndListsTheConversations)
{
    // Closes the fixture's connection before repcli works on the same folder. The later check
    // connection is also closed before repcli runs again.
    db.close();
    const testsupport::ProcessResult sent =
        testsupport::RunRepcli({"messages", "--app-dir", folder.path(), "--send",
                                "Preciso de catálogos novos", "--subject", "Catálogos"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    // repcli prints one header line per conversation, with the subject in upper case and a message
    // count at the end. Below it comes one tab-separated line of seven fields per message: type at
    // index 1, status at 2, the answering user at 3, send date at 4 and text at 6.
    const QStringList lines = sent.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << sent.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("# CATÁLOGOS\t"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("\t1 mensagens")) << lines[0].toStdString();
    const QStringList fields = lines[1].split('\t');
    ASSERT_EQ(fields.size(), 7) << lines[1].toStdString();
    EXPECT_EQ(fields[1], "MENSAGEM");
    EXPECT_EQ(fields[2], "E") << "sent by the exchange";
    EXPECT_FALSE(fields[4].isEmpty()) << "send date";
    EXPECT_EQ(fields[6], QString::fromUtf8("Preciso de catálogos novos"));

    const testsupport::ProcessResult again = testsupport::RunRepcli(
        {"messages", "--app-dir", folder.path(), "--send", "Outra vez", "--subject", "Catálogos"});
    // A second message with the same subject on the same day is refused with exit code 1.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(
        again.err.contains(QString::fromUtf8("Já existe uma mensagem sobre esse assunto nessa data.")))
        << again.err.toStdString();

    store::Database check = folder.open();
    const double conversation =
        check.scalar("SELECT IDINTERNO FROM TB_COMUNICACAO WHERE TIPO = 'MENSAGEM'").toDouble();
    check.close();
    answer(conversation, "Enviaremos amanhã.", "MARKETING");
    const testsupport::ProcessResult read = testsupport::RunRepcli({"messages", "--app-dir", folder.path()});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QStringList after = read.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(after.size(), 3) << read.out.toStdString();
    EXPECT_TRUE(after[0].endsWith("\t2 mensagens"));
    EXPECT_TRUE(after[2].contains("\tRETORNO\tA\tMARKETING\t")) << after[2].toStdString();
    EXPECT_TRUE(after[2].endsWith(QString::fromUtf8("\tEnviaremos amanhã."))) << after[2].toStdString();

    // Without --app-dir, repcli exits with code 2.
    EXPECT_EQ(testsupport::RunRepcli({"messages"}).exitCode, 2) << "the folder is required";
}

} // namespace

namespace {

// The demonstration server answers each message at once: one exchange sends it and brings the answer.
TEST(DemoServerExchange, AnswersEachMessageInItsConversation)
{
    testsupport::SalesServerProcess server;
    // With --answer-as, the server answers each message it receives, so one exchange both sends
    // the message and brings back its answer.
    ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1", "--answer-as", "ATENDIMENTO"}))
        << server.output().toStdString();
    synctest::AppFolder folder(server);
    store::Database db = folder.open();
    ASSERT_TRUE(NovaMensagem(db, "TABELA NOVA", "Quando sai a tabela de julho?").error.isEmpty());
    TClientModule module(LoadServerEndpoints(folder.path()), ConnectionLimits{5000, 30});
    const TAtualizaComunicacao::Result result =
        TAtualizaComunicacao::Execute(db, module, SellerContext(folder, db));
    ASSERT_FALSE(result.ErroAtualizacao) << result.MensagemErro.toStdString();

    const Conversation conversation = qrComunicador(db, OpenConditionLine()).rows.at(0);
    const std::vector<Message> messages =
        qrComunicadorMensagens(db, conversation.DATA, conversation.ASSUNTO).rows;
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].STATUS, "E");
    EXPECT_TRUE(messages[1].isAnswer());
    EXPECT_EQ(messages[1].USUARIO_RETORNO, "ATENDIMENTO");
    EXPECT_EQ(messages[1].IDINTERNO, messages[0].IDINTERNO);
    // The answer carries the conversation's number and time, which is what places it in the same
    // conversation.
    EXPECT_EQ(messages[1].HORA, messages[0].HORA);
    EXPECT_FALSE(messages[1].OBSERVACOES.isEmpty());
}

} // namespace
