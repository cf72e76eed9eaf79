#pragma once

// The representative's conversations with the company, kept in TB_COMUNICACAO: the conversation
// list and its filter, the messages of one conversation, and what the representative writes.
//
//   communications::ConversationFilter filter;            // "Aberto": status A or E
//   filter.subject = "FRETE";
//   const auto checked = communications::CheckFilter(filter);
//   if (checked.invalid != queries::InvalidDate::None) ... // "Data inicial inválida."
//   auto list = communications::qrComunicador(db, communications::ConditionLine(filter, checked));
//   if (!list.error.isEmpty()) ... // the engine's message, ready to show
//   auto chat = communications::qrComunicadorMensagens(db, list.rows[0].DATA, list.rows[0].ASSUNTO);

#include "queries/OrderHistory.h"
#include "store/Database.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace communications {

inline constexpr const char* kTipoMensagem = "MENSAGEM"; // written by the representative
inline constexpr const char* kTipoRetorno = "RETORNO";   // an answer of the company

// One conversation of the list: identified by DATA and ASSUNTO.
struct Conversation
{
    QString DATABUSCA;
    QString ASSUNTO;
    QString DATA;
    QString HORA;
    int Interacoes = 0;
};

// One row of TB_COMUNICACAO.
struct Message
{
    qint64 ID = 0;
    double IDINTERNO = 0;
    QString TIPO;
    QString DATA;
    QString HORA;
    QString DATABUSCA;
    QString DATA_ENVIO;
    QString HORA_ENVIO;
    QString ASSUNTO;
    QString OBSERVACOES;
    QString USUARIO_RETORNO;
    QString STATUS;

    bool isAnswer() const { return TIPO == QLatin1String(kTipoRetorno); }
};

enum class StatusChoice
{
    Aberto,  // waiting to be sent or sent (A, E)
    Fechado, // closed by the company (F)
};

// What the window's filter holds, as typed.
struct ConversationFilter
{
    QString subject;
    StatusChoice status = StatusChoice::Aberto;
    QString dateStart; // "dd/mm/yyyy" or the blank mask
    QString dateEnd;
};

// The dates checked only when both boxes are filled (one date alone is no condition): each
// rewritten "dd/mm/yyyy", or the first box that holds no date.
queries::CheckedDates CheckFilter(const ConversationFilter& filter);

// The list's condition for a filter whose dates passed CheckFilter. Values are quoted with the
// one quoting function; '%' and '_' typed in the subject stay wildcards of the LIKE.
QString ConditionLine(const ConversationFilter& filter, const queries::CheckedDates& dates);
// The condition the window starts with: open conversations (status A or E).
QString OpenConditionLine();

// A read or a write that may meet an engine error: `error` is the text to show, empty on success.
template <typename T> struct Read
{
    T rows{};
    QString error;
};

// The conversations matching `condition`, newest first.
Read<std::vector<Conversation>> qrComunicador(store::Database& db, const QString& condition);

// The messages of one conversation in the order they were written.
Read<std::vector<Message>> qrComunicadorMensagens(store::Database& db, const QString& data,
                                                  const QString& assunto);

// The text of a message's bubble: author, send date and time, a blank line, the message.
QString BubbleText(const Message& message, const QString& sellerName);

// A new interaction is possible only after the company answered; only an own message still
// waiting to be sent can be deleted.
bool CanAddInteraction(const Message& last);
bool CanDelete(const Message& last);

// Whether a conversation with that subject was started on that date ("dd/mm/yyyy"). An engine
// error reads as false: the write that follows reports it.
bool SubjectTakenOn(store::Database& db, const QString& date, const QString& subject);

struct Written
{
    qint64 id = 0; // the new row's ID
    QString error; // empty when the row was written
};

// A new conversation: its first message, waiting to be sent.
Written NovaMensagem(store::Database& db, const QString& subject, const QString& text,
                     const QDateTime& now = QDateTime::currentDateTime());

// A further message in `conversation`, whose last message is `last` (an answer): the
// conversation's date, time and subject, its server number when it has one, and the name of who
// answered.
Written NovaInteracao(store::Database& db, const Conversation& conversation, const Message& last,
                      const QString& text);

enum class Deletion
{
    Deleted,
    NotDeleted, // no longer an own message waiting to be sent (a synchronisation sent it), or gone
    Failed,
};
// Deletes the message `id` only while it is an own message still waiting to be sent. `error`
// receives the text of a failure.
Deletion EliminaMensagem(store::Database& db, qint64 id, QString* error = nullptr);

// What the window says when a message could not be deleted any more.
inline constexpr const char* kNotDeletedText =
    "A mensagem já foi enviada ao servidor e não pode mais ser excluída.";

} // namespace communications
