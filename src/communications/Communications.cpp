/*
 * Reads and writes the representative's conversations in TB_COMUNICACAO. A filter is checked by
 * CheckFilter and turned into SQL by ConditionLine. That text goes into qrComunicador, which
 * groups messages into conversations, and a listed conversation's DATA and ASSUNTO then fetch its
 * messages with qrComunicadorMensagens. The last message decides, through CanAddInteraction and
 * CanDelete, whether NovaInteracao or EliminaMensagem applies. Every database call catches
 * store::DbError and returns its text with a prefix instead of throwing.
 */
#include "communications/Communications.h"

#include "common/SqlText.h"

namespace communications {

namespace {

const QString kReadError = QStringLiteral("Erro na leitura das comunicações: ");
const QString kWriteError = QStringLiteral("Erro na gravação da mensagem: ");

// A box holding no digit is taken as the blank mask, not as a date typed wrongly.
bool HasDigit(const QString& text)
{
    for (QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

QString DateKey(const QString& date)
{
    // yyyyMMdd keys sort as text in calendar order, which the BETWEEN on DATABUSCA needs. A text
    // that is not a valid dd/MM/yyyy date gives an empty key.
    return QDate::fromString(date, QStringLiteral("dd/MM/yyyy")).toString(QStringLiteral("yyyyMMdd"));
}

Message ReadMessage(const store::Rows& rows, int r)
{
    Message m;
    // ID is narrowed to qint64 for deletion by ID, while IDINTERNO stays a double and is tested
    // with > 0 in NovaInteracao.
    m.ID = qint64(rows.number(r, QStringLiteral("ID")));
    m.IDINTERNO = rows.number(r, QStringLiteral("IDINTERNO"));
    m.TIPO = rows.text(r, QStringLiteral("TIPO"));
    m.DATA = rows.text(r, QStringLiteral("DATA"));
    m.HORA = rows.text(r, QStringLiteral("HORA"));
    m.DATABUSCA = rows.text(r, QStringLiteral("DATABUSCA"));
    m.DATA_ENVIO = rows.text(r, QStringLiteral("DATA_ENVIO"));
    m.HORA_ENVIO = rows.text(r, QStringLiteral("HORA_ENVIO"));
    m.ASSUNTO = rows.text(r, QStringLiteral("ASSUNTO"));
    m.OBSERVACOES = rows.text(r, QStringLiteral("OBSERVACOES"));
    m.USUARIO_RETORNO = rows.text(r, QStringLiteral("USUARIO_RETORNO"));
    m.STATUS = rows.text(r, QStringLiteral("STATUS"));
    return m;
}

} // namespace

queries::CheckedDates CheckFilter(const ConversationFilter& filter)
{
    // When either box lacks digits, the default CheckedDates is returned, so a single filled date
    // adds no condition.
    if (!HasDigit(filter.dateStart) || !HasDigit(filter.dateEnd))
        return {};
    return queries::CheckDates(filter.dateStart, filter.dateEnd);
}

QString OpenConditionLine()
{
    return QStringLiteral("  (STATUS IN(") + QuoteSql(QStringLiteral("A")) + u',' +
           QuoteSql(QStringLiteral("E")) + QStringLiteral("))");
}

QString ConditionLine(const ConversationFilter& filter, const queries::CheckedDates& dates)
{
    // Aberto matches status A or E and Fechado matches F. The subject and date parts are appended
    // only when present.
    QString line = filter.status == StatusChoice::Aberto
                       ? OpenConditionLine()
                       : QStringLiteral("  (STATUS = ") + QuoteSql(QStringLiteral("F")) + u')';
    if (const QString subject = filter.subject.trimmed(); !subject.isEmpty())
        line += QStringLiteral("AND (ASSUNTO LIKE ") + QuoteSql(u'%' + subject + u'%') + u')';
    // Both checked dates must be non-empty; they are converted to yyyyMMdd keys before quoting.
    if (!dates.start.isEmpty() && !dates.end.isEmpty())
        line += QStringLiteral(" AND (DATABUSCA BETWEEN ") + QuoteSql(DateKey(dates.start)) +
                QStringLiteral(" AND ") + QuoteSql(DateKey(dates.end)) + u')';
    return line;
}

// condition is spliced into the SQL unquoted, so it must come from ConditionLine or
// OpenConditionLine. Messages with the same DATABUSCA, ASSUNTO, DATA and HORA form one
// conversation, and Interacoes is their count.
Read<std::vector<Conversation>> qrComunicador(store::Database& db, const QString& condition)
{
    Read<std::vector<Conversation>> list;
    try {
        const store::Rows rows = db.select(
            QStringLiteral(
                "SELECT DATABUSCA, ASSUNTO, DATA, HORA, COUNT(*) AS Interacoes FROM TB_COMUNICACAO WHERE ") +
            condition +
            QStringLiteral(
                " GROUP BY DATABUSCA, ASSUNTO, DATA, HORA ORDER BY DATABUSCA DESC, HORA DESC, ASSUNTO"));
        list.rows.reserve(size_t(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            list.rows.push_back({rows.text(r, QStringLiteral("DATABUSCA")),
                                 rows.text(r, QStringLiteral("ASSUNTO")),
                                 rows.text(r, QStringLiteral("DATA")), rows.text(r, QStringLiteral("HORA")),
                                 int(rows.number(r, QStringLiteral("Interacoes")))});
    } catch (const store::DbError& error) {
        // On failure the caller gets the prefixed engine message in error.
        list.error = kReadError + error.message();
    }
    return list;
}

// Bound parameters carry the key values. Ordering by ID gives the order of insertion.
Read<std::vector<Message>> qrComunicadorMensagens(store::Database& db, const QString& data,
                                                  const QString& assunto)
{
    Read<std::vector<Message>> messages;
    try {
        const store::Rows rows = db.select(
            QStringLiteral("SELECT * FROM TB_COMUNICACAO WHERE (DATA = :DATA) AND (ASSUNTO = :ASSUNTO) "
                           "ORDER BY ID"),
            {{QStringLiteral(":DATA"), data}, {QStringLiteral(":ASSUNTO"), assunto}});
        messages.rows.reserve(size_t(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            messages.rows.push_back(ReadMessage(rows, r));
    } catch (const store::DbError& error) {
        messages.error = kReadError + error.message();
    }
    return messages;
}

QString BubbleText(const Message& message, const QString& sellerName)
{
    // An answer shows the name of the person who answered; any other message shows the seller's
    // name passed in.
    const QString author = message.isAnswer() ? message.USUARIO_RETORNO : sellerName;
    return author + u' ' + message.DATA_ENVIO.trimmed() + u' ' + message.HORA_ENVIO.trimmed() +
           QStringLiteral("\n\n") + message.OBSERVACOES.trimmed() + u'\n';
}

bool CanAddInteraction(const Message& last)
{
    return last.isAnswer();
}

bool CanDelete(const Message& last)
{
    // These two tests match the WHERE of EliminaMensagem's DELETE, so the button and the delete
    // agree.
    return last.TIPO == QLatin1String(kTipoMensagem) && last.STATUS == QLatin1String("A");
}

bool SubjectTakenOn(store::Database& db, const QString& date, const QString& subject)
{
    try {
        // scalar yields a valid QVariant only when a row was found. An engine error reads as "not
        // taken".
        return db
            .scalar(QStringLiteral(
                        "SELECT 1 FROM TB_COMUNICACAO WHERE (DATA = :DATA) AND (ASSUNTO = :ASSUNTO) LIMIT 1"),
                    {{QStringLiteral(":DATA"), date}, {QStringLiteral(":ASSUNTO"), subject}})
            .isValid();
    } catch (const store::DbError&) {
        return false;
    }
}

Written NovaMensagem(store::Database& db, const QString& subject, const QString& text, const QDateTime& now)
{
    Written written;
    try {
        // DATA, HORA and DATABUSCA all come from the one `now`, so DATABUSCA is the same key
        // DateKey would make from DATA.
        db.run(QStringLiteral(
                   "INSERT INTO TB_COMUNICACAO (TIPO, DATA, HORA, DATABUSCA, ASSUNTO, OBSERVACOES, STATUS) "
                   "VALUES (:TIPO, :DATA, :HORA, :DATABUSCA, :ASSUNTO, :OBSERVACOES, 'A')"),
               {{QStringLiteral(":TIPO"), QString::fromLatin1(kTipoMensagem)},
                {QStringLiteral(":DATA"), now.toString(QStringLiteral("dd/MM/yyyy"))},
                {QStringLiteral(":HORA"), now.toString(QStringLiteral("HH:mm:ss"))},
                {QStringLiteral(":DATABUSCA"), now.toString(QStringLiteral("yyyyMMdd"))},
                {QStringLiteral(":ASSUNTO"), subject},
                {QStringLiteral(":OBSERVACOES"), text}});
        written.id = db.lastInsertRowId();
    } catch (const store::DbError& error) {
        written.error = kWriteError + error.message();
    }
    return written;
}

// DATA, HORA, DATABUSCA and ASSUNTO are copied from the conversation, so the new row joins the
// same group in qrComunicador and the same message list.
Written NovaInteracao(store::Database& db, const Conversation& conversation, const Message& last,
                      const QString& text)
{
    store::Params params{{QStringLiteral(":TIPO"), QString::fromLatin1(kTipoMensagem)},
                         {QStringLiteral(":DATA"), conversation.DATA},
                         {QStringLiteral(":HORA"), conversation.HORA},
                         {QStringLiteral(":DATABUSCA"), conversation.DATABUSCA},
                         {QStringLiteral(":ASSUNTO"), conversation.ASSUNTO},
                         {QStringLiteral(":OBSERVACOES"), text},
                         {QStringLiteral(":USUARIO_RETORNO"), last.USUARIO_RETORNO}};
    // Without a server number the column stays NULL: the server gives it with the first send.
    const bool numbered = last.IDINTERNO > 0;
    if (numbered)
        params.append({QStringLiteral(":IDINTERNO"), last.IDINTERNO});
    Written written;
    try {
        // The column list and the VALUES list both add IDINTERNO under the same `numbered` test,
        // so they stay aligned.
        db.run(
            QStringLiteral("INSERT INTO TB_COMUNICACAO (") +
                (numbered ? QStringLiteral("IDINTERNO, ") : QString()) +
                QStringLiteral("TIPO, DATA, HORA, DATABUSCA, ASSUNTO, OBSERVACOES, USUARIO_RETORNO, STATUS) "
                               "VALUES (") +
                (numbered ? QStringLiteral(":IDINTERNO, ") : QString()) +
                QStringLiteral(
                    ":TIPO, :DATA, :HORA, :DATABUSCA, :ASSUNTO, :OBSERVACOES, :USUARIO_RETORNO, 'A')"),
            params);
        written.id = db.lastInsertRowId();
    } catch (const store::DbError& error) {
        written.error = kWriteError + error.message();
    }
    return written;
}

Deletion EliminaMensagem(store::Database& db, qint64 id, QString* error)
{
    try {
        // A row that is no longer in status A, or has gone, matches nothing: the count of 0 gives
        // NotDeleted, not Failed.
        return db.run(QStringLiteral(
                          "DELETE FROM TB_COMUNICACAO WHERE ID = :ID AND STATUS = 'A' AND TIPO = 'MENSAGEM'"),
                      {{QStringLiteral(":ID"), id}}) > 0
                   ? Deletion::Deleted
                   : Deletion::NotDeleted;
    } catch (const store::DbError& failure) {
        // The text is written only when the caller passed a place for it.
        if (error)
            *error = QStringLiteral("Erro na exclusão da mensagem: ") + failure.message();
        return Deletion::Failed;
    }
}

} // namespace communications
