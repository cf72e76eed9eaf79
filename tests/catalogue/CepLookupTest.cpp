/*
 * Tests the postal-code (CEP) lookup. This covers reading a SOAP answer into Found, NotFound or
 * Failed, building the request envelope, and fitting the address to the program's field lengths.
 * It also covers reading the service settings from the ini file, and running real requests against
 * a local sales server process and through the repcli command. The server-backed tests start one
 * server for the whole suite and share it; the failure test starts its own servers with simulated
 * faults and delays.
 */
#include "catalogue/CepLookup.h"

#include "store/Database.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Kind = CepLookupResult::Kind;

// A successful answer. The escaped ampersand in the street must come back as a plain "&".
const char* const kFound =
    R"(<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">)"
    R"(<soap:Body><ns2:consultaCEPResponse xmlns:ns2="http://cliente.bean.master.sigep.bsb.correios.com.br/">)"
    R"(<return><bairro>Bela Vista</bairro><cep>01310100</cep><cidade>São Paulo</cidade><complemento2/>)"
    R"(<end>Avenida Paulista &amp; Cia</end><uf>SP</uf></return></ns2:consultaCEPResponse></soap:Body>)"
    R"(</soap:Envelope>)";

// Wraps a message as the faultstring of a SOAP server fault, as the service sends errors.
QByteArray FaultBody(const char* message)
{
    return QByteArray(R"(<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>)"
                      R"(<soap:Fault><faultcode>soap:Server</faultcode><faultstring>)") +
           message + "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
}

TEST(CepLookup, AnswersAreReadAsData)
{
    CepLookupResult r = ReadCepAnswer(200, kFound);
    ASSERT_EQ(r.kind, Kind::Found) << r.error.toStdString();
    EXPECT_EQ(r.address.end, "Avenida Paulista & Cia");
    EXPECT_EQ(r.address.bairro, "Bela Vista");
    EXPECT_EQ(r.address.cidade, QString::fromUtf8("São Paulo"));
    EXPECT_EQ(r.address.uf, "SP");

    // A fault saying the code was not found, with or without the accent, means NotFound, and so
    // does an answer with an empty return. Any other fault is Failed and carries the fault text. A
    // non-SOAP error, an empty or unrelated body, broken XML or a document type declaration is
    // also Failed, with some non-empty message.
    const struct
    {
        const char* what;
        long status;
        QByteArray body;
        Kind kind;
        const char* error;
    } cases[] = {
        {"unknown postal code", 500, FaultBody("CEP NAO ENCONTRADO"), Kind::NotFound, ""},
        {"unknown, with accents", 500, FaultBody("CEP NÃO ENCONTRADO"), Kind::NotFound, ""},
        {"an answer without address", 200,
         R"(<e:Envelope xmlns:e="http://schemas.xmlsoap.org/soap/envelope/"><e:Body><consultaCEPResponse>)"
         R"(<return/></consultaCEPResponse></e:Body></e:Envelope>)",
         Kind::NotFound, ""},
        {"another fault", 500, FaultBody("Sistema em manutenção"), Kind::Failed, "Sistema em manutenção"},
        {"an HTTP error without SOAP", 503, "Service Unavailable", Kind::Failed, ""},
        {"an empty answer", 200, "", Kind::Failed, ""},
        {"an answer that is not the operation's", 200, "<html><body>ok</body></html>", Kind::Failed, ""},
        {"broken XML", 200, "<soap:Envelope><consultaCEPResponse><return><end>Rua", Kind::Failed, ""},
        {"a document type declaration", 200,
         R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY x "Rua Falsa">]><consultaCEPResponse><return>)"
         R"(<end>&x;</end><cidade>X</cidade></return></consultaCEPResponse>)",
         Kind::Failed, ""},
    };
    for (const auto& c : cases) {
        r = ReadCepAnswer(c.status, c.body);
        EXPECT_EQ(r.kind, c.kind) << c.what;
        // No outcome other than Found may leave an address behind.
        EXPECT_TRUE(r.address.end.isEmpty()) << c.what;
        if (c.kind == Kind::Failed) {
            // For an empty expected text, contains() always holds, so only a non-empty message is
            // required.
            EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error)) && !r.error.isEmpty())
                << c.what << ": " << r.error.toStdString();
        }
    }
}

TEST(CepLookup, RequestAndFitting)
{
    const QByteArray envelope = CepRequestEnvelope("01310100");
    EXPECT_TRUE(envelope.contains("<cep>01310100</cep>")) << envelope.constData();
    EXPECT_TRUE(envelope.contains(":consultaCEP")) << envelope.constData();

    // Fitting removes accents and upper-cases the state. It cuts the street to 55 characters, the
    // district to 20 and the city to 30. "Sao Jose dos Campos do Norte d" is exactly 30
    // characters. The district's 20-character cut ends in a blank, which is then dropped, leaving
    // 19.
    const CepAddress fitted =
        FitCepAddress({QString::fromUtf8("Rua Professor Doutor Antônio Augusto de Almeida "
                                         "Prado Júnior - lado par"),
                       QString::fromUtf8("Jardim Chapadão dos Campos Elíseos"),
                       QString::fromUtf8("São José dos Campos do Norte do Paraná"), "sp"});
    EXPECT_EQ(fitted.end, "Rua Professor Doutor Antonio Augusto de Almeida Prado J");
    EXPECT_EQ(fitted.end.size(), 55);
    EXPECT_EQ(fitted.bairro, "Jardim Chapadao dos"); // 20 characters, the last a blank
    EXPECT_EQ(fitted.cidade, "Sao Jose dos Campos do Norte d");
    EXPECT_EQ(fitted.uf, "SP");
}

TEST(CepLookup, SettingsComeFromTheIniFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Representante.Ini");
    // Without the file, the built-in service address is used.
    EXPECT_EQ(ReadCepServiceSettings(ini).url, QString(kDefaultCepServiceUrl));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the [ConsultaCEP] section counts. The address is trimmed of its blanks, and TempoLimite
    // is read in seconds: 3 becomes 3000 ms.
    file.write("[Geral]\r\nX=1\r\n[ConsultaCEP]\r\nEndereco= http://127.0.0.1:5/ws/AtendeCliente "
               "\r\nTempoLimite=3\r\n");
    file.close();
    const CepServiceSettings settings = ReadCepServiceSettings(ini);
    EXPECT_EQ(settings.url, "http://127.0.0.1:5/ws/AtendeCliente");
    EXPECT_EQ(settings.timeLimitMs, 3000);
}

class CepServiceTest : public ::testing::Test
{
protected:
    // One server with the demo data serves every test in the suite; it is deleted in
    // TearDownTestSuite.
    static void SetUpTestSuite()
    {
        server = new testsupport::SalesServerProcess;
        ASSERT_TRUE(server->start({"--seed", "demo", "--scale", "1"})) << server->output().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static CepServiceSettings settings()
    {
        CepServiceSettings s;
        // Only the address is set, so the lookups use the default time limit.
        s.url = server->baseUrl() + "/ws/AtendeCliente";
        return s;
    }
    static testsupport::SalesServerProcess* server;
};
testsupport::SalesServerProcess* CepServiceTest::server = nullptr;

TEST_F(CepServiceTest, TheReferenceServerAnswersTheLookup)
{
    CepLookupResult r = ConsultaCep(settings(), "01310100");
    ASSERT_EQ(r.kind, Kind::Found) << r.error.toStdString();
    EXPECT_EQ(r.address.end, "Avenida Paulista");
    EXPECT_EQ(r.address.cidade, QString::fromUtf8("São Paulo"));
    EXPECT_EQ(r.address.uf, "SP");

    // The postal code of a demo customer gives its street without the number.
    store::Database db = store::Database::open(server->databasePath(), store::Database::OpenMode::ReadOnly);
    const store::Rows customer =
        db.select("SELECT CL_CEP, CL_ENDERE, CL_CIDADE, CL_ESTADO FROM CLIENTE ORDER BY CL_SEQCLI LIMIT 1");
    ASSERT_EQ(customer.size(), 1);
    r = ConsultaCep(settings(), customer.text(0, "CL_CEP").remove('-'));
    ASSERT_EQ(r.kind, Kind::Found) << r.error.toStdString();
    EXPECT_EQ(r.address.end, customer.text(0, "CL_ENDERE").section(',', 0, 0));
    EXPECT_EQ(r.address.cidade, customer.text(0, "CL_CIDADE"));
    EXPECT_EQ(r.address.uf, customer.text(0, "CL_ESTADO"));

    r = ConsultaCep(settings(), "00000001");
    EXPECT_EQ(r.kind, Kind::NotFound) << r.error.toStdString();

    // The printed fields are tab-separated and already fitted: the street is the 55-character cut,
    // so the command fits the answer before printing it.
    const testsupport::ProcessResult run =
        testsupport::RunRepcli({"cep", "13010-111", "--url", settings().url});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Rua Professor Doutor Antonio Augusto de Almeida Prado J\tJardim Chapadao dos\t"
                       "Campinas\tSP\n");
    const testsupport::ProcessResult missing =
        testsupport::RunRepcli({"cep", "00000001", "--url", settings().url});
    // A code with no address exits with 1, and a seven-digit code is rejected as invalid.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.trimmed(), QString::fromUtf8("Cep não localizado."));
    EXPECT_EQ(testsupport::RunRepcli({"cep", "0131010"}).err.trimmed(), QString::fromUtf8("CEP inválido."));
}

// Three ways a lookup can fail. A simulated 503 fault gives the server's own message. A 3000 ms
// delay against a 300 ms limit gives the time-out message. A port from FreeTcpPort, where no
// server was started, gives the service-unavailable message.
TEST(CepService, FaultTimeOutAndAbsentService)
{
    testsupport::SalesServerProcess failing;
    ASSERT_TRUE(failing.start({"--fail", "consultaCEP=503"})) << failing.output().toStdString();
    CepServiceSettings s;
    s.url = failing.baseUrl() + "/ws/AtendeCliente";
    CepLookupResult r = ConsultaCep(s, "01310100");
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_EQ(r.error, QString::fromUtf8("Falha simulada em consultaCEP."));

    testsupport::SalesServerProcess slow;
    ASSERT_TRUE(slow.start({"--delay", "consultaCEP=3000"})) << slow.output().toStdString();
    s.url = slow.baseUrl() + "/ws/AtendeCliente";
    s.timeLimitMs = 300;
    r = ConsultaCep(s, "01310100");
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_TRUE(r.error.startsWith(QString::fromUtf8("tempo de resposta esgotado"))) << r.error.toStdString();

    s.url = QString("http://127.0.0.1:%1/ws/AtendeCliente").arg(testsupport::FreeTcpPort());
    r = ConsultaCep(s, "01310100");
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_TRUE(r.error.startsWith(QString::fromUtf8("serviço de consulta indisponível")))
        << r.error.toStdString();
}

} // namespace
