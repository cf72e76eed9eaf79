#pragma once

#include "agenda/AgendaSearch.h"

#include <QDateTime>
#include <QString>
#include <optional>

class DataSet;

namespace agenda {

inline constexpr int kMemoMaxLength = 250;
inline constexpr const char* kSaveOfflineText =
    "Necessário conexão com a internet para gravar o agendamento.";
inline constexpr const char* kSaveFailedText = "Erro ao gravar o agendamento: ";
inline constexpr const char* kSavedText = "Gravação concluída.";
inline constexpr const char* kInvalidAppointmentDateText = "Data inválida, verifique";
inline constexpr const char* kFinishedText = "Agendamento finalizado, alteração não permitida.";

// What the appointment window sends: the appointment being edited (iID > 0) or a new one.
struct AppointmentInput
{
    qint64 iID = 0;
    QString customerCode = {}; // only sent for a new appointment
    QString dateText = {};     // "dd/mm/yyyy" as typed
    QString message = {};
    QString outcome = {};
};

// "Confirma a inclusão do Agendamento?" or "Confirma a alteração do Agendamento?".
QString ConfirmText(bool editing);

// The save button: a message, a complete date text and a customer found.
bool CanSave(const QString& message, const QString& dateText, const QString& customerName);

// The counter under a memo: "250 caracteres restantes" before any change, then
// N + " caracteres restantes." with N the characters left.
QString RemainingText(int length, bool changed);

// The typed date at 00:00:00, or nothing when the text is not a date.
std::optional<QDateTime> AppointmentDate(const QString& dateText);

// The one-row table sent to the server: an outcome closes the appointment ("FECHADO" and the
// outcome's moment); an edited appointment is identified by AG_ID alone (no customer, seller or
// creation date). Nothing when the date is not a date.
std::optional<DataSet> BuildAppointmentRow(const AppointmentInput& input, double sellerCode,
                                           const QDateTime& now);

// What the save's worker hands back.
struct AppointmentSaveResult
{
    bool IsServerConnected = false;
    bool IsSuccess = false; // the server stored the row (AG_IDINTERNO > 0 in its answer)
    QString MensagemErro;
    QString ServerVersion;
    AgendaRow stored; // the row as the server answered it
};

// The row as the server answered RecebeAgendaJSON: stored when AG_IDINTERNO > 0.
std::optional<AgendaRow> ReadSaveAnswer(const DataSetContainer& answer);

// The worker's whole job: the server check, then RecebeAgendaJSON with the row as `app`'s seller.
// Never throws.
AppointmentSaveResult RunAppointmentSave(TClientModule& server, const QString& databasePath,
                                         const AppContext& app, const DataSet& row);

// The save's end in the terms of a server query, for ClassifyServerQuery and ServerQueryFailureText.
ServerQueryResult AsQueryResult(const AppointmentSaveResult& result);

} // namespace agenda
