/*
 * Builds the one-row table that creates or updates an appointment on the server, sends it, and
 * reads back the server's confirmation. It also supplies the appointment window's small texts and
 * checks. BuildAppointmentRow shapes the row with MakeDownloadDataSet for RecebeAgendaJSON.
 * RunAppointmentSave sends that row inside RunServerQuery, and ReadSaveAnswer accepts the answer
 * only with a positive AG_IDINTERNO. AsQueryResult recasts the save's outcome as a
 * ServerQueryResult so it can be classified like any other server query.
 */
#include "agenda/Appointment.h"

#include "server/DataSetContainer.h"
#include "server/DownloadFields.h"
#include "server/TClientModule.h"

namespace agenda {

namespace {

const QString kMethod = QStringLiteral("RecebeAgendaJSON");

} // namespace

QString ConfirmText(bool editing)
{
    return editing ? QString::fromUtf8("Confirma a alteração do Agendamento?")
                   : QString::fromUtf8("Confirma a inclusão do Agendamento?");
}

bool CanSave(const QString& message, const QString& dateText, const QString& customerName)
{
    // Ten characters after trimming is the length of a complete dd/mm/yyyy. Whether it is a real
    // date is left to AppointmentDate.
    return !message.trimmed().isEmpty() && dateText.trimmed().size() == 10 && !customerName.isEmpty();
}

QString RemainingText(int length, bool changed)
{
    // Before any edit the counter shows the full 250 with no final period. After an edit, 40 typed
    // characters give "210 caracteres restantes.".
    if (!changed)
        return QStringLiteral("%1 caracteres restantes").arg(kMemoMaxLength);
    return QStringLiteral("%1 caracteres restantes.").arg(kMemoMaxLength - length);
}

std::optional<QDateTime> AppointmentDate(const QString& dateText)
{
    // Midnight is appended so that one date-and-time format parses it. A day that does not exist,
    // such as 31 in February, gives an invalid moment.
    const QDateTime moment = QDateTime::fromString(dateText.trimmed() + QStringLiteral(" 00:00:00"),
                                                   QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

std::optional<DataSet> BuildAppointmentRow(const AppointmentInput& input, double sellerCode,
                                           const QDateTime& now)
{
    const std::optional<QDateTime> date = AppointmentDate(input.dateText);
    if (!date)
        return std::nullopt;
    DataSet set = MakeDownloadDataSet(kMethod);
    // The table holds exactly one row, which the server answers.
    const qsizetype r = set.appendRow();
    // AG_IDINTERNO is always sent as 0. A positive value in the answer is what ReadSaveAnswer
    // takes as proof the row was stored.
    set.set(r, "AG_IDINTERNO", 0.0);
    set.set(r, "AG_ID", input.iID);
    // Only a new appointment (iID 0) carries the customer, the seller and the creation moment. An
    // edit sends just AG_ID with the changeable fields.
    if (input.iID == 0) {
        set.set(r, "AG_CODCLI", input.customerCode.trimmed().toDouble());
        set.set(r, "AG_VENDEDOR", sellerCode);
        set.set(r, "AG_DATA_CADASTRO", now);
    }
    const QString outcome = input.outcome.trimmed();
    set.set(r, "AG_MENSAGEM", input.message.trimmed());
    set.set(r, "AG_RETORNO", outcome);
    // Any outcome text closes the appointment and stamps the outcome's moment. An empty outcome
    // keeps it, or sets it back, as ABERTO.
    if (!outcome.isEmpty()) {
        set.set(r, "AG_STATUS", QStringLiteral("FECHADO"));
        set.set(r, "AG_DATA_RETORNO", now);
    } else {
        set.set(r, "AG_STATUS", QStringLiteral("ABERTO"));
    }
    set.set(r, "AG_DATA", *date);
    // AG_DATA_BUSCA gets the same yyyyMMdd key that the search's date tests compare against.
    set.set(r, "AG_DATA_BUSCA", date->date().toString(QStringLiteral("yyyyMMdd")));
    return set;
}

std::optional<AgendaRow> ReadSaveAnswer(const DataSetContainer& answer)
{
    // An answer with no dataset, or with an empty first dataset, counts as not stored. Only the
    // first row of the first dataset is read.
    if (answer.count() == 0 || answer.at(0).rowCount() == 0)
        return std::nullopt;
    std::vector<AgendaRow> rows = ReadAgendaRows(answer.at(0));
    if (rows.front().AG_IDINTERNO <= 0)
        return std::nullopt;
    return rows.front();
}

AppointmentSaveResult RunAppointmentSave(TClientModule& server, const QString& databasePath,
                                         const AppContext& app, const DataSet& row)
{
    AppointmentSaveResult result;
    // The callback records success from the answer itself. The server check's outcome is merged in
    // below, after the callback.
    const ServerQueryResult query = RunServerQuery(server, databasePath, app, [&](const TSMClient& client) {
        DataSetContainer sent;
        sent.add(row);
        const std::optional<AgendaRow> stored = ReadSaveAnswer(client.RecebeAgendaJSON(app.SellerCode, sent));
        result.IsSuccess = stored.has_value();
        if (stored)
            result.stored = *stored;
        else
            result.MensagemErro = QString::fromUtf8("o servidor não confirmou a gravação");
    });
    result.IsServerConnected = query.ConectouServidor;
    result.ServerVersion = query.ServerVersion;
    // A message from the server check replaces the callback's own "not confirmed" text.
    if (!query.MensagemErro.isEmpty())
        result.MensagemErro = query.MensagemErro;
    // Without RecebeuCadastro the save counts as failed, whatever the callback recorded.
    if (!query.RecebeuCadastro)
        result.IsSuccess = false;
    return result;
}

ServerQueryResult AsQueryResult(const AppointmentSaveResult& result)
{
    ServerQueryResult query;
    query.ConectouServidor = result.IsServerConnected;
    // IsSuccess is carried as RecebeuCadastro, so ClassifyServerQuery treats a confirmed save as
    // received.
    query.RecebeuCadastro = result.IsSuccess;
    query.MensagemErro = result.MensagemErro;
    query.ServerVersion = result.ServerVersion;
    return query;
}

} // namespace agenda
