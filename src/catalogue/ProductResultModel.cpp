/*
 * Table model behind the product search grid, fed by a SearchCursor. startSearch reads a first
 * batch. Further rows are read in short slices on the event loop while idle, a batch at a time
 * when the grid asks, or all at once before sorting or hiding rows. m_rows holds every row read,
 * m_order is their sort order, and m_view is the part shown (only rows whose ValorST is 0 while
 * m_semSt is set); every grid row number is an index into m_view. Sorting ranks values, reorders
 * m_order and moves persistent indexes to follow their products. PriceCheckFor copies a shown row
 * and the pricing into the order's price check data.
 */
#include "ProductResultModel.h"

#include "common/Numbers.h"
#include "common/PriceHelpers.h"
#include "common/Text.h"
#include "orders/LinePricing.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <charconv>

namespace catalogue {

namespace {

using F = ProductColumn::Format;

// The value with as few decimals as it needs, decimal comma ("10", "2,5").
QString plainNumber(const QVariant& value)
{
    // A null value gives an empty cell, not "0".
    if (value.isNull())
        return {};
    char text[64];
    // to_chars without a format writes the shortest text that reads back the same value: 2.5 gives
    // "2.5", then "2,5"; 10.0 gives "10".
    const auto result = std::to_chars(text, text + sizeof text, value.toDouble());
    return QString::fromLatin1(text, int(result.ptr - text)).replace(u'.', u',');
}

bool isNumeric(const QVariant& v)
{
    const int type = v.typeId();
    return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int;
}

// The order of a sort: NULL first, then numbers by value, then texts by the collation.
bool valueLess(const QVariant& a, const QVariant& b)
{
    // NULL sorts before everything, and two NULLs count as equal.
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    const bool numericA = isNumeric(a);
    const bool numericB = isNumeric(b);
    // A number sorts before a text. Two numbers compare by value, whatever their integer or double
    // types.
    if (numericA || numericB)
        return numericA && numericB ? a.toDouble() < b.toDouble() : numericA;
    return PortugueseCollator().compare(a.toString(), b.toString()) < 0;
}

// The rank of each of `count` values (read by `valueAt`) in sort order; equal values share one.
template <typename ValueAt> std::vector<quint32> rankValues(int count, ValueAt valueAt)
{
    // Indices are sorted stably by value, then walked in that order to hand out ranks.
    std::vector<quint32> order(static_cast<size_t>(count));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](quint32 a, quint32 b) { return valueLess(valueAt(int(a)), valueAt(int(b))); });
    std::vector<quint32> ranks(order.size());
    quint32 rank = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        // The rank rises only when the previous value is strictly less. Values 5, 3, 5 sort as
        // indices 1, 0, 2 and get ranks [1, 0, 1].
        if (k > 0 && valueLess(valueAt(int(order[k - 1])), valueAt(int(order[k]))))
            ++rank;
        ranks[order[k]] = rank;
    }
    return ranks;
}

} // namespace

const QList<ProductColumn>& ProductGridColumns()
{
    // Per column: caption, shown field, sort field, format and width. An empty sort field makes
    // the column unsortable; Estoque shows InfEstoque but sorts by ESTOQUE.
    static const QList<ProductColumn> columns = {
        {"Código", "CODIGO", "CODIGO", F::Text, 90},
        {"Cód. Cliente", "CODPRODCLIN", "CODPRODCLIN", F::Text, 80},
        {"Emb", "EMBALAGEM", "EMBALAGEM", F::Number, 45},
        {"Unid", "UNIDADE", "UNIDADE", F::Text, 40},
        {"Preço Líq", "Liquido", QString(), F::Price, 85},
        {"Promoção", "LiquidoPromocao", "LiquidoPromocao", F::Price, 85},
        {"Com Imposto", "LiquidoST", "LiquidoST", F::Price, 90},
        {QString(), "NEGOCIADO", "NEGOCIADO", F::Nothing, 24},
        {"Estoque", "InfEstoque", "ESTOQUE", F::Text, 120},
        {"Lançamento", "DATA_LANCAMENTO", "DATA_LANCAMENTO_BUSCA", F::Text, 80},
        {"Montadora", "MONTADORA", "MONTADORA", F::Text, 100},
        {"Descrição", "DESCRICAO_RESUMIDA", "DESCRICAO_RESUMIDA", F::Text, 260},
        {"Grupo", "GRUPO", "GRUPO", F::Text, 110},
        {"Referência", "ORIGINAL", "ORIGINAL", F::Text, 110},
        {"Cod. Prod. Fornecedor", "IDFORNECEDOR", "IDFORNECEDOR", F::Text, 120},
        {"Fornecedor", "FORNECEDOR", "FORNECEDOR", F::Text, 140},
        {"Pág. Catálogo", "PAGINA", "PAGINA", F::Text, 80},
        {"Prev. Entrega", "PREVISAOENTREGA", "PREVISAOENTREGA", F::Text, 90},
    };
    return columns;
}

QList<int> ProductResultModel::columnWidths()
{
    QList<int> widths;
    for (const ProductColumn& column : ProductGridColumns())
        widths << column.width;
    return widths;
}

ProductResultModel::ProductResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void ProductResultModel::setFirstCaption(const QString& caption)
{
    m_firstCaption = caption;
    // Only the first section's caption can change.
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

namespace {

// Rows read when a search starts (more than a screen shows), and at each read the grid asks for.
constexpr int kFirstRows = 200;
constexpr int kBatchRows = 1000;
// Reading while idle goes in steps of a few rows and yields once a slice took this long, so that
// the first rows are drawn, and keys and scrolling answered, between slices.
constexpr int kIdleStepRows = 100;
constexpr qint64 kIdleSliceMs = 15;

} // namespace

void ProductResultModel::setRows(SearchRows rows)
{
    beginResetModel();
    // Rows given whole replace any reading in progress; their order starts as read.
    m_cursor.reset();
    m_rows = std::move(rows);
    m_order.resize(size_t(m_rows.size()));
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    rebuildView();
    endResetModel();
}

void ProductResultModel::startSearch(std::unique_ptr<SearchCursor> cursor, int total)
{
    beginResetModel();
    // The old result goes before the new one is read.
    m_cursor.reset();
    m_rows = {};
    // Swapping with empty vectors releases their memory, which clear() would keep.
    std::vector<int>().swap(m_order);
    std::vector<int>().swap(m_view);
    m_rows = cursor->emptyRows();
    // A negative total reserves nothing.
    m_rows.derived.reserve(size_t(std::max(total, 0)));
    m_order.reserve(size_t(std::max(total, 0)));
    m_view.reserve(size_t(std::max(total, 0)));
    m_cursor = std::move(cursor);
    m_total = total;
    try {
        // With m_semSt set, the whole result is read here, as fetchAll does; otherwise only the
        // first kFirstRows.
        m_cursor->read(m_rows, m_semSt ? -1 : kFirstRows);
    } catch (...) {
        m_cursor.reset();
        m_rows = {};
        endResetModel();
        throw;
    }
    for (int i = 0; i < m_rows.size(); ++i)
        m_order.push_back(i);
    rebuildView();
    // A finished cursor is released; total() then reports count() and canFetchMore turns false.
    if (m_cursor->atEnd())
        m_cursor.reset();
    endResetModel();
    // m_idleReadQueued keeps a single idle chain alive, even across several searches.
    if (m_cursor && !m_idleReadQueued) {
        m_idleReadQueued = true;
        QTimer::singleShot(0, this, &ProductResultModel::readWhileIdle);
    }
}

int ProductResultModel::total() const
{
    // While rows are still being read, the total announced by the search; afterwards the rows
    // shown, fewer when m_semSt hides some.
    return m_cursor ? m_total : count();
}

void ProductResultModel::readMore(int limit, qint64 sliceMs)
{
    if (!m_cursor)
        return;
    const int first = m_rows.size();
    bool more = false;
    try {
        // A negative sliceMs makes one read of `limit` rows. Otherwise steps of kIdleStepRows run
        // until the cursor ends or the slice time has passed.
        if (sliceMs < 0) {
            more = m_cursor->read(m_rows, limit);
        } else {
            QElapsedTimer slice;
            slice.start();
            do
                more = m_cursor->read(m_rows, kIdleStepRows);
            while (more && slice.elapsed() < sliceMs);
        }
    } catch (const std::exception& error) {
        // Reached from the grid's scrolling and idle time, with no one to tell: what was read
        // stays shown and the rest is given up with the statement.
        qWarning("product search: reading stopped: %s", error.what());
    }
    // The end of the result, or an error, releases the cursor and stops further reading.
    if (!more)
        m_cursor.reset();
    std::vector<int> shown;
    // Each new row joins m_order at its end, but only rows passing the m_semSt filter are inserted
    // into the view.
    for (int row = first; row < m_rows.size(); ++row) {
        m_order.push_back(row);
        if (!m_semSt || m_rows.derived[size_t(row)].ValorST == 0)
            shown.push_back(row);
    }
    // When every new row is hidden, no insertion is announced.
    if (shown.empty())
        return;
    beginInsertRows({}, count(), count() + int(shown.size()) - 1);
    m_view.insert(m_view.end(), shown.begin(), shown.end());
    endInsertRows();
}

void ProductResultModel::readWhileIdle()
{
    // Cleared first so that this run can queue the next one.
    m_idleReadQueued = false;
    if (!m_cursor)
        return;
    readMore(-1, kIdleSliceMs);
    // A zero timer queues the next slice after pending events, so drawing and input run between
    // slices.
    if (m_cursor) {
        m_idleReadQueued = true;
        QTimer::singleShot(0, this, &ProductResultModel::readWhileIdle);
    }
}

void ProductResultModel::fetchAll()
{
    readMore(-1);
}

bool ProductResultModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the table's top level has rows, and only while a cursor remains.
    return !parent.isValid() && m_cursor != nullptr;
}

void ProductResultModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        readMore(kBatchRows);
}

void ProductResultModel::clear()
{
    setRows({});
}

void ProductResultModel::setSemSt(bool on)
{
    if (on == m_semSt)
        return;
    // Turning the filter on reads every row first, so it applies to the whole result. Hiding rows
    // changes row numbers, hence the reset.
    if (on)
        fetchAll();
    beginResetModel();
    m_semSt = on;
    rebuildView();
    endResetModel();
}

void ProductResultModel::rebuildView()
{
    // Rebuilt from m_order, so the view keeps the current sort.
    m_view.clear();
    m_view.reserve(m_order.size());
    for (const int row : m_order)
        if (!m_semSt || m_rows.derived[size_t(row)].ValorST == 0)
            m_view.push_back(row);
}

bool ProductResultModel::sortByColumn(int column)
{
    // An out-of-range column or one without a sort field changes nothing and returns false.
    if (column < 0 || column >= ProductGridColumns().size())
        return false;
    const QString field = ProductGridColumns()[column].sortField;
    if (field.isEmpty())
        return false;
    // Every row must be read before ranking, or later rows would fall outside the sort.
    fetchAll();
    // A rank for each row: a query column's distinct values are compared and ranked once (equal
    // values share a rank), a computed field's rows one by one. No key is kept per value.
    const int queryColumn = SearchRowFields().field(field) ? -1 : m_rows.columns().indexOf(field);
    const std::vector<quint32> ranks =
        queryColumn >= 0
            ? rankValues(m_rows.values.distinctCount(queryColumn),
                         [&](int i) { return m_rows.values.distinctValue(queryColumn, quint32(i)); })
            : rankValues(m_rows.size(), [&](int i) { return m_rows.value(i, field); });
    // A query column's rank is looked up through the row's distinct-value index; a computed
    // field's rank is indexed by the row itself.
    auto rankOf = [&](int row) {
        return ranks[queryColumn >= 0 ? m_rows.values.distinctIndex(row, queryColumn) : quint32(row)];
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are noted by the product row they show, so selections follow their
    // products after the sort.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> productsBefore; // the row of m_rows each persistent index shows
    productsBefore.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        productsBefore.push_back(m_view[size_t(index.row())]);
    // Stable, so rows with equal ranks keep their previous relative order. Each sort ascends.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return rankOf(a) < rankOf(b); });
    rebuildView();
    // -1 marks rows that are not shown. Since the filter does not change here, each product shown
    // before the sort is still shown after it.
    std::vector<int> shownAt(size_t(m_rows.size()), -1);
    for (size_t i = 0; i < m_view.size(); ++i)
        shownAt[size_t(m_view[i])] = int(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(shownAt[size_t(productsBefore[size_t(i)])], before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

void ProductResultModel::sort(int column, Qt::SortOrder)
{
    // The order argument is not used; every sort is ascending.
    sortByColumn(column);
}

QVariant ProductResultModel::value(int row, const QString& field) const
{
    // Rows outside the view give a null value.
    if (row < 0 || row >= count())
        return {};
    return m_rows.value(m_view[size_t(row)], field);
}

int ProductResultModel::findCode(const QString& codigo) const
{
    // Linear scan in shown order; the first exact match wins, and -1 means none.
    for (int row = 0; row < count(); ++row)
        if (text(row, "CODIGO") == codigo)
            return row;
    return -1;
}

int ProductResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int ProductResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ProductGridColumns().size());
}

QString ProductResultModel::cellText(int row, int column) const
{
    const ProductColumn& c = ProductGridColumns()[column];
    const QVariant v = value(row, c.field);
    switch (c.format) {
    case F::Nothing:
        return {};
    case F::Price:
        // Prices show four decimals with thousands dots; a null price shows nothing.
        return v.isNull() ? QString() : FormatNumber(4, true, false, v.toDouble());
    case F::Number:
        return plainNumber(v);
    case F::Text:
        break;
    }
    return v.toString();
}

QVariant ProductResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, index.column());
    case Qt::TextAlignmentRole: {
        const F format = ProductGridColumns()[index.column()].format;
        return int((format == F::Price || format == F::Number ? Qt::AlignRight : Qt::AlignLeft) |
                   Qt::AlignVCenter);
    }
    case ValueRole:
        return value(row, ProductGridColumns()[index.column()].field);
    case AlertRole:
        // Alerts when stock is zero or negative, or when LIBERADO is 'N'.
        return value(row, "ESTOQUE").toDouble() <= 0 || text(row, "LIBERADO").trimmed() == QLatin1String("N");
    case PromotionRole:
        return value(row, "PROMOCAO").toDouble() > 0;
    case NegotiatedRole:
        return text(row, "NEGOCIADO").trimmed() == QLatin1String("S");
    default:
        return {};
    }
}

QVariant ProductResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and other sections keep the base class's answer.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ProductGridColumns().size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0 && !m_firstCaption.isEmpty())
        return m_firstCaption;
    return ProductGridColumns()[section].caption;
}

orders::PriceCheckData PriceCheckFor(const ProductResultModel& model, int row, const SearchPricing& pricing)
{
    orders::PriceCheckData data;
    const SearchRows& rows = model.rows();
    // sourceRow gives the index into rows() used for the raw values and the derived fields.
    const int source = model.sourceRow(row);
    QVariantHash values;
    // Every query column and the computed Liquido go into one hash that serves as the product row.
    for (const QString& column : rows.columns().names())
        values.insert(column, rows.values.value(source, rows.columns().indexOf(column)));
    values.insert("Liquido", rows.derived[size_t(source)].Liquido);
    data.product.row = HashColumnValues(values);
    data.product.precoBruto = model.value(row, "PRECO").toDouble();
    data.product.promocaoBruto = model.value(row, "PROMOCAO").toDouble();
    // Only the first five discounts are copied, with two-digit numbers: i = 0 reads "DESCONTOMX01"
    // or "DESCONTO01".
    for (int i = 0; i < 5; ++i) {
        data.product.maximos[size_t(i)] =
            model.value(row, QString("DESCONTOMX%1").arg(i + 1, 2, 10, QChar('0'))).toDouble();
        data.descontos[size_t(i)] =
            model
                .value(row, QString(pricing.DescontoMaximo ? "DESCONTOMX%1" : "DESCONTO%1")
                                .arg(i + 1, 2, 10, QChar('0')))
                .toDouble();
    }
    data.product.calculaDescontoAvista = orders::ProductFlagAllowsDiscount(model.text(row, "DESCONTOAV"));
    data.rules.decimaisArred = pricing.company.roundingDecimals;
    data.rules.descontoPromocao = pricing.company.descontoPromocao;
    data.rules.tax.customerClass = pricing.ClasseCliente;
    data.rules.tax.personKind = pricing.TipoCliente;
    data.rules.tax.addIPI = pricing.CalculaIPICliente;
    data.rules.tax.computeST = pricing.CalculaSTCliente;
    data.rules.tax.companyRegime = pricing.CompanyRegime;
    data.rules.tax.companyState = pricing.CompanyState;
    data.rules.tax.customerState = pricing.UF;
    data.codigo = model.text(row, "CODIGO");
    // The state's discount applies only when the product's ADICIONAL_ESTADO flag allows it.
    data.adicionalEstado =
        orders::ProductFlagAllowsDiscount(model.text(row, "ADICIONAL_ESTADO")) ? pricing.AdicionalEstado : 0;
    return data;
}

} // namespace catalogue
