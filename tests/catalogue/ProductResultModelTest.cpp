/*
 * Checks that sorting ProductResultModel by a grid column rearranges the rows in place. The sort
 * emits one layoutChanged and no modelReset, so a QItemSelectionModel on the model keeps its
 * current and selected products on the rows that moved. The fixture subclass owns the model and a
 * selection model bound to it, and maps captions to columns through ProductGridColumns, as the
 * grid does. A column that does not sort, and an index outside the columns, must leave order,
 * signals and selection untouched.
 */
#include "catalogue/ProductResultModel.h"

#include "CatalogueFixture.h"

#include <QItemSelectionModel>

using namespace catalogue;
using cataloguetest::CatalogueFixture;

namespace {

class ProductResultSorting : public CatalogueFixture
{
protected:
    // Returns -1 and fails the test when no column has the caption.
    static int columnOf(const QString& caption)
    {
        for (int c = 0; c < ProductGridColumns().size(); ++c)
            if (ProductGridColumns()[c].caption == caption)
                return c;
        ADD_FAILURE() << "no column " << caption.toStdString();
        return -1;
    }
    // Reads the code through the model, so it names whatever row the index points at after the
    // sort.
    QString code(const QModelIndex& index) const { return model.text(index.row(), "CODIGO"); }
    QStringList selectedCodes() const
    {
        QStringList codes;
        for (const QModelIndex& index : selection.selectedRows())
            codes << code(index);
        // Sorted, so the comparison ignores the order in which selectedRows reports rows.
        codes.sort();
        return codes;
    }

    ProductResultModel model;
    // Declared after model, so the model is constructed first and destroyed last.
    QItemSelectionModel selection{&model};
};

// A title click sorts the rows in place: the current product and the selected products stay
// current and selected wherever they move, in the whole result and in the "Sem ST" view.
TEST_F(ProductResultSorting, CurrentAndSelectedProductsFollowTheirRows)
{
    const struct
    {
        bool semSt;
        const char* caption;
        const char* current;
        QStringList selected;
    } cases[] = {
        {false, "Estoque", "XAB12", {"P200", "XAB12"}},
        {false, "Com Imposto", "P400", {"P400", "QXA1", "QX_1"}},
        {true, "Lançamento", "P300", {"P300", "P400"}},
        {true, "Estoque", "QXA1", {"P200", "QXA1"}},
    };
    for (const auto& c : cases) {
        // The view is set before the rows load, and each case reloads the same search.
        model.setSemSt(c.semSt);
        model.setRows(search({}, true).rows);
        ASSERT_GE(model.findCode(c.current), 0) << c.caption;
        // NoUpdate makes the row current without selecting it, so current and selected rows are
        // checked apart.
        selection.setCurrentIndex(model.index(model.findCode(c.current), 0), QItemSelectionModel::NoUpdate);
        for (const QString& selected : c.selected)
            selection.select(model.index(model.findCode(selected), 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QStringList codesBefore = [&] {
            QStringList codes;
            for (int r = 0; r < model.count(); ++r)
                codes << model.text(r, "CODIGO");
            return codes;
        }();
        // Counting both signals tells a layout change, which moves persistent indices, from a
        // reset, which would drop the current row and the selection.
        int resets = 0, layouts = 0;
        const QMetaObject::Connection reset =
            QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        const QMetaObject::Connection layout =
            QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&layouts] { ++layouts; });

        ASSERT_TRUE(model.sortByColumn(columnOf(QString::fromUtf8(c.caption)))) << c.caption;

        QObject::disconnect(reset);
        QObject::disconnect(layout);
        EXPECT_EQ(resets, 0) << c.caption;
        EXPECT_EQ(layouts, 1) << c.caption;
        QStringList codesAfter;
        for (int r = 0; r < model.count(); ++r)
            codesAfter << model.text(r, "CODIGO");
        // A case that left the order unchanged would pass whether or not the selection followed
        // its rows.
        EXPECT_NE(codesAfter, codesBefore) << c.caption << ": the case must move rows to show anything";
        EXPECT_EQ(code(selection.currentIndex()), c.current) << c.caption;
        EXPECT_EQ(selectedCodes(), c.selected) << c.caption;
        // Only the selection is cleared here, and the next case sets a new current row.
        selection.clear();
    }
}

TEST_F(ProductResultSorting, AColumnThatDoesNotSortChangesNothing)
{
    model.setRows(search({}, true).rows);
    // Row 2 is made current and selected, so a stray reorder would show as a changed code.
    selection.setCurrentIndex(model.index(2, 0), QItemSelectionModel::SelectCurrent);
    const QString current = code(selection.currentIndex());
    int layouts = 0;
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&layouts] { ++layouts; });
    EXPECT_FALSE(model.sortByColumn(columnOf(QString::fromUtf8("Preço Líq"))));
    EXPECT_FALSE(model.sortByColumn(-1));
    // One past the last column, the first index out of range.
    EXPECT_FALSE(model.sortByColumn(int(ProductGridColumns().size())));
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(code(selection.currentIndex()), current);
}

} // namespace
