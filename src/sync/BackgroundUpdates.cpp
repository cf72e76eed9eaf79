/*
 * Runs the picture update and the open-orders report as plain functions on a worker's own database
 * connection. AtualizaImagens connects and refreshes the advertising set. It then asks the server
 * for the list of picture archives, empties TB_ARQUIVO_IMAGENS when asked to, and applies and
 * records each archive that has no row yet, reporting progress and checking for a stop request
 * between archives. ReportOpenOrders reads the pending TB_PEDIDOSABERTO rows and sends them with
 * PedidosAbertoJSON. It then passes the server's answer to MarkOpenOrdersReported, which marks
 * only the rows still unchanged since they were read.
 */
#include "sync/BackgroundUpdates.h"

#include "common/AppContext.h"
#include "common/Files.h"
#include "common/Platform.h"
#include "server/LocalDataSet.h"
#include "server/RestCall.h"
#include "server/TClientModule.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBackground, "rep.sync.background")

namespace datasync {

namespace {

const QString kAdvertisingArchive = QStringLiteral("imagens_fundorep.zip");
// IsApplied and ApplyArchive both cut a name to this length. Two archive names that share their
// first 50 characters therefore count as one archive.
constexpr int kStoredNameLength = 50; // TB_ARQUIVO_IMAGENS.NOME keeps this much of a name

void Report(const BackgroundProgress& progress, int done, int total)
{
    // A progress callback is optional; an empty std::function is skipped.
    if (progress)
        progress(done, total);
}

// The advertising set replaces the previous one only when it could be downloaded.
void UpdateAdvertising(const QString& baseUrl, const QString& caFile, const AppContext& app)
{
    const QDir images(app.ImagesDir);
    const QString archive = images.filePath(kAdvertisingArchive);
    // The old set is removed only after the new archive downloaded. That means links.ini, plus
    // fundo_principal1 to fundo_principal10 with the image extension, plus links1.ini to
    // links10.ini. Only then is the archive unpacked over the folder.
    if (DownloadFile(baseUrl + kAdvertisingArchive, archive, nullptr, caFile)) {
        QFile::remove(images.filePath(QStringLiteral("links.ini")));
        for (int i = 1; i <= 10; ++i) {
            QFile::remove(
                images.filePath(QStringLiteral("fundo_principal%1%2").arg(i).arg(app.ImageExtension)));
            QFile::remove(images.filePath(QStringLiteral("links%1.ini").arg(i)));
        }
        QString error;
        if (!UnzipFile(archive, app.ImagesDir, &error))
            qCWarning(lcBackground) << "imagens de fundo não aplicadas:" << error;
    }
    // The archive is removed on every path, including a partial download.
    QFile::remove(archive);
}

bool IsApplied(store::Database& db, const QString& name)
{
    return db
        .scalar(QStringLiteral("SELECT 1 FROM TB_ARQUIVO_IMAGENS WHERE NOME = :NOME"),
                {{QStringLiteral(":NOME"), name.left(kStoredNameLength)}})
        .isValid();
}

// Downloads and unpacks one archive; records it only when both worked.
void ApplyArchive(store::Database& db, const QString& baseUrl, const QString& caFile, const AppContext& app,
                  const QString& name)
{
    const QString archive = QDir(app.ImagesDir).filePath(name);
    QString error;
    // The row is inserted only when both the download and the unpack worked. An archive that
    // failed has no row and is tried again on the next run.
    if (!DownloadFile(baseUrl + name, archive, nullptr, caFile))
        qCWarning(lcBackground) << "arquivo de imagens não baixado:" << name;
    else if (!UnzipFile(archive, app.ImagesDir, &error))
        qCWarning(lcBackground) << "arquivo de imagens não aplicado:" << name << error;
    else
        db.run(QStringLiteral("INSERT INTO TB_ARQUIVO_IMAGENS (NOME) VALUES (:NOME)"),
               {{QStringLiteral(":NOME"), name.left(kStoredNameLength)}});
    QFile::remove(archive);
}

} // namespace

QString PictureBaseUrl(const TClientModule& server)
{
    const RestConnection connection = server.connection();
    // The address is the connection's host and port followed by "/files/". The archive name is
    // appended to it directly.
    return ServerAddress(connection.host, connection.port) + QStringLiteral("/files/");
}

QString AtualizaImagens(store::Database& db, TClientModule& server, AppContext& app, bool todos,
                        const BackgroundProgress& progress, QString baseUrl,
                        const std::function<bool()>& stopRequested)
{
    QDir().mkpath(app.ImagesDir);
    // Without a connection the run stops before anything is downloaded, the advertising set
    // included.
    if (!server.Connect(app.PreferredServer))
        return QStringLiteral("Falha na conexão ao servidor. Tente novamente");
    if (baseUrl.isEmpty())
        baseUrl = PictureBaseUrl(server);
    // The certificate authority of the connection is used for every download of this run.
    const QString caFile = server.connection().caFile;
    UpdateAdvertising(baseUrl, caFile, app);
    try {
        const DataSetContainer answer =
            server.GetSMClient().AtualizaImagensJSON(app.SellerCode, app.SystemType.NomeLongo);
        const DataSet& archives = RequireSingle(answer);
        const int names = archives.columnIndex(u"NOME_ARQUIVO");
        // One step is added for the optional emptying. The reports are 0 at the start, 1 after the
        // emptying, and row r reports r + 2. With 3 archives the total is 4 and the reports are 0,
        // 1, 2, 3, 4.
        const int total = int(archives.rowCount()) + 1;
        Report(progress, 0, total);
        if (todos) {
            store::Transaction transaction(db);
            // sqlite_sequence is reset along with the rows, in one transaction. After this no
            // archive has a row, so every listed archive is applied again.
            db.exec(QStringLiteral("DELETE FROM TB_ARQUIVO_IMAGENS; update sqlite_sequence set SEQ=0 where "
                                   "NAME='TB_ARQUIVO_IMAGENS';"));
            transaction.commit();
        }
        Report(progress, 1, total);
        for (qsizetype row = 0; row < archives.rowCount(); ++row) {
            // The stop request is checked only between archives. A stop returns an empty text, and
            // the archives already recorded stay recorded.
            if (stopRequested && stopRequested())
                return {};
            const QString name = archives.field(row, names).asString().trimmed();
            // A blank name or one that IsPlainFileName rejects is skipped, but it still advances
            // the progress.
            if (!name.isEmpty() && IsPlainFileName(name) && !IsApplied(db, name))
                ApplyArchive(db, baseUrl, caFile, app, name);
            Report(progress, int(row) + 2, total);
            // Connectivity is checked after each archive, so a lost connection ends the run with
            // its message and leaves the rest for later.
            if (!IsInternetConnected())
                return QStringLiteral("Falha na conexão com a internet.");
        }
    } catch (const std::exception& error) {
        return QStringLiteral("Erro na importação das imagens") + QString::fromUtf8(error.what());
    }
    return {};
}

bool HasPendingOpenOrders(store::Database& db)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM TB_PEDIDOSABERTO WHERE ENVIADO = 'N' LIMIT 1")).isValid();
}

DataSet PendingOpenOrders(store::Database& db)
{
    return LocalDataSet(
        db, QStringLiteral("PedidosAberto"),
        QStringLiteral("SELECT IDPEDIDO, IDINTERNO, CODIGOCLIENTE, NOMECLIENTE, TIPOATUALIZACAO, "
                       "VALORPEDIDO FROM TB_PEDIDOSABERTO WHERE ENVIADO = 'N' ORDER BY IDPEDIDO"));
}

int MarkOpenOrdersReported(store::Database& db, const DataSet& sent, const DataSet& answer)
{
    // sent is keyed by IDPEDIDO. If an id occurs twice, QHash::insert keeps the last row.
    QHash<qint64, qsizetype> sentRows;
    const int sentId = sent.columnIndex(u"IDPEDIDO");
    for (qsizetype row = 0; row < sent.rowCount(); ++row)
        sentRows.insert(sent.field(row, sentId).asInt64(), row);
    const int answerId = answer.columnIndex(u"IDPEDIDO");
    const int internal = answer.columnIndex(u"IDINTERNO");
    store::Transaction transaction(db);
    // The statement is prepared once for all rows. IS compares NULL with NULL as equal, so a row
    // whose fields were NULL when sent still matches. The ENVIADO = 'N' guard keeps a row already
    // marked from being marked twice.
    store::Statement mark = db.prepare(QStringLiteral(
        "UPDATE TB_PEDIDOSABERTO SET ENVIADO = 'S', IDINTERNO = :INTERNO WHERE IDPEDIDO = :ID AND ENVIADO = "
        "'N' "
        "AND TIPOATUALIZACAO IS :TIPO AND VALORPEDIDO IS :VALOR AND CODIGOCLIENTE IS :CLIENTE"));
    int marked = 0;
    for (qsizetype row = 0; row < answer.rowCount(); ++row) {
        const qint64 id = answer.field(row, answerId).asInt64();
        const qint64 internalId = answer.field(row, internal).asInt64();
        const auto it = sentRows.constFind(id);
        // Answer rows without a positive internal id, or with an id that was not sent, are
        // ignored.
        if (internalId <= 0 || it == sentRows.constEnd())
            continue;
        const FieldRef kind = sent.field(*it, u"TIPOATUALIZACAO");
        const FieldRef value = sent.field(*it, u"VALORPEDIDO");
        const FieldRef customer = sent.field(*it, u"CODIGOCLIENTE");
        mark.bind(QStringLiteral(":INTERNO"), internalId).bind(QStringLiteral(":ID"), id);
        mark.bind(QStringLiteral(":TIPO"), kind.value());
        mark.bind(QStringLiteral(":VALOR"), value.value());
        mark.bind(QStringLiteral(":CLIENTE"), customer.value());
        mark.execute();
        // changes() is 0 when the row was edited after it was read, so marked counts only the rows
        // really updated.
        marked += db.changes();
    }
    transaction.commit();
    return marked;
}

bool ReportOpenOrders(store::Database& db, TClientModule& server, AppContext& app,
                      const BackgroundProgress& progress)
{
    try {
        if (!server.Connect(app.PreferredServer))
            return false;
        DataSetContainer pending;
        pending.add(PendingOpenOrders(db));
        // With nothing pending the function returns true without calling the server.
        if (pending.at(0).isEmpty())
            return true;
        const QJsonObject parameters{{QStringLiteral("TIPO"), app.SystemType.NomeLongo},
                                     {QStringLiteral("CODIGO"), app.SellerCode}};
        const DataSetContainer answer = server.GetSMClient().PedidosAbertoJSON(parameters, pending);
        const DataSet& confirmed = RequireSingle(answer);
        // Progress is reported only twice: 0 before marking and the total after it.
        Report(progress, 0, int(confirmed.rowCount()) + 1);
        const int marked = MarkOpenOrdersReported(db, pending.at(0), confirmed);
        Report(progress, int(confirmed.rowCount()) + 1, int(confirmed.rowCount()) + 1);
        qCInfo(lcBackground) << "pedidos em aberto informados:" << marked;
        return true;
    } catch (const std::exception& error) {
        qCWarning(lcBackground) << "relatório de pedidos em aberto não enviado:" << error.what();
        return false;
    }
}

} // namespace datasync
