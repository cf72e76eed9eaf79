// repcli order: orders of the local database through the order core, for support and scripts.
#include "AppDatabase.h"
#include "Command.h"
#include "ImportCommands.h"
#include "common/AppContext.h"
#include "common/Numbers.h"
#include "orders/CustomerPrice.h"
#include "orders/OrderEntry.h"
#include "orders/OrderLines.h"
#include "orders/OrderStore.h"
#include "store/LocalDatabase.h"
#include "store/Schema.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The same text serves every usage error of the order command, with "uso:" and a newline put in
// front of it.
const char* const kOrderUsage =
    "  repcli order new --app-dir PASTA --customer CODIGO [--codfat 10000] [--tabela N] [--prazo CODIGO]\n"
    "                   [--avista CODIGO] [--promocao] [--adicional-uf] [--obs TEXTO] [--nome RAZAO --uf "
    "UF]\n"
    "  repcli order add ID PRODUTO QTDE [--desc 10,5] --app-dir PASTA\n"
    "  repcli order show|cancel|delete|copy ID --app-dir PASTA\n"
    "  repcli order import ID ARQUIVO [--reference] [--keep-punctuation] --app-dir PASTA\n"
    "  (--app-dir may be left out when REP_APP_DIR names the folder)";

// Prints the message on the error stream and returns exit status 1.
int refuse(const QString& message)
{
    repcli::err() << message << Qt::endl;
    return 1;
}

// Lets refusals returned by the order core be passed straight to a return.
int refuse(const orders::Refusal& refusal)
{
    return refuse(refusal.message);
}

// Opens the database of the folder; a message and nothing else when it cannot.
std::optional<store::Database> openDatabase(const repcli::Options& options)
{
    return repcli::OpenAppDatabase(options, kOrderUsage);
}

// Accepts only positive whole numbers: "0", "-3" and "12a" all give nullopt.
std::optional<qint64> orderId(const QString& text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

// A number as a representative writes it: "1.000" is one thousand, "2,5" two and a half.
std::optional<double> number(const QString& text)
{
    try {
        return ParseTypedNumber(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

// A null value prints as an empty field, and doubles print in their shortest form. Tabs and line
// breaks inside text become spaces so that every value stays in its own tab column.
QString field(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double)
        return repcli::ShortestNumber(value.toDouble());
    QString text = value.toString();
    return text.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ');
}

int runNew(const repcli::Options& options, store::Database& db)
{
    const orders::OrderSettings settings = orders::ReadOrderSettings(db);
    orders::Order order;
    order.customerCode = options.value(QStringLiteral("customer"));
    // The billing code defaults to 10000 and is trimmed. The customer code is passed on untrimmed.
    order.billingCode = options.value(QStringLiteral("codfat"), QStringLiteral("10000")).trimmed();
    order.applyPromotion = options.has(QStringLiteral("promocao"));
    order.stateAddition = options.has(QStringLiteral("adicional-uf"));
    order.notes = options.value(QStringLiteral("obs"));
    order.novoCliente.RazaoSocial = options.value(QStringLiteral("nome"));
    // The new customer's state is stored uppercased, so "sp" and "SP" are the same.
    order.novoCliente.UF = options.value(QStringLiteral("uf")).toUpper();
    if (options.has(QStringLiteral("prazo"))) {
        // Term and cash codes go through the representative's number format, so "1.000" would be
        // code one thousand.
        const auto term = number(options.value(QStringLiteral("prazo")));
        if (!term)
            return repcli::usageError(QStringLiteral("--prazo: informe o código do prazo"));
        order.paymentTermCode = *term;
    }
    if (options.has(QStringLiteral("avista"))) {
        const auto cash = number(options.value(QStringLiteral("avista")));
        if (!cash)
            return repcli::usageError(QStringLiteral("--avista: informe o código do desconto a vista"));
        // Setting the cash flag together with its code keeps the two from disagreeing.
        order.cash = true;
        order.cashDiscountCode = *cash;
    }
    if (options.has(QStringLiteral("tabela"))) {
        // The order has no price table of its own: its lines use the customer's.
        const int table = orders::LoadOrderCustomer(db, order, settings).priceTable;
        if (orders::PriceTableOf(options.value(QStringLiteral("tabela"))) != table)
            return refuse(QStringLiteral("A tabela de preço do pedido é a do cliente: %1.").arg(table));
    }
    // SaveOrder returns a refusal or nothing. On success the id of the saved order is printed
    // alone on stdout for scripts.
    if (auto refused = orders::SaveOrder(db, order, settings, QDate::currentDate()))
        return refuse(*refused);
    repcli::out() << order.id << Qt::endl;
    return 0;
}

int runAdd(const repcli::Options& options, store::Database& db)
{
    const QStringList& args = options.positional();
    // Exactly four positional words are needed: "add", the order id, the product and the quantity.
    if (args.size() != 4)
        return repcli::usageError(QStringLiteral("uso:\n") + kOrderUsage);
    const auto id = orderId(args[1]);
    // Both values are parsed before either is checked, and the id error is reported first.
    const auto quantity = number(args[3]);
    if (!id)
        return repcli::usageError(QStringLiteral("número de pedido inválido: ") + args[1]);
    if (!quantity)
        return refuse(QStringLiteral("Quantidade de peças de produto inválida."));
    orders::LineRequest request;
    request.quantity = *quantity;
    const QString typed = options.value(QStringLiteral("desc")).trimmed();
    // "10,5" is two discounts, 10 and 5; "10.5,2" two with a decimal point.
    const QStringList parts = typed.isEmpty() ? QStringList() : typed.split(',');
    // The discount array holds at most seven entries, so more are refused before any index is
    // written.
    if (parts.size() > 7)
        return repcli::usageError(QStringLiteral("--desc: no máximo 7 descontos"));
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const double d = parts[i].trimmed().toDouble(&ok);
        if (!ok)
            return refuse(QStringLiteral("Valor digitado inválido."));
        request.discounts[size_t(i)] = d;
    }

    const orders::OrderSettings settings = orders::ReadOrderSettings(db);
    // The order must exist and still be open before any product lookup.
    std::optional<orders::Order> order = orders::LoadOrder(db, *id);
    if (!order)
        return refuse(QStringLiteral("Pedido não localizado."));
    if (auto refused = orders::CheckOrderOpen(db, *id))
        return refuse(*refused);
    store::ProductFieldSettings fieldSettings;
    fieldSettings.roundingDecimals = settings.roundingDecimals;
    fieldSettings.descontoPromocao = settings.descontoPromocao;
    // The order window's entry rules: the product must be found and released.
    orders::OrderEntry entry(db, settings, fieldSettings);
    // The loaded order replaces the entry's own before customer() is read, so pricing uses that
    // order's customer.
    entry.order() = *order;
    const orders::CustomerProfile customer = entry.customer();
    // The product code must match whole, not as a prefix.
    entry.findProducts(customer, args[2], orders::CodeMatch::Whole);
    if (auto refused = entry.productRefusal())
        return refuse(*refused);
    // A notice does not stop the line: it is printed on stderr and the save goes on.
    if (auto notice = entry.productNotice())
        repcli::err() << *notice << Qt::endl;
    // Safe to dereference only because productRefusal() returned nothing just above.
    const ColumnValues& product = *entry.product();
    const orders::LinePricingContext ctx = orders::PricingContextFor(db, entry.order(), customer, settings);
    const orders::LineSaveResult saved = entry.saveLine(ctx, request, QDate::currentDate());
    if (saved.refusal)
        return refuse(*saved.refusal);
    // The saved quantity can differ from the typed one; the rounding notice goes to stderr and the
    // saved quantity is printed.
    if (saved.quantity != *quantity)
        repcli::err()
            << orders::PackageRoundingNotice(*quantity, saved.quantity, product.number("EMBALAGEM")).trimmed()
            << Qt::endl;
    const ItemPriceResult& r = saved.priced.result;
    // One header row of column names, then one tab-separated row for the new line.
    repcli::out()
        << "IDITENSPEDIDO\tNUMEROITEM\tCODIGOPRODUTO\tQUANTIDADE\tVALORLIQUIDO\tQUANTIDADENF\tVALORNF\t"
           "QUANTIDADEOS\tVALOROS\tIPI\tST\n"
        << saved.lineId << '\t' << saved.itemNumber << '\t' << product.text("CODIGO") << '\t'
        << repcli::ShortestNumber(saved.quantity) << '\t' << repcli::ShortestNumber(r.VlrLiq) << '\t'
        << repcli::ShortestNumber(r.QtdeNF) << '\t' << repcli::ShortestNumber(r.VlrNF) << '\t'
        << repcli::ShortestNumber(r.QtdeOS) << '\t' << repcli::ShortestNumber(r.VlrOS) << '\t'
        << repcli::ShortestNumber(saved.priced.ipi) << '\t' << repcli::ShortestNumber(saved.priced.st)
        << Qt::endl;
    return 0;
}

// The header as NAME<TAB>value lines, a blank line, then the lines under a row of column names.
int runShow(qint64 id, store::Database& db)
{
    // The order's header row is looked up by IDPEDIDO; an empty result means the order does not
    // exist.
    const store::Rows header = db.select("SELECT * FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}});
    if (header.isEmpty())
        return refuse(QStringLiteral("Pedido não localizado."));
    // Only row 0 is printed, since IDPEDIDO picks a single order.
    for (int c = 0; c < header.columns.size(); ++c)
        repcli::out() << header.columns[c] << '\t' << field(header.rows[0][c]) << '\n';
    const store::Rows lines =
        db.select("SELECT * FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID ORDER BY IDITENSPEDIDO", {{":ID", id}});
    // The blank line separates the header block from the table of lines, whose first row holds the
    // column names.
    repcli::out() << '\n' << lines.columns.join('\t') << '\n';
    for (const QVariantList& row : lines.rows) {
        QStringList fields;
        for (const QVariant& value : row)
            fields << field(value);
        repcli::out() << fields.join('\t') << '\n';
    }
    repcli::out().flush();
    return 0;
}

int runOrder(const QStringList& args)
{
    const repcli::Options options(args);
    const QStringList& positional = options.positional();
    if (positional.isEmpty())
        return repcli::usageError(QStringLiteral("uso:\n") + kOrderUsage);
    const QString action = positional.first();
    // These four actions need exactly one order id after the action word.
    const bool withId = action == "show" || action == "cancel" || action == "delete" || action == "copy";
    // Accepted shapes are "new" alone, "add" and "import" with any count (they check their own
    // arguments), and the id actions with exactly two words. Anything else is a usage error.
    if (!(action == "new" && positional.size() == 1) && !(action == "add") && !(action == "import") &&
        !(withId && positional.size() == 2))
        return repcli::usageError(QStringLiteral("uso:\n") + kOrderUsage);
    std::optional<qint64> id;
    if (withId) {
        // The id is checked before the database opens, so a bad id never touches the files.
        id = orderId(positional[1]);
        if (!id)
            return repcli::usageError(QStringLiteral("número de pedido inválido: ") + positional[1]);
    }
    // The try block covers every action, so a DbError from any of them becomes one refusal.
    std::optional<store::Database> db;
    try {
        db = openDatabase(options);
        if (!db)
            return 1;
        if (action == "new")
            return runNew(options, *db);
        if (action == "add")
            return runAdd(options, *db);
        if (action == "import")
            return repcli::RunOrderImport(positional, args,
                                          options.value("app-dir", qEnvironmentVariable("REP_APP_DIR")), *db);
        if (action == "show")
            return runShow(*id, *db);
        if (action == "cancel") {
            if (auto refused = orders::CancelOrder(*db, *id, QDate::currentDate()))
                return refuse(*refused);
            return 0;
        }
        if (action == "delete") {
            if (auto refused = orders::DeleteOrder(*db, *id))
                return refuse(*refused);
            return 0;
        }
        // Only "copy" reaches this point, since every other accepted action has returned.
        const orders::CopyResult copy =
            orders::CopyOrder(*db, *id, orders::ReadOrderSettings(*db), QDate::currentDate());
        if (copy.refusal)
            return refuse(*copy.refusal);
        // Skipped products go to stderr and the new id goes to stdout, so scripts can read the id
        // alone.
        for (const QString& code : copy.skippedProducts)
            repcli::err() << "Produto não copiado (fora do catálogo ou sem preço): " << code << Qt::endl;
        repcli::out() << copy.id << Qt::endl;
        return 0;
    } catch (const store::DbError& e) {
        return refuse(QStringLiteral("Erro na base de dados: ") + e.message());
    }
}

const repcli::Registration order{
    {"order", kOrderUsage, runOrder, {QStringLiteral("pdf"), QStringLiteral("print")}}};

} // namespace
