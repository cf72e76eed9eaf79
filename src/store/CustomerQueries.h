#pragma once

#include "store/Database.h"
#include "store/ProductQueries.h"

#include <QString>

namespace store {

// qrCliente: one row per customer with the customer columns, the state's additional discount
// (DESCONTO) and the totals of its open documents: TOTALABERTO (sum of their values), DISPONIVEL
// (LIMITE less TOTALABERTO), DOCUMENTOS (count) and ATRASADOS (count marked overdue).
//
// Callers adjust it through its three conditions, written in the customer table's column names:
// the outer one selects customers; the branch of all customers and the branch of open documents
// (TB_DOCUMENTOS_ABERTOS joined with TB_CLIENTE) decide which customers and which documents count.
struct CustomerQuery
{
    QString outerCondition = QStringLiteral("(CODIGO IS NOT NULL)");
    QString customersCondition = QStringLiteral("(CODIGO IS NOT NULL)");
    QString documentsCondition = QStringLiteral("(CODIGO IS NOT NULL) AND (TB_DOCUMENTOS_ABERTOS.VALOR > 0)");
    QString ordering = QStringLiteral("RAZAO");

    QString text() const;

    // All three conditions "(CODIGO = '000123')".
    static CustomerQuery ForCustomer(const QString& code);
};

// Words typed for a customer's name, trade name, city or picker text, as a condition on `column`.
// A word written without accents matches the column's text with its accents folded, in any case
// ("pecas" finds "PEÇAS"); a word written with accents matches the stored text as it is. Otherwise
// as BuildWordsFilter: every word anywhere, in any order, '_' a wildcard, and a text with '%' one
// pattern (matched folded when it has no accents). The connection that runs it needs
// UseAccentFolding.
QString AccentBlindWordsFilter(const QString& column, const QString& typed);

// Makes the SQL functions of that condition known to the connection: SEM_ACENTO(text), the text
// with the accented Latin letters as their base letters and combining accents left out, and
// CONTEM_SEM_ACENTO(text, word), whether that folded text holds the word in any case. Cheap when
// the connection knows them already.
void UseAccentFolding(Database& db);

// A customer code as the customer table stores it: the number with at least six digits
// ("123" -> "000123"). Text that is not a number is returned trimmed.
QString CustomerCodeText(const QString& code);
QString CustomerCodeText(qint64 code);

// qrCliente for one customer (all its columns); no row when the code is unknown.
Rows SelectCustomer(Database& db, const QString& code);

// The user's own titles only: users whose SUPERVISOR is 'F' or 'N' see the open titles of their
// own seller code (CODIGO formatted "00000") and no one else's.
struct SellerRestriction
{
    bool restricted = false;
    double userCode = 0;

    // " AND (TB_DOCUMENTOS_ABERTOS.VENDEDOR LIKE '00012%')", or "" without restriction.
    QString condition() const;
};
SellerRestriction ReadSellerRestriction(Database& db);

// qrDocumentosAberto for one customer: its open titles of positive value, with the restriction.
QueryParts OpenDocumentsOfCustomer(const QString& code, const SellerRestriction& restriction);

} // namespace store
