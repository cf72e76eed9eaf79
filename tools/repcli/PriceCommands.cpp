/*
 * Provides two commands. `price` computes one item's quantities and values from options through
 * CalculateItemPrice and prints them as key=value lines. `products` runs the product query on a
 * given database file and streams each row as tab-separated text with derived fields. PriceOptions
 * reads every option and keeps only the first error, so one usage message covers all bad input.
 * shortest formats doubles for both outputs, so numbers read back exactly.
 */
#include "Command.h"
#include "common/SqlText.h"
#include "orders/TDadosItemPedido.h"
#include "store/ProductFields.h"

#include <QFileInfo>
#include <charconv>
#include <optional>

namespace {

const char* const kPriceUsage =
    "  repcli price --tabela VALOR [--codfat 10000] [--qtd 1] [--promocao 0] [--tabela-os VALOR]\n"
    "               [--promocao-os VALOR] [--desc-nf 10,5,...] [--desc-os 10,5,...] [--decimais 2]\n"
    "               [--desconto-promocao] [--avista 0] [--embalagem 0] [--adicional-uf 0]\n"
    "               [--decimais-qtde 2] [--decimais-preco 4]";

// The shortest text that reads back as the same double.
QString shortest(double value)
{
    // 64 characters is more than the longest shortest form of a double. std::to_chars with no
    // format picks the shortest round-trip text, for example 0.1 gives "0.1". Its output is not
    // null-terminated, so the length comes from result.ptr.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, int(result.ptr - text));
}

std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Reads the options one by one, keeping the first error for the message.
class PriceOptions
{
public:
    explicit PriceOptions(const repcli::Options& options) : m_options(options) {}

    // An absent option gives the fallback. An invalid one records an error and also returns the
    // fallback, so reading the remaining options can continue.
    double number(const QString& name, double fallback)
    {
        if (!m_options.has(name))
            return fallback;
        const auto value = parseNumber(m_options.value(name));
        if (!value)
            fail(
                QString("--%1: número inválido \"%2\" (use ponto decimal)").arg(name, m_options.value(name)));
        return value.value_or(fallback);
    }

    int decimals(const QString& name, int fallback)
    {
        if (!m_options.has(name))
            return fallback;
        bool ok = false;
        const int value = m_options.value(name).toInt(&ok);
        if (!ok || value < 0 || value > 15)
            fail(QString("--%1: casas decimais devem ser um inteiro de 0 a 15").arg(name));
        // An out-of-range value is returned as parsed, but the recorded error stops runPrice
        // before that value is used.
        return ok ? value : fallback;
    }

    // Splits on commas, so "10,5" gives {10, 5}. Empty text gives an empty cascade. A bad part
    // such as the empty middle of "10,,5" records an error and pushes 0, so the later parts keep
    // their positions.
    TDesconto cascade(const QString& name)
    {
        TDesconto result;
        const QString text = m_options.value(name).trimmed();
        if (text.isEmpty())
            return result;
        for (const QString& part : text.split(',')) {
            const auto value = parseNumber(part);
            if (!value)
                fail(QString("--%1: desconto inválido \"%2\"").arg(name, part));
            result.push_back(value.value_or(0));
        }
        return result;
    }

    // Case-insensitive. A flag given with no value counts as S, "S" or "1" is true, and "N" or "0"
    // is false. Anything else records an error and reads as false.
    bool flag(const QString& name)
    {
        if (!m_options.has(name))
            return false;
        const QString text = m_options.value(name).trimmed().toUpper();
        if (text.isEmpty() || text == "S" || text == "1")
            return true;
        if (text == "N" || text == "0")
            return false;
        fail(QString("--%1: use S ou N").arg(name));
        return false;
    }

    // Only the first message is kept, because later errors are often consequences of the same
    // mistake.
    void fail(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = message;
    }
    const QString& error() const { return m_error; }

private:
    // This is a reference, so a PriceOptions must not outlive the Options it was built from.
    const repcli::Options& m_options;
    QString m_error;
};

int runPrice(const QStringList& args)
{
    const repcli::Options options(args);
    // `price` takes no positional words at all.
    if (!options.positional().isEmpty())
        return repcli::usageError(
            QString("argumento inesperado: %1\nuso:\n%2").arg(options.positional().first(), kPriceUsage));
    PriceOptions read(options);
    ItemPriceInput in;
    in.CodFat = options.value("codfat", "10000").trimmed();
    if (!IsValidCodFat(in.CodFat))
        read.fail(QString("--codfat: código de faturamento inválido \"%1\"").arg(in.CodFat));
    in.Quantidade = read.number("qtd", 1);
    in.ValorTabela = read.number("tabela", 0);
    in.ValorPromocao = read.number("promocao", 0);
    // The OS prices default to the NF values read just above, so tabela and promocao must be read
    // before these two lines.
    in.ValorTabelaOS = read.number("tabela-os", in.ValorTabela);
    in.ValorPromocaoOS = read.number("promocao-os", in.ValorPromocao);
    in.DescontoNF = read.cascade("desc-nf");
    in.DescontoOS = read.cascade("desc-os");
    in.DecimaisArred = read.decimals("decimais", 2);
    in.DescontoPromocao = read.flag("desconto-promocao");
    in.DescontoAvista = read.number("avista", 0);
    in.Embalagem = read.number("embalagem", 0);
    in.DecimaisQtde = read.decimals("decimais-qtde", 2);
    in.DecimaisPreco = read.decimals("decimais-preco", 4);
    in.DescontoAdicionalUF = read.number("adicional-uf", 0);
    // Every option has been read by now, and only the first error is reported.
    if (!read.error().isEmpty())
        return repcli::usageError(read.error());

    const ItemPriceResult r = CalculateItemPrice(in);
    repcli::out() << "QtdeNF=" << shortest(r.QtdeNF) << '\n'
                  << "VlrNF=" << shortest(r.VlrNF) << '\n'
                  << "QtdeOS=" << shortest(r.QtdeOS) << '\n'
                  << "VlrOS=" << shortest(r.VlrOS) << '\n'
                  << "VlrLiq=" << shortest(r.VlrLiq) << Qt::endl;
    return 0;
}

const char* const kProductsUsage = "  repcli products --db ARQUIVO [--state UF] [--customer CODIGO] "
                                   "[--branch N] [--search PALAVRAS] [--sql]";

// A text field on one line of the tab-separated output.
QString oneLine(QString text)
{
    // Tabs and line breaks become spaces so each product stays on one tab-separated line. For
    // example, "A\tB" becomes "A B".
    text.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ');
    return text;
}

QString numberField(const QVariant& value)
{
    // NULL prints as an empty field instead of 0, which keeps "no price" apart from a zero price.
    return value.isNull() ? QString() : shortest(value.toDouble());
}

// The current row of a statement being stepped; a column the query lacks reads as NULL.
class StatementRow : public ColumnValues
{
public:
    explicit StatementRow(const store::Statement& statement) : m_statement(statement) {}
    // This reads whatever row the statement is on, so its values change with each step and are
    // meaningful only after step() returns true.
    QVariant value(const QString& column) const override
    {
        return m_statement.hasColumn(column) ? m_statement.value(column) : QVariant();
    }

private:
    const store::Statement& m_statement;
};

int runProducts(const QStringList& args)
{
    const repcli::Options options(args);
    const QString file = options.value("db");
    // --db is required and no positional words are accepted.
    if (file.isEmpty() || !options.positional().isEmpty())
        return repcli::usageError(QString("uso:\n%1").arg(kProductsUsage));
    if (!QFileInfo(file).isFile())
        return repcli::usageError(QString("arquivo não encontrado: %1").arg(file));

    store::ProductQueryParams params;
    params.estado = options.value("state").trimmed().toUpper();
    params.cliente = options.value("customer").trimmed();
    // The code is kept as text in cliente and also as a number in idCliente. Text that is not
    // numeric stops with a usage error.
    if (!params.cliente.isEmpty()) {
        bool ok = false;
        params.idCliente = params.cliente.toDouble(&ok);
        if (!ok)
            return repcli::usageError(
                QString("--customer: código de cliente não numérico \"%1\"").arg(params.cliente));
    }
    if (options.has("branch")) {
        bool ok = false;
        params.idFilial = options.value("branch").toInt(&ok);
        if (!ok)
            return repcli::usageError(
                QString("--branch: filial inválida \"%1\"").arg(options.value("branch")));
    }
    store::QueryParts query = store::ProdutosQuery();
    query.addCondition(BuildWordsFilter("TB_PRODUTO.DESCRICAO_BUSCA", options.value("search")));
    // --sql prints the query text without opening the database, although the file must still
    // exist.
    if (options.has("sql")) {
        repcli::out() << query.text() << ';' << Qt::endl;
        return 0;
    }

    try {
        store::Database db = store::Database::open(file, store::Database::OpenMode::ReadOnly);
        const store::ProductFieldSettings settings = store::ReadProductFieldSettings(db);
        // Each row is written as it is read: the whole catalogue is never held.
        store::Statement statement = db.prepare(query.text());
        store::BindProductParams(statement, params);
        // One StatementRow serves every step, because it reads the statement's current row each
        // time.
        const StatementRow row(statement);
        QTextStream& out = repcli::out();
        out << "CODIGO\tDESCRICAO\tPRECO\tPRECO_NEGOCIADO\tLiquido\tLiquidoPromocao\tPercPreco\tInfEstoque\n";
        while (statement.step()) {
            const store::ProductDerived derived = store::DeriveProductFields(row, settings);
            out << oneLine(row.text("CODIGO")) << '\t' << oneLine(row.text("DESCRICAO")) << '\t'
                << numberField(row.value("PRECO")) << '\t' << numberField(row.value("PRECO_NEGOCIADO"))
                << '\t' << shortest(derived.Liquido) << '\t' << shortest(derived.LiquidoPromocao) << '\t'
                << (derived.PercPreco ? shortest(*derived.PercPreco) : QString()) << '\t'
                << derived.InfEstoque << '\n';
        }
        out.flush();
    } catch (const store::DbError& e) {
        repcli::err() << "repcli: erro ao ler os produtos: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

const repcli::Registration price{{"price", kPriceUsage, runPrice}};
const repcli::Registration products{{"products", kProductsUsage, runProducts}};

} // namespace
