// repcli order list: the local order list of the order history window, for support.

#include "AppDatabase.h"
#include "Command.h"
#include "queries/OrderHistory.h"

namespace {

// Written to the user as UTF-8 because the text is converted with fromUtf8.
const char* const kListUsage =
    "  repcli order list [--status Aberto|Transmitido|Cancelado] [--numero ID] [--cliente CODIGO]\n"
    "                    [--de dd/mm/aaaa] [--ate dd/mm/aaaa] --app-dir PASTA";

// One line per order: id, server number, status, date, customer, value, carrier, tab-separated;
// the totals line last.
int runOrderList(const QStringList& args)
{
    const repcli::Options options(args);
    // Exactly one positional word is allowed; any filter value must come through its option.
    if (options.positional().size() != 1)
        return repcli::usageError(QStringLiteral("uso:\n") + QString::fromUtf8(kListUsage));
    std::optional<store::Database> db = repcli::OpenAppDatabase(options, QString::fromUtf8(kListUsage));
    if (!db)
        return 1;
    queries::LocalOrderFilter filter;
    // Without --status, the filter keeps its own default status.
    filter.status = options.value(QStringLiteral("status"), filter.status);
    filter.orderNumber = options.value(QStringLiteral("numero"));
    filter.customerCode = options.value(QStringLiteral("cliente"));
    filter.dateStart = options.value(QStringLiteral("de"));
    filter.dateEnd = options.value(QStringLiteral("ate"));
    // Number and customer must be digits only; an empty value passes, and the filter treats it as
    // not set.
    for (const QString& digits : {filter.orderNumber, filter.customerCode})
        for (QChar c : digits)
            if (!c.isDigit())
                return repcli::usageError(QStringLiteral("número ou cliente com caracteres inválidos: ") +
                                          digits);
    try {
        const queries::LocalOrderSearch found = queries::SearchLocalOrders(*db, filter);
        // A bad --de or --ate gives its own message and status 1, with nothing listed.
        if (found.invalidDate != queries::InvalidDate::None) {
            repcli::err() << queries::InvalidDateMessage(found.invalidDate) << Qt::endl;
            return 1;
        }
        for (const queries::LocalOrderRow& row : found.rows)
            repcli::out() << row.IDPEDIDO << '\t'
                          << (row.NUMERO > 0 ? QString::number(qint64(row.NUMERO)) : "") << '\t'
                          << row.STATUS_PEDIDO << '\t' << row.DATAPEDIDO << '\t' << row.Cliente() << '\t'
                          << repcli::ShortestNumber(row.VALOR) << '\t' << row.Transportadora() << Qt::endl;
        // An empty result prints a notice instead of the totals line, and both cases exit with 0.
        if (found.rows.empty())
            repcli::out() << "Nenhum pedido encontrado." << Qt::endl;
        else
            repcli::out() << queries::OrdersTotalText(found.total(), int(found.rows.size())) << Qt::endl;
        return 0;
    } catch (const store::DbError& error) {
        repcli::err() << error.message() << Qt::endl;
        return 1;
    }
}

const repcli::SubcommandRegistration list{{"order", "list", QString::fromUtf8(kListUsage), runOrderList}};

} // namespace
