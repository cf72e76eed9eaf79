#include "ProductSearchIndex.h"

#include "common/SqlText.h"

#include <QLoggingCategory>
#include <QStringList>
#include <array>
#include <sqlite3.h>
#include <string>
#include <string_view>

Q_LOGGING_CATEGORY(lcSearchIndex, "rep.catalogue.index")

namespace store {

QString DescriptionSearchExpression(const QString& table)
{
    QStringList texts;
    for (const char* column : kDescriptionSearchColumns)
        texts << QStringLiteral("COALESCE(%1.%2,'')").arg(table, QLatin1String(column));
    return BuildStrippedFilter(u'(' + texts.join(QStringLiteral("||")) + u')', QString(),
                               QString::fromLatin1(kDescriptionIgnoredChars), false);
}

namespace {

const QString kStateTable = QStringLiteral("TB_BUSCA_PRODUTO_ESTADO");

struct Fingerprint
{
    QString expression;
    qint64 count = -1;
    qint64 largest = 0;
    qint64 sequence = 0;

    bool operator==(const Fingerprint&) const = default;
};

// The form of the index. No positions (detail=none) and no column sizes: a word is looked up as
// the trigrams it contains and every candidate is checked by the engine with LIKE, so positions
// would only be written, never needed; without them the index is built in about 60 % of the time
// and takes a sixth less room.
const QString kIndexForm = QStringLiteral("tokenize = 'trigram', detail = none, columnsize = 0");

QString indexTable()
{
    return QString::fromLatin1(kSearchIndexTable);
}

// FTS5 with the trigram tokenizer, which needs engine 3.34 or later.
bool engineSupportsIndex()
{
    static const bool supported =
        sqlite3_libversion_number() >= 3034000 && sqlite3_compileoption_used("ENABLE_FTS5") == 1;
    return supported;
}

// Three reads that touch no table row: the count comes from the smallest index, the largest id
// from the key's b-tree and the sequence from its own table. Every product step of the
// synchronisation deletes or inserts rows (new ids from AUTOINCREMENT), so a change shows in them;
// a reload whose ids restart at 1 also resets the sequence, and the synchronisation refreshes
// the index itself at the end of the product step.
Fingerprint currentFingerprint(store::Database& db)
{
    Fingerprint f;
    // The form is part of what is stored, so a file indexed in another form is indexed anew once.
    f.expression = kIndexForm + u'|' + DescriptionSearchExpression();
    f.count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM TB_PRODUTO")).toLongLong();
    f.largest = db.scalar(QStringLiteral("SELECT COALESCE(MAX(IDPRODUTO),0) FROM TB_PRODUTO")).toLongLong();
    f.sequence = db.scalar(QStringLiteral(
                               "SELECT COALESCE(MAX(seq),0) FROM sqlite_sequence WHERE name = 'TB_PRODUTO'"))
                     .toLongLong();
    return f;
}

Fingerprint storedFingerprint(store::Database& db)
{
    Fingerprint f;
    if (!db.tableExists(kStateTable))
        return f;
    const store::Rows rows = db.select(
        QStringLiteral("SELECT EXPRESSAO, QTDE, MAIOR, SEQUENCIA FROM %1 LIMIT 1").arg(kStateTable));
    if (rows.isEmpty())
        return f;
    f.expression = rows.text(0, "EXPRESSAO");
    f.count = qint64(rows.number(0, "QTDE"));
    f.largest = qint64(rows.number(0, "MAIOR"));
    f.sequence = qint64(rows.number(0, "SEQUENCIA"));
    return f;
}

void storeFingerprint(store::Database& db, const Fingerprint& f)
{
    db.exec(
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS %1 (EXPRESSAO TEXT, QTDE INTEGER, MAIOR INTEGER, SEQUENCIA INTEGER)")
            .arg(kStateTable));
    db.exec(QStringLiteral("DELETE FROM %1").arg(kStateTable));
    db.run(QStringLiteral("INSERT INTO %1 VALUES (:E, :Q, :M, :SEQ)").arg(kStateTable),
           {{":E", f.expression}, {":Q", f.count}, {":M", f.largest}, {":SEQ", f.sequence}});
}

void createIndex(store::Database& db)
{
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5(%2, %3)")
                .arg(indexTable(), QString::fromLatin1(kSearchIndexColumn), kIndexForm));
}

// DescriptionSearchExpression() for one product in a single pass, as the SQL function
// TEXTO_BUSCA(<the searched columns>): the same text (the engine turns numbers into text as its
// || does), without the six nested REPLACEs, which took a sixth of the time of indexing a whole
// catalogue.
void SearchText(sqlite3_context* context, int count, sqlite3_value** values)
{
    static const std::array<bool, 256> ignored = [] {
        std::array<bool, 256> table{};
        for (const char* c = kDescriptionIgnoredChars; *c; ++c)
            table[static_cast<unsigned char>(*c)] = true;
        return table;
    }();
    thread_local std::string text;
    text.clear();
    for (int i = 0; i < count; ++i) {
        if (sqlite3_value_type(values[i]) == SQLITE_NULL)
            continue; // COALESCE(x, '') adds nothing either
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(values[i]));
        if (!bytes)
            return sqlite3_result_error_nomem(context);
        const std::string_view value(bytes, size_t(sqlite3_value_bytes(values[i])));
        for (const char c : value)
            if (!ignored[static_cast<unsigned char>(c)])
                text.push_back(c);
    }
    sqlite3_result_text(context, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// The indexed text of the products aliased P, through SearchText.
QString SearchTextOfProduct(store::Database& db)
{
    constexpr int kColumns = int(std::size(kDescriptionSearchColumns));
    const int rc = sqlite3_create_function_v2(db.handle(), "TEXTO_BUSCA", kColumns,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              &SearchText, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw store::DbError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
    QStringList columns;
    for (const char* column : kDescriptionSearchColumns)
        columns << QStringLiteral("P.") + QLatin1String(column);
    return QStringLiteral("TEXTO_BUSCA(%1)").arg(columns.join(u','));
}

void indexEveryRow(store::Database& db, const QString& expression)
{
    db.exec(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT P.IDPRODUTO, %3 FROM TB_PRODUTO P")
                .arg(indexTable(), QString::fromLatin1(kSearchIndexColumn), expression));
}

// Brings the index rows in line with TB_PRODUTO. A reloaded catalogue (the sequence went back, or
// the indexed expression changed) is indexed anew, which is faster than comparing every row; so is
// one where most rows changed (a reload whose ids moved): taking a row out of the index costs as
// much as putting it in.
void refreshRows(store::Database& db, const Fingerprint& before, const Fingerprint& now)
{
    const QString table = indexTable();
    const QString column = QString::fromLatin1(kSearchIndexColumn);
    const QString expression = SearchTextOfProduct(db);
    const bool fresh = !db.tableExists(table);
    const bool rebuild =
        !fresh && (before.expression != now.expression || now.sequence < before.sequence || before.count < 0);
    if (rebuild)
        db.exec(QStringLiteral("DROP TABLE %1").arg(table));
    createIndex(db);
    if (fresh || rebuild) {
        indexEveryRow(db, expression);
        return;
    }
    const QString changedTable = QStringLiteral("temp.BUSCA_PRODUTO_MUDOU");
    db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(changedTable));
    db.exec(QStringLiteral("CREATE TABLE %1 AS SELECT F.rowid AS ID FROM %2 F LEFT JOIN TB_PRODUTO P "
                           "ON P.IDPRODUTO = F.rowid WHERE P.IDPRODUTO IS NULL OR F.%3 IS NOT %4")
                .arg(changedTable, table, column, expression));
    const qint64 changed =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(changedTable)).toLongLong();
    if (changed * 2 > now.count) {
        db.exec(QStringLiteral("DROP TABLE %1; DROP TABLE %2").arg(changedTable, table));
        createIndex(db);
        indexEveryRow(db, expression);
        return;
    }
    db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT ID FROM %2); DROP TABLE %2")
                .arg(table, changedTable));
    db.exec(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT P.IDPRODUTO, %3 FROM TB_PRODUTO P "
                           "WHERE P.IDPRODUTO NOT IN (SELECT rowid FROM %1)")
                .arg(table, column, expression));
}

} // namespace

SearchIndexState ProductSearchIndex::State(store::Database& db)
{
    if (!engineSupportsIndex())
        return SearchIndexState::Unsupported;
    if (!db.tableExists(indexTable()))
        return SearchIndexState::Missing;
    return storedFingerprint(db) == currentFingerprint(db) ? SearchIndexState::Current
                                                           : SearchIndexState::Stale;
}

bool ProductSearchIndex::Refresh(store::Database& db)
{
    if (!engineSupportsIndex())
        return false;
    // A savepoint nests in the caller's transaction and undoes a half-done refresh.
    db.exec(QStringLiteral("SAVEPOINT BUSCA_PRODUTO"));
    try {
        const Fingerprint before = storedFingerprint(db);
        const Fingerprint now = currentFingerprint(db);
        // No product inserted or deleted since the last refresh: the index already holds what the
        // search would read (the rule State() gives the search), and comparing every text again
        // would cost a daily synchronisation without product changes a tenth of its time.
        if (before != now || !db.tableExists(indexTable())) {
            refreshRows(db, before, now);
            storeFingerprint(db, now);
        }
        db.exec(QStringLiteral("RELEASE BUSCA_PRODUTO"));
    } catch (...) {
        db.exec(QStringLiteral("ROLLBACK TO BUSCA_PRODUTO; RELEASE BUSCA_PRODUTO"));
        throw;
    }
    return true;
}

bool ProductSearchIndex::EnsureCurrent(store::Database& db)
{
    switch (State(db)) {
    case SearchIndexState::Unsupported:
        return false;
    case SearchIndexState::Current:
        return true;
    case SearchIndexState::Missing:
    case SearchIndexState::Stale:
        break;
    }
    try {
        return Refresh(db);
    } catch (const store::DbError& error) {
        // A read-only or busy file: the search goes on over the columns.
        qCWarning(lcSearchIndex) << "product search index not refreshed:" << error.message();
        return false;
    }
}

void ProductSearchIndex::Drop(store::Database& db)
{
    db.exec(
        QStringLiteral("DROP TABLE IF EXISTS %1; DROP TABLE IF EXISTS %2").arg(indexTable(), kStateTable));
}

} // namespace store
