// Usage:
//   customer_search_bench --make-db FILE [--customers N]
//   customer_search_bench --sql WORDS        (the search's SQL, for the sqlite3 tool)
//   REP_BENCH_DB=FILE customer_search_bench [benchmark options]
#include "catalogue/CustomerSearch.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>

using namespace store;

namespace {

// Kinds and names are combined at random into each customer's RAZAO, so word searches find
// customers scattered through the file.
const char* const kKinds[] = {"AUTO PECAS", "MECANICA",      "CENTRO AUTOMOTIVO",
                              "RETIFICA",   "DISTRIBUIDORA", "COMERCIO DE PECAS"};
const char* const kNames[] = {"SILVA",    "SANTOS",  "OLIVEIRA",  "SOUZA",    "RODRIGUES",
                              "FERREIRA", "ALVES",   "PEREIRA",   "LIMA",     "GOMES",
                              "COSTA",    "RIBEIRO", "MARTINS",   "CARVALHO", "ALMEIDA",
                              "LOPES",    "SOARES",  "FERNANDES", "VIEIRA",   "BARBOSA"};
const char* const kCities[] = {"SAO PAULO", "CAMPINAS",     "CURITIBA",
                               "LONDRINA",  "PORTO ALEGRE", "BELO HORIZONTE"};
// This list runs parallel to kCities. MakeDatabase uses one index for both, so a customer's state
// always matches its city.
const char* const kStates[] = {"SP", "SP", "PR", "PR", "RS", "MG"};
// Used as the RAZAO filter in TwoWordSearch and in the --sql output.
const char* const kTwoWords = "AUTO SILVA";

// A fixed day, so the generated purchase and due dates and the searches built from it give the
// same results on every run.
QDate Today()
{
    return QDate(2026, 9, 15);
}

// Removes any earlier file and uses a fixed seed, so the same customer count writes the same rows.
// All inserts go in one transaction, committed at the end.
void MakeDatabase(const QString& path, int customers)
{
    QFile::remove(path);
    CreateDatabase(path, kCurrentSchemaVersion);
    Database db = Database::open(path);
    Transaction tx(db);
    std::mt19937 random(20260915);
    // Gives 0 to n - 1. For example, pick(6) indexes the six kinds or cities.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // User 12 matches the "00012-REPRESENTANTE" seller that about a third of the customers get
    // below.
    db.exec("INSERT INTO TB_USUARIO (CODIGO, NOME, SUPERVISOR) VALUES (12, 'REPRESENTANTE', 'N')");
    for (const char* uf : {"SP", "PR", "RS", "MG"})
        db.run("INSERT INTO TB_ESTADO (SIGLA, DESCONTO) VALUES (:S, 1)", {{":S", uf}});
    Statement customer = db.prepare(
        "INSERT INTO TB_CLIENTE (CODIGO, CNPJ, RAZAO, FANTASIA, CONTATO, ENDERECO, BAIRRO, CIDADE, ESTADO, "
        "CEP, "
        "TELEFONE1, EMAIL, ULTIMACOMPRA, ULTIMACOMPRABUSCA, VALOR, FISICAJURIDICA, VENDEDOR, LIMITE, "
        "CONCEITO, "
        "CLASSE, CALCULA_IMPOSTO, NUMERO_TABELA) VALUES (:C, :CNPJ, :R, :F, 'COMPRAS', 'RUA DAS ACACIAS, "
        "100', "
        "'CENTRO', :CID, :UF, '01310-100', '(11) 5555-0000', :E, :UC, :UCB, :V, 'Jurídica', :VEND, :L, :CON, "
        "'VAREJO', 'S', 1)");
    Statement title = db.prepare(
        "INSERT INTO TB_DOCUMENTOS_ABERTOS (NUMERO, EMISSAO, VENCIMENTO, VENCIMENTOBUSCA, VALOR, VENDEDOR, "
        "CODIGOCLIENTE, ATRASADO, CONTROLE) VALUES (:N, :EM, :VE, :VB, :V, :VEND, :C, :A, 1)");
    // Codes are the loop index zero-padded to six digits, for example 12345 gives "012345".
    for (int i = 1; i <= customers; ++i) {
        const QString code = QString("%1").arg(i, 6, 10, QChar('0'));
        // Example: "MECANICA SILVA SOUZA LTDA", whose FANTASIA below is its first two words,
        // "MECANICA SILVA". A two-word kind such as "CENTRO AUTOMOTIVO" gives the kind alone as
        // FANTASIA.
        const QString name =
            QString("%1 %2 %3 LTDA").arg(kKinds[pick(6)], kNames[pick(20)], kNames[pick(20)]);
        const int city = pick(6);
        // The last purchase falls 0 to 399 days before Today. ULTIMACOMPRA holds it as dd/MM/yyyy
        // and ULTIMACOMPRABUSCA as yyyyMMdd.
        const QDate bought = Today().addDays(-pick(400));
        const QString seller = pick(3) == 0 ? "00012-REPRESENTANTE" : "00013-OUTRO";
        // The CNPJ is built from the index. Example: i = 12345 gives 10 + 12345 % 89 = 73, then
        // 345, then 12345 / 1000 % 1000 = 12 padded to "012", then 45, so "73.345.012/0001-45".
        // VALOR runs from 0.00 to 4999.99, LIMITE from 1000 to 50000, and CONCEITO is "N" for
        // about one customer in 30.
        customer.bind(":C", code)
            .bind(":CNPJ", QString("%1.%2.%3/0001-%4")
                               .arg(10 + i % 89)
                               .arg(i % 1000, 3, 10, QChar('0'))
                               .arg(i / 1000 % 1000, 3, 10, QChar('0'))
                               .arg(i % 100, 2, 10, QChar('0')))
            .bind(":R", name)
            .bind(":F", name.section(' ', 0, 1))
            .bind(":CID", kCities[city])
            .bind(":UF", kStates[city])
            .bind(":E", QString("compras%1@exemplo.com.br").arg(i))
            .bind(":UC", bought.toString("dd/MM/yyyy"))
            .bind(":UCB", bought.toString("yyyyMMdd"))
            .bind(":V", double(pick(500000)) / 100)
            .bind(":VEND", seller)
            .bind(":L", double(1000 * (1 + pick(50))))
            .bind(":CON", pick(30) == 0 ? "N" : "A");
        customer.execute();
        const int titles = pick(6); // 0..5, 2.5 on average
        for (int t = 0; t < titles; ++t) {
            // Due dates fall from 60 days before Today to 59 days after. Each title is issued 30
            // days before it is due and is marked ATRASADO only when it is due before Today. Half
            // the titles go to seller 12 whatever the customer's seller is.
            const QDate due = Today().addDays(pick(120) - 60);
            title.bind(":N", QString("NF%1-%2").arg(i).arg(t + 1))
                .bind(":EM", due.addDays(-30).toString("dd/MM/yyyy"))
                .bind(":VE", due.toString("dd/MM/yyyy"))
                .bind(":VB", due.toString("yyyyMMdd"))
                .bind(":V", double(pick(300000)) / 100)
                .bind(":VEND", pick(2) == 0 ? "00012-REPRESENTANTE" : seller)
                .bind(":C", code)
                .bind(":A", due < Today() ? "S" : "N");
            title.execute();
        }
    }
    tx.commit();
}

// Rebuilt on every call, so reading the seller restriction is part of each timed iteration.
CustomerSearch TwoWordSearch(Database& db)
{
    CustomerFilters filters;
    filters.razao = kTwoWords;
    return BuildCustomerSearch(filters, ReadSellerRestriction(db), Today());
}

QString BenchDatabase()
{
    return qEnvironmentVariable("REP_BENCH_DB", "/tmp/rep_bench_customers.frm");
}

// From the typed words to the filled in-memory list the window shows.
void BM_CustomerSearchTwoWords(benchmark::State& state)
{
    // The database is opened read-only once, outside the timed loop. Only building the search and
    // loading the list are measured.
    Database db = Database::open(BenchDatabase(), Database::OpenMode::ReadOnly);
    size_t rows = 0;
    for (auto _ : state) {
        const std::vector<CustomerListRow> list = LoadCustomerList(db, TwoWordSearch(db).query);
        rows = list.size();
        // Keeps the compiler from dropping the loaded list. The "rows" counter reports the size
        // from the last iteration.
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_CustomerSearchTwoWords)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Every customer, as the search without any filter.
void BM_CustomerSearchAll(benchmark::State& state)
{
    Database db = Database::open(BenchDatabase(), Database::OpenMode::ReadOnly);
    size_t rows = 0;
    for (auto _ : state) {
        const std::vector<CustomerListRow> list =
            LoadCustomerList(db, BuildCustomerSearch({}, ReadSellerRestriction(db), Today()).query);
        rows = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_CustomerSearchAll)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // --make-db takes the file from the next argument. --customers counts only when a value
    // follows it, and otherwise the default is 20000 customers.
    if (args.size() >= 3 && args[1] == "--make-db") {
        const int at = int(args.indexOf("--customers"));
        const int customers = at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : 20000;
        MakeDatabase(args[2], customers);
        std::printf("%d customers written to %s\n", customers, qPrintable(args[2]));
        return 0;
    }
    if (args.size() >= 2 && args[1] == "--sql") {
        // Prints the two-word search as built against the REP_BENCH_DB database, with ";" added so
        // the sqlite3 tool can run it.
        Database db = Database::open(BenchDatabase(), Database::OpenMode::ReadOnly);
        std::printf("%s;\n", qPrintable(TwoWordSearch(db).query.text()));
        return 0;
    }
    // Any other command line goes to Google Benchmark, which takes its own flags from argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
