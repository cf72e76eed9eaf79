#pragma once

#include "OrderFixture.h"
#include "app/CustomerWindows.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "orders/ui/TfrmCondicaoPagamento.h"
#include "support/WindowHelpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::child;
using testsupport::type;

// The order window on the order fixture's database, its folders in the fixture's, every message
// answered Yes and recorded.
class OrderWindow : public ::testing::Test
{
protected:
    OrderWindow()
    {
        App().RoundingDecimals = 2;
        App().DescontoPromocaoFlag = false;
        App().UsaAdicionalEstadoFlag = true;
        App().PrazoLivreFlag = true;
        App().LastUpdate = "12/12/2026 08:00:00";
        App().SetAppDir(f.appDir());
    }
    // "&Salvar Pedido" opens the payment window: it goes back without a choice.
    static void leavePaymentWindow()
    {
        testsupport::WhenShown<TfrmCondicaoPagamento>(
            [](TfrmCondicaoPagamento* w) { w->findChild<QPushButton*>("btVoltar")->click(); });
    }
    // The order window's services that open the program's customer windows (the new customer's
    // form and the customer's card), as the main window sets them.
    OrderWindowServices customerWindows()
    {
        OrderWindowServices services;
        SetOrderCustomerWindows(services, f.db);
        return services;
    }
    static void show(QWidget& w)
    {
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // A product typed by code with its quantity and first discount, then added with Enter in the
    // last discount field.
    static void addProduct(TfrmCadastroPedidos& w, const QString& code, const QString& quantity,
                           const QString& discount)
    {
        type(child<QLineEdit>(&w, "edCodigo"), code);
        QTest::keyClick(child<QLineEdit>(&w, "edCodigo"), Qt::Key_Enter);
        type(child<QLineEdit>(&w, "edQuantidade"), quantity);
        type(child<QLineEdit>(&w, "edDesconto01"), discount);
        type(child<QLineEdit>(&w, "edDesconto02"), "0");
        QTest::keyClick(child<QLineEdit>(&w, "edDesconto03"), Qt::Key_Enter);
    }

    OrderFixture f;
    MessageRecorder messages{DialogButton::Yes};
};
