#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Where the new release comes from: one zip archive and two addresses (main and fallback), and
// the private certificate authority of https:// addresses (empty: the system's).
struct UpdateSource
{
    QString archiveName;
    QString mainUrl;
    QString fallbackUrl;
    QString caFile = {};
};

// Downloads url into fileName; false on any failure (DownloadFile by default).
using UpdateDownloader = std::function<bool(const QString& url, const QString& fileName)>;

// Texts of the update's failures (MensagemErro).
inline constexpr const char* kUpdateDownloadFailed = "Falha no download do arquivo para a atualização.";
inline constexpr const char* kUpdateRenameFailed = "Falha ao renomear arquivos para a atualização.";
inline constexpr const char* kUpdateExtractFailed = "Falha ao descompactar arquivos para a atualização.";
inline constexpr const char* kUpdateFailedPrefix = "Falha na atualização: ";

// What an update did: error is empty on success.
struct UpdateOutcome
{
    QString error;
    QStringList replaced; // files of the folder replaced, each kept as NAME.BAK
    QStringList added;    // files that did not exist before
};

// Replaces the program's files with the release in the archive: downloads it into programDir
// (main address, then the fallback), checks and unpacks the whole archive into a staging
// folder, sets every file it replaces aside as NAME.BAK (an older backup is replaced), then moves
// the new files into place and deletes the archive. Nothing of the folder changes when the
// download or the archive fails; when a file cannot be set aside the files already set aside are
// put back and nothing is installed; when a new file cannot be placed every file is restored.
// The database file (DADOS.FRM) is never replaced. Runs on a worker thread; touches only files.
UpdateOutcome RunApplicationUpdate(const UpdateSource& source, const QString& programDir,
                                   const UpdateDownloader& download = {});
