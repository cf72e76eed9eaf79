#pragma once

// The main window's two background tasks as plain functions run on a worker: the picture update
// (advertising set and product picture archives into ImagesDir) and the open-orders report (the
// locally stored orders the SalesServer has not seen yet). Each opens nothing of the UI thread:
// the caller gives the worker's own database connection and a copy of the context.
//
//   AppContext app = App();
//   store::Database db = store::Database::open(app.DatabasePath());
//   const QString result = AtualizaImagens(db, server, app, /*todos*/ false);  // empty: success

#include "server/DataSetContainer.h"
#include "store/Database.h"

#include <QString>
#include <functional>

struct AppContext;
class TClientModule;

namespace datasync {

// Progress of a run: (done, total).
using BackgroundProgress = std::function<void(int done, int total)>;

// Where the picture archives are served: the file area of the endpoint the connection uses.
QString PictureBaseUrl(const TClientModule& server);

// AtualizaImagens: the advertising set, then every listed archive without a row in
// TB_ARQUIVO_IMAGENS (all of them after emptying it when `todos`), each downloaded, unpacked with
// the safe unzip and recorded (its first 50 characters) only once completely applied. Returns an
// empty text on success, else the failure shown to the user. `baseUrl` empty takes
// PictureBaseUrl(server). When `stopRequested` answers true between two archives the run ends
// there (the rest waits for the next run) with an empty text.
QString AtualizaImagens(store::Database& db, TClientModule& server, AppContext& app, bool todos,
                        const BackgroundProgress& progress = {}, QString baseUrl = {},
                        const std::function<bool()>& stopRequested = {});

// True when some TB_PEDIDOSABERTO row is still to report.
bool HasPendingOpenOrders(store::Database& db);

// The rows of TB_PEDIDOSABERTO still to report (ENVIADO = 'N'), as they are sent.
DataSet PendingOpenOrders(store::Database& db);

// Marks the rows the server confirmed (IDINTERNO > 0) as reported, each only if it is still as it
// was sent: a row changed meanwhile (cancelled, deleted, transmitted) stays pending for the next
// report. One transaction; returns the rows marked.
int MarkOpenOrdersReported(store::Database& db, const DataSet& sent, const DataSet& answer);

// TAtualizaPedidosAberto: connects, sends the pending rows with PedidosAbertoJSON and marks what
// the server confirmed. False on any failure (the rows stay pending); never throws.
bool ReportOpenOrders(store::Database& db, TClientModule& server, AppContext& app,
                      const BackgroundProgress& progress = {});

} // namespace datasync
