// repcli order total|reprice|price-check: the money of an order and the price windows' figures.
#include "AppDatabase.h"
#include "Command.h"
#include "common/Numbers.h"
#include "orders/CustomerProfile.h"
#include "orders/OrderLines.h"
#include "orders/OrderRepricing.h"
#include "orders/OrderStore.h"
#include "orders/PaymentTerms.h"
#include "orders/PriceCheck.h"
#include "orders/RepricingFailures.h"

namespace {

// Each usage text is shown after "uso:" and a newline when its subcommand is misused.
const char* const kTotalUsage = "  repcli order total ID [--frete S|N] --app-dir PASTA";
const char* const kRepriceUsage = "  repcli order reprice ID --app-dir PASTA";
const char* const kPriceCheckUsage = "  repcli order price-check PRODUTO --customer CODIGO [--desc 10,5] "
                                     "[--desejado VALOR] [--avista CODIGO]\n"
                                     "                           [--adicional-uf] --app-dir PASTA";

// Prints on the error stream and gives exit status 1.
int fail(const QString& message)
{
    repcli::err() << message << Qt::endl;
    return 1;
}

// The id must be the second positional word, with exactly two present; it must be a whole number
// above zero.
std::optional<qint64> orderIdArgument(const repcli::Options& options)
{
    if (options.positional().size() != 2)
        return std::nullopt;
    bool ok = false;
    const qint64 id = options.positional()[1].toLongLong(&ok);
    return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

// A number typed with a decimal point or a decimal comma.
std::optional<double> typedNumber(const QString& text)
{
    try {
        QString t = text.trimmed();
        if (!t.contains(u','))
            t.replace(u'.', u',');
        return ParseNumber(t);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

void printRow(const QString& name, const QString& value)
{
    repcli::out() << name << '\t' << value << '\n';
}

void printNumber(const QString& name, double value)
{
    printRow(name, repcli::ShortestNumber(value));
}

// The header after the operation, and the sums of its stored lines.
void printTotals(store::Database& db, qint64 id, const orders::OrderTotals& t)
{
    const store::Rows header = db.select(
        QStringLiteral(
            "SELECT VALOR, DESPESAS, VALORFRETE, TIPOFRETE, ATUALIZACAO FROM TB_PEDIDO WHERE IDPEDIDO = :ID"),
        {{QStringLiteral(":ID"), id}});
    printRow(QStringLiteral("PEDIDO"), orders::FormatOrderNumber(id));
    printNumber(QStringLiteral("ITENS"), t.itens);
    printNumber(QStringLiteral("PECAS"), t.pecas);
    printNumber(QStringLiteral("PESO"), t.peso);
    printNumber(QStringLiteral("BRUTO"), t.bruto);
    printNumber(QStringLiteral("DESCONTOS"), t.descontos());
    // The stored header values are read from row 0 of the select above.
    printNumber(QStringLiteral("VALOR"), header.number(0, QStringLiteral("VALOR")));
    printNumber(QStringLiteral("DESPESAS"), header.number(0, QStringLiteral("DESPESAS")));
    printNumber(QStringLiteral("IPI"), t.ipi);
    printNumber(QStringLiteral("ST"), t.st);
    printNumber(QStringLiteral("VALORFRETE"), header.number(0, QStringLiteral("VALORFRETE")));
    printRow(QStringLiteral("TIPOFRETE"), header.text(0, QStringLiteral("TIPOFRETE")));
    printNumber(QStringLiteral("TOTAL"), t.totalPedido());
    printNumber(QStringLiteral("TOTAL_COM_IMPOSTOS"), t.totalComImpostos());
    printRow(QStringLiteral("ATUALIZACAO"), header.text(0, QStringLiteral("ATUALIZACAO")));
    const orders::TotalsLabels labels = orders::FormatTotalsLabels(t);
    for (const QString& label : {labels.total, labels.comImposto, labels.itens, labels.peso})
        if (!label.isEmpty())
            repcli::out() << label << '\n';
    repcli::out().flush();
}

// scalar returns an invalid variant when no row matches, so "exists" means at least one header
// row.
bool orderExists(store::Database& db, qint64 id)
{
    return db
        .scalar(QStringLiteral("SELECT 1 FROM TB_PEDIDO WHERE IDPEDIDO = :ID"), {{QStringLiteral(":ID"), id}})
        .isValid();
}

int runTotal(const QStringList& args)
{
    const repcli::Options options(args);
    const auto id = orderIdArgument(options);
    const QString freight = options.value(QStringLiteral("frete")).toUpper();
    // --frete is uppercased before the check, so "s" and "n" are accepted too.
    if (!id || (options.has(QStringLiteral("frete")) && freight != "S" && freight != "N"))
        return repcli::usageError(QStringLiteral("uso:\n") + kTotalUsage);
    auto db = repcli::OpenAppDatabase(options, kTotalUsage);
    if (!db)
        return 1;
    try {
        if (!orderExists(*db, *id))
            return fail(QStringLiteral("Pedido não localizado."));
        orders::TotalizaOptions totals;
        // The last update time is passed from the order settings into the totalling.
        totals.lastUpdate = orders::ReadOrderSettings(*db).lastUpdate;
        // Without --frete the totalling keeps its default freight handling; with it, freight is
        // written and turned on only for "S".
        if (options.has(QStringLiteral("frete"))) {
            totals.freightWriting = orders::FreightWriting::Write;
            totals.usaFrete = freight == "S";
        }
        printTotals(*db, *id, orders::TotalizaPedido(*db, *id, totals));
        return 0;
    } catch (const store::DbError& e) {
        return fail(QStringLiteral("Erro ao totalizar o pedido: ") + e.message());
    }
}

int runReprice(const QStringList& args)
{
    const repcli::Options options(args);
    const auto id = orderIdArgument(options);
    if (!id)
        return repcli::usageError(QStringLiteral("uso:\n") + kRepriceUsage);
    auto db = repcli::OpenAppDatabase(options, kRepriceUsage);
    if (!db)
        return 1;
    try {
        // A closed order is refused before any line is repriced.
        if (auto refused = orders::CheckOrderOpen(*db, *id))
            return fail(refused->message);
        const orders::RepricingResult result = orders::AtualizaItensPedido(*db, *id);
        // Notes from the repricing are printed on stderr whether it succeeded or not.
        for (const QString& note : result.notes(*id))
            repcli::err() << note << Qt::endl;
        // On failure only status 1 is returned and no totals are printed, since the notes above
        // already explain it.
        if (!result.ok)
            return 1;
        printTotals(*db, *id, result.totals);
        return 0;
    } catch (const store::DbError& e) {
        return fail(QStringLiteral("Erro ao atualizar o pedido: ") + e.message());
    }
}

int runPriceCheck(const QStringList& args)
{
    const repcli::Options options(args);
    const QString customerCode = options.value(QStringLiteral("customer"));
    if (options.positional().size() != 2 || customerCode.isEmpty())
        return repcli::usageError(QStringLiteral("uso:\n") + kPriceCheckUsage);
    auto db = repcli::OpenAppDatabase(options, kPriceCheckUsage);
    if (!db)
        return 1;
    try {
        const orders::OrderSettings settings = orders::ReadOrderSettings(*db);
        // The profile gets an empty second argument, the --adicional-uf flag and the
        // representative's state from the settings.
        const orders::CustomerProfile customer = orders::LoadCustomerProfile(
            *db, customerCode, {}, options.has(QStringLiteral("adicional-uf")), settings.representativeState);
        // An unknown customer is accepted only when its code is one the core treats as a new
        // customer.
        if (!customer.found && !orders::IsNewCustomerCode(customer.code))
            return fail(QStringLiteral("Cliente não localizado."));
        store::ProductFieldSettings fieldSettings;
        fieldSettings.roundingDecimals = settings.roundingDecimals;
        fieldSettings.descontoPromocao = settings.descontoPromocao;
        const store::ProductRows rows = orders::FindOrderProducts(*db, customer, options.positional()[1],
                                                                  orders::CodeMatch::Whole, fieldSettings);
        if (rows.size() == 0)
            return fail(QStringLiteral("Produto não localizado."));
        // Index 0: the first product row found is the one checked.
        const orders::PriceCheckData data = orders::PriceCheckFor(rows, 0, customer, settings);

        orders::PriceCheckInput input;
        // The first five product discounts are the defaults, and the remaining two slots stay as
        // input left them.
        for (int i = 0; i < 5; ++i)
            input.descontos[size_t(i)] = data.descontos[size_t(i)];
        // --desc replaces all defaults. Commas separate the discounts and empty parts are skipped,
        // so "10.5,,2" gives 10.5 and 2.
        if (options.has(QStringLiteral("desc"))) {
            input.descontos = {};
            const QStringList parts = options.value(QStringLiteral("desc")).split(u',', Qt::SkipEmptyParts);
            if (parts.size() > 7)
                return repcli::usageError(QStringLiteral("--desc: no máximo 7 descontos"));
            for (int i = 0; i < parts.size(); ++i) {
                const auto value = typedNumber(parts[i]);
                if (!value)
                    return fail(orders::InvalidValueText());
                input.descontos[size_t(i)] = *value;
            }
        }
        // The maxima are checked on the defaults too, when no --desc is given.
        if (!orders::WithinMaxima(input.descontos, data.product.maximos))
            return fail(orders::DiscountAboveMaximumText());

        // The cash option: the one asked for, else the first, as the windows select it.
        const QList<orders::CashOption> cash = orders::TodasOpcoesDescontoAvista(*db);
        std::optional<orders::CashOption> option;
        if (options.has(QStringLiteral("avista"))) {
            // The code is read with toLongLong, so non-numeric text becomes 0 and is then looked
            // up as code 0.
            option = orders::OpcaoDescontoAvista(*db, options.value(QStringLiteral("avista")).toLongLong());
            if (!option)
                return fail(QStringLiteral("Desconto a vista não localizado."));
        } else if (!cash.isEmpty()) {
            option = cash.first();
        }
        // The cash discount applies only when an option exists and the product allows it;
        // otherwise it is 0.
        input.descontoAvista = option && data.product.calculaDescontoAvista ? option->desconto : 0;
        input.adicionalEstado = data.adicionalEstado;
        if (options.has(QStringLiteral("desejado"))) {
            const auto desired = typedNumber(options.value(QStringLiteral("desejado")));
            if (!desired || *desired < 0)
                return fail(orders::InvalidValueText());
            input.desejado = *desired;
        }

        // Money is shown with four decimals; zeroOr prints "0,00" for figures that do not apply,
        // such as promotion prices when there is no promotion.
        const auto money = [](double v) { return FormatNumber(4, true, false, v); };
        const auto zeroOr = [&](bool shown, double v) { return shown ? money(v) : QStringLiteral("0,00"); };
        repcli::out() << "Produto:\t" << data.codigo << " - " << data.descricao << '\n';
        repcli::out() << "A vista:\t" << (option ? option->prazo : QString()) << '\t'
                      << FormatNumber(2, true, false, input.descontoAvista) << "%\n";

        // "D E S C O N T O S    P R O D U T O": with the state discount.
        const orders::PriceCheckResult product = orders::CalculatePriceCheck(data.product, data.rules, input);
        repcli::out() << "[D E S C O N T O S    P R O D U T O]\n";
        repcli::out() << "Tabela Bruto:\t" << money(data.product.precoBruto) << '\n'
                      << "Tabela Líquido:\t" << money(product.tabelaLiquido) << "\tCom Impostos\t"
                      << money(product.tabelaLiquidoImpostos) << '\n'
                      << "Tabela A Vista Líquido:\t" << money(product.tabelaAvista) << "\tCom Impostos\t"
                      << money(product.tabelaAvistaImpostos) << '\n'
                      << "Promoção Bruto:\t" << money(data.product.promocaoBruto) << '\n'
                      << "Promoção Líquido:\t" << zeroOr(product.temPromocao, product.promocaoLiquido)
                      << "\tCom Impostos\t" << zeroOr(product.temPromocao, product.promocaoLiquidoImpostos)
                      << '\n'
                      << "Promoção A Vista Líquido:\t" << zeroOr(product.temPromocao, product.promocaoAvista)
                      << "\tCom Impostos\t" << zeroOr(product.temPromocao, product.promocaoAvistaImpostos)
                      << '\n';

        // "V E R I F I C A Ç Ã O   D E   P R E Ç O": without the state discount, with the desired price.
        input.adicionalEstado = 0;
        const orders::PriceCheckResult typed = orders::CalculatePriceCheck(data.product, data.rules, input);
        const double minimum = orders::ValorLiquidoMinimo(data.product, data.rules);
        // A desired price counts only when above zero; --desejado 0 prints the desired rows as
        // "0,00".
        const bool desired = typed.desejado > 0;
        repcli::out() << "[V E R I F I C A Ç Ã O   D E   P R E Ç O]\n";
        repcli::out() << "Preço Tabela:\t" << money(data.product.precoBruto) << '\n'
                      << "Preço Tabela Líquido:\t" << money(typed.tabelaLiquido) << "\tPreço Com Impostos\t"
                      << money(typed.tabelaLiquidoImpostos) << '\n'
                      << "Preço Tabela A Vista Líquido:\t" << money(typed.tabelaAvista)
                      << "\tPreço Com Impostos\t" << money(typed.tabelaAvistaImpostos) << '\n'
                      << "Preço Promoção:\t" << money(data.product.promocaoBruto) << '\n'
                      << "Preço Promoção Líquido:\t" << zeroOr(typed.temPromocao, typed.promocaoLiquido)
                      << "\tPreço Com Impostos\t" << zeroOr(typed.temPromocao, typed.promocaoLiquidoImpostos)
                      << '\n'
                      << "Preço Promoção A Vista Líquido:\t"
                      << zeroOr(typed.temPromocao, typed.promocaoAvista) << "\tPreço Com Impostos\t"
                      << zeroOr(typed.temPromocao, typed.promocaoAvistaImpostos) << '\n'
                      << "Preço Desejado:\t" << zeroOr(desired, typed.desejado) << "\tPreço Com Impostos\t"
                      << zeroOr(desired, typed.desejadoImpostos) << '\n'
                      << "Desejado A Vista Líquido:\t" << zeroOr(desired, typed.desejadoAvista)
                      << "\tPreço Com Impostos\t" << zeroOr(desired, typed.desejadoAvistaImpostos) << '\n'
                      << "Valor mínimo:\t" << money(minimum) << '\n';
        // The last price is looked up by the customer's code and the product code of the checked
        // row.
        repcli::out() << "Último Preço:\t" << money(orders::UltimoPreco(*db, customer.code, data.codigo))
                      << '\n';
        if (desired) {
            const orders::DesiredPriceOutcome outcome =
                orders::AcceptDesiredPrice(data.product, minimum, input.desejado);
            if (!outcome.accepted) {
                // Standard output is flushed first so that the printed figures come before the
                // error message.
                repcli::out().flush();
                return fail(outcome.error);
            }
            // desconto1 is dereferenced only after acceptance.
            repcli::out() << "Desconto 1:\t" << FormatNumber(4, true, false, *outcome.desconto1) << '\n';
        }
        repcli::out().flush();
        return 0;
    } catch (const store::DbError& e) {
        return fail(QStringLiteral("Erro na base de dados: ") + e.message());
    }
}

// Each registration hooks its runner under "order" with its own subcommand word and usage text.
const repcli::SubcommandRegistration total{{"order", "total", kTotalUsage, runTotal}};
const repcli::SubcommandRegistration reprice{{"order", "reprice", kRepriceUsage, runReprice}};
const repcli::SubcommandRegistration priceCheck{{"order", "price-check", kPriceCheckUsage, runPriceCheck}};

} // namespace
