#pragma once

#include <QByteArray>
#include <QString>

// The postal service's address lookup by postal code (SOAP operation consultaCEP).

// The public service; Representante.Ini may name another ([ConsultaCEP] Endereco=URL).
inline constexpr const char* kDefaultCepServiceUrl =
    "https://apps.correios.com.br/SigepMasterJPA/AtendeClienteService/AtendeCliente";

struct CepServiceSettings
{
    QString url = QString::fromLatin1(kDefaultCepServiceUrl);
    int connectTimeoutMs = 10000;
    int timeLimitMs = 20000; // the whole call
};

// [ConsultaCEP] Endereco (the service address) and TempoLimite (seconds) of the settings file;
// missing or unusable entries keep the defaults.
CepServiceSettings ReadCepServiceSettings(const QString& iniPath);

// The four answer fields used.
struct CepAddress
{
    QString end;
    QString bairro;
    QString cidade;
    QString uf;
};

struct CepLookupResult
{
    enum class Kind
    {
        Found,
        NotFound, // the service does not know the postal code
        Failed,   // no answer, a fault or an answer that cannot be read: see error
    };
    Kind kind = Kind::Failed;
    CepAddress address;
    QString error; // Portuguese reason of a failure
};

// The request for 8 digits.
QByteArray CepRequestEnvelope(const QString& cep);

// Reads the service's answer as data: the address of consultaCEPResponse/return, the fault
// "CEP NAO ENCONTRADO" (or an answer without an address) as NotFound, any other fault or
// unreadable text as Failed. An answer with a document type declaration is refused.
CepLookupResult ReadCepAnswer(long httpStatus, const QByteArray& body);

// Calls the service (on a worker thread: it blocks until the answer or the time limit).
CepLookupResult ConsultaCep(const CepServiceSettings& settings, const QString& cep);

// The address as the new-customer boxes take it: 7-bit text, street cut to 55 characters,
// district to 20 and city to 30.
CepAddress FitCepAddress(const CepAddress& address);
