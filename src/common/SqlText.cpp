/*
 * Builds SQL filter text by pasting column names as given and every literal through QuoteSql,
 * which doubles single quotes.
 */
#include "SqlText.h"

#include "Text.h"

#include <QStringList>

QString QuoteSql(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\'', QStringLiteral("''"));
    return u'\'' + escaped + u'\'';
}

QString BuildWordsFilter(const QString& column, const QString& typed)
{
    // A typed '%' is taken as the user's own pattern: the whole text, blanks included, becomes one
    // LIKE with no added wildcards.
    if (typed.contains(u'%'))
        return u'(' + column + QStringLiteral(" LIKE ") + QuoteSql(typed) + u')';
    QStringList conditions;
    for (const QString& word : typed.split(u' ', Qt::SkipEmptyParts))
        conditions << u'(' + column + QStringLiteral(" LIKE ") + QuoteSql(u'%' + word + u'%') + u')';
    if (conditions.isEmpty())
        return {};
    return u'(' + conditions.join(QStringLiteral(" AND ")) + u')';
}

QString BuildStrippedFilter(const QString& column, const QString& typed, const QString& chars, bool addLike)
{
    QString expression = column;
    for (QChar c : chars)
        expression = QStringLiteral("REPLACE(%1, %2, '')").arg(expression, QuoteSql(QString(c)));
    if (!addLike)
        return expression;
    return u'(' + expression + QStringLiteral(") LIKE ") + QuoteSql(u'%' + RemoveChars(typed, chars) + u'%');
}
