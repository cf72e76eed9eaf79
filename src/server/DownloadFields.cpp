/*
 * Builds one table that maps each server method name to the datasets it answers and to each
 * dataset's columns in answer order, each with a name, a type, a text length and an optional flag,
 * and offers lookups over that table. Small builders make single fields, and per-table functions
 * assemble the long lists, using AddNumbered for numbered runs and TaxClassSuffixes for the
 * tax-class groups. BuildMethods then ties those lists to method names. DownloadMethods builds the
 * table once on first use, and every other public function reads it. MissingDownloadFields,
 * RequireDownloadFields and MakeDownloadDataSet all go through DownloadDataSetOf, so an unknown
 * method or an out-of-range dataset index always throws ServerError.
 */
#include "server/DownloadFields.h"

#include "server/ServerError.h"

namespace {

// Text column with its declared length; the other builders pass size 0 because only text fields
// use a length.
DownloadField T(const char* name, int size)
{
    return {QString::fromLatin1(name), FieldType::AnsiString, size, false};
}
// Wide memo column; it has no declared length, unlike the AnsiString columns made by T.
DownloadField Memo(const char* name)
{
    return {QString::fromLatin1(name), FieldType::WideMemo, 0, false};
}
DownloadField N(const char* name)
{
    return {QString::fromLatin1(name), FieldType::Double, 0, false};
}
DownloadField I(const char* name)
{
    return {QString::fromLatin1(name), FieldType::Int32, 0, false};
}
DownloadField D(const char* name)
{
    return {QString::fromLatin1(name), FieldType::Date, 0, false};
}
DownloadField DT(const char* name)
{
    return {QString::fromLatin1(name), FieldType::DateTime, 0, false};
}
// Takes the field by value and returns a copy marked optional, so MissingDownloadFields skips it
// when checking an answer; in this table only the transportadora method's ID_FILIAL is wrapped
// this way.
DownloadField Optional(DownloadField field)
{
    field.optional = true;
    return field;
}

// A run of numbered fields: PREFIX1..PREFIXn (or PREFIX01..PREFIXnn with two digits).
void AddNumbered(std::vector<DownloadField>& fields, const char* prefix, int first, int last, bool twoDigits,
                 FieldType type = FieldType::Double)
{
    // Both ends are included: first 1 and last 5 give five fields.
    for (int i = first; i <= last; ++i) {
        // With twoDigits the number is zero-padded to width 2, so prefix DESCONTO with 1..7 gives
        // DESCONTO01..DESCONTO07; without it, LI_DESCONTO with 1..5 gives
        // LI_DESCONTO1..LI_DESCONTO5.
        const QString number =
            twoDigits ? QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) : QString::number(i);
        // Numbered fields always get size 0, so a text type passed here would carry no declared
        // length.
        fields.push_back({QString::fromLatin1(prefix) + number, type, 0, false});
    }
}

// The order of pushes is the column order of the dataset, so any new field must be inserted at its
// place in the answer, not simply appended.
std::vector<DownloadField> ProductFields()
{
    std::vector<DownloadField> f{T("PR_CODPRO", 20),     T("PR_DESCRI", 80), T("PR_DESCRI2", 100),
                                 T("PR_APLICACAO", 200), N("PR_QTDPRO1"),    T("PR_ORIGINAL", 30),
                                 N("PR_PRECO"),          N("PR_PRECO3"),     T("PR_LIBERADO", 1),
                                 T("PR_STATUS", 1),      T("PR_PAGCAT", 10), T("PR_SIMILAR", 20),
                                 T("PR_NOME_IMAGEM", 20)};
    // The two discount runs sit between PR_NOME_IMAGEM and PR_EMBALAGEM, giving LI_DESCONTO1..5
    // followed by LI_DESCONTOMX1..5.
    AddNumbered(f, "LI_DESCONTO", 1, 5, false);
    AddNumbered(f, "LI_DESCONTOMX", 1, 5, false);
    for (DownloadField x : {N("PR_EMBALAGEM"),
                            T("FR_FANTASIA", 50),
                            T("FR_FORCOD", 30),
                            T("GRU_DESGRU", 50),
                            T("PR_UNIPRO", 10),
                            T("PR_SAIRLISTA", 1),
                            T("LI_DESCAV", 1),
                            T("LI_ADICIONALESTADO", 1),
                            D("PR_DATA"),
                            N("PR_PESO"),
                            D("CADASTRO"),
                            T("PR_MONTADORA", 100),
                            T("LI_DESCONTOCLIENTE", 1),
                            Memo("PR_DESCRICAOBUSCA"),
                            T("PR_ORIGEM", 2),
                            T("PR_CLASFISCAL", 50),
                            T("PR_EXTIPI", 5),
                            T("PR_SUBTRIB", 1),
                            N("PR_IPI"),
                            T("PR_TIPO", 15),
                            N("PR_REDUCAO_ICMS2"),
                            N("PR_REDUCAO_ICMS"),
                            T("PR_NEGOCIADO", 1),
                            T("LI_DESCONTOMANGA", 1),
                            I("PR_ID"),
                            T("IMPRIME_FOTO", 1),
                            T("ORDEM_CATALOGO", 15)})
        f.push_back(x);
    // TABELA2..TABELA7 (six Double columns) come after ORDEM_CATALOGO and before PR_PRECO2.
    AddNumbered(f, "TABELA", 2, 7, false);
    for (DownloadField x :
         {N("PR_PRECO2"), N("PR_PRECO4"), I("IDTABELA"), I("IDPROMOCAO"), N("DESCONTOAVULSO")})
        f.push_back(x);
    return f;
}

// Built fresh on each call because two methods, AutenticaUsuarioJSON and LiberaUsuarioJSON, each
// take their own copy of this list.
std::vector<DownloadField> UserFields()
{
    std::vector<DownloadField> f{N("CODIGO"),        T("NOME", 60),  T("EMAIL", 50),
                                 T("SUPERVISOR", 1), T("ESTADO", 2), T("APAGA_INF_NOTEBOOK", 1)};
    // Adds DESCONTO01..DESCONTO07 between APAGA_INF_NOTEBOOK and CODFAT.
    AddNumbered(f, "DESCONTO", 1, 7, true);
    f.push_back(T("CODFAT", 5));
    return f;
}

std::vector<DownloadField> CompanyFields()
{
    return {T("CT_FANTASIA", 200),
            T("CT_FONECTR", 30),
            T("CT_EMAILVENDAS", 150),
            T("CT_SMTP", 100),
            T("CT_NUMPORTASMTPREP", 20),
            T("CT_SENHA_SMTP", 50),
            T("CT_AUTENTICASMTPREP", 1),
            T("CT_CONEXAOSEGURASMTPREP", 1),
            T("CT_USETLS", 15),
            T("TOTALIZAPEDENTREGA", 1),
            T("CT_AUTHENTICATIONTYPEREP", 15),
            T("CT_METODOCONEXAOSEGURASMTPREP", 30),
            T("CT_MODOCONEXAOSEGURASMTPREP", 30),
            T("CT_SITE", 50),
            T("CT_ENDERE", 50),
            T("CT_NUMEND", 10),
            T("CT_COMPLEMENTO", 30),
            T("CT_CIDADE", 40),
            T("CT_ESTADO", 2),
            T("CT_CEP", 9),
            T("CT_0800", 15),
            T("CT_BAIRRO", 40),
            T("VALIDAENTRADA", 1),
            T("USAADICIONALESTADO", 1),
            T("MOSTRAESTOQUEREAL", 1),
            T("DESCONTOPROMOCAO", 1),
            I("TAMANHOCODIGOPRODUTO"),
            I("LIMITEACESSOS"),
            I("DECIMAISARRED"),
            T("PRAZOLIVRE", 1),
            T("CT_LINKOFERTAS", 255),
            T("VERCLIENTES", 1),
            T("CT_REGIME", 40),
            I("LAYOUTPEDIDOS"),
            T("VERSAO", 10),
            T("CT_MSG_VENDAS", 100)};
}

std::vector<DownloadField> CustomerFields()
{
    std::vector<DownloadField> f{N("CL_SEQCLI"),      T("CL_CGCPF", 18),    T("CL_FISJUR", 1),
                                 T("CL_RAZAO", 60),   T("CL_FANTASIA", 50), T("CL_ATENCAO", 40),
                                 T("CL_ENDERE", 100), T("CL_BAIRRO", 50),   T("CL_CIDADE", 50),
                                 T("CL_ESTADO", 2),   T("CL_CEP", 9),       T("CL_FONE1", 30),
                                 T("CL_FONECOB", 30), T("CL_FAX", 30),      T("CL_EMAIL", 50),
                                 D("CL_DATULTC"),     N("CL_VLRULTC"),      T("CL_INSC_ES", 20),
                                 N("CL_TRANS"),       N("CL_REPRES"),       T("VD_NOMVEN", 60)};
    // Two zero-padded runs in a row: CL_DESCONTO01..07, then CL_DESCONTO_OS01..07.
    AddNumbered(f, "CL_DESCONTO", 1, 7, true);
    AddNumbered(f, "CL_DESCONTO_OS", 1, 7, true);
    for (DownloadField x : {T("CL_CODFAT", 5), T("CL_TIPO", 1), T("VD_EMAIL", 100), T("CL_REGIME", 30),
                            T("CL_CLASSE", 30), T("OP_SUBTRIB", 1), N("LIMITE_CREDITO"),
                            T("CALCULA_IMPOSTO", 1), T("NUMERO_TABELA", 5), T("CD_CODCID", 10)})
        f.push_back(x);
    return f;
}

// Per tax class the columns are grouped class by class, not field by field. For ATACADO_SIMPLES
// that gives ES_ST_ATACADO_SIMPLES, ES_ST_GERAL_ATACADO_SIMPLES, then ES_ICMS_ATACADO_SIMPLES
// through ES_REDUCAO_ST_ATACADO_SIMPLES, before the next class starts. That is 8 columns for each
// of the 5 classes, so 40, plus 2 before and 2 after, 44 in all.
std::vector<DownloadField> StateFields()
{
    std::vector<DownloadField> f{T("CL_ESTADO", 2), N("ES_DESCONTOADICIONAL")};
    // The suffix order from TaxClassSuffixes fixes the column order, so reordering that list
    // reorders the state and protocol datasets too.
    for (const QString& cls : TaxClassSuffixes()) {
        f.push_back({QStringLiteral("ES_ST_") + cls, FieldType::AnsiString, 1, false});
        f.push_back({QStringLiteral("ES_ST_GERAL_") + cls, FieldType::AnsiString, 1, false});
        for (const char* prefix :
             {"ES_ICMS_", "ES_ICMS_IMP_", "ES_ICMS_INTERNO_", "ES_IVA_", "ES_IVA_IMP_", "ES_REDUCAO_ST_"})
            f.push_back({QString::fromLatin1(prefix) + cls, FieldType::Double, 0, false});
    }
    f.push_back(T("UF_ORIGEM", 2));
    f.push_back(I("FILIAL"));
    return f;
}

// Same class-by-class layout as StateFields but with 7 columns per class (two one-character flags
// and five doubles): 5 leading columns, 35 class columns and 3 trailing ones, 43 in all.
std::vector<DownloadField> ProtocolFields()
{
    std::vector<DownloadField> f{T("PT_TIPO", 15), T("PT_CLASFISCAL", 15), T("PT_ORIGEM", 2),
                                 T("PT_EXTIPI", 5), T("PT_UF", 2)};
    for (const QString& cls : TaxClassSuffixes()) {
        f.push_back({QStringLiteral("PT_ST_") + cls, FieldType::AnsiString, 1, false});
        f.push_back({QStringLiteral("PT_ST_GERAL_") + cls, FieldType::AnsiString, 1, false});
        for (const char* prefix :
             {"PT_ICMS_", "PT_ICMS_INTERNO_", "PT_IVA_", "PT_REDUCAO_ST_", "PT_REDUCAO_ICMS_"})
            f.push_back({QString::fromLatin1(prefix) + cls, FieldType::Double, 0, false});
    }
    f.push_back(T("PT_ST_SEMPRE", 1));
    f.push_back(T("UF_ORIGEM", 2));
    f.push_back(I("FILIAL"));
    return f;
}

// Builds the whole table in call order. Most methods answer a single dataset at index 0, while
// AtualizaOfertasJSON and ConsultaPedidosJSON answer two, so callers pass index 1 for their second
// dataset.
std::vector<DownloadMethod> BuildMethods()
{
    // Wraps one dataset name and its fields into a method with exactly one dataset; the field list
    // is moved in, not copied.
    auto one = [](const char* method, const char* set, std::vector<DownloadField> fields) {
        return DownloadMethod{QString::fromLatin1(method), {{QString::fromLatin1(set), std::move(fields)}}};
    };
    std::vector<DownloadMethod> m;
    m.push_back(one("AutenticaUsuarioJSON", "Usuario", UserFields()));
    m.push_back(one("LiberaUsuarioJSON", "Usuario", UserFields()));
    m.push_back(one("AtualizaEmpresaJSON", "Empresa", CompanyFields()));
    m.push_back(one("AtualizaProdutoJSON", "Produto", ProductFields()));
    // Promotion prices are CODPRO and PRECO, then PRECO2..PRECO7 from the unpadded run, eight
    // columns in all.
    std::vector<DownloadField> promo{T("CODPRO", 20), N("PRECO")};
    AddNumbered(promo, "PRECO", 2, 7, false);
    m.push_back(one("AtualizaPrecosPromocaoJSON", "Promocao", promo));
    m.push_back(one("AtualizaEstoqueJSON", "Estoque", {T("PR_CODPRO", 20), N("PR_QTDPRO1")}));
    m.push_back(one("AtualizaPrecosNegociadosJSON", "Negociado",
                    {N("CODCLI"), T("CODPRO", 20), N("PCONEG"), N("PCONEG2")}));
    m.push_back(
        one("AtualizaCodigoOriginalJSON", "CodigoOriginal", {T("OR_CODPRO", 20), T("OR_ORIGINAL", 30)}));
    m.push_back(one("AtualizaFornecedorJSON", "Fornecedor",
                    {T("FR_FANTASIA", 50), T("FR_FORCOD", 15), T("FR_PREF", 1), T("FR_CODPRO", 20)}));
    m.push_back(one("AtualizaMarcasJSON", "Marcas", {T("FORNECEDOR", 50), T("IMAGEM", 50)}));
    m.push_back(one("AtualizaConcorrenteJSON", "Concorrente",
                    {N("CO_CODCON"), T("CO_NOME", 30), T("CO_MOSTRAR", 1)}));
    m.push_back(one("AtualizaItensConcorrenteJSON", "ItensConcorrente",
                    {N("IC_CODCON"), T("IC_CODPRO", 20), T("IC_CODPROCON", 30), T("IC_DESCRICAO", 100),
                     T("IC_MOSTRAR", 1)}));
    // Built directly instead of through one because this answer carries two datasets: Ofertas at
    // index 0 and ItensOfertas at index 1.
    m.push_back({QStringLiteral("AtualizaOfertasJSON"),
                 {{QStringLiteral("Ofertas"), {I("MO_ID"), T("MO_TITULO", 50), D("MO_VALIDADE")}},
                  {QStringLiteral("ItensOfertas"), {I("IM_IDOFERTA"), T("IM_CODPRO", 20)}}}});
    m.push_back(one("AtualizaClienteJSON", "Cliente", CustomerFields()));
    m.push_back(
        one("AtualizaDocumentosJSON", "Documentos",
            {N("CR_NUMDOC"), N("CR_DESDOB"), D("CR_DATEMI"), D("CR_DATVEN"), N("CR_VLRDOC"), N("CR_CODVEN"),
             T("VD_NOMVEN", 60), N("CR_CODCLI"), T("ATRASADO", 1), N("CR_CONTROLE")}));
    m.push_back(one("AtualizaHistoricoPedidosJSON", "HistoricoPedidos",
                    {N("PD_NUMPED"), D("PD_DATPED"), D("PD_FATURAM"), N("PD_VLRTOT"), T("PD_STATUS", 20),
                     D("PD_CREDITO"), D("PD_DATADIG"), N("PD_CODVEN"), T("VD_NOMVEN", 60), N("PD_CODCLI")}));
    m.push_back(one("AtualizaVendasJSON", "Vendas",
                    {N("PD_CODCLI"), T("CL_RAZAO", 60), N("PD_VLRNF"), N("PD_VLROS"), D("PD_FATURAM"),
                     N("PD_CODVEN"), T("VD_NOMVEN", 60), N("PD_NUMPED")}));
    m.push_back(one(
        "AtualizaUltimasVendasJSON", "UltimasVendas",
        {T("CLIENTE", 10), T("PEDIDO", 15), T("CODIGO", 20), N("QTDE_PED"), N("VALOR"), D("DATA_COMPRA")}));
    m.push_back(one("AtualizaTabConvClienteProdJSON", "ConvClienteProd",
                    {N("IDCLIENTE"), T("CODPROD", 20), T("CODCLINPROD", 20)}));
    m.push_back(one("AtualizaEstadoJSON", "Estado", StateFields()));
    m.push_back(one("AtualizaProtocolosJSON", "Protocolos", ProtocolFields()));
    m.push_back(one("AtualizaPrazoJSON", "Prazo",
                    {I("PZ_ID"), T("PZ_PRAZO", 79), N("PZ_VLRINICIAL"), N("PZ_VLRFINAL"),
                     T("PZ_DESCRICAO", 70), N("PZ_VALORINICIALRETIRA"), N("PZ_ACRESCIMO")}));
    m.push_back(one("AtualizaDescontoAvJSON", "DescontoAv",
                    {N("DE_ID"), T("DE_DESCRICAO", 30), N("DE_DESCONTO"), T("DE_PRAZO", 40), N("DE_VALOR")}));
    // The only optional field in the table, so an answer without ID_FILIAL still passes
    // RequireDownloadFields.
    m.push_back(one("AtualizaTransportadoraJSON", "Transportadora",
                    {N("TR_CODTRAN"), T("TR_NOMTRAN", 30), Optional(I("ID_FILIAL"))}));
    m.push_back(one("AtualizaCodigoFatJSON", "CodigoFat", {T("CF_CODFAT", 5), N("VALOR")}));
    m.push_back(one("AtualizaAvisosJSON", "Avisos", {T("AVISOREP", 100)}));
    m.push_back(one("AtualizaImagensJSON", "Imagens", {T("NOME_ARQUIVO", 50)}));
    m.push_back(one("DataViradaListaJSON", "DataVirada", {DT("DATA")}));
    m.push_back(one("EstruturaKits", "Kits", {T("CODIGO_KIT", 15), T("CODIGO_COMPONENTE", 15), N("QTDE")}));
    m.push_back(one("AtualizaFretes", "Fretes",
                    {I("TRANSPORTADORA"), T("CIDADE", 10), N("VALORFRETE"), N("VALORMINIMO"), T("UF", 2)}));
    // Two datasets: Pedidos at index 0 and ItensPedidos at index 1, joined by their shared PEDIDO
    // and DESDOB columns.
    m.push_back(
        {QStringLiteral("ConsultaPedidosJSON"),
         {{QStringLiteral("Pedidos"),
           {N("PEDIDO"), N("DESDOB"), N("VALOR"), DT("DATA"), DT("DATA_RECEBIDO"), DT("DATA_PROCESSADO"),
            DT("DATA_CREDITO"), DT("DATA_LIBERACAO_VENDAS"), DT("DATA_INICIO_SEP"), DT("DATA_FATURAMENTO"),
            T("STATUS", 15), T("DATA_SEP", 1), T("DATA_CONF", 1), T("SEQUENCIA", 20)}},
          {QStringLiteral("ItensPedidos"),
           {N("PEDIDO"), N("DESDOB"), T("CODIGO", 20), N("QTDE_PED"), N("QTDE_ENV"), T("DESRICAO", 100),
            T("APLICACAO", 200), N("ESTOQUE"), N("SALDO"), N("EMBALAGEM"), T("UNIDADE", 3)}}}});
    m.push_back(one("ConsultaFatProJSON", "FaturamentoProduto",
                    {DT("PD_FATURAM"), N("PD_NUMPED"), N("PD_NUMNF"), T("IT_CODPRO", 15), N("IT_QTDENV"),
                     N("IT_QTDNF"), N("IT_QTDOS")}));
    m.push_back(one("BuscaCadastroNovoJSON", "Cadastro",
                    {N("CL_SEQCLI"), T("CL_RAZAO", 60), DT("CL_DATULTC"), T("VD_NOMVEN", 60), T("CL_TIPO", 1),
                     I("DOCOUMENTOS")}));
    // Shared by two methods: the search answer gets the same columns plus CL_RAZAO appended last,
    // and the receive answer gets them unchanged.
    const std::vector<DownloadField> agenda{
        I("AG_ID"),           N("AG_IDINTERNO"),      N("AG_CODCLI"),        N("AG_VENDEDOR"),
        T("AG_STATUS", 15),   DT("AG_DATA"),          T("AG_DATA_BUSCA", 8), T("AG_MENSAGEM", 250),
        T("AG_RETORNO", 250), DT("AG_DATA_CADASTRO"), DT("AG_DATA_RETORNO")};
    // A copy, so appending CL_RAZAO leaves agenda intact for RecebeAgendaJSON below.
    std::vector<DownloadField> agendaSearch = agenda;
    agendaSearch.push_back(T("CL_RAZAO", 60));
    m.push_back(one("BuscaCadastroAgendaNovoJSON", "Agenda", agendaSearch));
    m.push_back(one("RecebeAgendaJSON", "Agenda", agenda));
    m.push_back(one("RecebeComunicacaoJSON", "Comunicacao",
                    {I("ID"), N("IDINTERNO"), T("DATA_ENVIO", 10), T("HORA_ENVIO", 5)}));
    m.push_back(one("RetornaComunicacaoJSON", "Respostas",
                    {N("IDINTERNO"), T("DATA", 10), T("HORA", 8), T("DATABUSCA", 8), T("DATA_ENVIO", 10),
                     T("HORA_ENVIO", 5), T("ASSUNTO", 50), T("OBSERVACOES", 255), T("USUARIO_RETORNO", 50)}));
    m.push_back(one("PedidosAbertoJSON", "PedidosAberto", {I("IDPEDIDO"), I("IDINTERNO")}));
    m.push_back(
        one("VendasProdutosJSON", "VendasProdutos", {T("IT_CODPRO", 20), T("PR_DESCRI", 80), N("TOTAL")}));
    return m;
}

} // namespace

const QStringList& TaxClassSuffixes()
{
    // Function-local static, built on first call and then shared by StateFields, ProtocolFields
    // and any other caller.
    static const QStringList suffixes{QStringLiteral("ATACADO_SIMPLES"), QStringLiteral("ATACADO"),
                                      QStringLiteral("FISICA"), QStringLiteral("VAREJO_SIMPLES"),
                                      QStringLiteral("VAREJO")};
    return suffixes;
}

const std::vector<DownloadMethod>& DownloadMethods()
{
    // The table is built once, on the first call, and lives for the rest of the program, so
    // pointers and references handed out by the lookups below stay valid. C++ makes this first
    // initialisation thread-safe.
    static const std::vector<DownloadMethod> methods = BuildMethods();
    return methods;
}

// Linear search by exact, case-sensitive name; it returns the first match or nullptr, and it never
// throws.
const DownloadMethod* FindDownloadMethod(QStringView method)
{
    for (const DownloadMethod& m : DownloadMethods())
        if (m.method == method)
            return &m;
    return nullptr;
}

const DownloadDataSet& DownloadDataSetOf(QStringView method, int index)
{
    const DownloadMethod* m = FindDownloadMethod(method);
    // Both an unknown method and an index outside 0..dataSets.size()-1 end up here; negative
    // indexes are rejected before the size comparison.
    if (!m || index < 0 || index >= int(m->dataSets.size()))
        throw ServerError(
            QStringLiteral("Método sem lista de campos: %1 (conjunto %2)").arg(method).arg(index));
    return m->dataSets[size_t(index)];
}

// Reports names in table order and leaves out optional fields; extra columns in dataSet are
// ignored. The list is empty when nothing required is missing.
QStringList MissingDownloadFields(QStringView method, int index, const DataSet& dataSet)
{
    QStringList missing;
    for (const DownloadField& field : DownloadDataSetOf(method, index).fields)
        if (!field.optional && !dataSet.hasColumn(field.name))
            missing << field.name;
    return missing;
}

// Only the first missing name goes into the message, even when several are absent.
void RequireDownloadFields(QStringView method, int index, const DataSet& dataSet)
{
    const QStringList missing = MissingDownloadFields(method, index, dataSet);
    if (!missing.isEmpty())
        throw ServerError(
            QStringLiteral("Campo não encontrado na resposta do servidor: %1").arg(missing.first()));
}

// Columns are added in table order with each field's type and size, and the result has no rows;
// ServerError propagates for an unknown method or index.
DataSet MakeDownloadDataSet(QStringView method, int index)
{
    const DownloadDataSet& spec = DownloadDataSetOf(method, index);
    DataSet set(spec.name);
    for (const DownloadField& field : spec.fields)
        set.addColumn(field.name, field.type, field.size);
    return set;
}
