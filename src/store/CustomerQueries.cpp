/*
 * Builds the customer queries of the local SQLite store and gives SQLite two accent-blind text
 * functions. UseAccentFolding registers SEM_ACENTO and CONTEM_SEM_ACENTO on a connection, and
 * AccentBlindWordsFilter writes WHERE conditions that call them. A filter from
 * AccentBlindWordsFilter therefore only runs on a connection that went through UseAccentFolding.
 * CustomerQuery::text assembles one statement from the customer columns and three conditions.
 * ForCustomer, SelectCustomer and OpenDocumentsOfCustomer fill those conditions with a code
 * normalised by CustomerCodeText.
 */
#include "store/CustomerQueries.h"

#include "common/SqlText.h"
#include "store/Settings.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <tuple>

namespace store {

namespace {

// The customer columns of the query, in order.
QStringList CustomerColumns()
{
    QStringList columns{"CODIGO",
                        "CNPJ",
                        "CPF",
                        "RAZAO",
                        "FANTASIA",
                        "CONTATO",
                        "ENDERECO",
                        "BAIRRO",
                        "CIDADE",
                        "ESTADO",
                        "CEP",
                        "TELEFONE1",
                        "TELEFONE2",
                        "TELEFONE3",
                        "EMAIL",
                        "ULTIMACOMPRA",
                        "ULTIMACOMPRABUSCA",
                        "VALOR",
                        "TEMATRASO",
                        "INSCRICAOESTADUAL",
                        "TRANSPORTADORA",
                        "FISICAJURIDICA",
                        "OBSERVACOES",
                        "VENDEDOR"};
    // Seven discount columns of each kind, numbered with two digits: DESCONTO01 to DESCONTO07,
    // then DESCONTO_OS01 to DESCONTO_OS07.
    for (int i = 1; i <= 7; ++i)
        columns << QStringLiteral("DESCONTO%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 7; ++i)
        columns << QStringLiteral("DESCONTO_OS%1").arg(i, 2, 10, QLatin1Char('0'));
    columns << "CODFAT"
            << "CONDPGTO"
            << "CONCEITO"
            << "CALCULAST"
            << "REGIME"
            << "CLASSE"
            << "LIMITE"
            << "CALCULA_IMPOSTO"
            << "NUMERO_TABELA";
    return columns;
}

const char* const kFoldFunction = "SEM_ACENTO";
const char* const kContainsFunction = "CONTEM_SEM_ACENTO";

// The base letter of each character U+00C0..U+00FF (UTF-8 0xC3 0x80..0xBF), 0 where it has none.
constexpr std::array<char, 64> kLatin1Base = {
    'A', 'A', 'A', 'A', 'A', 'A', 0,   'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I', // C0-CF
    0,   'N', 'O', 'O', 'O', 'O', 'O', 0,   0,   'U', 'U', 'U', 'U', 'Y', 0,   0,   // D0-DF
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i', // E0-EF
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   'y', // F0-FF
};

// The UTF-8 text with the accented Latin-1 letters as their base letters and the combining
// accents U+0300..U+036F left out. An ASCII text (most names) is its own result, not copied.
std::string_view Folded(std::string_view text, std::string& buffer)
{
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    if (i == text.size())
        return text;
    // i stops at the first byte of 0x80 or above; the bytes before it are copied once, so the loop
    // below starts mid-text.
    buffer.assign(text.data(), i);
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // At the last byte next is 0, which is not a continuation byte, so a truncated sequence is
        // copied as it is.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const bool continued = (next & 0xC0) == 0x80;
        // The low six bits of the continuation byte index the table: 0xC3 0x80 gives index 0 and
        // 0xC3 0xBF index 63. A zero entry falls through to the plain copy.
        if (c == 0xC3 && continued && kLatin1Base[next & 0x3F]) {
            buffer.push_back(kLatin1Base[next & 0x3F]);
            i += 2;
        } else if (continued && (c == 0xCC || (c == 0xCD && next <= 0xAF))) {
            i += 2; // a combining accent
        } else {
            // Any other byte, including each byte of other multi-byte characters, passes through
            // unchanged.
            buffer.push_back(char(c));
            ++i;
        }
    }
    return buffer;
}

std::string_view TextOf(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    // A null pointer from sqlite3_value_text becomes an empty view.
    return text ? std::string_view(text, size_t(sqlite3_value_bytes(value))) : std::string_view();
}

// SEM_ACENTO(text): the text folded, for LIKE patterns.
void FoldAccents(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    // The folded text may live in this per-thread buffer; SQLITE_TRANSIENT makes SQLite copy it
    // before the next call on the same thread reuses the buffer.
    thread_local std::string buffer;
    const std::string_view folded = Folded(TextOf(values[0]), buffer);
    sqlite3_result_text(context, folded.data(), int(folded.size()), SQLITE_TRANSIENT);
}

// CONTEM_SEM_ACENTO(text, word): 1 when the folded text holds the word, ASCII letters in any case
// (as LIKE '%word%' compares them, without wildcards); NULL for a NULL text. Nothing is copied for
// an ASCII text.
void ContainsFolded(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    thread_local std::string buffer;
    const std::string_view text = Folded(TextOf(values[0]), buffer);
    // The word is not folded, so an accented word cannot match; AccentBlindWordsFilter sends only
    // ASCII words here.
    const std::string_view word = TextOf(values[1]);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    const auto found = std::search(text.begin(), text.end(), word.begin(), word.end(),
                                   [&lower](char a, char b) { return lower(a) == lower(b); });
    // An empty word counts as found in every non-NULL text, as LIKE '%%' would.
    sqlite3_result_int(context, word.empty() || found != text.end() ? 1 : 0);
}

bool IsAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

QString AccentBlindWordsFilter(const QString& column, const QString& typed)
{
    const QString folded = QString::fromLatin1(kFoldFunction) + u'(' + column + u')';
    // A typed % keeps the whole text as one pattern for BuildWordsFilter, against the folded
    // column only when every character is ASCII.
    if (typed.contains(u'%'))
        return BuildWordsFilter(IsAscii(typed) ? folded : column, typed);
    QStringList conditions;
    QStringList accented;
    // Each ASCII word becomes its own condition, in typed order. For example, "jose a_b" on NOME
    // gives (CONTEM_SEM_ACENTO(NOME, quoted jose)) AND (SEM_ACENTO(NOME) LIKE quoted %a_b%), all
    // inside one outer pair of parentheses.
    for (const QString& word : typed.split(u' ', Qt::SkipEmptyParts)) {
        if (!IsAscii(word))
            accented << word;
        else if (word.contains(u'_')) // a LIKE wildcard, as in the plain search
            conditions << u'(' + folded + QStringLiteral(" LIKE ") + QuoteSql(u'%' + word + u'%') + u')';
        else
            conditions << QStringLiteral("(%1(%2, %3))")
                              .arg(QString::fromLatin1(kContainsFunction), column, QuoteSql(word));
    }
    // Accented words are joined again and handed to BuildWordsFilter against the raw column rather
    // than the folded one.
    if (!accented.isEmpty())
        conditions << BuildWordsFilter(column, accented.join(u' '));
    // Text made only of blanks splits into no words and gives an empty filter.
    if (conditions.isEmpty())
        return {};
    return u'(' + conditions.join(QStringLiteral(" AND ")) + u')';
}

void UseAccentFolding(Database& db)
{
    // Preparing a statement that calls the function fails unless it is already registered on this
    // handle, so a later call for the same connection returns here without registering twice.
    const QByteArray probe = QByteArrayLiteral("SELECT ") + kContainsFunction + "(NULL, '')";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.handle(), probe.constData(), int(probe.size()), &statement, nullptr) ==
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return;
    }
    sqlite3_finalize(statement);
    // DETERMINISTIC tells SQLite that equal arguments give equal results. INNOCUOUS marks the
    // functions as free of side effects, so they may be used where SQLite restricts functions.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (const auto& [name, arguments, function] :
         {std::tuple{kFoldFunction, 1, &FoldAccents}, std::tuple{kContainsFunction, 2, &ContainsFolded}}) {
        const int rc = sqlite3_create_function_v2(db.handle(), name, arguments, flags, nullptr, function,
                                                  nullptr, nullptr, nullptr);
        // A failed registration throws, possibly after SEM_ACENTO was already added.
        if (rc != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
    }
}

// The documents are summed per customer in their own sub-query and joined to the customers, which
// gives the same rows as a union of document rows and customer rows grouped by every customer
// column, without grouping by fifty columns. The state's discount is read from one row of the
// state table, so that a state held for several branches never counts a customer's titles twice.
QString CustomerQuery::text() const
{
    QStringList select;
    // VALOR is cast to REAL after NULLIF, so an empty string gives NULL instead of the 0.0 that a
    // plain cast of '' would give.
    for (const QString& column : CustomerColumns())
        select << (column == QLatin1String("VALOR")
                       ? QStringLiteral("CAST(NULLIF(C.VALOR, '') AS REAL) AS VALOR")
                       : QStringLiteral("C.") + column);
    select << QStringLiteral("(SELECT E.DESCONTO FROM TB_ESTADO E WHERE E.SIGLA = C.ESTADO ORDER BY E.rowid "
                             "LIMIT 1) AS DESCONTO")
           << QStringLiteral("COALESCE(D.TOTALABERTO, 0) AS TOTALABERTO")
           << QStringLiteral("COALESCE(C.LIMITE, 0) - COALESCE(D.TOTALABERTO, 0) AS DISPONIVEL")
           << QStringLiteral("COALESCE(D.DOCUMENTOS, 0) AS DOCUMENTOS")
           << QStringLiteral("COALESCE(D.ATRASADOS, 0) AS ATRASADOS");
    // customersCondition narrows C alone. documentsCondition narrows the summed documents, and the
    // join with TB_CLIENTE inside D lets it name customer columns. outerCondition filters the
    // joined rows. A customer without documents gets TOTALABERTO 0, so DISPONIVEL equals LIMITE;
    // with LIMITE 1000 and 250 open, it is 750.
    return QStringLiteral(
               "SELECT\n  %1\nFROM (SELECT * FROM TB_CLIENTE\n  WHERE %2) C\n"
               "LEFT JOIN (SELECT TB_DOCUMENTOS_ABERTOS.CODIGOCLIENTE AS CODIGOCLIENTE,\n"
               "    SUM(CAST(NULLIF(TB_DOCUMENTOS_ABERTOS.VALOR, '') AS REAL)) AS TOTALABERTO,\n"
               "    COUNT(*) AS DOCUMENTOS,\n"
               "    SUM(CASE WHEN TB_DOCUMENTOS_ABERTOS.ATRASADO = 'S' THEN 1 ELSE 0 END) AS ATRASADOS\n"
               "  FROM TB_DOCUMENTOS_ABERTOS\n"
               "  JOIN TB_CLIENTE ON TB_DOCUMENTOS_ABERTOS.CODIGOCLIENTE = TB_CLIENTE.CODIGO\n"
               "  WHERE %3\n"
               "  GROUP BY TB_DOCUMENTOS_ABERTOS.CODIGOCLIENTE) D ON D.CODIGOCLIENTE = C.CODIGO\n"
               "WHERE %4\nORDER BY %5")
        .arg(select.join(QStringLiteral(",\n  ")), customersCondition, documentsCondition, outerCondition,
             ordering);
}

CustomerQuery CustomerQuery::ForCustomer(const QString& code)
{
    CustomerQuery query;
    const QString condition = QStringLiteral("(CODIGO = ") + QuoteSql(CustomerCodeText(code)) + u')';
    // The same condition goes into all three slots, so only that customer is selected and only its
    // documents are summed.
    query.outerCondition = query.customersCondition = query.documentsCondition = condition;
    return query;
}

QString CustomerCodeText(const QString& code)
{
    const QString trimmed = code.trimmed();
    bool ok = false;
    const qulonglong number = trimmed.toULongLong(&ok);
    // A code that is not an unsigned whole number, or that carries a plus sign, is returned
    // trimmed as typed: "12A" and "+42" stay as they are, while " 42 " becomes "000042". Width 6
    // is a minimum, so "1234567" keeps seven digits.
    if (!ok || trimmed.startsWith(u'+'))
        return trimmed;
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

QString CustomerCodeText(qint64 code)
{
    return CustomerCodeText(QString::number(code));
}

Rows SelectCustomer(Database& db, const QString& code)
{
    return db.select(CustomerQuery::ForCustomer(code).text());
}

QString SellerRestriction::condition() const
{
    if (!restricted)
        return {};
    // The user code padded to five digits starts a prefix pattern: code 37 gives 00037%, so only
    // titles whose VENDEDOR begins with those digits pass.
    const QString pattern = QStringLiteral("%1%").arg(qint64(userCode), 5, 10, QLatin1Char('0'));
    return QStringLiteral(" AND (TB_DOCUMENTOS_ABERTOS.VENDEDOR LIKE ") + QuoteSql(pattern) + u')';
}

SellerRestriction ReadSellerRestriction(Database& db)
{
    const UserRow user = ReadUserRow(db);
    return {.restricted = user.seesOwnTitlesOnly(), .userCode = user.code};
}

QueryParts OpenDocumentsOfCustomer(const QString& code, const SellerRestriction& restriction)
{
    QueryParts query = DocumentosAbertoQuery();
    // Only titles with a positive VALOR are listed, and the seller restriction, empty when
    // unrestricted, is appended with its own leading AND.
    query.condition = QStringLiteral("(TB_DOCUMENTOS_ABERTOS.CODIGOCLIENTE  = ") +
                      QuoteSql(CustomerCodeText(code)) +
                      QStringLiteral(") AND (TB_DOCUMENTOS_ABERTOS.VALOR > 0)") + restriction.condition();
    return query;
}

} // namespace store
