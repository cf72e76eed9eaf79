#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class DataSetContainer;

// The registration lookup on the server: is a company already registered with the distributor,
// whoever its seller is?
struct RegistrationFilters
{
    QString name = {};     // words of the company or the trade name
    QString document = {}; // CNPJ or CPF as typed
    QString city = {};     // words of the city
    QString state = {};    // a state, or blank
};

// Longest condition sent; the server refuses longer texts. Every condition the window can build
// (55 characters of name, 18 of document, 30 of city, quotes doubled) fits in it.
inline constexpr int kMaxConditionLength = 4000;

// The condition in the server's column names, starting from "(CL_SEQCLI IS NOT NULL)"; nothing
// when no criterion was given.
std::optional<QString> BuildRegistrationCondition(const RegistrationFilters& filters);

struct RegistrationRow
{
    double CL_SEQCLI = 0;
    QString CL_RAZAO;
    QDateTime CL_DATULTC;
    QString VD_NOMVEN;
    QString CL_TIPO;
    int DOCOUMENTOS = 0;
    QString Obs; // "NEGATIVADO" for CL_TIPO "N", "INATIVO" for "I"
};

QString RegistrationObs(const QString& tipo);

// The rows of the answer, which must hold exactly one dataset (else ServerError).
std::vector<RegistrationRow> ReadRegistrationAnswer(const DataSetContainer& answer);
