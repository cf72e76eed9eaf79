#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

class QJsonArray;

// Raised by SaveJsonByteFile; what() is a Portuguese message.
class FileError : public std::runtime_error
{
public:
    explicit FileError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Downloads url to fileName. Asks for an uncached answer for this request only; an HTTP status
// of 400 or more is a failure; the body goes to a temporary file that replaces fileName only
// when complete, so a failed download leaves an existing file as it was. Gives up when it cannot
// connect within 30 s or receives less than 100 bytes/s for 2 minutes (no limit on the total
// time). An https:// address has its certificate and name verified, against caFile (PEM) alone
// when given. On failure appends a Portuguese error line to *log when given and returns false.
bool DownloadFile(const QString& url, const QString& fileName, QStringList* log = nullptr,
                  const QString& caFile = {});

// Extracts every entry of a zip archive into folder (created when missing). Refuses the whole
// archive, writing nothing, when an entry name is absolute, has a part that is not a plain file
// name (IsPlainFileName: "..", a drive letter, ':') or would land outside folder. Each file is written to a
// temporary name and renamed. False (with a Portuguese message in *error) on any failure.
bool UnzipFile(const QString& archive, const QString& folder, QString* error = nullptr);

// Writes a file the server sends as a JSON array [bytes text, count, file name]: the bytes are
// decimal numbers (0-255) separated by commas, of which the first `count` are written into
// folder (created when missing) under the file name, via a temporary file. Returns the name.
// Throws FileError for an array of fewer than three elements, a name with a folder part, ".."
// or a drive letter, a value that is not a byte, or fewer values than announced.
QString SaveJsonByteFile(const QJsonArray& array, const QString& folder);

// True when name is a plain file name: not empty, free of path separators, ':' (drive letters) and
// the other characters Windows refuses in names, not ending in '.' or a blank (so neither "." nor
// ".."), and not a device name Windows reserves ("CON", "nul.pdf", "COM1").
bool IsPlainFileName(const QString& name);
