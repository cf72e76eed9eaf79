#pragma once

// The company and user settings of TB_EMPRESA and TB_USUARIO as plain values, read with one rule
// per kind of setting. Every reader of those rows goes through here (start-up, synchronisation,
// product fields, login, repcli).
//
//   const std::optional<store::CompanySettings> company = store::ReadCompanySettings(db);
//   const int decimals = company.value_or(store::CompanySettings{}).RoundingDecimals;
//   store::ApplyCompanySettings(company, App()); // UI thread only

#include "common/AppContext.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace store {

class Database;

// A numeric setting: NULL, empty or non-numeric text reads as `fallback` (the value of a missing
// row), never as 0.
int NumericSetting(const QVariant& value, int fallback);
// A flag: true exactly when its trimmed text is "S".
bool FlagSetting(const QVariant& value);

// The first TB_EMPRESA row. The member defaults (those of CompanyOptions included) are those of a
// missing row.
struct CompanySettings : CompanyOptions
{
    int Counter = 0;            // CONTADOR
    QString OffersLink;         // LINKOFERTAS
    QString CompanyAddressLine; // ENDERECO BAIRRO - CIDADE - ESTADO - CEP ...
    QString CompanyContactLine; // Fone: ... [- DDG: ...] - E-mail: ... - Site: ...

    // Texts as stored.
    QString Name;     // RAZAO
    QString Regime;   // REGIME
    QString State;    // ESTADO
    QString Phone;    // FONE
    QString TollFree; // DDG
    QString Email;    // EMAIL
    QString Site;     // SITE

    // The company's mail account (texts trimmed).
    QString SmtpHost;               // SMTP
    int SmtpPort = 0;               // PORTA; 0: the protocol's own port
    QString SmtpUser;               // USUARIO
    QString SmtpPasswordCipher;     // SENHA, as stored
    bool SmtpAuthenticate = false;  // AUTENTICACAO
    QString SmtpAuthenticationType; // AUTHENTICATIONTYPE
    bool SmtpSsl = false;           // SSL
    QString SmtpTlsMode;            // USETLS
};

// The settings of the first TB_EMPRESA row; nothing when the table has no row.
std::optional<CompanySettings> ReadCompanySettings(Database& db);

// Writes the settings into the context; without a row the defaults, and the two address lines
// and the offers link stay as they were.
void ApplyCompanySettings(const std::optional<CompanySettings>& settings, AppContext& context);

// The SUPERVISOR rule: 'F' and 'N' restrict a user to the titles of their own seller code.
bool SeesOwnTitlesOnly(const QString& supervisor);

// The single TB_USUARIO row (NULL numbers are 0, NULL texts empty).
struct UserRow
{
    bool exists = false;
    double code = 0;
    QString name;
    QString login;
    QString passwordCipher;
    QString lastUpdate; // ATUALIZACAO
    QString supervisor;
    int accesses = 0;
    double pricePercentage = 0;
    QString state; // UF
    QString email; // EMAIL

    // SUPERVISOR 'F' or 'N': only the titles of the user's own seller code.
    bool seesOwnTitlesOnly() const { return SeesOwnTitlesOnly(supervisor); }
};
UserRow ReadUserRow(Database& db);

// The representative's fields of the context from the user row (password deciphered); nothing
// changes without a row.
void ApplyUserRow(const UserRow& row, AppContext& context);

} // namespace store
