#pragma once

#include <QString>

namespace store {

// Beside the database file: the damaged file kept after a repair (DADOS.FRM.BAK), the marker
// that exists while a repair runs, and the rebuilt file before it takes the database's place.
inline constexpr const char* kRepairBackupSuffix = ".BAK";
inline constexpr const char* kRepairMarkerFileName = "CORRIGINDO.DAT";
inline constexpr const char* kRepairNewSuffix = ".NOVO";

// The SQLite command-line shell the repair reads the damaged file with: "sqlite3" (or
// "sqlite3.exe") beside the program, else on the search path. Empty when there is none.
QString FindSqliteShell(const QString& programDir);

struct RepairSettings
{
    QString databasePath;         // AppDir/DADOS.FRM for the program
    QString shell;                // the SQLite shell; FindSqliteShell when empty
    int shellTimeoutMs = 1800000; // the shell's whole run, beyond which the repair fails
};

// The database repair. Once the damaged file's header gives its version, a copy of the file (and
// of its log) is kept as DADOS.FRM.BAK, replacing an older one, whatever happens next. Then it
// reads what can be read of the file through the SQLite shell (".recover", or ".dump" where the
// shell's engine cannot recover), loads it into a new file, restores the schema version, checks
// the new file, and only then puts the new file in the damaged one's place. CORRIGINDO.DAT exists
// beside it while it runs. A repair that fails leaves DADOS.FRM as it was.
// Runs on a worker thread; shows nothing.
class TCorrigeBase
{
public:
    explicit TCorrigeBase(RepairSettings settings);

    void Execute();

    // Empty after a successful repair, else "Falha na manutenção: " and the reason.
    const QString& MensagemErro() const { return m_mensagemErro; }
    int RestoredVersion() const { return m_version; }
    qint64 RecoveredStatements() const { return m_statements; }

private:
    void repair();
    void rebuild(const QString& source, const QString& target);

    RepairSettings m_settings;
    QString m_mensagemErro;
    int m_version = 0;
    qint64 m_statements = 0;
};

} // namespace store
