/*
 * Describes, as data, how each local table is filled or changed from the server's fields during
 * synchronisation. Each public accessor builds its TableWrite once, in a function-local static,
 * and returns a reference that stays valid for the whole run. Insert wraps a column list as an
 * insert with no key columns. Updates and deletes are built directly, with their key columns in
 * the last slot. Converters in the anonymous namespace derive a value from one or two fields of
 * the current row, or from the sync context. Concat, Numbered, TaxColumns and NoPromotionPrices
 * generate the repetitive column lists, and All() gathers every write.
 */
#include "sync/ImportTables.h"

#include "common/TCriptografa.h"
#include "common/Text.h"
#include "server/DownloadFields.h"
#include "server/ServerError.h"

#include <QRegularExpression>

namespace datasync::tables {

namespace {

// The marker is matched case-insensitively by ReplaceCsq, so "<<CSQ>>" and "<<Csq>>" are replaced
// too.
const QString kCsq = QStringLiteral("<<csq>>");

// Takes the text by value, so the caller's string is never changed; every occurrence is replaced,
// not just the first.
QString ReplaceCsq(QString text, const QString& with)
{
    return text.replace(kCsq, with, Qt::CaseInsensitive);
}

// Only carriage returns go; line feeds stay, so "a\r\nb" becomes "a\nb".
QString WithoutCarriageReturns(QString text)
{
    return text.remove(QLatin1Char('\r'));
}

// These adapters read the first field named in the Fn entry as text and pass it on, so the public
// converters can be tested without building a CustomArgs.
QVariant Description(const CustomArgs& a)
{
    return ProductDescription(a.field().asString());
}
QVariant Application(const CustomArgs& a)
{
    return ProductApplication(a.field().asString());
}
QVariant ShortDescription(const CustomArgs& a)
{
    return ProductShortDescription(a.field().asString());
}
QVariant SearchDescription(const CustomArgs& a)
{
    return ProductSearchDescription(a.field().asString());
}
QVariant Page(const CustomArgs& a)
{
    return CataloguePage(a.field().asString());
}
// A one-letter flag sent with blanks around it: trimmed before it is cut to its column.
QVariant TrimmedFlag(const CustomArgs& a)
{
    return LeftText(a.field().asString().trimmed(), 1);
}
// Written with the row, so that a full load needs no pass over the table afterwards.
QVariant StockFlag(const CustomArgs& a)
{
    // A quantity of 0 or below gives "N"; 2.5 gives "S".
    return a.field().asDouble() > 0 ? QStringLiteral("S") : QStringLiteral("N");
}
QVariant RecentlyDelivered(const CustomArgs& a)
{
    // Any non-blank text in the delivery field counts as a delivery; blanks or an empty field give
    // "N".
    return a.field().asString().trimmed().isEmpty() ? QStringLiteral("N") : QStringLiteral("S");
}

bool IsCompany(const CustomArgs& a)
{
    // field2() is the second field named in the Fn entry, here the person kind; only a trimmed "J"
    // counts, so lowercase "j" is a person.
    return a.field2().asString().trimmed() == QLatin1String("J");
}
QVariant CompanyDocument(const CustomArgs& a)
{
    // CNPJ and CPF read the same two fields, so for each client exactly one of them gets the
    // document and the other gets an empty string.
    return IsCompany(a) ? a.field().asString() : QString();
}
QVariant PersonDocument(const CustomArgs& a)
{
    return IsCompany(a) ? QString() : a.field().asString();
}
QVariant PersonKind(const CustomArgs& a)
{
    // Anything but a trimmed "J", including an empty field, is labelled as a natural person.
    return a.field().asString().trimmed() == QLatin1String("J") ? QStringLiteral("Jurídica")
                                                                : QStringLiteral("Física");
}
QVariant BillingCode(const CustomArgs& a)
{
    const QString code = a.field().asString();
    // A blank code falls back to "10000"; otherwise the untrimmed text is cut to 5, so "1234567"
    // gives "12345".
    return code.trimmed().isEmpty() ? QStringLiteral("10000") : LeftText(code, 5);
}
QVariant PriceTable(const CustomArgs& a)
{
    const FieldRef field = a.field();
    // The blank check comes first, so an empty field becomes table 1 and never reaches the integer
    // conversion.
    return field.asString().trimmed().isEmpty() ? qint64(1) : field.asInt64();
}

QVariant DocumentNumber(const CustomArgs& a)
{
    // The document number and its split number are each passed through CodeText, joined by '/',
    // and the whole is cut to 15 characters.
    return LeftText(CodeText(a.field().asInt64(), 6) + QLatin1Char('/') + CodeText(a.field2().asInt64(), 2),
                    15);
}

// A date when the field holds one; NULL when empty; the text itself when it is not a date.
QVariant DateOrText(const CustomArgs& a)
{
    const FieldRef field = a.field();
    const QString text = field.asString().trimmed();
    // Null and whitespace-only fields both give a NULL value rather than an empty string or a
    // date.
    if (field.isNull() || text.isEmpty())
        return {};
    // For a date-typed column a conversion error is not caught here and propagates to the caller.
    if (!IsTextType(a.set.column(a.first).type))
        return DateDmyText(field.asDate());
    // A text column may hold a word instead of a date; if asDate throws ServerError, the raw text
    // is kept instead of failing the row.
    try {
        return DateDmyText(field.asDate());
    } catch (const ServerError&) {
        return field.asString();
    }
}

QVariant SaleValue(const CustomArgs& a)
{
    // Both fields are read as doubles, so VALOR is their sum.
    return a.field().asDouble() + a.field2().asDouble();
}
QVariant SaleMonth(const CustomArgs& a)
{
    const QDate date = a.field().asDate();
    // An invalid or missing date gives NULL rather than month 0, so undated sales stay out of a
    // month.
    return date.isValid() ? QVariant(qint64(date.month())) : QVariant();
}
QVariant SaleMonthLabel(const CustomArgs& a)
{
    const QDate date = a.field().asDate();
    return date.isValid() ? QVariant(MonthLabel(date.month())) : QVariant();
}

QVariant CipheredPassword(const CustomArgs& a)
{
    // The password is cut to 50 characters before encryption, so only those 50 are stored; an
    // empty one is stored as an empty string, not encrypted.
    const QString password = LeftText(a.field().asString(), 50);
    return password.isEmpty() ? QString() : EncryptText(password);
}
QVariant NextCounter(const CustomArgs& a)
{
    // Reads no field (its Fn names none); every row gets the context's company counter plus one.
    return qint64(a.context.companyCounter) + 1;
}
QVariant Address(const CustomArgs& a)
{
    // Number and complement are read by name from the same row of the dataset, then the combined
    // address is cut to 80 characters.
    return LeftText(CompanyAddress(a.field().asString(), a.set.field(a.row, "CT_NUMEND").asString(),
                                   a.set.field(a.row, "CT_COMPLEMENTO").asString()),
                    80);
}

// TB_ESTADO and TB_PROTOCOLOS: a column X takes the field PREFIX + X; flags are one character.
Mapping TaxColumns(const char* prefix, const QStringList& families)
{
    Mapping map;
    // The class suffix is the outer loop, so the columns come grouped by class, each class listing
    // every family in the order given.
    for (const QString& cls : TaxClassSuffixes())
        for (const QString& family : families) {
            // With prefix "ES_", family "ICMS_" and a suffix X, the column is "ICMS_X" and the
            // field is "ES_ICMS_X".
            const QString column = family + cls;
            const QString field = QString::fromLatin1(prefix) + column;
            // "ST_GERAL_" also starts with "ST_", so it is a one-character flag as well;
            // "REDUCAO_ST_" does not, so it stays numeric.
            if (family.startsWith(QLatin1String("ST_")))
                map.push_back(Txt(column, field, 1));
            else
                map.push_back(Num(column, field));
        }
    return map;
}

Mapping Concat(Mapping first, const Mapping& second)
{
    // The order is kept: the columns of first, then those of second, which the nested Concat calls
    // below rely on for column order.
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TableWrite Insert(const char* table, Mapping columns)
{
    // The empty last member means an insert has no key columns.
    return {QString::fromLatin1(table), TableWrite::Kind::Insert, std::move(columns), {}};
}

Mapping Numbered(const char* columnPrefix, const char* fieldPrefix, int first, int last, bool twoDigitColumns,
                 bool twoDigitFields)
{
    Mapping map;
    // The range is inclusive: 1 to 5 gives five entries.
    for (int i = first; i <= last; ++i) {
        // The twoDigit flags choose CodeText(i, 2) over the plain number for the column and for
        // the field independently, so DESCONTO takes CodeText(i, 2) while LI_DESCONTO takes the
        // plain number.
        const QString column =
            QString::fromLatin1(columnPrefix) + (twoDigitColumns ? CodeText(i, 2) : QString::number(i));
        const QString field =
            QString::fromLatin1(fieldPrefix) + (twoDigitFields ? CodeText(i, 2) : QString::number(i));
        map.push_back(Val(column, field));
    }
    return map;
}

// The promotion prices of tables 2 to 7 come only from the promotion step, which sets them to 0
// on every product it does not promote: a new product starts there, so that the step has no
// row to rewrite for it.
Mapping NoPromotionPrices()
{
    Mapping map;
    // Gives PROMOCAO2 to PROMOCAO7, six constant zero columns.
    for (int table = 2; table <= 7; ++table)
        map.push_back(Const(QStringLiteral("PROMOCAO%1").arg(table), qint64(0)));
    return map;
}

} // namespace

QString ProductDescription(const QString& text)
{
    // The cut to 100 comes first, so a marker that straddles position 100 is left half-cut. Each
    // marker shrinks to one space, so the result can be shorter than 100.
    return ReplaceCsq(WithoutCarriageReturns(LeftText(text, 100)), QStringLiteral(" "));
}

QString ProductApplication(const QString& text)
{
    // Here the marker is replaced before the cut, so its spaces count toward the 100; then '#'
    // becomes '/' and carriage returns are removed.
    return WithoutCarriageReturns(
        LeftText(ReplaceCsq(text, QStringLiteral(" ")), 100).replace(QLatin1Char('#'), QLatin1Char('/')));
}

QString ProductShortDescription(const QString& text)
{
    // Same steps as ProductDescription with an 80-character cut.
    return ReplaceCsq(WithoutCarriageReturns(LeftText(text, 80)), QStringLiteral(" "));
}

QString ProductSearchDescription(const QString& text)
{
    // Markers become '\r' before the 2000 cut; each '#' then grows into two characters, so the
    // result can exceed 2000.
    return ToAscii(LeftText(ReplaceCsq(text, QStringLiteral("\r")), 2000))
        .replace(QLatin1Char('#'), QStringLiteral("\n\r"));
}

QVariant CataloguePage(const QString& text)
{
    // Only the digits are kept, so "pág. 007" gives "007"; text with no digit gives NULL.
    QString digits = KeepDigits(text).trimmed();
    if (digits.isEmpty())
        return {};
    // Leading zeros go but one character always stays, so "000" becomes "0" and then "0000".
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // rightJustified pads without cutting, so "7" gives "0007" and "12345" stays as it is;
    // "123456" is cut to "12345".
    return LeftText(digits.rightJustified(4, QLatin1Char('0')), 5);
}

QString MonthLabel(int month)
{
    // The rankings and charts label the months in Portuguese whatever the machine's language.
    static const char* const kMonths[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                          "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
    // Month 0, 13 or any other value outside 1 to 12 gives an empty label instead of indexing past
    // the table.
    return month >= 1 && month <= 12 ? QString::fromLatin1(kMonths[month - 1]) : QString();
}

QString CompanyAddress(const QString& street, const QString& number, const QString& complement)
{
    // The street is cut to 50 before trimming, so trailing blanks inside the first 50 characters
    // do not reach the result.
    QString address = LeftText(street, 50).trimmed();
    // "Rua A", "10", "sala 2" gives "Rua A, 10 sala 2"; a blank number gives "Rua A sala 2", and
    // blank parts add nothing.
    if (!number.trimmed().isEmpty())
        address += QStringLiteral(", ") + number.trimmed();
    if (!complement.trimmed().isEmpty())
        address += QLatin1Char(' ') + complement.trimmed();
    return address;
}

const TableWrite& Produto()
{
    // The columns come out in this order: the base columns, DESCONTO01-05, DESCONTOMX01-05, the
    // remaining settings, PRECO2-7, the zero PROMOCAO2-7, then the previous prices and stock
    // flags. ESTOQUE and TEM_ESTOQUE_PADRAO both read PR_QTDPRO1.
    static const TableWrite write = Insert(
        "TB_PRODUTO",
        Concat(Concat(Concat({Txt("CODIGO", "PR_CODPRO", 20), Fn("DESCRICAO", Description, "PR_DESCRI2"),
                              KeepEmpty(Fn("APLICACAO", Application, "PR_APLICACAO")),
                              Num("ESTOQUE", "PR_QTDPRO1"), Txt("ORIGINAL", "PR_ORIGINAL", 20),
                              Val("PRECO", "PR_PRECO"), Val("PROMOCAO", "PR_PRECO3"),
                              Txt("LIBERADO", "PR_LIBERADO", 1), Txt("STATUS_PRODUTO", "PR_STATUS", 1),
                              Fn("PAGINA", Page, "PR_PAGCAT"), Txt("SIMILAR", "PR_SIMILAR", 20),
                              Txt("IMAGEM", "PR_NOME_IMAGEM", 20)},
                             Numbered("DESCONTO", "LI_DESCONTO", 1, 5, true, false)),
                      Numbered("DESCONTOMX", "LI_DESCONTOMX", 1, 5, true, false)),
               Concat({Num("EMBALAGEM", "PR_EMBALAGEM"),
                       Txt("FORNECEDOR", "FR_FANTASIA", 50),
                       Txt("IDFORNECEDOR", "FR_FORCOD", 30),
                       Trim("GRUPO", "GRU_DESGRU", 50),
                       Txt("UNIDADE", "PR_UNIPRO", 10),
                       Const("INFOESTOQUE", {}),
                       Txt("SAIRLISTA", "PR_SAIRLISTA", 1),
                       Txt("DESCONTOAV", "LI_DESCAV", 1),
                       Fn("ADICIONAL_ESTADO", TrimmedFlag, "LI_ADICIONALESTADO"),
                       Fn("TEVEENTREGA", RecentlyDelivered, "PR_DATA"),
                       Val("PESO", "PR_PESO"),
                       Dmy("DATA_LANCAMENTO", "CADASTRO"),
                       Ymd("DATA_LANCAMENTO_BUSCA", "CADASTRO"),
                       Txt("MONTADORA", "PR_MONTADORA", 100),
                       Txt("DESCONTOCLIENTE", "LI_DESCONTOCLIENTE", 1),
                       Fn("DESCRICAO_RESUMIDA", ShortDescription, "PR_DESCRI"),
                       Fn("DESCRICAO_BUSCA", SearchDescription, "PR_DESCRICAOBUSCA"),
                       Txt("ORIGEM", "PR_ORIGEM", 2),
                       Txt("CLASFISCAL", "PR_CLASFISCAL", 50),
                       Txt("EXTIPI", "PR_EXTIPI", 5),
                       Txt("CALCULA_ST", "PR_SUBTRIB", 1),
                       Val("IPI", "PR_IPI"),
                       Txt("TIPO", "PR_TIPO", 15),
                       Val("BASEICMS", "PR_REDUCAO_ICMS2"),
                       Val("BASEICMSFIS", "PR_REDUCAO_ICMS"),
                       Txt("NEGOCIADO", "PR_NEGOCIADO", 1),
                       Txt("DESCONTOMANGA", "LI_DESCONTOMANGA", 1),
                       Int("ID_INTERNO", "PR_ID"),
                       Txt("IMPRIME_FOTO", "IMPRIME_FOTO", 1),
                       Txt("ORDEM_CATALOGO", "ORDEM_CATALOGO", 15)},
                      Concat(Concat(Numbered("PRECO", "TABELA", 2, 7, false, false), NoPromotionPrices()),
                             {Val("PRECO_ANTERIOR", "PR_PRECO2"), Val("PROMOCAO_ANTERIOR", "PR_PRECO4"),
                              Int("IDTABELA", "IDTABELA"), Int("IDPROMOCAO", "IDPROMOCAO"),
                              Num("DESCONTOAVULSO", "DESCONTOAVULSO"),
                              Const("TEM_ESTOQUE_FILIAL", QStringLiteral("N")),
                              Fn("TEM_ESTOQUE_PADRAO", StockFlag, "PR_QTDPRO1")}))));
    return write;
}

const TableWrite& ProdutoExclusao()
{
    // A delete writes no columns; its only key is CODIGO, cut to 20 like the CODIGO that Produto
    // inserts, so both refer to the same product code.
    static const TableWrite write{
        QStringLiteral("TB_PRODUTO"), TableWrite::Kind::Delete, {}, {Txt("CODIGO", "PR_CODPRO", 20)}};
    return write;
}

const TableWrite& Empresa()
{
    // The numeric settings keep a missing value as NULL (not 0), so that the program reads the
    // defaults of a missing row, as the start-up does.
    static const TableWrite write =
        Insert("TB_EMPRESA", {Txt("RAZAO", "CT_FANTASIA", 200),
                              Txt("FONE", "CT_FONECTR", 30),
                              Txt("EMAIL", "CT_EMAILVENDAS", 150),
                              Txt("SMTP", "CT_SMTP", 100),
                              Txt("PORTA", "CT_NUMPORTASMTPREP", 20),
                              Txt("USUARIO", "CT_EMAILVENDAS", 100),
                              Fn("SENHA", CipheredPassword, "CT_SENHA_SMTP"),
                              Txt("AUTENTICACAO", "CT_AUTENTICASMTPREP", 1),
                              Txt("SSL", "CT_CONEXAOSEGURASMTPREP", 1),
                              Txt("USETLS", "CT_USETLS", 15),
                              Txt("TOTALIZAPEDENTREGA", "TOTALIZAPEDENTREGA", 1),
                              Fn("CONTADOR", NextCounter, {}),
                              Txt("AUTHENTICATIONTYPE", "CT_AUTHENTICATIONTYPEREP", 15),
                              Txt("METODOCONEXAOSEGURASMTP", "CT_METODOCONEXAOSEGURASMTPREP", 30),
                              Txt("MODOCONEXAOSEGURASMTP", "CT_MODOCONEXAOSEGURASMTPREP", 30),
                              Txt("SITE", "CT_SITE", 50),
                              Fn("ENDERECO", Address, "CT_ENDERE"),
                              Txt("CIDADE", "CT_CIDADE", 40),
                              Txt("ESTADO", "CT_ESTADO", 2),
                              Txt("CEP", "CT_CEP", 9),
                              Txt("DDG", "CT_0800", 15),
                              Txt("BAIRRO", "CT_BAIRRO", 40),
                              Txt("VALIDAENTRADA", "VALIDAENTRADA", 1),
                              Txt("USAADICIONALESTADO", "USAADICIONALESTADO", 1),
                              Txt("MOSTRAESTOQUEREAL", "MOSTRAESTOQUEREAL", 1),
                              Txt("DESCONTOPROMOCAO", "DESCONTOPROMOCAO", 1),
                              Val("TAMANHOCODIGOPRODUTO", "TAMANHOCODIGOPRODUTO"),
                              Val("LIMITEACESSOS", "LIMITEACESSOS"),
                              Val("DECIMAISARRED", "DECIMAISARRED"),
                              Txt("PRAZOLIVRE", "PRAZOLIVRE", 1),
                              Txt("LINKOFERTAS", "CT_LINKOFERTAS", 255),
                              Txt("VERCLIENTES", "VERCLIENTES", 1),
                              Txt("REGIME", "CT_REGIME", 40),
                              Val("LAYOUTPEDIDOS", "LAYOUTPEDIDOS")});
    return write;
}

const TableWrite& Estado()
{
    // Columns: SIGLA and DESCONTO, then eight tax families for every class, then UF_ORIGEM and
    // FILIAL; the ST_ and ST_GERAL_ columns are one-character flags.
    static const TableWrite write =
        Insert("TB_ESTADO",
               Concat(Concat({Txt("SIGLA", "CL_ESTADO", 2), Num("DESCONTO", "ES_DESCONTOADICIONAL")},
                             TaxColumns("ES_", {QStringLiteral("ST_"), QStringLiteral("ST_GERAL_"),
                                                QStringLiteral("ICMS_"), QStringLiteral("ICMS_IMP_"),
                                                QStringLiteral("ICMS_INTERNO_"), QStringLiteral("IVA_"),
                                                QStringLiteral("IVA_IMP_"), QStringLiteral("REDUCAO_ST_")})),
                      {Txt("UF_ORIGEM", "UF_ORIGEM", 2), Int("FILIAL", "FILIAL")}));
    return write;
}

const TableWrite& Protocolos()
{
    // Uses seven families: it has no ICMS_IMP_ or IVA_IMP_ but adds REDUCAO_ICMS_, and it has
    // ST_SEMPRE as a separate one-character flag.
    static const TableWrite write = Insert(
        "TB_PROTOCOLOS",
        Concat(Concat({Txt("TIPO", "PT_TIPO", 15), Txt("CLASFISCAL", "PT_CLASFISCAL", 50),
                       Txt("ORIGEM", "PT_ORIGEM", 2), Txt("EXTIPI", "PT_EXTIPI", 5), Txt("UF", "PT_UF", 2)},
                      TaxColumns("PT_",
                                 {QStringLiteral("ST_"), QStringLiteral("ST_GERAL_"), QStringLiteral("ICMS_"),
                                  QStringLiteral("ICMS_INTERNO_"), QStringLiteral("IVA_"),
                                  QStringLiteral("REDUCAO_ST_"), QStringLiteral("REDUCAO_ICMS_")})),
               {Txt("ST_SEMPRE", "PT_ST_SEMPRE", 1), Txt("UF_ORIGEM", "UF_ORIGEM", 2),
                Int("FILIAL", "FILIAL")}));
    return write;
}

const TableWrite& Prazo()
{
    static const TableWrite write =
        Insert("TB_PRAZO",
               {Int("CODIGO", "PZ_ID"), Txt("PRAZO", "PZ_PRAZO", 79), Val("VALORINICIAL", "PZ_VLRINICIAL"),
                Val("VALORFINAL", "PZ_VLRFINAL"), Txt("DESCRICAO", "PZ_DESCRICAO", 70),
                Val("VALORINICIALRETIRA", "PZ_VALORINICIALRETIRA"), Val("ACRESCIMO", "PZ_ACRESCIMO")});
    return write;
}

const TableWrite& Marcas()
{
    static const TableWrite write =
        Insert("TB_MARCAS", {Txt("FORNECEDOR", "FORNECEDOR", 50), Txt("IMAGEM", "IMAGEM", 50)});
    return write;
}

const TableWrite& Ofertas()
{
    static const TableWrite write = Insert(
        "TB_OFERTAS", {Int("ID", "MO_ID"), Txt("TITULO", "MO_TITULO", 50), Dmy("VALIDADE", "MO_VALIDADE")});
    return write;
}

const TableWrite& ItensOfertas()
{
    static const TableWrite write =
        Insert("TB_ITENS_OFERTAS", {Int("IDOFERTA", "IM_IDOFERTA"), Txt("CODPRO", "IM_CODPRO", 20),
                                    Const("QTDECOMPRADA", qint64(0))});
    return write;
}

const TableWrite& Cliente()
{
    // CNPJ and CPF split one document field by person kind. DESCONTO01-07 and DESCONTO_OS01-07 use
    // two-digit numbers on both column and field, and TEMATRASO is always a single blank.
    static const TableWrite write =
        Insert("TB_CLIENTE",
               Concat(Concat(Concat({Code("CODIGO", "CL_SEQCLI", 6),
                                     Fn("CNPJ", CompanyDocument, "CL_CGCPF", "CL_FISJUR"),
                                     Fn("CPF", PersonDocument, "CL_CGCPF", "CL_FISJUR"),
                                     Txt("RAZAO", "CL_RAZAO", 60),
                                     Txt("FANTASIA", "CL_FANTASIA", 50),
                                     Txt("CONTATO", "CL_ATENCAO", 40),
                                     Txt("ENDERECO", "CL_ENDERE", 100),
                                     Txt("BAIRRO", "CL_BAIRRO", 50),
                                     Txt("CIDADE", "CL_CIDADE", 50),
                                     Txt("ESTADO", "CL_ESTADO", 2),
                                     Txt("CEP", "CL_CEP", 9),
                                     Txt("TELEFONE1", "CL_FONE1", 30),
                                     Txt("TELEFONE2", "CL_FONECOB", 30),
                                     Txt("TELEFONE3", "CL_FAX", 30),
                                     Txt("EMAIL", "CL_EMAIL", 50),
                                     Dmy("ULTIMACOMPRA", "CL_DATULTC"),
                                     Ymd("ULTIMACOMPRABUSCA", "CL_DATULTC"),
                                     Num("VALOR", "CL_VLRULTC"),
                                     Const("TEMATRASO", QStringLiteral(" ")),
                                     Val("INSCRICAOESTADUAL", "CL_INSC_ES"),
                                     Num("TRANSPORTADORA", "CL_TRANS"),
                                     Fn("FISICAJURIDICA", PersonKind, "CL_FISJUR"),
                                     CodeName("VENDEDOR", "CL_REPRES", 5, "VD_NOMVEN", 100)},
                                    Numbered("DESCONTO", "CL_DESCONTO", 1, 7, true, true)),
                             Numbered("DESCONTO_OS", "CL_DESCONTO_OS", 1, 7, true, true)),
                      {Fn("CODFAT", BillingCode, "CL_CODFAT"), Txt("CONCEITO", "CL_TIPO", 1),
                       Txt("EMAIL_VENDEDOR", "VD_EMAIL", 100), Txt("REGIME", "CL_REGIME", 30),
                       Txt("CLASSE", "CL_CLASSE", 30), Txt("CALCULAST", "OP_SUBTRIB", 1),
                       Num("LIMITE", "LIMITE_CREDITO"), Txt("CALCULA_IMPOSTO", "CALCULA_IMPOSTO", 1),
                       Fn("NUMERO_TABELA", PriceTable, "NUMERO_TABELA"), Txt("CODCID", "CD_CODCID", 10)}));
    return write;
}

const TableWrite& Transportadora()
{
    static const TableWrite write =
        Insert("TB_TRANSPORTADORA", {Num("CODIGO", "TR_CODTRAN"), Txt("RAZAO", "TR_NOMTRAN", 30),
                                     Optional(Val("FILIAL", "ID_FILIAL"))});
    return write;
}

const TableWrite& DocumentosAbertos()
{
    static const TableWrite write = Insert(
        "TB_DOCUMENTOS_ABERTOS",
        {Fn("NUMERO", DocumentNumber, "CR_NUMDOC", "CR_DESDOB"), Dmy("EMISSAO", "CR_DATEMI"),
         Dmy("VENCIMENTO", "CR_DATVEN"), Ymd("VENCIMENTOBUSCA", "CR_DATVEN"), Val("VALOR", "CR_VLRDOC"),
         CodeName("VENDEDOR", "CR_CODVEN", 5, "VD_NOMVEN", 100), Code("CODIGOCLIENTE", "CR_CODCLI", 6),
         Txt("ATRASADO", "ATRASADO", 1), Num("CONTROLE", "CR_CONTROLE")});
    return write;
}

const TableWrite& DescontoAv()
{
    static const TableWrite write =
        Insert("TB_DESCONTO_AV",
               {Num("CODIGO", "DE_ID"), Txt("DESCRICAO", "DE_DESCRICAO", 30), Val("DESCONTO", "DE_DESCONTO"),
                Txt("PRAZO", "DE_PRAZO", 40), Val("VALOR", "DE_VALOR")});
    return write;
}

const TableWrite& ConvClienteProd()
{
    static const TableWrite write =
        Insert("TB_CONVCLIENTEPROD", {Val("IDCLIENTE", "IDCLIENTE"), Txt("CODPROD", "CODPROD", 20),
                                      Txt("CODPRODCLIN", "CODCLINPROD", 20)});
    return write;
}

const TableWrite& Concorrentes()
{
    static const TableWrite write =
        Insert("TB_CONCORRENTES",
               {Num("CODIGO", "CO_CODCON"), Txt("RAZAO", "CO_NOME", 30), Txt("MOSTRAR", "CO_MOSTRAR", 1)});
    return write;
}

const TableWrite& ItensConcorrentes()
{
    static const TableWrite write =
        Insert("TB_ITENS_CONCORRENTES",
               {Num("CODIGOCONCORRENTE", "IC_CODCON"), Txt("CODIGOPRODUTO", "IC_CODPRO", 20),
                Val("CODIGO_PRO_CONCORRENTE", "IC_CODPROCON"), Val("DESCRICAO", "IC_DESCRICAO"),
                Txt("MOSTRAR", "IC_MOSTRAR", 1)});
    return write;
}

const TableWrite& FornecedorProduto()
{
    static const TableWrite write =
        Insert("TB_FORNECEDOR_PRODUTO",
               {Txt("FORNECEDOR", "FR_FANTASIA", 50), Txt("CODIGOFORNECEDOR", "FR_FORCOD", 30),
                Txt("PREFERENCIAL", "FR_PREF", 1), Txt("CODIGOPRODUTO", "FR_CODPRO", 20)});
    return write;
}

const TableWrite& HistoricoPedidos()
{
    // FATURADO goes through DateOrText because the billing field of an order may hold a word
    // instead of a date.
    static const TableWrite write =
        Insert("TB_HISTORICO_PEDIDOS",
               {Code("NUMERO", "PD_NUMPED", 6), Dmy("DATA_HISTORICO", "PD_DATPED"),
                Fn("FATURADO", DateOrText, "PD_FATURAM"), Val("VALOR", "PD_VLRTOT"),
                Txt("STATUS_HISTORICO", "PD_STATUS", 20), Dmy("CREDITO", "PD_CREDITO"),
                Dmy("DIGITADO", "PD_DATADIG"), CodeName("VENDEDOR", "PD_CODVEN", 5, "VD_NOMVEN", 100),
                Code("CODIGOCLIENTE", "PD_CODCLI", 6)});
    return write;
}

const TableWrite& Vendas()
{
    // MES, MESNOME, DATA_VENDA and DATA_BUSCA all come from the billing date; an invalid date
    // leaves MES and MESNOME NULL, and VALOR adds the two invoice values.
    static const TableWrite write = Insert(
        "TB_VENDAS",
        {CodeName("CLIENTE", "PD_CODCLI", 6, "CL_RAZAO", 100), Fn("VALOR", SaleValue, "PD_VLRNF", "PD_VLROS"),
         Fn("MES", SaleMonth, "PD_FATURAM"), Fn("MESNOME", SaleMonthLabel, "PD_FATURAM"),
         CodeName("VENDEDOR", "PD_CODVEN", 5, "VD_NOMVEN", 100), Code("PEDIDO", "PD_NUMPED", 6),
         Dmy("DATA_VENDA", "PD_FATURAM"), Ymd("DATA_BUSCA", "PD_FATURAM")});
    return write;
}

const TableWrite& CodigosFaturamento()
{
    static const TableWrite write =
        Insert("TB_CODIGOS_FATURAMENTO", {Txt("CODIGO", "CF_CODFAT", 5), Val("VALOR", "VALOR")});
    return write;
}

const TableWrite& Avisos()
{
    static const TableWrite write = Insert("TB_AVISO", {Txt("AVISO", "AVISOREP", 100)});
    return write;
}

const TableWrite& ComunicacaoEnviada()
{
    // Only marks existing rows: STATUS is set to "E" and the send date and time are written on the
    // row whose ID matches.
    static const TableWrite write{QStringLiteral("TB_COMUNICACAO"),
                                  TableWrite::Kind::Update,
                                  {Val("IDINTERNO", "IDINTERNO"), Const("STATUS", QStringLiteral("E")),
                                   Txt("DATA_ENVIO", "DATA_ENVIO", 10), Txt("HORA_ENVIO", "HORA_ENVIO", 5)},
                                  {Int("ID", "ID")}};
    return write;
}

const TableWrite& Respostas()
{
    // Answers are inserted as new rows of the same table with TIPO "RETORNO" and STATUS "A".
    static const TableWrite write =
        Insert("TB_COMUNICACAO",
               {Val("IDINTERNO", "IDINTERNO"), Const("TIPO", QStringLiteral("RETORNO")),
                Txt("DATA", "DATA", 10), Txt("HORA", "HORA", 8), Txt("DATABUSCA", "DATABUSCA", 8),
                Txt("DATA_ENVIO", "DATA_ENVIO", 10), Txt("HORA_ENVIO", "HORA_ENVIO", 5),
                Txt("ASSUNTO", "ASSUNTO", 50), Txt("OBSERVACOES", "OBSERVACOES", 255),
                Txt("USUARIO_RETORNO", "USUARIO_RETORNO", 50), Const("STATUS", QStringLiteral("A"))});
    return write;
}

const TableWrite& CodigoOriginal()
{
    static const TableWrite write =
        Insert("TB_CODIGO_ORIGINAL", {Txt("CODIGO", "OR_CODPRO", 20), Txt("ORIGINAL", "OR_ORIGINAL", 30)});
    return write;
}

const TableWrite& PrecosPromocao()
{
    // Rewrites the promotion prices of an existing product by CODIGO: PROMOCAO from PRECO,
    // PROMOCAO2-7 from PRECO2-7, and DESCONTOAV reset to "N". Produto sets PROMOCAO2-7 to 0 on
    // insert, so new products start without a promotion.
    static const TableWrite write{
        QStringLiteral("TB_PRODUTO"),
        TableWrite::Kind::Update,
        Concat(Concat({Val("PROMOCAO", "PRECO")}, Numbered("PROMOCAO", "PRECO", 2, 7, false, false)),
               {Const("DESCONTOAV", QStringLiteral("N"))}),
        {Txt("CODIGO", "CODPRO", 20)}};
    return write;
}

const TableWrite& Estoque()
{
    // Rewrites ESTOQUE alone; no other product column, TEM_ESTOQUE_PADRAO included, is touched by
    // this update.
    static const TableWrite write{QStringLiteral("TB_PRODUTO"),
                                  TableWrite::Kind::Update,
                                  {Val("ESTOQUE", "PR_QTDPRO1")},
                                  {Txt("CODIGO", "PR_CODPRO", 20)}};
    return write;
}

const TableWrite& UltimasVendas()
{
    static const TableWrite write =
        Insert("TB_ULTIMASVENDAS",
               {CodeOrNull("CLIENTE", "CLIENTE", 6), CodeOrNull("PEDIDO", "PEDIDO", 6),
                Txt("PRODUTO", "CODIGO", 20), Val("QUANTIDADE", "QTDE_PED"), Val("VALOR", "VALOR"),
                Dmy("DATA_VENDA", "DATA_COMPRA"), Ymd("DATA_BUSCA", "DATA_COMPRA")});
    return write;
}

const TableWrite& Negociado()
{
    static const TableWrite write =
        Insert("TB_NEGOCIADO", {Code("CLIENTE", "CODCLI", 6), Txt("PRODUTO", "CODPRO", 20),
                                Val("VALOR", "PCONEG"), Val("VALOR_OS", "PCONEG2")});
    return write;
}

const TableWrite& Componentes()
{
    // Kit and component codes are product codes: 20 characters, as everywhere else.
    static const TableWrite write =
        Insert("TB_COMPONENTES", {Txt("CODIGO_KIT", "CODIGO_KIT", 20),
                                  Txt("CODIGO_COMPONENTE", "CODIGO_COMPONENTE", 20), Num("QTDE", "QTDE")});
    return write;
}

const TableWrite& Fretes()
{
    static const TableWrite write =
        Insert("TB_FRETES",
               {RowNo("CODIGO"), Val("TRANSPORTADORA", "TRANSPORTADORA"), Txt("CIDADE", "CIDADE", 10),
                Val("VALORFRETE", "VALORFRETE"), Val("VALORMINIMO", "VALORMINIMO"), Txt("UF", "UF", 2)});
    return write;
}

std::vector<const TableWrite*> All()
{
    // There are 30 entries, one per accessor above. The pointers refer to function-local statics,
    // so they stay valid for the whole run. A new accessor must also be added here, or checks over
    // all mappings will not see it.
    return {&Produto(),
            &ProdutoExclusao(),
            &Empresa(),
            &Estado(),
            &Prazo(),
            &Marcas(),
            &Ofertas(),
            &ItensOfertas(),
            &Cliente(),
            &Transportadora(),
            &DocumentosAbertos(),
            &DescontoAv(),
            &ConvClienteProd(),
            &Concorrentes(),
            &ItensConcorrentes(),
            &FornecedorProduto(),
            &HistoricoPedidos(),
            &Vendas(),
            &CodigosFaturamento(),
            &Avisos(),
            &ComunicacaoEnviada(),
            &Respostas(),
            &CodigoOriginal(),
            &PrecosPromocao(),
            &Estoque(),
            &UltimasVendas(),
            &Protocolos(),
            &Negociado(),
            &Componentes(),
            &Fretes()};
}

} // namespace datasync::tables
