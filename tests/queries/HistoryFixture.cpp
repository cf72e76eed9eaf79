/*
 * Fills the order fixture's database with carriers, orders in several states, their lines and
 * branch quantities, an order history and monthly sales, all inside one transaction committed at
 * the end. A helper builds each order row with common defaults that callers then extend with extra
 * columns. A counting method checks how many rows an order leaves across its three tables.
 */
#include "HistoryFixture.h"

namespace {

// ATIVO is "C" only for status "Cancelado", "S" for every other status.
QVariantHash order(qint64 id, const char* status, const char* customer, const char* date, double value)
{
    // DATABUSCA reorders the dd/MM/yyyy text by slicing into yyyyMMdd, so search dates compare as
    // plain text.
    const QString text = QString::fromLatin1(date);
    return {{"IDPEDIDO", id},
            {"STATUS_PEDIDO", status},
            {"ATIVO", QString::fromLatin1(status) == "Cancelado" ? "C" : "S"},
            {"CODIGOCLIENTE", customer},
            {"DATAPEDIDO", text},
            {"DATABUSCA", text.mid(6, 4) + text.mid(3, 2) + text.left(2)},
            {"DATA_ALTERACAO", text},
            {"VALOR", value},
            {"CODIGOFATURAMENTO", "10000"},
            {"TIPOFRETE", "FOB"},
            {"CODIGOPRAZO", 7},
            {"CONDICAOPAGAMENTONF", "030/060"},
            {"ENVIADO", "N"},
            {"COTACAO", "N"},
            {"COMPLEMENTO", "N"}};
}

} // namespace

// Each insert goes through the transaction opened here and is committed only at the end.
HistoryFixture::HistoryFixture()
{
    store::Transaction tx(db);
    insert("TB_TRANSPORTADORA", {{"CODIGO", 3}, {"RAZAO", "TRANSPORTES BETA"}});

    // Order 1 is the only one with a carrier, which is added after the defaults.
    QVariantHash first = order(1, "Aberto", "000012", "01/12/2026", 1000.5);
    first.insert("CODIGOTRANSPORTADORA", 3);
    insert("TB_PEDIDO", first);
    // Two lines for order 1, each split over two branches.
    for (const auto& [product, quantity, price] :
         {std::tuple{"A100", 10.0, 80.05}, std::tuple{"A200", 5.0, 40.0}}) {
        insert("TB_ITENS_PEDIDO", {{"IDPEDIDO", 1},
                                   {"CODIGOPRODUTO", product},
                                   {"QUANTIDADE", quantity},
                                   {"VALORUNITARIO", price},
                                   {"VALORLIQUIDO", price},
                                   {"QUANTIDADENF", quantity},
                                   {"VALORNF", price},
                                   {"QUANTIDADEOS", 0.0},
                                   {"VALOROS", 0.0}});
        // Each branch gets half the line: a quantity of 10 gives 5 for branch 1 and 5 for branch
        // 2.
        for (int branch : {1, 2})
            insert("TB_ITENS_PEDIDO_FILIAIS", {{"PEDIDO", 1},
                                               {"CODIGOPRODUTO", product},
                                               {"FILIAL", branch},
                                               {"QUANTIDADE", quantity / 2}});
    }
    insert("TB_PEDIDO", order(2, "Aberto", "000013", "10/12/2026", 250));
    QVariantHash sent = order(3, "Transmitido", "000012", "05/12/2026", 300);
    sent.insert("NUMERO", 88001.0);
    sent.insert("EMAIL_ENVIADO", "joao@exemplo.com.br");
    sent.insert("DATA_ENVIO", "06/12/2026");
    insert("TB_PEDIDO", sent);
    insert("TB_PEDIDO", order(4, "Cancelado", "000013", "11/12/2026", 40));
    // Customer code "0" marks an unregistered customer, whose name and mail travel on the order
    // itself; it is also a quotation.
    QVariantHash unregistered = order(5, "Aberto", "0", "13/12/2026", 99.9);
    unregistered.insert("RAZAO", "OFICINA NOVA ME");
    unregistered.insert("EMAIL", "compras@oficinanova.com.br");
    unregistered.insert("COTACAO", "S");
    insert("TB_PEDIDO", unregistered);

    // Inserts one history row; the number is a QVariant so that a row can be stored with a null
    // number.
    const auto history = [this](const QVariant& number, const char* date, const char* invoiced, double value,
                                const char* status, const char* seller, const char* customer) {
        insert("TB_HISTORICO_PEDIDOS", {{"NUMERO", number},
                                        {"DATA_HISTORICO", date},
                                        {"FATURADO", invoiced},
                                        {"VALOR", value},
                                        {"STATUS_HISTORICO", status},
                                        {"VENDEDOR", seller},
                                        {"CODIGOCLIENTE", customer}});
    };
    history("500101", "28/11/2026", "30/11/2026", 1200, "FATURADO", "00005-REPRESENTANTE", "000012");
    history("500102", "02/12/2026", "", 300.25, "EM ANALISE", "00005-REPRESENTANTE", "000013");
    history("500103", "15/12/2026", "", 80, "PENDENTE", "00007-OUTRO", "000012");
    history("500104", "03/01/2027", "", 45.5, "PENDENTE", "00005-REPRESENTANTE", "000012");
    // This row has a null number.
    history(QVariant(), "01/12/2026", "", 10, "PENDENTE", "00007-OUTRO", "000013");
    // Customer 000099 is absent from the customer table.
    history("500105", "01/12/2026", "", 10, "PENDENTE", "00005-REPRESENTANTE", "000099");

    // Sales rows keyed by yyyyMMdd; the two November rows add up to 1000.
    for (const auto& [month, name, value] :
         {std::tuple{"20261015", "OUT", 1500.0}, std::tuple{"20261110", "NOV", 900.0},
          std::tuple{"20261120", "NOV", 100.0}})
        insert("TB_VENDAS", {{"CLIENTE", "000012-AUTO PECAS JOAO LTDA"},
                             {"VALOR", value},
                             {"MESNOME", name},
                             {"DATA_BUSCA", month},
                             {"VENDEDOR", "00005-REPRESENTANTE"}});
    // Commits everything at once, so tests see either the whole data set or none.
    tx.commit();
}

// Adds up the header, line and branch rows of one order: order 1 gives 1 + 2 + 4 = 7, an unknown
// id gives 0.
int HistoryFixture::orderRows(qint64 id)
{
    const store::Params key{{":ID", id}};
    return count("SELECT COUNT(*) FROM TB_PEDIDO WHERE IDPEDIDO = :ID", key) +
           count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID", key) +
           count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO_FILIAIS WHERE PEDIDO = :ID", key);
}
