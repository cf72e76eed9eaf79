/*
 * Reads an INI file into one Line per text line, keeping comments, blank lines, the line ending,
 * the final line break and the encoding. As a result, save writes back lines that setValue and
 * removeKey did not touch as they were. load fills the lines through parseLine, carrying the
 * current section from one line to the next. Lookups compare section and key names without regard
 * to case and use the first match. setValue edits that line in place, or inserts a new key at the
 * end of the section's first block and adds the section when it is missing. save joins the lines
 * and replaces the file through a temporary file.
 */
#include "IniFile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringDecoder>

Q_LOGGING_CATEGORY(lcIni, "rep.common.ini")

namespace {

// Names match regardless of case: [Geral] and [geral] are the same section.
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

// Classifies one line without changing its text. Blank lines, lines starting with ';' or '#', a
// '[' line without ']' and a key line before any header keep the default kind. "[ A ] x" is
// section "A", with the rest after ']' ignored; " k = v " is key "k" with value "v".
IniFile::Line IniFile::parseLine(const QString& text, const QString& currentSection)
{
    Line line;
    line.text = text;
    line.section = currentSection;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
        return line;
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.section = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
    const qsizetype eq = trimmed.indexOf(u'=');
    // eq <= 0 covers a line without '=' and "=v", a value with no name. A null currentSection
    // means no header has been seen yet.
    if (eq <= 0 || currentSection.isNull())
        return line;
    line.kind = Kind::Key;
    line.key = trimmed.left(eq).trimmed();
    line.value = trimmed.mid(eq + 1).trimmed();
    if (line.key.isEmpty())
        line.kind = Kind::Other;
    return line;
}

// Resets to an empty UTF-8 file with CRLF and a final break, so a missing file loads as empty and
// save creates it in that form. Only a file that exists but cannot be read makes load fail.
bool IniFile::load(QString* error)
{
    m_lines.clear();
    m_encoding = Encoding::Utf8;
    m_eol = QStringLiteral("\r\n");
    m_finalEol = true;

    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(m_path, file.errorString());
        qCWarning(lcIni) << "cannot read" << m_path << file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();

    // A file may begin with UTF-8's byte-order mark; it is written back whatever the text is.
    const bool mark = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = mark ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    m_encoding = mark ? Encoding::Utf8WithBom : Encoding::Utf8;
    // Stateless decoding flags any invalid UTF-8 sequence. In that case the whole body is read as
    // Latin-1, and save writes Latin-1 again.
    if (utf8.hasError()) {
        m_encoding = mark ? Encoding::Latin1WithBom : Encoding::Latin1;
        text = QString::fromLatin1(body);
    }
    if (text.isEmpty())
        return true;

    // A single CRLF anywhere makes every line end in CRLF on save; otherwise every line ends in
    // LF.
    m_eol = text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    m_finalEol = text.endsWith(u'\n');
    // For example, "a\r\nb\r\n" splits into "a\r", "b\r" and a final empty piece. That piece is
    // dropped because the text ended in a break, and each '\r' is chopped below.
    QStringList rawLines = text.split(u'\n');
    if (m_finalEol)
        rawLines.removeLast();
    QString section; // null until the first header: keys before it belong to no section
    for (QString raw : rawLines) {
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        Line line = parseLine(raw, section);
        if (line.kind == Kind::Section)
            section = line.section;
        m_lines.push_back(std::move(line));
    }
    return true;
}

// Returns the first match only, so value reads and setValue edits the first of any duplicates,
// while removeKey deletes them all.
qsizetype IniFile::findKey(const QString& section, const QString& key) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Key && SameName(line.section, section) && SameName(line.key, key))
            return qsizetype(i);
    }
    return -1;
}

// Returns the last key line of the section's first block, or its header when the block has no
// keys, or -1 when the section is absent. Blank and comment lines after the last key are not
// counted: for "[A]", "x=1", "", "[B]" it returns 1, so a new key of A lands before the blank
// line.
qsizetype IniFile::lastLineOfSection(const QString& section) const
{
    qsizetype last = -1;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Section) {
            if (last >= 0)
                break; // the first block of the section ends here
            if (SameName(line.section, section))
                last = qsizetype(i);
        } else if (last >= 0 && line.kind == Kind::Key) {
            last = qsizetype(i);
        }
    }
    return last;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return findKey(section, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    const qsizetype i = findKey(section, key);
    return i >= 0 ? m_lines[size_t(i)].value : fallback;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    QString clean = value;
    // Line breaks become blanks so the value stays on one line; otherwise the next load would read
    // the rest of the value as further lines, possibly as keys or sections.
    clean.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    clean = clean.trimmed();

    const qsizetype existing = findKey(section, key);
    if (existing >= 0) {
        Line& line = m_lines[size_t(existing)];
        // An unchanged value leaves the line's text as written, spacing included.
        if (line.value == clean)
            return;
        // A changed line is rewritten as key=value with the key spelled as in the file, and any
        // spaces around '=' are dropped.
        line.text = line.key + u'=' + clean;
        line.value = clean;
        return;
    }

    Line keyLine{key + u'=' + clean, Kind::Key, section, key, clean};
    const qsizetype after = lastLineOfSection(section);
    if (after >= 0) {
        keyLine.section = m_lines[size_t(after)].section;
        m_lines.insert(m_lines.begin() + after + 1, std::move(keyLine));
        return;
    }
    // A blank line separates a new section from the previous content unless the lines already end
    // with a blank one.
    if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty())
        m_lines.push_back(Line{});
    m_lines.push_back(Line{u'[' + section + u']', Kind::Section, section, {}, {}});
    m_lines.push_back(std::move(keyLine));
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    std::erase_if(m_lines, [&](const Line& line) {
        return line.kind == Kind::Key && SameName(line.section, section) && SameName(line.key, key);
    });
}

// Lists each key name once, in file order, keeping the first spelling of names that differ only in
// case.
QStringList IniFile::keys(const QString& section) const
{
    QStringList result;
    for (const Line& line : m_lines) {
        if (line.kind == Kind::Key && SameName(line.section, section) &&
            !result.contains(line.key, Qt::CaseInsensitive))
            result << line.key;
    }
    return result;
}

bool IniFile::save(QString* error) const
{
    QString text;
    // Lines are joined with the file's line ending; the last line gets one only when the loaded
    // file ended with a break, or when no file was loaded.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i].text;
        if (i + 1 < m_lines.size() || m_finalEol)
            text += m_eol;
    }

    QByteArray bytes;
    // A byte-order mark is written back only when the loaded file had one.
    if (m_encoding == Encoding::Utf8WithBom || m_encoding == Encoding::Latin1WithBom)
        bytes = "\xEF\xBB\xBF";
    if (m_encoding == Encoding::Latin1 || m_encoding == Encoding::Latin1WithBom) {
        QStringEncoder latin1(QStringEncoder::Latin1);
        bytes += latin1.encode(text);
        if (latin1.hasError())
            qCWarning(lcIni) << "characters outside Latin-1 written as '?' in" << m_path;
    } else {
        bytes += text.toUtf8();
    }

    // QSaveFile writes to a temporary file and replaces m_path only on commit, so a failed save
    // leaves the old file as it was.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error =
                QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(m_path, file.errorString());
        qCWarning(lcIni) << "cannot write" << m_path << file.errorString();
        return false;
    }
    return true;
}
