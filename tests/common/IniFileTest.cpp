/*
 * Tests IniFile round trips: load reads a file, value, keys and contains look things up, setValue
 * and removeKey change entries, and save writes the file back. Each test writes exact bytes and,
 * after saving, compares exact bytes. The encoding (UTF-8 or Latin-1), the line ending (CRLF or
 * LF), a byte-order mark, a missing final newline, comments and blank lines must therefore survive
 * everywhere except on the changed lines.
 */
#include "common/IniFile.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    // EXPECT is used because an ASSERT cannot appear in a function that returns a value; an
    // unreadable file fails the test and reads as empty bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class IniFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("Representante.Ini");
};

} // namespace

TEST_F(IniFileTest, ChangedValueLeavesTheRestOfALatin1CrlfFileUntouched)
{
    // "Promoção" in Latin-1 (0xE7 0xE3) is not valid UTF-8, so the file is read as Latin-1.
    const QByteArray original = "; configura\xE7\xE3o\r\n"
                                "[MONTAGEM PROMOCAO]\r\n"
                                "ORDEM=C\xF3"
                                "digo,Descri\xE7\xE3o;Pre\xE7o\r\n"
                                "CONTATO = Jo\xE3o\r\n"
                                "\r\n"
                                "[IMPORTACAO]\r\n"
                                "PONTO=S\r\n";
    WriteBytes(path, original);

    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    // Section and key lookups ignore case.
    EXPECT_EQ(ini.value("montagem promocao", "ordem"), QString("Código,Descrição;Preço"));
    EXPECT_EQ(ini.value("MONTAGEM PROMOCAO", "Contato"), QString("João"));
    // The third argument is returned when the key is absent.
    EXPECT_EQ(ini.value("IMPORTACAO", "TRACO", "N"), QString("N"));

    // Differently cased names still update the existing PONTO line in place, and "Não" is written
    // as Latin-1 to match the file.
    ini.setValue("Importacao", "ponto", "Não");
    ASSERT_TRUE(ini.save());
    QByteArray expected = original;
    expected.replace("PONTO=S", "PONTO=N\xE3o");
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(IniFileTest, Utf8LfFileWithoutFinalNewlineKeepsItsForm)
{
    const QByteArray original =
        "[LISTA_PRECOS]\nTIPO_LISTA=1\nSAIR_PRECO=S\n\n# fim\n[IMPORTACAO]\nCHAVE=Ação";
    WriteBytes(path, original);
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.value("IMPORTACAO", "CHAVE"), QString("Ação"));

    // A new key goes after the section's last key, before its blank line and comment.
    ini.setValue("LISTA_PRECOS", "NOVA", "é, ;x");
    ini.setValue("IMPORTACAO", "CHAVE", "Çá");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(ReadBytes(path),
              QByteArray(
                  "[LISTA_PRECOS]\nTIPO_LISTA=1\nSAIR_PRECO=S\nNOVA=é, ;x\n\n# fim\n[IMPORTACAO]\nCHAVE=Çá"));
}

TEST_F(IniFileTest, MissingFileLoadsEmptyAndIsCreatedAsUtf8Crlf)
{
    IniFile ini(path);
    // A file that does not exist loads successfully as empty.
    ASSERT_TRUE(ini.load());
    EXPECT_FALSE(ini.contains("IMPORTACAO", "PONTO"));
    EXPECT_TRUE(ini.keys("IMPORTACAO").isEmpty());

    ini.setValue("IMPORTACAO", "PONTO", "S");
    ini.setValue("MONTAGEM PROMOCAO", "CONTATO", "Ana; vendas, sul");
    // "importacao" joins the IMPORTACAO section created above instead of starting a new one. A new
    // file gets UTF-8, CRLF line ends and a blank line between sections.
    ini.setValue("importacao", "TRACO", "N");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(ReadBytes(path), QByteArray("[IMPORTACAO]\r\nPONTO=S\r\nTRACO=N\r\n\r\n"
                                          "[MONTAGEM PROMOCAO]\r\nCONTATO=Ana; vendas, sul\r\n"));

    IniFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.keys("Importacao"), QStringList({"PONTO", "TRACO"}));
    EXPECT_EQ(again.value("MONTAGEM PROMOCAO", "CONTATO"), QString("Ana; vendas, sul"));
}

TEST_F(IniFileTest, FirstOccurrenceWinsAndRemoveKeyRemovesEveryCopy)
{
    // The K before any section belongs to none. [A] and [a] count as one section: K=1 wins over
    // k=2 and K=4, and the keys come in first-seen order K, J, L.
    WriteBytes(path, "K=outside\n[A]\nK=1\nk=2\nJ=3\n[B]\nK=b\n[a]\nK=4\nL=5\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.value("A", "K"), QString("1"));
    EXPECT_EQ(ini.keys("A"), QStringList({"K", "J", "L"}));
    EXPECT_FALSE(ini.contains("", "K")) << "keys before the first section belong to none";

    // Every copy of K in both spellings of the section is dropped, while the K of [B] and the one
    // before the first section stay.
    ini.removeKey("a", "k");
    EXPECT_FALSE(ini.contains("A", "K"));
    EXPECT_EQ(ini.value("B", "K"), QString("b"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(ReadBytes(path), QByteArray("K=outside\n[A]\nJ=3\n[B]\nK=b\n[a]\nL=5\n"));
}

TEST_F(IniFileTest, ValueWithLineBreaksCannotInjectLines)
{
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    // Line breaks in a value become spaces when written. Per the expected value, "\r\n" gives a
    // single space, so "[B]" cannot become a section.
    ini.setValue("A", "X", "1\r\n[B]\nY=2");
    ASSERT_TRUE(ini.save());
    IniFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.value("A", "X"), QString("1 [B] Y=2"));
    EXPECT_FALSE(again.contains("B", "Y"));
}

TEST_F(IniFileTest, SaveIntoMissingFolderFailsWithMessage)
{
    // Loading from a missing folder succeeds as empty, but save does not create the folder and
    // reports the failure.
    IniFile ini(dir.filePath("no/such/folder/x.ini"));
    ASSERT_TRUE(ini.load());
    ini.setValue("A", "B", "C");
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_TRUE(error.startsWith("Não foi possível gravar")) << error.toStdString();
}

TEST_F(IniFileTest, Latin1FileKeepsLatin1WhenValueHasCharacterOutsideIt)
{
    WriteBytes(path, "[A]\nX=\xE9\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    // '€' has no Latin-1 byte, so it is written as '?' and the file stays Latin-1.
    ini.setValue("A", "Y", QString::fromUtf8("€"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(ReadBytes(path), QByteArray("[A]\nX=\xE9\nY=?\n"));
}

TEST_F(IniFileTest, MarkFollowedByLatin1TextIsKeptAndReadsTheSameAfterASave)
{
    // UTF-8's byte-order mark before text that is not UTF-8 (0xE3): the text is Latin-1, and the
    // mark is written back with it. Before, the mark was lost on saving, so a second mark-like
    // sequence at the start of the file became a mark on the next load and the file read
    // differently from what had been saved.
    const QByteArray original = "\xEF\xBB\xBF[Servidor]\r\n"
                                "Host1=antigo\r\n"
                                "Nome=Jo\xE3o\r\n";
    WriteBytes(path, original);

    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.value("Servidor", "Host1"), QString("antigo"));
    EXPECT_EQ(ini.value("Servidor", "Nome"), QString("João"));
    ini.setValue("Servidor", "Host1", "novo");
    ASSERT_TRUE(ini.save());
    QByteArray expected = original;
    expected.replace("antigo", "novo");
    EXPECT_EQ(ReadBytes(path), expected);

    IniFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.value("Servidor", "Host1"), QString("novo"));
}
