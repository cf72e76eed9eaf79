#include "common/AppContext.h"
#include "store/Schema.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <sqlite3.h>

namespace store {

namespace {

void writeReleaseNote(Database& db, const ReleaseNote& note)
{
    db.run("INSERT INTO TB_VERSOES (VERSAO, DATA, TITULO, HISTORICO) VALUES (:VERSAO, :DATA, :TITULO, "
           ":HISTORICO)",
           {{":VERSAO", QString::fromLatin1(kProgramVersion)},
            {":DATA", note.date},
            {":TITULO", note.title},
            {":HISTORICO", note.text}});
}

void runStep(Database& db, const UpgradeStep& step)
{
    if (!step.sql.trimmed().isEmpty())
        db.exec(step.sql);
    if (step.action)
        step.action(db);
    for (const ReleaseNote& note : step.notes)
        writeReleaseNote(db, note);
    if (step.fullSync)
        db.exec("UPDATE TB_USUARIO SET ATUALIZACAO = ''");
}

// Sets the declared width of one column inside a CREATE TABLE text. Returns an empty text when
// the column's definition (a name followed by a one-word type) is not found.
QString withColumnWidth(const QString& createSql, const QString& column, int width)
{
    const QRegularExpression definition(
        QString(R"(([(,]\s*)(["`\[]?)%1(["`\]]?)(\s+)([A-Za-z_]+)(\s*\(\s*\d+\s*(?:,\s*\d+\s*)?\))?)")
            .arg(QRegularExpression::escape(column)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = definition.match(createSql);
    if (!match.hasMatch())
        return {};
    const QString widthText = QString("(%1)").arg(width);
    QString result = createSql;
    if (match.capturedLength(6) > 0)
        result.replace(match.capturedStart(6), match.capturedLength(6), widthText);
    else
        result.insert(match.capturedEnd(5), widthText);
    return result;
}

QStringList tableColumns(Database& db, const QString& table)
{
    QStringList names;
    const Rows info = db.select(QString("PRAGMA table_info(%1)").arg(QuoteIdentifier(table)));
    for (int i = 0; i < info.size(); ++i)
        names << info.text(i, "name");
    return names;
}

// Keeps the ALTER TABLE ... RENAME of a rebuild from rewriting references in other
// tables' triggers and views: they must keep naming the table that is being rebuilt.
class LegacyAlterTable
{
public:
    explicit LegacyAlterTable(Database& db) : m_db(db) { m_db.exec("PRAGMA legacy_alter_table = ON"); }
    ~LegacyAlterTable()
    {
        try {
            m_db.exec("PRAGMA legacy_alter_table = OFF");
        } catch (const DbError& e) {
            qCWarning(lcStore) << "legacy_alter_table not reset:" << e.what();
        }
    }

private:
    Database& m_db;
};

bool rebuildRefused(const QString& table, const QString& reason)
{
    qCWarning(lcStore).noquote() << "A tabela ou campos não existe no banco de dados " + reason << "(tabela"
                                 << table << "não reconstruída)";
    return false;
}

// Indexes the program's own queries need on the current schema: the original-code list of the
// product query looks codes up one product at a time, and the product search reads the similar
// products of the current row at every row change (without an index, a pass over the whole
// catalogue each time; only products that have a similar code are indexed). Created only when
// missing, so a file that already has them is not written.
const QList<QPair<QString, QString>> kQueryIndexes = {
    {"IDX_CODIGO_ORIGINAL_CODIGO", "CREATE INDEX IDX_CODIGO_ORIGINAL_CODIGO ON TB_CODIGO_ORIGINAL (CODIGO)"},
    {"IDX_TB_PRODUTO_SIMILAR", "CREATE INDEX IDX_TB_PRODUTO_SIMILAR ON TB_PRODUTO (SIMILAR) WHERE SIMILAR IS "
                               "NOT NULL AND SIMILAR <> ''"},
};

void ensureQueryIndexes(Database& db)
{
    for (const auto& [name, sql] : kQueryIndexes) {
        const QVariant count = db.scalar(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = :NAME", {{":NAME", name}});
        if (count.toInt() == 0)
            db.exec(sql);
    }
}

} // namespace

bool RebuildTableColumns(Database& db, const QString& table, const QList<QPair<QString, int>>& columns)
{
    const Rows master =
        db.select("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = :NAME COLLATE NOCASE",
                  {{":NAME", table}});
    if (master.isEmpty())
        return rebuildRefused(table, "no such table: " + table);
    const QString name = master.text(0, "name");
    const QString createSql = master.text(0, "sql");
    const QStringList existing = tableColumns(db, name);

    QString edited = createSql;
    for (const auto& [column, width] : columns) {
        if (!existing.contains(column, Qt::CaseInsensitive))
            return rebuildRefused(name, "no such column: " + column);
        edited = withColumnWidth(edited, column, width);
        if (edited.isEmpty())
            return rebuildRefused(name, "column without a declared type: " + column);
    }
    if (edited == createSql)
        return true;

    // Indexes and triggers go with the old table; their texts are replayed on the new one.
    const Rows dependents = db.select("SELECT sql FROM sqlite_master WHERE tbl_name = :NAME AND type IN "
                                      "('index', 'trigger') AND sql IS NOT NULL ORDER BY type, rowid",
                                      {{":NAME", name}});
    QVariant sequence;
    if (db.tableExists("sqlite_sequence"))
        sequence = db.scalar("SELECT seq FROM sqlite_sequence WHERE name = :NAME", {{":NAME", name}});

    const QString old = name + "_REBUILD_OLD";
    {
        LegacyAlterTable legacy(db);
        db.exec(QString("ALTER TABLE %1 RENAME TO %2").arg(QuoteIdentifier(name), QuoteIdentifier(old)));
    }
    db.exec(edited);
    QStringList list;
    for (const QString& column : existing)
        list << QuoteIdentifier(column);
    db.exec(QString("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                .arg(QuoteIdentifier(name), list.join(", "), QuoteIdentifier(old)));
    db.exec(QString("DROP TABLE %1").arg(QuoteIdentifier(old)));
    for (int i = 0; i < dependents.size(); ++i)
        db.exec(dependents.text(i, "sql"));
    if (sequence.isValid()) {
        db.run("DELETE FROM sqlite_sequence WHERE name = :NAME", {{":NAME", name}});
        db.run("INSERT INTO sqlite_sequence (name, seq) VALUES (:NAME, :SEQ)",
               {{":NAME", name}, {":SEQ", sequence}});
    }
    return true;
}

int ReadSchemaVersion(Database& db)
{
    try {
        return db.userVersion();
    } catch (const DbError& e) {
        qCWarning(lcStore) << "schema version unreadable, taken as 0:" << e.what();
        return 0;
    }
}

QString NewerSchemaMessage(int version)
{
    return QStringLiteral("A base de dados foi criada por uma versão mais nova do programa (versão %1; este "
                          "programa usa a versão %2). Atualize o programa; a base não foi alterada.")
        .arg(version)
        .arg(kCurrentSchemaVersion);
}

UpgradeResult UpgradeSchema(Database& db, int targetVersion)
{
    UpgradeResult result;
    result.fromVersion = ReadSchemaVersion(db);
    if (IsNewerSchema(result.fromVersion))
        throw DbError(NewerSchemaMessage(result.fromVersion), SQLITE_ERROR);
    int version = result.fromVersion;
    Transaction transaction(db);
    for (const UpgradeStep& step : UpgradeSteps()) {
        if (step.number > targetVersion)
            break;
        if (version < step.number) {
            runStep(db, step);
            version = step.number;
        }
    }
    if (version != result.fromVersion)
        db.setUserVersion(version);
    if (version == kCurrentSchemaVersion)
        ensureQueryIndexes(db);
    transaction.commit();
    result.toVersion = version;
    if (result.toVersion != result.fromVersion)
        qCInfo(lcStore) << "schema upgraded from" << result.fromVersion << "to" << result.toVersion;
    return result;
}

void CreateDatabase(const QString& path, int version)
{
    if (version < kBaseSchemaVersion || version > kCurrentSchemaVersion)
        throw DbError(QString("versão de esquema inválida: %1").arg(version), 1);
    if (QFile::exists(path))
        throw DbError(QString("o arquivo já existe: %1").arg(path), 1);
    // A name of its own beside the target, so that no other file is ever removed.
    QString temporary;
    do
        temporary =
            QString("%1.%2.tmp").arg(path).arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
    while (QFile::exists(temporary));
    try {
        Database db = Database::open(temporary, Database::OpenMode::Create);
        Transaction transaction(db);
        db.exec(BaseSchemaSql());
        db.setUserVersion(kBaseSchemaVersion);
        transaction.commit();
        if (version > kBaseSchemaVersion)
            UpgradeSchema(db, version);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        throw DbError(QString("não foi possível gravar o arquivo: %1").arg(path), 1);
    }
}

} // namespace store
