#pragma once

#include "reports/ReportDocument.h"
#include "reports/StandardFrame.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace store {
class Database;
}

// The order document: one order as a commercial document, previewed, printed or written as PDF.
//
//   std::optional<OrderReportData> data = LoadOrderReportData(db, id);   // nothing: no lines
//   reports::ReportDocument doc = BuildOrderDocument(*data, App().OrderLayout, company);
//   reports::WritePdf(doc, OrderPdfPath(App().PdfDir, id, {}), &error);

// Outcome of an order document call: success, or the Portuguese error text.
struct TResultado
{
    bool Resultado = false;
    QString Mensagem;
};

// One line of the order with its product, as the document prints it.
struct OrderReportLine
{
    QString codigoProduto;
    QString descricaoProduto; // the product's DESCRICAO_RESUMIDA
    double quantidade = 0;
    double valorLiquido = 0;
    double ipi = 0; // the line's totals
    double st = 0;
    double quantidadeNF = 0;
    double peso = 0;
    QString idFornecedor;
    QString original;
    QString codProdClin;
    double despAcessorios = 0; // QUANTIDADENF x DESPESANF + QUANTIDADEOS x DESPESAOS

    double pesoTotal() const { return quantidade * peso; }
    double valorTotal() const { return quantidade * valorLiquido; }
    // Unit value with the line's taxes spread over its whole quantity.
    double valorUnitItem() const { return valorLiquido + (st + ipi) / (quantidade > 0 ? quantidade : 1); }
    double valorItem() const { return valorUnitItem() * quantidade; }
    double total() const { return ipi + valorTotal() + despAcessorios + st; }
    double valorItemSemImposto() const { return valorLiquido * quantidade; }
    // The customer's code for the product, or the supplier's when there is none.
    QString codigoCliente() const { return codProdClin.trimmed().isEmpty() ? idFornecedor : codProdClin; }
};

// The order's header (with its customer and carrier) and its lines in the order they were entered.
struct OrderReportData
{
    qint64 idPedido = 0;
    QString dataPedido;
    QString pedidoCliente;
    double valor = 0; // VALOR: the products
    double valorFrete = 0;
    QString statusPedido;
    QString codigoCliente;
    QString condicaoPagamentoNF;
    qint64 codigoTransportadora = 0;
    QString codigoFaturamento;
    bool cotacao = false;
    QString tipoFrete;
    QString observacoes;
    QString atualizacao;
    QString nomeCliente; // of the header for a customer not yet registered ("0"), else of TB_CLIENTE
    QString cidade;
    QString estado;
    QString telefone1;
    QString cnpj;
    QString nomeTransp;
    QList<OrderReportLine> lines;

    double somaIpi() const;
    double somaSt() const;
    double somaDespesas() const;
    double somaQuantidade() const;
    double somaPeso() const;
    // VALOR + IPI + ST + accessory expenses + freight.
    double valorTotal() const;
};

// Reads the order and its lines; nothing when the order does not exist or has no line.
std::optional<OrderReportData> LoadOrderReportData(store::Database& db, qint64 idPedido);

// "Pedido de Venda nº: 000042", or "Cotação de Venda nº: 000042" for a quotation.
QString OrderDocumentTitle(const OrderReportData& data);

// Layout 0 of the order document: unit and total values with taxes, the carrier in the summary.
class TfrmRelPedidoVenda
{
public:
    explicit TfrmRelPedidoVenda(reports::ReportCompany company,
                                QDateTime printedAt = QDateTime::currentDateTime())
        : m_company(std::move(company)), m_printedAt(std::move(printedAt))
    {
    }
    virtual ~TfrmRelPedidoVenda() = default;
    reports::ReportDocument Build(const OrderReportData& data) const;

protected:
    virtual bool withoutTaxColumns() const { return false; }

private:
    reports::ReportCompany m_company;
    QDateTime m_printedAt;
};

// Layout 1: the values with and without taxes side by side.
class TfrmRelPedidoVendaPaisagem : public TfrmRelPedidoVenda
{
public:
    using TfrmRelPedidoVenda::TfrmRelPedidoVenda;

protected:
    bool withoutTaxColumns() const override { return true; }
};

// The document of the layout (OrderLayout): 1 TfrmRelPedidoVendaPaisagem, any other TfrmRelPedidoVenda.
reports::ReportDocument BuildOrderDocument(const OrderReportData& data, int layout,
                                           const reports::ReportCompany& company,
                                           const QDateTime& printedAt = QDateTime::currentDateTime());

// Where the PDF of an order goes: pdfDir + fileName when that is not blank, else
// pdfDir + "PedidoNumero-000042- de -05-03-2024.pdf".
QString OrderPdfPath(const QString& pdfDir, qint64 idPedido, const QString& fileName,
                     const QDate& today = QDate::currentDate());

// The PDF of an order without a window: the folder is created, the file written whole or not at all.
TResultado WriteOrderPdf(store::Database& db, qint64 idPedido, int layout,
                         const reports::ReportCompany& company, const QString& path);
