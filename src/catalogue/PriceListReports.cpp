/*
 * Lays out product lists as report documents. There are two price-list tables that share the
 * striping counter and one table style, and a photo catalogue grid. The grid's size and price
 * alignment come from virtual methods, which the five-by-seven subclass overrides. PriceListRows
 * turns a query into rows. ProductListDocument picks the report for a list kind and, for the photo
 * catalogues, gathers their settings from the application, the settings file and the company
 * table.
 */
#include "PriceListReports.h"

#include "common/ProgramSettings.h"
#include "reports/ProductPicture.h"
#include "reports/ReportBuilder.h"
#include "reports/ReportTable.h"
#include "reports/ReportText.h"
#include "store/Settings.h"

using namespace reports;

namespace {

const QColor kStripe(229, 229, 229);
const QColor kCellFrame(0xa0, 0xa0, 0xa0);

TableStyle listStyle()
{
    TableStyle style;
    style.cell = ValueStyle(7.5);
    style.head = LabelStyle(7.5);
    style.padding = 2;
    return style;
}

// At most `maxLines` lines of the wrapped text; the last one ends in "..." when text was left out.
QStringList limitedLines(const QString& value, const TextStyle& style, double width, int maxLines)
{
    QStringList lines = WrapText(value.simplified(), style, width);
    if (lines.size() > maxLines) {
        const QString rest = QStringList(lines.mid(maxLines - 1)).join(' ');
        lines = lines.mid(0, maxLines - 1);
        lines << ElideText(rest + QStringLiteral(" ..."), style, width);
        // If elision cut away the added dots, ending neither in "..." nor in the ellipsis
        // character, the line is elided again with "..." appended.
        if (!lines.last().endsWith(QStringLiteral("...")) && !lines.last().endsWith(QChar(0x2026)))
            lines.last() = ElideText(lines.last() + QStringLiteral("..."), style, width);
    }
    return lines;
}

} // namespace

QColor PriceListStripes::next()
{
    // The counter goes up before the test, so entry 1 is white, entry 2 grey, and so on. Entry 43
    // is white and resets the count, so entry 44 starts the next cycle white.
    ++m_count;
    const QColor shade = m_count % 2 == 1 ? QColor(Qt::white) : kStripe;
    if (m_count == kCycle)
        m_count = 0;
    return shade;
}

TfrmRelListaDePrecoResumo::TfrmRelListaDePrecoResumo(QString title, ReportCompany company,
                                                     QDateTime printedAt)
    : m_title(std::move(title)), m_company(std::move(company)), m_printedAt(std::move(printedAt))
{
}

ReportDocument TfrmRelListaDePrecoResumo::Build(const QList<PriceListRow>& rows) const
{
    ReportBuilder builder(PageSetup(QPageLayout::Portrait, m_title));
    AddStandardFrame(builder, {m_title, m_company, false, m_printedAt});
    // The list is set in two columns, which the entry height below fills 43 entries deep.
    builder.setColumns(2, 14);
    const TableStyle style = listStyle();
    ReportTable table(builder,
                      {{QStringLiteral("Código"), 1.35},
                       {QStringLiteral("Código Cliente"), 1.45},
                       {QStringLiteral("Preço"), 0.95, Qt::AlignRight},
                       {QStringLiteral("Pág"), 0.45, Qt::AlignCenter}},
                      style);
    // Exactly 43 entries fill a column under its heads.
    const double head = LineHeight(style.head) + 2 * style.padding;
    // The 0.001 taken off each entry keeps rounding from pushing the 43rd entry into the next
    // column.
    const double entry = (builder.bodyHeight() - head) / PriceListStripes::kCycle - 0.001;
    PriceListStripes stripes;
    for (const PriceListRow& row : rows)
        table.addRow({row.codigo, row.codigoCliente(), row.preco, row.pagina}, stripes.next(), entry);
    table.end();
    return builder.finish();
}

TfrmRelListaDePrecoDescricao::TfrmRelListaDePrecoDescricao(QString title, ReportCompany company,
                                                           QDateTime printedAt)
    : m_title(std::move(title)), m_company(std::move(company)), m_printedAt(std::move(printedAt))
{
}

ReportDocument TfrmRelListaDePrecoDescricao::Build(const QList<PriceListRow>& rows) const
{
    ReportBuilder builder(PageSetup(QPageLayout::Portrait, m_title));
    AddStandardFrame(builder, {m_title, m_company, false, m_printedAt});
    TableStyle style = listStyle();
    // Only the description list draws vertical rules, while the two lists share the same fonts and
    // padding.
    style.verticalRules = true;
    ReportTable table(builder,
                      {{QStringLiteral("Código"), 1.3},
                       {QStringLiteral("Código Cliente"), 1.4},
                       {QStringLiteral("Descrição"), 5.2, Qt::AlignLeft, true},
                       {QStringLiteral("Preço"), 1.0, Qt::AlignRight},
                       {QStringLiteral("Pág"), 0.5, Qt::AlignCenter}},
                      style);
    PriceListStripes stripes;
    for (const PriceListRow& row : rows)
        table.addRow(
            {row.codigo, row.codigoCliente(), row.descricao + ' ' + row.aplicacao, row.preco, row.pagina},
            stripes.next());
    table.end();
    return builder.finish();
}

CatalogueCompany ReadCatalogueCompany(store::Database& db)
{
    const std::optional<store::CompanySettings> company = store::ReadCompanySettings(db);
    // Without a company row, every foot field is empty.
    if (!company)
        return {};
    return {company->Name, company->Phone, company->TollFree, company->Email, company->Site};
}

TfrmRelProdutosFotos::TfrmRelProdutosFotos(PhotoCatalogueSettings settings) : m_settings(std::move(settings))
{
}

void TfrmRelProdutosFotos::paintCell(Band& band, const QRectF& cell, const PriceListRow& row) const
{
    // Only the four-column layout counts as wide, so the five-column subclass takes the compact
    // branch.
    const bool wide = columns() == 4;
    const double pad = wide ? 4 : 3;
    const TextStyle code = LabelStyle(wide ? 8.5 : 7);
    const TextStyle price = LabelStyle(wide ? 9.5 : 7.5).withColor(QColor(0x0b, 0x3d, 0x91));
    const TextStyle description = ValueStyle(wide ? 7 : 6).withAlign(Qt::AlignHCenter | Qt::AlignVCenter);
    const double codeHeight = LineHeight(code);
    const double priceHeight = LineHeight(price);
    const double lineHeight = LineHeight(description);
    const int descriptionLines = wide ? 3 : 3;
    const bool priceOwnLine = wide && m_settings.showPrice;
    // The text block's height is reserved first, and the picture takes whatever height of the cell
    // is left above it.
    const double textHeight =
        codeHeight + (priceOwnLine ? priceHeight : 0) + descriptionLines * lineHeight + pad;

    band.box(cell, Qt::transparent, kCellFrame, 0.6);
    const QRectF inner = cell.adjusted(pad, pad, -pad, -pad);
    const QRectF picture(inner.left(), inner.top(), inner.width(), inner.height() - textHeight);
    band.picture(picture, ReportPicturePath(m_settings.imagesDir, row.imagem, m_settings.imageExtension));

    double y = picture.bottom() + pad;
    if (wide) {
        band.text(QRectF(inner.left(), y, inner.width(), codeHeight), row.codigo,
                  code.withAlign(Qt::AlignHCenter | Qt::AlignVCenter));
        y += codeHeight;
        if (priceOwnLine) {
            band.text(QRectF(inner.left(), y, inner.width(), priceHeight), row.preco,
                      price.withAlign(priceAlignment() | Qt::AlignVCenter));
            y += priceHeight;
        }
    } else {
        // In the compact cell, the code uses the left 55% and the price the right 60%. The two
        // boxes share the middle 15% of the width.
        band.text(QRectF(inner.left(), y, inner.width() * 0.55, codeHeight), row.codigo,
                  code.withAlign(Qt::AlignLeft | Qt::AlignVCenter));
        if (m_settings.showPrice)
            band.text(QRectF(inner.left() + inner.width() * 0.4, y, inner.width() * 0.6, codeHeight),
                      row.preco, price.withAlign(priceAlignment() | Qt::AlignVCenter));
        y += codeHeight;
    }
    const int lines =
        descriptionLines + (wide && !m_settings.showPrice && descriptionTakesPriceRoom() ? 1 : 0);
    const QStringList text = limitedLines(row.descricaoPro, description, inner.width(), lines);
    for (int i = 0; i < text.size(); ++i)
        band.text(QRectF(inner.left(), y + i * lineHeight, inner.width(), lineHeight), text[i], description);
}

ReportDocument TfrmRelProdutosFotos::Build(const QList<PriceListRow>& rows) const
{
    PageSetup setup(QPageLayout::Portrait, QStringLiteral("Promoções montadas"));
    setup.margins = QMarginsF(24, 20, 24, 18);
    ReportBuilder builder(setup);
    const QString title = m_settings.title;
    // A header picture replaces both the logo and the title. The rule at 41 is drawn in either
    // case.
    builder.setPageHeader(46, [title, header = m_settings.headerPicture](Band& band) {
        if (!header.isEmpty()) {
            band.picture(QRectF(0, 0, band.width(), 38), header);
        } else {
            band.logo(QRectF(0, 0, 96, 36));
            band.text(QRectF(100, 0, band.width() - 200, 36), title,
                      LabelStyle(15).withAlign(Qt::AlignCenter));
        }
        band.line(QPointF(0, 41), QPointF(band.width(), 41), Qt::black, 1);
    });
    const CatalogueCompany& c = m_settings.company;
    const QString contact =
        !m_settings.contact.trimmed().isEmpty()
            ? m_settings.contact
            : QStringLiteral("Fone: %1 / %2 - %3 - %4").arg(c.fone, c.ddg, c.email, c.site);
    builder.setPageFooter(38, [razao = c.razao, contact](Band& band) {
        band.line(QPointF(0, 3), QPointF(band.width(), 3), Qt::black, 0.6);
        const TextStyle centred = ValueStyle(7.5).withAlign(Qt::AlignCenter);
        band.text(QRectF(0, 5, band.width(), 11), razao, LabelStyle(8).withAlign(Qt::AlignCenter));
        band.text(QRectF(0, 16, band.width(), 10), contact, centred);
        band.text(QRectF(0, 26, band.width(), 10), PageOfPagesText(),
                  ValueStyle(7.5).withAlign(Qt::AlignRight | Qt::AlignVCenter));
    });

    const int perRow = columns();
    // The row height divides the page body into lines() rows. The 0.001 keeps rounding from moving
    // the last row onto the next page.
    const double rowHeight = builder.bodyHeight() / lines() - 0.001;
    for (qsizetype first = 0; first < rows.size(); first += perRow) {
        builder.addBand(rowHeight, [&](Band& band) {
            const double width = band.width() / perRow;
            // The last row of cells may be partly filled. The cell loop stops at the end of the
            // products.
            for (int i = 0; i < perRow && first + i < rows.size(); ++i)
                paintCell(band, QRectF(i * width + 1.5, 1.5, width - 3, band.height() - 3), rows[first + i]);
        });
    }
    return builder.finish();
}

std::unique_ptr<TfrmRelProdutosFotos> MakePhotoCatalogue(TModeloLista layout, PhotoCatalogueSettings settings)
{
    // Any layout other than tml5C7L gets the four-by-five catalogue.
    if (layout == TModeloLista::tml5C7L)
        return std::make_unique<TfrmRelProdutosFotos5C7L>(std::move(settings));
    return std::make_unique<TfrmRelProdutosFotos>(std::move(settings));
}

QList<PriceListRow> PriceListRows(int count,
                                  const std::function<QString(int row, const QString& column)>& text,
                                  const std::function<QString(int row)>& price)
{
    QList<PriceListRow> result;
    result.reserve(count);
    // The values follow the field order of PriceListRow. The price comes from the callback instead
    // of a column.
    for (int row = 0; row < count; ++row)
        result.append({text(row, QStringLiteral("CODIGO")), text(row, QStringLiteral("CODPRODCLIN")),
                       text(row, QStringLiteral("IDFORNECEDOR")), price(row),
                       text(row, QStringLiteral("PAGINA")), text(row, QStringLiteral("DESCRICAO")),
                       text(row, QStringLiteral("APLICACAO")), text(row, QStringLiteral("DESCRICAO_PRO")),
                       text(row, QStringLiteral("IMAGEM"))});
    return result;
}

reports::ReportDocument ProductListDocument(store::Database& db, const AppContext& app,
                                            const QList<PriceListRow>& rows, ProductListKind kind,
                                            const QString& title, bool showPrice)
{
    const reports::ReportCompany company = reports::ReportCompany::FromApp(app);
    switch (kind) {
    case ProductListKind::Resumo:
        return TfrmRelListaDePrecoResumo(title, company).Build(rows);
    case ProductListKind::Descricao:
        return TfrmRelListaDePrecoDescricao(title, company).Build(rows);
    case ProductListKind::Fotos4C5L:
    case ProductListKind::Fotos5C7L:
        // The photo kinds fall through to build their settings. headerPicture is left empty, so
        // their pages show the logo and title.
        break;
    }
    PhotoCatalogueSettings settings;
    settings.title = title;
    settings.showPrice = showPrice;
    settings.contact = ProgramSettings(app.SettingsPath()).promotionContact();
    settings.imagesDir = app.ImagesDir;
    settings.imageExtension = app.ImageExtension;
    settings.company = ReadCatalogueCompany(db);
    return MakePhotoCatalogue(
               kind == ProductListKind::Fotos4C5L ? TModeloLista::tml4C5L : TModeloLista::tml5C7L, settings)
        ->Build(rows);
}
