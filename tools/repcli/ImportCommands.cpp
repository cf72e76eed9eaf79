/*
 * Implements the order import action. It checks the order number, reads the import settings from
 * the folder's settings file and adjusts them from the command's flags. It then reads the item
 * file's lines and has ReadImportLines match them for the order's customer. Accepted and refused
 * lines are printed as two tab-separated tables before anything is written. ImportIntoOrder runs
 * only when at least one line was accepted. The caller supplies the open database.
 */
#include "ImportCommands.h"

#include "Command.h"
#include "catalogue/ItemImport.h"
#include "common/AppContext.h"
#include "common/Numbers.h"

namespace repcli {

const char* const kOrderImportUsage =
    "  repcli order import ID ARQUIVO [--reference] [--keep-punctuation] --app-dir PASTA";

int RunOrderImport(const QStringList& positional, const QStringList& allArgs, const QString& appDir,
                   store::Database& db)
{
    // positional holds the word import, the order ID and the file, so exactly three are required.
    if (positional.size() != 3)
        return usageError(QStringLiteral("uso:\n") + kOrderImportUsage);
    bool ok = false;
    const qint64 id = positional[1].toLongLong(&ok);
    // A non-numeric or non-positive ID such as 0 or "abc" is a usage error with exit code 2.
    if (!ok || id <= 0)
        return usageError(QStringLiteral("número de pedido inválido: ") + positional[1]);
    const Options options(allArgs);
    AppContext app;
    app.SetAppDir(appDir);
    catalogue::ImportSettings settings = catalogue::ImportSettings::Read(app.SettingsPath());
    // --reference sets chave to 1, and --keep-punctuation clears ponto, traco, barras and
    // invertidas. Both override whatever the settings file holds.
    if (options.has("reference"))
        settings.chave = 1;
    if (options.has("keep-punctuation"))
        settings.ponto = settings.traco = settings.barras = settings.invertidas = false;

    const QString path = positional[2];
    QStringList lines;
    QString error;
    if (!catalogue::ReadTextLines(path, &lines, &error)) {
        err() << "Não foi possível ler o arquivo " << path << ": " << error << Qt::endl;
        return 1;
    }
    // The customer code comes from the order's row, trimmed and parsed. A missing order or
    // non-numeric code yields 0.
    const qint64 customer =
        db.scalar("SELECT CODIGOCLIENTE FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}})
            .toString()
            .trimmed()
            .toLongLong();
    const catalogue::ImportReading reading =
        catalogue::ReadImportLines(db, lines, path, catalogue::ImportMode::ItemPedido, settings, customer);
    if (reading.emptyFile) {
        err() << "Arquivo está vazio." << Qt::endl;
        return 1;
    }
    QTextStream& o = out();
    o << "Linha\tCódigo Produto\tQuantidade\tItem Pedido\n";
    for (const catalogue::AcceptedLine& a : reading.accepted)
        o << a.linha << '\t' << a.codigo << '\t' << FormatNumber(2, true, false, a.saldo) << '\t'
          << a.itemPedido << '\n';
    if (!reading.rejected.isEmpty()) {
        o << "Linha\tErro\n";
        for (const catalogue::RejectedLine& r : reading.rejected)
            o << r.linha << '\t' << r.erro << '\n';
    }
    if (reading.accepted.isEmpty()) {
        o << "Nenhuma linha aceita." << Qt::endl;
        return 1;
    }
    const catalogue::ImportIntoOrderResult result = catalogue::ImportIntoOrder(db, id, reading.accepted);
    for (const QString& failure : result.failures)
        err() << failure << Qt::endl;
    o << result.summary() << Qt::endl;
    // Exit code 0 only when ImportIntoOrder gave no refusal and no per-item failure.
    return result.refusal.isEmpty() && result.failures.isEmpty() ? 0 : 1;
}

} // namespace repcli
