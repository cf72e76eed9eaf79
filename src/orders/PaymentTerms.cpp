/*
 * Reads the payment terms (TB_PRAZO) and cash options (TB_DESCONTO_AV) from the local database,
 * and sums up the installments of a condition text. ValorParaCondicoes gives the order value that
 * PrazosOferecidos and OpcoesDescontoAvista filter by, and each listed term carries the
 * ResumoPrazo of its PRAZO. The cash-option queries share one SELECT prefix and one row reader, so
 * each CashOption is filled the same way. CashMinimumViolation checks the option stored on an
 * order against that order's VALOR.
 */
#include "PaymentTerms.h"

#include "common/Numbers.h"
#include "common/Rounding.h"

#include <QRegularExpression>

namespace orders {

namespace {

// Reads by column name. VALOR arrives already coalesced by kCashColumns, so an option without a
// minimum gets valorMinimo 0.
CashOption ReadCashOption(const store::Rows& rows, int row)
{
    CashOption o;
    o.codigo = qint64(rows.number(row, QStringLiteral("CODIGO")));
    o.prazo = rows.text(row, QStringLiteral("PRAZO"));
    o.descricao = rows.text(row, QStringLiteral("DESCRICAO"));
    o.desconto = rows.number(row, QStringLiteral("DESCONTO"));
    o.valorMinimo = rows.number(row, QStringLiteral("VALOR"));
    return o;
}

QList<CashOption> ReadCashOptions(const store::Rows& rows)
{
    QList<CashOption> options;
    for (int i = 0; i < rows.size(); ++i)
        options.append(ReadCashOption(rows, i));
    return options;
}

// Callers append their WHERE and ORDER BY clauses, each starting with a space.
const char* const kCashColumns = "SELECT CODIGO, PRAZO, DESCRICAO, DESCONTO, COALESCE(VALOR,0) AS VALOR "
                                 "FROM TB_DESCONTO_AV";

} // namespace

PrazoResumo ResumoPrazo(const QString& prazo)
{
    const QString text = prazo.trimmed();
    // "AV" in any case, or a blank text, returns the defaults of 1 installment and 0 days.
    if (text.isEmpty() || text.compare(QLatin1String("AV"), Qt::CaseInsensitive) == 0)
        return {};
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QStringList parts = text.split(u'/');
    long long sum = 0;
    for (const QString& part : parts) {
        const QString day = part.trimmed();
        // Any part that is not all digits, such as "x" in "30/x" or the empty part of "30//60",
        // returns the defaults for the whole text. The nine-digit cap keeps toLongLong and the sum
        // from overflowing.
        if (!digits.match(day).hasMatch() || day.size() > 9)
            return {};
        sum += day.toLongLong();
    }
    PrazoResumo r;
    // For "030/060" the sum is 90 over 2 parts, which gives 2 installments and 45 days.
    r.numeroParcelas = int(parts.size());
    r.prazoMedio = int(RoundTo(double(sum) / double(parts.size()), 0));
    return r;
}

double ValorParaCondicoes(store::Database& db, qint64 orderId, bool validaEntrada)
{
    QString sql = QStringLiteral("SELECT COALESCE(SUM(COALESCE(I.QUANTIDADENF,0) * COALESCE(I.VALORNF,0) "
                                 "+ COALESCE(I.QUANTIDADEOS,0) * COALESCE(I.VALOROS,0)), 0) FROM "
                                 "TB_ITENS_PEDIDO I WHERE I.IDPEDIDO = :ID");
    // With validaEntrada, a line counts only when the first product row for its code (by
    // IDPRODUTO) has TEVEENTREGA 'S'. A code with no product row gives NULL, so that line is left
    // out.
    if (validaEntrada)
        sql += QStringLiteral(
            " AND (SELECT TRIM(P.TEVEENTREGA) FROM TB_PRODUTO P WHERE P.CODIGO = I.CODIGOPRODUTO "
            "ORDER BY P.IDPRODUTO LIMIT 1) = 'S'");
    return db.scalar(sql, {{QStringLiteral(":ID"), orderId}}).toDouble();
}

QList<PaymentTerm> PrazosOferecidos(store::Database& db, double valor)
{
    // VALORFINAL NULL counts as 0, so such a term is always offered. For a value of 750, a 0–500
    // term is offered because its end is at or below 750, and a 500–1000 term is offered because
    // it holds 750. A 1000–2000 term is not offered.
    const store::Rows rows = db.select(
        QStringLiteral("SELECT CODIGO, PRAZO, DESCRICAO, COALESCE(ACRESCIMO,0) AS ACRESCIMO, "
                       "COALESCE(VALORINICIAL,0) AS VALORINICIAL, COALESCE(VALORFINAL,0) AS VALORFINAL "
                       "FROM TB_PRAZO WHERE (COALESCE(VALORFINAL,0) <= :VALOR) "
                       "OR (:VALOR BETWEEN COALESCE(VALORINICIAL,0) AND COALESCE(VALORFINAL,0)) "
                       "ORDER BY COALESCE(VALORFINAL,0) DESC, PRAZO"),
        {{QStringLiteral(":VALOR"), RoundTo(valor, 2)}});
    QList<PaymentTerm> terms;
    for (int i = 0; i < rows.size(); ++i) {
        PaymentTerm t;
        t.codigo = qint64(rows.number(i, QStringLiteral("CODIGO")));
        t.prazo = rows.text(i, QStringLiteral("PRAZO"));
        t.descricao = rows.text(i, QStringLiteral("DESCRICAO"));
        t.acrescimo = rows.number(i, QStringLiteral("ACRESCIMO"));
        t.valorInicial = rows.number(i, QStringLiteral("VALORINICIAL"));
        t.valorFinal = rows.number(i, QStringLiteral("VALORFINAL"));
        t.resumo = ResumoPrazo(t.prazo);
        terms.append(t);
    }
    return terms;
}

double AcrescimoPrazo(store::Database& db, qint64 codigoPrazo)
{
    // When a code appears more than once, the first row by rowid is used.
    return db
        .scalar(
            QStringLiteral(
                "SELECT COALESCE(ACRESCIMO,0) FROM TB_PRAZO WHERE CODIGO = :CODIGO ORDER BY rowid LIMIT 1"),
            {{QStringLiteral(":CODIGO"), codigoPrazo}})
        .toDouble();
}

QList<CashOption> OpcoesDescontoAvista(store::Database& db, double valor)
{
    // A minimum equal to the value is allowed. Options with no VALOR have a minimum of 0 and are
    // listed for any value of 0 or more.
    return ReadCashOptions(db.select(QString::fromUtf8(kCashColumns) +
                                         QStringLiteral(" WHERE COALESCE(VALOR,0) <= :VALOR ORDER BY CODIGO"),
                                     {{QStringLiteral(":VALOR"), valor}}));
}

QList<CashOption> TodasOpcoesDescontoAvista(store::Database& db)
{
    return ReadCashOptions(db.select(QString::fromUtf8(kCashColumns) + QStringLiteral(" ORDER BY CODIGO")));
}

std::optional<CashOption> OpcaoDescontoAvista(store::Database& db, qint64 codigo)
{
    const store::Rows rows = db.select(QString::fromUtf8(kCashColumns) +
                                           QStringLiteral(" WHERE CODIGO = :CODIGO ORDER BY rowid LIMIT 1"),
                                       {{QStringLiteral(":CODIGO"), codigo}});
    // Returns nullopt when no row has that code.
    if (rows.isEmpty())
        return std::nullopt;
    return ReadCashOption(rows, 0);
}

std::optional<QString> CashMinimumViolation(store::Database& db, qint64 orderId)
{
    // VALORAV is the VALOR of the order's chosen option. It is 0 when that code has no
    // TB_DESCONTO_AV row, and then the order never fails the check.
    const store::Rows rows = db.select(
        QStringLiteral("SELECT COALESCE(P.VALOR,0) AS VALOR, COALESCE(P.DESCONTO_AVISTA,0) AS OPCAO, "
                       "COALESCE((SELECT D.VALOR FROM TB_DESCONTO_AV D WHERE D.CODIGO = P.DESCONTO_AVISTA "
                       "ORDER BY D.rowid LIMIT 1),0) AS VALORAV FROM TB_PEDIDO P WHERE P.IDPEDIDO = :ID"),
        {{QStringLiteral(":ID"), orderId}});
    // There is no refusal when no order row exists or the option code is 0 or below.
    if (rows.isEmpty() || rows.number(0, QStringLiteral("OPCAO")) <= 0)
        return std::nullopt;
    const double valor = rows.number(0, QStringLiteral("VALOR"));
    const double minimo = rows.number(0, QStringLiteral("VALORAV"));
    // Reaching the minimum passes: a minimum of 500 with a value of 500 returns nullopt, while a
    // value of 450 returns the text with both values in two decimals.
    if (minimo <= valor)
        return std::nullopt;
    return QStringLiteral(
               "Valor do pedido (R$ %1) abaixo do valor mínimo (R$ %2) para o desconto a vista selecionado.")
        .arg(FormatNumber(2, true, false, valor), FormatNumber(2, true, false, minimo));
}

} // namespace orders
