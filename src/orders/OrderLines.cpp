/*
 * Reads, prices, stores and deletes the lines of an order in TB_ITENS_PEDIDO, and finds the
 * products a line can be made from for one customer. A priced line becomes 38 named values through
 * LineColumnNames and LineColumnList, and insertLine and updateLine bind them as the columns of an
 * INSERT or UPDATE. SaveOrderLine refuses bad input before anything is written. It and
 * DeleteOrderLine then write the header and the line inside one store::Transaction and total the
 * order through NotifyLinesChanged, passing an OrderLineBook's sums when one is given and clearing
 * that book when totalling or writing fails. LoadOrderLines and LoadOrderLine share one query, so
 * a line read alone comes back exactly as it does among the whole order.
 */
#include "OrderLines.h"

#include "CustomerPrice.h"
#include "OrderLineBook.h"
#include "OrderLineEvents.h"
#include "OrderStore.h"
#include "common/Numbers.h"
#include "common/PriceHelpers.h"
#include "common/Rounding.h"
#include "common/SqlText.h"
#include "common/Text.h"
#include "store/ProductQueries.h"

#include <QLoggingCategory>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcOrders)

namespace orders {

namespace {

// Characters a customer's own product code is compared without.
const char* const kCodePunctuation = ".,/- ";

// Left-pads to two digits, so 7 gives "07" and 12 gives "12". The DESCONTOnn column and parameter
// names are built with it.
QString twoDigits(int i)
{
    return QString::number(i).rightJustified(2, '0');
}

// A typed text as a LIKE pattern that matches it literally, inside '%...%'.
QString containsPattern(const QString& text)
{
    QString escaped = text;
    // Backslashes are doubled first, so the backslashes added before '%' and '_' are not doubled
    // again. For example, "10%_a" becomes "%10\%\_a%". The pattern only matches literally where
    // the LIKE carries ESCAPE '\'.
    escaped.replace('\\', QStringLiteral("\\\\"))
        .replace('%', QStringLiteral("\\%"))
        .replace('_', QStringLiteral("\\_"));
    return '%' + escaped + '%';
}

// Every line refusal is of the Error kind and carries false as its last member.
std::optional<Refusal> lineRefusal(const QString& message, OrderField field = OrderField::None)
{
    return Refusal{MessageKind::Error, message, field, false};
}

QVariant customerNumber(const CustomerProfile& customer)
{
    bool ok = false;
    const double number = customer.code.toDouble(&ok);
    return ok && !IsNewCustomerCode(customer.code) ? QVariant(number) : QVariant();
}

} // namespace

const QStringList& LineColumnNames()
{
    // Made once: the repricing of a run writes thousands of lines.
    static const QStringList names = [] {
        QStringList result{":QUANTIDADE",   ":VALORUNITARIO", ":VALORUNITARIO_NF", ":VALORUNITARIO_OS",
                           ":VALORLIQUIDO", ":QUANTIDADENF",  ":VALORNF",          ":QUANTIDADEOS",
                           ":VALOROS",      ":DESPESANF",     ":DESPESAOS"};
        // Puts each NF discount next to its OS counterpart: i = 0 gives DESCONTO01 then
        // DESCONTO11, and i = 6 gives DESCONTO07 then DESCONTO17. LineColumnList pushes nf[i],
        // os[i] in the same interleave, so the two lists must change together.
        for (int i = 0; i < 7; ++i)
            result << ":DESCONTO" + twoDigits(i + 1) << ":DESCONTO" + twoDigits(i + 11);
        // The 11 value names, 14 interleaved discounts and these 13 make 38 names. LineColumnList
        // must yield exactly 38 values in this order.
        result << ":DESCONTO08"
               << ":DESCONTO09"
               << ":DESCONTO10"
               << ":DESCONTO18"
               << ":DESCONTO19"
               << ":DESCONTO20"
               << ":IPI"
               << ":ST"
               << ":IDTABELA"
               << ":IDPROMOCAO"
               << ":DESCONTOAVULSO"
               << ":TABELAPEDIDO"
               << ":PROMOCAOPEDIDO";
        return result;
    }();
    return names;
}

QVariantList LineColumnList(const PricedLine& p, const ColumnValues& product, double quantity)
{
    const ItemPriceResult& r = p.result;
    QVariantList values;
    values.reserve(LineColumnNames().size());
    // VALORUNITARIO and VALORUNITARIO_NF both take unitNF, and the next nine names follow in the
    // order of LineColumnNames.
    values << quantity << p.unitNF << p.unitNF << p.unitOS << r.VlrLiq << r.QtdeNF << r.VlrNF << r.QtdeOS
           << r.VlrOS << p.despesaNF << p.despesaOS;
    for (size_t i = 0; i < 7; ++i)
        values << p.discounts.nf[i] << p.discounts.os[i];
    // DESCONTO08 and DESCONTO18 take the cash discount, 09 and 19 take zero, and 10 and 20 take
    // the state discount, for NF and OS alike. TABELAPEDIDO takes the list price and
    // PROMOCAOPEDIDO takes the input's promotional value.
    values << p.cashDiscount << 0.0 << p.stateDiscount << p.cashDiscount << 0.0 << p.stateDiscount << p.ipi
           << p.st << product.value(QStringLiteral("IDTABELA")) << product.value(QStringLiteral("IDPROMOCAO"))
           << product.value(QStringLiteral("DESCONTOAVULSO")) << p.listPrice << p.input.ValorPromocao;
    return values;
}

store::Params LineColumnValues(const PricedLine& p, const ColumnValues& product, double quantity)
{
    const QStringList& names = LineColumnNames();
    const QVariantList values = LineColumnList(p, product, quantity);
    store::Params v;
    v.reserve(names.size());
    // Pairs names and values by index, which holds only while both lists have the same length
    // (38).
    for (qsizetype i = 0; i < names.size(); ++i)
        v.append({names[i], values[i]});
    return v;
}

namespace {

// Drops the leading ':' of each parameter name to get its column, so ":IDPEDIDO" gives "IDPEDIDO".
QStringList columnsOf(const store::Params& params)
{
    QStringList result;
    for (const auto& p : params)
        result << p.first.mid(1);
    return result;
}

// Inserts a line; itemNumber 0 takes the order's next number.
qint64 insertLine(store::Database& db, qint64 orderId, const QString& code, int itemNumber,
                  store::Params values)
{
    // The order and product are appended after the line values. The column list and the ":column"
    // placeholders come from the same names, so every column meets its own value.
    values += store::Params{{":IDPEDIDO", orderId}, {":CODIGOPRODUTO", code}};
    const QStringList columns = columnsOf(values);
    // A positive itemNumber is spliced as an integer literal. Otherwise a sub-select computes MAX
    // + 1 inside the INSERT, reusing the bound :IDPEDIDO: an order with items 1, 2 and 5 gets 6,
    // and an empty order gets 1.
    const QString number = itemNumber > 0
                               ? QString::number(itemNumber)
                               : QStringLiteral("(SELECT COALESCE(MAX(NUMEROITEM),0)+1 FROM TB_ITENS_PEDIDO "
                                                "WHERE IDPEDIDO = :IDPEDIDO)");
    db.run("INSERT INTO TB_ITENS_PEDIDO (" + columns.join(", ") +
               ", NUMEROITEM) VALUES (:" + columns.join(", :") + ", " + number + ")",
           values);
    // The id the insert just produced is returned as the new line's IDITENSPEDIDO.
    return db.lastInsertRowId();
}

void updateLine(store::Database& db, qint64 lineId, store::Params values)
{
    // Builds "COL = :COL" for every value. The line id is appended only after the SET list is
    // built, so IDITENSPEDIDO is matched but never set.
    QStringList sets;
    for (const QString& column : columnsOf(values))
        sets << column + " = :" + column;
    values.append({":IDITENSPEDIDO", lineId});
    db.run("UPDATE TB_ITENS_PEDIDO SET " + sets.join(", ") + " WHERE IDITENSPEDIDO = :IDITENSPEDIDO", values);
}

double packagedQuantity(double quantity, const ColumnValues& product)
{
    // A product without a positive EMBALAGEM keeps the quantity as typed. Otherwise RoundToPackage
    // brings it to the packaging.
    const double packaging = product.number("EMBALAGEM");
    return packaging > 0 ? RoundToPackage(2, packaging, quantity) : quantity;
}

} // namespace

store::QueryParts OrderProductQuery(int priceTable)
{
    store::QueryParts query = store::ProdutosQuery();
    UseCustomerPrices(query, priceTable);
    return query;
}

store::ProductQueryParams OrderProductParams(const CustomerProfile& customer)
{
    store::ProductQueryParams params;
    params.estado = customer.tax.state;
    // A new customer's code is not passed as cliente, and idCliente then becomes 0 because
    // customerNumber is empty. The branch is always 0.
    params.cliente = IsNewCustomerCode(customer.code) ? QString() : customer.code;
    params.idCliente = customerNumber(customer).toDouble();
    params.idFilial = 0;
    return params;
}

store::ProductRows FindOrderProducts(store::Database& db, const CustomerProfile& customer,
                                     const QString& code, CodeMatch match,
                                     const store::ProductFieldSettings& fieldSettings)
{
    store::QueryParts query = OrderProductQuery(customer.priceTable);
    store::Params extra;
    const QString typed = code.trimmed();
    // Whole binds the trimmed text for plain equality. Contains matches CODIGO against the escaped
    // '%...%' pattern.
    if (match == CodeMatch::Whole) {
        query.addCondition(QStringLiteral("TB_PRODUTO.CODIGO = :CODIGO_BUSCA"));
        extra.append({":CODIGO_BUSCA", typed});
    } else {
        QString condition = QStringLiteral("(TB_PRODUTO.CODIGO LIKE :CODIGO_BUSCA ESCAPE '\\')");
        extra.append({":CODIGO_BUSCA", containsPattern(typed)});
        // For a typed "AB-12", CODIGO must contain "AB-12", or the customer's own code, with the
        // same characters removed, must contain "AB12".
        const QString stripped = RemoveChars(typed, QString::fromLatin1(kCodePunctuation));
        // The customer's own codes as a sub-select, so the joins run only for the matches.
        if (!stripped.isEmpty() && !IsNewCustomerCode(customer.code)) {
            condition +=
                QStringLiteral(" OR TB_PRODUTO.CODIGO IN (SELECT CC.CODPROD FROM TB_CONVCLIENTEPROD CC "
                               "WHERE CC.IDCLIENTE = :IDCLIENTE AND %1 LIKE :CLIENTE_BUSCA ESCAPE '\\')")
                    .arg(BuildStrippedFilter(QStringLiteral("CC.CODPRODCLIN"), QString(),
                                             QString::fromLatin1(kCodePunctuation), false));
            extra.append({":CLIENTE_BUSCA", containsPattern(stripped)});
        }
        query.addCondition(condition);
    }
    return store::LoadProducts(db, query, OrderProductParams(customer), fieldSettings, extra);
}

SevenDiscounts DefaultLineDiscounts(const ColumnValues& product, bool descontoMaximo, bool promotionBlocked)
{
    SevenDiscounts discounts{};
    // A blocked promotion starts the line with all seven discounts at zero.
    if (promotionBlocked)
        return discounts;
    // arg(i + 1, 2, 10, '0') names columns 01 to 07, read from DESCONTOMX or DESCONTO depending on
    // descontoMaximo.
    for (int i = 0; i < 7; ++i)
        discounts[size_t(i)] =
            product.number((descontoMaximo ? QStringLiteral("DESCONTOMX%1") : QStringLiteral("DESCONTO%1"))
                               .arg(i + 1, 2, 10, QLatin1Char('0')));
    return discounts;
}

QStringList SimilarProductCodes(store::Database& db, const QString& similarGroup, const QString& code)
{
    // A group that is empty or only spaces returns no codes without querying. Otherwise
    // SimilarQuery's condition and ordering are bound to the group and to this product's code.
    if (similarGroup.trimmed().isEmpty())
        return {};
    const store::QueryParts similar = store::SimilarQuery();
    const store::Rows rows =
        db.select(QStringLiteral("SELECT TB_PRODUTO.CODIGO FROM TB_PRODUTO WHERE %1 ORDER BY %2")
                      .arg(similar.condition, similar.ordering),
                  {{QStringLiteral(":SIMILAR"), similarGroup}, {QStringLiteral(":CODIGO"), code}});
    QStringList codes;
    for (int i = 0; i < rows.size(); ++i)
        codes << rows.text(i, QStringLiteral("CODIGO")).trimmed();
    return codes;
}

std::optional<Refusal> CheckLineQuantity(double quantity)
{
    // The comparison uses the quantity rounded to kQuantityDecimals, so a value that rounds to
    // 99999.99 passes.
    if (RoundTo(quantity, kQuantityDecimals) <= kMaxLineQuantity)
        return std::nullopt;
    return lineRefusal(
        QStringLiteral("Quantidade ") + FormatNumber(kQuantityDecimals, true, false, quantity) +
            QStringLiteral(" maior que o máximo permitido (") +
            FormatNumber(kQuantityDecimals, true, false, kMaxLineQuantity) + QStringLiteral(")."),
        OrderField::Quantity);
}

int NextItemNumber(store::Database& db, qint64 orderId)
{
    // This is the same MAX + 1 that insertLine computes when given item number 0.
    return db
        .scalar("SELECT COALESCE(MAX(NUMEROITEM),0)+1 FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID",
                {{":ID", orderId}})
        .toInt();
}

double GridUnitNet(double valorLiquido, double quantidade, double quantidadeNF, double despesaNF,
                   double quantidadeOS, double despesaOS)
{
    // A zero quantity returns the stored net without the surcharge, avoiding a division by zero.
    // For example, net 10, quantity 4, NF 3 at 0.5 and OS 1 at 0.2 give 10 + (1.5 + 0.2) / 4 =
    // 10.425.
    if (quantidade == 0)
        return valorLiquido;
    return valorLiquido + (quantidadeNF * despesaNF + quantidadeOS * despesaOS) / quantidade;
}

double OrderLineRow::unitWithTaxes() const
{
    // ST and IPI are line totals spread per unit: unitNet 10, ST 4, IPI 2 and quantity 4 give
    // 11.5. A zero quantity returns unitNet alone.
    if (quantity == 0)
        return unitNet;
    return unitNet + st / quantity + ipi / quantity;
}

QString OrderLineRow::discountSummary() const
{
    // Only the first three discounts appear, each with four decimals.
    return FormatNumber(4, false, false, discounts[0]) + '+' + FormatNumber(4, false, false, discounts[1]) +
           '+' + FormatNumber(4, false, false, discounts[2]);
}

SevenDiscounts OrderLineRow::typedDiscounts() const
{
    SevenDiscounts d{};
    // The first seven stored discounts are DESCONTO01..07, the NF set.
    std::copy_n(discounts.begin(), 7, d.begin());
    return d;
}

namespace {

// The lines of an order, or one line, with their products' columns: `key` is ":IDPEDIDO" or
// ":LINHA", bound to `id`.
std::vector<OrderLineRow> ReadOrderLines(store::Database& db, const char* key, qint64 id,
                                         const CustomerProfile& customer, bool applyPromotion)
{
    // The twenty discount columns sit together in the SELECT, so the loop below reaches DESCONTOnn
    // as the position of DESCONTO01 plus n - 1.
    QStringList discountColumns;
    for (int i = 1; i <= 20; ++i)
        discountColumns << "I.DESCONTO" + twoDigits(i);
    // Each LEFT JOIN takes at most one row, the lowest product rowid with the code and the lowest
    // customer-code ID, so duplicates never repeat a line. A line whose product is gone still
    // returns, with empty product columns. Any key other than ":LINHA" reads the whole order.
    const QString sql =
        QStringLiteral(
            "SELECT I.IDITENSPEDIDO, I.CODIGOPRODUTO, I.NUMEROITEM, I.QUANTIDADE, I.QUANTIDADENF, I.VALORNF, "
            "I.QUANTIDADEOS, I.VALOROS, I.DESPESANF, I.DESPESAOS, I.VALORLIQUIDO, I.VALORUNITARIO, I.IPI, "
            "I.ST, "
            "%1, "
            "P.CODIGO AS PRODUTO, P.DESCRICAO, P.PESO, P.IMAGEM, P.%2 AS PROMOCAO, P.FORNECEDOR, "
            "P.IDFORNECEDOR, "
            "P.NEGOCIADO, C.CODPRODCLIN "
            "FROM TB_ITENS_PEDIDO I "
            "LEFT JOIN TB_PRODUTO P ON P.rowid = (SELECT X.rowid FROM TB_PRODUTO X "
            "WHERE X.CODIGO = I.CODIGOPRODUTO ORDER BY X.rowid LIMIT 1) "
            "LEFT JOIN TB_CONVCLIENTEPROD C ON C.ID = (SELECT Y.ID FROM TB_CONVCLIENTEPROD Y "
            "WHERE Y.CODPROD = I.CODIGOPRODUTO AND Y.IDCLIENTE = :IDCLIENTE ORDER BY Y.ID LIMIT 1) "
            "WHERE %3 ORDER BY I.IDITENSPEDIDO")
            .arg(discountColumns.join(", "), TablePromotionColumn(customer.priceTable),
                 qstrcmp(key, ":LINHA") == 0 ? QStringLiteral("I.IDITENSPEDIDO = :LINHA")
                                             : QStringLiteral("I.IDPEDIDO = :IDPEDIDO"));
    store::Statement statement = db.prepare(sql);
    // Binds the customer number used by the customer-code join and the id under the chosen key
    // name.
    statement.bind(":IDCLIENTE", customerNumber(customer)).bind(QLatin1String(key), id);
    // Columns by position: resolved once, not by name on every row.
    const auto column = [&statement](const char* name) { return statement.columnIndex(QLatin1String(name)); };
    const int cId = column("IDITENSPEDIDO"), cCode = column("CODIGOPRODUTO"), cNumber = column("NUMEROITEM"),
              cQuantity = column("QUANTIDADE"), cQtyNF = column("QUANTIDADENF"), cValueNF = column("VALORNF"),
              cQtyOS = column("QUANTIDADEOS"), cValueOS = column("VALOROS"), cExpNF = column("DESPESANF"),
              cExpOS = column("DESPESAOS"), cNet = column("VALORLIQUIDO"), cUnit = column("VALORUNITARIO"),
              cIpi = column("IPI"), cSt = column("ST"), cDiscount = column("DESCONTO01"),
              cProduct = column("PRODUTO"), cDescription = column("DESCRICAO"), cWeight = column("PESO"),
              cImage = column("IMAGEM"), cPromotion = column("PROMOCAO"), cSupplier = column("FORNECEDOR"),
              cSupplierCode = column("IDFORNECEDOR"), cNegotiated = column("NEGOCIADO"),
              cClientCode = column("CODPRODCLIN");
    const auto num = [&statement](int c) { return statement.value(c).toDouble(); };
    const auto txt = [&statement](int c) { return statement.value(c).toString(); };
    std::vector<OrderLineRow> lines;
    while (statement.step()) {
        OrderLineRow l;
        l.id = statement.value(cId).toLongLong();
        l.productCode = txt(cCode);
        l.itemNumber = statement.value(cNumber).toInt();
        l.quantity = num(cQuantity);
        l.quantityNF = num(cQtyNF);
        l.valueNF = num(cValueNF);
        l.quantityOS = num(cQtyOS);
        l.valueOS = num(cValueOS);
        l.expenseNF = num(cExpNF);
        l.expenseOS = num(cExpOS);
        l.netValue = num(cNet);
        l.unitPrice = num(cUnit);
        // "Vlr. Unit." is derived from the stored values rather than read, so it follows the same
        // GridUnitNet arithmetic the grid shows.
        l.unitNet = GridUnitNet(l.netValue, l.quantity, l.quantityNF, l.expenseNF, l.quantityOS, l.expenseOS);
        for (int i = 0; i < 20; ++i)
            l.discounts[size_t(i)] = num(cDiscount + i);
        l.ipi = num(cIpi);
        l.st = num(cSt);
        // Whether the product join matched is decided by whether PRODUTO came back with a value.
        l.productFound = statement.value(cProduct).isValid();
        l.description = txt(cDescription);
        l.weight = num(cWeight);
        l.image = txt(cImage);
        l.productPromotion = num(cPromotion);
        l.supplier = txt(cSupplier);
        l.supplierCode = txt(cSupplierCode);
        l.negotiated = txt(cNegotiated).trimmed() == QLatin1String("S");
        l.customerProductCode = txt(cClientCode);
        // A promotion shows only when the table's promotional price is positive and applyPromotion
        // is set, so the same rows differ with that flag.
        l.inPromotion = l.productPromotion > 0 && applyPromotion;
        lines.push_back(std::move(l));
    }
    return lines;
}

} // namespace

std::vector<OrderLineRow> LoadOrderLines(store::Database& db, qint64 orderId, const CustomerProfile& customer,
                                         bool applyPromotion)
{
    return ReadOrderLines(db, ":IDPEDIDO", orderId, customer, applyPromotion);
}

std::optional<OrderLineRow> LoadOrderLine(store::Database& db, qint64 lineId, const CustomerProfile& customer,
                                          bool applyPromotion)
{
    // Reads through the very query of LoadOrderLines, so the returned row equals that line's entry
    // in the whole order. The book relies on this to put a stored line in place.
    std::vector<OrderLineRow> lines = ReadOrderLines(db, ":LINHA", lineId, customer, applyPromotion);
    if (lines.empty())
        return std::nullopt;
    return std::move(lines.front());
}

LineSaveResult SaveOrderLine(store::Database& db, Order& order, const OrderSettings& settings,
                             const QDate& today, const ColumnValues& product, const LinePricingContext& ctx,
                             const LineRequest& request, OrderLineBook* book)
{
    LineSaveResult result;
    const QString code = product.text("CODIGO").trimmed();
    // The checks run in this order, and each returns before the transaction opens, leaving the
    // database and `order` untouched.
    if (!IsValidCodFat(order.billingCode.trimmed())) {
        result.refusal =
            lineRefusal(QStringLiteral("Código de faturamento inválido."), OrderField::BillingCode);
        return result;
    }
    if (code.isEmpty() || product.text("DESCRICAO").trimmed().isEmpty()) {
        result.refusal = lineRefusal(QStringLiteral("Código de produto inválido."), OrderField::ProductCode);
        return result;
    }
    // Written as !(q > 0) so that a NaN quantity is refused too, which q <= 0 would let through.
    if (!(request.quantity > 0)) {
        result.refusal =
            lineRefusal(QStringLiteral("Quantidade de peças de produto inválida."), OrderField::Quantity);
        return result;
    }
    // A discount is a finite percentage (the window's boxes cannot hold anything else; a command
    // line could pass "NaN" or "1e308").
    for (const double discount : request.discounts)
        if (!std::isfinite(discount) || std::abs(discount) > 100) {
            result.refusal = lineRefusal(QStringLiteral("Valor digitado inválido."), OrderField::Discount);
            return result;
        }
    result.quantity = packagedQuantity(request.quantity, product);
    // The limit is checked on the packaged quantity, which is the one priced and stored.
    if (auto refused = CheckLineQuantity(result.quantity)) {
        result.refusal = refused;
        return result;
    }
    result.priced = PriceLine(product, ctx, result.quantity, LineDiscounts::Same(request.discounts));
    // The net with surcharge is rounded to four decimals first, so a price like 0.00004 counts as
    // zero.
    if (RoundTo(result.priced.netWithSurcharge, 4) <= 0) {
        result.refusal = lineRefusal(QStringLiteral("Produto com preço zerado."));
        return result;
    }
    if (product.text("LIBERADO").trimmed() == QLatin1String("N")) {
        result.refusal = lineRefusal(QStringLiteral("Produto não liberado."));
        return result;
    }
    if (!WithinMaximum(request.discounts, product)) {
        result.refusal =
            lineRefusal(QStringLiteral("Desconto máximo maior que o permitido."), OrderField::Discount);
        return result;
    }

    // The header is written from a copy. The caller's order takes the edits, such as a new order's
    // id, only after the commit.
    Order edited = order;
    try {
        store::Transaction tx(db);
        if (auto refused = detail::WriteHeader(db, edited, settings, today)) {
            result.refusal = refused;
            return result;
        }
        // A product has at most one line handled here: the lowest IDITENSPEDIDO with that code.
        // Saving a product already present overwrites that line's quantity and prices instead of
        // adding a line, and keeps its NUMEROITEM.
        const store::Rows existing =
            db.select("SELECT IDITENSPEDIDO, NUMEROITEM FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID AND "
                      "CODIGOPRODUTO = :CODIGO ORDER BY IDITENSPEDIDO LIMIT 1",
                      {{":ID", edited.id}, {":CODIGO", code}});
        const store::Params values = LineColumnValues(result.priced, product, result.quantity);
        if (existing.isEmpty()) {
            result.lineId = insertLine(db, edited.id, code, request.itemNumber, values);
        } else {
            result.lineId = qint64(existing.number(0, "IDITENSPEDIDO"));
            result.updatedExisting = true;
            updateLine(db, result.lineId, values);
        }
        // Read back because an inserted line may have had its number computed by the INSERT's
        // sub-select.
        result.itemNumber = db.scalar("SELECT NUMEROITEM FROM TB_ITENS_PEDIDO WHERE IDITENSPEDIDO = :ID",
                                      {{":ID", result.lineId}})
                                .toInt();
        // The line and the totals it causes are stored together or not at all.
        const OrderTotals* sums = book ? book->lineStored(db, edited.id, result.lineId) : nullptr;
        if (const auto error = NotifyLinesChanged(db, edited.id, settings, sums)) {
            // Cleared because the book already holds a line that the uncommitted transaction will
            // not keep.
            if (book)
                book->clear(); // it holds the line that was not stored
            result.refusal = lineRefusal(*error);
            return result;
        }
        tx.commit();
    } catch (const store::DbError& e) {
        // Any database error may come after the book took in the line, so it is emptied as well.
        if (book)
            book->clear();
        qCWarning(lcOrders) << "order line not saved:" << e.what();
        result.refusal = lineRefusal(QStringLiteral("Erro ao gravar o item do pedido: ") + e.message());
        return result;
    }
    order = edited;
    return result;
}

std::optional<Refusal> DeleteOrderLine(store::Database& db, Order& order, const OrderSettings& settings,
                                       const QDate& today, qint64 lineId, OrderLineBook* book)
{
    Order edited = order;
    try {
        store::Transaction tx(db);
        if (auto refused = detail::WriteHeader(db, edited, settings, today))
            return refused;
        // Both deletes are keyed by the line and the order, so a line id from another order
        // deletes nothing. An unknown id still leads to the totalling.
        const store::Params key{{":LINHA", lineId}, {":PEDIDO", edited.id}};
        // Branch quantities go first, since their product code is found through the line that the
        // next statement removes.
        db.run("DELETE FROM TB_ITENS_PEDIDO_FILIAIS WHERE PEDIDO = :PEDIDO AND CODIGOPRODUTO = (SELECT "
               "CODIGOPRODUTO FROM TB_ITENS_PEDIDO WHERE IDITENSPEDIDO = :LINHA AND IDPEDIDO = :PEDIDO)",
               key);
        db.run("DELETE FROM TB_ITENS_PEDIDO WHERE IDITENSPEDIDO = :LINHA AND IDPEDIDO = :PEDIDO", key);
        // The book drops the line only after the DELETE has run in this transaction.
        const OrderTotals* sums = book ? book->lineDeleted(db, edited.id, lineId) : nullptr;
        if (const auto error = NotifyLinesChanged(db, edited.id, settings, sums)) {
            if (book)
                book->clear();
            return lineRefusal(*error);
        }
        tx.commit();
    } catch (const store::DbError& e) {
        if (book)
            book->clear();
        qCWarning(lcOrders) << "order line not deleted:" << e.what();
        return lineRefusal(QStringLiteral("Erro ao gravar o item do pedido: ") + e.message());
    }
    // The edited header reaches the caller only after the commit, just as in SaveOrderLine.
    order = edited;
    return std::nullopt;
}

namespace detail {

QStringList CopyLines(store::Database& db, qint64 sourceId, const Order& order,
                      const CustomerProfile& customer, const LinePricingContext& ctx,
                      const OrderSettings& settings)
{
    store::ProductFieldSettings fieldSettings;
    fieldSettings.roundingDecimals = settings.roundingDecimals;
    fieldSettings.descontoPromocao = settings.descontoPromocao;
    QStringList skipped;
    const store::Rows lines = db.select(
        "SELECT * FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID ORDER BY IDITENSPEDIDO", {{":ID", sourceId}});
    // Each source line is looked up again by its exact code for the new customer. A code that is
    // not found is reported in `skipped`, not copied.
    for (int i = 0; i < lines.size(); ++i) {
        const QString code = lines.text(i, "CODIGOPRODUTO").trimmed();
        const store::ProductRows found =
            FindOrderProducts(db, customer, code, CodeMatch::Whole, fieldSettings);
        if (found.size() == 0) {
            skipped << code;
            continue;
        }
        const store::TypedRowView product(found, 0);
        LineDiscounts discounts;
        for (int k = 0; k < 7; ++k) {
            discounts.nf[size_t(k)] = lines.number(i, "DESCONTO" + twoDigits(k + 1));
            discounts.os[size_t(k)] = lines.number(i, "DESCONTO" + twoDigits(k + 11));
        }
        // Discounts above the product's maximum are not trimmed one by one: the whole NF or OS set
        // is replaced by MaximumDiscounts, each set checked on its own.
        if (!WithinMaximum(discounts.nf, product))
            discounts.nf = MaximumDiscounts(product);
        if (!WithinMaximum(discounts.os, product))
            discounts.os = MaximumDiscounts(product);
        const double quantity = packagedQuantity(lines.number(i, "QUANTIDADE"), product);
        const PricedLine priced = PriceLine(product, ctx, quantity, discounts);
        // Here the net check uses result.VlrLiq rounded to four decimals. A non-positive quantity
        // or an unreleased product also skips the line.
        if (!(quantity > 0) || RoundTo(priced.result.VlrLiq, 4) <= 0 ||
            product.text("LIBERADO").trimmed() == QLatin1String("N")) {
            skipped << code;
            continue;
        }
        // The source's NUMEROITEM is kept when positive. A zero number takes the next one through
        // insertLine.
        insertLine(db, order.id, code, int(lines.number(i, "NUMEROITEM")),
                   LineColumnValues(priced, product, quantity));
    }
    // Branch quantities are copied once, after the loop, only for products that got a line in the
    // new order, so skipped codes bring none.
    db.run("INSERT INTO TB_ITENS_PEDIDO_FILIAIS (PEDIDO, CODIGOPRODUTO, FILIAL, QUANTIDADE) "
           "SELECT :NOVO, F.CODIGOPRODUTO, F.FILIAL, F.QUANTIDADE FROM TB_ITENS_PEDIDO_FILIAIS F "
           "WHERE F.PEDIDO = :ORIGEM AND F.CODIGOPRODUTO IN (SELECT CODIGOPRODUTO FROM TB_ITENS_PEDIDO "
           "WHERE IDPEDIDO = :NOVO)",
           {{":NOVO", order.id}, {":ORIGEM", sourceId}});
    return skipped;
}

} // namespace detail

} // namespace orders
