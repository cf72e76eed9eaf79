#include "ProductFilter.h"

#include "common/Numbers.h"
#include "common/SqlText.h"
#include "common/Text.h"
#include "store/SqlCondition.h"

#include <QStringList>

namespace catalogue {

namespace {

// The product condition: its parameters are named :F1, :F2, ...
class ConditionBuilder : public store::SqlCondition
{
public:
    ConditionBuilder() : store::SqlCondition(u'F') {}

    // "expression LIKE :Fn ESCAPE '\'" matching text anywhere, '%' and '_' taken literally.
    QString contains(const QString& expression, const QString& text)
    {
        return QStringLiteral("(%1 LIKE %2 ESCAPE '\\')")
            .arg(expression, param(u'%' + escapeLike(text) + u'%'));
    }

    // The column and the text both without . , / - and blanks, the text found anywhere.
    QString containsStripped(const QString& column, const QString& text)
    {
        const QString chars = QString::fromLatin1(kStrippedChars);
        return contains(BuildStrippedFilter(column, QString(), chars, false), RemoveChars(text, chars));
    }

    ProductCondition take()
    {
        ProductCondition result;
        result.sql = sql();
        result.params = params();
        return result;
    }

private:
    static QString escapeLike(const QString& text)
    {
        QString escaped;
        for (QChar c : text) {
            if (c == u'\\' || c == u'%' || c == u'_')
                escaped += u'\\';
            escaped += c;
        }
        return escaped;
    }
};

QString inSubquery(const QString& select)
{
    return QStringLiteral("(TB_PRODUTO.CODIGO IN (%1))").arg(select);
}

// The supplier name and code filters: a product qualifies through the supplier-product table or
// through its own main supplier.
void addSupplier(ConditionBuilder& b, const QString& name, const QString& code)
{
    if (!name.isEmpty()) {
        QString byTable = b.contains(QStringLiteral("FORNECEDOR"), name);
        QString byProduct = b.contains(QStringLiteral("TB_PRODUTO.FORNECEDOR"), name);
        if (!code.isEmpty()) {
            byTable += QStringLiteral(" AND ") + b.containsStripped(QStringLiteral("CODIGOFORNECEDOR"), code);
            byProduct +=
                QStringLiteral(" AND ") + b.containsStripped(QStringLiteral("TB_PRODUTO.IDFORNECEDOR"), code);
        }
        b.add(
            QStringLiteral("(%1 OR (%2))")
                .arg(inSubquery("SELECT DISTINCT CODIGOPRODUTO FROM TB_FORNECEDOR_PRODUTO WHERE " + byTable),
                     byProduct));
    }
    if (!code.isEmpty())
        b.add(QStringLiteral("(%1 OR %2)")
                  .arg(inSubquery("SELECT DISTINCT CODIGOPRODUTO FROM TB_FORNECEDOR_PRODUTO WHERE " +
                                  b.containsStripped(QStringLiteral("CODIGOFORNECEDOR"), code)),
                       b.containsStripped(QStringLiteral("TB_PRODUTO.IDFORNECEDOR"), code)));
}

// Name and code together must match the same competitor row.
void addCompetitor(ConditionBuilder& b, const QString& name, const QString& code)
{
    if (name.isEmpty() && code.isEmpty())
        return;
    QString select = QStringLiteral("SELECT DISTINCT CODIGOPRODUTO FROM TB_ITENS_CONCORRENTES");
    QStringList where;
    if (!name.isEmpty()) {
        select +=
            QStringLiteral(" INNER JOIN TB_CONCORRENTES ON (CODIGOCONCORRENTE = TB_CONCORRENTES.CODIGO)");
        where << b.contains(QStringLiteral("RAZAO"), name);
    }
    if (!code.isEmpty())
        where << b.containsStripped(QStringLiteral("CODIGO_PRO_CONCORRENTE"), code);
    b.add(inSubquery(select + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))));
}

// The words' condition on the index. Only a word of three characters or more without '_' gives
// the index trigrams to look up; the others are handed to the index hidden behind a unary '+',
// so that the engine checks them with LIKE on the rows the long words found. Handing a short
// word to the index beside a long one makes the engine's trigram lookup crash (seen with 3.40),
// and it would read every row anyway.
QString indexWordsFilter(const QString& words)
{
    const QString column = QString::fromLatin1(store::kSearchIndexColumn);
    if (words.contains(u'%'))
        return BuildWordsFilter(column, words);
    QStringList looked;
    QStringList checked;
    for (const QString& word : words.split(u' ', Qt::SkipEmptyParts))
        (word.size() >= 3 && !word.contains(u'_') ? looked : checked) << word;
    QStringList conditions;
    if (!looked.isEmpty())
        conditions << BuildWordsFilter(column, looked.join(u' '));
    if (!checked.isEmpty())
        conditions << BuildWordsFilter(u'+' + column, checked.join(u' '));
    return conditions.join(QStringLiteral(" AND "));
}

void addDescription(ConditionBuilder& b, const QString& words, WordsSource source)
{
    if (words.isEmpty())
        return;
    if (source == WordsSource::Index)
        b.add(QStringLiteral("(TB_PRODUTO.IDPRODUTO IN (SELECT rowid FROM %1 WHERE %2))")
                  .arg(QString::fromLatin1(store::kSearchIndexTable), indexWordsFilter(words)));
    else
        b.add(BuildWordsFilter(DescriptionSearchExpression(), words));
}

// The empty mask ("  /  /    ", or "//" as a masked box gives it) is no date.
bool isBlankDate(const QString& text)
{
    return KeepDigits(text).isEmpty();
}

// Searchable form "yyyymmdd" of a normalised "dd/mm/yyyy" date.
QString searchableDate(const QString& ddmmyyyy)
{
    return ddmmyyyy.mid(6, 4) + ddmmyyyy.mid(3, 2) + ddmmyyyy.left(2);
}

} // namespace

QString DescriptionSearchText(const QString& typed)
{
    return ToAscii(RemoveChars(typed, QStringLiteral("(),-./"))).trimmed();
}

ProductCondition BuildProductCondition(const ProductFilter& f, WordsSource words)
{
    ProductCondition invalid;
    QString inicio;
    QString fim;
    if (!isBlankDate(f.dataInicio)) {
        inicio = NormalizeDate(f.dataInicio);
        if (inicio.isEmpty()) {
            invalid.invalidDate = InvalidDate::Inicio;
            return invalid;
        }
    }
    if (!isBlankDate(f.dataFim)) {
        fim = NormalizeDate(f.dataFim);
        if (fim.isEmpty()) {
            invalid.invalidDate = InvalidDate::Fim;
            return invalid;
        }
    }

    ConditionBuilder b;
    b.add(QStringLiteral("(TB_PRODUTO.IDPRODUTO IS NOT NULL)"));
    if (!f.buscaPropaganda.trimmed().isEmpty())
        b.add(u'(' + f.buscaPropaganda.trimmed() + u')');

    const QString codigo = ToAscii(f.codigo.trimmed());
    if (!codigo.isEmpty())
        b.add(QStringLiteral("(%1 OR %2)")
                  .arg(b.contains(QStringLiteral("TB_PRODUTO.CODIGO"), codigo),
                       b.contains(QStringLiteral("TB_CONVCLIENTEPROD.CODPRODCLIN"), codigo)));

    const QString original = f.original.trimmed();
    if (!original.isEmpty())
        b.add(QStringLiteral("(%1 OR %2)")
                  .arg(b.containsStripped(QStringLiteral("TB_PRODUTO.ORIGINAL"), original),
                       inSubquery(
                           "SELECT TB_CODIGO_ORIGINAL.CODIGO FROM TB_CODIGO_ORIGINAL WHERE " +
                           b.containsStripped(QStringLiteral("TB_CODIGO_ORIGINAL.ORIGINAL"), original))));

    addDescription(b, DescriptionSearchText(f.descricao), words);

    const QString grupo = f.grupo.trimmed();
    if (!grupo.isEmpty())
        b.addEquals(QStringLiteral("TB_PRODUTO.GRUPO"), grupo);

    const QString montadora = f.montadora.trimmed();
    if (!montadora.isEmpty())
        b.add(BuildWordsFilter("(COALESCE(TB_PRODUTO.DESCRICAO_BUSCA,'')||COALESCE(TB_PRODUTO.DESCRICAO,'')||"
                               "COALESCE(TB_PRODUTO.APLICACAO,'')||COALESCE(TB_PRODUTO.MONTADORA,'')||"
                               "COALESCE(TB_PRODUTO.DESCRICAO_RESUMIDA,''))",
                               montadora));

    addSupplier(b, f.fornecedor.trimmed(), f.idFornecedor.trimmed());
    addCompetitor(b, f.conversao.trimmed(), f.codConversao.trimmed());

    if (f.oferta)
        b.add(inSubquery("SELECT CODPRO FROM TB_ITENS_OFERTAS WHERE IDOFERTA = " + b.param(*f.oferta)));
    if (f.lancamento)
        b.add(QStringLiteral("(TB_PRODUTO.STATUS_PRODUTO = 'L')"));
    if (f.promocao)
        b.add(QStringLiteral("(TB_PRODUTO.PROMOCAO > 0)"));
    if (f.catalogo)
        // PAGINA is text ("0012"): compared as a number, so that "0000" is no page.
        b.add(QStringLiteral("(CAST(TB_PRODUTO.PAGINA AS INTEGER) > 0)"));
    if (f.disponivel)
        b.add(QStringLiteral("(TB_PRODUTO.ESTOQUE > 0) AND (TB_PRODUTO.LIBERADO = 'S')"));
    if (f.ignorarForaDeLinha)
        b.add(QStringLiteral("(TB_PRODUTO.STATUS_PRODUTO <> 'F')"));
    if (f.negociado)
        b.add(QStringLiteral("(TB_PRODUTO.NEGOCIADO = 'S')"));

    // One date alone is a one-sided bound.
    b.addRange(QStringLiteral("TB_PRODUTO.DATA_LANCAMENTO_BUSCA"), searchableDate(inicio),
               searchableDate(fim));

    ProductCondition result = b.take();
    result.dataInicio = inicio;
    result.dataFim = fim;
    return result;
}

} // namespace catalogue
