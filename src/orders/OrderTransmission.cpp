/*
 * Sends an open order to the server and records what the server answered. TransmitePedido first
 * applies the pending marks kept in a ".transmitidos" journal beside the database file, then
 * checks that the order is open and that the server is reachable and its price data is not newer
 * than the local data. Unless the order is held, it reprices the order and checks the
 * cash-discount minimum. SendHeld sets ENVIO_PENDENTE before the request leaves. An accepted
 * number is written by MarkTransmitted with retries, or appended to the journal when that fails.
 * The payload is either a header dataset plus a lines dataset, or a single branch dataset, chosen
 * by whether the order has any TB_ITENS_PEDIDO_FILIAIS row.
 */
#include "orders/OrderTransmission.h"

#include "common/AppContext.h"
#include "common/Numbers.h"
#include "orders/OrderRepricing.h"
#include "orders/OrderStore.h"
#include "orders/RepricingFailures.h"
#include "server/ConnectionLog.h"
#include "server/LocalDataSet.h"
#include "server/RestCall.h"
#include "server/TClientModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <chrono>
#include <thread>

// The logging category of every transmission message in this file.
Q_LOGGING_CATEGORY(lcTransmission, "rep.orders.transmission")

namespace orders {

namespace {

// The text shared by a missing local update date, a server that reports newer data and a failed
// check.
const QString kNeedsUpdate = QStringLiteral("Necessário atualização da base de dados.");

// The header columns of both forms, in the order the server reads them; `branchForm` leaves out
// the columns the branch form does not carry and adds the term's surcharge.
QString HeaderColumns(bool branchForm)
{
    // The column order is the order the server reads. The AV and PZ aliases exist only through
    // kHeaderJoins, so any query built from these columns must append it.
    QStringList columns{"P.IDPEDIDO", "P.NUMERO", "P.DATAPEDIDO", "P.ENVIADO", "P.VALOR"};
    if (!branchForm)
        columns << "P.VALORFRETE";
    columns << "P.STATUS_PEDIDO"
            << "P.CODIGOCLIENTE"
            << "P.CONDICAOPAGAMENTONF"
            << "P.CONDICAOPAGAMENTOOS"
            << "P.CODIGOTRANSPORTADORA"
            << "P.CODIGOFATURAMENTO"
            << "P.COTACAO"
            << "P.RETIRA"
            << "P.PICADO"
            << "P.COMPLEMENTO"
            << "P.TIPOFRETE"
            << "P.OBSERVACOES"
            << "P.RAZAO"
            << "P.FANTASIA"
            << "P.FISICAJURIDICA"
            << "P.CNPJ"
            << "P.CPF"
            << "P.RG"
            << "P.INSCRICAO_ESTADUAL"
            << "P.FONE1"
            << "P.FONE2"
            << "P.FAX"
            << "P.CIDADE"
            << "P.UF"
            << "P.EMAIL"
            << "P.HOMEPAGE"
            << "P.ENDERECO"
            << "P.ENDERECO_NUMERO"
            << "P.ENDERECO_COMPLEMENTO"
            << "P.CEP"
            << "P.AVISTA"
            << "P.BAIRRO"
            << "P.ADICIONAL"
            << "P.ATIVO"
            << "P.DATABUSCA"
            << "P.EMAIL_ENVIADO"
            << "P.DATA_ENVIO"
            << "P.DATA_ALTERACAO"
            << "P.DESCONTO_AVISTA";
    if (!branchForm)
        columns << "P.DESCONTOMANGA";
    columns << "AV.DESCONTO AS DESCONTOAV"
            << "AV.VALOR AS VALORAV"
            << "P.CODIGOPRAZO"
            << "P.MIFF"
            << "P.EMAIL_NFE";
    if (branchForm)
        columns << "PZ.ACRESCIMO";
    else
        columns << "P.CONTATO"
                << "P.FILIAL"
                << "P.PEDIDO_CLIENTE";
    return columns.join(QStringLiteral(", "));
}

// Builds a numbered list with two-digit suffixes: prefix "PR.", name "DESCONTO", 1 to 2 and alias
// "DESCONTOPRO" give "PR.DESCONTO01 AS DESCONTOPRO01, PR.DESCONTO02 AS DESCONTOPRO02". When from
// is above to, the result is an empty string.
QString NumberedColumns(const QString& prefix, const QString& name, int from, int to,
                        const QString& alias = {})
{
    QStringList columns;
    for (int i = from; i <= to; ++i) {
        const QString suffix = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        columns << prefix + name + suffix +
                       (alias.isEmpty() ? QString() : QStringLiteral(" AS ") + alias + suffix);
    }
    return columns.join(QStringLiteral(", "));
}

// LEFT JOINs keep the order's row when it has no cash-discount entry or payment term, and their
// columns are then NULL.
const QString kHeaderJoins =
    QStringLiteral(" FROM TB_PEDIDO P LEFT JOIN TB_DESCONTO_AV AV ON AV.CODIGO = P.DESCONTO_AVISTA"
                   " LEFT JOIN TB_PRAZO PZ ON PZ.CODIGO = P.CODIGOPRAZO");

// The unit net the order window shows: the stored net plus the term surcharge of the NF and OS
// parts spread over the whole quantity.
const QString kNetWithSurcharge = QStringLiteral(
    "CASE WHEN COALESCE(I.QUANTIDADE, 0) > 0 THEN COALESCE(I.VALORLIQUIDO, 0) + (COALESCE(I.QUANTIDADENF, 0) "
    "* "
    "COALESCE(I.DESPESANF, 0) + COALESCE(I.QUANTIDADEOS, 0) * COALESCE(I.DESPESAOS, 0)) / I.QUANTIDADE "
    "ELSE I.VALORLIQUIDO END");

store::Params OrderParam(qint64 orderId)
{
    return {{QStringLiteral(":ID"), orderId}};
}

// Both payload builders start here, so an unknown order id throws a DbError with code 0 instead of
// producing an empty payload.
void RequireOrder(store::Database& db, qint64 orderId)
{
    if (!db.scalar(QStringLiteral("SELECT 1 FROM TB_PEDIDO WHERE IDPEDIDO = :ID"), OrderParam(orderId))
             .isValid())
        throw store::DbError(QStringLiteral("Pedido %1 não localizado.").arg(orderId), 0);
}

QString MoneyText(double value)
{
    return FormatNumber(2, true, false, value);
}

// Whether the server has prices newer than the local data; a failure counts as "yes".
std::optional<QString> NeedsUpdate(const TSMClient& client, const AppContext& app)
{
    // A blank local update date counts as outdated without asking the server.
    if (app.LastUpdate.trimmed().isEmpty())
        return kNeedsUpdate;
    try {
        // The server compares its data with the local date. Any exception is treated as "outdated"
        // with the error text appended, so the order is never sent on prices that might be old.
        if (client.PrecisaAtualizar(QJsonObject{{QStringLiteral("DATA"), app.LastUpdate}}))
            return kNeedsUpdate;
    } catch (const std::exception& error) {
        return kNeedsUpdate + QLatin1Char(' ') + QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

// The mark of an accepted order, tried a few times (the synchronisation's connection may hold
// the file for a moment); false when it could not be written.
bool TryMarkTransmitted(store::Database& db, qint64 orderId, qint64 number, const QDate& today)
{
    // Up to three attempts, sleeping 200, 400 and 600 ms after each failure, including the last
    // one. A complete failure therefore costs 1.2 s before false is returned.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        try {
            MarkTransmitted(db, orderId, number, today);
            return true;
        } catch (const std::exception& error) {
            qCWarning(lcTransmission) << "pedido" << orderId << "aceito com o número" << number
                                      << "; falha ao gravar (tentativa" << attempt << "):" << error.what();
            std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
        }
    }
    return false;
}

// One journal line, written as "orderId;number;dd/MM/yyyy": an acceptance that the server gave and
// that the database did not yet record.
struct PendingMark
{
    qint64 orderId = 0;
    qint64 number = 0;
    QDate date;
};

// A missing or unreadable file gives an empty list. Lines without exactly three fields, and lines
// with a non-positive id or number or an invalid date, are dropped without notice.
QList<PendingMark> ReadPendingMarks(const QString& path)
{
    QList<PendingMark> marks;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return marks;
    while (!file.atEnd()) {
        const QStringList parts = QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char(';'));
        if (parts.size() != 3)
            continue;
        PendingMark mark{parts[0].toLongLong(), parts[1].toLongLong(),
                         QDate::fromString(parts[2], QStringLiteral("dd/MM/yyyy"))};
        if (mark.orderId > 0 && mark.number > 0 && mark.date.isValid())
            marks << mark;
    }
    return marks;
}

bool WritePendingMarks(const QString& path, const QList<PendingMark>& marks)
{
    // An empty list means nothing is pending: the file is removed, and the call succeeds when it
    // is absent or removed.
    if (marks.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    // QSaveFile writes to a temporary file and replaces the journal only on commit, so a failure
    // while writing leaves the previous journal whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    for (const PendingMark& mark : marks)
        file.write(QStringLiteral("%1;%2;%3\n")
                       .arg(mark.orderId)
                       .arg(mark.number)
                       .arg(mark.date.toString(QStringLiteral("dd/MM/yyyy")))
                       .toUtf8());
    return file.commit();
}

// Sends the order in the form it needs; the server's answer (> 0 accepted).
qint64 SendOrder(store::Database& db, const TSMClient& client, const AppContext& app, qint64 orderId)
{
    const QString station = app.ComputerName;
    const QString origin = QString::fromLatin1(kOrderOrigin);
    // The branch form is used as soon as the order has one branch-quantity row; otherwise the
    // plain form is used.
    if (HasBranchQuantities(db, orderId))
        return client.RecebePedidoFilialJSON(app.SellerCode, station, origin,
                                             BuildBranchOrderContainer(db, orderId));
    return client.RecebePedidoJSON(app.SellerCode, station, origin, BuildOrderContainer(db, orderId));
}

// ENVIO_PENDENTE is "S" while held and NULL otherwise. The change is committed at once, in its own
// transaction.
void setHold(store::Database& db, qint64 orderId, bool held)
{
    store::Transaction transaction(db);
    db.run(QStringLiteral("UPDATE TB_PEDIDO SET ENVIO_PENDENTE = :HOLD WHERE IDPEDIDO = :ID"),
           {{QStringLiteral(":HOLD"), held ? QVariant(QStringLiteral("S")) : QVariant()},
            {QStringLiteral(":ID"), orderId}});
    transaction.commit();
}

// The send, with the order held from before the request leaves until an answer says what the
// server did: a number (the mark then clears the hold) or a refusal, an HTTP error included (the
// hold is cleared). A lost, cut, timed-out or malformed answer, or a process that dies meanwhile,
// leaves the order held (*held true): the server may have stored it.
qint64 SendHeld(store::Database& db, const TSMClient& client, const AppContext& app, qint64 orderId,
                bool* held)
{
    // The hold is committed before the request leaves, so the order is still held if the process
    // dies during the request.
    setHold(db, orderId, true);
    qint64 number = 0;
    try {
        number = SendOrder(db, client, app, orderId);
    } catch (const RestError& error) {
        // A positive HTTP status means the server answered, so the hold is cleared. Without a
        // status the answer was lost, so the order stays held. Both paths rethrow so that the
        // caller reports the error.
        if (error.status() > 0)
            setHold(db, orderId, false);
        else
            *held = true;
        throw;
    } catch (...) {
        *held = true;
        throw;
    }
    // A number of 0 or below is a plain rejection and clears the hold. A positive number keeps it
    // until MarkTransmitted sets ENVIO_PENDENTE to NULL. held is only ever set to true here, never
    // reset.
    if (number <= 0)
        setHold(db, orderId, false);
    return number;
}

// The prices of today before sending: the order is repriced and totalled; a failure stops the
// transmission with the order as it was. The branch form is sent as stored, unless an earlier
// repricing failed.
std::optional<QString> RepriceBeforeSending(store::Database& db, const AppContext& app, qint64 orderId,
                                            QStringList* notes)
{
    // The branch form is not repriced. It is refused only when a repricing failure is already
    // recorded for the order.
    if (HasBranchQuantities(db, orderId)) {
        if (const std::optional<QString> failure = RepricingFailure(db, orderId))
            return RepricingFailedText(*failure);
        return std::nullopt;
    }
    RepricingOptions options;
    options.lastUpdate = app.LastUpdate;
    // The notes are replaced by the repricing's notes even when the repricing fails.
    const RepricingResult result = AtualizaItensPedido(db, orderId, options);
    *notes = result.notes(orderId);
    if (!result.ok)
        return RepricingFailedText(result.error);
    return std::nullopt;
}

} // namespace

// An existence check: one TB_ITENS_PEDIDO_FILIAIS row for the order is enough.
bool HasBranchQuantities(store::Database& db, qint64 orderId)
{
    return db
        .scalar(QStringLiteral("SELECT 1 FROM TB_ITENS_PEDIDO_FILIAIS WHERE PEDIDO = :ID LIMIT 1"),
                OrderParam(orderId))
        .isValid();
}

// Produces two datasets, "Pedido" and "Itens". The lines LEFT JOIN the product, so a line whose
// product left the catalogue is still sent, with NULL product columns and the description "-".
// Descriptions are cut to 150 characters, CODPRODCLIN is always NULL, and lines go in
// IDITENSPEDIDO order.
DataSetContainer BuildOrderContainer(store::Database& db, qint64 orderId)
{
    RequireOrder(db, orderId);
    DataSetContainer container;
    container.add(LocalDataSet(db, QStringLiteral("Pedido"),
                               QStringLiteral("SELECT ") + HeaderColumns(false) + kHeaderJoins +
                                   QStringLiteral(" WHERE P.IDPEDIDO = :ID"),
                               OrderParam(orderId)));
    const QString lines =
        QStringLiteral(
            "SELECT I.IDITENSPEDIDO, I.IDPEDIDO, I.CODIGOPRODUTO, "
            "SUBSTR(COALESCE(PR.DESCRICAO, '') || '-' || COALESCE(PR.APLICACAO, ''), 1, 150) AS DESCRICAO, "
            "I.QUANTIDADE, I.VALORUNITARIO, I.VALORLIQUIDO, PR.PESO, I.QUANTIDADENF, I.VALORNF, "
            "I.QUANTIDADEOS, I.VALOROS, PR.IMAGEM, ") +
        NumberedColumns(QStringLiteral("I."), QStringLiteral("DESCONTO"), 1, 20) +
        QStringLiteral(", I.IPI, I.ST, PR.PROMOCAO, PR.PRECO, PR.DESCONTOAV, ") +
        NumberedColumns(QStringLiteral("PR."), QStringLiteral("DESCONTO"), 1, 7,
                        QStringLiteral("DESCONTOPRO")) +
        QStringLiteral(", ") +
        NumberedColumns(QStringLiteral("PR."), QStringLiteral("DESCONTOMX"), 1, 7,
                        QStringLiteral("DESCONTOPROMX")) +
        QStringLiteral(", NULL AS CODPRODCLIN, PR.ID_INTERNO, I.IDTABELA, I.IDPROMOCAO, I.DESCONTOAVULSO, "
                       "I.PROMOCAOPEDIDO, I.TABELAPEDIDO, I.NUMEROITEM "
                       "FROM TB_ITENS_PEDIDO I LEFT JOIN TB_PRODUTO PR ON PR.CODIGO = I.CODIGOPRODUTO "
                       "WHERE I.IDPEDIDO = :ID ORDER BY I.IDITENSPEDIDO");
    container.add(LocalDataSet(db, QStringLiteral("Itens"), lines, OrderParam(orderId)));
    return container;
}

DataSetContainer BuildBranchOrderContainer(store::Database& db, qint64 orderId)
{
    RequireOrder(db, orderId);
    // A single "Pedido" dataset with one row per line and branch, each carrying the header
    // columns. The inner joins leave out lines without a branch row. VALORLIQUIDO is sent with the
    // term surcharge spread over the quantity: net 10, 3 NF at surcharge 0.5 and 1 OS at 1 over
    // quantity 4 give 10 + 2.5 / 4 = 10.625.
    const QString sql =
        QStringLiteral("SELECT ") + HeaderColumns(true) +
        QStringLiteral(", I.IDITENSPEDIDO, I.CODIGOPRODUTO, I.QUANTIDADE AS QTDETOTAL, I.VALORUNITARIO, ") +
        kNetWithSurcharge +
        QStringLiteral(" AS VALORLIQUIDO, I.QUANTIDADENF, I.VALORNF, I.QUANTIDADEOS, I.VALOROS, I.DESPESANF, "
                       "I.DESPESAOS, ") +
        NumberedColumns(QStringLiteral("I."), QStringLiteral("DESCONTO"), 1, 20) +
        QStringLiteral(", I.IPI, I.ST, F.QUANTIDADE, F.FILIAL, PR.ID_INTERNO") + kHeaderJoins +
        QStringLiteral(
            " JOIN TB_ITENS_PEDIDO I ON I.IDPEDIDO = P.IDPEDIDO"
            " JOIN TB_ITENS_PEDIDO_FILIAIS F ON F.PEDIDO = I.IDPEDIDO AND F.CODIGOPRODUTO = I.CODIGOPRODUTO"
            " LEFT JOIN TB_PRODUTO PR ON PR.CODIGO = I.CODIGOPRODUTO"
            " WHERE P.IDPEDIDO = :ID ORDER BY F.FILIAL, I.CODIGOPRODUTO");
    DataSetContainer container;
    container.add(LocalDataSet(db, QStringLiteral("Pedido"), sql, OrderParam(orderId)));
    return container;
}

std::optional<QString> CashMinimumRefusal(store::Database& db, qint64 orderId)
{
    // Only an order with a DESCONTO_AVISTA above 0 that matches a TB_DESCONTO_AV row is checked,
    // and the check reads VALOR as the repricing just wrote it.
    const store::Rows rows = db.select(
        QStringLiteral("SELECT P.VALOR, AV.VALOR AS VALORAV FROM TB_PEDIDO P JOIN TB_DESCONTO_AV AV ON "
                       "AV.CODIGO = P.DESCONTO_AVISTA WHERE P.IDPEDIDO = :ID AND P.DESCONTO_AVISTA > 0"),
        OrderParam(orderId));
    if (rows.isEmpty())
        return std::nullopt;
    const double value = rows.number(0, QStringLiteral("VALOR"));
    const double minimum = rows.number(0, QStringLiteral("VALORAV"));
    // The refusal needs a minimum strictly above the value: VALOR 800 against a minimum of 1000 is
    // refused, and 1000 against 1000 passes.
    if (minimum <= value)
        return std::nullopt;
    return QStringLiteral("Valor do pedido (R$ %1) abaixo do valor mínimo (R$ %2) para o desconto a vista "
                          "selecionado.")
        .arg(MoneyText(value), MoneyText(minimum));
}

void MarkTransmitted(store::Database& db, qint64 orderId, qint64 number, const QDate& today)
{
    store::Transaction transaction(db);
    // Status, change date, the server's number and the clearing of the hold are written together,
    // so a recorded number never leaves the order held.
    db.run(QStringLiteral("UPDATE TB_PEDIDO SET STATUS_PEDIDO = 'Transmitido', DATA_ALTERACAO = :HOJE, "
                          "NUMERO = :NUMERO, ENVIO_PENDENTE = NULL WHERE IDPEDIDO = :ID"),
           {{QStringLiteral(":HOJE"), today.toString(QStringLiteral("dd/MM/yyyy"))},
            {QStringLiteral(":NUMERO"), number},
            {QStringLiteral(":ID"), orderId}});
    transaction.commit();
}

QString PendingTransmissionsPath(const store::Database& db)
{
    // The journal sits beside the database file, named after it: "dados.db" gives
    // "dados.db.transmitidos".
    const QFileInfo file(db.path());
    return file.dir().filePath(file.fileName() + QStringLiteral(".transmitidos"));
}

int ApplyPendingTransmissions(store::Database& db)
{
    const QString path = PendingTransmissionsPath(db);
    if (!QFile::exists(path))
        return 0;
    QList<PendingMark> left;
    int applied = 0;
    // A mark that fails is kept for the rewrite and applied marks are dropped, so the journal is
    // deleted once every mark is applied. The return value counts the applied marks.
    for (const PendingMark& mark : ReadPendingMarks(path)) {
        try {
            MarkTransmitted(db, mark.orderId, mark.number, mark.date);
            ++applied;
            qCInfo(lcTransmission) << "pedido" << mark.orderId << "marcado como transmitido com o número"
                                   << mark.number << "(pendente)";
        } catch (const std::exception& error) {
            qCWarning(lcTransmission)
                << "pedido" << mark.orderId << "ainda sem a marca de transmitido:" << error.what();
            left << mark;
        }
    }
    if (!WritePendingMarks(path, left))
        qCWarning(lcTransmission) << "não foi possível regravar" << path;
    return applied;
}

qint64 PendingTransmissionNumber(const store::Database& db, qint64 orderId)
{
    // The number of the first journal mark for the order, or 0 when there is none or no journal.
    for (const PendingMark& mark : ReadPendingMarks(PendingTransmissionsPath(db)))
        if (mark.orderId == orderId)
            return mark.number;
    return 0;
}

QString TransmissionOutcome::label() const
{
    // A refusal and a failed send share the same caption.
    switch (kind) {
    case Kind::NotConnected:
        return QStringLiteral("Falha ao conectar no servidor");
    case Kind::CashRefused:
        return QStringLiteral("Erro na validação do desconto a vista.");
    case Kind::Refused:
    case Kind::NotTransmitted:
        return QStringLiteral("Falha ao transmitir");
    case Kind::Transmitted:
        break;
    }
    return QStringLiteral("Transmissão de pedido finalizada com sucesso.");
}

QString TransmissionOutcome::message() const
{
    switch (kind) {
    case Kind::NotConnected:
        return QStringLiteral("Erro na conexão ao servidor. Por favor, tente mais tarde.\n"
                              "Se o erro persistir, entre em contato com nosso suporte.");
    case Kind::Refused:
    case Kind::CashRefused:
        return error;
    case Kind::NotTransmitted:
        // A held order also gets kHeldOrderText, telling the user to transmit it again.
        return QStringLiteral("Erro ao transmitir o pedido: ") + error + QLatin1Char('.') +
               (held ? QStringLiteral("\n") + QString::fromUtf8(kHeldOrderText) : QString());
    case Kind::Transmitted:
        break;
    }
    return QStringLiteral("Pedido transmitido com sucesso.");
}

TransmissionOutcome TransmitePedido(store::Database& db, TClientModule& server, AppContext& app,
                                    qint64 orderId, const QDate& today)
{
    TransmissionOutcome outcome;
    try {
        // An acceptance whose mark was pending is applied, never sent as a new order.
        const qint64 pending = PendingTransmissionNumber(db, orderId);
        ApplyPendingTransmissions(db);
        if (pending > 0) {
            outcome.kind = TransmissionOutcome::Kind::Transmitted;
            outcome.number = pending;
            // markPending stays true when the mark still could not be written and remains in the
            // journal.
            outcome.markPending = PendingTransmissionNumber(db, orderId) > 0;
            return outcome;
        }
        // Held orders pass this check, since sending a held order again is the only way to confirm
        // it.
        if (const std::optional<Refusal> refusal = CheckOrderOpen(db, orderId, HeldOrders::Allowed)) {
            outcome.kind = TransmissionOutcome::Kind::Refused;
            outcome.error = refusal->message;
            return outcome;
        }
        // A held order goes again exactly as it went: the server may already have it.
        const bool held = IsOrderHeld(db, orderId);
        QStringList checkLog;
        // When the server check fails, the outcome returns with its kind as initialised and only
        // the server version filled in.
        const bool verified = server.VerificaServidor(db, app, &checkLog);
        outcome.serverVersion = app.ServerVersion;
        for (const QString& line : std::as_const(checkLog))
            qCInfo(lcTransmission) << line;
        if (!verified)
            return outcome;
        // From here on, every early return reports a failed transmission with its error text.
        outcome.kind = TransmissionOutcome::Kind::NotTransmitted;
        const TSMClient client = server.GetSMClient();
        if (const std::optional<QString> update = NeedsUpdate(client, app)) {
            outcome.error = *update;
            return outcome;
        }
        // A held order skips repricing and the cash minimum, so its payload stays what the server
        // may already hold.
        if (!held) {
            if (const std::optional<QString> failed =
                    RepriceBeforeSending(db, app, orderId, &outcome.notes)) {
                outcome.error = *failed;
                return outcome;
            }
            if (const std::optional<QString> refused = CashMinimumRefusal(db, orderId)) {
                outcome.kind = TransmissionOutcome::Kind::CashRefused;
                outcome.error = *refused;
                return outcome;
            }
        }
        // Errors thrown by the send reach the outer catch, which keeps NotTransmitted together
        // with the held flag SendHeld set.
        const qint64 number = SendHeld(db, client, app, orderId, &outcome.held);
        if (number <= 0)
            return outcome; // a plain rejection: no message of its own
        outcome.kind = TransmissionOutcome::Kind::Transmitted;
        outcome.number = number;
        if (!TryMarkTransmitted(db, orderId, number, today)) {
            // The journal is read and rewritten whole with this acceptance appended, so earlier
            // pending marks are kept.
            QList<PendingMark> marks = ReadPendingMarks(PendingTransmissionsPath(db));
            marks << PendingMark{orderId, number, today};
            outcome.markPending = WritePendingMarks(PendingTransmissionsPath(db), marks);
            if (!outcome.markPending) {
                // Neither the mark nor the journal: the order stays held, and a new send gets the
                // same number from the server.
                outcome.held = true;
                qCCritical(lcTransmission) << "pedido" << orderId << "aceito com o número" << number
                                           << "sem marca local nem registro pendente; fica retido";
            }
        }
        // The connection log is written only after an acceptance. A failure there is logged and
        // leaves the outcome as Transmitted.
        try {
            const store::Rows header =
                db.select(QStringLiteral("SELECT VALOR, CODIGOCLIENTE FROM TB_PEDIDO WHERE IDPEDIDO = :ID"),
                          OrderParam(orderId));
            if (!header.isEmpty())
                GravaDadosConexao(
                    client, app, app.SellerCode,
                    ConnectionLogEvent::OrderSent(header.number(0, QStringLiteral("VALOR")),
                                                  header.text(0, QStringLiteral("CODIGOCLIENTE"))));
        } catch (const std::exception& error) {
            qCWarning(lcTransmission)
                << "registro de conexão do pedido" << orderId << "não gravado:" << error.what();
        }
    } catch (const std::exception& error) {
        // Any std::exception ends the transmission with its text as the error and the kind reached
        // so far.
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

} // namespace orders
