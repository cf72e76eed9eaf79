// Usage:
//   product_query_bench --make-db FILE [--products N] [--no-original-index]
//   product_query_bench --once FILE [--search WORDS]     (one load, for /usr/bin/time -v)
//   REP_BENCH_DB=FILE product_query_bench [benchmark options]
#include "common/SqlText.h"
#include "store/ProductFields.h"
#include "store/ProductQueries.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>

using namespace store;

namespace {

// Twenty words, matching the pick(20) calls that build the descriptions.
const char* const kWords[] = {"FILTRO",   "OLEO",        "AR",        "COMBUSTIVEL", "PASTILHA",
                              "FREIO",    "AMORTECEDOR", "DIANTEIRO", "TRASEIRO",    "JUNTA",
                              "CABECOTE", "CORREIA",     "DENTADA",   "VELA",        "IGNICAO",
                              "BOMBA",    "AGUA",        "SENSOR",    "ROLAMENTO",   "RODA"};
// Ten vehicles, matching the pick(10) calls for the application and MONTADORA.
const char* const kVehicles[] = {"GOL",    "UNO", "PALIO", "CELTA", "CORSA",
                                 "FIESTA", "KA",  "ONIX",  "HB20",  "SANDERO"};
// Twenty-seven states. The protocol loop takes every second one, fourteen in all.
const char* const kStates[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                               "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                               "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
// Five classes. Each adds six columns to the TB_ESTADO insert.
const char* const kClasses[] = {"ATACADO_SIMPLES", "ATACADO", "FISICA", "VAREJO_SIMPLES", "VAREJO"};

// The customer the benchmark prices for: negotiated prices, own codes, state PR, branch 1.
const ProductQueryParams kCustomer{"PR", "12", 12, 1};
// Both words occur in the generated DESCRICAO_BUSCA texts: "FILTRO" from kWords in the
// description, "GOL" from kVehicles in the application.
const char* const kTwoWords = "FILTRO GOL";

// Zero-padded to six digits; for example, 42 gives "P000042".
QString code(int i)
{
    return QString("P%1").arg(i, 6, 10, QChar('0'));
}

// Removes any old file, creates the schema, and fills every table inside one transaction.
// Statistics are gathered after the commit.
void makeDatabase(const QString& path, int products, bool originalIndex)
{
    QFile::remove(path);
    CreateDatabase(path, kCurrentSchemaVersion);
    Database db = Database::open(path);
    Transaction tx(db);
    // With the fixed seed, the same product count always yields the same catalogue. pick(n)
    // returns a value from 0 to n - 1.
    std::mt19937 random(20240315);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };

    // Prepared once and rebound for each product. STATUS_PRODUTO, DESCONTOMX01, UNIDADE,
    // CALCULA_ST, BASEICMS, BASEICMSFIS and NEGOCIADO are literals shared by every row.
    Statement product = db.prepare(
        "INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, APLICACAO, ESTOQUE, ORIGINAL, PRECO, PROMOCAO, LIBERADO,"
        " STATUS_PRODUTO, SIMILAR, DESCONTO01, DESCONTO02, DESCONTO03, DESCONTOMX01, EMBALAGEM, FORNECEDOR, "
        "GRUPO,"
        " UNIDADE, DESCRICAO_RESUMIDA, DESCRICAO_BUSCA, ORIGEM, CLASFISCAL, CALCULA_ST, IPI, TIPO, BASEICMS,"
        " BASEICMSFIS, NEGOCIADO, MONTADORA) VALUES (:CODIGO, :DESCRICAO, :APLICACAO, :ESTOQUE, :ORIGINAL, "
        ":PRECO,"
        " :PROMOCAO, :LIBERADO, 'A', :SIMILAR, :D1, :D2, :D3, 30, :EMBALAGEM, :FORNECEDOR, :GRUPO, 'PC', "
        ":RESUMIDA,"
        " :BUSCA, :ORIGEM, :CLASFISCAL, 'S', :IPI, :TIPO, 100, 80, 'N', :MONTADORA)");
    Statement original =
        db.prepare("INSERT INTO TB_CODIGO_ORIGINAL (CODIGO, ORIGINAL) VALUES (:CODIGO, :ORIGINAL)");
    Statement stock = db.prepare("INSERT INTO TB_ESTOQUES_FILIAIS (CODIGO, FILIAL, ESTOQUE, PRECO) VALUES "
                                 "(:CODIGO, :FILIAL, :ESTOQUE, :PRECO)");
    Statement negotiated = db.prepare(
        "INSERT INTO TB_NEGOCIADO (CLIENTE, PRODUTO, VALOR, VALOR_OS) VALUES (:CLIENTE, :PRODUTO, :V, :V)");
    Statement conversion = db.prepare(
        "INSERT INTO TB_CONVCLIENTEPROD (IDCLIENTE, CODPROD, CODPRODCLIN) VALUES (12, :CODPROD, :CLIN)");

    for (int i = 1; i <= products; ++i) {
        // The trailing number i makes every description distinct; for example, "FILTRO OLEO 17".
        const QString description = QString("%1 %2 %3").arg(kWords[pick(20)], kWords[pick(20)]).arg(i);
        const QString application =
            QString("%1 %2 1.%3").arg(kVehicles[pick(10)], kVehicles[pick(10)]).arg(pick(9));
        // Prices run from 5.00 to 5 + 199999 / 100 = 2004.99.
        const double price = 5 + pick(200000) / 100.0;
        // About 1 product in 10 gets a promotion at 90% of the price, and about 1 in 20 gets
        // LIBERADO "N". SIMILAR groups four consecutive codes: i = 4 to 7 all give "G1". EMBALAGEM
        // is 1, 5 or 9. The short description is the first 80 characters of the search text.
        product.bind(":CODIGO", code(i))
            .bind(":DESCRICAO", description)
            .bind(":APLICACAO", application)
            .bind(":ESTOQUE", double(pick(120) - 10))
            .bind(":ORIGINAL", QString("OR%1").arg(i))
            .bind(":PRECO", price)
            .bind(":PROMOCAO", pick(10) == 0 ? price * 0.9 : 0.0)
            .bind(":LIBERADO", pick(20) == 0 ? "N" : "S")
            .bind(":SIMILAR", QString("G%1").arg(i / 4))
            .bind(":D1", double(pick(4) * 5))
            .bind(":D2", double(pick(3) * 2.5))
            .bind(":D3", double(pick(2)))
            .bind(":EMBALAGEM", double(1 + pick(3) * 4))
            .bind(":FORNECEDOR", QString("FORNECEDOR %1").arg(pick(60)))
            .bind(":GRUPO", QString("GRUPO %1").arg(pick(30)))
            .bind(":RESUMIDA", (description + ' ' + application).left(80))
            .bind(":BUSCA", description + ' ' + application)
            .bind(":ORIGEM", QString::number(pick(3)))
            .bind(":CLASFISCAL", QString("8421.%1").arg(pick(40)))
            .bind(":IPI", double(pick(3) * 5))
            .bind(":TIPO", QString("T%1").arg(pick(5)))
            .bind(":MONTADORA", kVehicles[pick(10)]);
        product.execute();
        // Two more original codes, "OR{i}-0" and "OR{i}-1", are added beside the product's own
        // ORIGINAL value "OR{i}".
        for (int k = 0; k < 2; ++k) {
            original.bind(":CODIGO", code(i)).bind(":ORIGINAL", QString("OR%1-%2").arg(i).arg(k));
            original.execute();
        }
        // Stock rows for branches 1 and 2, both at the product's price.
        for (int branch = 1; branch <= 2; ++branch) {
            stock.bind(":CODIGO", code(i))
                .bind(":FILIAL", branch)
                .bind(":ESTOQUE", double(pick(50)))
                .bind(":PRECO", price);
            stock.execute();
        }
        // Every 20th product gets a negotiated price at 95% for customer "12", the customer named
        // in kCustomer.
        if (i % 20 == 0) {
            negotiated.bind(":CLIENTE", "12").bind(":PRODUTO", code(i)).bind(":V", price * 0.95);
            negotiated.execute();
        }
        // Every third product gets a negotiated row at full price for a random customer from 100
        // to 499. This places rows of other customers in the same table.
        if (i % 3 == 0) {
            negotiated.bind(":CLIENTE", QString::number(100 + pick(400)))
                .bind(":PRODUTO", code(i))
                .bind(":V", price);
            negotiated.execute();
        }
        // Every 50th product gets the customer code "C{i}" for customer id 12.
        if (i % 50 == 0) {
            conversion.bind(":CODPROD", code(i)).bind(":CLIN", QString("C%1").arg(i));
            conversion.execute();
        }
    }

    // States for two branches, protocols for every tax key in half of the states.
    QStringList stateColumns{"SIGLA", "FILIAL"};
    // Columns and placeholders are built in the same order: SIGLA and FILIAL, then six families
    // for each of five classes. That makes 32 of each.
    QStringList stateMarks{":SIGLA", ":FILIAL"};
    for (const char* cls : kClasses)
        for (const char* family : {"ST_", "ICMS_", "ICMS_IMP_", "ICMS_INTERNO_", "IVA_", "IVA_IMP_"}) {
            stateColumns << QString(family) + cls;
            stateMarks << ':' + QString(family) + cls;
        }
    Statement state = db.prepare(
        QString("INSERT INTO TB_ESTADO (%1) VALUES (%2)").arg(stateColumns.join(','), stateMarks.join(',')));
    // 27 states × 2 branches = 54 rows. Every class gets the same rates.
    for (const char* uf : kStates)
        for (int branch = 1; branch <= 2; ++branch) {
            state.bind(":SIGLA", uf).bind(":FILIAL", branch);
            for (const char* cls : kClasses)
                state.bind(QString(":ST_") + cls, "S")
                    .bind(QString(":ICMS_") + cls, 12.0)
                    .bind(QString(":ICMS_IMP_") + cls, 4.0)
                    .bind(QString(":ICMS_INTERNO_") + cls, 18.0)
                    .bind(QString(":IVA_") + cls, 40.0)
                    .bind(QString(":IVA_IMP_") + cls, 50.0);
            state.execute();
        }
    Statement protocol = db.prepare("INSERT INTO TB_PROTOCOLOS (TIPO, CLASFISCAL, ORIGEM, UF, "
                                    "ST_ATACADO_SIMPLES, ST_ATACADO, ICMS_ATACADO,"
                                    " ICMS_INTERNO_ATACADO, IVA_ATACADO, ST_SEMPRE, FILIAL) VALUES (:TIPO, "
                                    ":CF, :ORIGEM, :UF, 'S', 'S', 7, 18,"
                                    " 50, 'N', 1)");
    // 5 types × 40 fiscal classes × 3 origins × 14 states = 8400 rows, all for branch 1. The types
    // T0 to T4, classes 8421.0 to 8421.39 and origins 0 to 2 are exactly the values products draw,
    // so every product's key has protocols in those fourteen states.
    for (int t = 0; t < 5; ++t)
        for (int cf = 0; cf < 40; ++cf)
            for (int origin = 0; origin < 3; ++origin)
                for (int s = 0; s < 27; s += 2) {
                    protocol.bind(":TIPO", QString("T%1").arg(t))
                        .bind(":CF", QString("8421.%1").arg(cf))
                        .bind(":ORIGEM", QString::number(origin))
                        .bind(":UF", kStates[s]);
                    protocol.execute();
                }
    // One company row and one user row.
    db.run(
        "INSERT INTO TB_EMPRESA (DECIMAISARRED, DESCONTOPROMOCAO, MOSTRAESTOQUEREAL) VALUES (2, 'N', 'N')");
    db.run("INSERT INTO TB_USUARIO (PERCPRECO) VALUES (10)");
    // The schema indexes the original codes; --no-original-index measures the query without it.
    if (!originalIndex)
        db.exec("DROP INDEX IF EXISTS IDX_CODIGO_ORIGINAL_CODIGO");
    // The commit comes before ANALYZE, so the statistics cover the complete data.
    tx.commit();
    db.exec("ANALYZE");
}

QString benchDatabase()
{
    // The benchmarks read the file named in REP_BENCH_DB, or a default file under /tmp when the
    // variable is unset or empty.
    const QByteArray path = qgetenv("REP_BENCH_DB");
    return path.isEmpty() ? QString("/tmp/rep_bench_products.frm") : QString::fromLocal8Bit(path);
}

QueryParts productQuery(const QString& search)
{
    // ProdutosQuery plus a words filter on DESCRICAO_BUSCA built from the search text.
    QueryParts query = ProdutosQuery();
    query.addCondition(BuildWordsFilter("TB_PRODUTO.DESCRICAO_BUSCA", search));
    return query;
}

void loadProducts(benchmark::State& state, const QString& search)
{
    // The database, settings and query are prepared before the loop, so only LoadProducts is
    // timed. The "rows" counter reports the size of the last result.
    Database db = Database::open(benchDatabase(), Database::OpenMode::ReadOnly);
    const ProductFieldSettings settings = ReadProductFieldSettings(db);
    const QueryParts query = productQuery(search);
    qint64 rows = 0;
    for (auto _ : state) {
        const ProductRows result = LoadProducts(db, query, kCustomer, settings);
        rows = result.size();
        benchmark::DoNotOptimize(result.derived.data());
    }
    state.counters["rows"] = double(rows);
}

// The engine and the copy into QVariant rows, without derived fields.
void fetchOnly(benchmark::State& state, const QString& search)
{
    Database db = Database::open(benchDatabase(), Database::OpenMode::ReadOnly);
    const QString sql = productQuery(search).text();
    for (auto _ : state) {
        // Preparing and binding sit inside the loop, so each iteration includes them along with
        // the fetch.
        Statement statement = db.prepare(sql);
        BindProductParams(statement, kCustomer);
        const Rows rows = statement.fetchAll();
        benchmark::DoNotOptimize(rows.rows.data());
    }
}

// The engine alone: every row stepped, no value read.
void stepOnly(benchmark::State& state, const QString& search)
{
    Database db = Database::open(benchDatabase(), Database::OpenMode::ReadOnly);
    const QString sql = productQuery(search).text();
    for (auto _ : state) {
        Statement statement = db.prepare(sql);
        BindProductParams(statement, kCustomer);
        int rows = 0;
        // Counts rows until step reports no more. The count is kept so the loop is not discarded.
        while (statement.step())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

// The derived fields alone, over rows already in memory.
void deriveOnly(benchmark::State& state)
{
    Database db = Database::open(benchDatabase(), Database::OpenMode::ReadOnly);
    const ProductFieldSettings settings = ReadProductFieldSettings(db);
    // The whole catalogue is loaded once without a filter. Only the derivation over every row is
    // timed, and the summed Liquido keeps the results in use.
    const ProductRows rows = LoadProducts(db, ProdutosQuery(), kCustomer, settings);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < rows.size(); ++i)
            sum += DeriveProductFields(TypedRowView<ProductDerived>(rows, i), settings).Liquido;
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

// Iterations fixes the count instead of letting the library choose: 3 for the full catalogue and
// the derivation, 5 for the two-word search. Results are shown in milliseconds.
BENCHMARK_CAPTURE(loadProducts, full, QString())->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(fetchOnly, full, QString())->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(stepOnly, full, QString())->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(loadProducts, two_words, QString(kTwoWords))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(fetchOnly, two_words, QString(kTwoWords))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(stepOnly, two_words, QString(kTwoWords))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(deriveOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == "--make-db") {
        // The default is 100000 products. If "--products" is the last argument, value() returns an
        // empty string, which toInt turns into 0.
        const int n =
            args.contains("--products") ? args.value(args.indexOf("--products") + 1).toInt() : 100000;
        makeDatabase(args[2], n, !args.contains("--no-original-index"));
        std::printf("%d produtos em %s\n", n, qPrintable(args[2]));
        return 0;
    }
    // Runs a single load, prints the row count, and exits without the benchmark library.
    if (args.size() >= 3 && args[1] == "--once") {
        Database db = Database::open(args[2], Database::OpenMode::ReadOnly);
        const QString search =
            args.contains("--search") ? args.value(args.indexOf("--search") + 1) : QString();
        const ProductRows rows =
            LoadProducts(db, productQuery(search), kCustomer, ReadProductFieldSettings(db));
        std::printf("%d linhas\n", rows.size());
        return 0;
    }
    // Any other invocation goes to the benchmark library. Initialize takes the options it
    // recognises from argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
