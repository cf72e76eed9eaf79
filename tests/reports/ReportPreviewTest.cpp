#include "reports/ui/ReportPreview.h"

#include "reports/ReportBuilder.h"
#include "reports/ui/ChartView.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace reports;

TEST(ReportPreview, ShowsEveryPageOfTheDocumentInItsOrientation)
{
    ReportBuilder builder(PageSetup(QPageLayout::Landscape, "Pedido de Venda"));
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            builder.newPage();
        builder.addBand(20, [](Band& band) { band.text(QRectF(0, 0, 100, 12), "x", {}); });
    }
    const ReportDocument doc = builder.finish();

    int pages = -1;
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(w); dialog && dialog->isVisible()) {
                auto* preview = dialog->findChild<QPrintPreviewWidget*>();
                pages = preview ? preview->pageCount() : -1;
                title = dialog->windowTitle();
                orientation = dialog->printer()->pageLayout().orientation();
                dialog->reject();
            }
    });
    PreviewReport(doc);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(title, "Pedido de Venda");
    EXPECT_EQ(orientation, QPageLayout::Landscape);
}

TEST(ChartView, PaintsTheChartItHolds)
{
    ChartView view;
    view.resize(400, 300);
    ChartData chart;
    chart.kind = ChartData::Kind::Pie;
    chart.title = "Gráfico dos Vendedores";
    chart.points = {{"A", 3}, {"B", 1}};
    view.setChart(chart);
    const QImage image = view.grab().toImage();
    bool firstSliceColour = false;
    for (int y = 0; y < image.height() && !firstSliceColour; ++y)
        for (int x = 0; x < image.width() && !firstSliceColour; ++x)
            firstSliceColour = image.pixelColor(x, y) == ChartColor(0);
    EXPECT_TRUE(firstSliceColour);
    view.clear();
    EXPECT_TRUE(view.chart().points.isEmpty());
}
