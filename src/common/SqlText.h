#pragma once

#include <QString>

// The text as an SQL string literal: single quotes doubled, wrapped in single quotes.
// The one quoting function of every filter text the program builds.
QString QuoteSql(const QString& text);

// Word search condition over `column`. Empty (or blank) typed text: "". Typed text with '%':
// "(column LIKE 'typed')". Otherwise one "(column LIKE '%word%')" per blank-separated word,
// joined by " AND " inside one more pair of brackets. '%' and '_' stay LIKE wildcards.
QString BuildWordsFilter(const QString& column, const QString& typed);

// `column` wrapped in one REPLACE(..., 'c', '') per character c of `chars`, so that punctuation
// is ignored; with addLike, "(that) LIKE '%typed without those characters%'".
QString BuildStrippedFilter(const QString& column, const QString& typed, const QString& chars, bool addLike);
