#include "store/DatabaseCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <sqlite3.h>

namespace store {

namespace {

constexpr int kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3"; // followed by a NUL, 16 bytes in all
constexpr int kQuickCheckLines = 3;          // reported lines of a failed check

quint32 bigEndian32(const uchar* bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

std::optional<DatabaseHeader> ReadDatabaseHeader(const QString& path, QString* problem)
{
    const auto fail = [&](const QString& text) -> std::optional<DatabaseHeader> {
        if (problem)
            *problem = text;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("o arquivo %1 não pode ser lido (%2)").arg(fileName(path), file.errorString()));
    if (file.size() == 0)
        return fail(QStringLiteral("o arquivo %1 está vazio (0 bytes)").arg(fileName(path)));
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < kHeaderSize || !header.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return fail(QStringLiteral("o arquivo %1 não é uma base de dados válida").arg(fileName(path)));

    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    DatabaseHeader result;
    const int rawPageSize = qFromBigEndian<quint16>(bytes + 16);
    result.pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    if (result.pageSize < 512 || (result.pageSize & (result.pageSize - 1)) != 0)
        return fail(QStringLiteral("o cabeçalho do arquivo %1 está danificado").arg(fileName(path)));
    // The declared size is valid only when written by the same change as the change counter.
    const quint32 changeCounter = bigEndian32(bytes + 24);
    const quint32 validFor = bigEndian32(bytes + 92);
    if (changeCounter == validFor)
        result.pageCount = bigEndian32(bytes + 28);
    result.userVersion = qint32(bigEndian32(bytes + 60));
    return result;
}

QString FindFileDamage(const QString& path)
{
    QString problem;
    const std::optional<DatabaseHeader> header = ReadDatabaseHeader(path, &problem);
    if (!header)
        return problem;
    const qint64 size = QFileInfo(path).size();
    const qint64 declared = header->pageCount * header->pageSize;
    // A database file always holds whole pages, at least as many as its header declares.
    const qint64 wholePages = (size + header->pageSize - 1) / header->pageSize * header->pageSize;
    const qint64 expected = std::max(declared, wholePages);
    if (size < expected)
        return QStringLiteral("o arquivo %1 está truncado (%2 de %3 bytes)")
            .arg(fileName(path))
            .arg(size)
            .arg(expected);
    return {};
}

QString FindDatabaseDamage(Database& db)
{
    // A first read rolls back what a crash left in a journal, so that the header below is current.
    std::optional<DbError> unreadable;
    try {
        db.scalar(QStringLiteral("PRAGMA schema_version"));
    } catch (const DbError& e) {
        if (e.primaryCode() != SQLITE_CORRUPT && e.primaryCode() != SQLITE_NOTADB)
            throw;
        unreadable = e;
    }
    // quick_check finds nothing wrong in an empty file, and the size says more than the engine.
    if (const QString damage = FindFileDamage(db.path()); !damage.isEmpty())
        return damage;
    if (unreadable)
        return unreadable->message();

    QStringList findings;
    try {
        Statement check = db.prepare(QStringLiteral("PRAGMA quick_check(%1)").arg(kQuickCheckLines));
        while (check.step())
            findings << check.value(0).toString();
    } catch (const DbError& e) {
        if (e.primaryCode() != SQLITE_CORRUPT && e.primaryCode() != SQLITE_NOTADB)
            throw;
        findings = QStringList{e.message()};
    }
    if (findings != QStringList{QStringLiteral("ok")})
        return QStringLiteral("a verificação de integridade encontrou: ") +
               findings.join(QStringLiteral("; "));
    return {};
}

bool NeedsCompaction(qint64 freePages, qint64 pageCount)
{
    return pageCount > 0 && freePages * 4 > pageCount;
}

bool CompactWhenDue(Database& db)
{
    const qint64 freePages = db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
    const qint64 pages = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    if (!NeedsCompaction(freePages, pages))
        return false;
    try {
        db.exec(QStringLiteral("VACUUM"));
        qCInfo(lcStore) << "database compacted:" << freePages << "free pages of" << pages;
        return true;
    } catch (const DbError& e) {
        if (e.primaryCode() == SQLITE_CORRUPT || e.primaryCode() == SQLITE_NOTADB)
            throw;
        qCWarning(lcStore) << "VACUUM failed, the file keeps its free pages:" << e.what();
        return false;
    }
}

} // namespace store
