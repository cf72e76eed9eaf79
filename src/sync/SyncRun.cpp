#include "sync/SyncRun.h"

#include "common/Platform.h"
#include "server/ConnectionLog.h"
#include "server/LocalDataSet.h"
#include "server/ServerError.h"
#include "store/DatabaseCheck.h"
#include "store/LogCheckpointer.h"
#include "store/ProductSearchIndex.h"
#include "sync/CustomerCodes.h"
#include "sync/ImportTables.h"
#include "sync/SyncSteps.h"

Q_LOGGING_CATEGORY(lcSync, "rep.sync")

namespace datasync {

namespace {

const QString kProductStep = QStringLiteral("AtualizaProdutoJSON");
const QString kOffersStep = QStringLiteral("AtualizaOfertasJSON");
const QString kNoticesUploadStep = QStringLiteral("InsereAvisoComprasJSON");
const QString kMessagesStep = QStringLiteral("AtualizaComunicacaoJSON");
const QString kAnswersStep = QStringLiteral("AtualizaRespostasJSON");
const QString kRepricingStep = QStringLiteral("AtualizaPedidosEmAberto");

// Page cache of the connection while a run lasts (the engine's default is 2 MiB).
constexpr int kRunCacheKiB = 16 * 1024;

// The disk-sync level of a connection ("PRAGMA synchronous"), set for a while and then put back.
// The level cannot change inside a transaction: a scope is opened before its step's transaction.
class SyncLevel
{
public:
    SyncLevel(store::Database& db, int level)
        : m_db(db), m_before(db.scalar(QStringLiteral("PRAGMA synchronous")).toInt())
    {
        set(level);
    }
    ~SyncLevel()
    {
        try {
            set(m_before);
        } catch (const std::exception& error) {
            qCWarning(lcSync) << "synchronous level not restored:" << error.what();
        }
    }
    SyncLevel(const SyncLevel&) = delete;
    SyncLevel& operator=(const SyncLevel&) = delete;

    static constexpr int kNormal = 1;
    static constexpr int kFull = 2;

private:
    void set(int level) { m_db.exec(QStringLiteral("PRAGMA synchronous = %1").arg(level)); }
    store::Database& m_db;
    int m_before;
};

// The message of an error as the program shows it.
QString ErrorMessage(const std::exception& error)
{
    if (const auto* server = dynamic_cast<const ServerError*>(&error))
        return server->message();
    if (const auto* db = dynamic_cast<const store::DbError*>(&error))
        return db->message();
    return QString::fromUtf8(error.what());
}

// Dataset `index` of an answer; an answer without it fails as an empty answer does.
const DataSet& AnswerSet(const DataSetContainer& answer, int index)
{
    if (answer.count() <= index)
        throw ServerError(QStringLiteral("Nenhum retorno recebido do servidor"));
    return answer.at(index);
}

// The time parts of a stored mark "dd/mm/yyyy hh:nn:ss.zzz"; false when the mark is too short
// or a part is not a number.
struct MarkTime
{
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;
};

bool ReadMarkTime(const QString& mark, MarkTime* time)
{
    if (mark.size() < 23)
        return false;
    bool ok[4] = {};
    time->hours = mark.mid(11, 2).toInt(&ok[0]);
    time->minutes = mark.mid(14, 2).toInt(&ok[1]);
    time->seconds = mark.mid(17, 2).toInt(&ok[2]);
    time->milliseconds = mark.mid(20, 3).toInt(&ok[3]);
    return ok[0] && ok[1] && ok[2] && ok[3];
}

// The tables erased when the server asks for the local data to be erased, in this order.
const QStringList& ErasedTables()
{
    static const QStringList tables{"TB_ACESSO",
                                    "TB_ANOTACOES_CLIENTE",
                                    "TB_ARQUIVO_IMAGENS",
                                    "TB_AVISO",
                                    "TB_AVISO_PRODUTOS",
                                    "TB_CLIENTE",
                                    "TB_CODIGOS_FATURAMENTO",
                                    "TB_CODIGO_ORIGINAL",
                                    "TB_COMPRA_OFERTAS",
                                    "TB_CONCORRENTES",
                                    "TB_DESCONTO_AV",
                                    "TB_DOCUMENTOS_ABERTOS",
                                    "TB_EMPRESA",
                                    "TB_ESTADO",
                                    "TB_FORNECEDOR_PRODUTO",
                                    "TB_HISTORICO_PEDIDOS",
                                    "TB_ITENS_CONCORRENTES",
                                    "TB_ITENS_OFERTAS",
                                    "TB_ITENS_PROMOCAO",
                                    "TB_MARCAS",
                                    "TB_OFERTAS",
                                    "TB_PRAZO",
                                    "TB_PRODUTO",
                                    "TB_PROMOCAO",
                                    "TB_PROTOCOLOS",
                                    "TB_TRANSPORTADORA",
                                    "TB_ULTIMASVENDAS",
                                    "TB_USUARIO",
                                    "TB_VENDAS",
                                    "TB_TRANSPORTADORA_CLIENTE",
                                    "TB_ESTOQUES_FILIAIS",
                                    "TB_FILIAIS",
                                    "TB_VERSOES"};
    return tables;
}

} // namespace

void DeletarDadosDeTodasTabelas(store::Database& db)
{
    store::Transaction transaction(db);
    for (const QString& table : ErasedTables())
        db.exec(QStringLiteral("DELETE FROM %1").arg(table));
    transaction.commit();
}

QString SyncBlockedReason(const AppContext& app)
{
    if (app.ImagesUpdateRunning)
        return QStringLiteral("Atualização de imagens em processo. Aguarde a finalização.");
    if (app.OpenOrdersUpdateRunning)
        return QStringLiteral("Atualização dos pedidos em aberto em processo. Aguarde a finalização.");
    return {};
}

void ApplySyncOutcome(const SyncOutcome& outcome, AppContext& app)
{
    if (outcome.session)
        outcome.session->ApplyTo(app);
    if (outcome.sellerCode)
        app.SellerCode = *outcome.sellerCode;
    if (outcome.company)
        store::ApplyCompanySettings(outcome.company, app);
    if (!outcome.mark.isEmpty())
        app.LastUpdate = outcome.mark;
    if (outcome.publicAddress)
        app.PublicAddress = *outcome.publicAddress;
}

SyncRun::SyncRun(store::Database& db, const AppContext& app, TClientModule& server, ISyncObserver& observer,
                 IOpenOrderRepricer* repricer, SyncOptions options)
    : m_db(db), m_app(app), m_server(server), m_observer(observer), m_repricer(repricer), m_options(options)
{
}

void SyncRun::log(const QString& line)
{
    qCInfo(lcSync).noquote() << line;
    m_observer.logLine(line);
}

void SyncRun::fail(const QString& line)
{
    m_failed = true;
    qCWarning(lcSync).noquote() << line;
    m_observer.logLine(line);
}

void SyncRun::progress(const QString& step, qint64 done, qint64 total)
{
    m_observer.progress(step, done, total);
}

// A throttled progress for the rows of one answer; a total below 0 is not known yet (the rows
// are written as the answer arrives).
RowProgress SyncRun::rowProgress(const QString& step, qint64 total)
{
    const qint64 every = total < 0 ? 500 : std::max<qint64>(1, total / 200);
    return [this, step, total, every](qsizetype done) {
        if (done == total || done % every == 0)
            progress(step, done, total);
    };
}

bool SyncRun::connectForStep()
{
    if (m_server.Connect(m_app.PreferredServer))
        return true;
    fail(m_server.ConnectionFailureText());
    return false;
}

SyncOutcome SyncRun::Execute()
{
    m_failed = false;
    m_customersCommitted = false;
    m_mark.clear();
    m_sellerCode.reset();
    m_company.reset();
    m_publicAddress.reset();

    // The steps write whole tables in large transactions: a larger page cache for the run spares
    // the engine from writing pages out and reading them back in the middle of a step.
    const QVariant cacheBefore = m_db.scalar(QStringLiteral("PRAGMA cache_size"));
    m_db.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kRunCacheKiB));
    // The pages each step commits are copied from the log into the file beside the steps that follow.
    const store::LogCheckpointer checkpointer(m_db);
    // With the write-ahead log, a step's commit does not wait for the disk. Each commit stays atomic,
    // and the log is replayed in order after a power loss, so the file then holds the run as it was
    // after some step: what a run that failed at the next step leaves, and the next run repairs.
    // Where the run must not be undone (after the server took the run's messages, and the record of
    // a successful run) the commit waits for the disk, which also makes every commit before it safe.
    std::optional<SyncLevel> relaxed;
    if (m_db.scalar(QStringLiteral("PRAGMA journal_mode")).toString() == QLatin1String("wal"))
        relaxed.emplace(m_db, SyncLevel::kNormal);
    QStringList checkLog;
    const bool verified = m_server.VerificaServidor(m_db, m_app, &checkLog);
    for (const QString& line : std::as_const(checkLog))
        log(line);
    if (!verified) {
        m_failed = true;
    } else {
        try {
            if (authenticate()) {
                if (m_app.EraseNotebookData == QLatin1String("T"))
                    eraseLocalData();
                else if (!ServerExpectsOtherVersion(m_app.ServerVersion))
                    runSteps();
            }
        } catch (const std::exception& error) {
            fail(ErrorMessage(error));
        }
    }
    m_db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(cacheBefore.toLongLong()));
    TrimWorkingSet();

    SyncOutcome outcome;
    outcome.failed = m_failed;
    outcome.eraseLocalData = m_app.EraseNotebookData == QLatin1String("T");
    outcome.versionDiffers = ServerExpectsOtherVersion(m_app.ServerVersion);
    if (!m_failed && !outcome.eraseLocalData && !outcome.versionDiffers)
        outcome.mark = m_mark;
    outcome.session = ServerSession::Of(m_app);
    outcome.sellerCode = m_sellerCode;
    outcome.company = m_company;
    outcome.publicAddress = m_publicAddress;
    return outcome;
}

void SyncRun::NoteCompanySettings(std::optional<store::CompanySettings> settings)
{
    store::ApplyCompanySettings(settings, m_app); // later steps of this run see them too
    m_company = std::move(settings);
}

bool SyncRun::authenticate()
{
    QString message;
    const DataSetContainer answer = m_server.GetSMClient().AutenticaUsuarioJSON(
        m_app.Login, m_app.Password, m_app.SystemType.NomeCurto, m_app.SystemType.NomeLongo, message);
    const DataSet& user = RequireSingle(answer);
    if (user.isEmpty()) {
        // Never go on as seller 0.
        fail(QStringLiteral("Usuário não localizado."));
        return false;
    }
    m_app.SellerCode = user.field(0, "CODIGO").asDouble();
    m_sellerCode = m_app.SellerCode;
    m_db.run(QStringLiteral("UPDATE TB_USUARIO SET CODIGO = :CODIGO"),
             {{QStringLiteral(":CODIGO"), qint64(m_app.SellerCode)}});
    m_user.name = user.field(0, "NOME").asString();
    m_user.email = user.field(0, "EMAIL").asString();
    m_user.supervisor = user.field(0, "SUPERVISOR").asString();
    m_user.state = user.field(0, "ESTADO").asString();
    m_app.EraseNotebookData = user.field(0, "APAGA_INF_NOTEBOOK").asString();
    return true;
}

void SyncRun::eraseLocalData()
{
    try {
        DeletarDadosDeTodasTabelas(m_db);
    } catch (const std::exception& error) {
        log(ErrorMessage(error));
    }
}

void SyncRun::runStep(const QString& name)
{
    if (name == kProductStep)
        AtualizaProdutoJSON();
    else if (name == kOffersStep)
        AtualizaOfertasJSON();
    else if (name == kNoticesUploadStep)
        InsereAvisoComprasJSON();
    else if (name == kMessagesStep)
        AtualizaComunicacaoJSON();
    else if (name == kAnswersStep)
        AtualizaRespostasJSON();
    else
        RunTableStep(Step(name));
}

void SyncRun::runSteps()
{
    for (const QString& name : RunOrder()) {
        if (m_failed)
            break;
        runStep(name);
    }
    runAlwaysDeletes();
    for (const QString& name : LateSteps()) {
        if (m_failed)
            break;
        RunTableStep(Step(name));
    }
    try {
        m_db.exec(QStringLiteral("DELETE FROM TB_TRANSPORTADORA_CLIENTE"));
    } catch (const std::exception& error) {
        fail(ErrorMessage(error));
    }
    RemapCustomerCodes();
    if (!m_failed)
        AtualizaPedidosEmAberto();
    if (!m_failed)
        RecordSuccessfulRun();
    if (!m_failed)
        compactWhenDue();
}

// A run replaces whole tables, which is what leaves free pages in the file: the compaction is done
// here, where the user already waits, rather than at a later start. Its failure leaves the run's
// data as they are.
void SyncRun::compactWhenDue()
{
    try {
        if (store::CompactWhenDue(m_db))
            log(QStringLiteral("Base de dados compactada"));
    } catch (const std::exception& error) {
        log(QStringLiteral("Base de dados não compactada: ") + ErrorMessage(error));
    }
}

// Tables no step fills, and the products left without any price.
void SyncRun::runAlwaysDeletes()
{
    try {
        store::Transaction transaction(m_db);
        m_db.exec(QStringLiteral("DELETE FROM TB_FILIAIS; DELETE FROM TB_ESTOQUES_FILIAIS; "
                                 "DELETE FROM TB_NEGOCIADO_FILIAIS;"));
        RemoveProdutoSemPreco(m_db);
        m_db.exec(QStringLiteral("DELETE FROM TB_PRAZOSCLIENTE"));
        refreshProductSearchIndex();
        transaction.commit();
    } catch (const std::exception& error) {
        fail(ErrorMessage(error));
    }
}

// The product search's word index follows the catalogue as this run leaves it. It is derived
// data: a failure is logged, its own changes are undone, and the search rebuilds it later.
void SyncRun::refreshProductSearchIndex()
{
    try {
        store::ProductSearchIndex::Refresh(m_db);
    } catch (const std::exception& error) {
        log(QStringLiteral("Índice de pesquisa de produtos não atualizado: ") + ErrorMessage(error));
    }
}

void RemoveProdutoSemPreco(store::Database& db)
{
    // A product is kept while any of the seven price tables (or the previous prices) gives it a price.
    QStringList prices{QStringLiteral("PRECO"), QStringLiteral("PROMOCAO"), QStringLiteral("PRECO_ANTERIOR"),
                       QStringLiteral("PROMOCAO_ANTERIOR")};
    for (int table = 2; table <= 7; ++table)
        prices << QStringLiteral("PRECO%1").arg(table) << QStringLiteral("PROMOCAO%1").arg(table);
    QStringList conditions;
    for (const QString& price : std::as_const(prices))
        conditions << QStringLiteral("(COALESCE(%1,0) = 0)").arg(price);
    db.exec(QStringLiteral("DELETE FROM TB_PRODUTO WHERE %1").arg(conditions.join(QStringLiteral(" AND "))));
}

void SyncRun::RunTableStep(const TableStep& step)
{
    if (!connectForStep())
        return;
    try {
        store::Transaction transaction(m_db);
        // The loader replaces the old rows as the step's strategy says.
        if (!step.texts.start.isEmpty())
            log(step.texts.start);
        progress(step.name, 0, 0); // the bar starts empty while the answer is on its way
        ImportContext context;
        context.companyCounter = m_app.CompanyCounter;
        TableLoader loader(m_db, step, context, rowProgress(step.name, -1));
        step.fetch(m_server.GetSMClient(), StepRequest{m_app.SellerCode}, loader);
        loader.finish();
        progress(step.name, loader.rows(), loader.rows());
        if (loader.rows() > 0) {
            if (!step.texts.count.isEmpty())
                log(QString::number(loader.rows()) + step.texts.count);
        } else if (!step.texts.none.isEmpty()) {
            log(step.texts.none);
        }
        StepScope scope{m_db, loader.answer(), *this, m_app};
        if (step.afterRows)
            step.afterRows(scope);
        transaction.commit();
        if (!step.texts.end.isEmpty())
            log(step.texts.end);
        if (step.afterCommit)
            step.afterCommit(scope);
        if (step.trimAfter)
            TrimWorkingSet();
    } catch (const std::exception& error) {
        fail(step.texts.error + ErrorMessage(error));
    }
}

void SyncRun::AtualizaProdutoJSON()
{
    if (!connectForStep())
        return;
    try {
        store::Transaction transaction(m_db);
        progress(kProductStep, 0, 0);
        QString mark = store::ReadUserRow(m_db).lastUpdate;
        bool full = m_options.fullProductLoad || mark.trimmed().isEmpty();
        MarkTime time;
        if (!full && !ReadMarkTime(mark, &time)) {
            log(QStringLiteral(
                    "Data da última atualização incompleta (%1): os produtos serão carregados por completo")
                    .arg(mark));
            full = true;
        }
        if (full) {
            // Every row is inserted with its final stock flags and application text: the passes over
            // the whole table that an incremental load needs have nothing to do here.
            m_db.exec(QStringLiteral("DELETE FROM TB_PRODUTO"));
            ResetSequence(m_db, QStringLiteral("TB_PRODUTO"));
            EnsureUnsettledProductIndex(m_db);
            mark = QStringLiteral("INICIAL");
            time = {};
        } else {
            // TB_NEGOCIADO stays: the negotiated-price step replaces it in its own transaction.
            SettleKeptProducts(m_db);
        }
        log(QStringLiteral("Recebendo informações de produtos"));
        QString start;
        ProductLoader loader(m_db, !full, rowProgress(kProductStep, -1));
        m_server.GetSMClient().AtualizaProdutoJSON(mark.left(10), m_app.SellerCode,
                                                   m_app.SystemType.NomeLongo, time.hours, time.minutes,
                                                   time.seconds, time.milliseconds, start, loader);
        loader.finish();
        progress(kProductStep, loader.rows(), loader.rows());
        if (loader.rows() > 0) {
            log(QString::number(loader.rows()) + QStringLiteral(" produtos para serem atualizados"));
        } else {
            log(QStringLiteral("Nenhum produto encontrado"));
            // An empty catalogue would make the repricing drop the lines of every open order.
            if (full)
                throw ServerError(
                    QStringLiteral("A carga completa não trouxe produtos; o catálogo foi mantido."));
        }
        loader.tidy();
        transaction.commit();
        m_mark = start;
        TrimWorkingSet();
    } catch (const std::exception& error) {
        fail(QStringLiteral("Falha na atualização dos produtos, tente novamente. ") + ErrorMessage(error));
    }
}

void SyncRun::AtualizaOfertasJSON()
{
    if (!connectForStep())
        return;
    try {
        store::Transaction transaction(m_db);
        // The quantities already bought are kept aside while the offers are replaced.
        m_db.exec(QStringLiteral("DELETE FROM TB_COMPRA_OFERTAS; "
                                 "INSERT INTO TB_COMPRA_OFERTAS (IDOFERTA,CODPRO,QTDECOMPRADA) SELECT "
                                 "IDOFERTA,CODPRO,QTDECOMPRADA "
                                 "FROM TB_ITENS_OFERTAS WHERE QTDECOMPRADA > 0; "
                                 "DELETE FROM TB_OFERTAS; DELETE FROM TB_ITENS_OFERTAS;"));
        log(QStringLiteral("Atualizando ofertas"));
        progress(kOffersStep, 0, 0);
        const DataSetContainer answer =
            m_server.GetSMClient().AtualizaOfertasJSON(m_app.SellerCode, m_app.SystemType.NomeLongo);
        const DataSet& offers = AnswerSet(answer, 0);
        progress(kOffersStep, 0, offers.rowCount());
        if (!offers.isEmpty()) {
            log(QString::number(offers.rowCount()) + QStringLiteral(" ofertas para serem atualizadas"));
            LoadRows(m_db, tables::Ofertas(), offers, {}, rowProgress(kOffersStep, offers.rowCount()));
        } else {
            log(QStringLiteral("Nenhuma Oferta Encontrada"));
        }
        log(QStringLiteral("Fim da importação das ofertas"));
        log(QStringLiteral("Atualizando itens das ofertas"));
        const DataSet& items = AnswerSet(answer, 1);
        progress(kOffersStep, 0, items.rowCount());
        if (!items.isEmpty()) {
            log(QString::number(items.rowCount()) +
                QStringLiteral(" itens de ofertas para serem atualizadas"));
            LoadRows(m_db, tables::ItensOfertas(), items, {}, rowProgress(kOffersStep, items.rowCount()));
        } else {
            log(QStringLiteral("Nenhum Item de Oferta Encontrada"));
        }
        // Only the same offer and product get their quantity back.
        m_db.exec(QStringLiteral(
            "UPDATE TB_ITENS_OFERTAS SET QTDECOMPRADA = (SELECT C.QTDECOMPRADA FROM TB_COMPRA_OFERTAS C "
            "WHERE (C.IDOFERTA = TB_ITENS_OFERTAS.IDOFERTA) AND (C.CODPRO = TB_ITENS_OFERTAS.CODPRO)) "
            "WHERE EXISTS (SELECT 1 FROM TB_COMPRA_OFERTAS C WHERE (C.IDOFERTA = TB_ITENS_OFERTAS.IDOFERTA) "
            "AND (C.CODPRO = TB_ITENS_OFERTAS.CODPRO))"));
        log(QStringLiteral("Fim da importação dos itens das ofertas"));
        transaction.commit();
    } catch (const std::exception& error) {
        fail(QStringLiteral("Erro na importação das ofertas ") + ErrorMessage(error));
    }
}

void SyncRun::InsereAvisoComprasJSON()
{
    log(QStringLiteral("Enviando avisos registrados"));
    try {
        DataSetContainer container;
        container.add(
            LocalDataSet(m_db, QStringLiteral("TB_AVISO_PRODUTOS"),
                         QStringLiteral("SELECT IDAVISOPRODUTO, STATUSPRODUTO, CODIGO_PRODUTO, HISTORICO, "
                                        "OBSERVACOES FROM TB_AVISO_PRODUTOS")));
        const qsizetype rows = container.at(0).rowCount();
        if (rows == 0) {
            log(QStringLiteral("Nenhum aviso encontrado"));
            return;
        }
        log(QString::number(rows) + QStringLiteral(" avisos para serem enviados"));
        if (!connectForStep())
            return;
        if (!m_server.GetSMClient().AtualizaAvisosProdutosJSON(m_app.SellerCode, m_app.ComputerName,
                                                               container)) {
            fail(QStringLiteral("Erro no envio dos avisos ") +
                 QStringLiteral("O servidor não confirmou o recebimento dos avisos."));
            return;
        }
        log(QStringLiteral("Fim do envio dos avisos"));
    } catch (const std::exception& error) {
        fail(QStringLiteral("Erro no envio dos avisos ") + ErrorMessage(error));
    }
}

void SyncRun::AtualizaComunicacaoJSON()
{
    const SyncLevel durable(m_db, SyncLevel::kFull); // the server keeps what it received
    try {
        DataSetContainer container;
        container.add(
            LocalDataSet(m_db, QStringLiteral("TB_COMUNICACAO"),
                         QStringLiteral("SELECT ID, IDINTERNO, TIPO, DATA, HORA, DATABUSCA, DATA_ENVIO, "
                                        "HORA_ENVIO, ASSUNTO, OBSERVACOES, USUARIO_RETORNO, STATUS FROM "
                                        "TB_COMUNICACAO WHERE (STATUS = 'A') AND (TIPO = 'MENSAGEM') "
                                        "ORDER BY ID")));
        if (container.at(0).isEmpty())
            return;
        if (!connectForStep())
            return;
        store::Transaction transaction(m_db);
        log(QStringLiteral("Atualizando comunicações"));
        const DataSetContainer answer =
            m_server.GetSMClient().RecebeComunicacaoJSON(m_app.SellerCode, container);
        const DataSet& sent = RequireSingle(answer);
        LoadRows(m_db, tables::ComunicacaoEnviada(), sent, {});
        transaction.commit();
        log(QStringLiteral("Fim do envio das comunicações."));
    } catch (const std::exception& error) {
        fail(QStringLiteral("Erro no envio das comunicações ") + ErrorMessage(error));
    }
}

void SyncRun::AtualizaRespostasJSON()
{
    const SyncLevel durable(m_db, SyncLevel::kFull); // the server keeps what it delivered
    try {
        DataSetContainer container;
        container.add(LocalDataSet(
            m_db, QStringLiteral("TB_COMUNICACAO"),
            QStringLiteral(
                "SELECT COMUNICACAO.ID, COMUNICACAO.IDINTERNO FROM (SELECT IDINTERNO, MAX(ID) AS "
                "ULTIMAMENSAGEM FROM TB_COMUNICACAO GROUP BY IDINTERNO) SUB INNER JOIN TB_COMUNICACAO "
                "COMUNICACAO ON (SUB.IDINTERNO = COMUNICACAO.IDINTERNO) AND (SUB.ULTIMAMENSAGEM = "
                "COMUNICACAO.ID) WHERE (COMUNICACAO.TIPO = 'MENSAGEM') ORDER BY DATABUSCA DESC, HORA "
                "DESC, ASSUNTO")));
        if (container.at(0).isEmpty())
            return;
        if (!connectForStep())
            return;
        store::Transaction transaction(m_db);
        log(QStringLiteral("Atualizando respostas"));
        const DataSetContainer answer =
            m_server.GetSMClient().RetornaComunicacaoJSON(m_app.SellerCode, container);
        const DataSet& answers = RequireSingle(answer);
        LoadRows(m_db, tables::Respostas(), answers, {}, rowProgress(kAnswersStep, answers.rowCount()));
        transaction.commit();
        log(QStringLiteral("Fim do recebimento das respostas."));
    } catch (const std::exception& error) {
        fail(QStringLiteral("Erro no envio das respostas ") + ErrorMessage(error));
    }
}

void SyncRun::RemapCustomerCodes()
{
    try {
        if (!m_db.tableExists(QStringLiteral("CLIENTES_TEMP")))
            return;
        // Codes move only against customers this run committed; otherwise the snapshot waits for the next
        // run.
        if (!m_customersCommitted)
            return;
        for (const QString& line : RemapOrderCustomerCodes(m_db))
            log(line);
    } catch (const std::exception& error) {
        fail(ErrorMessage(error));
    }
}

void SyncRun::AtualizaPedidosEmAberto()
{
    const store::Rows orders = m_db.select(
        QStringLiteral("SELECT TB_PEDIDO.IDPEDIDO FROM TB_PEDIDO WHERE (TB_PEDIDO.STATUS_PEDIDO = 'Aberto') "
                       "AND COALESCE(TB_PEDIDO.ENVIO_PENDENTE, '') <> 'S' ORDER BY TB_PEDIDO.IDPEDIDO"));
    if (orders.isEmpty())
        return;
    const QString failure = QStringLiteral("Falha na atualização dos pedidos ainda não transmitidos: ");
    log(QStringLiteral("Atualizando pedidos ainda não transmitidos"));
    if (!m_repricer) {
        log(failure + QStringLiteral("o recálculo dos pedidos não está disponível nesta versão; "
                                     "%1 pedido(s) em aberto mantêm os preços anteriores.")
                          .arg(orders.size()));
        return;
    }
    QList<qint64> ids;
    for (const QVariantList& row : orders.rows)
        ids << row.value(0).toLongLong();
    QList<IOpenOrderRepricer::Failure> failures;
    try {
        failures = m_repricer->repriceOrders(m_db, ids, m_mark,
                                             [&](int done) { progress(kRepricingStep, done, ids.size()); });
    } catch (const std::exception& error) {
        log(failure + ErrorMessage(error));
        return;
    }
    // A failed order was left as it was (the repricer records it) and the others went on.
    for (const IOpenOrderRepricer::Failure& failed : std::as_const(failures))
        log(failure + failed.message);
    if (failures.isEmpty())
        log(QStringLiteral("Fim da atualização dos pedidos ainda não transmitidos"));
    else
        log(QStringLiteral("Fim da atualização dos pedidos ainda não transmitidos: %1 de %2 pedido(s) "
                           "mantêm os preços anteriores")
                .arg(failures.size())
                .arg(ids.size()));
}

void SyncRun::RecordSuccessfulRun()
{
    const SyncLevel durable(m_db, SyncLevel::kFull); // the whole run is on disk once recorded
    try {
        store::Transaction transaction(m_db);
        m_db.run(
            QStringLiteral("UPDATE TB_USUARIO SET ACESSOS = 0, ATUALIZACAO = :ATUALIZACAO, EMAIL = :EMAIL, "
                           "NOME = :NOME, SUPERVISOR = :SUPERVISOR, UF = :UF"),
            {{QStringLiteral(":ATUALIZACAO"), m_mark},
             {QStringLiteral(":EMAIL"), m_user.email.left(100)},
             {QStringLiteral(":NOME"), m_user.name},
             {QStringLiteral(":SUPERVISOR"), m_user.supervisor},
             {QStringLiteral(":UF"), m_user.state}});
        m_db.exec(QStringLiteral("DELETE FROM TB_AVISO_PRODUTOS"));
        ResetSequence(m_db, QStringLiteral("TB_AVISO_PRODUTOS"));
        m_db.exec(QStringLiteral("DELETE FROM TB_CONSULTAS"));
        transaction.commit();
    } catch (const std::exception& error) {
        fail(ErrorMessage(error));
        return;
    }
    m_app.LastUpdate = m_mark;
    if (const std::optional<QString> address = ReadPublicAddress()) {
        m_app.PublicAddress = *address;
        m_publicAddress = *address;
    }
    try {
        GravaDadosConexao(m_server.GetSMClient(), m_app, m_app.SellerCode,
                          ConnectionLogEvent::SyncCompleted());
    } catch (const std::exception& error) {
        // The data are in place; only the server's record of the run is missing.
        log(QStringLiteral("Falha no registro da conexão: ") + ErrorMessage(error));
    }
}

} // namespace datasync
