/*
 * Fills a fresh database with the catalogue that the promotion item tests price against: a
 * representative, a company, one state tax row, three products, two customers and a negotiated
 * price.
 */
#include "PromotionFixture.h"

namespace promotionstest {

namespace {

// Inserts one product row; besides the arguments every row gets package 1, unit PC, IPI 10,
// CALCULA_ST 'S', ICMS bases of 100 and origin '0', ORIGINAL as REF- plus the code and IMAGEM as
// the code plus .jpg.
void Product(store::Database& db, const QString& code, const QString& description, const QString& application,
             double price, double promotion, double price3, double promotion3, double discount,
             const QString& stateExtra, double stock, const QString& group, const QString& maker,
             const QString& supplier, const QString& released = "S")
{
    db.run("INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, APLICACAO, DESCRICAO_BUSCA, LIBERADO, ESTOQUE, "
           "EMBALAGEM, UNIDADE, PRECO, PROMOCAO, PRECO3, PROMOCAO3, DESCONTO01, ADICIONAL_ESTADO, IPI, "
           "CALCULA_ST, BASEICMS, BASEICMSFIS, ORIGEM, GRUPO, MONTADORA, FORNECEDOR, ORIGINAL, IMAGEM) "
           "VALUES (:C, :D, :A, :A, :L, :E, 1, 'PC', :P, :PR, :P3, :PR3, :D1, :AE, 10, 'S', 100, 100, '0', "
           ":G, :M, :F, :O, :I)",
           {{":C", code},
            {":D", description},
            {":A", application},
            {":L", released},
            {":E", stock},
            {":P", price},
            {":PR", promotion},
            {":P3", price3},
            {":PR3", promotion3},
            {":D1", discount},
            {":AE", stateExtra},
            {":G", group},
            {":M", maker},
            {":F", supplier},
            {":O", "REF-" + code},
            {":I", code + ".jpg"}});
}

} // namespace

void InsertCatalogue(store::Database& db)
{
    db.run("INSERT INTO TB_USUARIO (CODIGO, NOME, UF) VALUES (1, 'REPRESENTANTE', 'MG')");
    db.run("INSERT INTO TB_EMPRESA (RAZAO, ESTADO, REGIME) VALUES ('DISTRIBUIDORA', 'MG', 'NORMAL')");
    // SP's wholesale figures drive the worked ST: IVA 50 gives the x 1.5 base, the internal ICMS
    // of 18 % taxes that base, and the ICMS of 12 % is the own ICMS taken back off.
    db.run("INSERT INTO TB_ESTADO (SIGLA, DESCONTO, ST_ATACADO, ICMS_ATACADO, IVA_ATACADO, "
           "ICMS_INTERNO_ATACADO, REDUCAO_ST_ATACADO) VALUES ('SP', 5, 'S', 12, 50, 18, 0)");
    Product(db, "F-1", "FILTRO - OLEO MOTOR", "GOL", 100, 0, 200, 0, 10, "S", 8, "FILTROS", "VW",
            "FILTROMAX");
    // F-2: PROMOCAO 90 applies in table 1, while table 3 uses PRECO3 130 with no promotion; state
    // extra N and stock 0.
    Product(db, "F-2", "PASTILHA - FREIO", "UNO", 120, 90, 130, 0, 10, "N", 0, "FREIOS", "FIAT", "FREIOBOM");
    // The trailing N leaves OCULTO unreleased.
    Product(db, "OCULTO", "OCULTO", "", 50, 0, 50, 0, 0, "N", 5, "FILTROS", "VW", "FILTROMAX", "N");
    db.run("INSERT INTO TB_CLIENTE (CODIGO, RAZAO, ESTADO, FISICAJURIDICA, CLASSE, REGIME, CALCULAST, "
           "CALCULA_IMPOSTO, NUMERO_TABELA) VALUES ('000012', 'AUTO PECAS SILVA', 'SP', 'J', 'ATACADO', "
           "'NORMAL', 'S', 'S', 3)");
    db.run("INSERT INTO TB_CLIENTE (CODIGO, RAZAO, ESTADO, FISICAJURIDICA, CLASSE, REGIME, CALCULAST, "
           "CALCULA_IMPOSTO, NUMERO_TABELA) VALUES ('000013', 'OFICINA SOUZA', 'SP', 'J', 'ATACADO', "
           "'NORMAL', 'N', 'N', 1)");
    db.run("INSERT INTO TB_NEGOCIADO (PRODUTO, CLIENTE, VALOR) VALUES ('F-1', '000012', 1)");
}

} // namespace promotionstest
