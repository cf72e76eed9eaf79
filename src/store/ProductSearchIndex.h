#pragma once

#include "store/Database.h"

#include <QString>

namespace store {

// The substring index of the product texts searched by description words: an FTS5 table with
// the trigram tokenizer holding, per product (rowid = IDPRODUTO), exactly the value of
// DescriptionSearchExpression(). The engine answers LIKE '%word%' on it from the index and
// re-checks every candidate with LIKE itself, so the rows found are those of the plain columns
// (the index keeps no positions: the trigrams only narrow the candidates).
// The table lives beside the catalogue in the database file; it is no part of the schema
// versions and is created when first needed.
// The texts of a product the description words are searched in, in the order they are joined,
// and the characters taken out of the joined text.
inline constexpr const char* kDescriptionSearchColumns[] = {"DESCRICAO_BUSCA", "DESCRICAO", "APLICACAO",
                                                            "DESCRICAO_RESUMIDA"};
inline constexpr const char* kDescriptionIgnoredChars = ".,/-)(";

// The expression the description words are matched against: the searched texts of the product
// concatenated, without . , / - ) ( (the index stores exactly this value).
QString DescriptionSearchExpression(const QString& table = QStringLiteral("TB_PRODUTO"));

inline constexpr const char* kSearchIndexTable = "TB_BUSCA_PRODUTO";
inline constexpr const char* kSearchIndexColumn = "TEXTO";

// The state of the index against TB_PRODUTO.
enum class SearchIndexState
{
    Unsupported, // the engine has no FTS5 or no trigram tokenizer: searches use the columns
    Missing,
    Stale,
    Current
};

class ProductSearchIndex
{
public:
    // Cheap: compares the fingerprint stored by the last refresh (product count, sum and
    // largest of IDPRODUTO, the table's sequence) with TB_PRODUTO now.
    static SearchIndexState State(store::Database& db);

    // Makes the index current: creates it when missing and, when the fingerprint moved since the
    // last refresh, removes the rows of products that are gone or whose texts changed, adds the
    // products not yet indexed and stores the fingerprint. An unchanged fingerprint leaves the
    // index as it is, as State() reads it Current.
    // Runs in the caller's transaction when one is open, else in its own. Returns false when
    // the engine cannot hold the index. Throws DbError on a write failure.
    static bool Refresh(store::Database& db);

    // Refresh when the state is Missing or Stale; true when the index can answer searches.
    static bool EnsureCurrent(store::Database& db);

    // Drops the index and its fingerprint (tests, repair).
    static void Drop(store::Database& db);
};

} // namespace store
