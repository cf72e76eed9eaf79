/*
 * Checks how ProgramSettings reads and writes the program's INI file. Each test writes raw text
 * into a file in a fresh temporary folder through the fixture, builds a ProgramSettings from that
 * path and compares the typed values; write tests then read the bytes back. The cases fix the rule
 * for flags, the accepted ranges of numeric keys, trimming of text values, and that saving changes
 * only the keys it owns.
 */
#include "common/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ProgramSettingsTest : public ::testing::Test
{
protected:
    // Every test of the fixture uses this one file name inside its own temporary folder.
    QString path() const { return QDir(dir.path()).filePath("Representante.Ini"); }
    // Truncate makes each write replace the whole file, so a loop can reuse the path case after
    // case.
    void write(const QByteArray& text)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // A missing or unreadable file reads as an empty array.
    QByteArray read() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The folder and its file are removed when the fixture is destroyed after each test.
    QTemporaryDir dir;
};

// Every flag of the file reads by one rule: "0" and "false" are off, any other text on, an absent or
// blank key its default (on for each of these).
TEST_F(ProgramSettingsTest, FlagsReadByOneRuleInEverySection)
{
    struct Case
    {
        const char* text; // nullptr: the key is absent
        bool expected;
    };
    // Surrounding spaces are ignored and "false" matches in any case, but only the exact words
    // count: "00" and "falso" read as on.
    const Case cases[] = {{nullptr, true}, {"", true},       {"   ", true},    {"0", false},
                          {" 0 ", false},  {"false", false}, {"FALSE", false}, {"1", true},
                          {"S", true},     {"N", true},      {"00", true},     {"falso", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        QByteArray file = "[LISTA_PRECOS]\r\nTIPO_LISTA=1\r\n";
        if (c.text)
            file += "SAIR_PRECO=" + QByteArray(c.text) + "\r\n";
        file += "[IMPORTACAO]\r\n";
        // The four import flags receive the same text as SAIR_PRECO, so one case covers both
        // sections.
        for (const char* key : {"PONTO", "TRACO", "BARRAS", "INVERTIDAS"})
            if (c.text)
                file += QByteArray(key) + "=" + c.text + "\r\n";
        write(file);
        const ProgramSettings settings(path());
        EXPECT_EQ(settings.priceList().showPrice, c.expected);
        const ProgramSettings::ImportOptions options = settings.importOptions();
        EXPECT_EQ(options.ponto, c.expected);
        EXPECT_EQ(options.traco, c.expected);
        EXPECT_EQ(options.barras, c.expected);
        EXPECT_EQ(options.invertidas, c.expected);
    }
}

TEST_F(ProgramSettingsTest, MissingFileReadsAsEveryDefaultAndWritesNothingUnasked)
{
    const ProgramSettings settings(path());
    EXPECT_FALSE(settings.priceList().fiveColumns);
    EXPECT_TRUE(settings.priceList().showPrice);
    const ProgramSettings::ImportOptions options = settings.importOptions();
    EXPECT_TRUE(options.ponto && options.traco && options.barras && options.invertidas);
    EXPECT_EQ(options.chave, 0);
    EXPECT_EQ(settings.promotionContact(), "");
    EXPECT_EQ(settings.cepServiceUrl(), "");
    EXPECT_FALSE(settings.cepTimeLimitSeconds().has_value());
    EXPECT_EQ(settings.mailCaFile(), "");
    // Saving with nothing set must succeed without creating the file.
    EXPECT_TRUE(settings.save());
    EXPECT_FALSE(QFile::exists(path())) << "reading never creates the file";
}

TEST_F(ProgramSettingsTest, TypedValuesReadAsWritten)
{
    struct Case
    {
        const char* line;
        int layoutFive; // -1: not checked
        int chave;      // -1: not checked
        int cepSeconds; // 0: none
    };
    // Only TIPO_LISTA 1 selects five columns, only CHAVE 1 reads as 1 and anything else as 0, and
    // TempoLimite is accepted from 1 to 600 seconds; 601, 0 and text read as no limit.
    const Case cases[] = {
        {"[LISTA_PRECOS]\nTIPO_LISTA=1", 1, -1, 0},    {"[LISTA_PRECOS]\nTIPO_LISTA= 1 ", 1, -1, 0},
        {"[LISTA_PRECOS]\nTIPO_LISTA=2", 0, -1, 0},    {"[LISTA_PRECOS]\nTIPO_LISTA=x", 0, -1, 0},
        {"[IMPORTACAO]\nCHAVE=1", -1, 1, 0},           {"[IMPORTACAO]\nCHAVE=2", -1, 0, 0},
        {"[ConsultaCEP]\nTempoLimite=1", -1, -1, 1},   {"[ConsultaCEP]\nTempoLimite=600", -1, -1, 600},
        {"[ConsultaCEP]\nTempoLimite=601", -1, -1, 0}, {"[ConsultaCEP]\nTempoLimite=0", -1, -1, 0},
        {"[ConsultaCEP]\nTempoLimite=dez", -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        write(c.line);
        const ProgramSettings settings(path());
        if (c.layoutFive >= 0) {
            EXPECT_EQ(settings.priceList().fiveColumns, c.layoutFive == 1);
        }
        if (c.chave >= 0) {
            EXPECT_EQ(settings.importOptions().chave, c.chave);
        }
        EXPECT_EQ(settings.cepTimeLimitSeconds().value_or(0), c.cepSeconds);
    }
    // The mail reply timeout accepts values up to 3600 seconds with spaces trimmed; 3601, zero,
    // negatives and text read as absent.
    const std::pair<const char*, int> replyTimeouts[] = {
        {"3", 3}, {" 240 ", 240}, {"3600", 3600}, {"3601", 0}, {"0", 0}, {"-5", 0}, {"quatro", 0}};
    for (const auto& [value, seconds] : replyTimeouts) {
        write(QByteArray("[EMAIL]\nTEMPO_RESPOSTA=") + value);
        EXPECT_EQ(ProgramSettings(path()).mailReplyTimeoutSeconds().value_or(0), seconds) << value;
    }

    // The service address has spaces around it to show values are trimmed; backslashes in the
    // certificate path are kept literally.
    write("[MONTAGEM PROMOCAO]\r\nCONTATO=Fone (11) 5555-0000; e-mail: vendas@exemplo.com.br\r\n"
          "[ConsultaCEP]\r\nEndereco=  https://cep.exemplo.com.br/consulta  \r\n"
          "[EMAIL]\r\nCERTIFICADO_CA=C:\\Certificados\\ac.pem\r\n");
    const ProgramSettings settings(path());
    EXPECT_EQ(settings.promotionContact(), "Fone (11) 5555-0000; e-mail: vendas@exemplo.com.br");
    EXPECT_EQ(settings.cepServiceUrl(), "https://cep.exemplo.com.br/consulta");
    EXPECT_EQ(settings.mailCaFile(), "C:\\Certificados\\ac.pem");
}

// Writing a choice changes its keys only: the other lines, comments included, stay as they were.
TEST_F(ProgramSettingsTest, WritingKeepsTheRestOfTheFile)
{
    write("; configuração do representante\r\n[MONTAGEM PROMOCAO]\r\nCONTATO=Fone 1\r\n"
          "[LISTA_PRECOS]\r\nTIPO_LISTA=0\r\nOUTRA=manter\r\n");
    {
        ProgramSettings settings(path());
        // The two members given are fiveColumns and then showPrice, as the checks after reloading
        // confirm.
        settings.setPriceList({true, false});
        // A default ImportOptions has its flags on, as the written file shows; only traco and
        // chave are changed.
        ProgramSettings::ImportOptions options;
        options.traco = false;
        options.chave = 1;
        settings.setImportOptions(options);
        ASSERT_TRUE(settings.save());
    }
    // Existing keys are rewritten in place, new keys go to the end of their section, a missing
    // section is appended after a blank line, CRLF endings are used, and flags are written as 1
    // and 0.
    EXPECT_EQ(read(),
              QByteArray("; configuração do representante\r\n[MONTAGEM PROMOCAO]\r\nCONTATO=Fone 1\r\n"
                         "[LISTA_PRECOS]\r\nTIPO_LISTA=1\r\nOUTRA=manter\r\nSAIR_PRECO=0\r\n\r\n"
                         "[IMPORTACAO]\r\nPONTO=1\r\nTRACO=0\r\nBARRAS=1\r\nINVERTIDAS=1\r\nCHAVE=1\r\n"));
    const ProgramSettings again(path());
    EXPECT_TRUE(again.priceList().fiveColumns);
    EXPECT_FALSE(again.priceList().showPrice);
    EXPECT_FALSE(again.importOptions().traco);
    EXPECT_TRUE(again.importOptions().ponto);
    EXPECT_EQ(again.importOptions().chave, 1);
}

} // namespace
