#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Reader/writer of Windows INI files such as the program's settings file.
//
// QSettings is not used: it rewrites the whole file on every change, treats commas as list
// separators and ';' as the start of a comment inside values, and does not keep the file's
// encoding, key order, comments or blank lines. This class keeps every line it does not change.
//
// Sections and keys compare case-insensitively; a value is the text after the first '=' (trimmed),
// commas and semicolons included. A file that is valid UTF-8 is read as UTF-8, any other as
// Latin-1, and it is written back in the same encoding, with the byte-order mark it began with
// (new files: UTF-8); CRLF or LF line ends
// are kept (new files: CRLF). The first occurrence of a section/key wins, as on Windows.
class IniFile
{
public:
    explicit IniFile(QString path);

    // Reads the file; a missing file loads as empty. False (with a message) when it cannot be read.
    bool load(QString* error = nullptr);
    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Line breaks in the value are written as blanks, so a value never spills into other lines.
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    // Keys of the section in file order, each once.
    QStringList keys(const QString& section) const;
    // Writes to a temporary file and renames it over the old one.
    bool save(QString* error = nullptr) const;

    const QString& path() const { return m_path; }

private:
    enum class Kind
    {
        Other,
        Section,
        Key
    };
    struct Line
    {
        QString text; // the line as it is in the file
        Kind kind = Kind::Other;
        QString section; // section header name, or the enclosing section of a key
        QString key;
        QString value;
    };
    enum class Encoding
    {
        Utf8,
        Utf8WithBom,
        Latin1,
        Latin1WithBom
    };

    static Line parseLine(const QString& text, const QString& currentSection);
    qsizetype findKey(const QString& section, const QString& key) const;
    qsizetype lastLineOfSection(const QString& section) const;

    QString m_path;
    std::vector<Line> m_lines;
    Encoding m_encoding = Encoding::Utf8;
    QString m_eol = QStringLiteral("\r\n");
    bool m_finalEol = true;
};
