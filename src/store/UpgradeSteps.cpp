/*
 * Builds the ordered list of database upgrade steps, numbered 2 to 84. Each step pairs its number
 * with an SQL script, and may also carry an action run against the Database, release notes, or the
 * fullSync flag. Small helpers generate the repetitive parts. addColumns turns column definitions
 * into ALTER TABLE statements, numbered makes numbered column families, and taxColumns crosses tax
 * prefixes with the five customer classes. buildSteps runs once, from the function-local static in
 * UpgradeSteps, and every later call gets the same vector. PedidoTriggersSql holds the triggers
 * that keep TB_PEDIDOSABERTO in step with TB_PEDIDO; step 80 installs them.
 */
#include "store/Schema.h"

#include <QStringList>

namespace store {

namespace {

// "ALTER TABLE T ADD COLUMN ..." for each definition ("NAME TYPE").
QString addColumns(const QString& table, const QStringList& definitions)
{
    // Every statement ends in ";\n", so results from several calls can be joined into one script,
    // as step 22 does. An empty list gives an empty string.
    QString sql;
    for (const QString& definition : definitions)
        sql += QString("ALTER TABLE %1 ADD COLUMN %2;\n").arg(table, definition);
    return sql;
}

// Numbered columns: numbered("PRECO", 2, 7, "REAL") -> PRECO2 REAL ... PRECO7 REAL.
QStringList numbered(const QString& prefix, int first, int last, const QString& type, int width = 1)
{
    QStringList result;
    // The number is zero-padded to the given width. numbered("DESCONTO", 1, 5, "REAL", 2) gives
    // DESCONTO01 REAL … DESCONTO05 REAL, while the default width 1 gives PRECO2, not PRECO02. If
    // first is greater than last, the list is empty.
    for (int i = first; i <= last; ++i)
        result << QString("%1%2 %3").arg(prefix).arg(i, width, 10, QChar('0')).arg(type);
    return result;
}

// Tax columns come in families of five, one per customer class, in this class order.
const QStringList& customerClasses()
{
    // The order matters: taxColumns loops over the classes on the outside, so this order sets the
    // order in which the columns are added.
    static const QStringList classes{"_ATACADO_SIMPLES", "_ATACADO", "_FISICA", "_VAREJO_SIMPLES", "_VAREJO"};
    return classes;
}

// For each class, each (prefix, type) pair: "ST_ATACADO_SIMPLES VARCHAR(1)", ...
QStringList taxColumns(const QList<QPair<QString, QString>>& prefixes)
{
    QStringList result;
    // The outer loop is the class, so every prefix for _ATACADO_SIMPLES comes before any for
    // _ATACADO. With seven prefixes that makes 35 columns.
    for (const QString& cls : customerClasses())
        for (const auto& [prefix, type] : prefixes)
            result << prefix.chopped(1) + cls + ' ' + type;
    return result;
}

// Gives the 35 TB_ESTADO columns that step 22 adds. Unlike the TB_PROTOCOLOS set, it has ICMS_IMP_
// and no REDUCAO_ICMS_.
QStringList estadoTaxColumns()
{
    return taxColumns({{"ST_", "VARCHAR(1)"},
                       {"ST_GERAL_", "VARCHAR(1)"},
                       {"ICMS_", "REAL"},
                       {"ICMS_IMP_", "REAL"},
                       {"ICMS_INTERNO_", "REAL"},
                       {"IVA_", "REAL"},
                       {"REDUCAO_ST_", "REAL"}});
}

// Gives the 35 tax columns of TB_PROTOCOLOS. It has REDUCAO_ICMS_ where the TB_ESTADO set has
// ICMS_IMP_.
QStringList protocolosTaxColumns()
{
    return taxColumns({{"ST_", "VARCHAR(1)"},
                       {"ST_GERAL_", "VARCHAR(1)"},
                       {"ICMS_", "REAL"},
                       {"ICMS_INTERNO_", "REAL"},
                       {"IVA_", "REAL"},
                       {"REDUCAO_ST_", "REAL"},
                       {"REDUCAO_ICMS_", "REAL"}});
}

// TB_PRODUTO as rebuilt by step 13, in table order.
QStringList produtoStep13Columns()
{
    // The first word of each definition is the column name that rebuildProdutoSql copies. The
    // DESCONTO families are split, 01–05 after IMAGEM and 06–07 after MONTADORA, so that the list
    // follows the table's column order.
    QStringList columns{"IDPRODUTO INTEGER PRIMARY KEY AUTOINCREMENT",
                        "CODIGO VARCHAR(15)",
                        "DESCRICAO VARCHAR(100)",
                        "APLICACAO VARCHAR(100)",
                        "ESTOQUE REAL",
                        "ORIGINAL VARCHAR(20)",
                        "PRECO REAL",
                        "PROMOCAO REAL",
                        "LIBERADO VARCHAR(1)",
                        "STATUS_PRODUTO VARCHAR(1)",
                        "PAGINA VARCHAR(5)",
                        "SIMILAR VARCHAR(15)",
                        "IMAGEM VARCHAR(20)"};
    // Width 2 gives DESCONTO01 … DESCONTO05 and DESCONTOMX01 … DESCONTOMX05.
    columns << numbered("DESCONTO", 1, 5, "REAL", 2) << numbered("DESCONTOMX", 1, 5, "REAL", 2);
    columns << QStringList{"EMBALAGEM REAL",
                           "FORNECEDOR VARCHAR(50)",
                           "IDFORNECEDOR VARCHAR(30)",
                           "GRUPO VARCHAR(50)",
                           "UNIDADE VARCHAR(10)",
                           "INFOESTOQUE VARCHAR(25)",
                           "SAIRLISTA VARCHAR(1)",
                           "DESCONTOAV VARCHAR(1)",
                           "PREVISAOENTREGA VARCHAR(30)",
                           "TEVEENTREGA VARCHAR(1)",
                           "PESO REAL",
                           "ADICIONAL_ESTADO VARCHAR(1)",
                           "DATA_LANCAMENTO VARCHAR(10)",
                           "DATA_LANCAMENTO_BUSCA VARCHAR(08)",
                           "MONTADORA VARCHAR(100)"};
    columns << numbered("DESCONTO", 6, 7, "REAL", 2) << numbered("DESCONTOMX", 6, 7, "REAL", 2);
    columns << "DESCONTOCLIENTE VARCHAR(01)"
            << "DESCRICAO_RESUMIDA VARCHAR(80)"
            << "DESCRICAO_BUSCA TEXT";
    return columns;
}

// Step 13: the new table is filled with explicit column lists, never by position.
QString rebuildProdutoSql()
{
    // Every column listed here must already exist in TB_PRODUTO when step 13 runs, or the INSERT …
    // SELECT fails. Old columns that are not listed are lost when TB_PRODUTO_OLD is dropped.
    const QStringList definitions = produtoStep13Columns();
    QStringList names;
    for (const QString& definition : definitions)
        names << definition.section(' ', 0, 0);
    const QString list = names.join(", ");
    // The index is dropped first because SQLite keeps a renamed table's indexes under their old
    // names, so creating IDX_TB_PRODUTO_CODIGO on the new table would fail. %2 appears twice and
    // arg fills both, so the insert and select lists are the same.
    return QString("DROP INDEX IF EXISTS IDX_TB_PRODUTO_CODIGO;\n"
                   "ALTER TABLE TB_PRODUTO RENAME TO TB_PRODUTO_OLD;\n"
                   "CREATE TABLE TB_PRODUTO (\n  %1\n);\n"
                   "CREATE INDEX IDX_TB_PRODUTO_CODIGO ON TB_PRODUTO (CODIGO);\n"
                   "INSERT INTO TB_PRODUTO (%2) SELECT %2 FROM TB_PRODUTO_OLD;\n"
                   "DROP TABLE TB_PRODUTO_OLD;\n")
        .arg(definitions.join(",\n  "), list);
}

// Step 39: product-code columns widened to 20 characters, in this order.
void widenProductCodes(Database& db)
{
    // Each table is handled in this order, and each of its columns is paired with width 20 before
    // the list goes to RebuildTableColumns. TB_CONVCLIENTEPROD and TB_PRODUTO each pass two
    // columns in one call.
    const QList<QPair<QString, QStringList>> tables{
        {"TB_AVISO_PRODUTOS", {"CODIGO_PRODUTO"}},
        {"TB_CODIGO_ORIGINAL", {"CODIGO"}},
        {"TB_COMPRA_OFERTAS", {"CODPRO"}},
        {"TB_CONVCLIENTEPROD", {"CODPROD", "CODPRODCLIN"}},
        {"TB_FORNECEDOR_PRODUTO", {"CODIGOPRODUTO"}},
        {"TB_ITENS_CONCORRENTES", {"CODIGOPRODUTO"}},
        {"TB_ITENS_OFERTAS", {"CODPRO"}},
        {"TB_ITENS_PEDIDO", {"CODIGOPRODUTO"}},
        {"TB_ITENS_PROMOCAO", {"CODIGO_PRODUTO"}},
        {"TB_NEGOCIADO", {"PRODUTO"}},
        {"TB_PRODUTO", {"CODIGO", "SIMILAR"}},
        {"TB_ULTIMASVENDAS", {"PRODUTO"}},
    };
    for (const auto& [table, columns] : tables) {
        QList<QPair<QString, int>> widths;
        for (const QString& column : columns)
            widths.append({column, 20});
        RebuildTableColumns(db, table, widths);
    }
}

// TB_FRETES as step 57 recreates it. Compared with step 34's version it adds TRANSPORTADORA and
// UF, and its index also covers TRANSPORTADORA.
const QString kFretesFinal = QStringLiteral(
    "CREATE TABLE TB_FRETES (CODIGO REAL, TRANSPORTADORA INTEGER, UF VARCHAR(2), CIDADE VARCHAR(10),"
    " VALORFRETE REAL, VALORMINIMO REAL);\n"
    "CREATE INDEX IDX_FRETES_CLIENTE ON TB_FRETES (CODIGO, TRANSPORTADORA, CIDADE, VALORMINIMO);\n");

// Used by step 46 to create the table and by step 81 to recreate it after a drop. Step 81
// therefore leaves the table empty.
const QString kPrazosCliente =
    QStringLiteral("CREATE TABLE TB_PRAZOSCLIENTE (CLIENTE VARCHAR(10), PRAZO REAL, PADRAO VARCHAR(01));\n"
                   "CREATE INDEX IDX_PRAZO_CLIENTE ON TB_PRAZOSCLIENTE (CLIENTE);\n");

// TB_ESTOQUES_FILIAIS as step 73 recreates it. It replaces step 56's table together with the
// columns step 63 added, and the dropped table's rows are not kept. The DESCONTO families are
// zero-padded (DESCONTO01), while PRECO2–PRECO7 and PROMOCAO2–PROMOCAO7 are not.
QString estoquesFiliaisFinalSql()
{
    QStringList columns{"ID INTEGER PRIMARY KEY AUTOINCREMENT",
                        "CODIGO VARCHAR(20)",
                        "FILIAL INTEGER",
                        "ESTOQUE REAL",
                        "PRECO REAL",
                        "PROMOCAO REAL",
                        "LIBERADO VARCHAR(01)",
                        "STATUS_PRODUTO VARCHAR(01)"};
    columns << numbered("DESCONTO", 1, 7, "REAL", 2) << numbered("DESCONTOMX", 1, 7, "REAL", 2);
    columns << "DESCONTOCLIENTE VARCHAR(01)"
            << "DESCONTOMANGA VARCHAR(01)"
            << "IDTABELA INTEGER"
            << "IDPROMOCAO INTEGER"
            << "DESCONTOAVULSO REAL";
    columns << numbered("PRECO", 2, 7, "REAL") << numbered("PROMOCAO", 2, 7, "REAL");
    columns << "PRECO_ANTERIOR REAL"
            << "PROMOCAO_ANTERIOR REAL";
    return QString("CREATE TABLE TB_ESTOQUES_FILIAIS (\n  %1\n);\n"
                   "CREATE INDEX IDX_EST_FILIAIS_CODIGO ON TB_ESTOQUES_FILIAIS (CODIGO);\n")
        .arg(columns.join(",\n  "));
}

// Step 22 creates TB_PROTOCOLOS with this script. UF_ORIGEM and FILIAL come later, from steps 70
// and 71.
QString protocolosSql()
{
    QStringList columns{"TIPO VARCHAR(15)", "CLASFISCAL VARCHAR(50)", "ORIGEM VARCHAR(2)",
                        "EXTIPI VARCHAR(5)", "UF VARCHAR(2)"};
    columns << protocolosTaxColumns() << "ST_SEMPRE VARCHAR(1)";
    return QString("CREATE TABLE TB_PROTOCOLOS (\n  %1\n);\n"
                   "CREATE INDEX IDX_PROTOCOLOS ON TB_PROTOCOLOS (TIPO, CLASFISCAL, ORIGEM, EXTIPI, UF);\n")
        .arg(columns.join(",\n  "));
}

// Category titles used in the release notes that some steps carry.
const QString kNovas = QStringLiteral("Novas funcionalidades");
const QString kNova = QStringLiteral("Nova funcionalidade");
const QString kCorrecao = QStringLiteral("Correção");

// Steps are appended in ascending number order, from 2 to 84.
std::vector<UpgradeStep> buildSteps()
{
    std::vector<UpgradeStep> steps;
    // step appends the new step and returns a reference to the vector's last element, so the
    // caller can set fullSync, notes or action on it. That reference becomes invalid at the next
    // push_back, because the vector may reallocate. For that reason each chained assignment ends
    // in its own statement, and each braced block finishes with s before the next step call.
    auto step = [&steps](int number, const QString& sql) -> UpgradeStep& {
        // A new step holds only its number and its SQL; anything else is set afterwards through
        // the returned reference.
        steps.push_back(UpgradeStep{number, sql, nullptr, {}, false});
        return steps.back();
    };

    // Some steps have no SQL and carry only fullSync, notes or an action (2, 8, 14, 19, 24, 26,
    // 33, 37, 39). Step 52 carries nothing.
    step(2, {}).fullSync = true;
    // Existing rows read NULL in a column that was just added. The UPDATE that follows gives them
    // a starting value; this pattern repeats in many steps.
    step(3, "ALTER TABLE TB_PEDIDO ADD COLUMN DESCONTOMANGA VARCHAR(01);\n"
            "UPDATE TB_PEDIDO SET DESCONTOMANGA = 'N';");
    // Seeds TB_ACESSO with a single row, with both flags set to 'N'.
    step(4, "CREATE TABLE TB_ACESSO (BALCAO VARCHAR(01), PERCENTUAL VARCHAR(01));\n"
            "INSERT INTO TB_ACESSO (BALCAO, PERCENTUAL) VALUES ('N', 'N');");
    step(5, "CREATE TABLE TB_COMUNICACAO (ID INTEGER PRIMARY KEY AUTOINCREMENT, IDINTERNO FLOAT,"
            " TIPO VARCHAR(10), DATA VARCHAR(10), HORA VARCHAR(08), DATABUSCA VARCHAR(08),"
            " DATA_ENVIO VARCHAR(10), HORA_ENVIO VARCHAR(05), ASSUNTO VARCHAR(50), OBSERVACOES VARCHAR(255),"
            " USUARIO_RETORNO VARCHAR(50), STATUS VARCHAR(01));\n"
            "CREATE INDEX IDX_TB_COMUNICACAO_ID ON TB_COMUNICACAO (ID);\n"
            "CREATE INDEX IDX_TB_COMUNICACAO_IDINTERNO ON TB_COMUNICACAO (IDINTERNO);\n"
            "CREATE INDEX IDX_TB_COMUNICACAO_DATA ON TB_COMUNICACAO (DATABUSCA);\n"
            "CREATE INDEX IDX_TB_COMUNICACAO_STATUS ON TB_COMUNICACAO (STATUS);\n"
            "CREATE INDEX IDX_TB_COMUNICACAO_ASSUNTO ON TB_COMUNICACAO (ASSUNTO);");
    step(6, "ALTER TABLE TB_PRODUTO ADD COLUMN DESCONTOCLIENTE VARCHAR(01);\n"
            "UPDATE TB_PRODUTO SET DESCONTOCLIENTE = 'S';");
    // Each note is a date, a category and a text. Here they are attached to the step that creates
    // TB_VERSOES.
    step(7, "CREATE TABLE TB_VERSOES (ID INTEGER PRIMARY KEY AUTOINCREMENT, VERSAO VARCHAR(10),"
            " DATA VARCHAR(10), TITULO VARCHAR(100), HISTORICO TEXT, LIDA CHAR(01) DEFAULT 'N');\n"
            "CREATE INDEX IDX_TB_VERSOES_ID ON TB_VERSOES (ID);\n"
            "CREATE INDEX IDX_TB_VERSOES_DATA ON TB_VERSOES (DATA);\n"
            "CREATE INDEX IDX_TB_VERSOES_VERSAO ON TB_VERSOES (VERSAO);\n"
            "CREATE INDEX IDX_TB_VERSOES_LIDA ON TB_VERSOES (LIDA);")
        .notes = {
        {"19/06/2017", kNovas,
         "Na digitação do pedido, a pesquisa de produtos passa a mostrar os fornecedores do produto."},
        {"19/06/2017", kNovas,
         "Na digitação do pedido, a pesquisa de produtos passa a mostrar os descontos do produto."},
        {"19/06/2017", kCorrecao, "Corrigidos os botões de atalho quando há várias telas abertas."},
    };
    step(8, {}).notes = {
        {"22/06/2017", kNova,
         "A pesquisa de produtos pode ser aberta com a tecla F5 durante a digitação do pedido."},
    };
    // Cuts FANTASIA to its first 30 characters; shorter values stay the same.
    step(9, "UPDATE TB_PEDIDO SET FANTASIA = SUBSTR(FANTASIA, 1, 30);").notes = {
        {"27/06/2017", kCorrecao, "Corrigido o nome fantasia do cliente novo no pedido."},
    };
    {
        // COALESCE stops one NULL from turning the whole concatenation into NULL. For example,
        // DESCRICAO 'FILTRO' with a NULL APLICACAO gives 'FILTRO ' with a trailing space.
        // DESCRICAO_RESUMIDA keeps only the first 80 characters.
        UpgradeStep& s = step(
            10,
            "ALTER TABLE TB_PRODUTO ADD COLUMN DESCRICAO_RESUMIDA VARCHAR(80);\n"
            "ALTER TABLE TB_PRODUTO ADD COLUMN DESCRICAO_BUSCA TEXT;\n"
            "UPDATE TB_PRODUTO SET"
            " DESCRICAO_RESUMIDA = SUBSTR(COALESCE(DESCRICAO, '') || ' ' || COALESCE(APLICACAO, ''), 1, 80),"
            " DESCRICAO_BUSCA = COALESCE(DESCRICAO, '') || ' ' || COALESCE(APLICACAO, '');\n"
            "ALTER TABLE TB_CLIENTE ADD COLUMN CONCEITO CHAR(01);\n"
            "UPDATE TB_CLIENTE SET CONCEITO = 'A';");
        s.fullSync = true;
        // All nine notes of step 10 share this date.
        const QString date = "30/06/2017";
        s.notes = {
            {date, kNovas, "Pesquisa de produtos em um único campo, pela descrição e pela aplicação."},
            {date, kNovas, "Clientes bloqueados aparecem em vermelho."},
            {date, kNovas, "Novo pedido a partir dos itens restantes na consulta da situação do pedido."},
            {date, kNovas, "Pesquisa pelo código do fornecedor sem considerar a pontuação."},
            {date, kNovas, "Cidade e bairro no relatório de clientes."},
            {date, kNovas, "Débitos do cliente na consulta de cadastro."},
            {date, kNovas, "Situação de bloqueio do cliente na consulta de cadastro."},
            {date, kNovas, "Atualização das comunicações a partir da tela de avisos."},
            {date, kNovas, "A tecla Enter inicia a pesquisa de produtos."},
        };
    }
    step(11, "ALTER TABLE TB_EMPRESA ADD COLUMN LINKOFERTAS VARCHAR(255);");
    step(12, "ALTER TABLE TB_CLIENTE ADD COLUMN EMAIL_VENDEDOR VARCHAR(100);");
    // Step 13 copies DESCONTOCLIENTE and the two DESCRICAO_ columns, so it depends on steps 6 and
    // 10 having added them first.
    step(13, rebuildProdutoSql()).fullSync = true;
    step(14, {}).notes = {
        {"17/07/2017", kNova, "Inclusão de itens na promoção por montadora."},
    };
    step(15, "ALTER TABLE TB_DESCONTO_AV ADD COLUMN VALOR REAL;\n"
             "UPDATE TB_DESCONTO_AV SET VALOR = 0;")
        .notes = {
        {"24/07/2017", kNova, "Valor mínimo do pedido conforme o prazo à vista escolhido."},
    };
    step(16, "ALTER TABLE TB_PEDIDO ADD COLUMN CODIGOPRAZO REAL;\n"
             "UPDATE TB_PEDIDO SET CODIGOPRAZO = 0;");
    step(17, "ALTER TABLE TB_PRAZO ADD COLUMN DESCRICAO VARCHAR(70);");
    step(18, "ALTER TABLE TB_PEDIDO ADD COLUMN MIFF VARCHAR(01);\n"
             "UPDATE TB_PEDIDO SET MIFF = 'N';");
    {
        // The braced form is used because two fields are set through s, and both assignments
        // finish before the next step call can move the vector.
        UpgradeStep& s = step(19, {});
        s.fullSync = true;
        s.notes = {{"19/08/2018", kNova, "Aviso de clientes sem compras há mais de 90 dias."}};
    }
    step(20, "ALTER TABLE TB_EMPRESA ADD COLUMN VERCLIENTES VARCHAR(01);\n"
             "UPDATE TB_EMPRESA SET VERCLIENTES = 'N';");
    step(21, "CREATE TABLE TB_ULTIMASVENDAS (CLIENTE VARCHAR(10), PEDIDO VARCHAR(15), PRODUTO VARCHAR(15),"
             " QUANTIDADE REAL, VALOR REAL, DATA_VENDA VARCHAR(10), DATA_BUSCA VARCHAR(8));\n"
             "CREATE INDEX IDX_ULTIMASVENDAS_CLIENTE ON TB_ULTIMASVENDAS (CLIENTE);\n"
             "CREATE INDEX IDX_ULTIMASVENDAS_PRODUTO ON TB_ULTIMASVENDAS (PRODUTO);\n"
             "CREATE INDEX IDX_ULTIMASVENDAS_DATA ON TB_ULTIMASVENDAS (DATA_BUSCA);")
        .fullSync = true;
    {
        // Joins several ALTER TABLE scripts with the CREATE TABLE for TB_PROTOCOLOS into a single
        // script. This works only because each piece ends in a terminated statement.
        UpgradeStep& s =
            step(22, addColumns("TB_CLIENTE",
                                {"REGIME VARCHAR(30)", "CLASSE VARCHAR(30)", "CALCULAST VARCHAR(01)"}) +
                         addColumns("TB_ESTADO", estadoTaxColumns()) +
                         addColumns("TB_PRODUTO", {"ORIGEM VARCHAR(02)", "CLASFISCAL VARCHAR(50)",
                                                   "EXTIPI VARCHAR(05)", "CALCULA_ST VARCHAR(01)", "IPI REAL",
                                                   "TIPO VARCHAR(15)", "BASEICMS REAL", "BASEICMSFIS REAL"}) +
                         addColumns("TB_EMPRESA", {"REGIME VARCHAR(40)"}) +
                         addColumns("TB_USUARIO", {"UF VARCHAR(02)"}) +
                         addColumns("TB_ITENS_PEDIDO", {"IPI REAL", "ST REAL"}) + protocolosSql());
        s.fullSync = true;
        s.notes = {
            {"01/01/2019", kNova, "Cálculo da substituição tributária nos produtos."},
            {"01/01/2019", kNova, "Ranking dos 500 produtos mais vendidos nos últimos 6 meses."},
        };
    }
    // Adds five columns, one per class, from IVA_IMP_ATACADO_SIMPLES to IVA_IMP_VAREJO.
    step(23, addColumns("TB_ESTADO", taxColumns({{"IVA_IMP_", "REAL"}})));
    step(24, {}).fullSync = true;
    step(25, "ALTER TABLE TB_PRODUTO ADD COLUMN NEGOCIADO VARCHAR(1);\n"
             "UPDATE TB_PRODUTO SET NEGOCIADO = 'N';")
        .fullSync = true;
    step(26, {}).fullSync = true;
    step(27, "ALTER TABLE TB_DOCUMENTOS_ABERTOS ADD COLUMN ATRASADO VARCHAR(01);\n"
             "UPDATE TB_DOCUMENTOS_ABERTOS SET ATRASADO = 'S';");
    step(28, "ALTER TABLE TB_CLIENTE ADD COLUMN LIMITE REAL;").fullSync = true;
    step(29, "ALTER TABLE TB_EMPRESA ADD COLUMN LAYOUTPEDIDOS INTEGER;");
    step(30, "ALTER TABLE TB_PRODUTO ADD COLUMN DESCONTOMANGA VARCHAR(01);").fullSync = true;
    step(31, "CREATE TABLE TB_NEGOCIADO (CLIENTE VARCHAR(10), PRODUTO VARCHAR(15), VALOR REAL);\n"
             "CREATE INDEX IDX_NEGOCIADO_CLIENTE ON TB_NEGOCIADO (CLIENTE);\n"
             "CREATE INDEX IDX_NEGOCIADO_PRODUTO ON TB_NEGOCIADO (PRODUTO);\n"
             "CREATE INDEX IDX_NEGOCIADO_CLIPRO ON TB_NEGOCIADO (CLIENTE, PRODUTO);");
    step(32, "ALTER TABLE TB_DOCUMENTOS_ABERTOS ADD COLUMN CONTROLE REAL;");
    step(33, {}).fullSync = true;
    // Starts VALORINICIALRETIRA as a copy of VALORINICIAL. This first TB_FRETES has no UF until
    // step 36 and is replaced entirely in step 57.
    step(34, "ALTER TABLE TB_PRAZO ADD COLUMN VALORINICIALRETIRA REAL;\n"
             "UPDATE TB_PRAZO SET VALORINICIALRETIRA = VALORINICIAL;\n"
             "CREATE TABLE TB_FRETES (CODIGO REAL, CIDADE VARCHAR(10), VALORFRETE REAL, VALORMINIMO REAL);\n"
             "CREATE INDEX IDX_FRETES_CLIENTE ON TB_FRETES (CODIGO, CIDADE, VALORMINIMO);\n"
             "ALTER TABLE TB_CLIENTE ADD COLUMN CODCID VARCHAR(10);");
    step(35, "ALTER TABLE TB_PEDIDO ADD COLUMN VALORFRETE REAL;\n"
             "UPDATE TB_PEDIDO SET VALORFRETE = 0;");
    step(36, "ALTER TABLE TB_FRETES ADD COLUMN UF VARCHAR(02);");
    step(37, {}).fullSync = true;
    step(38, "CREATE TABLE TB_CONVCLIENTEPROD (ID INTEGER PRIMARY KEY ASC AUTOINCREMENT UNIQUE NOT NULL,"
             " IDCLIENTE DOUBLE, CODPROD VARCHAR(15), CODPRODCLIN VARCHAR(15));\n"
             "CREATE INDEX IDXIDCLIENTE ON TB_CONVCLIENTEPROD (IDCLIENTE ASC);\n"
             "CREATE INDEX IDXCODPROD ON TB_CONVCLIENTEPROD (CODPROD ASC);\n"
             "CREATE INDEX IDXCODPRODCLIN ON TB_CONVCLIENTEPROD (CODPRODCLIN ASC);");
    // Step 39 has no SQL; its action, widenProductCodes, is given the Database.
    step(39, {}).action = widenProductCodes;
    step(40, "ALTER TABLE TB_PRAZO ADD COLUMN ACRESCIMO REAL;");
    step(41, "ALTER TABLE TB_ITENS_PEDIDO ADD COLUMN DESPESANF REAL;\n"
             "ALTER TABLE TB_ITENS_PEDIDO ADD COLUMN DESPESAOS REAL;\n"
             "UPDATE TB_ITENS_PEDIDO SET DESPESANF = 0, DESPESAOS = 0;");
    step(42, "ALTER TABLE TB_PEDIDO ADD COLUMN DESPESAS REAL;");
    step(43, "ALTER TABLE TB_PRODUTO ADD COLUMN ID_INTERNO INTEGER;");
    step(44, "CREATE TABLE TB_CONSULTAS (CAMPO VARCHAR(30), CONSULTA VARCHAR(50), STATUS CHAR(1));\n"
             "CREATE INDEX IDXCONSULTASTATUS ON TB_CONSULTAS (STATUS ASC);");
    step(45, "ALTER TABLE TB_CONSULTAS ADD COLUMN ENCONTRADOS INTEGER;");
    step(46, kPrazosCliente).fullSync = true;
    step(47, "ALTER TABLE TB_CLIENTE ADD COLUMN CALCULA_IMPOSTO VARCHAR(01);\n"
             "UPDATE TB_CLIENTE SET CALCULA_IMPOSTO = 'S';");
    step(48, "CREATE TABLE TB_INDICECAT (DESCRICAO VARCHAR(50), PAGINA INTEGER);");
    // Adds PRECO2 … PRECO7 to TB_PRODUTO (width 1, so no padding) and NUMERO_TABELA to TB_ESTADO,
    // all in one script.
    step(49, addColumns("TB_PRODUTO", numbered("PRECO", 2, 7, "REAL")) +
                 addColumns("TB_ESTADO", {"NUMERO_TABELA INTEGER"}))
        .fullSync = true;
    step(50, "ALTER TABLE TB_CLIENTE ADD COLUMN NUMERO_TABELA INTEGER;");
    // Adds PROMOCAO2 … PROMOCAO7.
    step(51, addColumns("TB_PRODUTO", numbered("PROMOCAO", 2, 7, "REAL")));
    step(52, {});
    step(53, "ALTER TABLE TB_PEDIDO ADD COLUMN EMAIL_NFE VARCHAR(100);");
    step(54, "ALTER TABLE TB_PEDIDO ADD COLUMN CONTATO VARCHAR(25);");
    step(55,
         "CREATE TABLE TB_COMPONENTES (CODIGO_KIT VARCHAR(15), CODIGO_COMPONENTE VARCHAR(15), QTDE REAL);\n"
         "CREATE INDEX IDXCOMPONENTES ON TB_COMPONENTES (CODIGO_KIT ASC);");
    step(56,
         "CREATE TABLE TB_FILIAIS (CODIGO INTEGER, NOME VARCHAR(50), UF VARCHAR(02), PADRAO VARCHAR(01),"
         " PRAZO VARCHAR(30));\n"
         "CREATE INDEX IDX_FILIAIS_CODIGO ON TB_FILIAIS (CODIGO);\n"
         "CREATE TABLE TB_ESTOQUES_FILIAIS (ID INTEGER PRIMARY KEY AUTOINCREMENT, CODIGO VARCHAR(20),"
         " FILIAL INTEGER, ESTOQUE REAL, PRECO REAL, PROMOCAO REAL, LIBERADO VARCHAR(01));\n"
         "CREATE INDEX IDX_EST_FILIAIS_CODIGO ON TB_ESTOQUES_FILIAIS (CODIGO);\n"
         "CREATE TABLE TB_ITENS_PEDIDO_FILIAIS (PEDIDO INTEGER, CODIGOPRODUTO VARCHAR(20), FILIAL INTEGER,"
         " QUANTIDADE REAL);\n"
         "CREATE INDEX IDX_ITENS_PED_FIL_COD ON TB_ITENS_PEDIDO_FILIAIS (PEDIDO, CODIGOPRODUTO);\n"
         "ALTER TABLE TB_ITENS_PEDIDO ADD COLUMN ALTERADO VARCHAR(01);\n"
         "UPDATE TB_ITENS_PEDIDO SET ALTERADO = 'N';")
        .fullSync = true;
    // Dropping TB_FRETES discards its rows and the UF column from step 36 before kFretesFinal
    // recreates the table.
    step(57,
         "DROP TABLE IF EXISTS TB_FRETES;\n" + kFretesFinal +
             "CREATE TABLE TB_NEGOCIADO_FILIAIS (CLIENTE VARCHAR(10), PRODUTO VARCHAR(20), FILIAL INTEGER,"
             " VALOR REAL);\n"
             "CREATE INDEX IDX_NEGOCIADO_FILIAL_CLIPRO ON TB_NEGOCIADO_FILIAIS (CLIENTE, PRODUTO);\n"
             "CREATE INDEX IDX_NEGOCIADO_FILIAL_PRODUTO ON TB_NEGOCIADO_FILIAIS (PRODUTO);\n"
             "CREATE INDEX IDX_NEGOCIADO_FILIAL_CLIENTE ON TB_NEGOCIADO_FILIAIS (CLIENTE);\n"
             "CREATE INDEX IDX_NEGOCIADO_FILIAL_FILIAL ON TB_NEGOCIADO_FILIAIS (FILIAL);\n"
             "ALTER TABLE TB_PEDIDO ADD COLUMN FILIAL INTEGER;")
        .fullSync = true;
    step(58, "ALTER TABLE TB_TRANSPORTADORA ADD COLUMN FILIAL INTEGER;").fullSync = true;
    step(59, "CREATE INDEX IDX_PRODUTO_FOR ON TB_PRODUTO (FORNECEDOR);");
    step(60, "ALTER TABLE TB_PRODUTO ADD COLUMN IMPRIME_FOTO VARCHAR(01);\n"
             "UPDATE TB_PRODUTO SET IMPRIME_FOTO = 'S';");
    step(61, "ALTER TABLE TB_PRODUTO ADD COLUMN ORDEM_CATALOGO VARCHAR(15);");
    step(62,
         "ALTER TABLE TB_PRODUTO ADD COLUMN PRECO_ANTERIOR REAL;\n"
         "ALTER TABLE TB_PRODUTO ADD COLUMN PROMOCAO_ANTERIOR REAL;\n"
         "UPDATE TB_PRODUTO SET PRECO_ANTERIOR = 0, PROMOCAO_ANTERIOR = 0;\n"
         "ALTER TABLE TB_ITENS_PEDIDO ADD COLUMN VALORUNITARIO_NF REAL;\n"
         "ALTER TABLE TB_ITENS_PEDIDO ADD COLUMN VALORUNITARIO_OS REAL;\n"
         "UPDATE TB_ITENS_PEDIDO SET VALORUNITARIO_NF = VALORUNITARIO, VALORUNITARIO_OS = VALORUNITARIO;");
    step(63, "ALTER TABLE TB_ESTOQUES_FILIAIS ADD COLUMN PRECO_ANTERIOR REAL;\n"
             "ALTER TABLE TB_ESTOQUES_FILIAIS ADD COLUMN PROMOCAO_ANTERIOR REAL;\n"
             "UPDATE TB_ESTOQUES_FILIAIS SET PRECO_ANTERIOR = 0, PROMOCAO_ANTERIOR = 0;");
    step(64, "ALTER TABLE TB_NEGOCIADO ADD COLUMN VALOR_OS REAL;\n"
             "UPDATE TB_NEGOCIADO SET VALOR_OS = 0;\n"
             "ALTER TABLE TB_NEGOCIADO_FILIAIS ADD COLUMN VALOR_OS REAL;\n"
             "UPDATE TB_NEGOCIADO_FILIAIS SET VALOR_OS = 0;");
    {
        // Adds DESCONTO_OS01 … DESCONTO_OS07 to TB_CLIENTE. The UPDATE reads DESCONTO01 …
        // DESCONTO07 from TB_CLIENTE, so it fails if those columns are absent.
        QString sql = addColumns("TB_CLIENTE", numbered("DESCONTO_OS", 1, 7, "REAL", 2));
        QStringList copies;
        for (int i = 1; i <= 7; ++i)
            copies << QString("DESCONTO_OS%1 = DESCONTO%1").arg(i, 2, 10, QChar('0'));
        step(65, sql + "UPDATE TB_CLIENTE SET " + copies.join(", ") + ";");
    }
    step(66, "ALTER TABLE TB_PRODUTO ADD COLUMN DESCONTO_GRUPO REAL;\n"
             "UPDATE TB_PRODUTO SET DESCONTO_GRUPO = 0;");
    step(67, "CREATE TABLE TB_TRANSPORTADORA_CLIENTE (CLIENTE REAL, TRANSPORTADORA REAL, FILIAL INTEGER,"
             " TIPO_FRETE VARCHAR(10));\n"
             "CREATE INDEX IDX_TRANSPORTADORA_CLIENTE ON TB_TRANSPORTADORA_CLIENTE (CLIENTE, FILIAL);");
    step(68, addColumns("TB_PRODUTO", {"IDTABELA INTEGER", "IDPROMOCAO INTEGER", "DESCONTOAVULSO REAL"}));
    step(69, addColumns("TB_ITENS_PEDIDO", {"IDTABELA INTEGER", "IDPROMOCAO INTEGER", "DESCONTOAVULSO REAL",
                                            "PROMOCAOPEDIDO REAL", "TABELAPEDIDO REAL"}));
    step(70, "ALTER TABLE TB_ESTADO ADD COLUMN UF_ORIGEM VARCHAR(02);\n"
             "ALTER TABLE TB_PROTOCOLOS ADD COLUMN UF_ORIGEM VARCHAR(02);");
    step(71, "ALTER TABLE TB_ESTADO ADD COLUMN FILIAL INTEGER;\n"
             "ALTER TABLE TB_PROTOCOLOS ADD COLUMN FILIAL INTEGER;\n"
             "ALTER TABLE TB_PRODUTO ADD COLUMN TEM_ESTOQUE_FILIAL VARCHAR(01);");
    step(72, "ALTER TABLE TB_PRODUTO ADD COLUMN TEM_ESTOQUE_PADRAO VARCHAR(01);");
    // The old TB_ESTOQUES_FILIAIS and its rows are dropped; the new table starts empty.
    step(73, "DROP TABLE IF EXISTS TB_ESTOQUES_FILIAIS;\n" + estoquesFiliaisFinalSql()).fullSync = true;
    step(74, "ALTER TABLE TB_PEDIDO ADD COLUMN ADICIONAL_ESTADO VARCHAR(01);\n"
             "UPDATE TB_PEDIDO SET ADICIONAL_ESTADO = 'S';");
    step(75, "ALTER TABLE TB_PEDIDO ADD COLUMN APLICAR_PROMOCAO VARCHAR(01);\n"
             "UPDATE TB_PEDIDO SET APLICAR_PROMOCAO = 'S';");
    step(76, "CREATE INDEX IDX_CONVCLI_CLI_PROD ON TB_CONVCLIENTEPROD (IDCLIENTE, CODPROD);");
    step(77, "ALTER TABLE TB_CONCORRENTES ADD COLUMN MOSTRAR VARCHAR(01);\n"
             "ALTER TABLE TB_ITENS_CONCORRENTES ADD COLUMN MOSTRAR VARCHAR(01);")
        .fullSync = true;
    step(78, "ALTER TABLE TB_ITENS_PEDIDO ADD COLUMN NUMEROITEM INTEGER;\n"
             "UPDATE TB_ITENS_PEDIDO SET NUMEROITEM = 0;");
    // Fills the new table from orders whose STATUS_PEDIDO is exactly 'Aberto'. IDINTERNO, ENVIADO
    // and TIPOATUALIZACAO take their defaults, which are 0, 'N' and 'A'.
    step(79,
         "CREATE TABLE TB_PEDIDOSABERTO (IDPEDIDO INTEGER PRIMARY KEY NOT NULL,"
         " IDINTERNO INTEGER DEFAULT 0 NOT NULL, ENVIADO VARCHAR(01) DEFAULT 'N', CODIGOCLIENTE VARCHAR(10),"
         " NOMECLIENTE VARCHAR(100), VALORPEDIDO REAL, TIPOATUALIZACAO VARCHAR(1) DEFAULT 'A');\n"
         "CREATE INDEX IDX_PEDIDOSABERTO_ID ON TB_PEDIDOSABERTO (IDPEDIDO);\n"
         "CREATE INDEX IDX_PEDIDOSABERTO_ENVIADO ON TB_PEDIDOSABERTO (ENVIADO);\n"
         "INSERT INTO TB_PEDIDOSABERTO (IDPEDIDO, CODIGOCLIENTE, VALORPEDIDO, NOMECLIENTE)"
         " SELECT P.IDPEDIDO, P.CODIGOCLIENTE, P.VALOR,"
         " COALESCE((SELECT C.RAZAO FROM TB_CLIENTE C WHERE C.CODIGO = P.CODIGOCLIENTE), P.RAZAO, '')"
         " FROM TB_PEDIDO P WHERE P.STATUS_PEDIDO = 'Aberto';");
    // CREATE TRIGGER fails if a trigger with the same name already exists, so each one is dropped
    // by name first.
    step(80, "DROP TRIGGER IF EXISTS TB_PEDIDO_AFT_INSERT;\n"
             "DROP TRIGGER IF EXISTS TB_PEDIDO_AFT_UPDATE;\n"
             "DROP TRIGGER IF EXISTS TB_PEDIDO_BEF_DELETE;\n" +
                 PedidoTriggersSql());
    step(81, "DROP TABLE IF EXISTS TB_PRAZOSCLIENTE;\n" + kPrazosCliente).fullSync = true;
    // Saves each customer's CODIGO and trimmed CNPJ in CLIENTES_TEMP. The drop comes first because
    // CREATE TABLE … AS fails if the table already exists.
    step(82,
         "DROP TABLE IF EXISTS CLIENTES_TEMP;\n"
         "CREATE TABLE CLIENTES_TEMP AS SELECT CODIGO AS CODIGO_ANT, TRIM(CNPJ) AS CNPJ_ANT FROM TB_CLIENTE;")
        .fullSync = true;
    step(83, "ALTER TABLE TB_PEDIDO ADD COLUMN PEDIDO_CLIENTE VARCHAR(20);");
    // 'S' while an order's send may have reached the server without its answer arriving.
    step(84, "ALTER TABLE TB_PEDIDO ADD COLUMN ENVIO_PENDENTE CHAR(01);");
    return steps;
}

} // namespace

// The customer name: the registered customer's RAZAO, else the order's own, else ''.
QString PedidoTriggersSql()
{
    // The insert trigger deletes any row with the same IDPEDIDO before inserting, because a second
    // row with that primary key would fail; it adds a row whatever the status. The update trigger
    // only changes an existing row, setting TIPOATUALIZACAO to the status's first letter ('Aberto'
    // becomes 'A') and ENVIADO back to 'N'. The delete trigger keeps the row and marks it 'E'.
    return QStringLiteral(R"SQL(
CREATE TRIGGER TB_PEDIDO_AFT_INSERT AFTER INSERT ON TB_PEDIDO
BEGIN
  DELETE FROM TB_PEDIDOSABERTO WHERE IDPEDIDO = NEW.IDPEDIDO;
  INSERT INTO TB_PEDIDOSABERTO (IDPEDIDO, CODIGOCLIENTE, VALORPEDIDO, NOMECLIENTE)
  VALUES (NEW.IDPEDIDO, NEW.CODIGOCLIENTE, NEW.VALOR,
          COALESCE((SELECT RAZAO FROM TB_CLIENTE WHERE CODIGO = NEW.CODIGOCLIENTE), NEW.RAZAO, ''));
END;
CREATE TRIGGER TB_PEDIDO_AFT_UPDATE AFTER UPDATE ON TB_PEDIDO
BEGIN
  UPDATE TB_PEDIDOSABERTO
     SET TIPOATUALIZACAO = SUBSTR(NEW.STATUS_PEDIDO, 1, 1),
         VALORPEDIDO = COALESCE(NEW.VALOR, 0),
         ENVIADO = 'N',
         CODIGOCLIENTE = NEW.CODIGOCLIENTE,
         NOMECLIENTE = COALESCE((SELECT RAZAO FROM TB_CLIENTE WHERE CODIGO = NEW.CODIGOCLIENTE), NEW.RAZAO, '')
   WHERE IDPEDIDO = NEW.IDPEDIDO;
END;
CREATE TRIGGER TB_PEDIDO_BEF_DELETE BEFORE DELETE ON TB_PEDIDO
BEGIN
  UPDATE TB_PEDIDOSABERTO
     SET TIPOATUALIZACAO = 'E',
         VALORPEDIDO = COALESCE(OLD.VALOR, 0),
         ENVIADO = 'N',
         CODIGOCLIENTE = OLD.CODIGOCLIENTE,
         NOMECLIENTE = COALESCE((SELECT RAZAO FROM TB_CLIENTE WHERE CODIGO = OLD.CODIGOCLIENTE), OLD.RAZAO, '')
   WHERE IDPEDIDO = OLD.IDPEDIDO;
END;
)SQL");
}

const std::vector<UpgradeStep>& UpgradeSteps()
{
    // A function-local static is initialised once, on the first call, and C++ guarantees a single
    // initialisation even when first calls happen at the same time.
    static const std::vector<UpgradeStep> steps = buildSteps();
    return steps;
}

} // namespace store
