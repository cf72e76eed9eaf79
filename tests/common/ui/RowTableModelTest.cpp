/*
 * Exercises RowTableModel and QueryTableModel through the item-model interface. Each test builds a
 * model from a list of column descriptions, loads rows with setRows, and reads cells back through
 * data() in several roles. titlesModel and someTitles supply a three-column layout and four rows
 * chosen so that sorting, a missing value, accents, case and late-payment colouring all show.
 * Expected texts use day-first dates and comma decimals, so they check the DateText and
 * DecimalText output as rendered. Each model is given a parent QObject or view, which deletes it.
 */
#include "common/ui/RowTableModel.h"

#include <QDate>
#include <QItemSelectionModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Row type for the tests. value is a QVariant so a row can carry no value at all, which the Valor
// column must show as empty text and sort first.
struct Title
{
    QString customer;
    QDate due;
    QVariant value; // NULL when the server sent none
    int daysLate = 0;
};

// The column names are what columnOf matches. An empty QColor from the colour function means the
// default colour, so only rows with daysLate above zero turn red.
RowTableModel<Title>* titlesModel(QObject* parent)
{
    using Column = TableColumn<Title>;
    return new RowTableModel<Title>(
        {Column{.title = "Cliente",
                .name = "RAZAO",
                .field = [](const Title& t) -> QVariant { return t.customer; }},
         Column{.title = "Vencimento",
                .name = "VENCIMENTO",
                .field = [](const Title& t) -> QVariant { return t.due; },
                .format = DateText()},
         Column{.title = "Valor",
                .name = "VALOR",
                .field = [](const Title& t) { return t.value; },
                .format = DecimalText(2),
                .alignment = Qt::AlignRight | Qt::AlignVCenter,
                .colour = [](const Title& t) { return t.daysLate > 0 ? QColor(Qt::red) : QColor(); }}},
        parent);
}

// Rows are chosen so that every sort moves them. They mix case and accents in names, share one due
// date between two rows to show stability, leave one value null, and include 99.999, which rounds
// to 100,00 at two decimals.
std::vector<Title> someTitles()
{
    return {{"Zeta Peças", QDate(2026, 3, 10), 1234.5, 0},
            {"ábaco auto", QDate(2025, 12, 1), 99.999, 12},
            {"Bravo", QDate(2026, 1, 15), QVariant(), 0},
            {"alfa Motores", QDate(2026, 1, 15), 10.0, 3}};
}

// Collects the display text of column c for each row in current order, so an assertion compares a
// whole column after a sort.
QStringList column(const QAbstractItemModel& model, int c)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.data(model.index(r, c)).toString();
    return texts;
}

TEST(RowTableModel, FormatsAlignsAndColoursFromTheColumnList)
{
    QObject owner;
    auto* model = titlesModel(&owner);
    model->setRows(someTitles());
    ASSERT_EQ(model->rowCount(), 4);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Valor");
    EXPECT_EQ(column(*model, 1), QStringList({"10/03/2026", "01/12/2025", "15/01/2026", "15/01/2026"}));
    // 99.999 rounds up to 100,00, the null value renders as an empty string, and thousands are
    // grouped with a dot.
    EXPECT_EQ(column(*model, 2), QStringList({"1.234,50", "100,00", "", "10,00"}));
    EXPECT_EQ(model->data(model->index(0, 2), Qt::EditRole).toDouble(), 1234.5) << "the raw value";
    EXPECT_EQ(model->data(model->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_FALSE(model->data(model->index(0, 2), Qt::ForegroundRole).isValid()) << "not late: default colour";
    EXPECT_EQ(model->data(model->index(1, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(model->data(model->index(1, 0), Qt::ForegroundRole).isValid()) << "no rule on that column";
    // columnOf matches the name regardless of case and returns -1 for a name no column has.
    EXPECT_EQ(model->columnOf("valor"), 2);
    EXPECT_EQ(model->columnOf("CODIGO"), -1);
}

// A style rule paints its cells (alert: bold white on red) over the alternating rows, and the style
// stays with its row through a sort.
TEST(RowTableModel, StyleRuleAndAlternatingRows)
{
    using Column = TableColumn<Title>;
    QObject owner;
    RowTableModel<Title> model(
        {Column{.title = "Cliente", .field = [](const Title& t) -> QVariant { return t.customer; }},
         Column{.title = "Atraso",
                .field = [](const Title& t) -> QVariant { return t.daysLate; },
                .style = [](const Title& t) { return t.daysLate > 10 ? AlertCell() : CellStyle(); }}},
        &owner);
    model.setRows(someTitles());
    const auto background = [&model](int row, int column) {
        return model.data(model.index(row, column), Qt::BackgroundRole);
    };
    EXPECT_FALSE(background(0, 0).isValid()) << "no alternation unless asked";

    // With alternation on, even rows are white and odd rows take the second shade. An AlertCell
    // style overrides that background and also sets a white, bold foreground.
    model.setAlternateRows(true);
    EXPECT_EQ(background(0, 0).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(background(1, 0).value<QColor>(), QColor(250, 248, 245));
    EXPECT_EQ(background(1, 1).value<QColor>(), QColor(Qt::red)) << "12 days late";
    EXPECT_EQ(model.data(model.index(1, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_TRUE(model.data(model.index(1, 1), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(background(3, 1).value<QColor>(), QColor(250, 248, 245)) << "3 days: no alert";
    EXPECT_FALSE(model.data(model.index(3, 1), Qt::FontRole).isValid());

    // After sorting by days late, descending, the 12-day row is first and its alert moves with it.
    // Row 1, now the 3-day row, takes the odd-row shade, so alternation follows the visual
    // position while the style follows the data.
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString::fromUtf8("ábaco auto"));
    EXPECT_EQ(background(0, 1).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(background(1, 1).value<QColor>(), QColor(250, 248, 245));
}

TEST(RowTableModel, SortsByTheRawValueStablyWithEmptyValuesFirst)
{
    QObject owner;
    auto* model = titlesModel(&owner);
    model->setRows(someTitles());

    model->sort(0); // Portuguese collation, ignoring case and accents first
    EXPECT_EQ(column(*model, 0), QStringList({"ábaco auto", "alfa Motores", "Bravo", "Zeta Peças"}));
    model->sort(2, Qt::AscendingOrder); // numbers by value, not by text; NULL first
    EXPECT_EQ(column(*model, 2), QStringList({"", "10,00", "100,00", "1.234,50"}));
    model->sort(2, Qt::DescendingOrder);
    EXPECT_EQ(column(*model, 2), QStringList({"1.234,50", "100,00", "10,00", ""}));
    EXPECT_EQ(model->row(0).customer, "Zeta Peças") << "row() follows the sorted order";

    // Sorting by name and then by date shows the sort is stable. alfa Motores and Bravo share
    // 15/01/2026 and keep the name order from the first sort.
    model->sort(0);
    model->sort(1); // dates by date; equal dates keep the previous (name) order
    EXPECT_EQ(column(*model, 0), QStringList({"ábaco auto", "alfa Motores", "Bravo", "Zeta Peças"}));
    EXPECT_EQ(column(*model, 1), QStringList({"01/12/2025", "15/01/2026", "15/01/2026", "10/03/2026"}));
}

TEST(RowTableModel, AViewsCurrentRowFollowsItsRowThroughASort)
{
    QTableView view;
    auto* model = titlesModel(&view);
    model->setRows(someTitles());
    view.setModel(model);
    view.setSortingEnabled(false);
    view.setCurrentIndex(model->index(2, 0)); // "Bravo"
    // Descending names give Zeta, Bravo, alfa, ábaco. The view's current index moves from row 2 to
    // row 1 only if the sort updates persistent indexes, which is what this checks.
    view.sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(model->row(view.currentIndex().row()).customer, "Bravo");
    EXPECT_EQ(view.currentIndex().row(), 1);
}

TEST(QueryTableModel, ResolvesNamedColumnsOncePerRowSet)
{
    // Named columns are matched against the header given to setRows without regard to case, so
    // codigo finds CODIGO and Liquido finds LIQUIDO. A name absent from the header yields empty
    // cells, and a field function reads the raw row by position.
    QueryTableModel model({{.title = "Código", .name = "codigo"},
                           {.title = "Preço",
                            .name = "Liquido",
                            .format = DecimalText(2),
                            .alignment = Qt::AlignRight | Qt::AlignVCenter},
                           {.title = "Ausente", .name = "NAO_EXISTE"},
                           {.title = "Calculado", .field = [](const QVariantList& row) {
                                return QVariant(row.value(0).toString() + "*");
                            }}});
    model.setRows({"CODIGO", "LIQUIDO"}, {{"B-2", 20.0}, {"A-1", 3.5}});
    EXPECT_EQ(column(model, 0), QStringList({"B-2", "A-1"}));
    EXPECT_EQ(column(model, 1), QStringList({"20,00", "3,50"}));
    EXPECT_EQ(column(model, 2), QStringList({"", ""}));
    EXPECT_EQ(column(model, 3), QStringList({"B-2*", "A-1*"}));
    // Sorts on the raw numbers 3.5 and 20.0, putting A-1 first.
    model.sort(1);
    EXPECT_EQ(column(model, 0), QStringList({"A-1", "B-2"}));

    // Another query with the columns in another order.
    model.setRows({"LIQUIDO", "CODIGO"}, {{7.0, "C-3"}});
    // With the header order swapped, the same columns still find their data, so the name lookup is
    // redone on each setRows call.
    EXPECT_EQ(column(model, 0), QStringList({"C-3"}));
    EXPECT_EQ(column(model, 1), QStringList({"7,00"}));
}

} // namespace
