// repcli advertising: the start page's slides and areas as the program reads them from the
// pictures folder, and what a click on a pixel of a slide would do.
#include "Command.h"
#include "advertising/AdvertisingSet.h"
#include "advertising/AreaAction.h"
#include "common/AppContext.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The text starts with two spaces; the usage error drops the first with mid(1), so "uso:" is
// followed by exactly one space.
const char* const kUsage = "  repcli advertising --app-dir PASTA [--slide N --at X,Y]";

// A refused link has no URL to show, so the area's own trimmed Valor is printed; Nothing, or any
// kind that falls out of the switch, gives "nada acontece".
QString describe(const advertising::AreaAction& action, const advertising::TCoordenada& area)
{
    using Kind = advertising::AreaAction::Kind;
    switch (action.kind) {
    case Kind::OpenLink:
        return QStringLiteral("abre o endereço ") + action.url.toString();
    case Kind::RefusedLink:
        return QStringLiteral("endereço recusado: ") + area.Valor.trimmed();
    case Kind::SearchProducts:
        return QStringLiteral("pesquisa produtos com ") + action.condition;
    case Kind::Nothing:
        break;
    }
    return QStringLiteral("nada acontece");
}

int runAdvertising(const QStringList& args)
{
    const repcli::Options options(args);
    const QString dir = options.value(QStringLiteral("app-dir"), qEnvironmentVariable("REP_APP_DIR"));
    // The folder comes from --app-dir or REP_APP_DIR; --slide and --at must be given together or
    // not at all, and no positional argument is accepted.
    if (dir.isEmpty() || !options.positional().isEmpty() ||
        options.has(QStringLiteral("slide")) != options.has(QStringLiteral("at")))
        return repcli::usageError(QStringLiteral("uso:") + QString::fromLatin1(kUsage).mid(1));
    AppContext app;
    app.SetAppDir(dir);
    const advertising::AdvertisingSet set =
        advertising::ReadAdvertisingSet(app.ImagesDir, app.ImageExtension);

    if (options.has(QStringLiteral("at"))) {
        bool numberOk = false;
        const int number = options.value(QStringLiteral("slide")).toInt(&numberOk);
        const QStringList xy = options.value(QStringLiteral("at")).split(u',');
        bool xOk = false;
        bool yOk = false;
        // "12,34" gives x 12, y 34; with "12" alone, value(1) is empty, yOk stays false and the
        // usage error follows.
        const QPoint pixel(xy.value(0).trimmed().toInt(&xOk), xy.value(1).trimmed().toInt(&yOk));
        if (!numberOk || xy.size() != 2 || !xOk || !yOk)
            return repcli::usageError(QStringLiteral("--slide N e --at X,Y são números"));
        // Only the first slide with the requested number is used.
        for (const advertising::Slide& slide : set.slides) {
            if (slide.number != number)
                continue;
            const int at = advertising::AreaAt(slide.areas, pixel);
            if (at < 0) {
                repcli::out() << "nenhuma área em " << pixel.x() << ',' << pixel.y() << Qt::endl;
                return 0;
            }
            const advertising::TCoordenada& area = slide.areas.at(at);
            // Areas are reported from 1, so index 0 prints as IMAGEM1.
            repcli::out() << "IMAGEM" << at + 1 << ": " << describe(advertising::ActionFor(area), area)
                          << Qt::endl;
            return 0;
        }
        // No loaded slide carries that number, so the command ends with 1.
        repcli::err() << "Imagem " << number << " não carregada" << Qt::endl;
        return 1;
    }

    repcli::out() << "rodapé: "
                  << (set.bannerPath.isEmpty() ? QStringLiteral("(nenhum)")
                                               : QDir::toNativeSeparators(set.bannerPath))
                  << Qt::endl;
    for (const QString& unreadable : set.unreadable)
        repcli::out() << "não lido: " << QDir::toNativeSeparators(unreadable) << Qt::endl;
    for (const advertising::Slide& slide : set.slides) {
        repcli::out() << "imagem " << slide.number << ": " << QFileInfo(slide.picturePath).fileName()
                      << Qt::endl;
        for (int n = 0; n < slide.areas.size(); ++n) {
            const advertising::TCoordenada& area = slide.areas.at(n);
            // Empty areas are skipped, but n still counts them, so each printed IMAGEM number
            // matches the area's position.
            if (area.isEmpty())
                continue;
            repcli::out() << "  IMAGEM" << n + 1 << '\t' << area.Tipo << '\t' << area.Valor << '\t'
                          << area.EsquerdaX << ',' << area.EsquerdaY << '-' << area.DireitaX << ','
                          << area.DireitaY << '\t' << describe(advertising::ActionFor(area), area)
                          << Qt::endl;
        }
    }
    if (set.slides.isEmpty())
        repcli::out() << "nenhuma imagem de fundo" << Qt::endl;
    return 0;
}

const repcli::Registration advertisingCommand{{"advertising", kUsage, runAdvertising}};

} // namespace
