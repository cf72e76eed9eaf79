// The reference SalesServer: the distributor's server that the program calls, with its own SQLite
// database and a demo seed, for running, showing and testing the program on one machine.
#include "DemoFiles.h"
#include "DemoSeed.h"
#include "HttpServer.h"
#include "ServerClock.h"
#include "ServerOptions.h"
#include "ServerSchema.h"
#include "store/Database.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

using namespace salesserver;

int main(int argc, char** argv)
{
    // Pictures and PDFs are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable is set before QGuiApplication is built, because the application reads
    // it when it is created.
    QGuiApplication app(argc, argv);

    ServerOptions options;
    // The program name is dropped. Any message, the usage text for --help included, goes to stderr
    // with exit code 2.
    const QString problem = ParseServerOptions(app.arguments().mid(1), &options);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        return 2;
    }
    // Without --now the clock is the default one. The --now text was already checked valid during
    // parsing.
    const ServerClock clock =
        options.now.isEmpty() ? ServerClock() : ServerClock(ServerClock::ParseCommandLine(options.now));

    try {
        // Create mode plus the schema step give a fresh file its tables before the emptiness check
        // below.
        store::Database db = store::Database::open(options.databasePath, store::Database::OpenMode::Create);
        CreateServerSchema(db);
        if (options.seed == QLatin1String("demo")) {
            // A seed only goes into an empty database. A filled one is kept, and the seed name
            // stored in EMPRESA is printed.
            if (IsServerDatabaseEmpty(db)) {
                QElapsedTimer timer;
                timer.start();
                // The demo data is dated from the clock's now, so with --now it follows that fixed
                // time.
                const SeedSummary s = SeedDemoData(db, options.scale, clock.now());
                std::printf(
                    "dados de demonstração (escala %d): %d vendedores, %d clientes, %d produtos, %d pedidos "
                    "em %lld ms\n",
                    options.scale, s.sellers, s.customers, s.products, s.orders, timer.elapsed());
            } else {
                std::printf(
                    "o banco %s já tem dados (semente \"%s\"): mantidos\n",
                    qUtf8Printable(options.databasePath),
                    qUtf8Printable(db.scalar(QStringLiteral("SELECT SEMENTE FROM EMPRESA")).toString()));
            }
        } else if (IsServerDatabaseEmpty(db)) {
            std::printf("aviso: o banco %s está vazio; use --seed demo para os dados de demonstração\n",
                        qUtf8Printable(options.databasePath));
        }
    } catch (const store::DbError& e) {
        // A database error ends the program with code 1, before the HTTP server starts.
        std::fprintf(stderr, "Erro no banco de dados %s: %s\n", qUtf8Printable(options.databasePath),
                     e.what());
        return 1;
    }
    // stdout is flushed before the server takes over the process, so the seed report appears at
    // once.
    std::fflush(stdout);

    // The database path is handed on made absolute.
    FileStore files(options.filesPath, QFileInfo(options.databasePath).absoluteFilePath());
    // The program's exit code is whatever RunHttpServer returns.
    return RunHttpServer(options, clock, files);
}
