// The order window and "repcli order add" take a line through the same entry rules: an input one
// refuses, the other refuses with the same words.

#include "OrderWindowFixture.h"
#include "support/TestSupport.h"

namespace {

using OrderEntryRefusals = OrderWindow;

TEST_F(OrderEntryRefusals, WindowAndCommandLineSayTheSame)
{
    const auto created =
        testsupport::RunRepcli({"order", "new", "--customer", "12", "--app-dir", f.appDir()});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    const QString id = created.out.trimmed();

    struct Case
    {
        const char* product;
        const char* quantity; // as typed in the box; the command line takes it too
        const char* message;
    };
    const Case cases[] = {
        {"Z9", "1", "Produto não localizado."},
        {"A300", "1", "Produto não liberado para venda.\nCORREIA DENTADA"},
        // The package of 1 takes 99 999,99 to 100 000.
        {"D100", "99999,99", "Quantidade 100.000,00 maior que o máximo permitido (99.999,99)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        const auto added =
            testsupport::RunRepcli({"order", "add", id, c.product, c.quantity, "--app-dir", f.appDir()});
        EXPECT_EQ(added.exitCode, 1);
        EXPECT_EQ(added.err.trimmed(), QString::fromUtf8(c.message));

        TfrmCadastroPedidos w(f.db);
        show(w);
        type(child<QLineEdit>(&w, "edCodCliente"), "12");
        QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Enter);
        messages.clear();
        type(child<QLineEdit>(&w, "edCodigo"), c.product);
        QTest::keyClick(child<QLineEdit>(&w, "edCodigo"), Qt::Key_Enter);
        if (messages.texts().isEmpty()) {
            type(child<QLineEdit>(&w, "edQuantidade"), c.quantity);
            QTest::keyClick(child<QLineEdit>(&w, "edQuantidade"), Qt::Key_Tab);
        }
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.message)});
        messages.clear();
    }
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO"), 0);
}

} // namespace
