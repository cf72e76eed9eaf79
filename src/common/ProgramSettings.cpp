/*
 * Reads and writes the typed settings of one INI file through an IniFile that the constructor
 * loads once. Each getter reads its section and key, trims or parses the text and falls back to
 * the struct's default, to 0 or to nothing. Each setter writes text back and marks the object
 * changed. Flags go through flag and setFlag, which store "1" or "0". save writes only after some
 * setter ran, so an object that was only read never touches the file.
 */
#include "common/ProgramSettings.h"

namespace {

const QString kPriceListSection = QStringLiteral("LISTA_PRECOS");
const QString kImportSection = QStringLiteral("IMPORTACAO");
const QString kCepSection = QStringLiteral("ConsultaCEP");

} // namespace

ProgramSettings::ProgramSettings(const QString& path) : m_ini(path)
{
    m_ini.load(); // unreadable: every value reads as its default
}

bool ProgramSettings::flag(const QString& section, const QString& key, bool fallback) const
{
    // Trimming first means " 0 " still reads as false, and a key holding only blanks gets the
    // fallback.
    const QString value = m_ini.value(section, key).trimmed();
    if (value.isEmpty())
        return fallback;
    // Only "0" and "false" in any case turn a flag off: "no", "off" or "2" all read as true.
    return value != QLatin1String("0") && value.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

void ProgramSettings::setFlag(const QString& section, const QString& key, bool on)
{
    m_ini.setValue(section, key, on ? QStringLiteral("1") : QStringLiteral("0"));
    m_changed = true;
}

ProgramSettings::PriceList ProgramSettings::priceList() const
{
    // Only showPrice takes its default from here; fiveColumns has its own rule below.
    const PriceList defaults;
    PriceList list;
    // TIPO_LISTA is read as a number, not through flag: only 1 gives five columns, so an absent
    // value or "true" reads as four. setPriceList writes it as "1" or "0", which reads back the
    // same.
    list.fiveColumns = m_ini.value(kPriceListSection, QStringLiteral("TIPO_LISTA")).trimmed().toInt() == 1;
    list.showPrice = flag(kPriceListSection, QStringLiteral("SAIR_PRECO"), defaults.showPrice);
    return list;
}

void ProgramSettings::setPriceList(const PriceList& list)
{
    setFlag(kPriceListSection, QStringLiteral("TIPO_LISTA"), list.fiveColumns);
    setFlag(kPriceListSection, QStringLiteral("SAIR_PRECO"), list.showPrice);
}

ProgramSettings::ImportOptions ProgramSettings::importOptions() const
{
    const ImportOptions defaults;
    ImportOptions options;
    options.ponto = flag(kImportSection, QStringLiteral("PONTO"), defaults.ponto);
    options.traco = flag(kImportSection, QStringLiteral("TRACO"), defaults.traco);
    options.barras = flag(kImportSection, QStringLiteral("BARRAS"), defaults.barras);
    options.invertidas = flag(kImportSection, QStringLiteral("INVERTIDAS"), defaults.invertidas);
    // Only "1" after trimming gives 1; any other text, absent included, gives 0.
    options.chave =
        m_ini.value(kImportSection, QStringLiteral("CHAVE")).trimmed() == QLatin1String("1") ? 1 : 0;
    return options;
}

void ProgramSettings::setImportOptions(const ImportOptions& options)
{
    setFlag(kImportSection, QStringLiteral("PONTO"), options.ponto);
    setFlag(kImportSection, QStringLiteral("TRACO"), options.traco);
    setFlag(kImportSection, QStringLiteral("BARRAS"), options.barras);
    setFlag(kImportSection, QStringLiteral("INVERTIDAS"), options.invertidas);
    m_ini.setValue(kImportSection, QStringLiteral("CHAVE"), QString::number(options.chave));
    m_changed = true;
}

QString ProgramSettings::promotionContact() const
{
    return m_ini.value(QStringLiteral("MONTAGEM PROMOCAO"), QStringLiteral("CONTATO"));
}

void ProgramSettings::setPromotionContact(const QString& contact)
{
    m_ini.setValue(QStringLiteral("MONTAGEM PROMOCAO"), QStringLiteral("CONTATO"), contact);
    m_changed = true;
}

int ProgramSettings::promotionOrder() const
{
    bool ok = false;
    const int column =
        m_ini.value(QStringLiteral("MONTAGEM PROMOCAO"), QStringLiteral("ORDEM")).trimmed().toInt(&ok);
    // A negative or non-numeric ORDEM falls back to 0: "-3" and "abc" both give 0, while "12"
    // gives 12.
    return ok && column >= 0 ? column : 0;
}

void ProgramSettings::setPromotionOrder(int column)
{
    m_ini.setValue(QStringLiteral("MONTAGEM PROMOCAO"), QStringLiteral("ORDEM"), QString::number(column));
    m_changed = true;
}

QString ProgramSettings::cepServiceUrl() const
{
    return m_ini.value(kCepSection, QStringLiteral("Endereco")).trimmed();
}

std::optional<int> ProgramSettings::cepTimeLimitSeconds() const
{
    bool ok = false;
    const int seconds = m_ini.value(kCepSection, QStringLiteral("TempoLimite")).toInt(&ok);
    // Zero, negatives, values over 600 and non-numbers all give nothing, so the caller keeps its
    // own limit: "600" gives 600, "601" nothing.
    if (ok && seconds > 0 && seconds <= 600)
        return seconds;
    return std::nullopt;
}

QString ProgramSettings::mailCaFile() const
{
    return m_ini.value(QStringLiteral("EMAIL"), QStringLiteral("CERTIFICADO_CA"));
}

std::optional<int> ProgramSettings::mailReplyTimeoutSeconds() const
{
    bool ok = false;
    const int seconds = m_ini.value(QStringLiteral("EMAIL"), QStringLiteral("TEMPO_RESPOSTA")).toInt(&ok);
    // The same rule as the CEP limit, with an upper bound of 3600.
    if (ok && seconds > 0 && seconds <= 3600)
        return seconds;
    return std::nullopt;
}

bool ProgramSettings::save(QString* error) const
{
    // With nothing set, this returns true without calling IniFile::save and leaves error
    // untouched. m_changed is not cleared, so a second save writes the file again.
    return !m_changed || m_ini.save(error);
}
