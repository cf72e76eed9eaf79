/*
 * Describes the database layout the current schema is expected to have, and reads the same
 * description from a live SQLite database in matching string form so the two can be compared.
 * ReadShape makes one pass over sqlite_master and turns each user table into an ordered list of
 * "NAME TYPE [PK] [NOT NULL] [DEFAULT x]" strings, each index into "TABLE(col,col)", and each
 * trigger into the name of its table. ExpectedCurrentShape builds the hand-written counterpart
 * once and caches it; the unnamed-namespace helpers produce numbered and per-customer-class column
 * runs in exactly that string form. SchemaTexts lists the stored SQL of every schema object, for
 * output that shows the full definitions.
 */
#include "ExpectedSchema.h"

namespace storetest {

namespace {

// "PRECO", 2, 7 -> "PRECO2 REAL", ... ; width 2 gives DESCONTO01.
QStringList numbered(const QString& prefix, int first, int last, const QString& type, int width = 1)
{
    // Bounds are inclusive, and first greater than last yields an empty list. Zero padding only
    // fills up to width and never cuts digits, so DESCONTO with 1 to 20 and width 2 gives
    // DESCONTO01 through DESCONTO20.
    QStringList result;
    for (int i = first; i <= last; ++i)
        result << QString("%1%2 %3").arg(prefix).arg(i, width, 10, QChar('0')).arg(type);
    return result;
}

// Splits on exactly a comma followed by a space. Adjacent string literals are joined by the
// compiler first, so a piece ending "IPI " followed by "REAL, " still forms the single entry "IPI
// REAL". A separator without its space would merge two columns into one entry.
QStringList columns(const QString& list)
{
    return list.split(", ");
}

// Tax families: for each customer class (in this order), each prefix with its type.
QStringList taxFamilies(const QStringList& prefixesWithTypes)
{
    // The outer loop runs over the class, so every prefix for ATACADO_SIMPLES comes before any
    // prefix for ATACADO. This matches the column order the database reports, and the list
    // comparison depends on that order.
    QStringList result;
    for (const QString cls : {"ATACADO_SIMPLES", "ATACADO", "FISICA", "VAREJO_SIMPLES", "VAREJO"})
        for (const QString& prefixAndType : prefixesWithTypes)
            result << prefixAndType.section(' ', 0, 0) + cls + ' ' + prefixAndType.section(' ', 1);
    return result;
}

SchemaShape buildExpected()
{
    SchemaShape s;
    auto& t = s.tables;

    // DESCONTO and DESCONTOMX are split into runs 01..05 and 06..07 with other columns between
    // them. Those later pairs sit at that position in the reported order, so merging the runs
    // would break the comparison.
    t["TB_PRODUTO"] =
        columns("IDPRODUTO INTEGER PK, CODIGO VARCHAR(20), DESCRICAO VARCHAR(100), APLICACAO VARCHAR(100), "
                "ESTOQUE REAL, ORIGINAL VARCHAR(20), PRECO REAL, PROMOCAO REAL, LIBERADO VARCHAR(1), "
                "STATUS_PRODUTO VARCHAR(1), PAGINA VARCHAR(5), SIMILAR VARCHAR(20), IMAGEM VARCHAR(20)") +
        numbered("DESCONTO", 1, 5, "REAL", 2) + numbered("DESCONTOMX", 1, 5, "REAL", 2) +
        columns(
            "EMBALAGEM REAL, FORNECEDOR VARCHAR(50), IDFORNECEDOR VARCHAR(30), GRUPO VARCHAR(50), "
            "UNIDADE VARCHAR(10), INFOESTOQUE VARCHAR(25), SAIRLISTA VARCHAR(1), DESCONTOAV VARCHAR(1), "
            "PREVISAOENTREGA VARCHAR(30), TEVEENTREGA VARCHAR(1), PESO REAL, ADICIONAL_ESTADO VARCHAR(1), "
            "DATA_LANCAMENTO VARCHAR(10), DATA_LANCAMENTO_BUSCA VARCHAR(08), MONTADORA VARCHAR(100)") +
        numbered("DESCONTO", 6, 7, "REAL", 2) + numbered("DESCONTOMX", 6, 7, "REAL", 2) +
        columns("DESCONTOCLIENTE VARCHAR(01), DESCRICAO_RESUMIDA VARCHAR(80), DESCRICAO_BUSCA TEXT, "
                "ORIGEM VARCHAR(02), CLASFISCAL VARCHAR(50), EXTIPI VARCHAR(05), CALCULA_ST VARCHAR(01), IPI "
                "REAL, "
                "TIPO VARCHAR(15), BASEICMS REAL, BASEICMSFIS REAL, NEGOCIADO VARCHAR(1), "
                "DESCONTOMANGA VARCHAR(01), ID_INTERNO INTEGER") +
        numbered("PRECO", 2, 7, "REAL") + numbered("PROMOCAO", 2, 7, "REAL") +
        columns("IMPRIME_FOTO VARCHAR(01), ORDEM_CATALOGO VARCHAR(15), PRECO_ANTERIOR REAL, "
                "PROMOCAO_ANTERIOR REAL, DESCONTO_GRUPO REAL, IDTABELA INTEGER, IDPROMOCAO INTEGER, "
                "DESCONTOAVULSO REAL, TEM_ESTOQUE_FILIAL VARCHAR(01), TEM_ESTOQUE_PADRAO VARCHAR(01)");

    // Here DESCONTO01..07 and DESCONTOMX01..07 are contiguous, unlike in TB_PRODUTO.
    t["TB_ESTOQUES_FILIAIS"] =
        columns("ID INTEGER PK, CODIGO VARCHAR(20), FILIAL INTEGER, ESTOQUE REAL, PRECO REAL, PROMOCAO REAL, "
                "LIBERADO VARCHAR(01), STATUS_PRODUTO VARCHAR(01)") +
        numbered("DESCONTO", 1, 7, "REAL", 2) + numbered("DESCONTOMX", 1, 7, "REAL", 2) +
        columns(
            "DESCONTOCLIENTE VARCHAR(01), DESCONTOMANGA VARCHAR(01), IDTABELA INTEGER, IDPROMOCAO INTEGER, "
            "DESCONTOAVULSO REAL") +
        numbered("PRECO", 2, 7, "REAL") + numbered("PROMOCAO", 2, 7, "REAL") +
        columns("PRECO_ANTERIOR REAL, PROMOCAO_ANTERIOR REAL");
    t["TB_FILIAIS"] =
        columns("CODIGO INTEGER, NOME VARCHAR(50), UF VARCHAR(02), PADRAO VARCHAR(01), PRAZO VARCHAR(30)");
    t["TB_CODIGO_ORIGINAL"] = columns("CODIGO VARCHAR(20), ORIGINAL TEXT");
    // Mixed spellings such as text(50) next to VARCHAR(20) are kept on purpose. ReadShape copies
    // the declared type verbatim.
    t["TB_FORNECEDOR_PRODUTO"] = columns(
        "FORNECEDOR text(50), CODIGOFORNECEDOR text(30), PREFERENCIAL text(1), CODIGOPRODUTO VARCHAR(20)");
    t["TB_COMPONENTES"] = columns("CODIGO_KIT VARCHAR(15), CODIGO_COMPONENTE VARCHAR(15), QTDE REAL");
    t["TB_AVISO_PRODUTOS"] =
        columns("IDAVISOPRODUTO INTEGER PK, STATUSPRODUTO text(1), CODIGO_PRODUTO VARCHAR(20), "
                "HISTORICO text(50), OBSERVACOES text(60)");
    t["TB_CONCORRENTES"] = columns("CODIGO TEXT, RAZAO TEXT, MOSTRAR VARCHAR(01)");
    t["TB_ITENS_CONCORRENTES"] = columns("CODIGOCONCORRENTE TEXT, CODIGOPRODUTO VARCHAR(20), "
                                         "CODIGO_PRO_CONCORRENTE TEXT, DESCRICAO TEXT, MOSTRAR VARCHAR(01)");
    t["TB_MARCAS"] = columns("FORNECEDOR text(50), IMAGEM text(50)");
    t["TB_INDICECAT"] = columns("DESCRICAO VARCHAR(50), PAGINA INTEGER");
    t["TB_ARQUIVO_IMAGENS"] = columns("ID INTEGER PK, NOME TEXT");
    t["TB_NEGOCIADO"] = columns("CLIENTE VARCHAR(10), PRODUTO VARCHAR(20), VALOR REAL, VALOR_OS REAL");
    t["TB_NEGOCIADO_FILIAIS"] =
        columns("CLIENTE VARCHAR(10), PRODUTO VARCHAR(20), FILIAL INTEGER, VALOR REAL, VALOR_OS REAL");
    // Markers appear in the order ReadShape appends them: type, then PK, then NOT NULL, then
    // DEFAULT.
    t["TB_CONVCLIENTEPROD"] =
        columns("ID INTEGER PK NOT NULL, IDCLIENTE DOUBLE, CODPROD VARCHAR(20), CODPRODCLIN VARCHAR(20)");
    t["TB_OFERTAS"] = columns("ID INTEGER, TITULO text(50), VALIDADE text(10)");
    t["TB_ITENS_OFERTAS"] = columns("IDOFERTA INTEGER, CODPRO VARCHAR(20), QTDECOMPRADA INTEGER");
    t["TB_COMPRA_OFERTAS"] = columns("IDOFERTA INTEGER, CODPRO VARCHAR(20), QTDECOMPRADA INTEGER");
    t["TB_PROMOCAO"] = columns("IDPROMOCAO INTEGER PK, DESCRICAO text(40), OBSERVACAO TEXT");
    t["TB_ITENS_PROMOCAO"] = columns("IDITENS INTEGER PK, IDPROMOCAO INTEGER, CODIGO_PRODUTO VARCHAR(20)");
    t["TB_ULTIMASVENDAS"] =
        columns("CLIENTE VARCHAR(10), PEDIDO VARCHAR(15), PRODUTO VARCHAR(20), QUANTIDADE REAL, "
                "VALOR REAL, DATA_VENDA VARCHAR(10), DATA_BUSCA VARCHAR(8)");
    t["TB_CONSULTAS"] =
        columns("CAMPO VARCHAR(30), CONSULTA VARCHAR(50), STATUS CHAR(1), ENCONTRADOS INTEGER");

    // IVA_IMP_ gets its own taxFamilies call, so its five class columns follow all 35 columns of
    // the first group instead of being interleaved per class. That gives 2 + 35 + 5 + 3 = 45
    // columns.
    t["TB_ESTADO"] = columns("SIGLA text(2), DESCONTO REAL") +
                     taxFamilies({"ST_ VARCHAR(1)", "ST_GERAL_ VARCHAR(1)", "ICMS_ REAL", "ICMS_IMP_ REAL",
                                  "ICMS_INTERNO_ REAL", "IVA_ REAL", "REDUCAO_ST_ REAL"}) +
                     taxFamilies({"IVA_IMP_ REAL"}) +
                     columns("NUMERO_TABELA INTEGER, UF_ORIGEM VARCHAR(02), FILIAL INTEGER");
    // 5 leading columns, 7 prefixes times 5 classes giving 35, then 3 trailing columns, for 43 in
    // all.
    t["TB_PROTOCOLOS"] =
        columns("TIPO VARCHAR(15), CLASFISCAL VARCHAR(50), ORIGEM VARCHAR(2), EXTIPI VARCHAR(5), "
                "UF VARCHAR(2)") +
        taxFamilies({"ST_ VARCHAR(1)", "ST_GERAL_ VARCHAR(1)", "ICMS_ REAL", "ICMS_INTERNO_ REAL",
                     "IVA_ REAL", "REDUCAO_ST_ REAL", "REDUCAO_ICMS_ REAL"}) +
        columns("ST_SEMPRE VARCHAR(1), UF_ORIGEM VARCHAR(02), FILIAL INTEGER");
    t["TB_PRAZO"] = columns("CODIGO INTEGER, PRAZO text(79), VALORINICIAL REAL, VALORFINAL REAL, "
                            "DESCRICAO VARCHAR(70), VALORINICIALRETIRA REAL, ACRESCIMO REAL");
    t["TB_DESCONTO_AV"] =
        columns("CODIGO REAL, DESCRICAO text(30), DESCONTO REAL, PRAZO text(40), VALOR REAL");
    t["TB_PRAZOSCLIENTE"] = columns("CLIENTE VARCHAR(10), PRAZO REAL, PADRAO VARCHAR(01)");
    t["TB_CODIGOS_FATURAMENTO"] = columns("ID INTEGER PK, CODIGO TEXT, VALOR REAL");
    t["TB_TRANSPORTADORA"] = columns("CODIGO REAL, RAZAO text(30), FILIAL INTEGER");
    t["TB_TRANSPORTADORA_CLIENTE"] =
        columns("CLIENTE REAL, TRANSPORTADORA REAL, FILIAL INTEGER, TIPO_FRETE VARCHAR(10)");
    t["TB_FRETES"] = columns("CODIGO REAL, TRANSPORTADORA INTEGER, UF VARCHAR(2), CIDADE VARCHAR(10), "
                             "VALORFRETE REAL, VALORMINIMO REAL");

    // A text primary key is not an INTEGER PRIMARY KEY, so SQLite backs it with the
    // sqlite_autoindex_TB_CLIENTE_1 entry listed among the indexes below.
    t["TB_CLIENTE"] =
        columns(
            "CODIGO text(10) PK, CNPJ TEXT, CPF TEXT, RAZAO text(60), FANTASIA text(50), CONTATO text(40), "
            "ENDERECO text(100), BAIRRO text(50), CIDADE text(50), ESTADO text(2), CEP text(9), "
            "TELEFONE1 text(30), TELEFONE2 text(30), TELEFONE3 text(30), EMAIL text(50), "
            "ULTIMACOMPRA text(10), ULTIMACOMPRABUSCA text(10), VALOR REAL, TEMATRASO text(3), "
            "INSCRICAOESTADUAL TEXT, TRANSPORTADORA REAL, FISICAJURIDICA text(10), OBSERVACOES TEXT, "
            "VENDEDOR text(100)") +
        numbered("DESCONTO", 1, 7, "REAL", 2) +
        columns(
            "CODFAT text(5), CONDPGTO text(79), CONCEITO CHAR(01), EMAIL_VENDEDOR VARCHAR(100), "
            "REGIME VARCHAR(30), CLASSE VARCHAR(30), CALCULAST VARCHAR(01), LIMITE REAL, CODCID VARCHAR(10), "
            "CALCULA_IMPOSTO VARCHAR(01), NUMERO_TABELA INTEGER") +
        numbered("DESCONTO_OS", 1, 7, "REAL", 2);
    t["TB_ANOTACOES_CLIENTE"] = columns("CODIGO TEXT, ANOTACOES TEXT");
    t["TB_DOCUMENTOS_ABERTOS"] =
        columns("NUMERO text(15), EMISSAO TEXT, VENCIMENTO TEXT, VENCIMENTOBUSCA TEXT, "
                "VALOR REAL, VENDEDOR text(100), CODIGOCLIENTE text(10), "
                "ATRASADO VARCHAR(01), CONTROLE REAL");
    t["TB_HISTORICO_PEDIDOS"] = columns("NUMERO text(15), DATA_HISTORICO TEXT, FATURADO TEXT, VALOR REAL, "
                                        "STATUS_HISTORICO TEXT, CREDITO TEXT, DIGITADO TEXT, VENDEDOR TEXT, "
                                        "CODIGOCLIENTE text(10)");
    t["TB_VENDAS"] = columns("CLIENTE TEXT, VALOR REAL, MES TEXT, MESNOME text(5), VENDEDOR text(100), "
                             "PEDIDO TEXT, DATA_VENDA TEXT, DATA_BUSCA TEXT");
    // Created from a SELECT: a column copied from a text column, and an expression without a type.
    t["CLIENTES_TEMP"] = QStringList{"CODIGO_ANT TEXT", "CNPJ_ANT"};

    t["TB_PEDIDO"] = columns(
        "IDPEDIDO INTEGER PK, NUMERO REAL, DATAPEDIDO text(30), ENVIADO text(1), VALOR REAL, "
        "STATUS_PEDIDO text(15), CODIGOCLIENTE text(10), CONDICAOPAGAMENTONF text(79), "
        "CONDICAOPAGAMENTOOS text(79), CODIGOTRANSPORTADORA REAL, CODIGOFATURAMENTO text(5), COTACAO "
        "text(1), "
        "RETIRA text(1), PICADO text(1), COMPLEMENTO text(1), TIPOFRETE TEXT, OBSERVACOES TEXT, RAZAO "
        "text(55), "
        "FANTASIA text(30), FISICAJURIDICA text(11), CNPJ text(18), CPF text(18), RG TEXT, "
        "INSCRICAO_ESTADUAL TEXT, "
        "FONE1 text(30), FONE2 text(30), FAX text(30), CIDADE text(30), UF text(2), EMAIL text(50), "
        "HOMEPAGE text(40), ENDERECO text(55), ENDERECO_NUMERO text(10), ENDERECO_COMPLEMENTO text(10), "
        "CEP text(9), BAIRRO TEXT, AVISTA text(1), ADICIONAL text(1), ATIVO text(1), DATABUSCA text(8), "
        "EMAIL_ENVIADO text(255), DATA_ENVIO text(10), DATA_ALTERACAO text(10), DESCONTO_AVISTA REAL, "
        "ATUALIZACAO text(25), DESCONTOMANGA VARCHAR(01), CODIGOPRAZO REAL, MIFF VARCHAR(01), VALORFRETE "
        "REAL, "
        "DESPESAS REAL, EMAIL_NFE VARCHAR(100), CONTATO VARCHAR(25), FILIAL INTEGER, ADICIONAL_ESTADO "
        "VARCHAR(01), "
        "APLICAR_PROMOCAO VARCHAR(01), PEDIDO_CLIENTE VARCHAR(20), ENVIO_PENDENTE CHAR(01)");
    // The longest numbered run in the schema: DESCONTO01 through DESCONTO20, padded to two digits.
    t["TB_ITENS_PEDIDO"] =
        columns("IDITENSPEDIDO INTEGER PK, IDPEDIDO INTEGER, CODIGOPRODUTO VARCHAR(20), QUANTIDADE REAL, "
                "VALORUNITARIO REAL, VALORLIQUIDO REAL, QUANTIDADENF REAL, VALORNF REAL, QUANTIDADEOS REAL, "
                "VALOROS REAL") +
        numbered("DESCONTO", 1, 20, "REAL", 2) +
        columns(
            "IPI REAL, ST REAL, DESPESANF REAL, DESPESAOS REAL, ALTERADO VARCHAR(01), VALORUNITARIO_NF REAL, "
            "VALORUNITARIO_OS REAL, IDTABELA INTEGER, IDPROMOCAO INTEGER, DESCONTOAVULSO REAL, "
            "PROMOCAOPEDIDO REAL, TABELAPEDIDO REAL, NUMEROITEM INTEGER");
    t["TB_ITENS_PEDIDO_FILIAIS"] =
        columns("PEDIDO INTEGER, CODIGOPRODUTO VARCHAR(20), FILIAL INTEGER, QUANTIDADE REAL");
    // Defaults are written the way table_info reports dflt_value, as the SQL text of the default,
    // so string defaults keep their quotes, as in DEFAULT 'N'.
    t["TB_PEDIDOSABERTO"] = columns("IDPEDIDO INTEGER PK NOT NULL, IDINTERNO INTEGER NOT NULL DEFAULT 0, "
                                    "ENVIADO VARCHAR(01) DEFAULT 'N', CODIGOCLIENTE VARCHAR(10), "
                                    "NOMECLIENTE VARCHAR(100), VALORPEDIDO REAL, "
                                    "TIPOATUALIZACAO VARCHAR(1) DEFAULT 'A'");

    t["TB_USUARIO"] =
        columns("CODIGO REAL, NOME text(100), LOGIN TEXT, SENHA TEXT, ATUALIZACAO text(25), "
                "EMAIL text(100), BACKUP text(30), SERVIDORPREFERENCIAL INTEGER, "
                "FTPPREFERENCIAL INTEGER, SUPERVISOR text(1), VERSAO text(10), ACESSOS INTEGER, "
                "PERCPRECO REAL, UF VARCHAR(02)");
    t["TB_EMPRESA"] = columns(
        "RAZAO text(200), FONE text(30), EMAIL text(150), SMTP text(100), PORTA TEXT, USUARIO text(100), "
        "SENHA text(100), AUTENTICACAO text(1), SSL text(1), USETLS TEXT, AUTHENTICATIONTYPE text(15), "
        "METODOCONEXAOSEGURASMTP text(30), MODOCONEXAOSEGURASMTP text(30), TOTALIZAPEDENTREGA text(1), "
        "CONTADOR INTEGER, SITE text(50), ENDERECO text(80), CIDADE text(40), ESTADO text(2), CEP text(9), "
        "DDG text(15), BAIRRO text(40), VALIDAENTRADA text(1), USAADICIONALESTADO text(1), "
        "MOSTRAESTOQUEREAL text(1), DESCONTOPROMOCAO text(1), PRAZOLIVRE text(1), TAMANHOCODIGOPRODUTO "
        "INTEGER, "
        "LIMITEACESSOS INTEGER, DECIMAISARRED INTEGER, LINKOFERTAS VARCHAR(255), VERCLIENTES VARCHAR(01), "
        "REGIME VARCHAR(40), LAYOUTPEDIDOS INTEGER");
    t["TB_ACESSO"] = columns("BALCAO VARCHAR(01), PERCENTUAL VARCHAR(01)");
    t["TB_AVISO"] = columns("AVISO TEXT");
    t["TB_COMUNICACAO"] =
        columns("ID INTEGER PK, IDINTERNO FLOAT, TIPO VARCHAR(10), DATA VARCHAR(10), HORA VARCHAR(08), "
                "DATABUSCA VARCHAR(08), DATA_ENVIO VARCHAR(10), HORA_ENVIO VARCHAR(05), ASSUNTO VARCHAR(50), "
                "OBSERVACOES VARCHAR(255), USUARIO_RETORNO VARCHAR(50), STATUS VARCHAR(01)");
    t["TB_VERSOES"] = columns("ID INTEGER PK, VERSAO VARCHAR(10), DATA VARCHAR(10), TITULO VARCHAR(100), "
                              "HISTORICO TEXT, LIDA CHAR(01) DEFAULT 'N'");

    // Maps index name to "TABLE(columns)", with columns joined by a bare comma in key order, the
    // same form ReadShape builds. Internal sqlite_autoindex entries must be listed here because
    // ReadShape filters the sqlite_ prefix only for tables, not for indexes.
    s.indexes = {
        {"IDX_TB_PRODUTO_CODIGO", "TB_PRODUTO(CODIGO)"},
        {"IDX_PRODUTO_FOR", "TB_PRODUTO(FORNECEDOR)"},
        {"IDX_EST_FILIAIS_CODIGO", "TB_ESTOQUES_FILIAIS(CODIGO)"},
        {"IDX_FILIAIS_CODIGO", "TB_FILIAIS(CODIGO)"},
        {"IDXCOMPONENTES", "TB_COMPONENTES(CODIGO_KIT)"},
        {"IDX_NEGOCIADO_CLIENTE", "TB_NEGOCIADO(CLIENTE)"},
        {"IDX_NEGOCIADO_PRODUTO", "TB_NEGOCIADO(PRODUTO)"},
        {"IDX_NEGOCIADO_CLIPRO", "TB_NEGOCIADO(CLIENTE,PRODUTO)"},
        {"IDX_NEGOCIADO_FILIAL_CLIPRO", "TB_NEGOCIADO_FILIAIS(CLIENTE,PRODUTO)"},
        {"IDX_NEGOCIADO_FILIAL_PRODUTO", "TB_NEGOCIADO_FILIAIS(PRODUTO)"},
        {"IDX_NEGOCIADO_FILIAL_CLIENTE", "TB_NEGOCIADO_FILIAIS(CLIENTE)"},
        {"IDX_NEGOCIADO_FILIAL_FILIAL", "TB_NEGOCIADO_FILIAIS(FILIAL)"},
        {"IDXIDCLIENTE", "TB_CONVCLIENTEPROD(IDCLIENTE)"},
        {"IDXCODPROD", "TB_CONVCLIENTEPROD(CODPROD)"},
        {"IDXCODPRODCLIN", "TB_CONVCLIENTEPROD(CODPRODCLIN)"},
        {"IDX_CONVCLI_CLI_PROD", "TB_CONVCLIENTEPROD(IDCLIENTE,CODPROD)"},
        {"IDX_ULTIMASVENDAS_CLIENTE", "TB_ULTIMASVENDAS(CLIENTE)"},
        {"IDX_ULTIMASVENDAS_PRODUTO", "TB_ULTIMASVENDAS(PRODUTO)"},
        {"IDX_ULTIMASVENDAS_DATA", "TB_ULTIMASVENDAS(DATA_BUSCA)"},
        {"IDXCONSULTASTATUS", "TB_CONSULTAS(STATUS)"},
        {"IDX_PROTOCOLOS", "TB_PROTOCOLOS(TIPO,CLASFISCAL,ORIGEM,EXTIPI,UF)"},
        {"IDX_PRAZO_CLIENTE", "TB_PRAZOSCLIENTE(CLIENTE)"},
        {"IDX_TRANSPORTADORA_CLIENTE", "TB_TRANSPORTADORA_CLIENTE(CLIENTE,FILIAL)"},
        {"IDX_FRETES_CLIENTE", "TB_FRETES(CODIGO,TRANSPORTADORA,CIDADE,VALORMINIMO)"},
        {"IDX_ITENS_PED_FIL_COD", "TB_ITENS_PEDIDO_FILIAIS(PEDIDO,CODIGOPRODUTO)"},
        {"IDX_PEDIDOSABERTO_ID", "TB_PEDIDOSABERTO(IDPEDIDO)"},
        {"IDX_PEDIDOSABERTO_ENVIADO", "TB_PEDIDOSABERTO(ENVIADO)"},
        {"IDX_TB_COMUNICACAO_ID", "TB_COMUNICACAO(ID)"},
        {"IDX_TB_COMUNICACAO_IDINTERNO", "TB_COMUNICACAO(IDINTERNO)"},
        {"IDX_TB_COMUNICACAO_DATA", "TB_COMUNICACAO(DATABUSCA)"},
        {"IDX_TB_COMUNICACAO_STATUS", "TB_COMUNICACAO(STATUS)"},
        {"IDX_TB_COMUNICACAO_ASSUNTO", "TB_COMUNICACAO(ASSUNTO)"},
        {"IDX_TB_VERSOES_ID", "TB_VERSOES(ID)"},
        {"IDX_TB_VERSOES_DATA", "TB_VERSOES(DATA)"},
        {"IDX_TB_VERSOES_VERSAO", "TB_VERSOES(VERSAO)"},
        {"IDX_TB_VERSOES_LIDA", "TB_VERSOES(LIDA)"},
        {"IDX_CODIGO_ORIGINAL_CODIGO", "TB_CODIGO_ORIGINAL(CODIGO)"},
        {"IDX_TB_PRODUTO_SIMILAR", "TB_PRODUTO(SIMILAR)"},
        // Made by the engine for the text key of the customers and the UNIQUE of the conversions.
        {"sqlite_autoindex_TB_CLIENTE_1", "TB_CLIENTE(CODIGO)"},
        {"sqlite_autoindex_TB_CONVCLIENTEPROD_1", "TB_CONVCLIENTEPROD(ID)"},
    };
    // Only the owning table of each trigger is compared. A change to a trigger body would not show
    // up here; SchemaTexts exposes it.
    s.triggers = {
        {"TB_PEDIDO_AFT_INSERT", "TB_PEDIDO"},
        {"TB_PEDIDO_AFT_UPDATE", "TB_PEDIDO"},
        {"TB_PEDIDO_BEF_DELETE", "TB_PEDIDO"},
    };
    return s;
}

} // namespace

SchemaShape ReadShape(store::Database& db)
{
    SchemaShape shape;
    // A single pass covers tables, indexes and triggers. Rows of any other type, such as views,
    // fall through every branch and are skipped.
    const store::Rows master = db.select("SELECT type, name, tbl_name FROM sqlite_master ORDER BY name");
    for (int i = 0; i < master.size(); ++i) {
        const QString type = master.text(i, "type");
        const QString name = master.text(i, "name");
        const QString table = master.text(i, "tbl_name");
        // Internal tables such as sqlite_sequence are left out, because the expected shape lists
        // application tables only.
        if (type == "table" && !name.startsWith("sqlite_")) {
            const store::Rows info = db.select("PRAGMA table_info(" + store::QuoteIdentifier(name) + ")");
            QStringList columns;
            for (int c = 0; c < info.size(); ++c) {
                QString column = info.text(c, "name");
                // A column without a declared type, such as one produced by an expression in
                // CREATE TABLE ... AS SELECT, keeps only its name. This is how "CNPJ_ANT" arises.
                if (!info.text(c, "type").isEmpty())
                    column += ' ' + info.text(c, "type");
                // table_info gives each primary-key column its 1-based position in the key and 0
                // to other columns, so every member of a composite key gets PK.
                if (info.number(c, "pk") > 0)
                    column += " PK";
                if (info.number(c, "notnull") > 0)
                    column += " NOT NULL";
                // Only a non-empty dflt_value adds a suffix, and its text is appended exactly as
                // reported.
                if (!info.text(c, "dflt_value").isEmpty())
                    column += " DEFAULT " + info.text(c, "dflt_value");
                columns << column;
            }
            shape.tables[name] = columns;
        } else if (type == "index") {
            // index_info lists the indexed columns in key position order, which fixes the order
            // inside the parentheses.
            const store::Rows info = db.select("PRAGMA index_info(" + store::QuoteIdentifier(name) + ")");
            QStringList columns;
            for (int c = 0; c < info.size(); ++c)
                columns << info.text(c, "name");
            // tbl_name is the table the index belongs to. IDX_NEGOCIADO_CLIPRO therefore reads
            // back as "TB_NEGOCIADO(CLIENTE,PRODUTO)".
            shape.indexes[name] = table + '(' + columns.join(',') + ')';
        } else if (type == "trigger") {
            // A trigger is recorded by its table alone, matching the expected triggers map.
            shape.triggers[name] = table;
        }
    }
    return shape;
}

const SchemaShape& ExpectedCurrentShape()
{
    // A function-local static is built on first use, and C++ makes that initialization happen once
    // even under concurrent calls. Every caller then shares the same object, so the returned
    // reference stays valid for the rest of the program.
    static const SchemaShape shape = buildExpected();
    return shape;
}

// Produces one "type name: sql" line per sqlite_master row, sorted by type and then name. For
// example, "trigger TB_PEDIDO_AFT_INSERT: " is followed by that trigger's stored SQL.
QStringList SchemaTexts(store::Database& db)
{
    QStringList texts;
    // Unlike ReadShape, nothing is filtered here, so internal sqlite_ objects appear too, and the
    // exact stored definition text is shown.
    const store::Rows rows = db.select("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
    for (int i = 0; i < rows.size(); ++i)
        texts << rows.text(i, "type") + ' ' + rows.text(i, "name") + ": " + rows.text(i, "sql");
    return texts;
}

} // namespace storetest
