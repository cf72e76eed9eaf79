/*
 * Sums one order's lines per supplier in a single grouped query and copies each result row into a
 * SupplierTotal, ordered by supplier name.
 */
#include "orders/SupplierTotals.h"

namespace orders {

std::vector<SupplierTotal> SupplierTotals(store::Database& db, qint64 orderId)
{
    // The subquery picks the lowest IDPRODUTO among products that share the line's code, so a code
    // listed twice still joins one row and the line counts once. A code with no product groups
    // under ''.
    const store::Rows rows =
        db.select("SELECT COALESCE(P.FORNECEDOR, '') AS FORNECEDOR, COUNT(*) AS ITENS, "
                  "COALESCE(SUM(I.QUANTIDADE), 0) AS PECAS, "
                  "COALESCE(SUM(COALESCE(I.QUANTIDADENF, 0) * COALESCE(I.VALORNF, 0) + "
                  "COALESCE(I.QUANTIDADEOS, 0) * COALESCE(I.VALOROS, 0)), 0) AS TOTAL "
                  "FROM TB_ITENS_PEDIDO I LEFT JOIN TB_PRODUTO P ON P.IDPRODUTO = "
                  "(SELECT MIN(X.IDPRODUTO) FROM TB_PRODUTO X WHERE X.CODIGO = I.CODIGOPRODUTO) "
                  "WHERE I.IDPEDIDO = :ID GROUP BY COALESCE(P.FORNECEDOR, '') ORDER BY 1",
                  {{":ID", orderId}});
    std::vector<SupplierTotal> totals;
    totals.reserve(size_t(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        totals.push_back({rows.text(i, "FORNECEDOR").left(50), int(rows.number(i, "ITENS")),
                          rows.number(i, "PECAS"), rows.number(i, "TOTAL")});
    return totals;
}

} // namespace orders
