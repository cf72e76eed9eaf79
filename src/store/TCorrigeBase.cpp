#include "store/TCorrigeBase.h"

#include "store/Database.h"
#include "store/DatabaseCheck.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>

namespace store {

namespace {

// A failure of the repair; its text follows "Falha na manutenção: ".
class RepairError : public std::runtime_error
{
public:
    explicit RepairError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// The companions SQLite keeps beside a database file.
const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

void removeWithCompanions(const QString& path)
{
    QFile::remove(path);
    for (const char* suffix : kCompanions)
        QFile::remove(path + QLatin1String(suffix));
}

// Statements of the dump that would undo or split the load: the loader keeps its own transaction.
bool isTransactionControl(const QByteArray& statement)
{
    const QByteArray word = statement.trimmed().split(' ').value(0).split(';').value(0).toUpper();
    return word == "BEGIN" || word == "COMMIT" || word == "ROLLBACK" || word == "END" ||
           word == "SAVEPOINT" || word == "RELEASE";
}

// Runs the shell on the damaged file with one command and executes every complete statement it
// prints on the target connection. Returns the number of statements run; statements the engine
// refuses are skipped (they belong to what could not be read).
qint64 loadShellOutput(const QString& shell, const QString& source, const QString& command, Database& target,
                       const QDeadlineTimer& deadline, QString* shellError)
{
    QProcess process;
    process.setProgram(shell);
    process.setArguments({QStringLiteral("-init"), QProcess::nullDevice(), QStringLiteral("-readonly"),
                          QStringLiteral("-batch"), source, command});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(30000))
        throw RepairError(
            QStringLiteral("o programa %1 não pôde ser executado (%2)").arg(shell, process.errorString()));

    qint64 executed = 0;
    QByteArray statement;
    const auto consumeLines = [&] {
        while (process.canReadLine()) {
            statement += process.readLine();
            if (!sqlite3_complete(statement.constData()))
                continue;
            if (!isTransactionControl(statement)) {
                char* error = nullptr;
                if (sqlite3_exec(target.handle(), statement.constData(), nullptr, nullptr, &error) ==
                    SQLITE_OK)
                    ++executed;
                sqlite3_free(error);
            }
            statement.clear();
        }
    };
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(5000);
            throw RepairError(
                QStringLiteral("o programa %1 não terminou a leitura da base de dados no tempo limite")
                    .arg(QFileInfo(shell).fileName()));
        }
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        consumeLines();
    }
    process.waitForFinished(-1);
    consumeLines();
    if (!process.atEnd()) { // a last line without its line break
        statement += process.readAll() + '\n';
        consumeLines();
    }
    *shellError = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit)
        *shellError =
            QStringLiteral("o programa %1 terminou de forma anormal").arg(QFileInfo(shell).fileName());
    else if (process.exitCode() != 0 && shellError->isEmpty())
        *shellError = QStringLiteral("o programa %1 terminou com o código %2")
                          .arg(QFileInfo(shell).fileName())
                          .arg(process.exitCode());
    return executed;
}

// Copies `from` to `to` through a temporary name, replacing `to`; false when any step fails.
bool copyReplacing(const QString& from, const QString& to)
{
    const QString partial = to + QLatin1String(".tmp");
    QFile::remove(partial);
    if (!QFile::copy(from, partial))
        return false;
    std::error_code failed;
    std::filesystem::rename(partial.toStdU16String(), to.toStdU16String(), failed);
    if (failed)
        QFile::remove(partial);
    return !failed;
}

// The damaged file and its log as they are, kept as the backup (an older backup and its log go).
void keepBackup(const QString& database, const QString& backup)
{
    for (const char* suffix : kCompanions)
        QFile::remove(backup + QLatin1String(suffix));
    if (!copyReplacing(database, backup))
        throw RepairError(QStringLiteral("não foi possível copiar %1 para %2").arg(database, backup));
    for (const char* suffix : {"-wal", "-journal"}) {
        const QString companion = database + QLatin1String(suffix);
        if (QFile::exists(companion) && !copyReplacing(companion, backup + QLatin1String(suffix)))
            throw RepairError(QStringLiteral("não foi possível copiar %1 para %2")
                                  .arg(companion, backup + QLatin1String(suffix)));
    }
}

qint64 userTables(Database& db)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                               "'sqlite_%' AND name <> 'lost_and_found'"))
        .toLongLong();
}

} // namespace

QString FindSqliteShell(const QString& programDir)
{
    for (const QString& name : {QStringLiteral("sqlite3"), QStringLiteral("sqlite3.exe")}) {
        const QFileInfo beside(QDir(programDir).filePath(name));
        if (!programDir.isEmpty() && beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
}

TCorrigeBase::TCorrigeBase(RepairSettings settings) : m_settings(std::move(settings)) {}

void TCorrigeBase::Execute()
{
    m_mensagemErro.clear();
    const QString marker =
        QFileInfo(m_settings.databasePath).dir().filePath(QString::fromLatin1(kRepairMarkerFileName));
    try {
        repair();
    } catch (const RepairError& e) {
        m_mensagemErro = QStringLiteral("Falha na manutenção: ") + e.text();
    } catch (const std::exception& e) {
        m_mensagemErro = QStringLiteral("Falha na manutenção: ") + QString::fromUtf8(e.what());
    }
    QFile::remove(marker);
    if (!m_mensagemErro.isEmpty())
        qCWarning(lcStore).noquote() << "database repair failed:" << m_mensagemErro;
}

void TCorrigeBase::repair()
{
    const QString& database = m_settings.databasePath;
    const QString backup = database + QLatin1String(kRepairBackupSuffix);
    const QString rebuilt = database + QLatin1String(kRepairNewSuffix);

    const std::optional<DatabaseHeader> header = ReadDatabaseHeader(database);
    if (!header)
        throw RepairError(QStringLiteral("Não foi possível verificar a versão da base de dados."));
    m_version = header->userVersion;

    QFile marker(QFileInfo(database).dir().filePath(QString::fromLatin1(kRepairMarkerFileName)));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw RepairError(
            QStringLiteral("não foi possível criar %1 (%2)").arg(marker.fileName(), marker.errorString()));
    marker.close();

    keepBackup(database, backup);

    removeWithCompanions(rebuilt);
    try {
        rebuild(database, rebuilt);
    } catch (...) {
        removeWithCompanions(rebuilt);
        throw;
    }

    // Only a rebuilt file that passed its checks replaces the damaged one, in one step. The damaged
    // file's log goes first (its copy is in the backup), so that it is never played into the new file.
    for (const char* suffix : kCompanions)
        QFile::remove(database + QLatin1String(suffix));
    std::error_code replaced;
    std::filesystem::rename(rebuilt.toStdU16String(), database.toStdU16String(), replaced);
    if (replaced) {
        removeWithCompanions(rebuilt);
        throw RepairError(QStringLiteral("não foi possível renomear %1 para %2 (%3)")
                              .arg(rebuilt, database, QString::fromLocal8Bit(replaced.message())));
    }
    qCInfo(lcStore) << "database rebuilt:" << m_statements << "statements, version" << m_version;
}

void TCorrigeBase::rebuild(const QString& source, const QString& target)
{
    const QString shell = m_settings.shell.isEmpty() ? FindSqliteShell(QString()) : m_settings.shell;
    if (shell.isEmpty() || !QFileInfo(shell).isExecutable())
        throw RepairError(
            QStringLiteral("o programa sqlite3 não foi encontrado junto ao sistema nem no caminho "
                           "de busca"));
    const QDeadlineTimer deadline(m_settings.shellTimeoutMs);
    QString shellError;
    const auto load = [&](const QString& command) {
        removeWithCompanions(target);
        Database db = Database::open(target, Database::OpenMode::Create);
        db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        db.StartTransaction();
        m_statements = loadShellOutput(shell, source, command, db, deadline, &shellError);
        db.setUserVersion(m_version);
        db.CommitTransaction();
        return userTables(db);
    };
    // A shell whose engine lacks the page reader cannot recover: then read what .dump reads.
    if (load(QStringLiteral(".recover")) == 0) {
        qCInfo(lcStore).noquote() << "the shell's .recover read no table (" << shellError
                                  << "); trying .dump";
        if (load(QStringLiteral(".dump")) == 0)
            throw RepairError(
                QStringLiteral("nenhuma tabela pôde ser lida da base de dados danificada%1")
                    .arg(shellError.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(shellError)));
    }
    // The new file must be sound on its own before it replaces anything.
    Database check = Database::open(target);
    if (const QString damage = FindDatabaseDamage(check); !damage.isEmpty())
        throw RepairError(QStringLiteral("a base reconstruída não passou na verificação: ") + damage);
}

} // namespace store
