/*
 * Exercises TSMClient and BuildRestRequest against LoopbackServer instances. Each test makes a
 * server whose handler returns a chosen result text or status, runs calls, then reads the recorded
 * requests or the values and exceptions that come back. The cases cover where parameters land in
 * the URL or body, checks of inputs and answers against each method's declaration, fixed headers,
 * error statuses and network failures, the inactivity limit, parallel calls and the shape of the
 * method table. Tests that reuse one server set the captured answer before each call.
 */
#include "LoopbackServer.h"
#include "server/TSMClient.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace {

// Two datasets, an order header and its two items, with an ampersand and non-ASCII text in RAZAO
// and a slash in an item code, so body encoding and dataset order can both be checked.
DataSetContainer orderContainer()
{
    DataSetContainer container;
    DataSet& header = container.add("Pedido");
    header.addColumn("IDPEDIDO", FieldType::Int32);
    header.addColumn("RAZAO", FieldType::AnsiString, 55);
    const qsizetype row = header.appendRow();
    header.set(row, "IDPEDIDO", 12);
    header.set(row, "RAZAO", QString::fromUtf8("AÇOS & CIA"));
    DataSet& items = container.add("Itens");
    items.addColumn("IDPEDIDO", FieldType::Int32);
    items.addColumn("CODIGO", FieldType::AnsiString, 20);
    for (const char* code : {"A-1", "B/2"}) {
        const qsizetype item = items.appendRow();
        items.set(item, "IDPEDIDO", 12);
        items.set(item, "CODIGO", code);
    }
    return container;
}

// What each kind of call puts in the URL and the body.
TEST(RestCall, UrlAndBodyOfEachParameterPlacement)
{
    // The handler captures result by reference, so each case can set its answer just before its
    // call.
    std::string result = "[]";
    LoopbackServer server([&](const httplib::Request&, httplib::Response& response) {
        LoopbackServer::answer(response, result);
    });
    const TSMClient client(server.connection());
    const DataSetContainer order = orderContainer();
    // Container-returning methods need a container in the answer, or the reply would be refused as
    // not matching the declaration.
    const std::string emptyContainer = R"([{"FDJSONDataSets":[]}])";

    struct Case
    {
        const char* label;
        std::function<void()> call;
        std::string answer;
        std::string method;
        std::string target;
        std::string body;
    };
    // The targets show the encoding: a slash becomes %2F, a space %20, a quote %27 and Ç its two
    // UTF-8 bytes %C3%87; the POST targets wrap the method name in %22.
    const Case cases[] = {
        {"GET, text with a slash, a space, a quote and an accent",
         [&] { client.ConsultaFatProJSON(1234, QString::fromUtf8("A/B C'Ç")); }, emptyContainer, "GET",
         "/datasnap/rest/TSM/ConsultaFatProJSON/1234/A%2FB%20C%27%C3%87/", ""},
        {"GET, empty text is an empty segment", [&] { client.AtualizaTransportadoraJSON(7, ""); },
         emptyContainer, "GET", "/datasnap/rest/TSM/AtualizaTransportadoraJSON/7//", ""},
        {"GET, doubles in JSON form and integers in decimal",
         [&] {
             QString mark;
             // mark is an out parameter filled from the answer's first element; 1.5 shows a double
             // written in JSON form.
             client.AtualizaProdutoJSON("INICIAL", 1.5, "VENDEDOR", 0, 7, -1, 999, mark);
         },
         R"(["01/02/2024 10:00:00.000",{"FDJSONDataSets":[]}])", "GET",
         "/datasnap/rest/TSM/AtualizaProdutoJSON/INICIAL/1.5/VENDEDOR/0/7/-1/999/", ""},
        {"POST, one JSON object is the whole body",
         [&] {
             client.EstruturaKits(QJsonObject{{"Tipo", "VENDEDOR"}, {"Vendedor", 1}});
         },
         emptyContainer, "POST", "/datasnap/rest/TSM/%22EstruturaKits%22/",
         R"({"Tipo":"VENDEDOR","Vendedor":1})"},
        {"POST, URL parameters then two body parameters",
         [&] {
             // With two body parameters the body is an object whose _parameters array holds them
             // in declaration order.
             client.BuscaCadastroAgendaNovoJSON(3, QJsonArray{QJsonObject{{"Condicao", "AG_STATUS = 'A'"}}},
                                                QJsonArray{QJsonObject{{"Ordem", "AG_DATA"}}});
         },
         emptyContainer, "POST", "/datasnap/rest/TSM/%22BuscaCadastroAgendaNovoJSON%22/3/",
         R"({"_parameters":[[{"Condicao":"AG_STATUS = 'A'"}],[{"Ordem":"AG_DATA"}]]})"},
        {"POST, URL parameters and a container of two datasets as the body",
         [&] { client.RecebePedidoJSON(1, "NOTE 01", "MR", order); }, "[123]", "POST",
         "/datasnap/rest/TSM/%22RecebePedidoJSON%22/1/NOTE%2001/MR/", order.toJson().toStdString()},
        {"POST, non-ASCII body text as escapes",
         [&] {
             client.VendasProdutosJSON(QJsonObject{{"UF", QString::fromUtf8("SÃO")}});
         },
         emptyContainer, "POST", "/datasnap/rest/TSM/%22VendasProdutosJSON%22/", R"({"UF":"S\u00c3O"})"},
    };
    for (const Case& c : cases) {
        result = c.answer;
        // Counting against the total before the call shows that each case sent exactly one
        // request, although the server keeps all earlier ones.
        const size_t before = server.requests().size();
        ASSERT_NO_THROW(c.call()) << c.label;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1) << c.label;
        EXPECT_EQ(requests.back().method, c.method) << c.label;
        EXPECT_EQ(requests.back().target, c.target) << c.label;
        EXPECT_EQ(requests.back().body, c.body) << c.label;
    }

    // The container arrives with its datasets in order.
    const auto body = server.requests().at(5).body;
    const DataSetContainer sent = DataSetContainer::fromJson(QByteArray::fromStdString(body));
    ASSERT_EQ(sent.count(), 2);
    EXPECT_EQ(sent.at(0).name(), "Pedido");
    EXPECT_EQ(sent.at(1).name(), "Itens");
    EXPECT_EQ(sent.at(0).field(0, "RAZAO").asString(), QString::fromUtf8("AÇOS & CIA"));
}

// Values are checked against the declaration before anything is sent; a missing value is null.
TEST(RestCall, InputsMustFitTheirParameters)
{
    RestConnection connection;
    // BuildRestRequest only builds the URL and body, so no server is needed; a default
    // RestConnection gives the localhost:53160 base seen below.
    const auto build = [&](TsmMethod method, const std::vector<InValue>& inputs) {
        return BuildRestRequest(connection, TsmMethodDecl(method), inputs);
    };
    // std::monostate is the missing value; it is written as null both in a URL segment and as a
    // whole body.
    EXPECT_EQ(build(TsmMethod::ConsultaFatProJSON, {std::monostate(), QString("A")}).url,
              "http://localhost:53160/datasnap/rest/TSM/ConsultaFatProJSON/null/A/");
    EXPECT_EQ(build(TsmMethod::EstruturaKits, {std::monostate()}).body, "null");

    struct Case
    {
        const char* label;
        TsmMethod method;
        std::vector<InValue> inputs;
    };
    // A typed null pointer, so the variant holds the container alternative, pointing at nothing.
    const DataSetContainer* noContainer = nullptr;
    const Case refused[] = {
        {"text for a double", TsmMethod::ConsultaFatProJSON, {QString("1"), QString("A")}},
        {"double for an int32",
         TsmMethod::AtualizaProdutoJSON,
         {QString("INICIAL"), 1.0, QString("V"), 0.0, qint32(0), qint32(0), qint32(0)}},
        {"array for an object", TsmMethod::EstruturaKits, {QJsonValue(QJsonArray())}},
        {"object for an array", TsmMethod::BuscaCadastroNovoJSON, {1.0, QJsonValue(QJsonObject())}},
        {"no container", TsmMethod::AtualizaAvisosProdutosJSON, {1.0, QString("PC"), noContainer}},
        {"too few values", TsmMethod::ConsultaFatProJSON, {1.0}},
    };
    // Each refusal must be a ServerError thrown while building, before anything is sent, and its
    // message must name the method.
    for (const Case& c : refused) {
        try {
            build(c.method, c.inputs);
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const ServerError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1StringView(TsmMethodDecl(c.method).name))) << c.label;
        }
    }
}

TEST(RestCall, FixedHeadersAndBasicCredentials)
{
    LoopbackServer server(
        [](const httplib::Request&, httplib::Response& response) { LoopbackServer::answer(response, "[]"); });
    // The quotes inside the text arguments reach the URL as %27.
    TSMClient(server.connection())
        .GravaDadosConexaoJSON(1, 0, -1, 0, "1.01.030", "Teste", "S", "'PC'", "''", "'1.2.3.4'", "user",
                               "dom", "V");
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.header("Accept"), "application/JSON");
    EXPECT_EQ(request.header("Content-Type"), "text/plain;charset=UTF-8");
    EXPECT_EQ(request.header("If-Modified-Since"), "Mon, 1 Oct 1990 05:00:00 GMT");
    EXPECT_EQ(request.header("Authorization"), "Basic cmVzdDpyZXN0"); // rest:rest
    EXPECT_EQ(request.target,
              "/datasnap/rest/TSM/GravaDadosConexaoJSON/1/0/-1/0/1.01.030/Teste/S/%27PC%27/%27%27/"
              "%271.2.3.4%27/user/dom/V/");
}

TEST(RestCall, ResultsFillOutParametersAndTheReturnValueInOrder)
{
    std::string result;
    LoopbackServer server([&](const httplib::Request&, httplib::Response& response) {
        LoopbackServer::answer(response, result);
    });
    const TSMClient client(server.connection());

    // The first array element fills the out parameter and the second becomes the returned
    // container, in the order of the declared outputs.
    result = R"(["15/03/2024 08:30:00.250",)" + orderContainer().toJson().toStdString() + "]";
    QString mark;
    const DataSetContainer products = client.AtualizaProdutoJSON("INICIAL", 1, "VENDEDOR", 0, 0, 0, 0, mark);
    EXPECT_EQ(mark, "15/03/2024 08:30:00.250");
    EXPECT_TRUE(products == orderContainer());

    // 123456789012 is above the 32-bit range, so the returned order number must come back whole.
    result = "[123456789012]";
    EXPECT_EQ(client.RecebePedidoJSON(1, "PC", "MR", orderContainer()), 123456789012);
    result = "[false]";
    EXPECT_FALSE(client.IncluirouExcluirTabConvClienteProdJSON(1, "VENDEDOR", "A", "B", "I"));
    result = "[true]";
    EXPECT_TRUE(client.PrecisaAtualizar(QJsonObject{{"DATA", "01/01/2024"}}));
    result = R"([{"Mensagem":"Cliente com restrição"}])";
    EXPECT_EQ(client.VerificaSistemaClienteJSON(QJsonObject{{"CLIENTE", "1"}}).value("Mensagem").toString(),
              QString::fromUtf8("Cliente com restrição"));
    result = R"([["37 80 255",3,"boleto.pdf"]])";
    EXPECT_EQ(client.SegundaViaBoletoJSON(QJsonObject{}).at(2).toString(), "boleto.pdf");
    // null is the server's "not found": an empty value, told apart from an error.
    result = "[null]";
    EXPECT_TRUE(client.SegundaViaBoletoJSON(QJsonObject{}).isEmpty());
    EXPECT_TRUE(client.VerificaSistemaClienteJSON(QJsonObject{}).isEmpty());
}

// Answers that do not match the declaration are errors, never silently read.
TEST(RestCall, AnswersThatDoNotMatchTheDeclarationAreRefused)
{
    // The body is sent raw, without answer's wrapper, so each case can serve a malformed reply.
    std::string body;
    LoopbackServer server([&](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "application/json");
    });
    const TSMClient client(server.connection());
    struct Case
    {
        const char* label;
        std::string body;
        std::function<void()> call;
    };
    // Each body breaks one rule; "null" in quotes is text, unlike the bare null that the previous
    // test reads as an empty value.
    const Case cases[] = {
        {"no result member", R"({"resultado":[]})", [&] { client.AtualizaPrazoJSON(1); }},
        {"too few values", R"({"result":[]})", [&] { client.AtualizaPrazoJSON(1); }},
        {"too many values", R"({"result":[1,2]})", [&] { client.PrecisaAtualizar({}); }},
        {"text where a container is due", R"({"result":["x"]})", [&] { client.AtualizaPrazoJSON(1); }},
        {"number where a Boolean is due", R"({"result":[1]})", [&] { client.PrecisaAtualizar({}); }},
        {"text where an array is due", R"({"result":["null"]})", [&] { client.SegundaViaBoletoJSON({}); }},
        {"container where an object is due", R"({"result":[{"FDJSONDataSets":[]}]})",
         [&] { client.VerificaSistemaClienteJSON({}); }},
        {"fraction where an order number is due", R"({"result":[1.5]})",
         [&] { client.RecebePedidoJSON(1, "PC", "MR", DataSetContainer()); }},
        {"not JSON", "<html>", [&] { client.AtualizaPrazoJSON(1); }},
    };
    for (const Case& c : cases) {
        body = c.body;
        EXPECT_THROW(c.call(), ServerError) << c.label;
    }
}

TEST(RestCall, ServerErrorsCarryTheReasonPhraseAndTheServerText)
{
    LoopbackServer server([](const httplib::Request& request, httplib::Response& response) {
        // Status depends on the method: AtualizaPrazoJSON gets 500 with an error member, anything
        // else 404 with a plain body.
        response.status = request.target.find("AtualizaPrazoJSON") != std::string::npos ? 500 : 404;
        response.set_content(response.status == 500 ? R"({"error":"Tabela PRAZOS inexistente"})"
                                                    : "not found",
                             "application/json");
    });
    try {
        TSMClient(server.connection()).AtualizaPrazoJSON(1);
        FAIL() << "a 500 answer must fail";
    } catch (const RestError& e) {
        EXPECT_EQ(e.status(), 500);
        // The message is the reason phrase, a colon, a newline and then the error member's text.
        EXPECT_EQ(e.message(), "Internal Server Error:\nTabela PRAZOS inexistente");
    }
    try {
        TSMClient(server.connection()).AtualizaAvisosJSON(1);
        FAIL() << "a 404 answer must fail";
    } catch (const RestError& e) {
        EXPECT_EQ(e.status(), 404);
        EXPECT_EQ(e.message(), "Not Found"); // no error member: the status text alone
    }
}

TEST(RestCall, WrongCredentialsAnswer401)
{
    LoopbackServer server(
        [](const httplib::Request&, httplib::Response& response) { LoopbackServer::answer(response, "[]"); });
    RestConnection connection = server.connection();
    // The loopback server's credential check answers 401 with its own error member, which the
    // message must carry after the reason phrase.
    connection.password = "errada";
    try {
        TSMClient(connection).AtualizaPrazoJSON(1);
        FAIL() << "wrong credentials must fail";
    } catch (const RestError& e) {
        EXPECT_EQ(e.status(), 401);
        EXPECT_EQ(e.message(), QString::fromUtf8("Unauthorized:\nUsuário ou senha inválidos"));
    }
}

TEST(RestCall, RefusedConnectionIsANetworkError)
{
    RestConnection connection;
    connection.host = "127.0.0.1";
    connection.port = testsupport::FreeTcpPort(); // nobody listens there
    try {
        TSMClient(connection).AtualizaPrazoJSON(1);
        FAIL() << "a refused connection must fail";
    } catch (const RestError& e) {
        // Status 0 marks a failure that produced no HTTP answer.
        EXPECT_EQ(e.status(), 0);
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Não foi possível conectar ao servidor")))
            << e.what();
    }
}

// A silent server is cut off after the inactivity limit; a slow answer that keeps moving is not.
TEST(RestCall, InactivityLimitCutsStalledAnswersOnly)
{
    LoopbackServer server([](const httplib::Request& request, httplib::Response& response) {
        if (request.target.find("AtualizaPrazoJSON") != std::string::npos) {
            // 2500 ms of silence is well past the 1 s limit set below, so this call must be cut.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // silent
            LoopbackServer::answer(response, R"([{"FDJSONDataSets":[]}])");
            return;
        }
        // Moving: the answer trickles out a few bytes every 300 ms for about 2 s.
        auto text = std::make_shared<std::string>(R"({"result":[{"FDJSONDataSets":[]}]}        )");
        response.set_chunked_content_provider(
            "application/json", [text](size_t offset, httplib::DataSink& sink) {
                // Called again with the offset past what was written; once the offset reaches the
                // end the sink is closed.
                if (offset >= text->size()) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                sink.write(text->data() + offset, std::min<size_t>(6, text->size() - offset));
                return true;
            });
    });
    RestConnection connection = server.connection();
    connection.inactivitySeconds = 1;
    const TSMClient client(connection);
    try {
        client.AtualizaPrazoJSON(1);
        FAIL() << "a stalled answer must be cut off";
    } catch (const RestError& e) {
        EXPECT_EQ(e.status(), 0);
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Tempo de espera"))) << e.what();
    }
    // The same client answers the moving call after its cut-off one, so the limit measures
    // silence, not total time.
    EXPECT_EQ(client.AtualizaAvisosJSON(1).count(), 0);
}

// Calls from several threads at once each use their own handle and get their own answer.
TEST(RestCall, ConcurrentCallsFromWorkerThreads)
{
    LoopbackServer server([](const httplib::Request& request, httplib::Response& response) {
        // Echo the seller code of the URL back as an order number.
        const std::string target = request.target;
        // The seller code is the first segment after the quoted method name: %22/ closes that name
        // and +4 skips it, so a target ending in RecebePedidoJSON%22/205/PC/MR/ echoes 205.
        const size_t start = target.find("%22/") + 4;
        LoopbackServer::answer(response, "[" + target.substr(start, target.find('/', start) - start) + "]");
    });
    const TSMClient client(server.connection());
    const DataSetContainer order = orderContainer();
    std::vector<std::future<bool>> workers;
    for (int worker = 0; worker < 6; ++worker) {
        workers.push_back(std::async(std::launch::async, [&, worker] {
            for (int i = 0; i < 15; ++i) {
                // Codes differ across workers (worker 2, i 5 gives 205), so an answer delivered to
                // the wrong thread shows as a mismatch.
                const int seller = worker * 100 + i;
                if (client.RecebePedidoJSON(seller, "PC", "MR", order) != seller)
                    return false;
            }
            return true;
        }));
    }
    for (auto& worker : workers)
        EXPECT_TRUE(worker.get());
    // 6 workers times 15 calls gives 90 requests.
    EXPECT_EQ(server.requests().size(), 90u);
}

TEST(RestCall, EveryMethodOfTheTableIsWellFormed)
{
    const auto& methods = TsmMethods();
    EXPECT_EQ(methods.size(), 47u);
    for (const MethodDecl& method : methods) {
        // needsBody turns true when any In parameter is a JSON object, a JSON array or a
        // container.
        bool needsBody = false;
        for (const ParamDecl& param : method.params) {
            needsBody |= param.direction == ParamDirection::In &&
                         (param.type == ParamType::JsonObject || param.type == ParamType::JsonArray ||
                          param.type == ParamType::Container);
        }
        // POST exactly for the methods that send a JSON value or a container.
        EXPECT_EQ(method.verb == HttpVerb::Post, needsBody) << method.name;
        // Lookup by name must return the table entry itself, not a copy.
        EXPECT_EQ(FindTsmMethod(QString::fromLatin1(method.name)), &method);
    }
    // The _Cache name is not in the table, as the repcli cached-twin refusal also relies on.
    EXPECT_EQ(FindTsmMethod("AtualizaProdutoJSON_Cache"), nullptr);
    const MethodDecl& product = TsmMethodDecl(TsmMethod::AtualizaProdutoJSON);
    // outputs() lists the out parameter first and the return value last.
    ASSERT_EQ(product.outputs().size(), 2u);
    EXPECT_STREQ(product.outputs()[0].name, "InicioAtualizacao");
    EXPECT_EQ(product.outputs()[1].direction, ParamDirection::Return);
    EXPECT_TRUE(TsmMethodDecl(TsmMethod::GravaDadosConexaoJSON).outputs().empty());
}

} // namespace
