#pragma once

#include "common/IniFile.h"

#include <QString>
#include <optional>

// The program's own settings file (Representante.Ini in AppDir, AppContext::SettingsPath()):
// every section and key the program reads or writes there, typed, each default stated here once.
// A missing file reads as every default; so does an unreadable one (a later save then writes a
// new file). Lines the program does not know are kept as they are.
//
//   ProgramSettings settings(app.SettingsPath());
//   ProgramSettings::PriceList list = settings.priceList();
//   list.showPrice = false;
//   settings.setPriceList(list);
//   settings.save();
class ProgramSettings
{
public:
    explicit ProgramSettings(const QString& path);

    // [LISTA_PRECOS]: the last choice of the price list window.
    struct PriceList
    {
        bool fiveColumns = false; // TIPO_LISTA 1: five columns by seven lines; else four by five
        bool showPrice = true;    // SAIR_PRECO
    };
    PriceList priceList() const;
    void setPriceList(const PriceList& list);

    // [IMPORTACAO]: the characters removed from the codes of an imported file, and its key.
    struct ImportOptions
    {
        bool ponto = true;      // PONTO: '.'
        bool traco = true;      // TRACO: '-'
        bool barras = true;     // BARRAS: '/'
        bool invertidas = true; // INVERTIDAS: '\'
        int chave = 0;          // CHAVE: 1 the distributor's reference, else the product code
    };
    ImportOptions importOptions() const;
    void setImportOptions(const ImportOptions& options);

    // [MONTAGEM PROMOCAO] CONTATO: the contact line printed on the photo catalogues.
    QString promotionContact() const;
    void setPromotionContact(const QString& contact);
    // [MONTAGEM PROMOCAO] ORDEM: the column the promotion items are ordered by (0 when absent or
    // not a number 0 or more).
    int promotionOrder() const;
    void setPromotionOrder(int column);

    // [ConsultaCEP] Endereco: another address lookup service (empty: the built-in one).
    QString cepServiceUrl() const;
    // [ConsultaCEP] TempoLimite: seconds, 1 to 600; nothing when absent or outside.
    std::optional<int> cepTimeLimitSeconds() const;

    // [EMAIL] CERTIFICADO_CA: the certificate authorities file of the mail server.
    QString mailCaFile() const;
    // [EMAIL] TEMPO_RESPOSTA: seconds the mail server has to answer each step, 1 to 3600; nothing
    // when absent or outside.
    std::optional<int> mailReplyTimeoutSeconds() const;

    // Writes the file (only when something was set; true when nothing needed writing).
    bool save(QString* error = nullptr) const;

private:
    // A flag of the file: "0" and "false" (any case) are false, another text true, an absent or
    // blank key the fallback.
    bool flag(const QString& section, const QString& key, bool fallback) const;
    void setFlag(const QString& section, const QString& key, bool on);

    IniFile m_ini;
    bool m_changed = false;
};
