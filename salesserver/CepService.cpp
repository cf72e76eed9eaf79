/*
 * Answers the SOAP consultaCEP request. AnswerCepLookup applies the configured delay and simulated
 * failure, checks the verb, takes the code out of the body with RequestedCep, and asks
 * FindAddress, which tries the fixed table before the customers in the database. Envelope builds
 * every reply: Fault wraps a soap:Server fault, and the success path wraps the address elements.
 * Each reply, fault or not, goes out as UTF-8 XML labelled with the operation name.
 */
#include "CepService.h"

#include "store/Database.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace salesserver {

namespace {

// These are the namespace URIs of the SOAP envelope and of the service's response element; the
// writer binds them to the prefixes soap and ns2.
const QString kSoap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kService = QStringLiteral("http://cliente.bean.master.sigep.bsb.correios.com.br/");

// An address in the four parts that the answer's elements of the same names carry.
struct Address
{
    QString end, bairro, cidade, uf;
};

// Fixed postal codes of the demo, as the public service writes them (accents included); the last
// has a street longer than the program's box.
const struct
{
    const char* cep;
    Address address;
} kFixed[] = {
    {"01310100", {"Avenida Paulista", "Bela Vista", QString::fromUtf8("São Paulo"), "SP"}},
    {"80010000", {QString::fromUtf8("Praça Tiradentes"), "Centro", "Curitiba", "PR"}},
    {"90010150",
     {QString::fromUtf8("Rua dos Andradas - até 1000 - lado par"), "Centro Histórico", "Porto Alegre", "RS"}},
    {"30130010",
     {QString::fromUtf8("Avenida Afonso Pena - de 1 a 1000 - lado ímpar"), "Centro", "Belo Horizonte", "MG"}},
    {"13010111",
     {QString::fromUtf8("Rua Professor Doutor Antônio Augusto de Almeida Prado Júnior - lado par"),
      QString::fromUtf8("Jardim Chapadão dos Campos Elíseos"), "Campinas", "SP"}},
};

// The <cep> of a consultaCEP request; empty when the request has none.
QString RequestedCep(const QByteArray& body)
{
    // Only a <cep> that comes after a consultaCEP start element counts, matched by local name
    // whatever its prefix. A document with a DTD, or malformed text that makes the reader stop,
    // gives an empty code, which the caller refuses as invalid.
    QXmlStreamReader xml(body);
    bool inOperation = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() == QXmlStreamReader::DTD)
            return {};
        if (xml.isStartElement() && xml.name() == QLatin1String("consultaCEP"))
            inOperation = true;
        else if (inOperation && xml.isStartElement() && xml.name() == QLatin1String("cep"))
            return xml.readElementText().trimmed();
    }
    return {};
}

std::optional<Address> FindAddress(const QString& cep, const ServerOptions& options)
{
    // A fixed code is answered without touching the database.
    for (const auto& fixed : kFixed)
        if (cep == QLatin1String(fixed.cep))
            return fixed.address;
    // A read-only connection is opened for each lookup and waits up to 30 seconds on a locked
    // database. A DbError thrown here reaches AnswerCepLookup, which turns it into a fault.
    store::Database db = store::Database::open(options.databasePath, store::Database::OpenMode::ReadOnly);
    db.setBusyTimeout(30000);
    // Hyphens in the stored code are removed before comparing, and with several matching customers
    // the lowest CL_SEQCLI wins. The street is cut at its first comma, so 'Rua A, 120' gives 'Rua
    // A'.
    const store::Rows rows =
        db.select(QStringLiteral("SELECT CL_ENDERE, CL_BAIRRO, CL_CIDADE, CL_ESTADO FROM CLIENTE WHERE "
                                 "REPLACE(CL_CEP, '-', '') = :CEP ORDER BY CL_SEQCLI LIMIT 1"),
                  {{QStringLiteral(":CEP"), cep}});
    if (rows.isEmpty())
        return std::nullopt;
    // The customer's street without its number.
    return Address{rows.text(0, QStringLiteral("CL_ENDERE")).section(u',', 0, 0).trimmed(),
                   rows.text(0, QStringLiteral("CL_BAIRRO")), rows.text(0, QStringLiteral("CL_CIDADE")),
                   rows.text(0, QStringLiteral("CL_ESTADO"))};
}

QByteArray Envelope(const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.writeStartDocument();
    xml.writeNamespace(kSoap, QStringLiteral("soap"));
    xml.writeStartElement(kSoap, QStringLiteral("Envelope"));
    xml.writeStartElement(kSoap, QStringLiteral("Body"));
    // The callback writes inside Body; writeEndDocument then closes whatever is still open, Body
    // and Envelope included.
    body(xml);
    xml.writeEndDocument();
    return text;
}

HttpAnswer Fault(int status, const QString& message)
{
    const QByteArray body = Envelope([&](QXmlStreamWriter& xml) {
        xml.writeStartElement(kSoap, QStringLiteral("Fault"));
        xml.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("soap:Server"));
        xml.writeTextElement(QStringLiteral("faultstring"), message);
        xml.writeEndElement();
    });
    return {status, "text/xml; charset=utf-8", body, QStringLiteral("consultaCEP")};
}

} // namespace

bool IsCepServicePath(const QStringList& segments)
{
    return segments.size() == 2 && segments[0] == QLatin1String("ws") &&
           segments[1] == QLatin1String("AtendeCliente");
}

HttpAnswer AnswerCepLookup(const QString& verb, const QByteArray& body, const ServerOptions& options)
{
    const QString method = QStringLiteral("consultaCEP");
    // The delay and the simulated failure come before the verb check, so they apply to any request
    // on this path.
    if (const int delay = options.delays.value(method, 0); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (const int status = options.failures.value(method, 0); status > 0)
        return Fault(status, QStringLiteral("Falha simulada em consultaCEP."));
    if (verb != QLatin1String("POST"))
        return Fault(405, QStringLiteral("Use POST com um envelope SOAP."));
    const QString cep = RequestedCep(body);
    // The code must be exactly eight digits: '01310-100', with its hyphen, is nine characters and
    // is refused.
    if (cep.size() != 8 || !std::all_of(cep.begin(), cep.end(), [](QChar c) { return c.isDigit(); }))
        return Fault(500, QStringLiteral("CEP INVÁLIDO"));
    std::optional<Address> address;
    try {
        address = FindAddress(cep, options);
    } catch (const store::DbError& e) {
        return Fault(500, e.message());
    }
    if (!address)
        return Fault(500, QStringLiteral("CEP NAO ENCONTRADO"));
    const QByteArray answer = Envelope([&](QXmlStreamWriter& xml) {
        xml.writeNamespace(kService, QStringLiteral("ns2"));
        xml.writeStartElement(kService, QStringLiteral("consultaCEPResponse"));
        xml.writeStartElement(QStringLiteral("return"));
        xml.writeTextElement(QStringLiteral("bairro"), address->bairro);
        xml.writeTextElement(QStringLiteral("cep"), cep);
        xml.writeTextElement(QStringLiteral("cidade"), address->cidade);
        // complemento2 is always sent, empty.
        xml.writeTextElement(QStringLiteral("complemento2"), QString());
        xml.writeTextElement(QStringLiteral("end"), address->end);
        xml.writeTextElement(QStringLiteral("uf"), address->uf);
        xml.writeEndElement();
        xml.writeEndElement();
    });
    return {200, "text/xml; charset=utf-8", answer, method};
}

} // namespace salesserver
