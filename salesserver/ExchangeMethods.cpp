// What the program sends besides orders: connection log, product notices, communications, agenda
// entries and the customer's product codes.
#include "ServerMethods.h"
#include "server/DataSetContainer.h"
#include "server/DownloadFields.h"
#include "store/Database.h"

namespace salesserver {

namespace {

// Writes the local fields of the moment with no zone offset or fractions. Because the width is
// fixed, texts from the same zone sort in time order as plain strings.
QString Iso(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Appends one CONEXAO row from the call's first 13 parameters and answers with no elements;
// nothing is read back.
ResultElements ConnectionLog(CallContext& call)
{
    static const QStringList names{":VENDEDOR",   ":VALORPEDIDO", ":CLIENTE",    ":PEDIDOS", ":VERSAO",
                                   ":OBS",        ":SERIAL",      ":COMPUTADOR", ":IPLOCAL", ":IPEXTERNO",
                                   ":USUARIOSYS", ":DOMINIO",     ":TIPO"};
    // Vendedor, ValorPedido and Cliente are doubles, Pedidos an int32, the rest texts.
    store::Params params;
    // Parameter i fills names[i]: indexes 0 to 2 are read as numbers, 3 as an integer and 4 to 12
    // as text. Reordering names therefore changes which parameter lands in which column.
    for (int i = 0; i < names.size(); ++i)
        params.append({names[i], i < 3    ? QVariant(call.number(i))
                                 : i == 3 ? QVariant(call.integer(i))
                                          : QVariant(call.text(i))});
    // REGISTRADO_EM takes the server clock, not a time sent by the program.
    params.append({QStringLiteral(":AGORA"), Iso(call.clock.now())});
    call.db.run(
        QStringLiteral("INSERT INTO CONEXAO (VENDEDOR, VALORPEDIDO, CLIENTE, PEDIDOS, VERSAO, OBS, SERIAL, "
                       "COMPUTADOR, IPLOCAL, IPEXTERNO, USUARIOSYS, DOMINIO, TIPO, REGISTRADO_EM) VALUES "
                       "(:VENDEDOR, :VALORPEDIDO, :CLIENTE, :PEDIDOS, :VERSAO, :OBS, :SERIAL, :COMPUTADOR, "
                       ":IPLOCAL, :IPEXTERNO, :USUARIOSYS, :DOMINIO, :TIPO, :AGORA)"),
        params);
    return {};
}

ResultElements ProductNotices(CallContext& call)
{
    // Exactly one data set is expected; any other count answers false before anything is written.
    const DataSetContainer& container = call.bodyContainer(0);
    if (container.count() != 1)
        return {JsonBool(false)};
    const DataSet& rows = container.at(0);
    // Column positions are looked up once by name, so the program may send the columns in any
    // order.
    const int id = RequiredColumn(rows, QStringLiteral("IDAVISOPRODUTO"));
    const int status = RequiredColumn(rows, QStringLiteral("STATUSPRODUTO"));
    const int product = RequiredColumn(rows, QStringLiteral("CODIGO_PRODUTO"));
    const int history = RequiredColumn(rows, QStringLiteral("HISTORICO"));
    const int notes = RequiredColumn(rows, QStringLiteral("OBSERVACOES"));
    // All rows of the call share one transaction, which is committed only after the last row has
    // been inserted.
    WriteTransaction transaction(call.db);
    // A notice sent again after a failed run is the same notice: stored once (empty texts are kept as ''
    // so that the unique index compares them).
    store::Statement insert = call.db.prepare(QStringLiteral(
        "INSERT OR IGNORE INTO AVISO_PRODUTO (VENDEDOR, ESTACAO, IDAVISOPRODUTO, STATUSPRODUTO, "
        "CODIGO_PRODUTO, HISTORICO, OBSERVACOES, RECEBIDO_EM) VALUES (:V, COALESCE(:E, ''), :I, COALESCE(:S, "
        "''), "
        "COALESCE(:P, ''), COALESCE(:H, ''), COALESCE(:O, ''), :A)"));
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        // Seller (parameter 0) and station (parameter 1) are bound again on every row together
        // with the row's own fields; a null station is stored as '' by COALESCE.
        insert.bind(QStringLiteral(":V"), call.integer(0)).bind(QStringLiteral(":E"), call.text(1));
        insert.bind(QStringLiteral(":I"), rows.field(r, id).asInt64());
        insert.bind(QStringLiteral(":S"), rows.field(r, status).asString());
        insert.bind(QStringLiteral(":P"), rows.field(r, product).asString());
        insert.bind(QStringLiteral(":H"), rows.field(r, history).asString());
        insert.bind(QStringLiteral(":O"), rows.field(r, notes).asString());
        // Each row reads the clock itself, so rows of one call can differ in RECEBIDO_EM.
        insert.bind(QStringLiteral(":A"), Iso(call.clock.now())).execute();
    }
    transaction.commit();
    // true is answered even when every row was ignored as already stored.
    return {JsonBool(true)};
}

// New messages: each gets its conversation number (a new one when it opens a conversation) and the
// moment it arrived. A message sent again (same local id, date, time and subject) is answered with
// what it was given the first time.
ResultElements ReceiveMessages(CallContext& call)
{
    const int seller = call.integer(0);
    const DataSetContainer& container = call.bodyContainer(0);
    // Unlike ProductNotices, a body without exactly one data set is an error with status 400
    // rather than a false answer.
    if (container.count() != 1)
        throw MethodError(400, QStringLiteral("Nenhuma comunicação recebida."));
    const DataSet& rows = container.at(0);
    const int id = RequiredColumn(rows, QStringLiteral("ID"));
    const int internal = RequiredColumn(rows, QStringLiteral("IDINTERNO"));
    const int subject = RequiredColumn(rows, QStringLiteral("ASSUNTO"));
    const int text = RequiredColumn(rows, QStringLiteral("OBSERVACOES"));
    const int date = RequiredColumn(rows, QStringLiteral("DATA"));
    const int time = RequiredColumn(rows, QStringLiteral("HORA"));
    const int dateKey = RequiredColumn(rows, QStringLiteral("DATABUSCA"));
    // USUARIO_RETORNO is optional. findColumn gives a negative index when it is absent, and the
    // message is then stored with a null QString.
    const int answeredBy = rows.findColumn(QStringLiteral("USUARIO_RETORNO"));

    DataSet answer = MakeDownloadDataSet(QStringLiteral("RecebeComunicacaoJSON"));
    WriteTransaction transaction(call.db);
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        // This is the duplicate key. The lookup compares the texts with IS so that two nulls
        // match, which = would not do.
        const store::Params key{{QStringLiteral(":V"), seller},
                                {QStringLiteral(":L"), rows.field(r, id).asInt64()},
                                {QStringLiteral(":D"), rows.field(r, dateKey).asString()},
                                {QStringLiteral(":H"), rows.field(r, time).asString()},
                                {QStringLiteral(":A"), rows.field(r, subject).asString()}};
        store::Rows stored = call.db.select(
            QStringLiteral(
                "SELECT IDINTERNO, DATA_ENVIO, HORA_ENVIO FROM COMUNICACAO WHERE TIPO = 'MENSAGEM' AND "
                "VENDEDOR = :V AND ID_LOCAL = :L AND DATABUSCA IS :D AND HORA IS :H AND ASSUNTO IS :A"),
            key);
        if (stored.isEmpty()) {
            // A positive IDINTERNO adds the message to that conversation. Zero or less opens a new
            // one, numbered one above the highest in the whole table, not just this seller's rows:
            // with 41 as the highest it gets 42, and 1 on an empty table.
            qint64 conversation = rows.field(r, internal).asInt64();
            if (conversation <= 0)
                conversation =
                    call.db.scalar(QStringLiteral("SELECT COALESCE(MAX(IDINTERNO), 0) + 1 FROM COMUNICACAO"))
                        .toLongLong();
            const QDateTime now = call.clock.now();
            store::Params values = key;
            values.append({QStringLiteral(":I"), conversation});
            values.append({QStringLiteral(":DATA"), rows.field(r, date).asString()});
            // DATA_ENVIO and HORA_ENVIO record the server's arrival moment, kept apart from the
            // DATA and HORA the program sent.
            values.append({QStringLiteral(":DE"), now.toString(QStringLiteral("dd/MM/yyyy"))});
            values.append({QStringLiteral(":HE"), now.toString(QStringLiteral("HH:mm"))});
            values.append({QStringLiteral(":O"), rows.field(r, text).asString()});
            values.append(
                {QStringLiteral(":U"), answeredBy >= 0 ? rows.field(r, answeredBy).asString() : QString()});
            call.db.run(QStringLiteral(
                            "INSERT INTO COMUNICACAO (IDINTERNO, VENDEDOR, TIPO, DATA, HORA, DATABUSCA, "
                            "DATA_ENVIO, HORA_ENVIO, ASSUNTO, OBSERVACOES, USUARIO_RETORNO, ID_LOCAL) VALUES "
                            "(:I, :V, 'MENSAGEM', :DATA, :H, :D, :DE, :HE, :A, :O, :U, :L)"),
                        values);
            // The new row is read back by its row id, so new and repeated messages fill the answer
            // from the same three columns.
            stored =
                call.db.select(QStringLiteral("SELECT IDINTERNO, DATA_ENVIO, HORA_ENVIO FROM COMUNICACAO "
                                              "WHERE ID = :ID"),
                               {{QStringLiteral(":ID"), call.db.lastInsertRowId()}});
            // The automatic answer is a RETORNO row with no ID_LOCAL, so the duplicate lookup,
            // which is limited to MENSAGEM, never finds it. It is inserted after the message and
            // so gets a higher ID, which is the test ReturnAnswers applies.
            if (!call.options.answerAs.isEmpty()) {
                // The demonstration's company answers at once, in the same conversation.
                call.db.run(
                    QStringLiteral(
                        "INSERT INTO COMUNICACAO (IDINTERNO, VENDEDOR, TIPO, DATA, HORA, DATABUSCA, "
                        "DATA_ENVIO, HORA_ENVIO, ASSUNTO, OBSERVACOES, USUARIO_RETORNO) VALUES (:I, :V, "
                        "'RETORNO', :DATA, :H, :D, :DE, :HE, :A, :O, :R)"),
                    {{QStringLiteral(":I"), conversation},
                     {QStringLiteral(":V"), seller},
                     {QStringLiteral(":DATA"), rows.field(r, date).asString()},
                     {QStringLiteral(":H"), rows.field(r, time).asString()},
                     {QStringLiteral(":D"), rows.field(r, dateKey).asString()},
                     {QStringLiteral(":DE"), now.toString(QStringLiteral("dd/MM/yyyy"))},
                     {QStringLiteral(":HE"), now.toString(QStringLiteral("HH:mm"))},
                     {QStringLiteral(":A"), rows.field(r, subject).asString()},
                     {QStringLiteral(":O"),
                      QStringLiteral("Recebemos sua mensagem e responderemos em breve.")},
                     {QStringLiteral(":R"), call.options.answerAs}});
            }
        }
        // Every received row gets one answer row, whether it is new or repeated: the program's ID,
        // the conversation number as a double, and the arrival date and time.
        const qsizetype out = answer.appendRow();
        answer.setInteger(out, 0, rows.field(r, id).asInt64());
        answer.setDouble(out, 1, stored.number(0, QStringLiteral("IDINTERNO")));
        answer.setText(out, 2, stored.text(0, QStringLiteral("DATA_ENVIO")));
        answer.setText(out, 3, stored.text(0, QStringLiteral("HORA_ENVIO")));
    }
    // The whole batch, including any automatic answers, becomes visible at once with this commit.
    transaction.commit();
    std::vector<DataSet> sets;
    sets.push_back(std::move(answer));
    return {ContainerJson(std::move(sets))};
}

// The company's answers in the conversations the program lists, newer than the seller's last message.
ResultElements ReturnAnswers(CallContext& call)
{
    const int seller = call.integer(0);
    const DataSetContainer& container = call.bodyContainer(0);
    if (container.count() != 1)
        throw MethodError(400, QStringLiteral("Nenhuma comunicação recebida."));
    const DataSet& rows = container.at(0);
    const int internal = RequiredColumn(rows, QStringLiteral("IDINTERNO"));
    const QString method = QStringLiteral("RetornaComunicacaoJSON");
    DataSet answer = MakeDownloadDataSet(method);
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        // Only answers newer than the seller's latest message in that conversation are returned,
        // compared by ID. With message 10 and answers 11 and 12, both come back; after a new
        // message 13, neither does. A conversation with no message has a bound of 0 and returns
        // all its answers.
        const DataSet part = QueryDataSet(
            call.db, method, 0,
            QStringLiteral(
                "SELECT * FROM COMUNICACAO R WHERE R.TIPO = 'RETORNO' AND R.VENDEDOR = :V AND "
                "R.IDINTERNO = :I AND R.ID > (SELECT COALESCE(MAX(M.ID), 0) FROM COMUNICACAO M WHERE "
                "M.TIPO = 'MENSAGEM' AND M.VENDEDOR = :V AND M.IDINTERNO = :I) ORDER BY R.ID"),
            {{QStringLiteral(":V"), seller}, {QStringLiteral(":I"), rows.field(r, internal).asInt64()}});
        // The rows of every conversation are copied field by field, by position, into the single
        // data set returned.
        for (qsizetype p = 0; p < part.rowCount(); ++p) {
            const qsizetype out = answer.appendRow();
            for (int c = 0; c < part.columnCount(); ++c)
                answer.set(out, c, part.field(p, c).value());
        }
    }
    std::vector<DataSet> sets;
    sets.push_back(std::move(answer));
    return {ContainerJson(std::move(sets))};
}

ResultElements ReceiveAgenda(CallContext& call)
{
    const int seller = call.integer(0);
    const DataSetContainer& container = call.bodyContainer(0);
    // The body must hold exactly one data set with exactly one row; anything else is refused with
    // 400.
    if (container.count() != 1 || container.at(0).rowCount() != 1)
        throw MethodError(400, QStringLiteral("O agendamento deve ter um conjunto de dados com uma linha."));
    const DataSet& row = container.at(0);
    // text requires the column and returns its value. moment, below, accepts a missing column or a
    // null field and returns an invalid QVariant for it, and otherwise the ISO text.
    auto text = [&](const char* name) {
        return row.field(0, RequiredColumn(row, QString::fromLatin1(name))).asString();
    };
    auto moment = [&](const char* name) -> QVariant {
        const int c = row.findColumn(QString::fromLatin1(name));
        if (c < 0 || row.field(0, c).isNull())
            return {};
        return Iso(row.field(0, c).asDateTime());
    };
    const qint64 id = row.field(0, RequiredColumn(row, QStringLiteral("AG_ID"))).asInt64();
    const QString message = text("AG_MENSAGEM").trimmed();
    if (message.isEmpty())
        throw MethodError(400, QStringLiteral("Agendamento sem mensagem."));
    const QDateTime date = row.field(0, RequiredColumn(row, QStringLiteral("AG_DATA"))).asDateTime();
    if (!date.isValid())
        throw MethodError(400, QStringLiteral("Agendamento sem data."));
    // The status follows the outcome: an outcome closes the appointment.
    const QString status = text("AG_STATUS").trimmed().toUpper();
    if (status != QLatin1String("ABERTO") && status != QLatin1String("FECHADO"))
        throw MethodError(400, QStringLiteral("Status de agendamento inválido: %1.").arg(text("AG_STATUS")));
    // Refused when being FECHADO and having a non-empty AG_RETORNO disagree: ABERTO with a return,
    // or FECHADO without one.
    if ((status == QLatin1String("FECHADO")) != !text("AG_RETORNO").trimmed().isEmpty())
        throw MethodError(400, QStringLiteral("Agendamento fechado exige retorno, e só ele."));
    // Message and return are cut to 250 characters after trimming; AG_DATA_BUSCA holds the date
    // alone as yyyyMMdd.
    store::Params values{{QStringLiteral(":V"), seller},
                         {QStringLiteral(":STATUS"), status},
                         {QStringLiteral(":DATA"), Iso(date)},
                         {QStringLiteral(":BUSCA"), date.date().toString(QStringLiteral("yyyyMMdd"))},
                         {QStringLiteral(":MSG"), message.left(250)},
                         {QStringLiteral(":RET"), text("AG_RETORNO").trimmed().left(250)},
                         {QStringLiteral(":DRET"), moment("AG_DATA_RETORNO")}};
    WriteTransaction transaction(call.db);
    qint64 stored = id;
    // An AG_ID of zero or less creates the appointment, for a customer that must already exist; a
    // positive AG_ID changes that appointment.
    if (id <= 0) {
        const double customer = row.field(0, RequiredColumn(row, QStringLiteral("AG_CODCLI"))).asDouble();
        if (!call.db
                 .scalar(QStringLiteral("SELECT 1 FROM CLIENTE WHERE CL_SEQCLI = :C"),
                         {{QStringLiteral(":C"), customer}})
                 .isValid())
            throw MethodError(400, QStringLiteral("Cliente %1 não cadastrado.").arg(customer));
        values.append({QStringLiteral(":C"), customer});
        // AG_DATA_CADASTRO is the program's registration moment when one is sent, and otherwise
        // the server clock.
        values.append({QStringLiteral(":CAD"), moment("AG_DATA_CADASTRO").isValid()
                                                   ? moment("AG_DATA_CADASTRO")
                                                   : QVariant(Iso(call.clock.now()))});
        call.db.run(
            QStringLiteral(
                "INSERT INTO AGENDA (AG_CODCLI, AG_VENDEDOR, AG_STATUS, AG_DATA, AG_DATA_BUSCA, "
                "AG_MENSAGEM, AG_RETORNO, AG_DATA_CADASTRO, AG_DATA_RETORNO) VALUES (:C, :V, :STATUS, "
                ":DATA, :BUSCA, :MSG, :RET, :CAD, :DRET)"),
            values);
        stored = call.db.lastInsertRowId();
        // AG_IDINTERNO is set to the new AG_ID in a second statement, inside the same transaction.
        call.db.run(QStringLiteral("UPDATE AGENDA SET AG_IDINTERNO = AG_ID WHERE AG_ID = :ID"),
                    {{QStringLiteral(":ID"), stored}});
    } else {
        // A closed appointment stays as it was closed.
        if (call.db
                .scalar(QStringLiteral("SELECT 1 FROM AGENDA WHERE AG_ID = :ID AND AG_VENDEDOR = :V AND "
                                       "AG_STATUS = 'FECHADO'"),
                        {{QStringLiteral(":ID"), id}, {QStringLiteral(":V"), seller}})
                .isValid())
            throw MethodError(409, QStringLiteral("Agendamento finalizado, alteração não permitida."));
        values.append({QStringLiteral(":ID"), id});
        // The update is limited to the seller's own row, and no row changed means this seller has
        // no such AG_ID, giving 404. The closed check above also filters on the seller, so another
        // seller's closed appointment gives 404, not 409.
        if (call.db.run(
                QStringLiteral(
                    "UPDATE AGENDA SET AG_STATUS = :STATUS, AG_DATA = :DATA, AG_DATA_BUSCA = :BUSCA, "
                    "AG_MENSAGEM = :MSG, AG_RETORNO = :RET, AG_DATA_RETORNO = :DRET WHERE AG_ID = :ID "
                    "AND AG_VENDEDOR = :V"),
                values) == 0)
            throw MethodError(404, QStringLiteral("Agendamento %1 não encontrado para o vendedor.").arg(id));
    }
    transaction.commit();
    // The stored row is read again after commit, so the program receives the values as saved,
    // AG_ID and AG_IDINTERNO included.
    return {ContainerJson({QueryDataSet(call.db, QStringLiteral("RecebeAgendaJSON"), 0,
                                        QStringLiteral("SELECT * FROM AGENDA WHERE AG_ID = :ID"),
                                        {{QStringLiteral(":ID"), stored}})})};
}

// "I" adds or changes the customer's code for a product, "E" removes it; false for a refusal.
ResultElements ChangeCustomerCode(CallContext& call)
{
    // Parameters 0, 2, 3 and 4 are read; parameter 1 is not.
    const double customer = call.number(0);
    const QString product = call.text(2).trimmed();
    const QString customerCode = call.text(3).trimmed();
    const QString command = call.text(4).trimmed().toUpper();
    // Every command, E included, answers false for a product that is unknown or marked EXCLUIDO.
    const bool knownProduct =
        call.db
            .scalar(QStringLiteral("SELECT 1 FROM PRODUTO WHERE PR_CODPRO = :P AND EXCLUIDO = 0"),
                    {{QStringLiteral(":P"), product}})
            .isValid();
    if (!knownProduct)
        return {JsonBool(false)};
    const store::Params key{{QStringLiteral(":C"), customer}, {QStringLiteral(":P"), product}};
    // E answers true even when the customer had no code for the product.
    if (command == QLatin1String("E")) {
        call.db.run(QStringLiteral("DELETE FROM CONV_CLIENTE_PROD WHERE IDCLIENTE = :C AND CODPROD = :P"),
                    key);
        return {JsonBool(true)};
    }
    if (command != QLatin1String("I") || customerCode.isEmpty())
        return {JsonBool(false)};
    store::Params values = key;
    values.append({QStringLiteral(":K"), customerCode});
    // An existing customer-product pair keeps its row and gets the new code; a new pair is
    // inserted. The customer itself is not checked against CLIENTE.
    call.db.run(
        QStringLiteral("INSERT INTO CONV_CLIENTE_PROD (IDCLIENTE, CODPROD, CODCLINPROD) VALUES (:C, :P, :K) "
                       "ON CONFLICT (IDCLIENTE, CODPROD) DO UPDATE SET CODCLINPROD = excluded.CODCLINPROD"),
        values);
    return {JsonBool(true)};
}

} // namespace

// Each handler is registered under the name the program calls it by; the flag is true for exactly
// the four handlers that read call.bodyContainer(0).
void AddExchangeMethods(std::vector<ServerMethod>& t)
{
    t.push_back({QStringLiteral("GravaDadosConexaoJSON"), false, ConnectionLog});
    t.push_back({QStringLiteral("AtualizaAvisosProdutosJSON"), true, ProductNotices});
    t.push_back({QStringLiteral("RecebeComunicacaoJSON"), true, ReceiveMessages});
    t.push_back({QStringLiteral("RetornaComunicacaoJSON"), true, ReturnAnswers});
    t.push_back({QStringLiteral("RecebeAgendaJSON"), true, ReceiveAgenda});
    t.push_back({QStringLiteral("IncluirouExcluirTabConvClienteProdJSON"), false, ChangeCustomerCode});
}

} // namespace salesserver
