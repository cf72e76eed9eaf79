/*
 * Fills an empty sales database with a demo data set for one scale factor: the company, its
 * sellers, the state and protocol tax tables, payment terms and freight, a product catalogue with
 * prices and promotions, customers, their orders with open titles, and a few agenda entries. Every
 * table is written through Inserter, a prepared INSERT whose values are bound to the columns in
 * list order. The seeding steps share a SeedContext that holds the random generator and the codes,
 * prices and assignments that later steps look up, so SeedDemoData must run them in its fixed
 * order inside one transaction. Row counts grow with the scale: 2000 products, 300 customers and
 * one extra seller per unit.
 */
#include "DemoSeed.h"

#include "DemoDocuments.h"
#include "DemoTables.h"
#include "server/DownloadFields.h"
#include "store/Database.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <cmath>
#include <vector>

namespace salesserver {

namespace {

// Prepared INSERT of a fixed column list; values are bound in column order.
class Inserter
{
public:
    // Builds one statement per table and reuses it for every row. Each column name becomes both a
    // column and a named placeholder, so columns {"ID","NOME"} on table T give "INSERT INTO T
    // (ID,NOME) VALUES (:ID,:NOME)". Table and column names are pasted into the SQL text as they
    // are.
    Inserter(store::Database& db, const QString& table, const QStringList& columns) : m_columns(columns)
    {
        QStringList names;
        for (const QString& c : columns)
            names << QLatin1Char(':') + c;
        m_statement =
            db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columns.join(QLatin1Char(',')), names.join(QLatin1Char(','))));
    }

    // Value i goes to column i. A shorter list binds null to the remaining columns and extra
    // values are ignored, so a row that drifts out of step with its column list writes into the
    // wrong columns instead of failing.
    void insert(const QVariantList& values)
    {
        for (int i = 0; i < m_columns.size(); ++i)
            m_statement.bind(QLatin1Char(':') + m_columns[i], i < values.size() ? values[i] : QVariant());
        m_statement.execute();
    }

private:
    // The order the caller's values must follow.
    QStringList m_columns;
    store::Statement m_statement;
};

// Rounds to cents: 10.456 becomes 1045.6, rounds to 1046, and 10.46 is returned. Every derived
// price and total passes through here so stored money has at most two decimals.
double money(double value)
{
    return std::round(value * 100.0) / 100.0;
}

QString isoDate(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

// Date and time with seconds but no zone suffix and no milliseconds, the form the orders, agenda
// and company rollover use.
QString isoMoment(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

using StateInfo = DemoTables::State;
using Category = DemoTables::Category;
using Vehicle = DemoTables::Vehicle;

// The 27 states, in alphabetical order.
const std::vector<StateInfo>& States()
{
    return DemoTables::Get().states;
}

// States with a substitution agreement for vehicle parts with the company's state (SP).
bool HasPartsAgreement(const QString& uf)
{
    return DemoTables::Get().partsAgreement.contains(uf);
}

const std::vector<Category>& Categories()
{
    return DemoTables::Get().categories;
}

const std::vector<Vehicle>& Vehicles()
{
    return DemoTables::Get().vehicles;
}

const QStringList& Brands()
{
    return DemoTables::Get().brands;
}

const QStringList& FirstNames()
{
    return DemoTables::Get().firstNames;
}

const QStringList& Surnames()
{
    return DemoTables::Get().surnames;
}

// First name plus two surnames drawn independently, so the two surnames can be the same.
QString PersonName(DemoRandom& r)
{
    return r.pick(FirstNames()) + QLatin1Char(' ') + r.pick(Surnames()) + QLatin1Char(' ') +
           r.pick(Surnames());
}

// Mobile numbers get a 9 and eight random digits; landlines get a first digit from 2 to 4 and
// seven more; both follow the area code in parentheses.
QString Phone(DemoRandom& r, const QString& ddd, bool mobile)
{
    return mobile
               ? QStringLiteral("(%1) 9%2-%3").arg(ddd, r.digits(4), r.digits(4))
               : QStringLiteral("(%1) %2%3-%4").arg(ddd).arg(r.between(2, 4)).arg(r.digits(3), r.digits(4));
}

// The NFD decomposition splits an accented letter into its base letter and a combining mark, which
// the ASCII letter-or-digit filter then drops along with spaces: "AUTO PEÇAS SILVA" gives
// "autopecassilva". Capped at 20 characters; used as a customer's e-mail domain.
QString Slug(const QString& text)
{
    QString out;
    for (QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += c.toLower();
    return out.left(20);
}

// Holds what one seeding step produces for the later ones. The product vectors share one index
// (catalogue position), and the customer vectors are indexed by customer code minus one.
struct SeedContext
{
    // The generator's seed depends only on the scale; "today" is taken from the given moment, so
    // every relative date is counted from it.
    SeedContext(store::Database& database, int seedScale, const QDateTime& moment)
        : db(database), random(0x5EED0000ULL + std::uint64_t(seedScale)), now(moment), today(moment.date()),
          scale(seedScale)
    {
    }

    store::Database& db;
    DemoRandom random;
    QDateTime now;
    QDate today;
    int scale;
    // Set by SeedSellers; SeedCustomers needs it to spread customers over sellers.
    int sellerCount = 0;
    // Parallel with productPrices and productCategory: entry n describes product code 100001 + n.
    std::vector<QString> productCodes;
    std::vector<double> productPrices;
    std::vector<int> productCategory;
    // Parallel with customerSeller; their size is the customer count that SeedOrdersAndTitles and
    // the summary use.
    std::vector<QString> customerState;
    std::vector<int> customerSeller;
    QStringList cityCodes; // index = state index * 2 + city
    // Set by SeedTermsAndFreight; customers pick a carrier from 1 to this count.
    int carrierCount = 0;
};

// Writes the single EMPRESA row, ID 1, holding the company's contact, mail and program settings.
void SeedCompany(SeedContext& c)
{
    Inserter company(c.db, QStringLiteral("EMPRESA"),
                     {"ID",
                      "CT_FANTASIA",
                      "CT_FONECTR",
                      "CT_EMAILVENDAS",
                      "CT_SMTP",
                      "CT_NUMPORTASMTPREP",
                      "CT_SENHA_SMTP",
                      "CT_AUTENTICASMTPREP",
                      "CT_CONEXAOSEGURASMTPREP",
                      "CT_USETLS",
                      "TOTALIZAPEDENTREGA",
                      "CT_AUTHENTICATIONTYPEREP",
                      "CT_METODOCONEXAOSEGURASMTPREP",
                      "CT_MODOCONEXAOSEGURASMTPREP",
                      "CT_SITE",
                      "CT_ENDERE",
                      "CT_NUMEND",
                      "CT_COMPLEMENTO",
                      "CT_CIDADE",
                      "CT_ESTADO",
                      "CT_CEP",
                      "CT_0800",
                      "CT_BAIRRO",
                      "VALIDAENTRADA",
                      "USAADICIONALESTADO",
                      "MOSTRAESTOQUEREAL",
                      "DESCONTOPROMOCAO",
                      "TAMANHOCODIGOPRODUTO",
                      "LIMITEACESSOS",
                      "DECIMAISARRED",
                      "PRAZOLIVRE",
                      "CT_LINKOFERTAS",
                      "VERCLIENTES",
                      "CT_REGIME",
                      "LAYOUTPEDIDOS",
                      "VERSAO",
                      "CT_MSG_VENDAS",
                      "DATA_VIRADA_LISTA",
                      "SEMENTE"});
    // The price-list rollover lies before the demo's product marks, so a fresh synchronisation is current.
    const QDateTime rollover(c.today.addDays(-40), QTime(6, 0), Qt::UTC);
    // Values follow the column list one for one; SEMENTE records "demo:" plus the scale, e.g.
    // "demo:1".
    company.insert({1,
                    "NORVEX DISTRIBUIDORA DE AUTOPEÇAS",
                    "(19) 3201-4500",
                    "vendas@norvex.com.br",
                    "smtp.norvex.com.br",
                    "587",
                    "demo-smtp",
                    "S",
                    "S",
                    "TLS",
                    "N",
                    "satDefault",
                    "STARTTLS",
                    "EXPLICITO",
                    "www.norvex.com.br",
                    "AVENIDA DAS INDÚSTRIAS",
                    "1500",
                    "GALPÃO 3",
                    "CAMPINAS",
                    "SP",
                    "13050-000",
                    "0800 770 4500",
                    "DISTRITO INDUSTRIAL",
                    "N",
                    "S",
                    "S",
                    "N",
                    20,
                    15,
                    2,
                    "S",
                    "https://www.norvex.com.br/ofertas",
                    "N",
                    "NORMAL",
                    0,
                    "1.01.030",
                    "Boas vendas! Confira as ofertas da semana.",
                    isoMoment(rollover),
                    QStringLiteral("demo:%1").arg(c.scale)});
}

// Seller 1 is a fixed demo login; codes 2 to sellerCount - 1 get random names and the login VEND
// plus the code; the last code is the supervisor. Scale 1 gives six sellers, code 6 being
// SUPERVISOR.
void SeedSellers(SeedContext& c)
{
    c.sellerCount = 5 + c.scale;
    Inserter seller(c.db, QStringLiteral("VENDEDOR"),
                    {"VD_CODVEN", "VD_NOMVEN", "VD_EMAIL", "LOGIN", "SENHA", "SUPERVISOR", "ESTADO",
                     "APAGA_INF_NOTEBOOK", "DESCONTO01", "DESCONTO02", "DESCONTO03", "DESCONTO04",
                     "DESCONTO05", "DESCONTO06", "DESCONTO07", "CODFAT"});
    seller.insert({1, "VENDEDOR DEMONSTRAÇÃO", "demo@norvex.com.br", "DEMO", "1234", "N", "SP", "N", 0, 0, 0,
                   0, 0, 0, 0, "10000"});
    for (int code = 2; code <= c.sellerCount; ++code) {
        const bool supervisor = code == c.sellerCount;
        const QString name = supervisor ? QStringLiteral("SUPERVISOR DE VENDAS") : PersonName(c.random);
        const QString login = supervisor ? QStringLiteral("SUPERVISOR") : QStringLiteral("VEND%1").arg(code);
        // Each seller's state is drawn by index among the 27 states; the password and billing code
        // are shared by all.
        seller.insert({code, name, QStringLiteral("vendedor%1@norvex.com.br").arg(code), login, "1234",
                       supervisor ? "S" : "N", States()[size_t(c.random.below(27))].uf, "N", 0, 0, 0, 0, 0, 0,
                       0, "10000"});
    }
}

// Builds the ESTADO and PROTOCOLO column lists from a fixed prefix list repeated for each tax
// class suffix, then appends values for each class in exactly that prefix order.
void SeedTaxTables(SeedContext& c)
{
    const QStringList classes = TaxClassSuffixes();
    QStringList stateColumns{"CL_ESTADO", "ES_DESCONTOADICIONAL"};
    for (const QString& cls : classes)
        for (const char* p : {"ES_ST_", "ES_ST_GERAL_", "ES_ICMS_", "ES_ICMS_IMP_", "ES_ICMS_INTERNO_",
                              "ES_IVA_", "ES_IVA_IMP_", "ES_REDUCAO_ST_"})
            stateColumns << QLatin1String(p) + cls;
    stateColumns << "UF_ORIGEM"
                 << "FILIAL";
    Inserter state(c.db, QStringLiteral("ESTADO"), stateColumns);
    for (const StateInfo& s : States()) {
        const QString uf = s.uf;
        const bool home = uf == QLatin1String("SP");
        // ICMS is 18 for SP, 12 for southern states and 7 elsewhere; the additional discount in
        // the second column is 0 in the south and 2 elsewhere.
        const double icms = home ? 18 : (s.south ? 12 : 7);
        QVariantList row{uf, s.south ? 0.0 : 2.0};
        for (const QString& cls : classes) {
            const bool person = cls == QLatin1String("FISICA");
            // Substitution applies only in agreement states and never to the FISICA class. Its
            // margin depends on the region and the imported margin is 12 points higher: a southern
            // agreement state gets 50.30 and 62.30.
            const bool st = HasPartsAgreement(uf) && !person;
            const double margin = st ? (home ? 36.56 : (s.south ? 50.30 : 71.78)) : 0;
            // Eight values in prefix order: ST flag, general ST "N", ICMS, imported ICMS 4, the
            // state's internal rate, margin, imported margin, ST reduction 0.
            row << (st ? "S" : "N") << "N" << icms << 4.0 << s.internalRate << margin
                << (st ? margin + 12 : 0.0) << 0.0;
        }
        row << "SP" << 1;
        state.insert(row);
    }

    QStringList protocolColumns{"PT_TIPO", "PT_CLASFISCAL", "PT_ORIGEM", "PT_EXTIPI", "PT_UF"};
    for (const QString& cls : classes)
        for (const char* p : {"PT_ST_", "PT_ST_GERAL_", "PT_ICMS_", "PT_ICMS_INTERNO_", "PT_IVA_",
                              "PT_REDUCAO_ST_", "PT_REDUCAO_ICMS_"})
            protocolColumns << QLatin1String(p) + cls;
    protocolColumns << "PT_ST_SEMPRE"
                    << "UF_ORIGEM"
                    << "FILIAL";
    Inserter protocol(c.db, QStringLiteral("PROTOCOLO"), protocolColumns);
    // Protocol rows for the wholesale key of a few classifications in the agreement states.
    QStringList ncms;
    for (const Category& cat : Categories())
        if (cat.st && !ncms.contains(cat.ncm))
            ncms << cat.ncm;
    // At most 8 classifications, 3 states and 3 origins, so up to 72 rows. Origins 1 and 2 count
    // as imported and get 4 ICMS instead of 12.
    for (const QString& uf : {QStringLiteral("MG"), QStringLiteral("PR"), QStringLiteral("RS")})
        for (const QString& ncm : ncms.mid(0, 8))
            for (const char* origin : {"0", "1", "2"}) {
                QVariantList row{"AUTOPECAS", ncm, origin, "", uf};
                const bool imported = QLatin1String(origin) != QLatin1String("0");
                for (const QString& cls : classes) {
                    const bool person = cls == QLatin1String("FISICA");
                    // Seven values in the PT prefix order; the FISICA class gets no substitution
                    // and no margin, the others a 56 margin.
                    row << (person ? "N" : "S") << "N" << (imported ? 4.0 : 12.0) << 18.0
                        << (person ? 0.0 : 56.0) << 0.0 << 0.0;
                }
                row << "N"
                    << "SP" << 1;
                protocol.insert(row);
            }
}

// Reads c.cityCodes, so MakeCityCodes must have run first.
void SeedTermsAndFreight(SeedContext& c)
{
    Inserter term(c.db, QStringLiteral("PRAZO"),
                  {"PZ_ID", "PZ_PRAZO", "PZ_VLRINICIAL", "PZ_VLRFINAL", "PZ_DESCRICAO",
                   "PZ_VALORINICIALRETIRA", "PZ_ACRESCIMO"});
    // Each term has a minimum order value, a lower minimum for pickup in PZ_VALORINICIALRETIRA and
    // a surcharge that grows with the length of the term.
    term.insert({1, "28", 0, 999999, "28 DIAS", 0, 0});
    term.insert({2, "28/42", 300, 999999, "28/42 DIAS", 200, 0});
    term.insert({3, "28/42/56", 600, 999999, "28/42/56 DIAS", 400, 1.5});
    term.insert({4, "30/60/90", 1000, 999999, "30/60/90 DIAS", 800, 2.5});
    term.insert({5, "30/60/90/120", 2500, 999999, "30/60/90/120 DIAS", 2000, 3.5});

    Inserter cash(c.db, QStringLiteral("DESCONTO_AV"),
                  {"DE_ID", "DE_DESCRICAO", "DE_DESCONTO", "DE_PRAZO", "DE_VALOR"});
    cash.insert({1, "À VISTA DEPÓSITO", 3.0, "À VISTA", 0});
    cash.insert({2, "ANTECIPADO 7 DIAS", 2.0, "7 DIAS", 300});
    cash.insert({3, "À VISTA PIX ACIMA DE 500", 4.0, "À VISTA", 500});

    // The fifth carrier gets no freight rows, because the freight loop only covers carriers 1 to
    // 4.
    const QStringList carriers{"TRANSPORTADORA RÁPIDO SUL", "EXPRESSO BANDEIRANTES", "TRANSLOG CERRADO",
                               "RODONORTE CARGAS", "RETIRA NO BALCÃO"};
    c.carrierCount = int(carriers.size());
    Inserter carrier(c.db, QStringLiteral("TRANSPORTADORA"), {"TR_CODTRAN", "TR_NOMTRAN", "ID_FILIAL"});
    for (int i = 0; i < carriers.size(); ++i)
        carrier.insert({i + 1, carriers[i], 1});

    Inserter freight(c.db, QStringLiteral("FRETE"),
                     {"TRANSPORTADORA", "CIDADE", "VALORFRETE", "VALORMINIMO", "UF"});
    for (int s = 0; s < int(States().size()); ++s)
        for (int city = 0; city < 2; ++city)
            for (int t = 1; t <= 4; ++t) {
                // A flat rate of 25 in the south or 45 elsewhere, plus 5 per carrier number:
                // carrier 2 in a southern state charges 35.
                const double base = States()[size_t(s)].south ? 25 : 45;
                freight.insert({t, c.cityCodes[s * 2 + city], base + 5 * t, 0, States()[size_t(s)].uf});
                // A second row for the same carrier and city with no charge from an order of 1500
                // upward.
                freight.insert(
                    {t, c.cityCodes[s * 2 + city], 0, 1500, States()[size_t(s)].uf}); // free above 1 500
            }

    // "10000" is the billing code given to every seller and to most customers.
    Inserter billing(c.db, QStringLiteral("CODIGO_FAT"), {"CF_CODFAT", "VALOR"});
    billing.insert({"10000", 0});
    billing.insert({"20000", 50});
    billing.insert({"30000", 100});

    // The first two notices have a null seller; the third is addressed to seller 1 only.
    Inserter notice(c.db, QStringLiteral("AVISO"), {"AVISOREP", "VENDEDOR"});
    notice.insert({"Nova tabela de preços em vigor a partir do dia 1º.", QVariant()});
    notice.insert({"Pedidos acima de R$ 1.500,00 com frete grátis para as capitais.", QVariant()});
    notice.insert({"Reunião de vendas na sexta-feira às 8h.", 1});
}

// Draws every product from a category, a vehicle and a brand, and stores its code, price and
// category in the context for the customer and order steps; then writes brands, competitors,
// offers, kits and picture-archive ranges that refer to those codes.
void SeedCatalogue(SeedContext& c)
{
    const int count = 2000 * c.scale;
    QStringList columns{"PR_ID",
                        "PR_CODPRO",
                        "PR_DESCRI",
                        "PR_DESCRI2",
                        "PR_APLICACAO",
                        "PR_QTDPRO1",
                        "PR_ORIGINAL",
                        "PR_PRECO",
                        "PR_PRECO3",
                        "PR_LIBERADO",
                        "PR_STATUS",
                        "PR_PAGCAT",
                        "PR_SIMILAR",
                        "PR_NOME_IMAGEM",
                        "LI_DESCONTO1",
                        "LI_DESCONTO2",
                        "LI_DESCONTO3",
                        "LI_DESCONTO4",
                        "LI_DESCONTO5",
                        "LI_DESCONTOMX1",
                        "LI_DESCONTOMX2",
                        "LI_DESCONTOMX3",
                        "LI_DESCONTOMX4",
                        "LI_DESCONTOMX5",
                        "PR_EMBALAGEM",
                        "FR_FANTASIA",
                        "FR_FORCOD",
                        "GRU_DESGRU",
                        "PR_UNIPRO",
                        "PR_SAIRLISTA",
                        "LI_DESCAV",
                        "LI_ADICIONALESTADO",
                        "PR_DATA",
                        "PR_PESO",
                        "CADASTRO",
                        "PR_MONTADORA",
                        "LI_DESCONTOCLIENTE",
                        "PR_DESCRICAOBUSCA",
                        "PR_ORIGEM",
                        "PR_CLASFISCAL",
                        "PR_EXTIPI",
                        "PR_SUBTRIB",
                        "PR_IPI",
                        "PR_TIPO",
                        "PR_REDUCAO_ICMS2",
                        "PR_REDUCAO_ICMS",
                        "PR_NEGOCIADO",
                        "LI_DESCONTOMANGA",
                        "IMPRIME_FOTO",
                        "ORDEM_CATALOGO",
                        "TABELA2",
                        "TABELA3",
                        "TABELA4",
                        "TABELA5",
                        "TABELA6",
                        "TABELA7",
                        "PR_PRECO2",
                        "PR_PRECO4",
                        "IDTABELA",
                        "IDPROMOCAO",
                        "DESCONTOAVULSO",
                        "ALTERACAO"};
    Inserter product(c.db, QStringLiteral("PRODUTO"), columns);
    Inserter promotion(c.db, QStringLiteral("PROMOCAO"),
                       {"CODPRO", "PRECO", "PRECO2", "PRECO3", "PRECO4", "PRECO5", "PRECO6", "PRECO7"});
    Inserter original(c.db, QStringLiteral("CODIGO_ORIGINAL"), {"OR_CODPRO", "OR_ORIGINAL"});
    Inserter supplier(c.db, QStringLiteral("FORNECEDOR_PRODUTO"),
                      {"FR_FANTASIA", "FR_FORCOD", "FR_PREF", "FR_CODPRO"});
    const double tableFactors[6] = {1.03, 1.05, 1.08, 0.97, 0.95, 1.10};
    // Milliseconds since the epoch of 08:00 UTC thirty days back, stored in ALTERACAO of every
    // product, later than the company's price-list rollover.
    const qint64 seededAt = QDateTime(c.today.addDays(-30), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();

    for (int i = 0; i < count; ++i) {
        DemoRandom& r = c.random;
        const int catIndex = r.below(int(Categories().size()));
        const Category& cat = Categories()[size_t(catIndex)];
        const int vehicleIndex = r.below(int(Vehicles().size()));
        const Vehicle& vehicle = Vehicles()[size_t(vehicleIndex)];
        const QString brand = r.pick(Brands());
        // Codes are sequential, so PR_ID i + 1 has code 100001 + i and no two products share one.
        const QString code = QString::number(100001 + i);
        const QString description =
            QStringLiteral("%1 %2 %3").arg(cat.description, cat.variants[r.below(3)], brand);
        const QString application = vehicle.application;
        // The search summary joins description and application, swaps "#" for "/" and keeps 80
        // characters.
        const QString summary = QString(description + QLatin1Char(' ') + application)
                                    .replace(QLatin1Char('#'), QLatin1Char('/'))
                                    .left(80);
        // One letter followed by nine digits, drawn as three plus six.
        const QString originalCode =
            QStringLiteral("%1%2%3").arg(QChar(u'A' + r.below(26))).arg(r.digits(3)).arg(r.digits(6));
        // Between 70% and 160% of the category's base price, rounded to cents.
        const double price = money(cat.price * r.real(0.7, 1.6));
        const bool launch = r.chance(5);
        // Launches were created 1 to 60 days ago and carry status "L"; the rest are 90 to 1800
        // days old.
        const QDate created =
            launch ? c.today.addDays(-r.between(1, 60)) : c.today.addDays(-r.between(90, 1800));
        const bool onPromotion = r.chance(8);
        const double promoPrice = onPromotion ? money(price * 0.85) : 0.0;
        const int stockBand = r.below(10);
        // A stock band of 0 or 1 gives no stock, 2 or 3 gives 1 to 5 units, 4 to 7 gives 6 to 50
        // and 8 or 9 gives 51 to 500.
        const double stock = stockBand < 2   ? 0
                             : stockBand < 4 ? r.between(1, 5)
                             : stockBand < 8 ? r.between(6, 50)
                                             : r.between(51, 500);
        const bool hasDiscount = r.chance(40);
        // In 30% of products the catalogue page is set, half of them as "p" plus a number plus
        // "a", e.g. "p12a", the others as the bare number.
        const QString pageText = r.chance(30) ? (r.chance(50) ? QStringLiteral("p%1a").arg(r.between(1, 350))
                                                              : QString::number(r.between(1, 350)))
                                              : QString();
        const QString origin = r.chance(80) ? QStringLiteral("0") : QString::number(r.between(1, 2));
        // Products of the same category and vehicle share this code: category 3 with vehicle 12
        // gives "S00312".
        const QString similar =
            QStringLiteral("S%1").arg(catIndex * 100 + vehicleIndex, 5, 10, QLatin1Char('0'));
        const QString supplierCode = brand.left(3) + QLatin1Char('-') + r.digits(5);
        // The first fourteen columns; only every fourth product names a picture, whose name is its
        // own code.
        QVariantList row{i + 1,
                         code,
                         summary,
                         description,
                         application,
                         stock,
                         originalCode,
                         price,
                         promoPrice,
                         r.chance(97) ? "S" : "N",
                         launch ? "L" : (r.chance(3) ? "F" : "N"),
                         pageText,
                         similar,
                         i % 4 == 0 ? QVariant(code) : QVariant()};
        // Five LI_DESCONTO values, then the five LI_DESCONTOMX maxima.
        row << (hasDiscount ? 5.0 : 0.0) << (hasDiscount ? 3.0 : 0.0) << 0.0 << 0.0 << 0.0;
        row << (hasDiscount ? 10.0 : 5.0) << (hasDiscount ? 5.0 : 0.0) << 3.0 << 0.0 << 0.0;
        // Continues the column order from PR_EMBALAGEM through ORDEM_CATALOGO; IMPRIME_FOTO marks
        // the same products that have a picture, and the catalogue order is the group's first six
        // characters, a dash and the code.
        row << cat.package << brand << supplierCode << cat.group << cat.unit << (r.chance(90) ? "S" : "N")
            << (r.chance(85) ? "S" : "N") << (r.chance(70) ? "S" : "N")
            << (r.chance(30) ? QVariant(isoDate(c.today.addDays(-r.between(1, 30)))) : QVariant())
            << money(cat.weight * r.real(0.8, 1.2)) << isoDate(created) << vehicle.maker
            << (r.chance(80) ? "S" : "N")
            << QStringLiteral("%1 %2 %3").arg(description, application, originalCode) << origin << cat.ncm
            << "" << (cat.st ? "S" : "N") << cat.ipi << cat.taxType << 100.0 << 100.0 << "N"
            << (cat.hose ? "S" : "N") << (i % 4 == 0 ? "S" : "N")
            << QStringLiteral("%1-%2").arg(cat.group.left(6), code);
        // TABELA2 to TABELA7: a price of 100.00 gives 103.00, 105.00, 108.00, 97.00, 95.00 and
        // 110.00.
        for (double f : tableFactors)
            row << money(price * f);
        // PR_PRECO2 is 5% lower for one product in five; IDPROMOCAO is 1 only for products that
        // also get a PROMOCAO row below.
        row << (r.chance(20) ? money(price * 0.95) : price) << 0.0 << 1 << (onPromotion ? 1 : 0)
            << (hasDiscount ? 2.0 : 0.0) << seededAt;
        product.insert(row);
        // The promotion keeps 85% of the price in PRECO and scales it by the same six factors:
        // 40.00 gives 34.00, then 35.02 and so on.
        if (onPromotion) {
            QVariantList promo{code, promoPrice};
            for (double f : tableFactors)
                promo << money(promoPrice * f);
            promotion.insert(promo);
        }
        // Every product has its own original code plus zero to two extra ones.
        original.insert({code, originalCode});
        for (int k = r.below(3); k > 0; --k)
            original.insert({code, QStringLiteral("%1%2").arg(QChar(u'A' + r.below(26))).arg(r.digits(8))});
        // The product's own brand is the preferred supplier; a second, non-preferred entry is
        // drawn from all brands and can repeat the same brand.
        supplier.insert({brand, supplierCode, "S", code});
        if (r.chance(30)) {
            const QString other = r.pick(Brands());
            supplier.insert({other, other.left(3) + QLatin1Char('-') + r.digits(5), "N", code});
        }
        c.productCodes.push_back(code);
        c.productPrices.push_back(price);
        c.productCategory.push_back(catIndex);
    }

    Inserter brand(c.db, QStringLiteral("MARCA"), {"FORNECEDOR", "IMAGEM"});
    for (const QString& b : Brands())
        brand.insert({b, QStringLiteral("marca_%1.jpg").arg(b.toLower())});

    const QStringList competitors{"AUTOPEÇAS CONCORRENTE A", "DISTRIBUIDORA RIVAL", "PEÇAS EXPRESSO"};
    Inserter competitor(c.db, QStringLiteral("CONCORRENTE"), {"CO_CODCON", "CO_NOME", "CO_MOSTRAR"});
    // Only the first two competitors are shown.
    for (int i = 0; i < competitors.size(); ++i)
        competitor.insert({i + 1, competitors[i], i < 2 ? "S" : "N"});
    Inserter competitorItem(c.db, QStringLiteral("ITEM_CONCORRENTE"),
                            {"IC_CODCON", "IC_CODPRO", "IC_CODPROCON", "IC_DESCRICAO", "IC_MOSTRAR"});
    // Every seventh product gets an item at competitor 1 + i % 3: products at positions 0, 7 and
    // 14 go to competitors 1, 2 and 3.
    for (int i = 0; i < count; i += 7)
        competitorItem.insert({1 + i % 3, c.productCodes[size_t(i)],
                               QStringLiteral("C%1-%2").arg(1 + i % 3).arg(c.random.digits(6)),
                               Categories()[size_t(c.productCategory[size_t(i)])].description, "S"});

    Inserter offer(c.db, QStringLiteral("OFERTA"), {"MO_ID", "MO_TITULO", "MO_VALIDADE"});
    Inserter offerItem(c.db, QStringLiteral("OFERTA_ITEM"), {"IM_IDOFERTA", "IM_CODPRO"});
    const QStringList offers{"QUEIMA DE ESTOQUE FREIOS", "SEMANA DA SUSPENSÃO", "KIT REVISÃO COMPLETA"};
    for (int o = 0; o < offers.size(); ++o) {
        // Offers expire 7, 14 and 21 days ahead; each lists 8 randomly drawn products, which may
        // repeat.
        offer.insert({o + 1, offers[o], isoDate(c.today.addDays(7 * (o + 1)))});
        for (int k = 0; k < 8; ++k)
            offerItem.insert({o + 1, c.productCodes[size_t(c.random.below(count))]});
    }

    Inserter kit(c.db, QStringLiteral("KIT"), {"CODIGO_KIT", "CODIGO_COMPONENTE", "QTDE"});
    // 10 kits per unit of scale with three components each; kit and component codes are drawn
    // independently, so a kit may repeat a component or contain itself.
    for (int k = 0; k < 10 * c.scale; ++k) {
        const QString kitCode = c.productCodes[size_t(c.random.below(count))];
        for (int part = 0; part < 3; ++part)
            kit.insert({kitCode, c.productCodes[size_t(c.random.below(count))], c.random.between(1, 4)});
    }

    Inserter archive(c.db, QStringLiteral("ARQUIVO_IMAGEM"),
                     {"NOME_ARQUIVO", "PR_ID_INICIAL", "PR_ID_FINAL"});
    const int perArchive = 1000; // 250 pictures: every fourth product has one
    // Archives number from 001 and each covers 1000 product IDs: scale 1 gives imagens_001.zip for
    // 1 to 1000 and imagens_002.zip for 1001 to 2000; qMin trims the last range to the product
    // count.
    for (int first = 1, n = 1; first <= count; first += perArchive, ++n)
        archive.insert({QStringLiteral("imagens_%1.zip").arg(n, 3, 10, QLatin1Char('0')), first,
                        qMin(first + perArchive - 1, count)});
}

// Writes each customer with its state, city, seller and tax class, records state and seller in the
// context for the order step, and adds client product codes and negotiated prices for some
// customers.
void SeedCustomers(SeedContext& c)
{
    const int count = 300 * c.scale;
    QStringList columns{"CL_SEQCLI",  "CL_CGCPF",   "CL_FISJUR",  "CL_RAZAO",  "CL_FANTASIA",
                        "CL_ATENCAO", "CL_ENDERE",  "CL_BAIRRO",  "CL_CIDADE", "CL_ESTADO",
                        "CL_CEP",     "CL_FONE1",   "CL_FONECOB", "CL_FAX",    "CL_EMAIL",
                        "CL_VLRULTC", "CL_INSC_ES", "CL_TRANS",   "CL_REPRES"};
    for (int i = 1; i <= 7; ++i)
        columns << QStringLiteral("CL_DESCONTO%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 7; ++i)
        columns << QStringLiteral("CL_DESCONTO_OS%1").arg(i, 2, 10, QLatin1Char('0'));
    columns << "CL_CODFAT"
            << "CL_TIPO"
            << "CL_REGIME"
            << "CL_CLASSE"
            << "OP_SUBTRIB"
            << "LIMITE_CREDITO"
            << "CALCULA_IMPOSTO"
            << "NUMERO_TABELA"
            << "CD_CODCID"
            << "TEM_SISTEMA";
    Inserter customer(c.db, QStringLiteral("CLIENTE"), columns);

    // Each state index appears as many times as its weight, so drawing from this list picks states
    // in proportion to their weights.
    std::vector<int> weighted;
    for (int s = 0; s < int(States().size()); ++s)
        for (int w = 0; w < States()[size_t(s)].weight; ++w)
            weighted.push_back(s);
    const QStringList kinds{
        "AUTO PEÇAS",       "MECÂNICA", "CENTRO AUTOMOTIVO", "RETÍFICA", "DISTRIBUIDORA DE PEÇAS",
        "COMÉRCIO DE PEÇAS"};
    const QStringList streets{"RUA DAS ACÁCIAS",          "AVENIDA BRASIL",     "RUA SETE DE SETEMBRO",
                              "AVENIDA GETÚLIO VARGAS",   "RUA XV DE NOVEMBRO", "RUA DOS MECÂNICOS",
                              "AVENIDA DOS AUTONOMISTAS", "RUA TIRADENTES"};
    const QStringList districts{"CENTRO", "VILA NOVA", "JARDIM AMÉRICA", "DISTRITO INDUSTRIAL", "SÃO JOSÉ"};
    Inserter conversion(c.db, QStringLiteral("CONV_CLIENTE_PROD"), {"IDCLIENTE", "CODPROD", "CODCLINPROD"});
    Inserter negotiated(c.db, QStringLiteral("NEGOCIADO"), {"CODCLI", "CODPRO", "PCONEG", "PCONEG2"});

    for (int i = 0; i < count; ++i) {
        DemoRandom& r = c.random;
        const int code = i + 1;
        const int stateIndex = weighted[size_t(r.below(int(weighted.size())))];
        const StateInfo& state = States()[size_t(stateIndex)];
        const QString uf = state.uf;
        const int cityIndex = r.below(2);
        const bool company = r.chance(80);
        const QString owner = PersonName(r);
        const QString surname = r.pick(Surnames());
        const QString kind = r.pick(kinds);
        const QString razao =
            company ? QStringLiteral("%1 %2 %3")
                          .arg(kind, surname, QString::fromLatin1(r.chance(50) ? "LTDA" : "EIRELI"))
                    : owner;
        const QString fantasia =
            company ? QStringLiteral("%1 %2").arg(kind, surname) : owner.section(' ', 0, 0);
        // Multiplication and modulo bind before the addition: state index 5 gives 11 + 15 = 26.
        const QString ddd = QString::number(11 + stateIndex * 3 % 88);
        const bool simples = r.chance(50);
        // Non-companies get the FISICA class, which the tax tables exclude from substitution.
        const QString cls = !company ? QStringLiteral("FISICA") : (r.chance(40) ? "ATACADO" : "VAREJO");
        // Every third customer goes to seller 1 and the rest cycle over codes 2 to sellerCount:
        // with six sellers, customer index 1 gets seller 3 and index 5 gets seller 2.
        const int seller = i % 3 == 0 ? 1 : 2 + i % (c.sellerCount - 1);
        // Companies get a CNPJ, a state registration and a LTDA or EIRELI name; persons get a CPF
        // and their own name.
        QVariantList row{code,
                         company ? MakeCnpj(r) : MakeCpf(r),
                         company ? "J" : "F",
                         razao.left(60),
                         fantasia.left(50),
                         owner.section(' ', 0, 0),
                         QStringLiteral("%1, %2").arg(r.pick(streets)).arg(r.between(10, 3999)),
                         r.pick(districts),
                         state.cities[cityIndex],
                         uf,
                         QStringLiteral("%1%2-%3").arg(state.cep, r.digits(3), r.digits(3)),
                         Phone(r, ddd, false),
                         Phone(r, ddd, false),
                         r.chance(30) ? QVariant(Phone(r, ddd, true)) : QVariant(),
                         QStringLiteral("compras@%1.com.br").arg(Slug(fantasia)),
                         0.0,
                         company ? MakeStateRegistration(uf, r) : QString(),
                         1 + r.below(c.carrierCount),
                         seller};
        // A quarter of the customers get 3 in the first discount and 5 in the first OS discount;
        // all other slots stay 0.
        const bool discount = r.chance(25);
        for (int k = 0; k < 7; ++k)
            row << (discount && k == 0 ? 3.0 : 0.0);
        for (int k = 0; k < 7; ++k)
            row << (discount && k == 0 ? 5.0 : 0.0);
        const int conceptRoll = r.below(100);
        // CL_TIPO comes from one roll below 100: under 3 gives "N", 3 to 7 gives "I", the rest
        // "A". The credit limit lies between 5000 and 50000.
        row << (r.chance(20) ? QString() : QStringLiteral("10000"))
            << (conceptRoll < 3   ? "N"
                : conceptRoll < 8 ? "I"
                                  : "A")
            << (simples ? "SIMPLES" : "NORMAL") << cls << (company ? "S" : "N") << money(r.real(5, 50) * 1000)
            << (r.chance(95) ? "S" : "N")
            << (r.chance(80) ? QStringLiteral("1") : QString::number(r.between(2, 3)))
            << c.cityCodes[stateIndex * 2 + cityIndex] << (r.chance(5) ? "S" : "N");
        customer.insert(row);
        c.customerState.push_back(uf);
        c.customerSeller.push_back(seller);

        // Client product codes are given only to seller 1's customers: three products, named CLI
        // plus the customer code, a dash and 1 to 3.
        if (seller == 1 && r.chance(20))
            for (int k = 0; k < 3; ++k) {
                const size_t p = size_t(r.below(int(c.productCodes.size())));
                conversion.insert({code, c.productCodes[p], QStringLiteral("CLI%1-%2").arg(code).arg(k + 1)});
            }
        // Negotiated prices are 90% and 85% of the product price for four randomly drawn products.
        if (r.chance(15))
            for (int k = 0; k < 4; ++k) {
                const size_t p = size_t(r.below(int(c.productCodes.size())));
                negotiated.insert({code, c.productCodes[p], money(c.productPrices[p] * 0.9),
                                   money(c.productPrices[p] * 0.85)});
            }
    }
}

// For each customer places 2 to 8 orders over the last 180 days with items, processing marks and,
// for invoiced orders, two instalment titles, then stores the latest purchase on the customer.
void SeedOrdersAndTitles(SeedContext& c)
{
    Inserter order(c.db, QStringLiteral("PEDIDO"),
                   {"PD_NUMPED",
                    "PD_DESDOB",
                    "PD_DATPED",
                    "PD_DATADIG",
                    "PD_FATURAM",
                    "PD_CREDITO",
                    "PD_VLRTOT",
                    "PD_VLRNF",
                    "PD_VLROS",
                    "PD_STATUS",
                    "PD_CODVEN",
                    "PD_CODCLI",
                    "PD_NUMNF",
                    "DATA_RECEBIDO",
                    "DATA_PROCESSADO",
                    "DATA_CREDITO",
                    "DATA_LIBERACAO_VENDAS",
                    "DATA_INICIO_SEP",
                    "DATA_FATURAMENTO",
                    "DATA_SEP",
                    "DATA_CONF"});
    Inserter item(c.db, QStringLiteral("PEDIDO_ITEM"),
                  {"PD_NUMPED", "IT_CODPRO", "IT_QTDPED", "IT_QTDENV", "IT_QTDNF", "IT_QTDOS", "IT_VALOR"});
    Inserter title(c.db, QStringLiteral("DOCUMENTO"),
                   {"CR_CONTROLE", "CR_NUMDOC", "CR_DESDOB", "CR_DATEMI", "CR_DATVEN", "CR_VLRDOC",
                    "CR_CODVEN", "CR_CODCLI"});
    // Run once per customer after its orders, with that customer's latest order date and value.
    store::Statement lastPurchase = c.db.prepare(QStringLiteral(
        "UPDATE CLIENTE SET CL_DATULTC = :DATA, CL_VLRULTC = :VALOR WHERE CL_SEQCLI = :CODIGO"));

    // Order numbers count every order, invoice numbers only invoiced ones, and control numbers
    // every instalment, paid or not.
    int number = 50001;
    int invoice = 200001;
    int control = 1;
    const int customers = int(c.customerState.size());
    const int products = int(c.productCodes.size());
    for (int customer = 1; customer <= customers; ++customer) {
        DemoRandom& r = c.random;
        if (r.chance(10))
            continue; // a customer without purchases
        const int seller = c.customerSeller[size_t(customer - 1)];
        const int orders = r.between(2, 8);
        QDate last;
        double lastValue = 0;
        for (int o = 0; o < orders; ++o) {
            // An order becomes invoiced once it is more than five days old; age is at least 1.
            const QDate placed = c.today.addDays(-r.between(1, 180));
            const int age = int(placed.daysTo(c.today));
            const bool invoiced = age > 5;
            const int lines = r.between(1, 6);
            double nf = 0;
            double os = 0;
            const int orderNumber = number++;
            for (int l = 0; l < lines; ++l) {
                const size_t p = size_t(r.below(products));
                const double qty = r.between(1, 12);
                // A line of 7 on an order not yet invoiced sends 3; if the OS share is drawn, 1 of
                // the 3 goes to OS, leaving 2 on the invoice.
                const double sent = invoiced && r.chance(90) ? qty : std::floor(qty / 2);
                const double qtyOs = r.chance(20) ? std::floor(sent / 3) : 0;
                const double unit = c.productPrices[p];
                nf += (sent - qtyOs) * unit;
                os += qtyOs * unit;
                item.insert({orderNumber, c.productCodes[p], qty, sent, sent - qtyOs, qtyOs, unit});
            }
            nf = money(nf);
            os = money(os);
            const QDateTime placedAt(placed, QTime(r.between(8, 17), r.between(0, 59)), Qt::UTC);
            // A stage is stamped only when the order has reached that day, one hour after the
            // placing time: an order 3 days old gets stages 0 to 3 and leaves the 5-day billing
            // stage blank.
            auto stage = [&](int days) {
                return age >= days ? QVariant(isoMoment(placedAt.addDays(days).addSecs(3600))) : QVariant();
            };
            // More than 5 days old is invoiced, 3 to 5 days is in separation, 1 or 2 days is
            // awaiting credit.
            const QString status = invoiced  ? QStringLiteral("FATURADO")
                                   : age > 2 ? QStringLiteral("SEPARAÇÃO")
                                             : QStringLiteral("CRÉDITO");
            // Separation and checking marks stay blank until set: the program ticks any mark it gets.
            order.insert({orderNumber,
                          0,
                          isoDate(placed),
                          isoDate(placed),
                          invoiced ? QVariant(isoDate(placed.addDays(5))) : QVariant(),
                          age > 1 ? QVariant(isoDate(placed.addDays(1))) : QVariant(),
                          money(nf + os),
                          nf,
                          os,
                          status,
                          seller,
                          customer,
                          invoiced ? QVariant(invoice++) : QVariant(),
                          stage(0),
                          stage(0),
                          stage(1),
                          stage(2),
                          stage(3),
                          stage(5),
                          age >= 4 ? QVariant("S") : QVariant(),
                          age >= 5 ? QVariant("S") : QVariant()});
            // Keeps the most recently placed order; on equal dates the first one drawn stays.
            if (!last.isValid() || placed > last) {
                last = placed;
                lastValue = nf + os;
            }
            if (invoiced) {
                // Two instalments; the older ones are paid, some recent ones are overdue.
                for (int part = 1; part <= 2; ++part) {
                    // An order placed 40 days ago has its first instalment due 7 days ago, open
                    // only if the 35% draw says it is overdue, and its second due in 21 days,
                    // which is always open.
                    const QDate due = placed.addDays(28 * part + 5);
                    const bool open = due > c.today.addDays(-20) && (due >= c.today || r.chance(35));
                    if (open)
                        title.insert({control, orderNumber, part, isoDate(placed.addDays(5)), isoDate(due),
                                      money((nf + os) / 2), seller, customer});
                    // Incremented even for paid instalments, so stored control numbers have gaps.
                    ++control;
                }
            }
        }
        if (customer == 2)
            last = QDate(1899, 12, 30); // the server's zero date, which the program clears
        // Customers skipped above have no order date and a value of 0.
        lastPurchase.bind(QStringLiteral(":DATA"), isoDate(last))
            .bind(QStringLiteral(":VALOR"), money(lastValue));
        lastPurchase.bind(QStringLiteral(":CODIGO"), customer).execute();
    }
}

// A few visit appointments of seller 1: two still open (one overdue), one closed with its outcome.
void SeedAgenda(SeedContext& c)
{
    // Writes three agenda entries of seller 1, each for the next customer of that seller.
    Inserter entry(c.db, QStringLiteral("AGENDA"),
                   {"AG_CODCLI", "AG_VENDEDOR", "AG_STATUS", "AG_DATA", "AG_DATA_BUSCA", "AG_MENSAGEM",
                    "AG_RETORNO", "AG_DATA_CADASTRO", "AG_DATA_RETORNO"});
    struct Demo
    {
        int days;
        const char* message;
        const char* outcome;
    };
    const Demo demos[] = {
        {-3, "Apresentar a linha de freios e os kits de embreagem.", ""},
        {7, "Levar o catálogo novo de suspensão e conferir o estoque de filtros.", ""},
        {-15, "Cobrar o retorno da cotação de amortecedores.", "Cliente fechou o pedido de amortecedores."},
    };
    // Customer indexes 0, 3 and 6 belong to seller 1, so the three entries go to customers 1, 4
    // and 7.
    int customer = 0;
    for (const Demo& demo : demos) {
        // The next customer of seller 1.
        while (customer < int(c.customerSeller.size()) && c.customerSeller[size_t(customer)] != 1)
            ++customer;
        if (customer >= int(c.customerSeller.size()))
            return;
        const QDate day = c.today.addDays(demo.days);
        const QString outcome = QString::fromUtf8(demo.outcome);
        // An entry with an outcome is FECHADO and gets a return time at 17:00 of its day; the
        // others are ABERTO. The search field holds the day as yyyyMMdd, and every entry was
        // registered 20 days before now.
        entry.insert(
            {customer + 1, 1, outcome.isEmpty() ? "ABERTO" : "FECHADO", isoMoment(day.startOfDay()),
             day.toString(QStringLiteral("yyyyMMdd")), QString::fromUtf8(demo.message), outcome,
             isoMoment(c.now.addDays(-20)),
             outcome.isEmpty() ? QVariant() : QVariant(isoMoment(day.startOfDay().addSecs(17 * 3600)))});
        ++customer;
    }
    // Copies each row's AG_ID into AG_IDINTERNO wherever the latter is still null.
    c.db.run(QStringLiteral("UPDATE AGENDA SET AG_IDINTERNO = AG_ID WHERE AG_IDINTERNO IS NULL"));
}

// Two codes per state, 10000 + state index * 100 + city: state index 4, city 1 gives 10401, stored
// at position 4 * 2 + 1 = 9.
QStringList MakeCityCodes()
{
    QStringList codes;
    for (int s = 0; s < int(States().size()); ++s)
        for (int city = 0; city < 2; ++city)
            codes << QString::number(10000 + s * 100 + city);
    return codes;
}

} // namespace

// The order of the steps matters: freight needs the city codes, customers need sellers, carriers
// and products, and orders and the agenda need customers.
SeedSummary SeedDemoData(store::Database& db, int scale, const QDateTime& now)
{
    // All inserts run in one transaction that is committed only after the last step.
    store::Transaction transaction(db);
    SeedContext c(db, scale, now);
    c.cityCodes = MakeCityCodes();
    SeedCompany(c);
    SeedSellers(c);
    SeedTaxTables(c);
    SeedTermsAndFreight(c);
    SeedCatalogue(c);
    SeedCustomers(c);
    SeedOrdersAndTitles(c);
    SeedAgenda(c);
    transaction.commit();
    SeedSummary summary;
    summary.sellers = c.sellerCount;
    summary.customers = int(c.customerState.size());
    summary.products = int(c.productCodes.size());
    // Orders are counted from the table after the commit, since the context does not keep them.
    summary.orders = db.scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDO")).toInt();
    return summary;
}

} // namespace salesserver
