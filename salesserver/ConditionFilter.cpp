/*
 * Turns a user-written search condition or ordering into SQL text that uses only listed column
 * expressions and binds every literal as a named parameter. tokenize splits the text into
 * upper-cased words, quoted texts, numbers and symbols, closing with an End token. Parser walks
 * these tokens by recursive descent, OR over AND over single comparisons, and anything outside the
 * grammar ends in a ConditionError thrown through fail. Each literal becomes :F1, :F2 and so on in
 * order of appearance, and ParseCondition returns these values together with the SQL.
 * ParseOrdering accepts only columns, each with an optional ASC or DESC.
 */
#include "ConditionFilter.h"

namespace salesserver {

namespace {

// Text longer than kMaxTextLength characters is refused before tokenizing. kMaxDepth bounds nested
// parentheses, and with them the recursion through orExpression.
constexpr int kMaxTextLength = 4000;
constexpr int kMaxDepth = 32;

enum class TokenKind
{
    Word,
    Text,
    Number,
    Symbol,
    End
};

struct Token
{
    TokenKind kind = TokenKind::End;
    QString text; // upper-cased for words; the value for texts; the symbol itself
    // The position is 1-based and used only in error messages; End gets the text length plus one.
    int position = 0;
};

[[noreturn]] void fail(const QString& message)
{
    throw ConditionError(message.toStdString());
}

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

std::vector<Token> tokenize(const QString& text)
{
    if (text.size() > kMaxTextLength)
        fail(QStringLiteral("Condição de busca longa demais."));
    std::vector<Token> tokens;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token token;
        token.position = i + 1;
        if (isWordStart(c)) {
            int j = i;
            while (j < n && isWordChar(text[j]))
                ++j;
            token.kind = TokenKind::Word;
            token.text = text.mid(i, j - i).toUpper();
            i = j;
        } else if (c.isDigit() || (c == u'-' && i + 1 < n && text[i + 1].isDigit())) {
            int j = i + 1;
            while (j < n && (text[j].isDigit() || text[j] == u'.'))
                ++j;
            token.kind = TokenKind::Number;
            token.text = text.mid(i, j - i);
            i = j;
        } else if (c == u'\'') {
            QString value;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    fail(QStringLiteral("Texto sem aspas de fechamento na condição de busca."));
                // A doubled quote stands for one quote inside the text, so 'O''Brien' gives
                // O'Brien. Reaching the end without a closing quote fails.
                if (text[j] == u'\'') {
                    if (j + 1 < n && text[j + 1] == u'\'') {
                        value += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += text[j++];
            }
            token.kind = TokenKind::Text;
            token.text = value;
            i = j + 1;
        } else {
            static const QStringList twoChar{QStringLiteral("<="), QStringLiteral(">="),
                                             QStringLiteral("<>")};
            // Two-character operators are tried first, so '<=' is not split into '<' and '='.
            const QString pair = text.mid(i, 2);
            token.kind = TokenKind::Symbol;
            if (twoChar.contains(pair)) {
                token.text = pair;
                i += 2;
            } else if (QStringLiteral("()=<>,.").contains(c)) {
                token.text = c;
                ++i;
            } else {
                fail(QStringLiteral("Caractere não permitido na condição de busca: %1").arg(c));
            }
        }
        tokens.push_back(token);
    }
    // Ending with the End token means peek always has a token to return, so the parser never reads
    // past the vector.
    tokens.push_back(Token{TokenKind::End, {}, n + 1});
    return tokens;
}

class Parser
{
public:
    Parser(const QString& text, const FilterColumns& columns) : m_tokens(tokenize(text)), m_columns(columns)
    {
    }

    SqlFilter condition()
    {
        SqlFilter filter;
        // An empty or blank condition gives an empty filter, and a leading WHERE is optional.
        if (atEnd())
            return filter;
        acceptWord("WHERE");
        filter.sql = orExpression(0);
        expectEnd();
        filter.values = m_values;
        return filter;
    }

    QString ordering()
    {
        if (atEnd())
            return {};
        // ORDER BY is optional, at least one column is required, and no literals are taken here.
        if (acceptWord("ORDER"))
            expectWord("BY");
        QStringList parts;
        do {
            QString part = column();
            if (acceptWord("DESC"))
                part += QStringLiteral(" DESC");
            else if (acceptWord("ASC"))
                part += QStringLiteral(" ASC");
            parts << part;
        } while (acceptSymbol(","));
        expectEnd();
        return parts.join(QStringLiteral(", "));
    }

private:
    const Token& peek() const { return m_tokens[m_pos]; }
    bool atEnd() const { return peek().kind == TokenKind::End; }

    bool acceptWord(const char* word)
    {
        if (peek().kind == TokenKind::Word && peek().text == QLatin1String(word)) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool acceptSymbol(const char* symbol)
    {
        if (peek().kind == TokenKind::Symbol && peek().text == QLatin1String(symbol)) {
            ++m_pos;
            return true;
        }
        return false;
    }

    [[noreturn]] void unexpected() const
    {
        const Token& t = peek();
        if (t.kind == TokenKind::End)
            fail(QStringLiteral("Condição de busca incompleta."));
        fail(QStringLiteral("Condição de busca inválida na posição %1: \"%2\".").arg(t.position).arg(t.text));
    }

    void expectWord(const char* word)
    {
        if (!acceptWord(word))
            unexpected();
    }

    void expectSymbol(const char* symbol)
    {
        if (!acceptSymbol(symbol))
            unexpected();
    }

    void expectEnd() const
    {
        if (!atEnd())
            unexpected();
    }

    QString orExpression(int depth)
    {
        QString sql = andExpression(depth);
        while (acceptWord("OR"))
            sql += QStringLiteral(" OR ") + andExpression(depth);
        return sql;
    }

    QString andExpression(int depth)
    {
        QString sql = factor(depth);
        while (acceptWord("AND"))
            sql += QStringLiteral(" AND ") + factor(depth);
        return sql;
    }

    QString factor(int depth)
    {
        if (acceptSymbol("(")) {
            // Only parentheses count toward the depth; a long chain of AND or OR loops without
            // recursing.
            if (depth >= kMaxDepth)
                fail(QStringLiteral("Condição de busca com parênteses demais."));
            const QString inner = orExpression(depth + 1);
            expectSymbol(")");
            return QLatin1Char('(') + inner + QLatin1Char(')');
        }
        const QString left = column();
        if (acceptWord("LIKE")) {
            // LIKE takes only a quoted text, never a number.
            if (peek().kind != TokenKind::Text)
                unexpected();
            return left + QStringLiteral(" LIKE ") + literal();
        }
        if (acceptWord("IS")) {
            const bool negated = acceptWord("NOT");
            expectWord("NULL");
            return left + (negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        }
        if (acceptWord("BETWEEN")) {
            const QString low = literal();
            // This AND is consumed as part of BETWEEN, so andExpression never sees it: 'A BETWEEN
            // 1 AND 2 AND B = 3' is read as two factors.
            expectWord("AND");
            return left + QStringLiteral(" BETWEEN ") + low + QStringLiteral(" AND ") + literal();
        }
        static const QStringList operators{QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                           QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
        if (peek().kind == TokenKind::Symbol && operators.contains(peek().text)) {
            const QString op = peek().text;
            ++m_pos;
            return left + QLatin1Char(' ') + op + QLatin1Char(' ') + literal();
        }
        unexpected();
    }

    QString column()
    {
        if (peek().kind != TokenKind::Word)
            unexpected();
        QString name = peek().text;
        const int position = peek().position;
        ++m_pos;
        if (acceptSymbol(".")) {
            // A prefix is allowed only when columns has an alias and the prefix matches it
            // regardless of case; any other prefix is refused, even for a listed column.
            if (m_columns.alias.isEmpty() || name != m_columns.alias.toUpper() ||
                peek().kind != TokenKind::Word)
                fail(QStringLiteral("Campo não permitido na condição de busca: %1").arg(name));
            name = peek().text;
            ++m_pos;
        }
        // Word tokens are upper-case, so only entries whose name is upper-case can match. The
        // listed expression, not the user's word, goes into the SQL.
        for (const FilterColumn& c : m_columns.columns)
            if (name == QLatin1String(c.name))
                return QLatin1String(c.expression);
        fail(QStringLiteral("Campo não permitido na condição de busca (posição %1): %2")
                 .arg(position)
                 .arg(name));
    }

    QString literal()
    {
        const Token& t = peek();
        QVariant value;
        if (t.kind == TokenKind::Text) {
            value = t.text;
        } else if (t.kind == TokenKind::Number) {
            bool ok = false;
            const double number = t.text.toDouble(&ok);
            if (!ok)
                unexpected();
            value = number;
        } else {
            unexpected();
        }
        ++m_pos;
        // Names follow the order in which literals are read, so "a = 1 OR b BETWEEN 'x' AND 'y'"
        // binds :F1, :F2 and :F3.
        const QString name = QStringLiteral(":F%1").arg(m_values.size() + 1);
        m_values.append({name, value});
        return name;
    }

    std::vector<Token> m_tokens;
    const FilterColumns& m_columns;
    size_t m_pos = 0;
    QList<QPair<QString, QVariant>> m_values;
};

} // namespace

// Each call parses with a fresh Parser, so numbering and values never carry over between calls.
SqlFilter ParseCondition(const QString& text, const FilterColumns& columns)
{
    return Parser(text, columns).condition();
}

QString ParseOrdering(const QString& text, const FilterColumns& columns)
{
    return Parser(text, columns).ordering();
}

} // namespace salesserver
