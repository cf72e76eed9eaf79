/*
 * Builds the product-discount price window on the shared price window base by giving it its object
 * name, its spaced title and the captions of the table, promotion, cash and with-taxes price
 * fields that the base lays out.
 */
#include "TfrmPrecoProduto.h"

TfrmPrecoProduto::TfrmPrecoProduto(store::Database& db, PriceWindowData prices, QWidget* parent)
    : PriceWindow(db, std::move(prices), parent)
{
    setObjectName(QStringLiteral("frmPrecoProduto"));
    setWindowTitle(QStringLiteral("D E S C O N T O S    P R O D U T O"));
    buildCommon({.tabelaBruto = QStringLiteral("Tabela Bruto:"),
                 .tabelaLiquido = QStringLiteral("Tabela Líquido:"),
                 .promocaoBruto = QStringLiteral("Promoção Bruto:"),
                 .promocaoLiquido = QStringLiteral("Promoção Líquido:"),
                 .tabelaAvista = QStringLiteral("Tabela A Vista Líquido:"),
                 .promocaoAvista = QStringLiteral("Promoção A Vista Líquido:"),
                 .comImpostos = QStringLiteral("Com Impostos")});
}
