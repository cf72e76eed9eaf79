#pragma once

#include "store/Database.h"
#include "store/ProductSearchIndex.h"

#include <QString>
#include <optional>

namespace catalogue {

// What the representative typed and ticked in the product search. Texts are taken as typed;
// the builder trims them.
struct ProductFilter
{
    QString codigo;               // own code or the customer's code for the product
    QString original;             // manufacturer's reference, punctuation-blind
    QString descricao;            // words of description and application, in any order
    QString grupo;                // exact group
    QString montadora;            // words of the maker and the texts
    QString fornecedor;           // supplier name
    QString idFornecedor;         // supplier's product code, punctuation-blind
    QString conversao;            // competitor name
    QString codConversao;         // competitor's product code, punctuation-blind
    std::optional<qint64> oferta; // offer ID
    QString dataInicio;           // release date range, "dd/mm/yyyy" (blank or the empty mask: no bound)
    QString dataFim;
    bool ignorarForaDeLinha = false;
    bool disponivel = false;
    bool catalogo = false;
    bool promocao = false;
    bool lancamento = false;
    bool negociado = false;
    // A one-shot condition of the advertising screen (program text, never typed).
    QString buscaPropaganda;
};

// Which date box holds an unreadable date.
enum class InvalidDate
{
    None,
    Inicio,
    Fim
};

// The WHERE condition of a product search with its bound parameters.
struct ProductCondition
{
    QString sql;
    store::Params params;
    InvalidDate invalidDate = InvalidDate::None;
    QString dataInicio; // the dates rewritten as "dd/mm/yyyy" (empty when not given)
    QString dataFim;

    bool ok() const { return invalidDate == InvalidDate::None; }
};

// How the words of the description are matched: over the plain columns, or through the
// substring index when it is current (same rows either way).
enum class WordsSource
{
    Columns,
    Index
};

// Builds the condition of every filled criterion, ANDed in the search's order. Values are bound
// parameters (a typed '%' or '_' is a plain character there); the words filters go through
// BuildWordsFilter, where '%' makes the text one pattern. An unreadable date gives a result
// whose invalidDate names it and whose sql is empty.
ProductCondition BuildProductCondition(const ProductFilter& filter, WordsSource words = WordsSource::Columns);

// The description expression and its columns are those of the word index (store).
using store::DescriptionSearchExpression;
using store::kDescriptionIgnoredChars;
using store::kDescriptionSearchColumns;

// The description box as it is searched: without ( ) , - . /, accents folded, trimmed.
QString DescriptionSearchText(const QString& typed);

// The characters a punctuation-blind match ignores, in their order.
inline constexpr const char* kStrippedChars = ".,/- ";

} // namespace catalogue
