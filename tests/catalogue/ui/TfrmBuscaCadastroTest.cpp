/*
 * These tests exercise the record picker over the customer list from CustomerFixture and over two
 * products added by the constructor. customers() builds a picker on the heap that deletes itself
 * when closed, for tests that drive it directly. The tests that use Choose() build the picker on
 * the stack and register a WhenShown callback that types and presses keys once it appears. Each
 * such callback rejects a picker that is still open, so Choose() returns instead of waiting.
 */
#include "common/ui/TfrmBuscaCadastro.h"

#include "CustomerFixture.h"
#include "store/RecordLookups.h"
#include "support/WindowHelpers.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class RecordPicker : public ::testing::Test
{
protected:
    // fixture is declared before db, so the database is opened only after the fixture exists.
    RecordPicker() : db(fixture.open())
    {
        // '00123' has leading zeros and 'A-9' is not numeric. The last test uses them to show
        // product codes come back as text.
        db.run(
            "INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, APLICACAO) VALUES ('00123', 'FILTRO DE AR', 'GOL')");
        db.run(
            "INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, APLICACAO) VALUES ('A-9', 'FILTRO DE OLEO', 'UNO')");
    }
    TfrmBuscaCadastro* customers()
    {
        auto* picker = new TfrmBuscaCadastro(store::CustomerRecords(db), &anchor);
        // WA_DeleteOnClose frees the picker when a test calls close().
        picker->setAttribute(Qt::WA_DeleteOnClose);
        return picker;
    }
    // Column 0 holds the code and column 1 the shown name.
    static QStringList codes(TfrmBuscaCadastro* picker)
    {
        QStringList result;
        for (int i = 0; i < picker->RowCount(); ++i)
            result << picker->Grid()->model()->index(i, 0).data().toString();
        return result;
    }
    static QStringList names(TfrmBuscaCadastro* picker)
    {
        QStringList result;
        for (int i = 0; i < picker->RowCount(); ++i)
            result << picker->Grid()->model()->index(i, 1).data().toString();
        return result;
    }

    CustomerFixture fixture;
    store::Database db;
    QWidget anchor;
};

TEST_F(RecordPicker, FindsCustomersByWordsInAnyOrderAndByPartOfTheCode)
{
    TfrmBuscaCadastro* picker = customers();
    picker->show();
    // The fixture provides four customers.
    EXPECT_EQ(picker->RowCount(), 4);
    // Listed by the text shown.
    QStringList sorted = names(picker);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names(picker), sorted);
    // Each shown name is the state, a dash, the company name and the document in parentheses.
    EXPECT_EQ(names(picker).value(0), "SP- AUTO PECAS SILVA LTDA (98.765.432/0001-98)");
    EXPECT_EQ(picker->Grid()->model()->headerData(0, Qt::Horizontal).toString(), "Codigo");
    EXPECT_EQ(picker->Grid()->model()->headerData(1, Qt::Horizontal).toString(), "Nome");

    // The words match in either order, and typed text becomes capitals.
    testsupport::type(picker->SearchBox(), "silva auto");
    EXPECT_EQ(picker->SearchBox()->text(), "SILVA AUTO");
    // Customer codes have six digits, so "000123" is listed.
    EXPECT_EQ(codes(picker), QStringList{"000123"});
    EXPECT_EQ(picker->Grid()->model()->index(0, 1).data().toString(),
              "SP- AUTO PECAS SILVA LTDA (98.765.432/0001-98)");

    testsupport::type(picker->SearchBox(), "D'AVILA"); // a quote is a plain character
    EXPECT_EQ(codes(picker), QStringList{"000200"});
    testsupport::type(picker->SearchBox(), "300"); // part of the code
    EXPECT_EQ(codes(picker), QStringList{"000300"});

    // Blanks only empty the box and keep the list.
    testsupport::type(picker->SearchBox(), "   ");
    EXPECT_TRUE(picker->SearchBox()->text().isEmpty());
    EXPECT_EQ(codes(picker), QStringList{"000300"});
    picker->close();
}

// Customers are found by words typed with or without accents; a word typed with them finds what
// it always found.
TEST_F(RecordPicker, FindsCustomersByWordsTypedWithoutAccents)
{
    // The accented name is bound as a parameter.
    db.run("INSERT INTO TB_CLIENTE (CODIGO, RAZAO, ESTADO) VALUES ('000400', :R, 'SC')",
           {{":R", QString::fromUtf8("PEÇAS MOREIRA LTDA")}});
    TfrmBuscaCadastro* picker = customers();
    picker->show();
    // "pecas" finds both the unaccented and the accented name, while "PEÇAS" finds only the
    // accented one. "SC- PE" matches the state prefix of the shown text.
    const struct
    {
        const char* typed;
        QStringList codes;
    } cases[] = {
        {"pecas moreira", {"000400"}}, {"moreira", {"000400"}}, {"pecas", {"000123", "000400"}},
        {"PEÇAS", {"000400"}},         {"SC- PE", {"000400"}},
    };
    for (const auto& c : cases) {
        testsupport::type(picker->SearchBox(), QString::fromUtf8(c.typed));
        QStringList found = codes(picker);
        // The results are sorted because only the set of codes is compared, not their order.
        found.sort();
        EXPECT_EQ(found, c.codes) << c.typed;
    }
    picker->close();
}

TEST_F(RecordPicker, EnterHandsBackTheCodeOfTheCurrentRow)
{
    testsupport::WhenShown<TfrmBuscaCadastro>([&](TfrmBuscaCadastro* picker) {
        testsupport::type(picker->SearchBox(), "MECANICA");
        QTest::keyClick(picker->SearchBox(), Qt::Key_Enter);
        // The picker is rejected if still open, so Choose() returns and the expectations fail
        // instead of the test waiting.
        if (picker->isVisible())
            picker->reject();
    });
    TfrmBuscaCadastro picker(store::CustomerRecords(db), &anchor);
    const std::optional<LookupChoice> choice = picker.Choose();
    ASSERT_TRUE(choice);
    // The text code "000200" also comes back as the number 200.
    EXPECT_EQ(choice->LookupCode, 200);
    EXPECT_EQ(choice->LookupText, "000200");
}

TEST_F(RecordPicker, KeysMoveTheSelectionAndEnterOnAnEmptyListChoosesNothing)
{
    testsupport::WhenShown<TfrmBuscaCadastro>([&](TfrmBuscaCadastro* picker) {
        QTest::keyClick(picker->SearchBox(), Qt::Key_Down);
        // With four rows, the last row is index 3.
        QTest::keyClick(picker->SearchBox(), Qt::Key_PageDown); // stops at the last row
        EXPECT_EQ(picker->Grid()->currentIndex().row(), 3);
        QTest::keyClick(picker->SearchBox(), Qt::Key_Up);
        EXPECT_EQ(picker->Grid()->currentIndex().row(), 2);
        testsupport::type(picker->SearchBox(), "NINGUEM");
        EXPECT_EQ(picker->RowCount(), 0);
        // Enter on an empty list keeps the picker open and chooses nothing.
        QTest::keyClick(picker->SearchBox(), Qt::Key_Enter);
        EXPECT_TRUE(picker->isVisible());
        QTest::keyClick(picker->SearchBox(), Qt::Key_Escape);
        if (picker->isVisible())
            picker->reject();
    });
    TfrmBuscaCadastro picker(store::CustomerRecords(db), &anchor);
    EXPECT_FALSE(picker.Choose());
}

TEST_F(RecordPicker, AProductPickReturnsTheCodeAsText)
{
    testsupport::WhenShown<TfrmBuscaCadastro>([&](TfrmBuscaCadastro* picker) {
        // Products are not searched by code.
        testsupport::type(picker->SearchBox(), "00123");
        EXPECT_EQ(picker->RowCount(), 0);
        testsupport::type(picker->SearchBox(), "FILTRO AR");
        ASSERT_EQ(picker->RowCount(), 1);
        // The name cell is clicked and then double-clicked at its centre to make the choice.
        const QPoint cell = picker->Grid()->visualRect(picker->Grid()->model()->index(0, 1)).center();
        QTest::mouseClick(picker->Grid()->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(picker->Grid()->viewport(), Qt::LeftButton, {}, cell);
        if (picker->isVisible())
            picker->reject(); // no choice: the expectations below fail instead of waiting
    });
    TfrmBuscaCadastro picker(store::ProductRecords(db), &anchor);
    const std::optional<LookupChoice> choice = picker.Choose();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->LookupText, "00123");
    // For a product, LookupCode stays 0 and the code comes only as text, with its leading zeros
    // kept.
    EXPECT_EQ(choice->LookupCode, 0);
}

} // namespace
