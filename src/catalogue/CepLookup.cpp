/*
 * Looks up a postal code's address through a SOAP service over libcurl. ConsultaCep builds the
 * envelope with CepRequestEnvelope, posts it, collects the body under a size cap and hands the
 * HTTP status and body to ReadCepAnswer, which turns them into Found, NotFound or Failed.
 * ReadCepServiceSettings supplies the address and time limits from the settings file, and
 * FitCepAddress trims a found address to the customer fields' widths.
 */
#include "catalogue/CepLookup.h"

#include "common/CurlEasy.h"
#include "common/ProgramSettings.h"
#include "common/Text.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

namespace {

// The cap on an answer body: 1 MiB, 1048576 bytes.
constexpr qsizetype kMaxAnswerBytes = 1024 * 1024;

struct Transfer
{
    QByteArray body;
    bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    // Returning a count other than the one offered makes libcurl stop the transfer, so a body
    // already at 1048000 bytes that is offered a 16384-byte chunk is abandoned with tooLarge set.
    if (transfer->body.size() + qsizetype(size * count) > kMaxAnswerBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, qsizetype(size * count));
    return size * count;
}

QString FailureText(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("serviço de consulta indisponível");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("tempo de resposta esgotado");
    default:
        return QStringLiteral("falha na comunicação com o serviço");
    }
}

bool IsNotFoundFault(const QString& fault)
{
    // Compared after ToAscii and upper-casing, so "CEP não encontrado" and "CEP NAO ENCONTRADO"
    // both count as not found.
    const QString text = ToAscii(fault).toUpper();
    return text.contains(QLatin1String("NAO ENCONTRADO")) || text.contains(QLatin1String("NAO LOCALIZADO"));
}

CepLookupResult Failure(const QString& error)
{
    CepLookupResult result;
    result.kind = CepLookupResult::Kind::Failed;
    result.error = error;
    return result;
}

} // namespace

CepServiceSettings ReadCepServiceSettings(const QString& iniPath)
{
    CepServiceSettings settings;
    const ProgramSettings file(iniPath);
    if (const QString url = file.cepServiceUrl(); !url.isEmpty())
        settings.url = url;
    if (const std::optional<int> seconds = file.cepTimeLimitSeconds())
        settings.timeLimitMs = *seconds * 1000;
    return settings;
}

QByteArray CepRequestEnvelope(const QString& cep)
{
    QByteArray envelope;
    QXmlStreamWriter xml(&envelope);
    xml.writeStartDocument();
    // Declaring both prefixes before the first element puts them on Envelope, so the later
    // elements are written as soapenv: and cli: names.
    xml.writeNamespace(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                       QStringLiteral("soapenv"));
    xml.writeNamespace(QStringLiteral("http://cliente.bean.master.sigep.bsb.correios.com.br/"),
                       QStringLiteral("cli"));
    xml.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                          QStringLiteral("Envelope"));
    xml.writeEmptyElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                          QStringLiteral("Header"));
    xml.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                          QStringLiteral("Body"));
    xml.writeStartElement(QStringLiteral("http://cliente.bean.master.sigep.bsb.correios.com.br/"),
                          QStringLiteral("consultaCEP"));
    xml.writeTextElement(QStringLiteral("cep"), cep);
    // Ending the document closes cep's parents consultaCEP, Body and Envelope, which are still
    // open.
    xml.writeEndDocument();
    return envelope;
}

CepLookupResult ReadCepAnswer(long httpStatus, const QByteArray& body)
{
    QXmlStreamReader xml(body);
    QString fault;
    bool inFault = false;
    bool inReturn = false;
    bool sawResponse = false;
    CepAddress address;
    while (!xml.atEnd()) {
        xml.readNext();
        // Stops at the first DTD token, before the rest of the text is read.
        if (xml.tokenType() == QXmlStreamReader::DTD)
            return Failure(QStringLiteral("resposta do serviço inválida"));
        if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("Fault"))
                inFault = false;
            else if (xml.name() == QLatin1String("return"))
                inReturn = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (name == QLatin1String("Fault")) {
            inFault = true;
        } else if (inFault && name == QLatin1String("faultstring")) {
            // The fault text is kept and decided on only after the whole body is read, so a fault
            // takes the place of any address parsed.
            fault = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == QLatin1String("consultaCEPResponse")) {
            sawResponse = true;
        } else if (sawResponse && name == QLatin1String("return")) {
            inReturn = true;
        } else if (inReturn) {
            QString* field = name == QLatin1String("end")      ? &address.end
                             : name == QLatin1String("bairro") ? &address.bairro
                             : name == QLatin1String("cidade") ? &address.cidade
                             : name == QLatin1String("uf")     ? &address.uf
                                                               : nullptr;
            // Every child of return is read to its end, even the unused ones, so elements nested
            // inside them are never taken for fields.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (field)
                *field = text.trimmed();
        }
    }
    if (xml.hasError())
        return Failure(QStringLiteral("resposta do serviço inválida (%1)").arg(xml.errorString()));
    // A fault is judged before the HTTP status because the service may send a fault with a non-2xx
    // status: a 500 answer whose faultstring says "CEP NAO ENCONTRADO" still gives NotFound.
    if (!fault.isEmpty()) {
        if (IsNotFoundFault(fault))
            return {CepLookupResult::Kind::NotFound, {}, {}};
        return Failure(fault);
    }
    if (httpStatus < 200 || httpStatus >= 300)
        return Failure(QStringLiteral("o serviço respondeu HTTP %1").arg(httpStatus));
    if (!sawResponse)
        return Failure(QStringLiteral("resposta do serviço inválida"));
    // An answer with a response but with neither street nor city is treated as an unknown postal
    // code.
    if (address.end.isEmpty() && address.cidade.isEmpty())
        return {CepLookupResult::Kind::NotFound, {}, {}};
    return {CepLookupResult::Kind::Found, address, {}};
}

CepLookupResult ConsultaCep(const CepServiceSettings& settings, const QString& cep)
{
    CurlEasy handle = NewCurlEasy();
    if (!handle)
        return Failure(QStringLiteral("falha na comunicação com o serviço"));
    CURL* h = handle.get();
    const QByteArray url = settings.url.toUtf8();
    const QByteArray envelope = CepRequestEnvelope(cep);
    struct SlistDeleter
    {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
    list = curl_slist_append(list, "SOAPAction: \"\"");
    // The unique_ptr frees the header list on every return path after the transfer that uses it.
    const std::unique_ptr<curl_slist, SlistDeleter> headers(list);
    Transfer transfer;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, envelope.constData());
    // The explicit size keeps libcurl from measuring the envelope as a C string; the envelope must
    // stay alive until the transfer ends, since libcurl reads POSTFIELDS from the caller's buffer.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(envelope.size()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(settings.timeLimitMs));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode code = curl_easy_perform(h);
    // Checked before the curl code, so a capped body is reported as too large and not as the write
    // error that stopping the transfer produces.
    if (transfer.tooLarge)
        return Failure(QStringLiteral("resposta do serviço grande demais"));
    if (code != CURLE_OK)
        return Failure(
            FailureText(code) + QStringLiteral(" (") +
            (errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code))) +
            u')');
    // The HTTP status is read only after a completed transfer; a non-2xx status becomes a failure
    // in ReadCepAnswer unless the body holds a fault.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return ReadCepAnswer(status, transfer.body);
}

CepAddress FitCepAddress(const CepAddress& address)
{
    // Each field is cut before trimming, so a 60-character street ending in spaces can come out
    // shorter than 55; the state is trimmed and upper-cased only, with no cut and no ASCII
    // conversion.
    return {ToAscii(address.end).left(55).trimmed(), ToAscii(address.bairro).left(20).trimmed(),
            ToAscii(address.cidade).left(30).trimmed(), address.uf.trimmed().toUpper()};
}
