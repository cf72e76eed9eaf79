// Orders sent to the reference server, end to end: what arrives equals what the representative
// took, the order is marked with the server's number, and whatever the connection or the program
// does in between, the server holds each order exactly once and the local state tells the truth.
#include "orders/OrderTransmission.h"

#include "SyncTestSupport.h"
#include "common/AppContext.h"
#include "common/Platform.h"
#include "common/ui/MessageBox.h"
#include "orders/OrderStore.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "orders/ui/TfrmTransmissaoPedido.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace synctest;

namespace {

class OrderTransmission : public ::testing::Test
{
protected:
    void SetUp() override { startServer({"--seed", "demo", "--scale", "1"}); }

    void startServer(QStringList args)
    {
        ASSERT_TRUE(server.start(args)) << server.output().toStdString();
        if (!folder) {
            folder = std::make_unique<AppFolder>(server);
            const testsupport::ProcessResult first = repcli({"sync"});
            ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
            db = folder->open();
            const store::Rows products = db.select(
                "SELECT CODIGO FROM TB_PRODUTO WHERE LIBERADO = 'S' AND PRECO > 0 AND EMBALAGEM = 1 AND "
                "DESCONTOMX01 >= 5 ORDER BY CODIGO LIMIT 3");
            ASSERT_EQ(products.size(), 3);
            for (int i = 0; i < 3; ++i)
                codes << products.text(i, "CODIGO");
        } else {
            folder->pointAt(server);
        }
    }

    // The server again on its own database (a new port), with other fault options.
    void restartServer(const QStringList& args)
    {
        server.stop();
        startServer(args);
    }

    testsupport::ProcessResult repcli(QStringList args)
    {
        return testsupport::RunRepcli(args << "--app-dir" << folder->path());
    }

    qint64 newOrder()
    {
        const testsupport::ProcessResult created = repcli({"order", "new", "--customer", "7"});
        EXPECT_EQ(created.exitCode, 0) << created.err.toStdString();
        const qint64 id = created.out.trimmed().toLongLong();
        const QList<std::pair<int, QString>> lines{{0, "2"}, {1, "3"}, {2, "1"}};
        for (const auto& [product, quantity] : lines) {
            const testsupport::ProcessResult added =
                repcli({"order", "add", QString::number(id), codes[product], quantity, "--desc", "5"});
            EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
        }
        return id;
    }

    QVariant local(qint64 order, const char* column)
    {
        return db.scalar(QString("SELECT %1 FROM TB_PEDIDO WHERE IDPEDIDO = :ID").arg(column),
                         {{":ID", order}});
    }

    // The server's copies of one local order.
    int serverCopies(qint64 order)
    {
        store::Database serverDb = OpenServerDatabase(server);
        return serverDb.scalar("SELECT COUNT(*) FROM PEDIDO WHERE IDPEDIDO_REP = :I", {{":I", order}})
            .toInt();
    }

    testsupport::SalesServerProcess server;
    std::unique_ptr<AppFolder> folder;
    store::Database db;
    QStringList codes;
};

// Every field the server stored equals the local column of the same name.
void ExpectSameFields(const QJsonObject& sent, store::Database& db, const QString& sql, qint64 key,
                      const std::string& where)
{
    const store::Rows rows = db.select(sql, {{":K", key}});
    ASSERT_EQ(rows.size(), 1) << where;
    int compared = 0;
    for (int c = 0; c < rows.columns.size(); ++c) {
        const QString name = rows.columns[c];
        if (!sent.contains(name))
            continue;
        const QVariant mine = rows.rows[0][c];
        const QJsonValue theirs = sent.value(name);
        if (mine.isNull() || (mine.typeId() == QMetaType::QString && mine.toString().isEmpty()))
            EXPECT_TRUE(theirs.isNull() || theirs.isUndefined() || theirs.toString().isEmpty())
                << where << " " << name.toStdString();
        else if (mine.typeId() == QMetaType::QString)
            EXPECT_EQ(theirs.toString().toStdString(), mine.toString().toStdString())
                << where << " " << name.toStdString();
        else
            EXPECT_DOUBLE_EQ(theirs.toDouble(), mine.toDouble()) << where << " " << name.toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 10) << where; // the comparison saw the row, not a handful of names
}

QJsonObject Json(const QVariant& text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

TEST_F(OrderTransmission, TheServerStoresTheOrderAsTakenAndTheOrderBecomesTransmitted)
{
    const qint64 id = newOrder();
    const testsupport::ProcessResult sent = repcli({"order", "send", QString::number(id)});
    ASSERT_EQ(sent.exitCode, 0) << sent.out.toStdString() << sent.err.toStdString();
    const qint64 number = sent.out.trimmed().split('\n').last().toLongLong();
    ASSERT_GT(number, 0);

    EXPECT_EQ(local(id, "STATUS_PEDIDO").toString(), "Transmitido");
    EXPECT_EQ(local(id, "NUMERO").toLongLong(), number);
    EXPECT_EQ(local(id, "DATA_ALTERACAO").toString(), QDate::currentDate().toString("dd/MM/yyyy"));

    store::Database serverDb = OpenServerDatabase(server);
    const store::Rows stored = serverDb.select(
        "SELECT PD_NUMPED, CABECALHO, METODO, ORIGEM, PD_VLRTOT FROM PEDIDO WHERE IDPEDIDO_REP = :I",
        {{":I", id}});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.number(0, "PD_NUMPED"), double(number));
    EXPECT_EQ(stored.text(0, "METODO"), "RecebePedidoJSON");
    EXPECT_EQ(stored.text(0, "ORIGEM"), "MR");
    // The header as sent: after the repricing, the values of the stored order.
    const QJsonObject header = Json(stored.rows[0][1]);
    ExpectSameFields(
        header, db,
        "SELECT IDPEDIDO, DATAPEDIDO, ENVIADO, VALOR, VALORFRETE, CODIGOCLIENTE, CONDICAOPAGAMENTONF, "
        "CODIGOFATURAMENTO, TIPOFRETE, RAZAO, UF, AVISTA, ATIVO, DATABUSCA, CODIGOPRAZO, FILIAL "
        "FROM TB_PEDIDO WHERE IDPEDIDO = :K",
        id, "header");
    EXPECT_EQ(header.value("STATUS_PEDIDO").toString(), "Aberto"); // as it was when sent
    EXPECT_DOUBLE_EQ(stored.number(0, "PD_VLRTOT"), local(id, "VALOR").toDouble());

    const store::Rows lines = serverDb.select(
        "SELECT LINHA FROM PEDIDO_ITEM WHERE PD_NUMPED = :N ORDER BY ROWID", {{":N", number}});
    const store::Rows localLines =
        db.select("SELECT IDITENSPEDIDO FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID ORDER BY IDITENSPEDIDO",
                  {{":ID", id}});
    ASSERT_EQ(lines.size(), 3);
    ASSERT_EQ(localLines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject line = Json(lines.rows[i][0]);
        const qint64 lineId = localLines.rows[i][0].toLongLong();
        EXPECT_EQ(line.value("IDITENSPEDIDO").toInteger(), lineId);
        ExpectSameFields(line, db, "SELECT * FROM TB_ITENS_PEDIDO WHERE IDITENSPEDIDO = :K", lineId,
                         "line " + std::to_string(i));
        // Columns of the product travel with the line.
        const store::Rows product = db.select(
            "SELECT PR.PESO, PR.ID_INTERNO, PR.DESCRICAO || '-' || PR.APLICACAO AS D, PR.DESCONTOMX01 FROM "
            "TB_PRODUTO PR JOIN TB_ITENS_PEDIDO I ON I.CODIGOPRODUTO = PR.CODIGO WHERE I.IDITENSPEDIDO = :K",
            {{":K", lineId}});
        EXPECT_DOUBLE_EQ(line.value("PESO").toDouble(), product.number(0, "PESO"));
        EXPECT_EQ(line.value("ID_INTERNO").toInteger(), qint64(product.number(0, "ID_INTERNO")));
        EXPECT_EQ(line.value("DESCRICAO").toString(), product.text(0, "D").left(150));
        EXPECT_DOUBLE_EQ(line.value("DESCONTOPROMX01").toDouble(), product.number(0, "DESCONTOMX01"));
    }

    // A transmitted order is not sent again.
    const testsupport::ProcessResult again = repcli({"order", "send", QString::number(id)});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("Pedido não está mais em aberto")) << again.err.toStdString();
    EXPECT_EQ(serverCopies(id), 1);
}

TEST_F(OrderTransmission, AnOrderWithBranchQuantitiesTravelsAsOneRowPerLineAndBranch)
{
    const qint64 id = newOrder();
    const QString product = codes[0];
    db.run("INSERT INTO TB_ITENS_PEDIDO_FILIAIS (PEDIDO, CODIGOPRODUTO, FILIAL, QUANTIDADE) VALUES "
           "(:ID, :P, 2, 1), (:ID, :P, 1, 1)",
           {{":ID", id}, {":P", product}});
    // A term surcharge on the NF part of that line: the branch form sends the net with it.
    db.run("UPDATE TB_ITENS_PEDIDO SET DESPESANF = 0.5 WHERE IDPEDIDO = :ID AND CODIGOPRODUTO = :P",
           {{":ID", id}, {":P", product}});
    const store::Rows line = db.select(
        "SELECT VALORLIQUIDO, QUANTIDADE, QUANTIDADENF FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID AND "
        "CODIGOPRODUTO = :P",
        {{":ID", id}, {":P", product}});
    const double expectedNet =
        line.number(0, "VALORLIQUIDO") + line.number(0, "QUANTIDADENF") * 0.5 / line.number(0, "QUANTIDADE");

    const testsupport::ProcessResult sent = repcli({"order", "send", QString::number(id)});
    ASSERT_EQ(sent.exitCode, 0) << sent.out.toStdString() << sent.err.toStdString();
    const qint64 number = sent.out.trimmed().split('\n').last().toLongLong();
    EXPECT_EQ(local(id, "STATUS_PEDIDO").toString(), "Transmitido");

    store::Database serverDb = OpenServerDatabase(server);
    EXPECT_EQ(serverDb.scalar("SELECT METODO FROM PEDIDO WHERE PD_NUMPED = :N", {{":N", number}}).toString(),
              "RecebePedidoFilialJSON");
    const store::Rows branches = serverDb.select(
        "SELECT FILIAL, QUANTIDADE, LINHA FROM PEDIDO_ITEM_FILIAL WHERE PD_NUMPED = :N ORDER BY ROWID",
        {{":N", number}});
    ASSERT_EQ(branches.size(), 2);
    EXPECT_EQ(branches.number(0, "FILIAL"), 1); // ordered by branch
    EXPECT_EQ(branches.number(1, "FILIAL"), 2);
    const QJsonObject row = Json(branches.rows[0][2]);
    EXPECT_EQ(row.value("CODIGOPRODUTO").toString(), product);
    EXPECT_DOUBLE_EQ(row.value("QTDETOTAL").toDouble(), line.number(0, "QUANTIDADE"));
    EXPECT_NEAR(row.value("VALORLIQUIDO").toDouble(), expectedNet, 1e-9);
    EXPECT_TRUE(row.contains("ACRESCIMO"));
    EXPECT_FALSE(row.contains("VALORFRETE"));
}

TEST_F(OrderTransmission, RefusalsBeforeSendingLeaveTheOrderOpenAndTheServerWithout)
{
    const qint64 id = newOrder();

    // A cash option whose minimum the order does not reach.
    db.run("INSERT INTO TB_DESCONTO_AV (CODIGO, DESCRICAO, DESCONTO, PRAZO, VALOR) VALUES (77, 'A VISTA', 0, "
           "'0', 1234567.5)");
    db.run("UPDATE TB_PEDIDO SET AVISTA = 'S', DESCONTO_AVISTA = 77 WHERE IDPEDIDO = :ID", {{":ID", id}});
    testsupport::ProcessResult sent = repcli({"order", "send", QString::number(id)});
    EXPECT_EQ(sent.exitCode, 1);
    EXPECT_TRUE(sent.err.contains(QString("abaixo do valor mínimo (R$ 1.234.567,50) para o desconto a vista "
                                          "selecionado.")))
        << sent.err.toStdString();
    EXPECT_TRUE(sent.err.contains(QString("Valor do pedido (R$ %1)")
                                      .arg(QLocale(QLocale::Portuguese, QLocale::Brazil)
                                               .toString(local(id, "VALOR").toDouble(), 'f', 2))))
        << sent.err.toStdString();
    db.run("UPDATE TB_PEDIDO SET AVISTA = 'N', DESCONTO_AVISTA = NULL WHERE IDPEDIDO = :ID", {{":ID", id}});

    // A repricing that fails: nothing is sent and the order keeps its values.
    const QString before = local(id, "VALOR").toString();
    db.exec("CREATE TRIGGER FALHA BEFORE UPDATE ON TB_ITENS_PEDIDO BEGIN SELECT RAISE(ABORT, 'disco cheio'); "
            "END");
    sent = repcli({"order", "send", QString::number(id)});
    EXPECT_EQ(sent.exitCode, 1);
    EXPECT_TRUE(
        sent.err.contains("Erro ao transmitir o pedido: Não foi possível atualizar os preços do pedido"))
        << sent.err.toStdString();
    EXPECT_TRUE(sent.err.contains("disco cheio")) << sent.err.toStdString();
    EXPECT_EQ(local(id, "VALOR").toString(), before);
    db.exec("DROP TRIGGER FALHA");

    // Prices changed on the server since the last synchronisation.
    QString error;
    ASSERT_TRUE(AdminRequest(server, "POST", "produto/" + codes[1], {{"PR_PRECO", 99.5}}, &error))
        << error.toStdString();
    sent = repcli({"order", "send", QString::number(id)});
    EXPECT_EQ(sent.exitCode, 1);
    EXPECT_TRUE(sent.err.contains("Erro ao transmitir o pedido: Necessário atualização da base de dados..\n"))
        << sent.err.toStdString();

    EXPECT_EQ(local(id, "STATUS_PEDIDO").toString(), "Aberto");
    EXPECT_EQ(serverCopies(id), 0);

    // After a synchronisation the same order goes through.
    ASSERT_EQ(repcli({"sync"}).exitCode, 0);
    sent = repcli({"order", "send", QString::number(id)});
    EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    EXPECT_EQ(serverCopies(id), 1);
}

TEST_F(OrderTransmission, AServerFailureLeavesTheOrderOpenAndUnsent)
{
    const qint64 id = newOrder();
    restartServer({"--fail", "RecebePedidoJSON=500"});
    const testsupport::ProcessResult sent = repcli({"order", "send", QString::number(id)});
    EXPECT_EQ(sent.exitCode, 1);
    EXPECT_TRUE(sent.err.contains("Erro ao transmitir o pedido: ")) << sent.err.toStdString();
    EXPECT_TRUE(sent.err.contains("Falha simulada em RecebePedidoJSON")) << sent.err.toStdString();
    EXPECT_EQ(local(id, "STATUS_PEDIDO").toString(), "Aberto");
    EXPECT_EQ(serverCopies(id), 0);
}

// The server stores the order but its answer never arrives: the connection is cut (the client
// gives up waiting), or the program is killed before it writes the mark. The order stays open;
// sending it again gets the same number from the server, which keeps one copy.
TEST_F(OrderTransmission, AnAnswerLostAfterTheServerStoredTheOrderNeverMakesASecondCopy)
{
    const qint64 first = newOrder();
    const qint64 second = newOrder();
    restartServer({"--late", "RecebePedidoJSON=10000"});

    // The connection gives up when nothing arrives for a while (libcurl averages the speed over
    // the last seconds, the request's upload included).
    AppContext app;
    app.SetAppDir(folder->path());
    app.SellerCode = 1;
    app.Login = "DEMO";
    app.Password = "1234";
    app.LastUpdate = db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString();
    app.ComputerName = ReadComputerName(); // the station repcli sends from
    TClientModule impatient(LoadServerEndpoints(folder->path()), ConnectionLimits{5000, 1});
    store::Database workerDb = folder->open();
    const orders::TransmissionOutcome cut =
        orders::TransmitePedido(workerDb, impatient, app, first, QDate::currentDate());
    EXPECT_EQ(cut.kind, orders::TransmissionOutcome::Kind::NotTransmitted) << cut.message().toStdString();
    EXPECT_TRUE(cut.held);
    EXPECT_TRUE(cut.message().endsWith(orders::kHeldOrderText)) << cut.message().toStdString();
    EXPECT_EQ(local(first, "STATUS_PEDIDO").toString(), "Aberto");
    EXPECT_EQ(serverCopies(first), 1);

    // repcli killed while the server holds its answer back.
    QProcess killed;
    killed.start(testsupport::BuiltExecutable("tools/repcli/repcli"),
                 {"order", "send", QString::number(second), "--app-dir", folder->path()});
    ASSERT_TRUE(killed.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (serverCopies(second) == 0 && clock.elapsed() < 20000)
        QThread::msleep(50);
    ASSERT_EQ(serverCopies(second), 1);
    killed.kill();
    killed.waitForFinished();
    EXPECT_EQ(local(second, "STATUS_PEDIDO").toString(), "Aberto");

    // Both orders are held: what the server may have is what the laptop keeps, so nothing changes
    // them (repcli, the order window) until a send confirms them.
    const QString held = QString::fromUtf8(orders::kHeldOrderText);
    for (const qint64 id : {first, second}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(local(id, "ENVIO_PENDENTE").toString(), "S");
        const QString order = QString::number(id);
        for (const QStringList& change :
             {QStringList{"order", "add", order, codes[2], "5"}, QStringList{"order", "cancel", order},
              QStringList{"order", "delete", order}}) {
            const testsupport::ProcessResult refused = repcli(change);
            EXPECT_EQ(refused.exitCode, 1) << change.join(' ').toStdString();
            EXPECT_EQ(refused.err.trimmed(), held) << change.join(' ').toStdString();
        }
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :I", {{":I", id}}).toInt(),
                  3);
    }
    {
        App().SetAppDir(folder->path());
        MessageRecorder messages;
        store::Database uiDb = folder->open();
        TfrmCadastroPedidos window(uiDb);
        window.show();
        window.CarregaPedido(first);
        messages.clear();
        EXPECT_FALSE(window.AdicionaProduto(codes[2], 5, {}));
        EXPECT_TRUE(messages.texts().contains(held)) << messages.texts().join('|').toStdString();
        EXPECT_EQ(window.LineCount(), 3);
    }

    restartServer({});
    for (const qint64 id : {first, second}) {
        const testsupport::ProcessResult again = repcli({"order", "send", QString::number(id)});
        ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
        const qint64 number = again.out.trimmed().split('\n').last().toLongLong();
        store::Database serverDb = OpenServerDatabase(server);
        EXPECT_EQ(serverDb.scalar("SELECT PD_NUMPED FROM PEDIDO WHERE IDPEDIDO_REP = :I", {{":I", id}})
                      .toLongLong(),
                  number);
        EXPECT_EQ(serverCopies(id), 1);
        EXPECT_EQ(serverDb.scalar("SELECT COUNT(*) FROM PEDIDO_ITEM WHERE PD_NUMPED = :N", {{":N", number}})
                      .toInt(),
                  3);
        EXPECT_EQ(local(id, "STATUS_PEDIDO").toString(), "Transmitido");
        EXPECT_EQ(local(id, "NUMERO").toLongLong(), number);
        EXPECT_TRUE(local(id, "ENVIO_PENDENTE").toString().isEmpty());
    }
}

// The server accepted the order but the local mark could not be written (the file locked): the
// acceptance waits in the journal, the order can be neither sent again nor changed, and the mark
// is written as soon as the file is free.
TEST_F(OrderTransmission, AnAcceptedOrderWhoseMarkFailedIsMarkedLaterAndNeverSentAgain)
{
    const qint64 id = newOrder();
    const QString journal = orders::PendingTransmissionsPath(db);
    {
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString("%1;4711;%2\n").arg(id).arg(QDate::currentDate().toString("dd/MM/yyyy")).toUtf8());
    }
    // While another connection holds the file, the mark stays pending.
    store::Database locker = folder->open();
    locker.exec("BEGIN EXCLUSIVE");
    store::Database blocked = store::Database::open(folder->databasePath());
    blocked.setBusyTimeout(100);
    EXPECT_EQ(orders::ApplyPendingTransmissions(blocked), 0);
    EXPECT_EQ(orders::PendingTransmissionNumber(blocked, id), 4711);
    // Meanwhile the order is not open for changes.
    const std::optional<orders::Refusal> refused = orders::CheckOrderOpen(blocked, id);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message, "Pedido não está mais em aberto. Novo Status: Transmitido");
    locker.exec("ROLLBACK");

    // Sending it again applies the mark instead of sending a second order.
    const testsupport::ProcessResult sent = repcli({"order", "send", QString::number(id)});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    EXPECT_EQ(sent.out.trimmed().split('\n').last(), "4711");
    EXPECT_EQ(local(id, "STATUS_PEDIDO").toString(), "Transmitido");
    EXPECT_EQ(local(id, "NUMERO").toLongLong(), 4711);
    EXPECT_EQ(serverCopies(id), 0);
    EXPECT_FALSE(QFile::exists(journal));
}

} // namespace

namespace {

// The window sends on its worker and reports; offline it opens nothing.
TEST_F(OrderTransmission, TheWindowSendsTheOrderAndReportsTheOutcome)
{
    const qint64 id = newOrder();
    App().SetAppDir(folder->path());
    App().SellerCode = 1;
    App().Login = "DEMO";
    App().Password = "1234";
    App().LastUpdate = db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString();
    App().ComputerName = ReadComputerName();
    TClientModule serverModule(LoadServerEndpoints(folder->path()));
    store::Database uiDb = folder->open();

    MessageRecorder messages;
    {
        qputenv("REP_ONLINE", "0");
        EXPECT_EQ(TransmitirPedido(nullptr, uiDb, serverModule, id), 0);
        qputenv("REP_ONLINE", "1");
        ASSERT_EQ(messages.texts(),
                  QStringList{"Necessário conexão com a internet para transmissão do pedido."});
        messages.clear();
    }

    TfrmTransmissaoPedido window(uiDb, serverModule, id);
    QSignalSpy finished(&window, &TfrmTransmissaoPedido::transmissaoFinalizada);
    window.show();
    EXPECT_FALSE(window.findChild<QPushButton*>("btFechar")->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>("btTransmitir")->isVisible());
    // Escape does not close the window while the order is on its way.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(messages.texts(), QStringList{"Pedido transmitido com sucesso."});
    EXPECT_EQ(window.findChild<QLabel*>("lbStatus")->text(), "Transmissão de pedido finalizada com sucesso.");
    EXPECT_TRUE(window.TransmitiuPedido);
    EXPECT_GT(window.Numero, 0);
    EXPECT_EQ(App().LastTransmittedOrderNumber, window.Numero);
    EXPECT_EQ(local(id, "STATUS_PEDIDO").toString(), "Transmitido");
    EXPECT_FALSE(window.isVisible());
}

} // namespace
