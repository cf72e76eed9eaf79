// Writes a version-1 database with a representative's full load: products, customers,
// orders and order lines. Usage: store_bench_makedb FILE [PRODUCTS CUSTOMERS ORDERS LINES]
#include "store/Schema.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

using store::Database;

void fillProducts(Database& db, int count)
{
    // One prepared statement is reused for every row; LIBERADO, STATUS_PRODUTO, the discounts, the
    // unit and the other fixed columns are literals, and IMAGEM takes the product code.
    auto insert = db.prepare(
        "INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, APLICACAO, ESTOQUE, ORIGINAL, PRECO, PROMOCAO, LIBERADO,"
        " STATUS_PRODUTO, SIMILAR, IMAGEM, DESCONTO01, DESCONTOMX01, EMBALAGEM, FORNECEDOR, IDFORNECEDOR, "
        "GRUPO,"
        " UNIDADE, SAIRLISTA, DESCONTOAV, PESO, MONTADORA)"
        " VALUES (:CODIGO, :DESCRICAO, :APLICACAO, :ESTOQUE, :ORIGINAL, :PRECO, :PROMOCAO, 'S', 'N', "
        ":SIMILAR,"
        " :CODIGO, 2, 10, :EMBALAGEM, :FORNECEDOR, :IDFORNECEDOR, :GRUPO, 'PC', 'S', 'S', 0.35, 'VW FIAT "
        "GM')");
    for (int i = 1; i <= count; ++i) {
        // Seven digits zero-padded, for example i = 42 gives "P0000042", the same format
        // fillOrders uses, so order lines point at existing products; every tenth product gets the
        // 9.9 promotion.
        const QString code = QString("P%1").arg(i, 7, 10, QChar('0'));
        insert.bind(":CODIGO", code)
            .bind(":DESCRICAO", QString("Peça de reposição número %1 para linha leve").arg(i))
            .bind(":APLICACAO", QString("Aplicação em veículos da série %1, motores 1.0 a 2.0").arg(i % 500))
            .bind(":ESTOQUE", double(i % 300))
            .bind(":ORIGINAL", QString("OR%1").arg(i * 7))
            .bind(":PRECO", 10.0 + (i % 1000) * 0.37)
            .bind(":PROMOCAO", i % 10 == 0 ? 9.9 : 0.0)
            .bind(":SIMILAR", QString("S%1").arg(i / 4))
            .bind(":EMBALAGEM", double(1 + i % 5))
            .bind(":FORNECEDOR", QString("Fornecedor %1").arg(i % 120))
            .bind(":IDFORNECEDOR", QString("F-%1").arg(i))
            .bind(":GRUPO", QString("Grupo %1").arg(i % 40))
            .execute();
    }
}

void fillCustomers(Database& db, int count)
{
    auto insert =
        db.prepare("INSERT INTO TB_CLIENTE (CODIGO, CNPJ, RAZAO, FANTASIA, ENDERECO, BAIRRO, CIDADE,"
                   " ESTADO, CEP, TELEFONE1, EMAIL, VALOR, DESCONTO01, DESCONTO02, VENDEDOR)"
                   " VALUES (:CODIGO, :CNPJ, :RAZAO, :FANTASIA, 'Rua das Flores, 100', 'Centro',"
                   " 'Campinas', 'SP', '13000-000', '(19) 3333-4444', 'compras@exemplo.com.br', 0, 3, 1,"
                   " 'Vendedor Um')");
    // Customer codes are "1" to count as text; for example i = 5 gives the CNPJ " 10000005/0001-05
    // ", spaces included.
    for (int i = 1; i <= count; ++i)
        insert.bind(":CODIGO", QString::number(i))
            .bind(":CNPJ", QString(" %1/0001-%2 ").arg(10000000 + i).arg(i % 100, 2, 10, QChar('0')))
            .bind(":RAZAO", QString("Auto Peças Cliente %1 Ltda").arg(i))
            .bind(":FANTASIA", QString("Cliente %1").arg(i))
            .execute();
}

void fillOrders(Database& db, int orders, int lines, int products, int customers)
{
    auto header =
        db.prepare("INSERT INTO TB_PEDIDO (DATAPEDIDO, ENVIADO, VALOR, STATUS_PEDIDO, CODIGOCLIENTE,"
                   " CODIGOFATURAMENTO, TIPOFRETE, DATABUSCA, FANTASIA)"
                   " VALUES ('10/03/2020', 'N', :VALOR, :STATUS, :CLIENTE, '10000', 'FOB', '20200310',"
                   " :FANTASIA)");
    auto line = db.prepare("INSERT INTO TB_ITENS_PEDIDO (IDPEDIDO, CODIGOPRODUTO, QUANTIDADE, VALORUNITARIO,"
                           " VALORLIQUIDO, QUANTIDADENF, VALORNF, DESCONTO01)"
                           " VALUES (:PEDIDO, :PRODUTO, :QTDE, :UNIT, :LIQ, :QTDE, :LIQ, 2)");
    // Integer division, for example 50000 / 5000 = 10 lines per order; any remainder is not
    // written, and with fewer lines than orders no lines are written at all; main calls this only
    // when orders > 0.
    const int perOrder = lines / orders;
    for (int o = 1; o <= orders; ++o) {
        // Every third order is "Transmitido"; customers are taken in a cycle, 1 + o % customers,
        // so o = customers wraps back to code 1.
        header.bind(":VALOR", 100.0 + o)
            .bind(":STATUS", o % 3 == 0 ? "Transmitido" : "Aberto")
            .bind(":CLIENTE", QString::number(1 + o % customers))
            .bind(":FANTASIA", QString("Nome fantasia bem comprido do cliente número %1").arg(o))
            .execute();
        // The row id of the header just inserted is what ties its lines to it.
        const qint64 id = db.lastInsertRowId();
        for (int l = 0; l < perOrder; ++l) {
            // Always in 1..products; for example o = 1 and l = 0 give 32 when there are at least
            // 32 products.
            const int product = 1 + (o * 31 + l * 7) % products;
            // :QTDE fills both QUANTIDADE and QUANTIDADENF, and :LIQ, 12.25 times the quantity,
            // fills both VALORLIQUIDO and VALORNF.
            line.bind(":PEDIDO", id)
                .bind(":PRODUTO", QString("P%1").arg(product, 7, 10, QChar('0')))
                .bind(":QTDE", double(1 + l % 4))
                .bind(":UNIT", 12.5)
                .bind(":LIQ", 12.25 * (1 + l % 4))
                .execute();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "uso: store_bench_makedb ARQUIVO [PRODUTOS CLIENTES PEDIDOS ITENS]\n");
        return 2;
    }
    const int products = args.value(1, "100000").toInt();
    const int customers = args.value(2, "10000").toInt();
    const int orders = args.value(3, "5000").toInt();
    const int lines = args.value(4, "50000").toInt();
    try {
        // Creates the file with the base schema version and not the current one.
        store::CreateDatabase(args[0], store::kBaseSchemaVersion);
        Database db = Database::open(args[0]);
        // The user row is inserted on its own, before the transaction that wraps the bulk fill.
        db.exec("INSERT INTO TB_USUARIO (CODIGO, NOME, ATUALIZACAO) VALUES (1, 'Vendedor Um', '01/01/2020 "
                "08:00')");
        store::Transaction transaction(db);
        fillProducts(db, products);
        fillCustomers(db, customers);
        if (orders > 0)
            fillOrders(db, orders, lines, products, customers);
        transaction.commit();
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // The counts printed are the ones requested, not counted rows; the line count can exceed what
    // was written when LINES does not divide evenly.
    std::printf("%s: %d produtos, %d clientes, %d pedidos, %d itens\n", qPrintable(args[0]), products,
                customers, orders, lines);
    return 0;
}
