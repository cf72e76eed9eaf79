#include "HttpServer.h"

#include "CepService.h"
#include "DemoFiles.h"
#include "ServerMethods.h"
#include "server/DownloadFields.h"
#include "server/ServerError.h"
#include "store/Database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <thread>

namespace salesserver {

namespace {

QByteArray ErrorBody(const QString& message)
{
    QByteArray body("{\"error\":");
    body += JsonText(message);
    body += '}';
    return body;
}

HttpAnswer Error(int status, const QString& message, const QString& what)
{
    return {status, "application/json", ErrorBody(message), what};
}

QByteArray ResultBody(const ResultElements& elements)
{
    QByteArray body("{\"result\":[");
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            body += ',';
        body += elements[i];
    }
    body += "]}";
    return body;
}

QString StripQuotes(QString name)
{
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return name;
}

store::Database OpenDatabase(const QString& path)
{
    store::Database db = store::Database::open(path, store::Database::OpenMode::ReadWrite);
    db.setBusyTimeout(30000);
    return db;
}

std::mutex g_logMutex;

void LogLine(const QString& line)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

QStringList SplitTarget(const QByteArray& target)
{
    QByteArray path = target;
    const int query = int(path.indexOf('?'));
    if (query >= 0)
        path.truncate(query);
    QList<QByteArray> raw = path.split('/');
    if (!raw.isEmpty() && raw.first().isEmpty())
        raw.removeFirst();
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    QStringList segments;
    for (const QByteArray& segment : raw)
        segments << QString::fromUtf8(QByteArray::fromPercentEncoding(segment));
    return segments;
}

RequestDispatcher::RequestDispatcher(const ServerOptions& options, const ServerClock& clock, FileStore& files)
    : m_options(options), m_clock(clock), m_files(files)
{
}

bool RequestDispatcher::authorized(const QByteArray& authorization) const
{
    const QByteArray expected =
        "Basic " + (m_options.user + QLatin1Char(':') + m_options.password).toUtf8().toBase64();
    return authorization.trimmed() == expected;
}

HttpAnswer RequestDispatcher::handle(const QString& verb, const QByteArray& target,
                                     const QByteArray& authorization, const QByteArray& body,
                                     const QString& remoteAddress)
{
    const QStringList segments = SplitTarget(target);
    // The file server and the address echo are public, as the program downloads them without credentials.
    if (verb == QLatin1String("GET") && segments.size() == 1 && segments[0] == QLatin1String("ip"))
        return {200, "text/plain; charset=utf-8", remoteAddress.toUtf8(), QStringLiteral("/ip")};
    if (verb == QLatin1String("GET") && segments.size() == 2 && segments[0] == QLatin1String("files")) {
        const QString path = m_files.filePath(segments[1]);
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            return Error(404, QStringLiteral("Arquivo não encontrado: %1").arg(segments[1]), segments[1]);
        return {200, "application/octet-stream", file.readAll(), QStringLiteral("/files/") + segments[1]};
    }
    if (IsCepServicePath(segments))
        return AnswerCepLookup(verb, body, m_options);
    if (!authorized(authorization))
        return Error(401, QStringLiteral("Usuário ou senha do servidor inválidos."),
                     QString::fromUtf8(target));
    if (segments.size() >= 4 && segments[0] == QLatin1String("datasnap") &&
        segments[1] == QLatin1String("rest")) {
        const QString module = segments[2];
        const QString name = StripQuotes(segments[3]);
        if (module == QLatin1String("DSAdmin") && name == QLatin1String("GetPlatformName"))
            return {200, "application/json",
                    ResultBody({JsonText(QStringLiteral("SalesServer de referência"))}), name};
        if (module == QLatin1String("TSM"))
            return handleMethod(verb, name, segments.mid(4), body, remoteAddress);
        return Error(404, QStringLiteral("Módulo desconhecido: %1").arg(module), name);
    }
    if (segments.size() >= 2 && segments[0] == QLatin1String("admin"))
        return handleAdmin(verb, segments.mid(1), body);
    return Error(404, QStringLiteral("Endereço desconhecido: %1").arg(QString::fromUtf8(target)),
                 QString::fromUtf8(target));
}

HttpAnswer RequestDispatcher::handleMethod(const QString& verb, const QString& name,
                                           const QStringList& params, const QByteArray& body,
                                           const QString& remoteAddress)
{
    const ServerMethod* method = FindServerMethod(name);
    if (!method)
        return Error(404, QStringLiteral("Método desconhecido: %1").arg(name), name);
    if (method->post != (verb == QLatin1String("POST")))
        return Error(405, QStringLiteral("O método %1 requer %2.").arg(name, method->post ? "POST" : "GET"),
                     name);
    if (const int delay = m_options.delays.value(name, 0); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (const int status = m_options.failures.value(name, 0); status > 0)
        return Error(status, QStringLiteral("Falha simulada em %1.").arg(name), name);
    try {
        store::Database db = OpenDatabase(m_options.databasePath);
        CallContext call{params, body, db, m_clock, m_options, m_files, remoteAddress};
        HttpAnswer answer{200, "application/json", {}, name};
        if (method->streamed) {
            const StreamedResult result = method->streamed(call);
            answer.stream = StreamAnswer(std::move(db), name, result, m_options);
        } else {
            answer.body = ResultBody(method->handler(call));
        }
        // A late answer: the method's work is done and committed, its answer is held back.
        if (const int late = m_options.lateAnswers.value(name, 0); late > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(late));
        return answer;
    } catch (const MethodError& e) {
        return Error(e.status(), e.message(), name);
    } catch (const ServerError& e) {
        return Error(400, e.message(), name);
    } catch (const store::DbError& e) {
        return Error(500, QStringLiteral("Erro no banco de dados do servidor: %1").arg(e.message()), name);
    } catch (const std::exception& e) {
        return Error(500, QString::fromUtf8(e.what()), name);
    }
}

// Support routes that change the server's data, as the distributor's back office would:
//   POST   /admin/produto/CODIGO   {"PR_PRECO": 10.5, ...}  changes listed product fields
//   DELETE /admin/produto/CODIGO                           deletes the product (an EXCLUIR row)
//   POST   /admin/resposta/VENDEDOR/IDINTERNO {"OBSERVACOES": "...", "USUARIO_RETORNO": "..."}
HttpAnswer RequestDispatcher::handleAdmin(const QString& verb, const QStringList& segments,
                                          const QByteArray& body)
{
    const QString what = QStringLiteral("admin/") + segments.join(QLatin1Char('/'));
    try {
        store::Database db = OpenDatabase(m_options.databasePath);
        const QJsonObject values = QJsonDocument::fromJson(body).object();
        const qint64 now = m_clock.nowMs();
        if (segments[0] == QLatin1String("produto") && segments.size() == 2) {
            const store::Params key{{QStringLiteral(":P"), segments[1]}, {QStringLiteral(":AGORA"), now}};
            if (verb == QLatin1String("DELETE")) {
                if (db.run(QStringLiteral(
                               "UPDATE PRODUTO SET EXCLUIDO = 1, ALTERACAO = :AGORA WHERE PR_CODPRO = :P "
                               "AND EXCLUIDO = 0"),
                           key) == 0)
                    return Error(404, QStringLiteral("Produto não encontrado: %1").arg(segments[1]), what);
                return {200, "application/json", ResultBody({JsonBool(true)}), what};
            }
            if (verb != QLatin1String("POST") || values.isEmpty())
                return Error(400, QStringLiteral("Informe os campos do produto em um objeto JSON."), what);
            QStringList assignments;
            store::Params params = key;
            for (const DownloadField& field : DownloadDataSetOf(u"AtualizaProdutoJSON").fields) {
                if (!values.contains(field.name) || field.name == QLatin1String("PR_CODPRO") ||
                    field.name == QLatin1String("PR_ID"))
                    continue;
                assignments << field.name + QStringLiteral(" = :") + field.name;
                params.append({QLatin1Char(':') + field.name, values.value(field.name).toVariant()});
            }
            if (assignments.size() != values.size())
                return Error(400, QStringLiteral("Campo de produto desconhecido ou não alterável."), what);
            if (db.run(QStringLiteral(
                           "UPDATE PRODUTO SET %1, ALTERACAO = :AGORA WHERE PR_CODPRO = :P AND EXCLUIDO = 0")
                           .arg(assignments.join(QStringLiteral(", "))),
                       params) == 0)
                return Error(404, QStringLiteral("Produto não encontrado: %1").arg(segments[1]), what);
            return {200, "application/json", ResultBody({JsonBool(true)}), what};
        }
        if (segments[0] == QLatin1String("resposta") && segments.size() == 3 &&
            verb == QLatin1String("POST")) {
            const QDateTime moment = m_clock.now();
            db.run(
                QStringLiteral(
                    "INSERT INTO COMUNICACAO (IDINTERNO, VENDEDOR, TIPO, DATA, HORA, DATABUSCA, DATA_ENVIO, "
                    "HORA_ENVIO, ASSUNTO, OBSERVACOES, USUARIO_RETORNO) SELECT :I, :V, 'RETORNO', :DATA, "
                    ":HORA, :BUSCA, :DATA, :HE, ASSUNTO, :O, :U FROM COMUNICACAO WHERE IDINTERNO = :I AND "
                    "VENDEDOR = :V ORDER BY ID LIMIT 1"),
                {{QStringLiteral(":I"), segments[2].toLongLong()},
                 {QStringLiteral(":V"), segments[1].toInt()},
                 {QStringLiteral(":DATA"), moment.toString(QStringLiteral("dd/MM/yyyy"))},
                 {QStringLiteral(":HORA"), moment.toString(QStringLiteral("HH:mm:ss"))},
                 {QStringLiteral(":BUSCA"), moment.toString(QStringLiteral("yyyyMMdd"))},
                 {QStringLiteral(":HE"), moment.toString(QStringLiteral("HH:mm"))},
                 {QStringLiteral(":O"), values.value(QStringLiteral("OBSERVACOES")).toString()},
                 {QStringLiteral(":U"), values.value(QStringLiteral("USUARIO_RETORNO")).toString()}});
            if (db.changes() == 0)
                return Error(404, QStringLiteral("Conversa não encontrada."), what);
            return {200, "application/json", ResultBody({JsonBool(true)}), what};
        }
    } catch (const store::DbError& e) {
        return Error(500, e.message(), what);
    }
    return Error(404, QStringLiteral("Rota administrativa desconhecida."), what);
}

int RunHttpServer(const ServerOptions& options, const ServerClock& clock, FileStore& files)
{
    // SIGINT and SIGTERM are taken by a waiting thread that stops the server cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    RequestDispatcher dispatcher(options, clock, files);
    httplib::Server server;
    // The library's default on Linux is SO_REUSEPORT alone, which lets a second server share the
    // port and refuses a restart while the last run's connections are in TIME_WAIT. The reverse
    // is wanted: a quick restart on the same port, and a clear failure when the port is taken.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server.set_payload_max_length(size_t(512) * 1024 * 1024);
    server.set_read_timeout(300);
    server.set_write_timeout(1200);
    const auto handler = [&](const httplib::Request& req, httplib::Response& res) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray authorization = QByteArray::fromStdString(req.get_header_value("Authorization"));
        const QByteArray body = QByteArray::fromStdString(req.body);
        HttpAnswer answer =
            dispatcher.handle(QString::fromStdString(req.method), QByteArray::fromStdString(req.target),
                              authorization, body, QString::fromStdString(req.remote_addr));
        res.status = answer.status;
        if (answer.status == 401)
            res.set_header("WWW-Authenticate", "Basic realm=\"SalesServer\"");
        if (answer.stream) {
            // Written while it is read; the request is logged once it is sent.
            res.set_chunked_content_provider(
                answer.contentType.toStdString(),
                [stream = answer.stream, what = answer.what, address = req.remote_addr, method = req.method,
                 timer, &clock](size_t, httplib::DataSink& sink) {
                    qint64 bytes = 0;
                    const bool whole = stream([&](const char* data, size_t size) {
                        bytes += qint64(size);
                        return sink.write(data, size);
                    });
                    if (whole)
                        sink.done();
                    LogLine(QStringLiteral("%1 %2 %3 %4 200 %5 bytes %6 ms%7")
                                .arg(clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                     QString::fromStdString(address), QString::fromStdString(method), what)
                                .arg(bytes)
                                .arg(timer.elapsed())
                                .arg(whole ? QString() : QStringLiteral(" (interrompida)")));
                    return whole;
                });
            return;
        }
        const auto shared = std::make_shared<QByteArray>(std::move(answer.body));
        const qsizetype size = shared->size();
        res.set_content_provider(size_t(size), answer.contentType.toStdString(),
                                 [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                                     sink.write(shared->constData() + offset, length);
                                     return true;
                                 });
        LogLine(QStringLiteral("%1 %2 %3 %4 %5 %6 bytes %7 ms")
                    .arg(clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                         QString::fromStdString(req.remote_addr), QString::fromStdString(req.method),
                         answer.what)
                    .arg(answer.status)
                    .arg(size)
                    .arg(timer.elapsed()));
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);

    std::thread waiter([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        LogLine(QStringLiteral("sinal %1 recebido: encerrando").arg(received));
        server.stop();
    });
    LogLine(QStringLiteral("salesserver ouvindo em http://%1:%2 (usuário REST \"%3\")")
                .arg(options.bind)
                .arg(options.port)
                .arg(options.user));
    const bool ok = server.listen(options.bind.toStdString().c_str(), options.port);
    if (!ok) {
        LogLine(QStringLiteral("não foi possível ouvir em %1:%2").arg(options.bind).arg(options.port));
        pthread_kill(waiter.native_handle(), SIGTERM);
    }
    waiter.join();
    return ok ? 0 : 1;
}

} // namespace salesserver
