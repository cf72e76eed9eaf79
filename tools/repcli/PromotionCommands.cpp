// repcli promotion pdf: a promotion's flyer as a PDF, without the window, for support.

#include "AppDatabase.h"
#include "Command.h"
#include "common/AppContext.h"
#include "promotions/FlyerReport.h"
#include "promotions/PromotionStore.h"

namespace {

const char* const kUsage = "  repcli promotion pdf ID --out ARQUIVO [--sem-precos] --app-dir PASTA";

int runPromotion(const QStringList& args)
{
    const repcli::Options options(args);
    const QStringList& positional = options.positional();
    bool ok = false;
    const qint64 id = positional.value(1).toLongLong(&ok);
    const QString out = options.value(QStringLiteral("out"));
    // The first positional word must be "pdf" and the second a positive id. --out is required.
    if (positional.size() != 2 || positional[0] != QLatin1String("pdf") || !ok || id <= 0 || out.isEmpty())
        return repcli::usageError(QStringLiteral("uso:\n") + QString::fromUtf8(kUsage));
    // No database means opening failed, and the exit code is 1.
    std::optional<store::Database> db = repcli::OpenAppDatabase(options, QString::fromUtf8(kUsage));
    if (!db)
        return 1;
    AppContext app;
    // The AppContext gets the same directory option, falling back to REP_APP_DIR, because the
    // flyer needs its images directory and extension.
    app.SetAppDir(options.value(QStringLiteral("app-dir"), qEnvironmentVariable("REP_APP_DIR")));
    try {
        const QString name =
            db->scalar(QStringLiteral("SELECT DESCRICAO FROM TB_PROMOCAO WHERE IDPROMOCAO = :ID"),
                       {{QStringLiteral(":ID"), id}})
                .toString();
        // An empty description is treated as a promotion that does not exist.
        if (name.isEmpty()) {
            repcli::err() << "Promoção não encontrada: " << id << Qt::endl;
            return 1;
        }
        // The background image is looked up by the promotion's description. An empty result means
        // no image was found.
        const QString background = promotions::FlyerBackground(app.ImagesDir, name, app.ImageExtension);
        if (background.isEmpty()) {
            repcli::err() << "Não foi possível localizar a imagem de fundo para a promoção selecionada."
                          << Qt::endl;
            return 1;
        }
        const std::vector<promotions::FlyerItem> items = promotions::LoadFlyerItems(*db, id, app.ImagesDir);
        QString error;
        // With --sem-precos, the flyer is built without prices.
        if (!reports::WritePdf(
                promotions::FlyerReport(items, background, !options.has(QStringLiteral("sem-precos")), name),
                out, &error)) {
            repcli::err() << error << Qt::endl;
            return 1;
        }
        repcli::out() << items.size() << " produtos no folder" << Qt::endl;
        return 0;
    } catch (const store::DbError& error) {
        repcli::err() << error.message() << Qt::endl;
        return 1;
    }
}

const repcli::Registration promotion{{"promotion", QString::fromUtf8(kUsage), runPromotion, {"*"}}};

} // namespace
