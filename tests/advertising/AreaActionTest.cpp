/*
 * Tests hit-testing of a slide's areas, filtering of link addresses, the action chosen for each
 * kind of area, and the SQL condition built by BuscaPropaganda. In hit-testing, ShownPictureRect
 * fits the picture into the view keeping its proportions and centring it. PicturePixel maps a view
 * point to a picture pixel, or to nothing outside the picture, and AreaAt returns the index of the
 * first area with a kind whose inclusive rectangle holds that pixel. ActionFor and LinkAddress are
 * checked case by case. AreaSearch runs the conditions through the catalogue fixture's product
 * search.
 */
#include "advertising/AreaAction.h"

#include "CatalogueFixture.h"

#include <gtest/gtest.h>

using namespace advertising;

namespace {

struct HitCase
{
    const char* what;
    QSizeF view;   // the slide view
    QSize picture; // the picture's pixels
    QPointF point; // in the view
    int area;      // index of the area hit, -1 none
};

// Areas in picture pixels: 0 and 1 overlap (0 first), 2 has no kind and covers everything,
// 3 lies under 2 in the bottom-right corner.
const QList<TCoordenada> kAreas{
    {"PRODUTO", "A", 0, 0, 100, 100},
    {"GRUPO", "B", 50, 50, 300, 200},
    {"", "", 0, 0, 799, 449},
    {"LINK", "www.example.com", 700, 400, 799, 449},
};

TEST(HitTest, FirstAreaHoldingThePixelOfTheShownPicture)
{
    const QSize picture(800, 450);
    // Worked numbers: at half size, view point 50 is pixel 100, which is inside area 0, while 50.5
    // is pixel 101, which is outside. At 640 wide the scale is 0.8, so 80.8 maps to 101 and 40.4
    // maps to 50.5, which falls in pixel 50.
    const QList<HitCase> cases{
        // Shown at its own size from the top-left corner: view points are picture pixels.
        {"top-left corner", {800, 450}, picture, {0, 0}, 0},
        {"right-bottom corner belongs to the area", {800, 450}, picture, {100, 100}, 0},
        {"one past the right edge", {800, 450}, picture, {101, 40}, -1},
        {"one past the bottom edge", {800, 450}, picture, {40, 101}, -1},
        {"overlap: the first area wins", {800, 450}, picture, {75, 75}, 0},
        {"second area alone", {800, 450}, picture, {150, 60}, 1},
        {"an area without a kind is skipped", {800, 450}, picture, {500, 300}, -1},
        {"last pixel of the picture", {800, 450}, picture, {799, 449}, 3},
        {"fraction inside the last pixel", {800, 450}, picture, {799.9, 449.9}, 3},
        // Half size: the picture shows in 400x225, each view point is two picture pixels.
        {"scaled: inside the first area", {400, 225}, picture, {50, 50}, 0},
        {"scaled: just past the first area", {400, 225}, picture, {50.5, 20}, -1},
        {"scaled: second area", {400, 225}, picture, {100, 60}, 1},
        {"scaled: corner area", {400, 225}, picture, {399, 224}, 3},
        // Wider view: the picture is centred with margins of 100 on both sides.
        {"letterbox: left margin", {1000, 450}, picture, {99, 10}, -1},
        {"letterbox: first pixel", {1000, 450}, picture, {100, 0}, 0},
        {"letterbox: past the picture", {1000, 450}, picture, {900, 440}, -1},
        // Scale 125 %: the 800 pixels fit 640 logical points; positions come in fractions.
        {"HiDPI: 80 points are pixel 100", {640, 360}, picture, {80.0, 80.0}, 0},
        {"HiDPI: 80.8 points are pixel 101", {640, 360}, picture, {80.8, 10.0}, -1},
        {"HiDPI: 40.4 points are pixel 50", {640, 360}, picture, {40.4, 40.4}, 0},
        {"HiDPI: second area beyond the first", {640, 360}, picture, {120.0, 45.0}, 1},
    };
    for (const HitCase& c : cases) {
        const QRectF shown = ShownPictureRect(c.view, c.picture);
        const std::optional<QPoint> pixel = PicturePixel(c.point, shown, c.picture);
        // A point that maps to no pixel, such as one in a letterbox margin, counts as no area.
        EXPECT_EQ(pixel ? AreaAt(kAreas, *pixel) : -1, c.area) << c.what;
    }
}

TEST(HitTest, WherePicturesAreShown)
{
    EXPECT_EQ(ShownPictureRect({800, 450}, {800, 450}), QRectF(0, 0, 800, 450));
    // The scale is min(1136/800, 700/450) = 1.42, so the height is 450 × 1.42 = 639 and the top is
    // (700 − 639) / 2 = 30.5.
    EXPECT_EQ(ShownPictureRect({1136, 700}, {800, 450}), QRectF(0, 30.5, 1136, 639));
    // The scale is min(0.5, 1) = 0.5, giving 400 × 200 centred at a top of 100.
    EXPECT_EQ(ShownPictureRect({400, 400}, {800, 400}), QRectF(0, 100, 400, 200));
    // A zero-sized view or an empty picture gives an empty rectangle; an empty rectangle maps no
    // point; and an empty area list hits nothing.
    EXPECT_TRUE(ShownPictureRect({0, 0}, {800, 450}).isEmpty());
    EXPECT_TRUE(ShownPictureRect({800, 450}, {}).isEmpty());
    EXPECT_FALSE(PicturePixel({1, 1}, QRectF(), {800, 450}));
    EXPECT_EQ(AreaAt({}, {0, 0}), -1);
}

TEST(Links, OnlyWebAddressesOpen)
{
    const QList<std::pair<const char*, const char*>> cases{
        {"www.example.com.br/ofertas", "http://www.example.com.br/ofertas"},
        {"  www.example.com.br  ", "http://www.example.com.br"},
        {"example.com.br/a?b=1,2;c=3", "http://example.com.br/a?b=1,2;c=3"},
        {"www.example.com:8080/loja", "http://www.example.com:8080/loja"},
        {"https://www.example.com/x", "https://www.example.com/x"},
        {"HTTP://WWW.EXAMPLE.COM/", "http://www.example.com/"},
        {"ftp://example.com/arquivo", nullptr},
        {"file:///etc/passwd", nullptr},
        {"mailto:vendas@example.com", nullptr},
        {"javascript:alert(1)", nullptr},
        {"C:\\Windows\\notepad.exe", nullptr},
        {"c:/programa.exe", nullptr},
        {"/etc/passwd", nullptr},
        {"\\\\servidor\\pasta\\programa.exe", nullptr},
        {"http://", nullptr},
        {"https:///sem-servidor", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const auto& [valor, expected] : cases) {
        const std::optional<QUrl> url = LinkAddress(QString::fromUtf8(valor));
        if (expected) {
            ASSERT_TRUE(url) << valor;
            EXPECT_EQ(url->toString(), QString::fromUtf8(expected)) << valor;
        } else {
            // The message shows what was returned when a refused value produced an address.
            EXPECT_FALSE(url) << valor << " gave " << (url ? url->toString().toStdString() : "");
        }
    }
}

TEST(Clicks, WhatEachKindOfAreaDoes)
{
    struct Case
    {
        TCoordenada area;
        AreaAction::Kind kind;
        const char* result; // the address or the condition
    };
    // The kind is trimmed and matched in any case: PRODUTO searches CODIGO, GRUPO searches GRUPO
    // and FORNECEDOR searches FORNECEDOR. Values are split on commas and trimmed, and empty pieces
    // are dropped. A quote is doubled, so the injection text stays inside one literal. A LINK that
    // is not a web address is RefusedLink, while an unknown kind, an empty kind, or values that
    // are all blank give Nothing.
    const QList<Case> cases{
        {{"PRODUTO", "123,456", 0, 0, 0, 0},
         AreaAction::Kind::SearchProducts,
         "((TB_PRODUTO.CODIGO LIKE '%123%') OR (TB_PRODUTO.CODIGO LIKE '%456%'))"},
        {{"grupo", "FREIOS", 0, 0, 0, 0},
         AreaAction::Kind::SearchProducts,
         "((TB_PRODUTO.GRUPO LIKE '%FREIOS%'))"},
        {{" Fornecedor ", " ACME , O'NEIL ,, ", 0, 0, 0, 0},
         AreaAction::Kind::SearchProducts,
         "((TB_PRODUTO.FORNECEDOR LIKE '%ACME%') OR (TB_PRODUTO.FORNECEDOR LIKE '%O''NEIL%'))"},
        {{"PRODUTO", "1') OR 1=1 --", 0, 0, 0, 0},
         AreaAction::Kind::SearchProducts,
         "((TB_PRODUTO.CODIGO LIKE '%1'') OR 1=1 --%'))"},
        {{"PRODUTO", " , ,", 0, 0, 0, 0}, AreaAction::Kind::Nothing, ""},
        {{"LINK", "www.example.com", 0, 0, 0, 0}, AreaAction::Kind::OpenLink, "http://www.example.com"},
        {{"link", "file:///etc/passwd", 0, 0, 0, 0}, AreaAction::Kind::RefusedLink, ""},
        {{"MARCA", "ACME", 0, 0, 0, 0}, AreaAction::Kind::Nothing, ""},
        {{"", "www.example.com", 0, 0, 0, 0}, AreaAction::Kind::Nothing, ""},
    };
    for (const Case& c : cases) {
        const AreaAction action = ActionFor(c.area);
        EXPECT_EQ(action.kind, c.kind) << c.area.Tipo.toStdString() << " " << c.area.Valor.toStdString();
        const QString result =
            action.kind == AreaAction::Kind::OpenLink ? action.url.toString() : action.condition;
        EXPECT_EQ(result, QString::fromUtf8(c.result)) << c.area.Valor.toStdString();
    }
    // A link kind gives no search condition.
    EXPECT_EQ(BuscaPropaganda("LINK", "123"), QString());
}

// The conditions run as the product search's one-shot extra condition.
class AreaSearch : public cataloguetest::CatalogueFixture
{
protected:
    QStringList found(const char* tipo, const char* valor)
    {
        catalogue::ProductFilter filter;
        filter.buscaPropaganda = BuscaPropaganda(tipo, QString::fromUtf8(valor));
        // Checking for a non-empty condition first catches a kind or value that gives no condition
        // before the search runs.
        EXPECT_FALSE(filter.buscaPropaganda.isEmpty()) << tipo << " " << valor;
        return codes(filter);
    }
};

TEST_F(AreaSearch, ProductsOfTheAreaAreFound)
{
    // Codes containing either value; the other criteria stay as typed.
    EXPECT_EQ(found("PRODUTO", "AB1,P30"), (QStringList{"P300", "XAB12"}));
    EXPECT_EQ(found("GRUPO", "FREIOS"), QStringList{"P300"});
    EXPECT_EQ(found("GRUPO", "FILTRO,DISCO"), (QStringList{"P400", "XAB12"}));
    EXPECT_EQ(found("FORNECEDOR", "ACME"), QStringList{"XAB12"});
    // A quote in a value is text, not SQL.
    EXPECT_EQ(found("PRODUTO", "X'AB"), QStringList());

    catalogue::ProductFilter filter;
    filter.buscaPropaganda = BuscaPropaganda("GRUPO", "FREIOS,FILTROS");
    // The area condition and the typed code filter must both hold, which leaves only XAB12.
    filter.codigo = "XAB";
    EXPECT_EQ(codes(filter), QStringList{"XAB12"});
}

} // namespace
