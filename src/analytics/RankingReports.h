#pragma once

// The printed rankings and charts: the ranking list shared by both rankings, one seller's months
// and every seller's share, on landscape pages with the program's standard frame.

#include "analytics/SalesRanking.h"
#include "reports/ChartPainter.h"
#include "reports/ReportDocument.h"
#include "reports/StandardFrame.h"

namespace analytics {

// "Ranking de Clientes[ Vendedor: X][ Período de A a B]" / "Ranking de Vendedores[ Período de A a B]";
// the period only when both boxes are filled (their texts as typed).
QString CustomerRankingTitle(const QString& seller, const QString& start, const QString& end);
QString SellerRankingTitle(const QString& start, const QString& end);

// The ranking list: "Posição" counted from 1 in the order given, the name, "Pedidos", "Valor"
// (and "Clientes" for sellers), then "Totais:".
reports::ReportDocument CustomerRankingReport(const std::vector<CustomerRankingRow>& rows,
                                              const QString& title, const reports::FrameOptions& frame);
reports::ReportDocument SellerRankingReport(const std::vector<SellerRankingRow>& rows, const QString& title,
                                            const reports::FrameOptions& frame);

// The bar chart of one seller's months, titled with that seller ("Gráfico por Vendedor" without rows).
reports::ChartData SellerMonthsChart(const std::vector<SellerMonth>& months);
// The pie of every seller's share, titled "Gráfico dos Vendedores", the grand total at its foot.
reports::ChartData SellerSharesChart(const SellerShares& shares);

// "Gráfico de Vendedor": the report pages of the two charts.
reports::ReportDocument SellerChartReport(const std::vector<SellerMonth>& months,
                                          const reports::FrameOptions& frame);
reports::ReportDocument SellerSharesReport(const SellerShares& shares, const reports::FrameOptions& frame);

} // namespace analytics
