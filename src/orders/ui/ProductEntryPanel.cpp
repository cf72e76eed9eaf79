/*
 * Builds the order window's product line as public widgets that the order window reads, fills and
 * connects itself. The panel keeps only the IMAGEM of the pictures it shows. showPictures loads
 * the picture files for that IMAGEM into the photo strip, and shownImage and hasPictures let the
 * window skip reloading the same pictures. The layout is a grid: row 0 has the code, search
 * button, item number and description; row 1 has quantity, discounts and similar products; row 2
 * has the prices and the Add button; the photo strip sits to the right of all three rows.
 */
#include "ProductEntryPanel.h"

#include "OrderEntryWidgets.h"
#include "common/AppContext.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/ProductPhotoStrip.h"
#include "common/ui/SearchLayout.h"
#include "reports/ProductPicture.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace orderwidgets;

ProductEntryPanel::ProductEntryPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("pnProduto");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 4, 0, 4);
    auto label = [this](const QString& text, const QString& name = {}) {
        auto* l = new QLabel(text, this);
        if (!name.isEmpty())
            l->setObjectName(name);
        return l;
    };
    edCodigo = new QLineEdit(this);
    edCodigo->setObjectName("edCodigo");
    // The maximum length is never below 1, even when the configured product-code length is zero or
    // negative.
    edCodigo->setMaxLength(std::max(1, App().ProductCodeLength));
    edCodigo->setMaximumWidth(150);
    // Never narrower than its preferred width (a code of 17 characters), however little room the
    // line has: the window scrolls in the work area instead.
    edCodigo->setMinimumWidth(edCodigo->sizeHint().width());
    // The search button is only created here; the order window connects it and attaches it as the
    // code box's picker.
    btBuscaProduto = MakeButton(this, QStringLiteral("..."), "btBuscaProduto");
    btBuscaProduto->setMaximumWidth(30);
    btBuscaProduto->setToolTip(QStringLiteral("Pesquisar produtos (F5)"));
    edItem = new QLineEdit(this);
    edItem->setObjectName("edItem");
    edItem->setReadOnly(true);
    edItem->setFocusPolicy(Qt::NoFocus);
    // Fixed to the width of "9999", so item numbers of up to four digits fit.
    edItem->setFixedWidth(LineEditWidthFor(edItem, QStringLiteral("9999")));
    lbDescricao = label(QString(), "lbDescricao");
    lbDescricao->setMinimumWidth(300);
    // The quantity and discount boxes take only the numbers their shapes allow, as set up by
    // NumberEdit.
    edQuantidade = NumberEdit(this, "edQuantidade", kQuantityShape);
    for (int i = 0; i < 7; ++i) {
        edDesconto[size_t(i)] =
            NumberEdit(this, QStringLiteral("edDesconto%1").arg(i + 1, 2, 10, QChar('0')), kDiscountShape);
        edDesconto[size_t(i)]->setText(QStringLiteral("0,0000"));
        // Seven discount boxes, only the first three visible, matching the seven discounts the
        // order window reads back.
        edDesconto[size_t(i)]->setVisible(i < 3);
    }
    lbDescontoMaximo = label(QString(), "lbDescontoMaximo");
    lbAdicionalUF = label(QStringLiteral("Adicional UF:"));
    // Read-only: the window fills it with the customer's state discount; it is never typed in.
    edAdicionalUF = NumberEdit(this, "edAdicionalUF", NumberShape{3, 2, false}); // a percent
    edAdicionalUF->setReadOnly(true);
    lbBruto = label(QStringLiteral("0,00 "), "lbBruto");
    lbLiquido = label(QStringLiteral("0,00 "), "lbLiquido");
    lbComImposto = label(QStringLiteral("0,00 "), "lbComImposto");
    lbEmbalagem = label(QStringLiteral("1 "), "lbEmbalagem");
    lbUnidade = label(QString(), "lbUnidade");
    lbEstoque = label(QString(), "lbEstoque");
    // Without its own background fill, the red stock-warning palette that the window sets would
    // not be painted.
    lbEstoque->setAutoFillBackground(true);
    cbSimilar = new QComboBox(this);
    cbSimilar->setObjectName("cbSimilar");
    cbSimilar->setMinimumWidth(110);
    // ClickFocus keeps Tab from stopping on the similar-products list; the window's focus order
    // leaves it out.
    cbSimilar->setFocusPolicy(Qt::ClickFocus);
    fotos = new ProductPhotoStrip(QStringLiteral("imProduto"), QSize(150, 100),
                                  ProductPhotoStrip::Arrows::Beside, this);
    fotos->picture()->setFrameShape(QFrame::StyledPanel);
    for (QPushButton* arrow : {fotos->previousButton(), fotos->nextButton()}) {
        arrow->setFixedWidth(24);
        // The picture arrows take no focus, so Tab never reaches them.
        arrow->setFocusPolicy(Qt::NoFocus);
    }
    // A double click on a price opens the price verification (the window watches them).
    for (QLabel* price : {lbBruto, lbLiquido, lbComImposto})
        price->setToolTip(QStringLiteral("Duplo clique: verificação de preço"));
    btAdicionar = MakeButton(this, QStringLiteral("&Adicionar Produto"), "btAdicionar");

    grid->addWidget(label(QStringLiteral("Código/Item:")), 0, 0);
    auto* codes = new QHBoxLayout;
    codes->addWidget(edCodigo);
    codes->addWidget(btBuscaProduto);
    codes->addWidget(edItem);
    grid->addLayout(codes, 0, 1);
    // The description spans columns 2 to 7 of row 0.
    grid->addWidget(lbDescricao, 0, 2, 1, 6);
    grid->addWidget(label(QStringLiteral("Qtde:")), 1, 0);
    grid->addWidget(edQuantidade, 1, 1, Qt::AlignLeft);
    auto* discounts = new QHBoxLayout;
    discounts->addWidget(label(QStringLiteral("Descontos:")));
    for (QLineEdit* d : edDesconto)
        discounts->addWidget(d);
    discounts->addWidget(lbDescontoMaximo);
    discounts->addWidget(lbAdicionalUF);
    discounts->addWidget(edAdicionalUF);
    discounts->addStretch(1);
    // The similar products sit on the discounts' line, which has room to spare: the prices' line
    // keeps the width for four-decimal prices and the stock text beside the picture.
    discounts->addWidget(label(QStringLiteral("Similar:")));
    discounts->addWidget(cbSimilar);
    // The discounts' line also spans columns 2 to 7, under the description.
    grid->addLayout(discounts, 1, 2, 1, 6);
    auto* prices = new QHBoxLayout;
    const std::pair<QString, QLabel*> priceLabels[] = {
        {QStringLiteral("Bruto:"), lbBruto},      {QStringLiteral("Líquido:"), lbLiquido},
        {QStringLiteral("C/Imp:"), lbComImposto}, {QStringLiteral("Emb:"), lbEmbalagem},
        {QStringLiteral("Und:"), lbUnidade},      {QStringLiteral("Estoque:"), lbEstoque}};
    // Each price is laid out as a caption followed by its value, with 10 pixels before the next
    // pair.
    for (const auto& [caption, value] : priceLabels) {
        prices->addWidget(label(caption));
        prices->addWidget(value);
        prices->addSpacing(10);
    }
    prices->addStretch(1);
    prices->addWidget(btAdicionar);
    // The prices' line spans all eight columns of row 2; column 7 takes the spare width.
    grid->addLayout(prices, 2, 0, 1, 8);
    grid->setColumnStretch(7, 1);
    // Column 8 holds the photo strip across rows 0 to 2.
    grid->addWidget(fotos, 0, 8, 3, 1);
}

void ProductEntryPanel::showPictures(const QString& imagem)
{
    const AppContext& app = App();
    // Recorded before the lookup, so shownImage() reports the requested IMAGEM even when the
    // placeholder or nothing ends up shown.
    m_shownImage = imagem;
    QStringList pictures = reports::ProductPictureFiles(app.ImagesDir, imagem, app.ImageExtension);
    if (pictures.isEmpty()) {
        // The shared placeholder when the product has no picture.
        const QString placeholder = reports::ReportPicturePath(app.ImagesDir, QString(), app.ImageExtension);
        // When even the placeholder path is empty, the strip is given an empty list and
        // hasPictures() reports false.
        if (!placeholder.isEmpty())
            pictures << placeholder;
    }
    fotos->setFiles(std::move(pictures));
}

bool ProductEntryPanel::hasPictures() const
{
    // True only when the strip holds at least one file, the placeholder included.
    return !fotos->files().isEmpty();
}
