/*
 * Reads and changes the promotion tables. Each write goes through InTransaction, which commits
 * only when the work returns and turns a store::DbError into the message carried by Change or
 * Added, empty on success. Names are checked before any transaction starts, so a refused name
 * never touches the database. It also finds the pictures named after a promotion and refuses any
 * name that could point outside the pictures folder.
 */
#include "promotions/PromotionStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace promotions {

namespace {

const QString kInvalidName = QStringLiteral("Tamanho da descrição inválido.");

// Returns an empty string on success. A DbError thrown by the work or by commit skips the commit,
// and its message is returned instead; other exceptions pass through to the caller.
template <typename Work> QString InTransaction(store::Database& db, Work work)
{
    try {
        store::Transaction transaction(db);
        work();
        transaction.commit();
        return {};
    } catch (const store::DbError& error) {
        return error.message();
    }
}

} // namespace

std::vector<PromotionRow> ListPromotions(store::Database& db)
{
    const store::Rows rows =
        db.select(QStringLiteral("SELECT IDPROMOCAO, DESCRICAO FROM TB_PROMOCAO ORDER BY IDPROMOCAO DESC"));
    std::vector<PromotionRow> promotions;
    for (int i = 0; i < rows.size(); ++i)
        promotions.push_back({rows.value(i, QStringLiteral("IDPROMOCAO")).toLongLong(),
                              rows.text(i, QStringLiteral("DESCRICAO"))});
    return promotions;
}

std::optional<QString> CheckName(const QString& name)
{
    // The name is not trimmed, so a name made only of spaces passes; 40 characters (UTF-16 units)
    // is the longest accepted.
    if (name.isEmpty() || name.size() > kNameLength)
        return kInvalidName;
    return std::nullopt;
}

Change CreatePromotion(store::Database& db, const QString& name)
{
    Change change;
    if (const auto refused = CheckName(name)) {
        change.error = *refused;
        return change;
    }
    change.error = InTransaction(db, [&] {
        db.run(QStringLiteral("INSERT INTO TB_PROMOCAO (DESCRICAO) VALUES (:DESCRICAO)"),
               {{QStringLiteral(":DESCRICAO"), name.toUpper()}});
        // Read inside the transaction, right after the insert, so it is this insert's row id.
        change.id = db.lastInsertRowId();
    });
    // The id may already be set when the commit then failed, so an error always reports id 0.
    if (!change.ok())
        change.id = 0;
    return change;
}

Change RenamePromotion(store::Database& db, qint64 id, const QString& name)
{
    Change change{id, {}};
    if (const auto refused = CheckName(name)) {
        change.error = *refused;
        return change;
    }
    change.error = InTransaction(db, [&] {
        db.run(QStringLiteral("UPDATE TB_PROMOCAO SET DESCRICAO = :DESCRICAO WHERE IDPROMOCAO = :IDPROMOCAO"),
               {{QStringLiteral(":DESCRICAO"), name}, {QStringLiteral(":IDPROMOCAO"), id}});
    });
    return change;
}

Change DeletePromotion(store::Database& db, qint64 id)
{
    Change change{id, {}};
    change.error = InTransaction(db, [&] {
        // Items go first so that no item outlives its promotion; both statements share one
        // transaction and one parameter set.
        const store::Params params{{QStringLiteral(":IDPROMOCAO"), id}};
        db.run(QStringLiteral("DELETE FROM TB_ITENS_PROMOCAO WHERE IDPROMOCAO = :IDPROMOCAO"), params);
        db.run(QStringLiteral("DELETE FROM TB_PROMOCAO WHERE IDPROMOCAO = :IDPROMOCAO"), params);
    });
    return change;
}

Change DeleteItem(store::Database& db, qint64 itemId)
{
    Change change{itemId, {}};
    change.error = InTransaction(db, [&] {
        db.run(QStringLiteral("DELETE FROM TB_ITENS_PROMOCAO WHERE IDITENS = :IDITENS"),
               {{QStringLiteral(":IDITENS"), itemId}});
    });
    return change;
}

Added AddProducts(store::Database& db, qint64 promotionId, const QStringList& codes)
{
    Added added;
    int inserted = 0;
    int skipped = 0;
    // The counts are kept in locals and copied only on success, so a failed run reports 0 and 0
    // together with the error.
    added.error = InTransaction(db, [&] {
        // Every row of the promotion counts, also those the item list leaves out.
        QSet<QString> held;
        const store::Rows rows = db.select(
            QStringLiteral("SELECT CODIGO_PRODUTO FROM TB_ITENS_PROMOCAO WHERE IDPROMOCAO = :IDPROMOCAO"),
            {{QStringLiteral(":IDPROMOCAO"), promotionId}});
        // Held codes are trimmed like the incoming ones, so " A-1" in the table and "A-1" in the
        // list count as the same product.
        for (int i = 0; i < rows.size(); ++i)
            held.insert(rows.text(i, QStringLiteral("CODIGO_PRODUTO")).trimmed());
        store::Statement insert =
            db.prepare(QStringLiteral("INSERT INTO TB_ITENS_PROMOCAO (IDPROMOCAO,CODIGO_PRODUTO) VALUES "
                                      "(:IDPROMOCAO,:CODIGO_PRODUTO)"));
        for (const QString& code : codes) {
            const QString product = code.trimmed();
            if (product.isEmpty() || held.contains(product)) {
                ++skipped;
                continue;
            }
            // Adding the code here makes a repeat later in the same list count as skipped:
            // {"A-1","B-2","A-1"} on an empty promotion gives 2 inserted and 1 skipped.
            held.insert(product);
            // One prepared statement is rebound for each code; the codes are stored trimmed.
            insert.bind(QStringLiteral(":IDPROMOCAO"), promotionId)
                .bind(QStringLiteral(":CODIGO_PRODUTO"), product);
            insert.execute();
            ++inserted;
        }
    });
    if (added.ok()) {
        added.inserted = inserted;
        added.skipped = skipped;
    }
    return added;
}

QString DeletePromotionQuestion(const QString& name)
{
    return QStringLiteral("Tem certeza que deseja excluir a promoção ") + name + QStringLiteral("? ");
}

QString DeleteItemQuestion(const QString& productCode)
{
    return QStringLiteral("Tem certeza que deseja excluir o item ") + productCode +
           QStringLiteral(" da promoção? ");
}

QString PictureNamedAfter(const QString& folder, const QString& name, const QString& extension)
{
    // Names that could name a parent, a drive or another folder, or that carry a NUL, are refused
    // before any path is built.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
        name.contains(u'\\') || name.contains(u':') || name.contains(QChar(0)))
        return {};
    const QString path = QDir(folder).filePath(name + extension);
    // The built file's folder and the given folder are compared by canonical path, which resolves
    // relative parts and links in either; a missing file or folder fails the isFile test first.
    const QFileInfo file(path);
    // The file must sit in the folder itself.
    if (!file.isFile() ||
        QFileInfo(file.absolutePath()).canonicalFilePath() != QFileInfo(folder).canonicalFilePath())
        return {};
    return path;
}

QString FlyerBackground(const QString& imagesDir, const QString& name, const QString& extension)
{
    const QString& pictures = imagesDir;
    // The promotion's own picture wins; fundo_folder.jpg is used only when that is missing or the
    // name is refused.
    if (const QString own = PictureNamedAfter(pictures, name, extension); !own.isEmpty())
        return own;
    const QString generic = QDir(pictures).filePath(QStringLiteral("fundo_folder.jpg"));
    return QFileInfo(generic).isFile() ? generic : QString();
}

} // namespace promotions
