/*
 * Seeds a fresh database with the rows order tests rely on and offers small helpers over its
 * connection. The constructor inserts the company, representative, customers, states, products,
 * negotiated price, customer product code, payment term and cash discount inside one transaction.
 * It reads the order settings only after that commit, so they come from the seeded rows. Every row
 * goes through insert, which turns a column-to-value hash into one parameterised INSERT.
 * addFreightCustomer and count use the same connection afterwards and need no transaction of their
 * own.
 */
#include "OrderFixture.h"

#include <QFile>
#include <QStringList>

OrderFixture::OrderFixture()
{
    // All seed rows share this one transaction and are committed together once the last one is in.
    store::Transaction tx(db);

    insert("TB_EMPRESA", {{"DECIMAISARRED", 2},
                          {"DESCONTOPROMOCAO", "N"},
                          {"REGIME", "NORMAL"},
                          {"ESTADO", "SP"},
                          {"PRAZOLIVRE", "S"},
                          {"USAADICIONALESTADO", "S"}});
    insert("TB_USUARIO",
           {{"CODIGO", 5}, {"NOME", "REPRESENTANTE"}, {"UF", "SP"}, {"ATUALIZACAO", "12/12/2026 08:00:00"}});
    insert("TB_CLIENTE", {{"CODIGO", "000012"},
                          {"RAZAO", "AUTO PECAS JOAO LTDA"},
                          {"ESTADO", "PR"},
                          {"FISICAJURIDICA", "J"},
                          {"CLASSE", "ATACADO"},
                          {"REGIME", "NORMAL"},
                          {"CALCULAST", "S"},
                          {"CALCULA_IMPOSTO", "S"},
                          {"NUMERO_TABELA", 1},
                          {"CNPJ", "11.222.333/0001-44"},
                          {"CODFAT", "10000"},
                          {"EMAIL", "joao@exemplo.com.br"}});
    insert("TB_CLIENTE", {{"CODIGO", "000013"},
                          {"RAZAO", "MARIA SILVA"},
                          {"ESTADO", "SP"},
                          {"FISICAJURIDICA", "F"},
                          {"CALCULAST", "N"},
                          {"CALCULA_IMPOSTO", "N"},
                          {"NUMERO_TABELA", 3},
                          {"CPF", "123.456.789-09"}});
    // Only PR carries substitution-tax figures; SP gets just a zero discount, so the PR customer
    // 000012 and the SP customer 000013 differ in state data as well.
    insert("TB_ESTADO", {{"SIGLA", "PR"},
                         {"DESCONTO", 2.0},
                         {"ST_ATACADO", "S"},
                         {"ICMS_ATACADO", 12.0},
                         {"ICMS_INTERNO_ATACADO", 18.0},
                         {"IVA_ATACADO", 40.0}});
    insert("TB_ESTADO", {{"SIGLA", "SP"}, {"DESCONTO", 0.0}});

    // Defaults shared by every product row. A product's own values replace these keys, so A300's
    // LIBERADO "N" and A100's NEGOCIADO "S" win over the "S" and "N" here.
    const QVariantHash base{{"LIBERADO", "S"},      {"STATUS_PRODUTO", "A"}, {"UNIDADE", "PC"},
                            {"ESTOQUE", 40.0},      {"DESCONTOAV", "S"},     {"ADICIONAL_ESTADO", "S"},
                            {"CALCULA_ST", "S"},    {"ORIGEM", "0"},         {"BASEICMS", 100.0},
                            {"BASEICMSFIS", 100.0}, {"PESO", 0.5},           {"NEGOCIADO", "N"}};
    auto product = [&](const QVariantHash& values) {
        // Each product starts from a copy of the defaults, so one product's overrides never leak
        // into the next.
        QVariantHash row = base;
        for (auto it = values.begin(); it != values.end(); ++it)
            row.insert(it.key(), it.value());
        insert("TB_PRODUTO", row);
    };
    product({{"CODIGO", "A100"},
             {"DESCRICAO", "FILTRO DE OLEO"},
             {"APLICACAO", "GOL 1.0"},
             {"PRECO", 100.0},
             {"PRECO3", 120.0},
             {"PROMOCAO", 0.0},
             {"DESCONTO01", 10.0},
             {"DESCONTO02", 5.0},
             {"DESCONTOMX01", 10.0},
             {"DESCONTOMX02", 5.0},
             {"EMBALAGEM", 12.0},
             {"IPI", 10.0},
             {"NEGOCIADO", "S"},
             {"IDTABELA", 3},
             {"IDPROMOCAO", 0},
             {"DESCONTOAVULSO", 1.5}});
    product({{"CODIGO", "A200"},
             {"DESCRICAO", "PASTILHA DE FREIO"},
             {"APLICACAO", "UNO"},
             {"PRECO", 50.0},
             {"PROMOCAO", 45.0},
             {"PRECO3", 55.0},
             {"PROMOCAO3", 44.0},
             {"DESCONTO01", 5.0},
             {"DESCONTOMX01", 20.0},
             {"EMBALAGEM", 1.0},
             {"IPI", 0.0}});
    product({{"CODIGO", "A300"},
             {"DESCRICAO", "CORREIA DENTADA"},
             {"PRECO", 10.0},
             {"LIBERADO", "N"},
             {"EMBALAGEM", 1.0}});
    product({{"CODIGO", "A400"},
             {"DESCRICAO", "VELA DE IGNICAO"},
             {"PRECO", 0.0},
             {"PRECO3", 30.0},
             {"EMBALAGEM", 1.0}});
    product({{"CODIGO", "A500"}, {"DESCRICAO", "FLUIDO DE FREIO"}, {"PRECO", 8.0}, {"EMBALAGEM", 0.5}});
    product({{"CODIGO", "B100"}, {"DESCRICAO", "SENSOR DE ROTACAO"}, {"PRECO", 20.0}, {"EMBALAGEM", 1.0}});
    product({{"CODIGO", "B110"}, {"DESCRICAO", "SENSOR DE FASE"}, {"PRECO", 22.0}, {"EMBALAGEM", 1.0}});
    product({{"CODIGO", "D100"}, {"DESCRICAO", "BOMBA DAGUA"}, {"PRECO", 100.0}, {"EMBALAGEM", 1.0}});
    // The code holds the literal characters "%1" and is stored exactly as written.
    product({{"CODIGO", "C%1"}, {"DESCRICAO", "JUNTA ESPECIAL"}, {"PRECO", 5.0}, {"EMBALAGEM", 1.0}});

    insert("TB_NEGOCIADO", {{"CLIENTE", "000012"}, {"PRODUTO", "A100"}, {"VALOR", 80.0}, {"VALOR_OS", 70.0}});
    // The customer is referred to here by the number 12, not by the padded text code "000012" used
    // in TB_CLIENTE and TB_NEGOCIADO.
    insert("TB_CONVCLIENTEPROD", {{"IDCLIENTE", 12.0}, {"CODPROD", "B110"}, {"CODPRODCLIN", "XY-77.1"}});
    insert("TB_PRAZO", {{"CODIGO", 7},
                        {"PRAZO", "030/060"},
                        {"DESCRICAO", "30/60 DIAS"},
                        {"ACRESCIMO", 2.0},
                        {"VALORINICIAL", 0.0},
                        {"VALORFINAL", 99999.0}});
    insert("TB_DESCONTO_AV", {{"CODIGO", 1},
                              {"DESCRICAO", "A VISTA"},
                              {"DESCONTO", 3.0},
                              {"PRAZO", "A VISTA 3%"},
                              {"VALOR", 0.0}});
    tx.commit();
    // Read after the commit so the settings reflect the company row inserted above.
    settings = orders::ReadOrderSettings(db);
}

// Each hash key serves as the column name and, prefixed with a colon, as its bound placeholder.
// For example, {{"UF","SP"}} becomes "INSERT INTO T (UF) VALUES (:UF)" with :UF bound to "SP".
void OrderFixture::insert(const QString& table, const QVariantHash& values)
{
    QStringList names;
    QStringList marks;
    store::Params params;
    // Hash order is arbitrary, but names, placeholders and bound values are all appended in the
    // same pass, so they stay aligned.
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << ':' + it.key();
        params.append({':' + it.key(), it.value()});
    }
    // Table and column names are pasted into the SQL text, while only the values are bound.
    db.run(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')), params);
}

orders::Order OrderFixture::newOrder(const QString& customer)
{
    // Only the customer code is set; every other field keeps the Order defaults.
    orders::Order order;
    order.customerCode = customer;
    return order;
}

void OrderFixture::addFreightCustomer()
{
    insert("TB_CLIENTE", {{"CODIGO", "000014"},
                          {"RAZAO", "OFICINA"},
                          {"ESTADO", "SP"},
                          {"CODCID", "3550308"},
                          {"FISICAJURIDICA", "J"},
                          {"CLASSE", "ATACADO"},
                          {"NUMERO_TABELA", 1}});
    // The rule's city code differs from the new customer's CODCID of 3550308.
    insert("TB_FRETES", {{"UF", "SP"}, {"CIDADE", "9999999"}, {"VALORFRETE", 25.0}, {"VALORMINIMO", 150.0}});
}

int OrderFixture::count(const QString& sql, const store::Params& params)
{
    // A null or non-numeric result converts to 0.
    return db.scalar(sql, params).toInt();
}
