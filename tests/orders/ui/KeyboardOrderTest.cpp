// An order taken with the keys alone, as a representative takes it: from the main window's side
// bar to the saved order, every key played to the focused control.
#include "OrderWindowFixture.h"
#include "app/AppStyle.h"
#include "app/OrderWindows.h"
#include "app/ProductWindows.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmBuscaCadastro.h"
#include "orders/ui/TfrmConsultaProPedido.h"
#include "orders/ui/TfrmPrecoDigitado.h"
#include "server/TClientModule.h"
#include "support/KeyScript.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTableView>

namespace {

using testsupport::KeyScript;

class KeyboardOrder : public OrderWindow
{
protected:
    KeyboardOrder()
    {
        ApplyLightTheme(*qApp);
        QApplication::setQuitOnLastWindowClosed(false);
        App().ProductCodeLength = 20;
        f.db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
        RegisterProductWindows(main, f.db, nullptr);
        RegisterOrderWindows(main, f.db, server);
        main.showMaximized();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
        EXPECT_TRUE(QTest::qWaitFor([this] { return main.FirstActivationDone(); }));
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    }
    ~KeyboardOrder() override
    {
        QApplication::setStyle(QString(m_style));
        QApplication::setPalette(m_palette);
    }

    // The control that has the focus is objectName of a window of class T.
    template <typename T> static std::function<bool()> focusIn(const char* objectName)
    {
        return [objectName] {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || focus->objectName() != QLatin1String(objectName))
                return false;
            for (QWidget* w = focus; w; w = w->parentWidget())
                if (qobject_cast<T*>(w))
                    return true;
            return false;
        };
    }
    TfrmCadastroPedidos* order() const
    {
        return qobject_cast<TfrmCadastroPedidos*>(main.TelaAberta("TfrmCadastroPedidos"));
    }
    // "CODE QUANTITY" of each stored line, in line order.
    QStringList storedLines(qint64 id)
    {
        QStringList lines;
        const store::Rows rows = f.db.select("SELECT CODIGOPRODUTO, QUANTIDADE FROM TB_ITENS_PEDIDO WHERE "
                                             "IDPEDIDO = :ID ORDER BY NUMEROITEM",
                                             {{":ID", id}});
        for (int i = 0; i < rows.size(); ++i)
            lines << QStringLiteral("%1 %2").arg(rows.text(i, "CODIGOPRODUTO")).arg(rows.number(i, "QUANTIDADE"));
        return lines;
    }
    static void screenshot(QWidget* w, const QString& name)
    {
        if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
            w->window()->grab().save(dir + "/" + name + ".png");
    }

    const QString m_style = QApplication::style()->name();
    const QPalette m_palette = QApplication::palette();
    TClientModule server; // never called: nothing is transmitted
    TfrmPrincipal main{&f.db};
};

} // namespace
