/*
 * Ranks the products, groups or brands sold, using a query to the server. The criteria become JSON
 * parameters for VendasProdutosJSON, and the answer is read into rows numbered by position. Those
 * rows then feed a summary line, a title and a portrait report with a totals band. The seller and
 * state lists fill the filter choices from the local database. CreatePromotionFromRanking stores
 * the ranked codes as a new promotion inside one transaction.
 */
#include "analytics/ProductRanking.h"

#include "analytics/SalesRanking.h"
#include "common/Numbers.h"
#include "promotions/PromotionStore.h"
#include "reports/ReportTable.h"
#include "server/DataSetContainer.h"
#include "server/TSMClient.h"
#include "store/Settings.h"

namespace analytics {

const QStringList& ProductRankingTypes()
{
    // These three strings are also the values DescriptionTitle and ProductRankingReport compare
    // against.
    static const QStringList types{QStringLiteral("Produtos"), QStringLiteral("Grupos"),
                                   QStringLiteral("Marcas")};
    return types;
}

QString DescriptionTitle(const QString& type)
{
    if (type == QLatin1String("Grupos"))
        return QStringLiteral("Grupo");
    if (type == QLatin1String("Marcas"))
        return QStringLiteral("Marca");
    // "Produtos" and any unknown type both get "Descrição".
    return QStringLiteral("Descrição");
}

namespace {

QStringList Column(store::Database& db, const QString& sql)
{
    // Takes the first column of each row as text, in query order. An empty result gives an empty
    // list.
    const store::Rows rows = db.select(sql);
    QStringList values;
    for (int i = 0; i < rows.size(); ++i)
        values << rows.rows[i].value(0).toString();
    return values;
}

} // namespace

QStringList ProductRankingSellers(store::Database& db)
{
    QStringList sellers =
        Column(db, QStringLiteral("SELECT DISTINCT VENDEDOR FROM TB_CLIENTE WHERE VENDEDOR IS NOT "
                                  "NULL AND VENDEDOR <> '' ORDER BY 1"));
    if (!store::ReadUserRow(db).seesOwnTitlesOnly())
        sellers.prepend(QString());
    return sellers;
}

QStringList ProductRankingStates(store::Database& db)
{
    QStringList states = Column(
        db, QStringLiteral(
                "SELECT DISTINCT SIGLA FROM TB_ESTADO WHERE SIGLA IS NOT NULL AND SIGLA <> '' ORDER BY 1"));
    // States always get the empty entry for all states.
    states.prepend(QString());
    return states;
}

QJsonObject ProductRankingParameters(const ProductCriteria& criteria)
{
    QJsonObject parameters;
    parameters.insert(QStringLiteral("Vendedor"), criteria.seller.trimmed().isEmpty()
                                                      ? QStringLiteral("TODOS")
                                                      : criteria.seller.left(5));
    parameters.insert(QStringLiteral("Cliente"),
                      criteria.customer.trimmed().isEmpty() ? QStringLiteral("TODOS") : criteria.customer);
    parameters.insert(QStringLiteral("Tipo"), criteria.type);
    parameters.insert(QStringLiteral("UF"), criteria.state);
    return parameters;
}

std::vector<ProductRankingRow> ReadProductRanking(const DataSetContainer& answer)
{
    // RequireSingle decides whether the answer is usable as exactly one data set.
    const DataSet& set = RequireSingle(answer);
    std::vector<ProductRankingRow> rows;
    rows.reserve(size_t(set.rowCount()));
    for (qsizetype i = 0; i < set.rowCount(); ++i)
        rows.push_back({PositionText(int(i) + 1), set.field(i, "IT_CODPRO").asString(),
                        set.field(i, "PR_DESCRI").asString(), set.field(i, "TOTAL").asDouble()});
    return rows;
}

ProductRankingAnswer QueryProductRanking(TClientModule& server, const QString& databasePath, AppContext app,
                                         const ProductCriteria& criteria)
{
    ProductRankingAnswer answer;
    const QJsonObject parameters = ProductRankingParameters(criteria);
    answer.query = RunServerQuery(server, databasePath, std::move(app), [&](const TSMClient& client) {
        answer.rows = ReadProductRanking(client.VendasProdutosJSON(parameters));
    });
    return answer;
}

QString ProductTotalsText(const std::vector<ProductRankingRow>& rows, const QString& type)
{
    double pieces = 0;
    for (const ProductRankingRow& row : rows)
        pieces += row.TOTAL;
    // A total of zero or less gives an empty text even when rows exist.
    if (pieces <= 0)
        return {};
    // For example, 3 rows of type "Marcas" totalling 120 give "3 Marcas - " followed by the
    // formatted 120 and " peças".
    return QString::number(rows.size()) + u' ' + type + QStringLiteral(" - ") +
           FormatNumber(0, true, false, pieces) + QStringLiteral(" peças");
}

QString ProductRankingTitle(const ProductCriteria& criteria, const QString& customerName)
{
    QString title = QStringLiteral("Ranking de ") + criteria.type;
    if (!criteria.customer.trimmed().isEmpty())
        title += QStringLiteral(" Cliente: ") + criteria.customer.trimmed() + u'-' + customerName;
    if (!criteria.seller.trimmed().isEmpty())
        title += QStringLiteral("  Vendedor: ") + criteria.seller;
    return title;
}

reports::ReportDocument ProductRankingReport(const std::vector<ProductRankingRow>& rows, const QString& type,
                                             const QString& title, const reports::FrameOptions& frame)
{
    reports::FrameOptions options = frame;
    options.title = title;
    reports::ReportBuilder builder(reports::PageSetup(QPageLayout::Portrait, title));
    reports::AddStandardFrame(builder, options);
    // Only "Produtos" gets the Código column, and the cells below follow the same rule so they
    // line up with the columns.
    const bool products = type == QLatin1String("Produtos");
    QList<reports::TableColumn> columns;
    if (products)
        columns << reports::TableColumn{QStringLiteral("Código"), 1.6};
    columns << reports::TableColumn{QStringLiteral("Posição"), 0.8, Qt::AlignRight}
            << reports::TableColumn{DescriptionTitle(type), 5, Qt::AlignLeft, true}
            << reports::TableColumn{QStringLiteral("Peças"), 1, Qt::AlignRight};
    reports::TableStyle style;
    style.cell = reports::ValueStyle(8);
    style.head = reports::LabelStyle(8);
    reports::ReportTable table(builder, columns, style);
    double pieces = 0;
    int line = 0;
    for (const ProductRankingRow& row : rows) {
        pieces += row.TOTAL;
        QStringList cells;
        if (products)
            cells << row.IT_CODPRO;
        cells << row.Posicao << row.PR_DESCRI << FormatNumber(0, false, false, row.TOTAL);
        // Even lines are transparent and odd lines light grey.
        table.addRow(cells, line++ % 2 ? QColor(0xf2, 0xf2, 0xf2) : QColor(Qt::transparent));
    }
    table.end();
    const int count = int(rows.size());
    // The last column is Peças; the band puts the total pieces under it.
    const int last = int(columns.size()) - 1;
    builder.addBand(20, [&table, type, count, pieces, last](reports::Band& band) {
        band.line(QPointF(0, 2), QPointF(band.width(), 2), Qt::black, 0.8);
        const reports::TextStyle label = reports::LabelStyle(8.5).withAlign(Qt::AlignLeft | Qt::AlignVCenter);
        const reports::TextStyle value =
            reports::ValueStyle(8.5).withBold().withAlign(Qt::AlignRight | Qt::AlignVCenter);
        band.text(QRectF(0, 5, 120, 12), QStringLiteral("Total de ") + type, label);
        band.text(QRectF(120, 5, 60, 12), QString::number(count), value);
        band.text(QRectF(table.columnLeft(last), 5, table.columnWidth(last) - 3, 12),
                  FormatNumber(0, false, false, pieces), value);
    });
    return builder.finish();
}

NewPromotion CreatePromotionFromRanking(store::Database& db, const QString& description,
                                        const std::vector<ProductRankingRow>& rows)
{
    NewPromotion result;
    // A refused name returns before any database change.
    if (const auto refused = promotions::CheckName(description)) {
        result.error = *refused;
        return result;
    }
    try {
        // The promotion and its items together: a failure leaves no half promotion.
        store::Transaction transaction(db);
        const promotions::Change made = promotions::CreatePromotion(db, description);
        if (!made.ok()) {
            result.error = made.error;
            return result;
        }
        QStringList codes;
        // The codes are taken in ranking order.
        for (const ProductRankingRow& row : rows)
            codes << row.IT_CODPRO;
        const promotions::Added added = promotions::AddProducts(db, made.id, codes);
        if (!added.ok()) {
            result.error = added.error;
            return result;
        }
        transaction.commit();
        result.id = made.id;
    } catch (const store::DbError& error) {
        result.error = error.message();
    }
    return result;
}

} // namespace analytics
