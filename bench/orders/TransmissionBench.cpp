// Order transmission of one large order against a running reference server: the packing of the
// sent container, the size of the request, the call alone (RecebePedidoJSON) and the whole
// worker run (TransmitePedido: server check, currency check, repricing and totals, send, local
// mark, connection log). Each send goes out for a fresh copy of the order, so the server stores a
// new order every time instead of answering from its deduplication.
// Usage: order_transmission_bench --app-dir DIR --order ID [--runs 15]
// DIR is a synchronised program folder (DADOS.FRM, Servidor.ini); run-transmission-bench.sh
// makes one.
#include "BenchTiming.h"
#include "common/AppContext.h"
#include "common/Platform.h"
#include "orders/OrderStore.h"
#include "orders/OrderTransmission.h"
#include "server/RestCall.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "server/TSMClient.h"
#include "store/Settings.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

QString option(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const int i = int(args.indexOf(name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    const QString dir = option(args, "--app-dir");
    const qint64 source = option(args, "--order").toLongLong();
    const int runs = std::max(1, option(args, "--runs", "15").toInt());
    if (dir.isEmpty() || source <= 0)
        return fail("usage: order_transmission_bench --app-dir DIR --order ID [--runs 15]");

    AppContext app;
    app.SetAppDir(dir);
    store::Database db = store::Database::open(app.DatabasePath());
    const store::UserRow user = store::ReadUserRow(db);
    if (!user.exists)
        return fail("no user in the database");
    store::ApplyUserRow(user, app);
    app.ComputerName = ReadComputerName();
    TClientModule server(LoadServerEndpoints(dir));
    if (!server.Connect(app.PreferredServer))
        return fail("the server does not answer");

    const int lines =
        db.scalar("SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", source}}).toInt();
    // Fresh copies of the order: one per call and one per whole run.
    const orders::OrderSettings settings = orders::ReadOrderSettings(db);
    std::vector<qint64> copies;
    for (int i = 0; i < 2 * runs; ++i) {
        const orders::CopyResult copy = orders::CopyOrder(db, source, settings, QDate::currentDate());
        if (copy.refusal || copy.id <= 0)
            return fail("the order could not be copied: " +
                        (copy.refusal ? copy.refusal->message : QString()));
        copies.push_back(copy.id);
    }

    Times packing;
    DataSetContainer container;
    for (int i = 0; i < runs; ++i) {
        const Stopwatch watch;
        container = orders::BuildOrderContainer(db, source);
        packing.add(watch);
    }
    const QString station = app.ComputerName;
    const QString origin = QString::fromLatin1(orders::kOrderOrigin);
    const RestRequest request =
        BuildRestRequest(server.connection(), TsmMethodDecl(TsmMethod::RecebePedidoJSON),
                         {app.SellerCode, station, origin, static_cast<const DataSetContainer*>(&container)});

    Times call;
    const TSMClient client = server.GetSMClient();
    for (int i = 0; i < runs; ++i) {
        const DataSetContainer sent = orders::BuildOrderContainer(db, copies[size_t(i)]);
        const Stopwatch watch;
        const qint64 number = client.RecebePedidoJSON(app.SellerCode, station, origin, sent);
        call.add(watch);
        if (number <= 0)
            return fail("the server refused the order");
    }

    Times whole;
    for (int i = runs; i < 2 * runs; ++i) {
        const Stopwatch watch;
        const orders::TransmissionOutcome outcome =
            orders::TransmitePedido(db, server, app, copies[size_t(i)], QDate::currentDate());
        whole.add(watch);
        if (!outcome.transmitted())
            return fail("not transmitted: " + outcome.message());
    }

    std::printf("order %lld: %d lines; %d copies sent\n", source, lines, 2 * runs);
    std::printf("request of RecebePedidoJSON: body %lld bytes (%.1f kB, %.0f bytes a line), URL %lld bytes\n",
                qint64(request.body.size()), double(request.body.size()) / 1024.0,
                double(request.body.size()) / std::max(lines, 1), qint64(request.url.size()));
    PrintTimes("packing: BuildOrderContainer (header and lines read, container built)", packing);
    PrintTimes("the call alone: RecebePedidoJSON on loopback (request encoded, sent, stored, answered)",
               call);
    PrintTimes("the whole worker run: TransmitePedido (check, currency, repricing, send, mark, log)", whole);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of the client: %ld kB\n", usage.ru_maxrss);
    return 0;
}
