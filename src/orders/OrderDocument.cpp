/*
 * Loads one order with its lines and draws it as a landscape sales order or quotation, which can
 * then be written to a PDF. LoadOrderReportData runs one query that returns a row per line. It
 * takes the header from the first row and the lines from all rows, and OrderReportData's sums feed
 * the summary. Build picks one of two OrderLayouts, which differ in their line columns, head size,
 * approval notice and whether the carrier is shown; the rest of the page is shared. WriteOrderPdf
 * turns load and write failures into a TResultado message.
 */
#include "OrderDocument.h"

#include "common/Numbers.h"
#include "reports/ReportBuilder.h"
#include "reports/ReportTable.h"
#include "reports/ReportText.h"
#include "store/Database.h"

#include <QDir>

using namespace reports;

namespace {

// One row per line. Every join takes at most one row (a carrier or a product registered for several
// branches must not repeat the order's lines); a line whose product left the catalogue still prints.
const char* const kReportSql = R"SQL(
SELECT P.IDPEDIDO, P.DATAPEDIDO, P.PEDIDO_CLIENTE, P.VALOR, P.VALORFRETE, P.STATUS_PEDIDO, P.CODIGOCLIENTE,
  P.CONDICAOPAGAMENTONF, P.CODIGOTRANSPORTADORA, P.CODIGOFATURAMENTO, P.COTACAO, P.TIPOFRETE, P.OBSERVACOES,
  P.ATUALIZACAO,
  SUBSTR(CASE WHEN TRIM(P.CODIGOCLIENTE) = '0' THEN P.RAZAO ELSE C.RAZAO END, 1, 60) AS NOME_CLIENTE,
  CASE WHEN TRIM(P.CODIGOCLIENTE) = '0' THEN P.CIDADE ELSE C.CIDADE END AS CIDADE,
  CASE WHEN TRIM(P.CODIGOCLIENTE) = '0' THEN P.UF ELSE C.ESTADO END AS ESTADO,
  CASE WHEN TRIM(P.CODIGOCLIENTE) = '0' THEN P.FONE1 ELSE C.TELEFONE1 END AS TELEFONE1,
  CASE WHEN TRIM(P.CODIGOCLIENTE) = '0' THEN P.CNPJ ELSE C.CNPJ END AS CNPJ,
  T.RAZAO AS NOME_TRANSP,
  I.CODIGOPRODUTO, I.QUANTIDADE, I.VALORLIQUIDO, I.IPI, I.ST, I.QUANTIDADENF,
  PR.DESCRICAO_RESUMIDA AS DESCRICAO_PRODUTO, PR.PESO, PR.IDFORNECEDOR, PR.ORIGINAL,
  CV.CODPRODCLIN,
  COALESCE(I.QUANTIDADENF, 0) * COALESCE(I.DESPESANF, 0) + COALESCE(I.QUANTIDADEOS, 0) * COALESCE(I.DESPESAOS, 0)
    AS DESP_ACESSORIOS
FROM TB_ITENS_PEDIDO I
JOIN TB_PEDIDO P ON P.IDPEDIDO = I.IDPEDIDO
LEFT JOIN TB_PRODUTO PR ON PR.rowid = (SELECT X.rowid FROM TB_PRODUTO X WHERE X.CODIGO = I.CODIGOPRODUTO
  ORDER BY X.rowid LIMIT 1)
LEFT JOIN TB_CLIENTE C ON C.rowid = (SELECT X.rowid FROM TB_CLIENTE X WHERE X.CODIGO = P.CODIGOCLIENTE
  ORDER BY X.rowid LIMIT 1)
LEFT JOIN TB_TRANSPORTADORA T ON T.rowid = (SELECT X.rowid FROM TB_TRANSPORTADORA X
  WHERE X.CODIGO = P.CODIGOTRANSPORTADORA ORDER BY X.rowid LIMIT 1)
LEFT JOIN TB_CONVCLIENTEPROD CV ON CV.ID = (SELECT X.ID FROM TB_CONVCLIENTEPROD X
  WHERE X.CODPROD = I.CODIGOPRODUTO AND X.IDCLIENTE = :IDCLIENTE ORDER BY X.ID LIMIT 1)
WHERE I.IDPEDIDO = :IDPEDIDO
ORDER BY I.IDITENSPEDIDO
)SQL";

// Tint of every second row of the lines table.
const QColor kShade(0xee, 0xf1, 0xf6);
// Fill of the footer box that holds the company's address and contact lines.
const QColor kSilver(0xc0, 0xc0, 0xc0);

QString money(double v)
{
    return FormatNumber(2, true, false, v);
}

QString unit(double v)
{
    return FormatNumber(3, true, false, v);
}

// Quantities as typed: no decimals when whole, otherwise up to three.
QString quantity(double v)
{
    // Trims trailing zeros and then a trailing comma from the three-decimal text, so "12,500"
    // becomes "12,5" and "12,000" becomes "12".
    QString text = FormatNumber(3, true, false, v);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u','))
        text.chop(1);
    return text;
}

// "Caption: value" in one box: the caption bold, the value after it.
void field(Band& band, double x, double y, double width, const QString& caption, const QString& value,
           double size = 8)
{
    const TextStyle label = LabelStyle(size);
    // The caption's box is its measured width plus a 3-point gap. The value box takes whatever is
    // left of `width`.
    const double captionWidth = TextWidth(caption, label) + 3;
    band.text(QRectF(x, y, captionWidth, 12), caption, label);
    band.text(QRectF(x + captionWidth, y, width - captionWidth, 12), value, ValueStyle(size));
}

} // namespace

// Sums over the lines, like the other soma methods; an order without lines gives 0.
double OrderReportData::somaIpi() const
{
    double s = 0;
    for (const OrderReportLine& l : lines)
        s += l.ipi;
    return s;
}

double OrderReportData::somaSt() const
{
    double s = 0;
    for (const OrderReportLine& l : lines)
        s += l.st;
    return s;
}

double OrderReportData::somaDespesas() const
{
    double s = 0;
    for (const OrderReportLine& l : lines)
        s += l.despAcessorios;
    return s;
}

double OrderReportData::somaQuantidade() const
{
    double s = 0;
    for (const OrderReportLine& l : lines)
        s += l.quantidade;
    return s;
}

double OrderReportData::somaPeso() const
{
    double s = 0;
    for (const OrderReportLine& l : lines)
        s += l.pesoTotal();
    return s;
}

double OrderReportData::valorTotal() const
{
    // VALOR is the stored product total, not a sum of the lines. Taxes, expenses and freight are
    // added to it: 100 + 10 IPI + 5 ST + 2 expenses + 8 freight = 125.
    return valor + somaIpi() + somaSt() + somaDespesas() + valorFrete;
}

std::optional<OrderReportData> LoadOrderReportData(store::Database& db, qint64 idPedido)
{
    // The customer code is read before the main query, because the query needs it as :IDCLIENTE to
    // pick the customer's own product code.
    const QVariant customer =
        db.scalar(QStringLiteral("SELECT CODIGOCLIENTE FROM TB_PEDIDO WHERE IDPEDIDO = :ID"),
                  {{QStringLiteral(":ID"), idPedido}});
    store::Statement statement = db.prepare(QString::fromLatin1(kReportSql));
    statement.bind(QStringLiteral(":IDPEDIDO"), idPedido);
    const QString code = customer.toString().trimmed();
    // A blank or missing code binds NULL. "X.IDCLIENTE = NULL" matches no row, so CODPRODCLIN
    // stays empty for every line.
    if (code.isEmpty()) {
        statement.bindNull(QStringLiteral(":IDCLIENTE"));
    } else {
        bool ok = false;
        const double number = code.toDouble(&ok);
        // A numeric code is bound as a number, so "00123" becomes 123. A code that does not parse
        // binds 0.
        statement.bind(QStringLiteral(":IDCLIENTE"), ok ? number : 0.0);
    }
    const store::Rows rows = statement.fetchAll();
    // The query starts from TB_ITENS_PEDIDO, so an order with no lines comes back as not found,
    // just like a missing order.
    if (rows.isEmpty())
        return std::nullopt;

    OrderReportData d;
    // Every row repeats the order's columns, so the header is taken from row 0 only.
    auto text = [&](const char* column) { return rows.text(0, QString::fromLatin1(column)); };
    d.idPedido = qint64(rows.number(0, "IDPEDIDO"));
    d.dataPedido = text("DATAPEDIDO");
    d.pedidoCliente = text("PEDIDO_CLIENTE");
    d.valor = rows.number(0, "VALOR");
    d.valorFrete = rows.number(0, "VALORFRETE");
    d.statusPedido = text("STATUS_PEDIDO");
    d.codigoCliente = text("CODIGOCLIENTE");
    d.condicaoPagamentoNF = text("CONDICAOPAGAMENTONF");
    d.codigoTransportadora = qint64(rows.number(0, "CODIGOTRANSPORTADORA"));
    d.codigoFaturamento = text("CODIGOFATURAMENTO");
    // Only "S", after trimming, marks a quotation; anything else, including empty, is a sales
    // order.
    d.cotacao = text("COTACAO").trimmed() == QLatin1String("S");
    d.tipoFrete = text("TIPOFRETE");
    d.observacoes = text("OBSERVACOES");
    d.atualizacao = text("ATUALIZACAO");
    d.nomeCliente = text("NOME_CLIENTE");
    d.cidade = text("CIDADE");
    d.estado = text("ESTADO");
    d.telefone1 = text("TELEFONE1");
    d.cnpj = text("CNPJ");
    d.nomeTransp = text("NOME_TRANSP");
    // Lines keep the query's IDITENSPEDIDO order, which is the order the table prints them in.
    for (int r = 0; r < rows.size(); ++r) {
        OrderReportLine l;
        l.codigoProduto = rows.text(r, "CODIGOPRODUTO");
        l.descricaoProduto = rows.text(r, "DESCRICAO_PRODUTO");
        l.quantidade = rows.number(r, "QUANTIDADE");
        l.valorLiquido = rows.number(r, "VALORLIQUIDO");
        l.ipi = rows.number(r, "IPI");
        l.st = rows.number(r, "ST");
        l.quantidadeNF = rows.number(r, "QUANTIDADENF");
        l.peso = rows.number(r, "PESO");
        l.idFornecedor = rows.text(r, "IDFORNECEDOR");
        l.original = rows.text(r, "ORIGINAL");
        l.codProdClin = rows.text(r, "CODPRODCLIN");
        l.despAcessorios = rows.number(r, "DESP_ACESSORIOS");
        d.lines << l;
    }
    return d;
}

QString OrderDocumentTitle(const OrderReportData& data)
{
    // Same six-digit zero padding as FormatOrderNumber: id 42 gives "Pedido de Venda nº: 000042".
    const QString number = QString::number(data.idPedido).rightJustified(6, u'0');
    return (data.cotacao ? QStringLiteral("Cotação de Venda nº: ") : QStringLiteral("Pedido de Venda nº: ")) +
           number;
}

namespace {

// One column of the lines: its head and what it prints of a line.
struct OrderColumn
{
    TableColumn head;
    // Turns one line into the text of this column's cell.
    QString (*cell)(const OrderReportLine& line);
};

QString code(const OrderReportLine& l)
{
    return l.codigoProduto;
}
QString description(const OrderReportLine& l)
{
    return l.descricaoProduto;
}
QString unitWithTaxes(const OrderReportLine& l)
{
    return unit(l.valorUnitItem());
}
QString lineQuantity(const OrderReportLine& l)
{
    return quantity(l.quantidade);
}
QString totalWithTaxes(const OrderReportLine& l)
{
    return money(l.valorItem());
}
QString unitWithoutTaxes(const OrderReportLine& l)
{
    return unit(l.valorLiquido);
}
QString totalWithoutTaxes(const OrderReportLine& l)
{
    return money(l.valorItemSemImposto());
}
QString customerCode(const OrderReportLine& l)
{
    return l.codigoCliente();
}

// What sets the two layouts apart; the document is otherwise drawn the same.
struct OrderLayout
{
    QList<OrderColumn> columns;
    double headSize = 8;           // points of the column heads
    bool shadedApproval = true;    // the approval notice on a tinted box, else under a rule
    bool carrierInSummary = true;  // "Transportadora:" and "Frete:" in the summary
    int summaryRowsAboveNotes = 5; // rows the summary keeps above the notes
};

// Layout 0: unit and total values with taxes, the carrier in the summary.
OrderLayout withTaxesLayout()
{
    OrderLayout layout;
    layout.columns = {{{QStringLiteral("Cód. Norvex"), 1.35}, code},
                      {{QStringLiteral("Descrição Produto"), 4.4, Qt::AlignLeft, true}, description},
                      {{QStringLiteral("Vlr Unitário"), 1.15, Qt::AlignRight}, unitWithTaxes},
                      {{QStringLiteral("Qtde"), 0.7, Qt::AlignRight}, lineQuantity},
                      {{QStringLiteral("Vlr Total"), 1.15, Qt::AlignRight}, totalWithTaxes},
                      {{QStringLiteral("Código Produto Cliente"), 1.5, Qt::AlignCenter}, customerCode}};
    return layout;
}

// Layout 1: three more value columns (narrower description, smaller heads), no carrier.
OrderLayout withAndWithoutTaxesLayout()
{
    OrderLayout layout;
    layout.columns = {{{QStringLiteral("Cód. Norvex"), 1.35}, code},
                      {{QStringLiteral("Descrição Produto"), 2.4, Qt::AlignLeft, true}, description},
                      {{QStringLiteral("Vlr Unit C/Imposto"), 1.4, Qt::AlignRight}, unitWithTaxes},
                      {{QStringLiteral("Qtde"), 0.7, Qt::AlignRight}, lineQuantity},
                      {{QStringLiteral("Vlr Tot C/Imposto"), 1.4, Qt::AlignRight}, totalWithTaxes},
                      {{QStringLiteral("Vlr Unit S/Imposto"), 1.4, Qt::AlignRight}, unitWithoutTaxes},
                      {{QStringLiteral("Vlr Tot S/Imposto"), 1.4, Qt::AlignRight}, totalWithoutTaxes},
                      {{QStringLiteral("Cód. Prod.  Cliente"), 1.5, Qt::AlignCenter}, customerCode}};
    layout.headSize = 7;
    layout.shadedApproval = false;
    layout.carrierInSummary = false;
    layout.summaryRowsAboveNotes = 4;
    return layout;
}

} // namespace

ReportDocument TfrmRelPedidoVenda::Build(const OrderReportData& d) const
{
    // withoutTaxColumns() selects layout 1, which adds the without-tax value columns; otherwise
    // layout 0 is used.
    const OrderLayout layout = withoutTaxColumns() ? withAndWithoutTaxesLayout() : withTaxesLayout();
    const QString title = OrderDocumentTitle(d);
    PageSetup setup(QPageLayout::Landscape, title);
    setup.frame = true;
    setup.margins = QMarginsF(26, 22, 26, 20);
    ReportBuilder builder(setup);

    const QString customer = d.codigoCliente + QStringLiteral(" - ") + d.nomeCliente;
    const QDateTime printedAt = m_printedAt;
    // Repeated on each page. The logo sits in the left 100 points and the title starts at 112. The
    // last 170 points on the right hold the print time and the page number.
    builder.setPageHeader(50, [title, customer, printedAt](Band& band) {
        const double w = band.width();
        band.logo(QRectF(0, 0, 100, 38));
        band.text(QRectF(112, 0, w - 112 - 170, 20), title, LabelStyle(14));
        field(band, 112, 23, w - 112 - 170, QStringLiteral("Cliente:"), customer, 9);
        const TextStyle rightLabel = LabelStyle(8).withAlign(Qt::AlignRight | Qt::AlignVCenter);
        const TextStyle right = ValueStyle(8).withAlign(Qt::AlignRight | Qt::AlignVCenter);
        band.text(QRectF(w - 170, 2, 70, 12), QStringLiteral("Data/Hora:"), rightLabel);
        band.text(QRectF(w - 98, 2, 98, 12), ReportDateTimeText(printedAt), right);
        band.text(QRectF(w - 170, 16, 70, 12), QStringLiteral("Página:"), rightLabel);
        band.text(QRectF(w - 98, 16, 98, 12), PageNumberText(), right);
        band.line(QPointF(0, 44), QPointF(w, 44), Qt::black, 1);
    });
    const ReportCompany company = m_company;
    builder.setPageFooter(26, [company](Band& band) {
        band.box(QRectF(0, 2, band.width(), 24), kSilver);
        const TextStyle centred = ValueStyle(7.5).withAlign(Qt::AlignCenter);
        band.text(QRectF(0, 3, band.width(), 11), company.addressLine, centred);
        band.text(QRectF(0, 14, band.width(), 11), company.contactLine, centred);
    });

    // Customer data and the approval notice, first page only.
    builder.addBand(50, [&](Band& band) {
        const double w = band.width();
        // Four equal columns in two rows, 14 points apart. The approval notice sits below them at
        // y 35.
        const double col = w / 4;
        field(band, 0, 3, col, QStringLiteral("Cidade:"), d.cidade);
        field(band, col, 3, col, QStringLiteral("Estado:"), d.estado);
        field(band, 2 * col, 3, col, QStringLiteral("CEP:"), d.codigoFaturamento);
        field(band, 3 * col, 3, col, QStringLiteral("Fone:"), d.telefone1);
        field(band, 0, 17, col, QStringLiteral("CNPJ:"), d.cnpj);
        field(band, col, 17, col, QStringLiteral("Frete:"), d.tipoFrete);
        field(band, 2 * col, 17, col, QStringLiteral("Status:"), d.statusPedido);
        field(band, 3 * col, 17, col, QStringLiteral("Pedido Cliente:"), d.pedidoCliente);
        const QRectF notice(0, 35, w, 13);
        // In layout 0 the notice sits on a tinted box. In layout 1 it gets a thin rule 2 points
        // above it instead.
        if (layout.shadedApproval)
            band.box(notice, QColor(0xfb, 0xf3, 0xdc));
        else
            band.line(QPointF(0, 33), QPointF(w, 33), Qt::black, 0.5);
        band.text(notice, QStringLiteral("Valores e Condições Sujeitos a Aprovação"),
                  LabelStyle(9).withAlign(Qt::AlignCenter));
    });
    // Empty 4-point band that separates the customer data from the lines table.
    builder.addBand(4, [](Band&) {});

    TableStyle style;
    style.cell = ValueStyle(8);
    style.head = LabelStyle(layout.headSize);
    style.headFill = QColor(0xc8, 0xc8, 0xc8);
    style.padding = 2.5;
    QList<TableColumn> heads;
    for (const OrderColumn& column : layout.columns)
        heads << column.head;
    // Every cell list is built from the same layout.columns as the heads, so each row has one cell
    // per head.
    ReportTable table(builder, heads, style);
    int count = 0;
    for (const OrderReportLine& l : d.lines) {
        QStringList cells;
        for (const OrderColumn& column : layout.columns)
            cells << column.cell(l);
        // count starts at 0, so the first row is clear, the second tinted, and so on alternately.
        table.addRow(cells, count % 2 == 0 ? QColor(Qt::transparent) : kShade);
        ++count;
    }
    table.end();

    // Summary: totals on the right, counts and conditions on the left.
    QList<QPair<QString, QString>> conditions;
    // Only layout 0 adds these two rows; carrier code 12 shows as "000012-" followed by its name.
    if (layout.carrierInSummary)
        conditions << qMakePair(QStringLiteral("Transportadora:"),
                                QString::number(d.codigoTransportadora).rightJustified(6, u'0') + u'-' +
                                    d.nomeTransp)
                   << qMakePair(QStringLiteral("Frete:"), d.tipoFrete);
    conditions << qMakePair(QStringLiteral("Condição Pagamento:"), d.condicaoPagamentoNF)
               << qMakePair(QStringLiteral("Última atualização de preços:"), d.atualizacao);
    const TextStyle notes = ValueStyle(8);
    // The left part of the summary takes 62% of the band. The notes wrap within it after the
    // 70-point "Observações:" caption.
    const double leftWidth = builder.bandWidth() * 0.62;
    const QStringList noteLines = WrapText(d.observacoes, notes, leftWidth - 70);
    // Reserved rows times 14, plus the note lines at their line height, counting at least one line
    // even when there are no notes.
    const double leftHeight =
        layout.summaryRowsAboveNotes * 14 + std::max<qsizetype>(1, noteLines.size()) * LineHeight(notes);
    const double height = std::max(6 * 14.0 + 10, leftHeight + 10);
    builder.addBand(height, [&](Band& band) {
        const double w = band.width();
        band.line(QPointF(0, 2), QPointF(w, 2), Qt::black, 0.8);
        double y = 6;
        const TextStyle label = LabelStyle(8.5);
        band.text(QRectF(0, y, 130, 13), QStringLiteral("Totalização do pedido:"), label);
        band.text(QRectF(130, y, leftWidth - 130, 13),
                  QStringLiteral("%1 Itens    %2 Peças    Peso Total %3 Kg")
                      .arg(QString::number(d.lines.size()), quantity(d.somaQuantidade()), unit(d.somaPeso())),
                  ValueStyle(8.5));
        y += 14;
        // Each condition takes one 14-point row below the counts row, so the notes start after
        // them.
        for (const auto& [caption, value] : conditions) {
            field(band, 0, y, leftWidth, caption, value, 8.5);
            y += 14;
        }
        band.text(QRectF(0, y, 70, 12), QStringLiteral("Observações:"), label);
        for (int i = 0; i < noteLines.size(); ++i)
            band.text(QRectF(70, y + i * LineHeight(notes), leftWidth - 70, LineHeight(notes)), noteLines[i],
                      notes);

        // The totals column is 230 points wide, anchored to the right edge whatever the page
        // width.
        const double x = w - 230;
        const QList<QPair<QString, double>> totals = {
            {QStringLiteral("Produtos"), d.valor},
            {QStringLiteral("IPI"), d.somaIpi()},
            {QStringLiteral("ST"), d.somaSt()},
            {QStringLiteral("Despesas Acessórias"), d.somaDespesas()},
            {QStringLiteral("Frete"), d.valorFrete}};
        const TextStyle right = ValueStyle(8.5).withAlign(Qt::AlignRight | Qt::AlignVCenter);
        for (int i = 0; i < totals.size(); ++i) {
            band.text(QRectF(x, 6 + i * 14, 120, 13), totals[i].first, label);
            band.text(QRectF(x + 120, 6 + i * 14, 110, 13), money(totals[i].second), right);
        }
        // Five totals give ty = 6 + 5×14 + 2 = 78, just below the last total.
        const double ty = 6 + totals.size() * 14 + 2;
        // The framed box starts 4 points left of the labels and is 234 wide, so it covers the
        // label and value of the grand total.
        band.box(QRectF(x - 4, ty - 1, 234, 16), QColor(0xe3, 0xe9, 0xf3), QColor(0x0b, 0x3d, 0x91), 0.6);
        band.text(QRectF(x, ty, 120, 14), QStringLiteral("Valor Total"), LabelStyle(9.5));
        band.text(QRectF(x + 120, ty, 106, 14), FormatNumber(2, true, false, d.valorTotal()),
                  LabelStyle(9.5).withAlign(Qt::AlignRight | Qt::AlignVCenter));
    });
    return builder.finish();
}

ReportDocument BuildOrderDocument(const OrderReportData& data, int layout, const ReportCompany& company,
                                  const QDateTime& printedAt)
{
    // Layout 1 selects the landscape form class, and any other number selects TfrmRelPedidoVenda.
    // Both receive the same company and print time.
    if (layout == 1)
        return TfrmRelPedidoVendaPaisagem(company, printedAt).Build(data);
    return TfrmRelPedidoVenda(company, printedAt).Build(data);
}

QString OrderPdfPath(const QString& pdfDir, qint64 idPedido, const QString& fileName, const QDate& today)
{
    // A non-blank fileName is used exactly as given. Otherwise the name is built from the padded
    // id and today's date as dd-MM-yyyy, for example "PedidoNumero-000042- de -<date>.pdf".
    const QString name = !fileName.trimmed().isEmpty()
                             ? fileName
                             : QStringLiteral("PedidoNumero-") +
                                   QString::number(idPedido).rightJustified(6, u'0') +
                                   QStringLiteral("- de -") + today.toString(QStringLiteral("dd-MM-yyyy")) +
                                   QStringLiteral(".pdf");
    return QDir(pdfDir).filePath(name);
}

TResultado WriteOrderPdf(store::Database& db, qint64 idPedido, int layout, const ReportCompany& company,
                         const QString& path)
{
    TResultado result;
    try {
        // Creates the folder of the target path, with any missing parents, before anything is
        // loaded.
        QDir().mkpath(QFileInfo(path).absolutePath());
        const std::optional<OrderReportData> data = LoadOrderReportData(db, idPedido);
        // Also reached for an existing order that has no lines, because LoadOrderReportData then
        // finds no rows.
        if (!data) {
            result.Mensagem = QStringLiteral("Pedido não foi localizado!");
            return result;
        }
        QString error;
        if (!WritePdf(BuildOrderDocument(*data, layout, company), path, &error)) {
            result.Mensagem = error;
            return result;
        }
    } catch (const store::DbError& e) {
        result.Mensagem = e.message();
        return result;
    }
    // Set only after both the load and the PDF write have succeeded.
    result.Resultado = true;
    return result;
}
