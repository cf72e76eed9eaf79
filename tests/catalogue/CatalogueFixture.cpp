/*
 * Builds the shared catalogue for the product search tests and runs searches against it. Insert
 * turns a column-to-value hash into a parameterised INSERT. SetUp uses it to fill products,
 * original codes, suppliers, competitors, an offer, a negotiated price, a customer code
 * conversion, a kit, and the company, user, state and customer rows. pricing and request prepare a
 * search either for customer 12 or for no customer in state PR, and search runs it, building the
 * product search index first when useIndex is set. codes reduces the outcome to the product codes
 * in the order the search returns them.
 */
#include "CatalogueFixture.h"

#include "store/ProductSearchIndex.h"
#include "store/Schema.h"

#include <QFile>

namespace cataloguetest {

// Names and placeholders are gathered in the same loop, so they line up even though QVariantHash
// has no fixed order. Only values are bound as parameters; the table and column names go into the
// SQL text as given.
void Insert(store::Database& db, const QString& table, const QVariantHash& values)
{
    QStringList names;
    QStringList marks;
    store::Params params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << ':' + it.key();
        params.append({':' + it.key(), it.value()});
    }
    db.run(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')), params);
}

namespace {

// Each product starts from these defaults, and any key in changes replaces its default. For
// example, XAB12's PRECO of 100.0 replaces 10.0.
QVariantHash product(const QString& code, const QVariantHash& changes)
{
    QVariantHash p{{"CODIGO", code},   {"PRECO", 10.0},          {"PROMOCAO", 0.0},   {"ESTOQUE", 30.0},
                   {"EMBALAGEM", 1.0}, {"UNIDADE", "PC"},        {"LIBERADO", "S"},   {"STATUS_PRODUTO", "A"},
                   {"NEGOCIADO", "N"}, {"ORIGEM", "0"},          {"CALCULA_ST", "N"}, {"BASEICMS", 100.0},
                   {"IPI", 0.0},       {"ADICIONAL_ESTADO", "N"}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

} // namespace

void CatalogueFixture::SetUp()
{
    Insert(db, "TB_PRODUTO",
           product("XAB12", {{"DESCRICAO", "FILTRO DE ÓLEO"},
                             {"APLICACAO", "GOL 1.0"},
                             {"DESCRICAO_BUSCA", "FILTRO DE OLEO GOL 1.0"},
                             {"DESCRICAO_RESUMIDA", "FILTRO OLEO GOL"},
                             {"ORIGINAL", "71A3"},
                             {"GRUPO", "FILTROS"},
                             {"MONTADORA", "VOLKSWAGEN"},
                             {"FORNECEDOR", "ACME PECAS"},
                             {"IDFORNECEDOR", "AC-10"},
                             {"PAGINA", "0012"},
                             {"DATA_LANCAMENTO", "10/01/2024"},
                             {"DATA_LANCAMENTO_BUSCA", "20240110"},
                             {"PRECO", 100.0},
                             {"PRECO3", 80.0},
                             {"DESCONTO01", 10.0},
                             {"DESCONTO02", 5.0},
                             {"ADICIONAL_ESTADO", "S"},
                             {"IPI", 10.0},
                             {"CALCULA_ST", "S"},
                             {"ESTOQUE", 150.0},
                             {"EMBALAGEM", 10.0}}));
    Insert(db, "TB_PRODUTO",
           product("P200", {{"DESCRICAO", "OLEO P/ FILTRO"},
                            {"APLICACAO", "UNO"},
                            {"DESCRICAO_BUSCA", "OLEO P FILTRO UNO"},
                            {"ORIGINAL", "7 1/A3"},
                            {"GRUPO", "LUBRIFICANTES"},
                            {"MONTADORA", "FIAT"},
                            {"PAGINA", "0000"},
                            {"PRECO", 50.0},
                            {"PRECO3", 45.0}}));
    Insert(db, "TB_PRODUTO",
           product("P300", {{"DESCRICAO", "PASTILHA DE FREIO"},
                            {"DESCRICAO_BUSCA", "PASTILHA DE FREIO"},
                            {"STATUS_PRODUTO", "L"},
                            {"DATA_LANCAMENTO", "01/06/2024"},
                            {"DATA_LANCAMENTO_BUSCA", "20240601"},
                            {"PRECO", 60.0},
                            {"PRECO3", 60.0},
                            {"PROMOCAO", 90.0},
                            {"PROMOCAO3", 70.0},
                            {"DESCONTO01", 10.0},
                            {"DESCONTO02", 5.0},
                            {"ADICIONAL_ESTADO", "S"},
                            {"GRUPO", "FREIOS"},
                            {"FORNECEDOR", "BETA"}}));
    Insert(db, "TB_PRODUTO",
           product("P400", {{"DESCRICAO", "DISCO FREIO"},
                            {"DESCRICAO_BUSCA", "DISCO FREIO"},
                            {"ORIGINAL", "71A4"},
                            {"STATUS_PRODUTO", "F"},
                            {"LIBERADO", "N"},
                            {"ESTOQUE", 0.0},
                            {"NEGOCIADO", "S"},
                            {"GRUPO", "DISCOS"}}));
    // Bound as a parameter, the description's quote and percent sign need no escaping in the SQL
    // text. The underscore in QX_1 is a LIKE wildcard that would also match QXA1 on the next line
    // if it were not taken literally.
    Insert(db, "TB_PRODUTO", product("QX_1", {{"DESCRICAO", "ANEL O'RING 10%"}}));
    Insert(db, "TB_PRODUTO", product("QXA1", {{"DESCRICAO", "ANEL"}}));

    // These original codes differ from XAB12's and P200's references only by punctuation and
    // spaces.
    Insert(db, "TB_CODIGO_ORIGINAL", {{"CODIGO", "P300"}, {"ORIGINAL", "7-1.A3"}});
    Insert(db, "TB_CODIGO_ORIGINAL", {{"CODIGO", "P400"}, {"ORIGINAL", "71A4"}});
    Insert(db, "TB_FORNECEDOR_PRODUTO",
           {{"FORNECEDOR", "ACME PECAS"},
            {"CODIGOFORNECEDOR", "X-9"},
            {"PREFERENCIAL", "N"},
            {"CODIGOPRODUTO", "P300"}});
    Insert(db, "TB_FORNECEDOR_PRODUTO",
           {{"FORNECEDOR", "BETA"},
            {"CODIGOFORNECEDOR", "B-1"},
            {"PREFERENCIAL", "S"},
            {"CODIGOPRODUTO", "P300"}});
    Insert(db, "TB_CONCORRENTES", {{"CODIGO", "1"}, {"RAZAO", "RIVAL SA"}});
    Insert(db, "TB_CONCORRENTES", {{"CODIGO", "2"}, {"RAZAO", "OUTRA"}});
    Insert(db, "TB_ITENS_CONCORRENTES",
           {{"CODIGOCONCORRENTE", "1"}, {"CODIGOPRODUTO", "P400"}, {"CODIGO_PRO_CONCORRENTE", "RV-400"}});
    Insert(db, "TB_ITENS_CONCORRENTES",
           {{"CODIGOCONCORRENTE", "2"}, {"CODIGOPRODUTO", "P200"}, {"CODIGO_PRO_CONCORRENTE", "RV400X"}});
    Insert(db, "TB_OFERTAS", {{"ID", 7}, {"TITULO", "QUEIMA"}});
    Insert(db, "TB_ITENS_OFERTAS", {{"IDOFERTA", 7}, {"CODPRO", "P400"}});
    Insert(db, "TB_NEGOCIADO", {{"CLIENTE", "000012"}, {"PRODUTO", "P200"}, {"VALOR", 40.0}});
    Insert(db, "TB_CONVCLIENTEPROD", {{"IDCLIENTE", 12.0}, {"CODPROD", "P200"}, {"CODPRODCLIN", "CAB12"}});
    Insert(db, "TB_COMPONENTES", {{"CODIGO_KIT", "P300"}, {"CODIGO_COMPONENTE", "P200"}, {"QTDE", 2.0}});

    // MOSTRAESTOQUEREAL "M" and DESCONTOPROMOCAO "N" set the company rules that the search pricing
    // reads back through ReadSearchPricing.
    Insert(db, "TB_EMPRESA",
           {{"DECIMAISARRED", 2},
            {"DESCONTOPROMOCAO", "N"},
            {"MOSTRAESTOQUEREAL", "M"},
            {"REGIME", "NORMAL"},
            {"ESTADO", "SP"}});
    Insert(db, "TB_USUARIO", {{"PERCPRECO", 10.0}, {"UF", "SP"}});
    Insert(db, "TB_ESTADO",
           {{"SIGLA", "PR"},
            {"DESCONTO", 2.0},
            {"ST_ATACADO", "S"},
            {"ICMS_ATACADO", 12.0},
            {"ICMS_INTERNO_ATACADO", 18.0},
            {"IVA_ATACADO", 40.0}});
    Insert(db, "TB_ESTADO", {{"SIGLA", "SP"}, {"DESCONTO", 0.0}});
    // The customer is stored under the zero-padded code "000012". pricing and request look it up
    // as "12" and expect it to be found.
    Insert(db, "TB_CLIENTE",
           {{"CODIGO", "000012"},
            {"RAZAO", "AUTO PECAS DOZE LTDA"},
            {"ESTADO", "PR"},
            {"FISICAJURIDICA", "JURIDICA"},
            {"CLASSE", "ATACADO"},
            {"REGIME", "NORMAL"},
            {"CALCULA_IMPOSTO", "S"},
            {"CALCULAST", "S"},
            {"NUMERO_TABELA", 3}});
}

// The state is forced to PR after reading the pricing. With a customer, UseCustomer fills the
// pricing from the customer row, and the request it also receives is thrown away. Without one, the
// PR state discount is read directly.
catalogue::SearchPricing CatalogueFixture::pricing(bool withCustomer)
{
    catalogue::SearchPricing p = catalogue::ReadSearchPricing(db);
    p.UF = "PR";
    if (withCustomer) {
        const auto customer = catalogue::LookupCustomer(db, "12");
        EXPECT_TRUE(customer.has_value());
        catalogue::SearchRequest unused;
        catalogue::UseCustomer(db, *customer, unused, p);
        return p;
    }
    p.AdicionalEstado = catalogue::StateDiscount(db, p.UF);
    return p;
}

// With a customer, the request carries its code and its price table, 3 for this customer.
catalogue::SearchRequest CatalogueFixture::request(const catalogue::ProductFilter& filter, bool withCustomer)
{
    catalogue::SearchRequest r;
    r.filter = filter;
    if (withCustomer) {
        r.customer = 12;
        r.numeroTabela = catalogue::LookupCustomer(db, "12")->priceTable;
    }
    return r;
}

catalogue::SearchOutcome CatalogueFixture::search(const catalogue::ProductFilter& filter, bool withCustomer)
{
    // The index must be built or brought up to date before the search, or the search could not use
    // it.
    if (useIndex) {
        EXPECT_TRUE(store::ProductSearchIndex::EnsureCurrent(db));
    }
    catalogue::SearchOutcome outcome =
        catalogue::RunProductSearch(db, request(filter, withCustomer), pricing(withCustomer), useIndex);
    // A search that quietly falls back to the other path, or uses the index unasked, fails here.
    EXPECT_EQ(outcome.usedIndex, useIndex);
    return outcome;
}

// The order of rows in the outcome is kept, so tests can compare against an ordered list.
QStringList CatalogueFixture::codes(const catalogue::ProductFilter& filter, bool withCustomer)
{
    const catalogue::SearchOutcome outcome = search(filter, withCustomer);
    QStringList result;
    for (int i = 0; i < outcome.rows.size(); ++i)
        result << outcome.rows.value(i, "CODIGO").toString();
    return result;
}

} // namespace cataloguetest
