// What the order window opens around the order: the new customer, the customer's card, the
// similar products of a product without stock, the in-order search, the price check and the
// product's pictures.

#include "OrderWindowFixture.h"
#include "catalogue/ui/TfrmClienteNovo.h"
#include "catalogue/ui/TfrmInfoCliente.h"
#include "orders/ui/TfrmPrecoDigitado.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>

namespace {

// Customer code 0 is the new customer: clicking btBuscaCliente with it opens the new-customer form
// through the services from customerWindows(), and what is confirmed there becomes the order's
// customer.
TEST_F(OrderWindow, CustomerZeroIsTypedInTheNewCustomerWindowAndSaved)
{
    TfrmCadastroPedidos w(f.db, customerWindows());
    show(w);
    type(child<QLineEdit>(&w, "edCodCliente"), "0");
    // The handler is set before the click at 347 because the form appears during that click; it
    // fills every field and confirms, which closes the form and hands the customer back.
    testsupport::WhenShown<TfrmClienteNovo>([](TfrmClienteNovo* c) {
        type(c, "edRazaoSocial", "auto pecas nova ltda");
        type(c, "edDocumento", "98765432000198");
        type(c, "edInscricaoEstadual", "110.042.490.114");
        type(c, "edCep", "01310100");
        type(c, "edEndereco", "Avenida Paulista");
        type(c, "edNumero", "1000");
        type(c, "edBairro", "Bela Vista");
        type(c, "edCidade", "Sao Paulo");
        c->findChild<QComboBox*>("cbUF")->setCurrentText("SP");
        type(c, "edEmail", "compras@novapecas.com.br");
        c->btConfirmarClick();
    });
    child<QPushButton>(&w, "btBuscaCliente")->click();
    // The name typed in lower case comes back upper-cased; on failure the recorded messages are
    // printed to show what the window complained of.
    EXPECT_EQ(child<QLineEdit>(&w, "edNomeCliente")->text(), "AUTO PECAS NOVA LTDA")
        << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(w.PedidoEmDigitacao());

    addProduct(w, "D100", "1", "0");
    // The header is stored with the first line, so the select that follows reads the only order
    // row.
    ASSERT_EQ(w.LineCount(), 1) << messages.texts().join(" | ").toStdString();
    const store::Rows row = f.db.select("SELECT CODIGOCLIENTE, RAZAO, CNPJ, UF, EMAIL FROM TB_PEDIDO");
    EXPECT_EQ(row.text(0, "CODIGOCLIENTE"), "0");
    EXPECT_EQ(row.text(0, "RAZAO"), "AUTO PECAS NOVA LTDA");
    // The 14 digits typed in edDocumento are stored punctuated, as 98.765.432/0001-98.
    EXPECT_EQ(row.text(0, "CNPJ"), "98.765.432/0001-98");
    EXPECT_EQ(row.text(0, "UF"), "SP");
    EXPECT_EQ(row.text(0, "EMAIL"), "compras@novapecas.com.br");
}

// The card opens only for a customer the window has confirmed; the same click with code 0 opens
// nothing.
TEST_F(OrderWindow, InfoButtonOpensTheCardOfARegisteredCustomerOnly)
{
    TfrmCadastroPedidos w(f.db, customerWindows());
    show(w);
    QString title;
    // The handler keeps the title and rejects the card so the modal card closes and the click
    // returns.
    testsupport::WhenShown<TfrmInfoCliente>([&](TfrmInfoCliente* card) {
        title = card->windowTitle();
        card->reject();
    });
    type(child<QLineEdit>(&w, "edCodCliente"), "12");
    // Enter confirms customer 12 before the info button is pressed.
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Enter);
    child<QPushButton>(&w, "btInfoCliente")->click();
    EXPECT_EQ(title, "Informações financeiras");

    // A new customer has no card.
    title.clear();
    // Code 0 is typed without Enter; the following click must still open no card.
    type(child<QLineEdit>(&w, "edCodCliente"), "0");
    child<QPushButton>(&w, "btInfoCliente")->click();
    // The short wait gives a card, if one were opened, time to show and set the title before it is
    // checked.
    QTest::qWait(50);
    EXPECT_TRUE(title.isEmpty());
}

// A product with no stock in a similar group makes the window offer the group's other products;
// while the in-order search is open, no offer is made.
TEST_F(OrderWindow, ProductWithoutStockOffersItsSimilarsUnlessTheSearchIsOpen)
{
    // B100 and B110 share the group SENSOR, and only B100 has no stock, so only B100 triggers the
    // offer.
    f.db.run("UPDATE TB_PRODUTO SET SIMILAR = 'SENSOR' WHERE CODIGO IN ('B100', 'B110')");
    f.db.run("UPDATE TB_PRODUTO SET ESTOQUE = 0 WHERE CODIGO = 'B100'");
    QList<SimilarProductsOffer> offers;
    OrderWindowServices services;
    // The stub records each offer and answers B110, as if the user chose it.
    services.similarProducts = [&](QWidget*, const SimilarProductsOffer& offer) {
        offers << offer;
        return QStringLiteral("B110");
    };
    int searches = 0;
    // The search stub drives the window itself: it checks the search is flagged open, puts B100 in
    // the code box and runs product validation, the header save and the line save in that order.
    services.productSearch = [&](TfrmCadastroPedidos& order) {
        ++searches;
        EXPECT_TRUE(order.BuscaProdutoAberta());
        // The search hands whole codes to the window; no offer while it is open.
        order.findChild<QLineEdit*>("edCodigo")->setText("B100");
        EXPECT_TRUE(order.ValidaProduto(false));
        EXPECT_TRUE(order.GravaPedido());
        EXPECT_TRUE(order.GravaItemPedido(false));
    };
    TfrmCadastroPedidos w(f.db, services);
    show(w);
    type(child<QLineEdit>(&w, "edCodCliente"), "12");
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Enter);

    type(child<QLineEdit>(&w, "edCodigo"), "B100");
    QTest::keyClick(child<QLineEdit>(&w, "edCodigo"), Qt::Key_Enter);
    // Typing B100 gives exactly one offer, carrying the customer code padded to six digits ("12"
    // becomes "000012").
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0].productCode, "B100");
    EXPECT_EQ(offers[0].similarGroup, "SENSOR");
    EXPECT_EQ(offers[0].customer.code, "000012");
    // The chosen product replaced the one typed; its own similar list holds the first.
    EXPECT_EQ(child<QLineEdit>(&w, "edCodigo")->text(), "B110");
    EXPECT_TRUE(child<QLabel>(&w, "lbDescricao")->text().startsWith("SENSOR DE FASE"));
    auto* similar = child<QComboBox>(&w, "cbSimilar");
    ASSERT_EQ(similar->count(), 1);
    EXPECT_EQ(similar->itemText(0), "B100");

    // F5 opens the search; what it added is totalled.
    child<QLineEdit>(&w, "edCodigo")->clear();
    // F5 on an empty code box opens the search; the offer count stays at 1 although B100 still has
    // no stock.
    QTest::keyClick(child<QLineEdit>(&w, "edCodigo"), Qt::Key_F5);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(offers.size(), 1);
    // Only the search's B100 line is stored; B110 was chosen but never added with a quantity.
    ASSERT_EQ(w.LineCount(), 1) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE CODIGOPRODUTO = 'B100'"), 1);
    EXPECT_EQ(child<QLabel>(&w, "lbTotal")->text(), "Total do Pedido: R$ 20,00");
}

// Double-clicking the net price opens the desired-price window, and the price typed there is
// turned into discount one.
TEST_F(OrderWindow, DoubleClickOnAPriceTurnsADesiredPriceIntoDiscountOne)
{
    TfrmCadastroPedidos w(f.db);
    show(w);
    type(child<QLineEdit>(&w, "edCodCliente"), "12");
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Enter);
    type(child<QLineEdit>(&w, "edCodigo"), "A100");
    QTest::keyClick(child<QLineEdit>(&w, "edCodigo"), Qt::Key_Enter);
    bool shown = false;
    testsupport::WhenShown<TfrmPrecoDigitado>([&](TfrmPrecoDigitado* p) {
        shown = true;
        EXPECT_EQ(p->Origem(), "frmCadastroPedidos");
        // The customer's negotiated 80 with maxima 10 and 5: at least 68,40.
        EXPECT_NEAR(p->ValorLiquidoMaximo(), 68.4, 1e-9);
        // 76 out of 80 is 95 %, so discount one becomes 5.
        type(p, "edPrecoDesejado", "76");
        QTest::keyClick(p->findChild<QLineEdit*>("edPrecoDesejado"), Qt::Key_Enter);
    });
    QTest::mouseDClick(child<QLabel>(&w, "lbLiquido"), Qt::LeftButton);
    ASSERT_TRUE(shown);
    EXPECT_EQ(child<QLineEdit>(&w, "edDesconto01")->text(), "5,0000");
    // Discount 2 (5 %) still applies on top: the net ends below the desired price.
    EXPECT_EQ(child<QLineEdit>(&w, "edDesconto02")->text(), "5,0000");
    // 80 × 0.95 × 0.95 = 72.20, shown with four decimals and a trailing space.
    EXPECT_EQ(child<QLabel>(&w, "lbLiquido")->text(), "72,2000 ");
}

TEST_F(OrderWindow, ProductPicturesStepWithTheArrowsAndFallBackToThePlaceholder)
{
    QDir().mkpath(App().ImagesDir);
    // Each picture is a 40 × 30 JPEG of a single colour, so its centre pixel tells which file is
    // shown; the checks allow for JPEG's loss.
    auto picture = [](const QString& file, Qt::GlobalColor colour) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(App().ImagesDir + file, "JPG"));
    };
    // FILTRO.jpg is the product's first picture and "FILTRO (1).jpg" its second; fundo_produto.jpg
    // is the placeholder.
    picture("FILTRO.jpg", Qt::red);
    picture("FILTRO (1).jpg", Qt::blue);
    picture("fundo_produto.jpg", Qt::gray);
    f.db.run("UPDATE TB_PRODUTO SET IMAGEM = 'FILTRO' WHERE CODIGO = 'A100'");

    TfrmCadastroPedidos w(f.db);
    show(w);
    auto* image = child<QLabel>(&w, "imProduto");
    auto* next = child<QPushButton>(&w, "btFotoProxima");
    auto colour = [&] { return image->pixmap().toImage().pixelColor(image->pixmap().rect().center()); };
    // The placeholder before any product.
    ASSERT_FALSE(image->pixmap().isNull());
    EXPECT_NEAR(colour().red(), 160, 20); // Qt::gray
    // The next-picture button stays hidden while the placeholder is shown.
    EXPECT_FALSE(next->isVisibleTo(&w));

    type(child<QLineEdit>(&w, "edCodCliente"), "12");
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Enter);
    type(child<QLineEdit>(&w, "edCodigo"), "A100");
    QTest::keyClick(child<QLineEdit>(&w, "edCodigo"), Qt::Key_Enter);
    // The red first picture replaces the placeholder once A100 is entered, and the product has a
    // second picture to step to.
    EXPECT_GT(colour().red(), 200);
    ASSERT_TRUE(next->isVisibleTo(&w));
    next->click();
    EXPECT_GT(colour().blue(), 200);
    // The blue second picture is the last one, so the button is disabled.
    EXPECT_FALSE(next->isEnabled());
}

} // namespace
