/*
 * Searches the local order list (TB_PEDIDO with its customer and carrier) and the downloaded order
 * history (TB_HISTORICO_PEDIDOS with its customer), sums their values and prints the history
 * report. Both searches first pass the typed dates through CheckDates. An invalid date returns an
 * empty result that names the failing box, and no query runs. Each criterion goes into one
 * SqlCondition: its sql() fills the WHERE placeholder before prepare, and its params() are bound
 * right after, so the condition must be complete before the statement is built.
 */
#include "queries/OrderHistory.h"

#include "common/Numbers.h"
#include "orders/OrderTransmission.h"
#include "reports/ReportTable.h"
#include "store/CustomerQueries.h"
#include "store/SqlCondition.h"

#include <QDate>

namespace queries {

namespace {

// The form NormalizeDate's output is read back with: two-digit day and month, four-digit year.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// A text with no digit at all counts as blank, so both "" and the empty mask "//" give true. A
// partly typed "1//" gives false and goes on to be checked as a date.
bool IsBlankDate(const QString& text)
{
    for (QChar c : text)
        if (c.isDigit())
            return false;
    return true;
}

// Meant for text that NormalizeDate already accepted; text of any other shape gives an invalid
// QDate.
QDate ReadDate(const QString& normalised)
{
    return QDate::fromString(normalised, kDateFormat);
}

// The typed dates (normalised "dd/mm/yyyy") as keys of the column's format; an empty date stays
// empty: no bound on that side.
void AddDateRange(store::SqlCondition& where, const QString& expression, const CheckedDates& dates,
                  const QString& keyFormat)
{
    // An empty side passes an empty key, so that side gets no bound. A filled "dd/mm/yyyy" is
    // rewritten in the column's format, e.g. "yyyyMMdd" for DATABUSCA, so that comparing the texts
    // follows the calendar.
    const auto key = [&](const QString& date) {
        return date.isEmpty() ? QString() : ReadDate(date).toString(keyFormat);
    };
    where.addRange(expression, key(dates.start), key(dates.end));
}

// The customer code typed, when there is one, as the customer table writes it.
void AddCustomer(store::SqlCondition& where, const QString& column, const QString& typed)
{
    // A blank or space-only code adds no criterion; otherwise CustomerCodeText rewrites it, as the
    // header's "000012" example shows for "12".
    if (const QString code = typed.trimmed(); !code.isEmpty())
        where.addEquals(column, store::CustomerCodeText(code));
}

// DATA_HISTORICO ("dd/mm/yyyy") as an SQL date, so that it is compared and ordered by the calendar.
const QString kHistoryDate = QStringLiteral("DATE(SUBSTR(TB_HISTORICO_PEDIDOS.DATA_HISTORICO,7,4)||'-'||"
                                            "SUBSTR(TB_HISTORICO_PEDIDOS.DATA_HISTORICO,4,2)"
                                            "||'-'||SUBSTR(TB_HISTORICO_PEDIDOS.DATA_HISTORICO,1,2))");

} // namespace

// None, like any value outside the three cases, falls out of the switch to the empty text.
QString InvalidDateMessage(InvalidDate which)
{
    switch (which) {
    case InvalidDate::Start:
        return QString::fromUtf8("Data inicial inválida.");
    case InvalidDate::End:
        return QString::fromUtf8("Data final inválida.");
    case InvalidDate::None:
        break;
    }
    return {};
}

// The start is checked first, and an invalid start returns at once without looking at the end. An
// invalid end clears the start that was already normalised, so an invalid result never carries a
// date. Blank boxes stay empty, meaning no bound on that side.
CheckedDates CheckDates(const QString& start, const QString& end)
{
    CheckedDates checked;
    if (!IsBlankDate(start)) {
        checked.start = NormalizeDate(start.trimmed());
        if (checked.start.isEmpty()) {
            checked.invalid = InvalidDate::Start;
            return checked;
        }
    }
    if (!IsBlankDate(end)) {
        checked.end = NormalizeDate(end.trimmed());
        if (checked.end.isEmpty()) {
            checked.invalid = InvalidDate::End;
            checked.start.clear();
        }
    }
    return checked;
}

// A code of "0" after trimming marks a customer not yet registered. The LEFT JOIN finds no
// TB_CLIENTE row for it, so the name comes from the order header. Any other code is shown
// untrimmed with the customer table's name.
QString LocalOrderRow::Cliente() const
{
    if (CODIGOCLIENTE.trimmed() == QLatin1String("0"))
        return QStringLiteral("000000-") + RAZAO_NOVO_CLIENTE;
    return CODIGOCLIENTE + u'-' + RAZAO;
}

QString LocalOrderRow::Transportadora() const
{
    // Empty only when both the code is 0 and the name is missing. A code whose carrier row is
    // missing still gives "00003-" for code 3. rightJustified does not cut longer numbers, so
    // 123456 stays six digits.
    if (CODIGOTRANSPORTADORA == 0 && NOMETRANSPORTADORA.isEmpty())
        return {}; // no carrier chosen
    return QString::number(CODIGOTRANSPORTADORA).rightJustified(5, u'0') + u'-' + NOMETRANSPORTADORA;
}

reports::EmailKind LocalOrderRow::MailKind() const
{
    // Only "S" exactly, after trimming, counts as set; "s" or a blank counts as not set.
    return orders::OrderMailKind(COTACAO.trimmed() == QLatin1String("S"),
                                 COMPLEMENTO.trimmed() == QLatin1String("S"));
}

QString LocalOrderRow::MailRecipient() const
{
    // Blankness is tested on the trimmed address, but the untrimmed EMAIL is what gets returned.
    return EMAIL.trimmed().isEmpty() ? EMAIL_NOVO_CLIENTE : EMAIL;
}

orders::OrderMail LocalOrderRow::Mail() const
{
    // Fields are given in OrderMail's order: id, recipient, name, kind, seller. The name falls
    // back to the header's name the same way the address does.
    return {IDPEDIDO, MailRecipient(), RAZAO.trimmed().isEmpty() ? RAZAO_NOVO_CLIENTE : RAZAO, MailKind(),
            VENDEDOR};
}

// Plain sum of VALOR; an empty list gives 0.
double LocalOrderSearch::total() const
{
    double sum = 0;
    for (const LocalOrderRow& row : rows)
        sum += row.VALOR;
    return sum;
}

LocalOrderSearch SearchLocalOrders(store::Database& db, const LocalOrderFilter& filter)
{
    LocalOrderSearch result;
    const CheckedDates dates = CheckDates(filter.dateStart, filter.dateEnd);
    result.invalidDate = dates.invalid;
    if (dates.invalid != InvalidDate::None)
        return result;

    // Runs only once the dates are valid, and before the SELECT, so that the statuses read already
    // include the server's acceptances.
    orders::ApplyPendingTransmissions(db);
    store::SqlCondition condition;
    // The status is always a criterion, compared after trimming; the default filter asks for
    // "Aberto".
    condition.addEquals(QStringLiteral("TB_PEDIDO.STATUS_PEDIDO"), filter.status.trimmed());
    // toLongLong gives 0 for text that is not a number, so such input searches for IDPEDIDO 0.
    if (const QString number = filter.orderNumber.trimmed(); !number.isEmpty())
        condition.addEquals(QStringLiteral("TB_PEDIDO.IDPEDIDO"), number.toLongLong());
    AddCustomer(condition, QStringLiteral("TB_PEDIDO.CODIGOCLIENTE"), filter.customerCode);
    // DATABUSCA is stored as "yyyyMMdd", so the typed "dd/mm/yyyy" bounds are rewritten into that
    // same order before being compared.
    AddDateRange(condition, QStringLiteral("TB_PEDIDO.DATABUSCA"), dates, QStringLiteral("yyyyMMdd"));

    // Every column is named with its table: the customer table has columns of the same names.
    store::Statement query = db.prepare(
        QStringLiteral(
            "SELECT TB_PEDIDO.IDPEDIDO, TB_PEDIDO.STATUS_PEDIDO, TB_PEDIDO.CODIGOCLIENTE, "
            "TB_PEDIDO.DATAPEDIDO, "
            "TB_PEDIDO.VALOR, TB_PEDIDO.VALORFRETE, TB_PEDIDO.DATA_ALTERACAO, TB_PEDIDO.DATA_ENVIO, "
            "TB_PEDIDO.EMAIL_ENVIADO, TB_PEDIDO.CODIGOTRANSPORTADORA, TB_TRANSPORTADORA.RAZAO AS "
            "NOMETRANSPORTADORA, "
            "TB_PEDIDO.NUMERO, TB_PEDIDO.DATABUSCA, TB_PEDIDO.COTACAO, TB_PEDIDO.COMPLEMENTO, "
            "TB_PEDIDO.RAZAO AS RAZAO_NOVO_CLIENTE, TB_PEDIDO.EMAIL AS EMAIL_NOVO_CLIENTE, "
            "TB_CLIENTE.RAZAO, TB_CLIENTE.VENDEDOR, TB_CLIENTE.EMAIL "
            "FROM TB_PEDIDO "
            "LEFT OUTER JOIN TB_TRANSPORTADORA ON (TB_PEDIDO.CODIGOTRANSPORTADORA = "
            "TB_TRANSPORTADORA.CODIGO) "
            "LEFT OUTER JOIN TB_CLIENTE ON (TB_PEDIDO.CODIGOCLIENTE = TB_CLIENTE.CODIGO) "
            "WHERE %1 ORDER BY TB_PEDIDO.IDPEDIDO DESC")
            .arg(condition.sql()));
    // The parameters must come from the same condition whose sql() went into the statement, so
    // that the placeholders match.
    query.bindAll(condition.params());
    while (query.step()) {
        LocalOrderRow row;
        // Columns are read by their names in the select list. The aliases NOMETRANSPORTADORA,
        // RAZAO_NOVO_CLIENTE and EMAIL_NOVO_CLIENTE keep the order's own RAZAO and EMAIL apart
        // from TB_CLIENTE's.
        row.IDPEDIDO = query.integer(QStringLiteral("IDPEDIDO"));
        // Only the status is trimmed; the other texts keep their stored padding.
        row.STATUS_PEDIDO = query.text(QStringLiteral("STATUS_PEDIDO")).trimmed();
        row.CODIGOCLIENTE = query.text(QStringLiteral("CODIGOCLIENTE"));
        row.DATAPEDIDO = query.text(QStringLiteral("DATAPEDIDO"));
        row.VALOR = query.number(QStringLiteral("VALOR"));
        row.VALORFRETE = query.number(QStringLiteral("VALORFRETE"));
        row.DATA_ALTERACAO = query.text(QStringLiteral("DATA_ALTERACAO"));
        row.DATA_ENVIO = query.text(QStringLiteral("DATA_ENVIO"));
        row.EMAIL_ENVIADO = query.text(QStringLiteral("EMAIL_ENVIADO"));
        // The carrier code is read as a number and cast, which drops any fraction.
        row.CODIGOTRANSPORTADORA = qint64(query.number(QStringLiteral("CODIGOTRANSPORTADORA")));
        row.NOMETRANSPORTADORA = query.text(QStringLiteral("NOMETRANSPORTADORA"));
        row.NUMERO = query.number(QStringLiteral("NUMERO"));
        row.DATABUSCA = query.text(QStringLiteral("DATABUSCA"));
        row.COTACAO = query.text(QStringLiteral("COTACAO"));
        row.COMPLEMENTO = query.text(QStringLiteral("COMPLEMENTO"));
        row.RAZAO_NOVO_CLIENTE = query.text(QStringLiteral("RAZAO_NOVO_CLIENTE"));
        row.EMAIL_NOVO_CLIENTE = query.text(QStringLiteral("EMAIL_NOVO_CLIENTE"));
        row.RAZAO = query.text(QStringLiteral("RAZAO"));
        row.VENDEDOR = query.text(QStringLiteral("VENDEDOR"));
        row.EMAIL = query.text(QStringLiteral("EMAIL"));
        result.rows.push_back(std::move(row));
    }
    return result;
}

// The query yields a row only when some line of the order exists. LIMIT 1 stops at the first one,
// and the answer is whether scalar's value is valid.
bool OrderHasLines(store::Database& db, qint64 orderId)
{
    return db
        .scalar(QStringLiteral("SELECT 1 FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID LIMIT 1"),
                {{QStringLiteral(":ID"), orderId}})
        .isValid();
}

double HistorySearch::total() const
{
    double sum = 0;
    for (const HistoryRow& row : rows)
        sum += row.Valor;
    return sum;
}

HistorySearch SearchOrderHistory(store::Database& db, const HistoryFilter& filter)
{
    HistorySearch result;
    const CheckedDates dates = CheckDates(filter.dateStart, filter.dateEnd);
    result.invalidDate = dates.invalid;
    if (dates.invalid != InvalidDate::None)
        return result;

    store::SqlCondition condition;
    // Blankness is tested on the trimmed seller, but the untrimmed text is compared, so it must
    // match the stored value exactly. With no seller chosen, rows without a NUMERO are left out.
    if (const QString seller = filter.seller.trimmed(); !seller.isEmpty())
        condition.addEquals(QStringLiteral("TB_HISTORICO_PEDIDOS.VENDEDOR"), filter.seller);
    else
        condition.add(QStringLiteral("(TB_HISTORICO_PEDIDOS.NUMERO IS NOT NULL)"));
    AddCustomer(condition, QStringLiteral("TB_HISTORICO_PEDIDOS.CODIGOCLIENTE"), filter.customerCode);
    // kHistoryDate rebuilds "dd/mm/yyyy" as "yyyy-mm-dd" from SUBSTR positions 7, 4 and 1. The
    // keys use "yyyy-MM-dd", so both sides compare in the same form.
    AddDateRange(condition, kHistoryDate, dates, QStringLiteral("yyyy-MM-dd"));

    // Ordered by the calendar date (the stored text starts with the day).
    store::Statement query = db.prepare(
        QStringLiteral(
            "SELECT TB_HISTORICO_PEDIDOS.NUMERO AS Pedido, TB_HISTORICO_PEDIDOS.DATA_HISTORICO AS Data, "
            "TB_HISTORICO_PEDIDOS.FATURADO AS Faturado, TB_HISTORICO_PEDIDOS.VALOR AS Valor, "
            "TB_HISTORICO_PEDIDOS.STATUS_HISTORICO AS Status, "
            "TB_HISTORICO_PEDIDOS.CODIGOCLIENTE AS Codigo_Cliente, TB_CLIENTE.RAZAO AS Nome_Cliente "
            "FROM TB_HISTORICO_PEDIDOS "
            "INNER JOIN TB_CLIENTE ON (TB_HISTORICO_PEDIDOS.CODIGOCLIENTE = TB_CLIENTE.CODIGO) "
            "WHERE %1 ORDER BY %2, TB_HISTORICO_PEDIDOS.NUMERO")
            .arg(condition.sql(), kHistoryDate));
    // The ORDER BY placeholder takes the same DATE expression, with NUMERO as the tie-break, so
    // rows come by calendar date.
    query.bindAll(condition.params());
    // Values are given in HistoryRow's field order. The INNER JOIN drops any history row whose
    // customer is not in TB_CLIENTE.
    while (query.step())
        result.rows.push_back({query.text(QStringLiteral("Pedido")), query.text(QStringLiteral("Data")),
                               query.text(QStringLiteral("Faturado")), query.number(QStringLiteral("Valor")),
                               query.text(QStringLiteral("Status")),
                               query.text(QStringLiteral("Codigo_Cliente")),
                               query.text(QStringLiteral("Nome_Cliente"))});
    return result;
}

// The empty first entry lets a choice list start with "no seller", which SearchOrderHistory treats
// as no filter. Null or space-only sellers are excluded by TRIM(COALESCE(...)).
QStringList HistorySellers(store::Database& db)
{
    QStringList sellers{QString()};
    const store::Rows rows = db.select(QStringLiteral(
        "SELECT DISTINCT VENDEDOR FROM TB_HISTORICO_PEDIDOS WHERE TRIM(COALESCE(VENDEDOR, '')) <> '' "
        "ORDER BY VENDEDOR"));
    for (int i = 0; i < rows.size(); ++i)
        sellers << rows.text(i, QStringLiteral("VENDEDOR"));
    return sellers;
}

// A count of zero or less gives an empty text. Otherwise the noun follows the count: 1 gives "
// pedido", 2 gives " pedidos", as in the header's examples.
QString OrdersTotalText(double total, int orders)
{
    if (orders <= 0)
        return {};
    return QStringLiteral("Total: R$ ") + FormatNumber(2, true, false, total) + QStringLiteral(" - ") +
           QString::number(orders) + (orders == 1 ? QStringLiteral(" pedido") : QStringLiteral(" pedidos"));
}

reports::ReportDocument OrderHistoryReport(const std::vector<HistoryRow>& rows,
                                           const reports::FrameOptions& frame)
{
    // A copy, so the title can be set without changing the caller's options; the same title also
    // names the page setup.
    reports::FrameOptions options = frame;
    options.title = QStringLiteral("Histórico de Pedidos");
    reports::ReportBuilder builder(reports::PageSetup(QPageLayout::Portrait, options.title));
    reports::AddStandardFrame(builder, options);

    reports::TableStyle style;
    style.cell = reports::ValueStyle(7.5);
    style.head = reports::LabelStyle(7.5);
    // addRow's values below must follow this column order, seven in all.
    reports::ReportTable table(builder,
                               {{QStringLiteral("Pedido"), 1.2},
                                {QStringLiteral("Cliente"), 1},
                                {QStringLiteral("Razão Social"), 4.2, Qt::AlignLeft, true},
                                {QStringLiteral("Data"), 1.1, Qt::AlignCenter},
                                {QStringLiteral("Faturado"), 1.1, Qt::AlignCenter},
                                {QStringLiteral("Status"), 1.6},
                                {QStringLiteral("Valor"), 1.3, Qt::AlignRight}},
                               style);
    // Summed while the rows are added, so the total and the count are those of the rows printed.
    double total = 0;
    int line = 0;
    for (const HistoryRow& row : rows) {
        total += row.Valor;
        // line++ % 2 shades every second row: the first row (0) is transparent, the second (1)
        // light grey, and so on.
        table.addRow({row.Pedido, row.Codigo_Cliente, row.Nome_Cliente, row.Data, row.Faturado, row.Status,
                      FormatNumber(2, true, false, row.Valor)},
                     line++ % 2 ? QColor(0xf2, 0xf2, 0xf2) : QColor(Qt::transparent));
    }
    // Ends the table before the band, so the totals print after the last row.
    table.end();
    // A band 34 high: a rule at y 2 across the width, then two right-aligned label and value pairs
    // at y 6 and y 19. Labels sit in 150-wide boxes ending 100 from the right edge; values fill
    // the last 95.
    builder.addBand(34, [&](reports::Band& band) {
        const double w = band.width();
        band.line(QPointF(0, 2), QPointF(w, 2), Qt::black, 0.8);
        const reports::TextStyle label =
            reports::LabelStyle(8.5).withAlign(Qt::AlignRight | Qt::AlignVCenter);
        const reports::TextStyle value =
            reports::ValueStyle(8.5).withBold().withAlign(Qt::AlignRight | Qt::AlignVCenter);
        band.text(QRectF(w - 250, 6, 150, 12), QStringLiteral("Valor Total:"), label);
        band.text(QRectF(w - 95, 6, 95, 12), FormatNumber(2, true, false, total), value);
        band.text(QRectF(w - 250, 19, 150, 12), QStringLiteral("Total de Pedidos:"), label);
        band.text(QRectF(w - 95, 19, 95, 12), QString::number(rows.size()), value);
    });
    return builder.finish();
}

} // namespace queries
