/*
 * Checks file names, downloads a URL to disk, extracts zip archives and writes files the server
 * sends as JSON lists of bytes. IsPlainFileName is the shared name rule: SafeTarget applies it to
 * each part of a zip entry path, and SaveJsonByteFile applies it to the name the server gives.
 * Every write goes through QSaveFile, so a target file is replaced only once its new content is
 * complete. DownloadFile and UnzipFile report failure by returning false with a Portuguese message
 * logged under lcFiles; SaveJsonByteFile throws FileError instead.
 */
#include "Files.h"

#include "CurlEasy.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <vector>
#include <zip.h>

Q_LOGGING_CATEGORY(lcFiles, "rep.common.files")

FileError::FileError(const QString& message) : std::runtime_error(message.toStdString()) {}

// Refuses, for example, "", "a.", "a ", "nul.txt", "com1", "a/b" and "c:", and any name with a
// character below a blank; ".." fails because it ends in '.'.
bool IsPlainFileName(const QString& name)
{
    // Windows drops a final dot or blank, and keeps these device names in every folder.
    static const QRegularExpression device(QStringLiteral(R"(^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\..*)?$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (name.isEmpty() || name.endsWith(u'.') || name.endsWith(u' ') || device.match(name).hasMatch())
        return false;
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c < u' ' || refused.contains(c); });
}

// ---- Download ----

namespace {

// Time limits of a download (picture archives, the advertising and update archives): 30 s to
// connect; a floor of 100 bytes/s averaged over 2 minutes (the slowest mobile link in use moves
// some 5 kB/s), so a file that drips or stalls ends with an error; and 4 hours in all, so that a
// picture archive of 150 MB still arrives over a link of 12 kB/s and nothing waits for ever. The
// file goes to disk as it arrives, so its size takes no memory.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kLowSpeedBytesPerSecond = 100;
constexpr long kLowSpeedSeconds = 120;
// 4 × 3600 = 14400 s; 150 MB at 12 kB/s takes about 12500 s, which fits.
constexpr long kTotalSeconds = 4 * 3600;

// libcurl write callback that hands each received chunk to the QSaveFile given as
// CURLOPT_WRITEDATA. Returning fewer bytes than given makes curl_easy_perform stop with
// CURLE_WRITE_ERROR, which DownloadFile reports with the file's own error text.
size_t WriteToFile(char* data, size_t size, size_t count, void* target)
{
    auto* file = static_cast<QSaveFile*>(target);
    const qint64 bytes = qint64(size * count);
    return file->write(data, bytes) == bytes ? size_t(bytes) : 0; // 0 aborts the transfer
}

// Owns the extra request headers and frees them when DownloadFile returns, on every path.
struct HeaderList
{
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    void add(const char* header) { list = curl_slist_append(list, header); }
};

// Logs message and, when log is given, appends it there; returns false so callers can end with
// return Fail(...).
bool Fail(QStringList* log, const QString& message)
{
    qCWarning(lcFiles).noquote() << message;
    if (log)
        log->append(message);
    return false;
}

} // namespace

bool DownloadFile(const QString& url, const QString& fileName, QStringList* log, const QString& caFile)
{
    const QString failure = QStringLiteral("Erro ao baixar %1: %2").arg(url);
    // The folder is created first because QSaveFile cannot open its file in a folder that does not
    // exist.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(log, failure.arg(file.errorString()));

    CurlEasy curl = NewCurlEasy();
    if (!curl)
        return Fail(log, failure.arg(QStringLiteral("sem memória para a conexão")));
    HeaderList headers;
    headers.add("Cache-Control: no-cache");
    headers.add("Pragma: no-cache");
    // libcurl writes its detailed message here on failure; when it stays empty, the code below
    // falls back to curl_easy_strerror.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    SetTlsVerification(h, caFile);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    // Up to 5 redirects are followed, still limited to HTTP and HTTPS by NewCurlEasy.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kTotalSeconds);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &file);

    const CURLcode result = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // cancelWriting discards the temporary file, so an existing fileName keeps its old content.
    if (result != CURLE_OK) {
        file.cancelWriting();
        const QString detail = QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(result));
        return Fail(log, failure.arg(result == CURLE_WRITE_ERROR ? file.errorString() : detail));
    }
    // Without CURLOPT_FAILONERROR, libcurl returns CURLE_OK for an HTTP error answer, so the
    // status is checked here and the error body written so far is discarded.
    if (status >= 400) {
        file.cancelWriting();
        return Fail(log, failure.arg(QStringLiteral("o servidor respondeu HTTP %1").arg(status)));
    }
    // commit renames the temporary file over fileName; only at this point does fileName change.
    if (!file.commit())
        return Fail(log, failure.arg(file.errorString()));
    return true;
}

// ---- Zip ----

namespace {

// Releases the archive on every return path; zip_discard drops it without writing anything back.
struct ZipArchive
{
    zip_t* zip = nullptr;
    ~ZipArchive()
    {
        if (zip)
            zip_discard(zip);
    }
};

// Closes the entry opened by zip_fopen_index when ExtractEntry returns.
struct ZipEntryFile
{
    zip_file_t* file = nullptr;
    ~ZipEntryFile()
    {
        if (file)
            zip_fclose(file);
    }
};

// Same shape as Fail, for the zip helpers: logs the message, stores it in *error when error is
// given, and returns false.
bool SetError(QString* error, const QString& message)
{
    qCWarning(lcFiles).noquote() << message;
    if (error)
        *error = message;
    return false;
}

// The entry's path below root (root itself for "./"), or an empty text when the name is unsafe:
// absolute, or with a part that is not a plain file name ("..", a drive letter, a device name).
QString SafeTarget(const QDir& root, QString name)
{
    // Backslashes count as separators so that a name written with Windows separators is checked
    // part by part; "a\\..\\b" yields the part ".." and is refused.
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/'))
        return {};
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts))
        if (part != u"." && !IsPlainFileName(part))
            return {};
    // The prefix test adds '/' so that a sibling such as /out2 is not taken as inside /out;
    // cleanPath resolves "." parts before the comparison.
    const QString rootPath = QDir::cleanPath(root.absolutePath());
    const QString target = QDir::cleanPath(rootPath + u'/' + name);
    if (target != rootPath && !target.startsWith(rootPath + u'/'))
        return {};
    return target;
}

// Streams one entry to target in 64 KiB chunks through QSaveFile, creating its folder first. A
// read error, a short write or a failed commit stops it with the matching message in *error.
bool ExtractEntry(zip_t* zip, zip_uint64_t index, const QString& target, QString* error)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    ZipEntryFile entry{zip_fopen_index(zip, index, 0)};
    if (!entry.file)
        return SetError(error, QStringLiteral("Não foi possível ler %1 do arquivo compactado: %2")
                                   .arg(target, QString::fromUtf8(zip_strerror(zip))));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return SetError(error,
                        QStringLiteral("Não foi possível gravar %1: %2").arg(target, out.errorString()));
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t read = zip_fread(entry.file, buffer.data(), buffer.size());
        if (read < 0)
            return SetError(error, QStringLiteral("Arquivo compactado danificado em %1: %2")
                                       .arg(target, QString::fromUtf8(zip_file_strerror(entry.file))));
        // zip_fread returns 0 at the end of the entry.
        if (read == 0)
            break;
        if (out.write(buffer.data(), read) != read)
            return SetError(error,
                            QStringLiteral("Não foi possível gravar %1: %2").arg(target, out.errorString()));
    }
    if (!out.commit())
        return SetError(error,
                        QStringLiteral("Não foi possível gravar %1: %2").arg(target, out.errorString()));
    return true;
}

} // namespace

bool UnzipFile(const QString& archive, const QString& folder, QString* error)
{
    int code = 0;
    // When zip_open fails, it leaves its reason in code, which is turned into text through a
    // zip_error_t.
    ZipArchive zip{zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code)};
    if (!zip.zip) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return SetError(
            error, QStringLiteral("Não foi possível abrir o arquivo compactado %1: %2").arg(archive, reason));
    }

    // Every name is checked before anything is written.
    const QDir root(folder);
    const zip_int64_t count = zip_get_num_entries(zip.zip, 0);
    QStringList targets;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(zip.zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        const bool isFolder = name.endsWith(u'/') || name.endsWith(u'\\');
        const QString target = SafeTarget(root, name);
        // A folder entry may resolve to the folder itself ("./"), but a file entry such as "."
        // cannot be written there, so the whole archive is refused.
        if (target.isEmpty() || (!isFolder && target == QDir::cleanPath(root.absolutePath())))
            return SetError(
                error,
                QStringLiteral("O arquivo compactado %1 contém um nome inválido: %2").arg(archive, name));
        // The trailing '/' marks folder entries for the second pass; targets[i] always belongs to
        // entry i.
        targets << (isFolder ? target + u'/' : target);
    }

    // The second pass extracts in archive order. A file whose folder has no entry of its own gets
    // that folder from the mkpath in ExtractEntry.
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString& target = targets[i];
        if (target.endsWith(u'/')) {
            if (!QDir().mkpath(target))
                return SetError(error, QStringLiteral("Não foi possível criar a pasta %1").arg(target));
        } else if (!ExtractEntry(zip.zip, zip_uint64_t(i), target, error)) {
            return false;
        }
    }
    // With no entries, nothing above created folder, so it is made here to match the result of any
    // other archive.
    if (count == 0)
        QDir().mkpath(folder);
    return true;
}

// ---- JSON byte file ----

namespace {

// A JSON string's text, without the one pair of quotes a doubly encoded value still carries.
QString TextOf(const QJsonValue& value)
{
    // A non-string value is turned into text through its variant, so the number 12 gives "12". A
    // doubly encoded "\"a.pdf\"" loses one pair of quotes and gives a.pdf.
    QString text = value.isString() ? value.toString() : value.toVariant().toString();
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

// Accepts a whole, non-negative double below 1e15, where the cast to qint64 is exact, or a text
// that parses to a non-negative integer; 2.5, -1 and "abc" throw FileError.
qint64 CountOf(const QJsonValue& value)
{
    bool ok = false;
    qint64 count = -1;
    if (value.isDouble()) {
        const double d = value.toDouble();
        ok = d >= 0 && d == std::floor(d) && d < 1e15;
        count = qint64(d);
    } else {
        count = TextOf(value).trimmed().toLongLong(&ok);
    }
    if (!ok || count < 0)
        throw FileError(QStringLiteral("Tamanho de arquivo inválido recebido do servidor."));
    return count;
}

} // namespace

QString SaveJsonByteFile(const QJsonArray& array, const QString& folder)
{
    // The name at index 2 is checked before the count at index 1 and the bytes at index 0.
    if (array.size() < 3)
        throw FileError(QStringLiteral("Resposta do servidor incompleta: o arquivo não foi recebido."));
    const QString name = TextOf(array.at(2)).trimmed();
    if (!IsPlainFileName(name))
        throw FileError(QStringLiteral("Nome de arquivo inválido recebido do servidor: %1").arg(name));
    const qint64 count = CountOf(array.at(1));

    const QString text = TextOf(array.at(0));
    // An empty text yields no values rather than one empty value, so a count of 0 writes an empty
    // file.
    const QStringList values = text.isEmpty() ? QStringList() : text.split(u',');
    // Values past count are ignored, while fewer values throw. For example, ["65,66,67", 2,
    // "ab.txt"] writes the two bytes 65 and 66.
    if (values.size() < count)
        throw FileError(QStringLiteral("O arquivo %1 veio incompleto: %2 de %3 bytes.")
                            .arg(name)
                            .arg(values.size())
                            .arg(count));
    // Every byte is decoded before the folder or the file is touched, so a bad value leaves the
    // disk as it was.
    QByteArray bytes(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) {
        bool ok = false;
        // Blanks around each number are allowed ("65, 66"); a value outside 0-255 throws with its
        // 1-based position.
        const int value = QStringView(values[i]).trimmed().toInt(&ok);
        if (!ok || value < 0 || value > 255)
            throw FileError(QStringLiteral("O arquivo %1 veio com um valor inválido na posição %2.")
                                .arg(name)
                                .arg(i + 1));
        bytes[i] = char(value);
    }

    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Não foi possível criar a pasta %1").arg(folder));
    // IsPlainFileName has already limited name to a single part, so filePath stays inside folder.
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(name, file.errorString()));
    return name;
}
