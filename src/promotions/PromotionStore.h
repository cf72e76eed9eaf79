#pragma once

// The representative's promotions (TB_PROMOCAO) and their products (TB_ITENS_PROMOCAO): created,
// renamed, filled and deleted, each change in one transaction; and the pictures named after a
// promotion.
//
//   const promotions::Change made = promotions::CreatePromotion(db, "ofertas de maio");
//   if (!made.ok()) ... made.error  // "Tamanho da descrição inválido."
//   promotions::AddProducts(db, made.id, {"A-1", "B-2", "A-1"});  // A-1 once

#include "store/Database.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace promotions {

inline constexpr int kNameLength = 40;

struct PromotionRow
{
    qint64 IDPROMOCAO = 0;
    QString DESCRICAO;
};
// Newest first.
std::vector<PromotionRow> ListPromotions(store::Database& db);

// "Tamanho da descrição inválido." for a blank name or one over 40 characters; nothing otherwise.
std::optional<QString> CheckName(const QString& name);

// What a change did: the row it concerns (a new promotion's own row id), or why nothing changed.
struct Change
{
    qint64 id = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// A new promotion named in capitals; its id is the row the engine inserted (names may repeat).
Change CreatePromotion(store::Database& db, const QString& name);
// The name as typed.
Change RenamePromotion(store::Database& db, qint64 id, const QString& name);
// The promotion's items and its row, together or not at all.
Change DeletePromotion(store::Database& db, qint64 id);
Change DeleteItem(store::Database& db, qint64 itemId);

// Products added to a promotion in one transaction: a code the promotion already holds, or one
// met earlier in the same list, is passed by. On an error nothing is added and the error is told.
struct Added
{
    int inserted = 0;
    int skipped = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
Added AddProducts(store::Database& db, qint64 promotionId, const QStringList& codes);

// "Tem certeza que deseja excluir a promoção X? " / "Tem certeza que deseja excluir o item X da
// promoção? ".
QString DeletePromotionQuestion(const QString& name);
QString DeleteItemQuestion(const QString& productCode);

// The picture named after a promotion in `folder`: the name as typed (blanks and accents kept) +
// `extension`. Empty when the file is missing or the name cannot be a plain file name (a
// separator, ".", ".."): a name never reaches a file outside the folder.
QString PictureNamedAfter(const QString& folder, const QString& name, const QString& extension);

// The flyer's background: the promotion's own picture in the pictures folder (AppDir + "Imagens"),
// else fundo_folder.jpg there; empty when neither exists.
QString FlyerBackground(const QString& imagesDir, const QString& name, const QString& extension);

} // namespace promotions
