#pragma once

#include "common/AppContext.h"
#include "reports/ReportDocument.h"
#include "reports/StandardFrame.h"
#include "store/ProductFields.h"

#include <QDateTime>
#include <QList>
#include <functional>

// Price lists and photo catalogues of a product list. Typical use:
//
//   QList<PriceListRow> rows = PriceListRows(products, [&](int row) { return priceText(row); });
//   reports::ReportDocument list = TfrmRelListaDePrecoResumo("Listagem de Produtos", company).Build(rows);
//   PhotoCatalogueSettings photo{...};
//   reports::ReportDocument catalogue = MakePhotoCatalogue(TModeloLista::tml4C5L, photo).Build(rows);

// What a list prints of one product.
struct PriceListRow
{
    QString codigo;       // CODIGO
    QString codProdClin;  // CODPRODCLIN, the customer's own code
    QString idFornecedor; // IDFORNECEDOR, the supplier's code
    QString preco;        // LiquidoST as the caller formats it
    QString pagina;       // PAGINA
    QString descricao;    // DESCRICAO
    QString aplicacao;    // APLICACAO
    QString descricaoPro; // DESCRICAO_PRO
    QString imagem;       // IMAGEM

    // The "Código Cliente" column: the customer's code, or the supplier's when there is none.
    QString codigoCliente() const { return codProdClin.trimmed().isEmpty() ? idFornecedor : codProdClin; }
};

// The rows of a product list of `count` rows; `text(row, column)` reads a column of a row and
// `price(row)` gives its price text.
QList<PriceListRow> PriceListRows(int count,
                                  const std::function<QString(int row, const QString& column)>& text,
                                  const std::function<QString(int row)>& price);

// The same for a product query result (the search's or the plain query's).
template <typename Derived>
QList<PriceListRow> PriceListRows(const store::TypedRows<Derived>& rows,
                                  const std::function<QString(int row)>& price)
{
    return PriceListRows(
        rows.size(), [&rows](int row, const QString& column) { return rows.value(row, column).toString(); },
        price);
}

// The stripes of both price lists: a counter raised for each entry, white when odd, light grey when
// even, back to 0 after the 43rd entry (so each column of 43 entries starts white).
class PriceListStripes
{
public:
    static constexpr int kCycle = 43;
    QColor next();

private:
    int m_count = 0;
};

// Two columns of code, customer's code, price and catalogue page per page.
class TfrmRelListaDePrecoResumo
{
public:
    TfrmRelListaDePrecoResumo(QString title, reports::ReportCompany company,
                              QDateTime printedAt = QDateTime::currentDateTime());
    reports::ReportDocument Build(const QList<PriceListRow>& rows) const;

private:
    QString m_title;
    reports::ReportCompany m_company;
    QDateTime m_printedAt;
};

// One line per product with its description and application, between vertical rules.
class TfrmRelListaDePrecoDescricao
{
public:
    TfrmRelListaDePrecoDescricao(QString title, reports::ReportCompany company,
                                 QDateTime printedAt = QDateTime::currentDateTime());
    reports::ReportDocument Build(const QList<PriceListRow>& rows) const;

private:
    QString m_title;
    reports::ReportCompany m_company;
    QDateTime m_printedAt;
};

// The company's data at the foot of a photo catalogue (TB_EMPRESA).
struct CatalogueCompany
{
    QString razao;
    QString fone;
    QString ddg;
    QString email;
    QString site;
};

struct PhotoCatalogueSettings
{
    QString title; // TituloLista, centred in the header
    bool showPrice = true;
    QString contact;       // "CONTATO" of the settings file; empty: the company's phone line
    QString headerPicture; // a picture file heading each page instead of the logo and the title
    QString imagesDir;
    QString imageExtension = QStringLiteral(".jpg");
    CatalogueCompany company;
};

// Reads the company's foot data from TB_EMPRESA (empty without a row).
CatalogueCompany ReadCatalogueCompany(store::Database& db);

// The photo catalogue: a grid of product cells, four by five per page.
class TfrmRelProdutosFotos
{
public:
    explicit TfrmRelProdutosFotos(PhotoCatalogueSettings settings);
    virtual ~TfrmRelProdutosFotos() = default;
    reports::ReportDocument Build(const QList<PriceListRow>& rows) const;

    virtual int columns() const { return 4; }
    virtual int lines() const { return 5; }

protected:
    virtual Qt::Alignment priceAlignment() const { return Qt::AlignHCenter; }
    // The four-column cell gives the description the price's room when the price is hidden.
    virtual bool descriptionTakesPriceRoom() const { return true; }

private:
    void paintCell(reports::Band& band, const QRectF& cell, const PriceListRow& row) const;

    PhotoCatalogueSettings m_settings;
};

// The same catalogue five by seven, prices right-aligned.
class TfrmRelProdutosFotos5C7L : public TfrmRelProdutosFotos
{
public:
    using TfrmRelProdutosFotos::TfrmRelProdutosFotos;
    int columns() const override { return 5; }
    int lines() const override { return 7; }

protected:
    Qt::Alignment priceAlignment() const override { return Qt::AlignRight; }
    bool descriptionTakesPriceRoom() const override { return false; }
};

// The list kinds a product list is printed as.
enum class ProductListKind
{
    Resumo,    // code, customer's code, price and page, two columns
    Descricao, // one line per product with description and application
    Fotos4C5L, // photo catalogue 4 x 5
    Fotos5C7L, // photo catalogue 5 x 7
};

// A product list of the given kind: the price lists take the title; the photo catalogues also
// whether prices are printed, the settings file's "CONTATO" and the company's foot data.
reports::ReportDocument ProductListDocument(store::Database& db, const AppContext& app,
                                            const QList<PriceListRow>& rows, ProductListKind kind,
                                            const QString& title, bool showPrice = true);

// The catalogue of a chosen layout.
std::unique_ptr<TfrmRelProdutosFotos> MakePhotoCatalogue(TModeloLista layout,
                                                         PhotoCatalogueSettings settings);
