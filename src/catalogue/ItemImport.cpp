/*
 * Reads a file of product codes, checks each line against the catalogue and adds the accepted
 * lines to an order. ReadTextLines turns the file into text lines. ReadImportLines cleans each
 * code, parses the quantity and item number, and looks the code up with findProducts. It returns
 * the accepted lines in file order and the rejected ones sorted by line. IncludeLines, or
 * ImportIntoOrder for an order loaded by id, then saves each accepted line through the order's own
 * line saving, so pricing and discount checks match a typed line.
 */
#include "ItemImport.h"

#include "common/Numbers.h"
#include "common/Text.h"
#include "orders/CustomerPrice.h"
#include "orders/Order.h"
#include "orders/OrderLines.h"
#include "orders/OrderStore.h"
#include "orders/TDadosItemPedido.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <optional>

namespace catalogue {

namespace {

// Removes each separator the settings enable, then keeps printable characters and trims. For
// example, "12.345-6" with ponto and traco on becomes "123456".
QString cleanCode(QString code, const ImportSettings& s)
{
    if (code.isEmpty())
        return code;
    if (s.ponto)
        code.remove(u'.');
    if (s.traco)
        code.remove(u'-');
    if (s.barras)
        code.remove(u'/');
    if (s.invertidas)
        code.remove(u'\\');
    return KeepPrintable(code, false).trimmed();
}

// Turns ParseNumber's ConversionError into an empty optional, so a bad field becomes a rejection
// instead of stopping the whole reading.
std::optional<double> readNumber(const QString& text)
{
    try {
        return ParseNumber(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

// The catalogue codes matching a cleaned code (by code or by reference); in order mode only
// products with some price, the customer's negotiated price included.
QStringList findProducts(store::Database& db, const QString& code, ImportMode mode, bool byReference,
                         qint64 customer)
{
    QString sql = QStringLiteral("SELECT DISTINCT TB_PRODUTO.CODIGO FROM TB_PRODUTO");
    store::Params params{{":C", code}};
    // The LEFT JOIN keeps products that have no negotiated row for this customer, so the catalogue
    // prices can still qualify them.
    if (customer > 0) {
        sql += QStringLiteral(" LEFT JOIN TB_NEGOCIADO ON (TB_NEGOCIADO.PRODUTO = TB_PRODUTO.CODIGO) AND "
                              "(TB_NEGOCIADO.CLIENTE = :CLIENTE)");
        // The customer id is zero-padded to six digits, so 42 is bound as "000042".
        params.append({":CLIENTE", QString::number(customer).rightJustified(6, u'0')});
    }
    sql += byReference ? QStringLiteral(" WHERE (TB_PRODUTO.ORIGINAL = :C)")
                       : QStringLiteral(" WHERE (TB_PRODUTO.CODIGO = :C)");
    if (mode == ImportMode::ItemPedido) {
        sql += QStringLiteral(
            " AND ((COALESCE(TB_PRODUTO.PRECO,0) > 0) OR (COALESCE(TB_PRODUTO.PROMOCAO,0) > 0) OR "
            "(COALESCE(TB_PRODUTO.PRECO_ANTERIOR,0) > 0) OR (COALESCE(TB_PRODUTO.PROMOCAO_ANTERIOR,0) > 0)");
        if (customer > 0)
            sql += QStringLiteral(
                " OR (COALESCE(TB_NEGOCIADO.VALOR,0) > 0) OR (COALESCE(TB_NEGOCIADO.VALOR_OS,0) > 0)");
        sql += u')';
    }
    sql += QStringLiteral(" ORDER BY TB_PRODUTO.CODIGO");
    QStringList codes;
    for (const QVariantList& row : db.select(sql, params).rows)
        codes << row.value(0).toString();
    return codes;
}

} // namespace

ImportSettings ImportSettings::Read(const QString& iniPath)
{
    ImportSettings s;
    // Only the ImportOptions base part is assigned, taken from the settings file's import options.
    static_cast<ProgramSettings::ImportOptions&>(s) = ProgramSettings(iniPath).importOptions();
    return s;
}

bool ImportSettings::write(const QString& iniPath) const
{
    ProgramSettings settings(iniPath);
    settings.setImportOptions(*this);
    return settings.save();
}

bool ReadTextLines(const QString& path, QStringList* lines, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The bytes are first decoded as UTF-8. If any sequence is invalid, the same bytes are decoded
    // again as Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // "\r\n" is replaced before lone '\r', so a Windows line break counts as one break and not
    // two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    *lines = text.split(u'\n');
    // The line break of the last line opens no line of its own.
    if (!lines->isEmpty() && lines->last().isEmpty())
        lines->removeLast();
    return true;
}

ImportReading ReadImportLines(store::Database& db, const QStringList& lines, const QString& path,
                              ImportMode mode, const ImportSettings& settings, qint64 customer,
                              const std::function<void(int line)>& progress)
{
    ImportReading reading;
    // An empty list sets only emptyFile and produces no rejections.
    if (lines.isEmpty()) {
        reading.emptyFile = true;
        return reading;
    }
    auto reject = [&](int line, const QString& text) { reading.rejected.append({line, text, path}); };
    QHash<QString, int> acceptedAt; // catalogue code -> file line of its accepted entry
    for (int i = 0; i < lines.size(); ++i) {
        const int l = i + 1;
        // Progress reports the 1-based file line before that line is checked.
        if (progress)
            progress(l);
        const QString line = lines[i];
        if (line.trimmed().isEmpty()) {
            reject(l, "Linha em Branco");
            continue;
        }
        QString code = line;
        // In promotion mode these defaults stand. Quantity and item parse to 0, which passes the
        // quantity and item checks below.
        QString quantity = "0";
        QString item = "0";
        bool fieldsOk = true;
        if (mode == ImportMode::ItemPedido) {
            const QStringList fields = line.split(u';');
            // The first field is the code. A third field is read only when there are exactly three
            // fields.
            code = fields[0];
            if (fields.size() < 2)
                fieldsOk = false; // no quantity to read
            else
                quantity = fields[1];
            if (fields.size() == 3)
                item = fields[2];
        }
        code = cleanCode(code, settings);
        const auto q = readNumber(quantity);
        const auto n = readNumber(item);
        const bool wholeItem = n && *n >= 0 && std::floor(*n) == *n && *n <= 1e9;
        // A quantity of zero or less cannot be ordered: refused like the other unreadable fields.
        const bool quantityOk = mode == ImportMode::ItemPromocao || (q && *q > 0);
        if (code.size() >= 20 || !fieldsOk || !quantityOk || !wholeItem) {
            reject(l, mode == ImportMode::ItemPromocao
                          ? "(" + code + ") Tamanho do código inválido"
                          : "(" + code + ") Tamanho do código, quantidade ou número do item inválido");
            continue;
        }
        // Setting chave 1 looks the code up by reference (ORIGINAL), and any other value looks it
        // up by product code.
        const QStringList found = findProducts(db, code, mode, settings.chave == 1, customer);
        if (found.isEmpty()) {
            reject(l, "(" + code + ") Produto não Existe na Base de dados ou tem o preço zerado.");
            continue;
        }
        // A reference shared by several products names none of them.
        if (found.size() > 1) {
            reject(l, "(" + code + ") Referência de mais de um produto: " + found.join(", "));
            continue;
        }
        const QString codigo = found.first();
        // A second line naming the same product rejects both lines, each citing the other's line
        // number. It also withdraws the first line's accepted entry and forgets the code, so a
        // later third line for that code is looked up afresh.
        if (const auto it = acceptedAt.constFind(codigo); it != acceptedAt.cend()) {
            const int first = it.value();
            reject(first, "(" + code + ") Produto duplicado na Linha : " + QString::number(l));
            reject(l, "(" + code + ") Produto duplicado na Linha : " + QString::number(first));
            reading.accepted.removeIf([first](const AcceptedLine& a) { return a.linha == first; });
            acceptedAt.remove(codigo);
            continue;
        }
        acceptedAt.insert(codigo, l);
        reading.accepted.append({l, codigo, *q, int(*n)});
    }
    // The duplicate rejection for an earlier line is appended out of order, so rejections are
    // sorted by line. The stable sort keeps same-line reasons in the order they were added.
    std::stable_sort(reading.rejected.begin(), reading.rejected.end(),
                     [](const RejectedLine& a, const RejectedLine& b) { return a.linha < b.linha; });
    return reading;
}

QString ImportIntoOrderResult::summary() const
{
    // A refusal stops the whole import, so it is reported in place of any counts.
    if (!refusal.isEmpty())
        return refusal;
    if (failures.isEmpty())
        return QStringLiteral("Importado com Sucesso.");
    return QStringLiteral("%1 itens importados, %2 não gravados.").arg(saved).arg(failures.size());
}

ImportIntoOrderResult IncludeLines(store::Database& db, orders::Order& order,
                                   const orders::OrderSettings& settings,
                                   const orders::CustomerProfile& customer,
                                   const orders::LinePricingContext& ctx, bool descontoMaximo,
                                   const QList<AcceptedLine>& lines,
                                   const std::function<void(int done)>& progress)
{
    ImportIntoOrderResult result;
    store::ProductFieldSettings fieldSettings;
    // The product rows are read with the order's rounding and promotion-discount settings.
    fieldSettings.roundingDecimals = settings.roundingDecimals;
    fieldSettings.descontoPromocao = settings.descontoPromocao;
    int done = 0;
    // A failure message is built for every line but kept only when the product is missing or the
    // save is refused. Progress counts every line, saved or not.
    for (const AcceptedLine& line : lines) {
        const QString failure =
            QStringLiteral("Não foi possível gravar o item %1 no pedido.").arg(line.codigo);
        const store::ProductRows products =
            orders::FindOrderProducts(db, customer, line.codigo, orders::CodeMatch::Whole, fieldSettings);
        if (products.size() == 0) {
            result.failures << failure;
        } else {
            // Each line takes the discounts the order proposes for a code typed there (the maxima in
            // maximum-discount mode) and is checked as a typed line is: discounts beyond the
            // product's maxima refuse the line with the reason, the others go on.
            const store::TypedRowView product(products, 0);
            orders::LineRequest request;
            request.quantity = line.saldo;
            request.itemNumber = line.itemPedido;
            request.discounts =
                orders::DefaultLineDiscounts(product, descontoMaximo,
                                             orders::CustomerPriceOf(product).promotion != 0 &&
                                                 !settings.descontoPromocao && order.applyPromotion);
            const orders::LineSaveResult saved =
                orders::SaveOrderLine(db, order, settings, QDate::currentDate(), product, ctx, request);
            if (saved.refusal)
                result.failures << failure + u' ' + saved.refusal->message;
            else
                ++result.saved;
        }
        if (progress)
            progress(++done);
    }
    return result;
}

ImportIntoOrderResult ImportIntoOrder(store::Database& db, qint64 orderId, const QList<AcceptedLine>& lines,
                                      const std::function<void(int done)>& progress)
{
    const orders::OrderSettings settings = orders::ReadOrderSettings(db);
    // The order must exist and be open before its customer and pricing are loaded. Either failure
    // returns a refusal with nothing saved.
    std::optional<orders::Order> order = orders::LoadOrder(db, orderId);
    if (!order) {
        ImportIntoOrderResult result;
        result.refusal = QStringLiteral("Pedido não localizado.");
        return result;
    }
    if (const auto refused = orders::CheckOrderOpen(db, orderId)) {
        ImportIntoOrderResult result;
        result.refusal = refused->message;
        return result;
    }
    const orders::CustomerProfile customer = orders::LoadOrderCustomer(db, *order, settings);
    const orders::LinePricingContext ctx = orders::PricingContextFor(db, *order, customer, settings);
    // This path never uses maximum-discount mode.
    return IncludeLines(db, *order, settings, customer, ctx, false, lines, progress);
}

} // namespace catalogue
