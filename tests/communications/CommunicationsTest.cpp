/*
 * Tests the communications layer against a fresh local database. Rows are inserted straight into
 * TB_COMUNICACAO, and CheckFilter and ConditionLine build the SQL condition that qrComunicador
 * uses to list conversations. A conversation is a date plus a subject. Its rows are TIPO MENSAGEM
 * for the user's own messages and RETORNO for answers, and STATUS A, E or F decides what may be
 * added or deleted. The last tests check the bubble text and the rows that NovaMensagem,
 * NovaInteracao and EliminaMensagem write or remove.
 */
#include "communications/Communications.h"

#include "support/FreshDatabase.h"

#include <gtest/gtest.h>

using namespace communications;

namespace {

// Gives each test its own fresh database. add writes one raw row and returns its row id. subjects
// runs the list query for a condition and returns the subjects in list order, failing the test if
// the query reports an error.
class CommunicationsTest : public ::testing::Test
{
protected:
    // One row of TB_COMUNICACAO; the conversation's date, time and key are repeated by its messages.
    qint64 add(const QString& tipo, const QString& data, const QString& hora, const QString& assunto,
               const QString& status, const QString& texto = QStringLiteral("texto"), double idInterno = 0,
               const QString& usuario = QString())
    {
        // DATABUSCA holds the date as yyyyMMdd so the text compares in date order with BETWEEN.
        // For example 02/03/2026 becomes 20260302.
        const QDate date = QDate::fromString(data, QStringLiteral("dd/MM/yyyy"));
        // IDINTERNO is stored as NULL when idInterno is zero, like a message that has no server
        // number yet.
        db.run(QStringLiteral(
                   "INSERT INTO TB_COMUNICACAO (IDINTERNO, TIPO, DATA, HORA, DATABUSCA, ASSUNTO, "
                   "OBSERVACOES, USUARIO_RETORNO, STATUS) VALUES (:I, :T, :D, :H, :B, :A, :O, :U, :S)"),
               {{":I", idInterno > 0 ? QVariant(idInterno) : QVariant()},
                {":T", tipo},
                {":D", data},
                {":H", hora},
                {":B", date.toString(QStringLiteral("yyyyMMdd"))},
                {":A", assunto},
                {":O", texto},
                {":U", usuario},
                {":S", status}});
        return db.lastInsertRowId();
    }

    QStringList subjects(const QString& condition)
    {
        const Read<std::vector<Conversation>> list = qrComunicador(db, condition);
        EXPECT_TRUE(list.error.isEmpty()) << list.error.toStdString() << " / " << condition.toStdString();
        QStringList found;
        for (const Conversation& c : list.rows)
            found << c.ASSUNTO;
        return found;
    }

    testsupport::FreshDatabase dir;
    // Must stay declared after dir, because it binds to dir.db during construction.
    store::Database& db = dir.db;
};

TEST_F(CommunicationsTest, FilterBuildsTheConditionAndTheListFollowsIt)
{
    // The two FRETE rows share date, time and subject, so they form one conversation and the
    // subject is listed once.
    add("MENSAGEM", "02/03/2026", "09:00:00", "FRETE PARA MANAUS", "E", "a", 7);
    add("RETORNO", "02/03/2026", "09:00:00", "FRETE PARA MANAUS", "A", "b", 7, "LOGÍSTICA");
    add("MENSAGEM", "15/03/2026", "10:00:00", "D'AGUA", "A");
    add("MENSAGEM", "20/02/2026", "08:00:00", "100% ALGODAO", "A");
    add("MENSAGEM", "10/01/2026", "08:00:00", "ENCERRADO", "F");

    // The status clause starts with two blanks, and later clauses are appended with AND. The exact
    // spacing is part of each expected condition.
    const QString open = "  (STATUS IN('A','E'))";
    struct Case
    {
        const char* what;
        StatusChoice status;
        QString subject, start, end;
        QString condition;
        QStringList subjects;
    };
    // Subjects come newest first: D'AGUA (15/03), FRETE (02/03), then 100% ALGODAO (20/02). A
    // blank or mask-only date adds no clause, and a date range is added only when both ends are
    // filled. Two-digit years are read in 2000s, as 1/3/26 giving 20260301. The subject is
    // trimmed, and a quote is doubled inside LIKE.
    const Case cases[] = {
        {"open",
         StatusChoice::Aberto,
         "",
         "  /  /    ",
         "  /  /    ",
         open,
         {"D'AGUA", "FRETE PARA MANAUS", "100% ALGODAO"}},
        {"closed", StatusChoice::Fechado, "", "", "", "  (STATUS = 'F')", {"ENCERRADO"}},
        {"subject",
         StatusChoice::Aberto,
         " FRETE ",
         "",
         "",
         open + "AND (ASSUNTO LIKE '%FRETE%')",
         {"FRETE PARA MANAUS"}},
        {"quote in the subject",
         StatusChoice::Aberto,
         "D'AG",
         "",
         "",
         open + "AND (ASSUNTO LIKE '%D''AG%')",
         {"D'AGUA"}},
        // '%' typed stays the LIKE wildcard, as the representatives are used to.
        {"percent",
         StatusChoice::Aberto,
         "100%ALG",
         "",
         "",
         open + "AND (ASSUNTO LIKE '%100%ALG%')",
         {"100% ALGODAO"}},
        {"both dates",
         StatusChoice::Aberto,
         "",
         "01/03/2026",
         "31/03/2026",
         open + " AND (DATABUSCA BETWEEN '20260301' AND '20260331')",
         {"D'AGUA", "FRETE PARA MANAUS"}},
        {"two-digit years",
         StatusChoice::Aberto,
         "",
         "1/3/26",
         "2/3/26",
         open + " AND (DATABUSCA BETWEEN '20260301' AND '20260302')",
         {"FRETE PARA MANAUS"}},
        {"start date alone",
         StatusChoice::Aberto,
         "",
         "01/03/2026",
         "  /  /    ",
         open,
         {"D'AGUA", "FRETE PARA MANAUS", "100% ALGODAO"}},
        {"end date alone",
         StatusChoice::Aberto,
         "",
         "",
         "28/02/2026",
         open,
         {"D'AGUA", "FRETE PARA MANAUS", "100% ALGODAO"}},
        {"start date alone, not a date",
         StatusChoice::Aberto,
         "",
         "45/45/2026",
         "",
         open,
         {"D'AGUA", "FRETE PARA MANAUS", "100% ALGODAO"}},
        {"subject and dates, closed",
         StatusChoice::Fechado,
         "ENC",
         "01/01/2026",
         "31/01/2026",
         "  (STATUS = 'F')AND (ASSUNTO LIKE '%ENC%') AND (DATABUSCA BETWEEN '20260101' AND '20260131')",
         {"ENCERRADO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConversationFilter filter{c.subject, c.status, c.start, c.end};
        // CheckFilter must report no invalid date before ConditionLine is built. Running the
        // condition then shows the SQL is accepted and selects the expected conversations.
        const queries::CheckedDates dates = CheckFilter(filter);
        ASSERT_EQ(dates.invalid, queries::InvalidDate::None);
        const QString condition = ConditionLine(filter, dates);
        EXPECT_EQ(condition, c.condition);
        EXPECT_EQ(subjects(condition), c.subjects);
    }
}

TEST_F(CommunicationsTest, DatesAreCheckedOnlyWhenBothAreFilled)
{
    // Dates are checked only when both fields hold more than the blank mask, and the start is
    // checked before the end, so two bad dates report Start. A start of bare slashes counts as
    // blank, so it lets even 32/13/2026 through.
    const struct
    {
        QString start, end;
        queries::InvalidDate invalid;
    } cases[] = {
        {"31/02/2026", "01/03/2026", queries::InvalidDate::Start},
        {"01/03/2026", "32/03/2026", queries::InvalidDate::End},
        {"99/99/9999", "99/99/9999", queries::InvalidDate::Start},
        {"31/02/2026", "  /  /    ", queries::InvalidDate::None},
        {"//", "32/13/2026", queries::InvalidDate::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFilter({"", StatusChoice::Aberto, c.start, c.end}).invalid, c.invalid)
            << c.start.toStdString() << " a " << c.end.toStdString();
    EXPECT_EQ(queries::InvalidDateMessage(queries::InvalidDate::Start),
              QString::fromUtf8("Data inicial inválida."));
    EXPECT_EQ(queries::InvalidDateMessage(queries::InvalidDate::End),
              QString::fromUtf8("Data final inválida."));
}

TEST_F(CommunicationsTest, ConversationsNewestFirstWithTheirMessagesInWritingOrder)
{
    // B's three messages are interleaved with other conversations. The message query must gather
    // them by date and subject and return them in insertion (ID) order, with Interacoes counting
    // all three.
    add("MENSAGEM", "01/03/2026", "08:00:00", "B", "E", "b1", 3);
    add("MENSAGEM", "02/03/2026", "07:00:00", "C", "A");
    add("RETORNO", "01/03/2026", "08:00:00", "B", "A", "b2", 3, "GERENTE");
    add("MENSAGEM", "02/03/2026", "07:00:00", "A", "A");
    add("MENSAGEM", "02/03/2026", "11:30:00", "Z", "A");
    add("MENSAGEM", "01/03/2026", "08:00:00", "B", "A", "b3", 3);

    const Read<std::vector<Conversation>> list = qrComunicador(db, OpenConditionLine());
    ASSERT_TRUE(list.error.isEmpty()) << list.error.toStdString();
    QStringList order;
    for (const Conversation& c : list.rows)
        order << c.ASSUNTO + '/' + QString::number(c.Interacoes);
    // Date descending, then time descending, then subject.
    EXPECT_EQ(order, QStringList({"Z/1", "A/1", "C/1", "B/3"}));

    const Read<std::vector<Message>> chat = qrComunicadorMensagens(db, "01/03/2026", "B");
    ASSERT_EQ(chat.rows.size(), 3u);
    EXPECT_EQ(chat.rows[0].OBSERVACOES, "b1");
    EXPECT_EQ(chat.rows[1].OBSERVACOES, "b2");
    EXPECT_TRUE(chat.rows[1].isAnswer());
    EXPECT_EQ(chat.rows[2].OBSERVACOES, "b3");
    EXPECT_LT(chat.rows[0].ID, chat.rows[2].ID);
    EXPECT_TRUE(qrComunicadorMensagens(db, "02/03/2026", "B").rows.empty())
        << "a conversation is date and subject";

    // A broken condition comes back as a text to show, never as an exception.
    const Read<std::vector<Conversation>> broken = qrComunicador(db, "(STATUS = ");
    EXPECT_TRUE(broken.rows.empty());
    EXPECT_TRUE(broken.error.startsWith(QString::fromUtf8("Erro na leitura das comunicações: ")))
        << broken.error.toStdString();
}

TEST_F(CommunicationsTest, BubbleTextAndWhatTheLastMessageAllows)
{
    Message own;
    own.TIPO = "MENSAGEM";
    own.STATUS = "A";
    own.OBSERVACOES = "  Qual o prazo?  ";
    // Not sent yet: the name and two blanks head the bubble.
    EXPECT_EQ(BubbleText(own, "VENDEDOR DEMO"), "VENDEDOR DEMO  \n\nQual o prazo?\n");
    own.DATA_ENVIO = "02/03/2026";
    // The trailing blank in HORA_ENVIO is trimmed as well.
    own.HORA_ENVIO = "10:15 ";
    EXPECT_EQ(BubbleText(own, "VENDEDOR DEMO"), "VENDEDOR DEMO 02/03/2026 10:15\n\nQual o prazo?\n");

    Message answer = own;
    answer.TIPO = "RETORNO";
    answer.USUARIO_RETORNO = "LOGÍSTICA";
    answer.OBSERVACOES = "Cinco dias.";
    // For an answer, the header uses USUARIO_RETORNO instead of the name passed in.
    EXPECT_EQ(BubbleText(answer, "VENDEDOR DEMO"),
              QString::fromUtf8("LOGÍSTICA 02/03/2026 10:15\n\nCinco dias.\n"));

    // Only a RETORNO as the last message allows a new interaction. Only an own MENSAGEM still at
    // status A allows deletion.
    const struct
    {
        const char* tipo;
        const char* status;
        bool interaction;
        bool deletion;
    } cases[] = {
        {"MENSAGEM", "A", false, true}, {"MENSAGEM", "E", false, false}, {"MENSAGEM", "F", false, false},
        {"RETORNO", "A", true, false},  {"RETORNO", "E", true, false},
    };
    for (const auto& c : cases) {
        Message last;
        last.TIPO = c.tipo;
        last.STATUS = c.status;
        EXPECT_EQ(CanAddInteraction(last), c.interaction) << c.tipo << ' ' << c.status;
        EXPECT_EQ(CanDelete(last), c.deletion) << c.tipo << ' ' << c.status;
    }
}

TEST_F(CommunicationsTest, NewMessageIsRefusedOnlyForTheSameSubjectOnTheSameDay)
{
    const QDateTime monday(QDate(2026, 3, 2), QTime(9, 5, 7));
    // Takes an explicit time so that DATA, HORA and DATABUSCA can be compared exactly.
    const Written first = NovaMensagem(db, "PRAZO", "Qual o prazo?", monday);
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    const store::Rows row = db.select("SELECT * FROM TB_COMUNICACAO WHERE ID = :ID", {{":ID", first.id}});
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.text(0, "TIPO"), "MENSAGEM");
    EXPECT_EQ(row.text(0, "DATA"), "02/03/2026");
    EXPECT_EQ(row.text(0, "HORA"), "09:05:07");
    EXPECT_EQ(row.text(0, "DATABUSCA"), "20260302");
    EXPECT_EQ(row.text(0, "STATUS"), "A");
    // Columns the new message does not set are NULL, not empty strings.
    for (const char* empty : {"IDINTERNO", "DATA_ENVIO", "HORA_ENVIO", "USUARIO_RETORNO"})
        EXPECT_FALSE(row.value(0, empty).isValid()) << empty;

    EXPECT_TRUE(SubjectTakenOn(db, "02/03/2026", "PRAZO"));
    // The subject must match exactly, so a longer subject on the same day is not taken.
    EXPECT_FALSE(SubjectTakenOn(db, "02/03/2026", "PRAZO DE ENTREGA"));
    // The next day the same subject starts a new conversation.
    EXPECT_FALSE(SubjectTakenOn(db, "03/03/2026", "PRAZO"));
    ASSERT_TRUE(NovaMensagem(db, "PRAZO", "De novo", monday.addDays(1)).error.isEmpty());
    // The same subject on two days gives two conversations, and the newer one is listed first.
    EXPECT_EQ(subjects(OpenConditionLine()), QStringList({"PRAZO", "PRAZO"}));
    EXPECT_EQ(qrComunicador(db, OpenConditionLine()).rows[0].DATA, "03/03/2026");
}

TEST_F(CommunicationsTest, InteractionJoinsTheConversationWithItsServerNumberWhenItHasOne)
{
    const Conversation conversation{"20260302", "PRAZO", "02/03/2026", "09:05:07", 2};
    // Zero means the conversation has no server number yet. The new row then stores NULL, which
    // number() reads back as 0, while 41 is copied as is.
    for (const double number : {0.0, 41.0}) {
        SCOPED_TRACE(number);
        Message last;
        last.TIPO = "RETORNO";
        last.IDINTERNO = number;
        last.USUARIO_RETORNO = "GERENTE";
        const Written written = NovaInteracao(db, conversation, last, "Obrigado.");
        ASSERT_TRUE(written.error.isEmpty()) << written.error.toStdString();
        const store::Rows row =
            db.select("SELECT * FROM TB_COMUNICACAO WHERE ID = :ID", {{":ID", written.id}});
        EXPECT_EQ(row.value(0, "IDINTERNO").isValid(), number > 0);
        EXPECT_EQ(row.number(0, "IDINTERNO"), number);
        // The interaction is written as a MENSAGEM carrying the conversation's own date, time and
        // DATABUSCA, not the current time, so it groups with that conversation. USUARIO_RETORNO
        // comes from the last message, and STATUS A leaves it waiting to be sent.
        EXPECT_EQ(row.text(0, "TIPO"), "MENSAGEM");
        EXPECT_EQ(row.text(0, "DATA"), "02/03/2026");
        EXPECT_EQ(row.text(0, "HORA"), "09:05:07");
        EXPECT_EQ(row.text(0, "DATABUSCA"), "20260302");
        EXPECT_EQ(row.text(0, "ASSUNTO"), "PRAZO");
        EXPECT_EQ(row.text(0, "OBSERVACOES"), "Obrigado.");
        EXPECT_EQ(row.text(0, "USUARIO_RETORNO"), "GERENTE");
        EXPECT_EQ(row.text(0, "STATUS"), "A");
    }
}

TEST_F(CommunicationsTest, OnlyAnOwnMessageWaitingToBeSentIsDeleted)
{
    const qint64 waiting = add("MENSAGEM", "02/03/2026", "09:00:00", "A", "A");
    const qint64 sent = add("MENSAGEM", "02/03/2026", "09:00:00", "B", "E", "x", 5);
    const qint64 answer = add("RETORNO", "02/03/2026", "09:00:00", "B", "A", "y", 5, "GERENTE");
    const qint64 closed = add("MENSAGEM", "02/03/2026", "09:00:00", "C", "F");
    const struct
    {
        qint64 id;
        Deletion result;
    } cases[] = {{sent, Deletion::NotDeleted},   {answer, Deletion::NotDeleted},
                 {closed, Deletion::NotDeleted}, {waiting + 1000, Deletion::NotDeleted},
                 {waiting, Deletion::Deleted},   {waiting, Deletion::NotDeleted}};
    for (const auto& c : cases)
        EXPECT_EQ(EliminaMensagem(db, c.id), c.result) << c.id;
    // Four rows were added and only the waiting one was removed.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_COMUNICACAO").toInt(), 3);
    EXPECT_FALSE(db.scalar("SELECT 1 FROM TB_COMUNICACAO WHERE ID = :ID", {{":ID", waiting}}).isValid());

    // The guard holds when a synchronisation sent the message after the window showed it.
    const qint64 raced = add("MENSAGEM", "02/03/2026", "09:00:00", "D", "A");
    // The row is changed in the database after its id was taken, so the refusal shows the status
    // is checked against the stored row at deletion time.
    db.run("UPDATE TB_COMUNICACAO SET STATUS = 'E', IDINTERNO = 9 WHERE ID = :ID", {{":ID", raced}});
    EXPECT_EQ(EliminaMensagem(db, raced), Deletion::NotDeleted);
}

} // namespace
