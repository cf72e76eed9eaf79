/*
 * Records, clears and reads one failure message per order in TB_FALHAS_RECALCULO, and words the
 * text shown for it. Marking creates the table if needed inside its own transaction. Clearing and
 * reading first check that the table exists, so before any order has failed they do nothing or
 * report no failure.
 */
#include "RepricingFailures.h"

#include <QDateTime>

namespace orders {

namespace {

const QString kTable = QStringLiteral("TB_FALHAS_RECALCULO");

void CreateTable(store::Database& db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS TB_FALHAS_RECALCULO (IDPEDIDO INTEGER PRIMARY KEY, "
                           "MENSAGEM TEXT, DATA VARCHAR(19))"));
}

} // namespace

void MarkRepricingFailed(store::Database& db, qint64 orderId, const QString& message)
{
    store::Transaction transaction(db);
    CreateTable(db);
    // INSERT OR REPLACE on the IDPEDIDO primary key keeps only an order's latest failure, stamped
    // with local time as dd/MM/yyyy hh:mm:ss, which is 19 characters.
    db.run(QStringLiteral("INSERT OR REPLACE INTO TB_FALHAS_RECALCULO (IDPEDIDO, MENSAGEM, DATA) "
                          "VALUES (:ID, :MENSAGEM, :DATA)"),
           {{QStringLiteral(":ID"), orderId},
            {QStringLiteral(":MENSAGEM"), message},
            {QStringLiteral(":DATA"),
             QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))}});
    transaction.commit();
}

void ClearRepricingFailure(store::Database& db, qint64 orderId)
{
    if (!db.tableExists(kTable))
        return;
    db.run(QStringLiteral("DELETE FROM TB_FALHAS_RECALCULO WHERE IDPEDIDO = :ID"),
           {{QStringLiteral(":ID"), orderId}});
}

std::optional<QString> RepricingFailure(store::Database& db, qint64 orderId)
{
    if (!db.tableExists(kTable))
        return std::nullopt;
    const store::Rows rows =
        db.select(QStringLiteral("SELECT MENSAGEM FROM TB_FALHAS_RECALCULO WHERE IDPEDIDO = :ID"),
                  {{QStringLiteral(":ID"), orderId}});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.text(0, QStringLiteral("MENSAGEM"));
}

QString RepricingFailedText(const QString& message)
{
    QString text = QStringLiteral("Não foi possível atualizar os preços do pedido");
    // A blank or whitespace-only message leaves out the colon part.
    if (!message.trimmed().isEmpty())
        text += QStringLiteral(": ") + message.trimmed();
    return text + QStringLiteral(". Atualize o pedido antes de transmiti-lo.");
}

} // namespace orders
