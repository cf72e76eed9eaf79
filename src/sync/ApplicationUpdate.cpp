/*
 * Downloads a release archive into the program folder and installs it, undoing its own file moves
 * when a step fails. RunApplicationUpdate fetches the archive and hands it to install. install
 * unpacks it into a temporary folder inside programDir, lists the staged files and drops the
 * database file from that list. It then uses one Replacement in two phases: first every existing
 * target is renamed to its backup, then every staged file is moved into place. Replacement records
 * both lists, so restore can undo exactly what was done.
 */
#include "sync/ApplicationUpdate.h"

#include "common/AppContext.h"
#include "common/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <exception>

Q_LOGGING_CATEGORY(lcUpdate, "rep.sync.update")

namespace {

// setAside and restore both derive the backup path here, so they always agree on it: "bin/app.exe"
// becomes "bin/app.exe.BAK".
QString backupName(const QString& path)
{
    return path + QStringLiteral(".BAK");
}

// Files below folder as paths relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    const QDir root(folder);
    // Hidden files are listed too, and subfolders are walked, so a nested file appears as
    // "sub/lib.dll". Sorting fixes the order in which files are set aside and placed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << root.relativeFilePath(it.next());
    files.sort();
    return files;
}

// The whole relative path is compared, ignoring case. A file of that name inside a subfolder has a
// longer relative path and is installed like any other.
bool isDatabaseFile(const QString& relativePath)
{
    return relativePath.compare(QString::fromLatin1(kDatabaseFileName), Qt::CaseInsensitive) == 0;
}

// Moves the files of the folder that the release replaces to their backup names.
class Replacement
{
public:
    explicit Replacement(const QString& programDir) : m_dir(programDir) {}

    // Sets the file aside; false when an old backup cannot be removed or the rename fails.
    bool setAside(const QString& relativePath)
    {
        const QString target = m_dir.filePath(relativePath);
        // A target that does not exist is not recorded in m_setAside, so install later lists it as
        // added rather than replaced.
        if (!QFile::exists(target))
            return true;
        const QString backup = backupName(target);
        // QFile::rename does not overwrite an existing file, so a leftover backup from an earlier
        // update has to go first.
        if (QFile::exists(backup) && !QFile::remove(backup)) {
            qCWarning(lcUpdate) << "old backup cannot be removed:" << backup;
            return false;
        }
        if (!QFile::rename(target, backup)) {
            qCWarning(lcUpdate) << "file cannot be set aside:" << target;
            return false;
        }
        // Only a successful rename is recorded, so restore renames back only files that were
        // really moved.
        m_setAside << relativePath;
        return true;
    }

    // Moves a staged file into place, with the permissions of the file it replaces.
    bool place(const QString& stagedPath, const QString& relativePath)
    {
        const QString target = m_dir.filePath(relativePath);
        // This creates the folders that a new file in a new subfolder needs. The result is not
        // checked; a failure shows up as the rename failing.
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::rename(stagedPath, target)) {
            qCWarning(lcUpdate) << "new file cannot be placed:" << target;
            return false;
        }
        m_placed << relativePath;
        // Only a replaced file takes over the old file's permissions, read from its backup. A new
        // file keeps the permissions it was unpacked with.
        if (m_setAside.contains(relativePath))
            QFile::setPermissions(target, QFile::permissions(backupName(target)));
        return true;
    }

    // Takes the new files out and puts every file set aside back under its name.
    void restore()
    {
        // The placed files are removed first, so that each backup's rename back finds its original
        // name free.
        for (const QString& relativePath : std::as_const(m_placed))
            QFile::remove(m_dir.filePath(relativePath));
        for (const QString& relativePath : std::as_const(m_setAside)) {
            const QString target = m_dir.filePath(relativePath);
            if (!QFile::rename(backupName(target), target))
                qCWarning(lcUpdate) << "file could not be restored from its backup:" << target;
        }
        // Both lists are emptied, so a second call to restore does nothing.
        m_placed.clear();
        m_setAside.clear();
    }

    const QStringList& setAsideFiles() const { return m_setAside; }

private:
    QDir m_dir;
    QStringList m_setAside;
    QStringList m_placed;
};

UpdateOutcome failed(const char* message)
{
    return UpdateOutcome{QString::fromUtf8(message), {}, {}};
}

UpdateOutcome install(const QString& archive, const QString& programDir)
{
    // The staging folder sits inside programDir. QTemporaryDir deletes it, with whatever is left
    // in it, when install returns.
    QTemporaryDir staging(QDir(programDir).filePath(QStringLiteral("atualizacao-XXXXXX")));
    QString unzipError;
    // Both a staging folder that could not be made and an archive that did not unpack give the
    // extract message, and no program file has been touched yet.
    if (!staging.isValid() || !UnzipFile(archive, staging.path(), &unzipError)) {
        qCWarning(lcUpdate).noquote() << "update archive refused:" << unzipError << staging.errorString();
        return failed(kUpdateExtractFailed);
    }

    QStringList files = filesBelow(staging.path());
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const QString& file) {
                                   if (!isDatabaseFile(file))
                                       return false;
                                   qCWarning(lcUpdate)
                                       << "the update archive holds the database file; it is left out";
                                   return true;
                               }),
                files.end());

    Replacement replacement(programDir);
    // Phase one sets every target aside before anything is placed. On a failure m_placed is still
    // empty, so restore only renames the backups made so far back.
    for (const QString& file : std::as_const(files))
        if (!replacement.setAside(file)) {
            replacement.restore();
            return failed(kUpdateRenameFailed);
        }

    UpdateOutcome outcome;
    // Phase two. A failed move undoes both the new files placed so far and every backup.
    for (const QString& file : std::as_const(files)) {
        if (!replacement.place(QDir(staging.path()).filePath(file), file)) {
            replacement.restore();
            return failed(kUpdateExtractFailed);
        }
        (replacement.setAsideFiles().contains(file) ? outcome.replaced : outcome.added) << file;
    }
    return outcome;
}

} // namespace

UpdateOutcome RunApplicationUpdate(const UpdateSource& source, const QString& programDir,
                                   const UpdateDownloader& download)
{
    const UpdateDownloader fetch = download ? download : [&source](const QString& url, const QString& file) {
        return DownloadFile(url, file, nullptr, source.caFile);
    };
    const QString archive = QDir(programDir).filePath(source.archiveName);
    try {
        // The fallback address is tried only when the main one fails. Both write to the same
        // archive path, and a partial file is deleted.
        if (!fetch(source.mainUrl, archive) && !fetch(source.fallbackUrl, archive)) {
            QFile::remove(archive);
            return failed(kUpdateDownloadFailed);
        }
        UpdateOutcome outcome = install(archive, programDir);
        // The archive is deleted whatever install reported.
        QFile::remove(archive);
        qCInfo(lcUpdate) << "update" << (outcome.error.isEmpty() ? "installed" : "failed:") << outcome.error
                         << "replaced" << outcome.replaced << "added" << outcome.added;
        return outcome;
    } catch (const std::exception& e) {
        QFile::remove(archive);
        return UpdateOutcome{QString::fromUtf8(kUpdateFailedPrefix) + QString::fromUtf8(e.what()), {}, {}};
    }
}
