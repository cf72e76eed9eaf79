/*
 * Registers the start page with the main window under kStartPageWindow. Each build makes a
 * TfrmPropaganda whose banner picture goes to the main window. Its product areas open the window
 * of the "btProdutos" button and run an advertising search there with the area's condition. The
 * page loads its images once on creation and again whenever the main window reports that an image
 * update has finished.
 */
#include "app/AdvertisingWindows.h"

#include "advertising/ui/TfrmPropaganda.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmConsultaProdutos.h"
#include "common/AppContext.h"

void RegisterAdvertisingWindow(TfrmPrincipal& main)
{
    main.RegisterWindow(QString::fromLatin1(kStartPageWindow), [&main](QWidget* parent) {
        TfrmPropaganda::Services services;
        services.rodape = [&main](const QPixmap& picture) { main.SetBannerPicture(picture); };
        services.buscaPropaganda = [&main](const QString& condition) {
            // When the opened window is not a TfrmConsultaProdutos, the condition is dropped
            // without a search.
            if (auto* search = qobject_cast<TfrmConsultaProdutos*>(main.AbreTelaDoBotao("btProdutos")))
                search->PesquisaPropaganda(condition);
        };
        auto* page = new TfrmPropaganda(App().ImagesDir, App().ImageExtension, std::move(services), parent);
        QObject::connect(&main, &TfrmPrincipal::imagesUpdateFinished, page, &TfrmPropaganda::CarregaImagem);
        page->CarregaImagem();
        return page;
    });
}
