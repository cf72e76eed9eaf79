#pragma once

#include "common/ProgramSettings.h"
#include "orders/LinePricing.h"
#include "orders/Order.h"
#include "store/Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace catalogue {

enum class ImportMode
{
    ItemPedido,  // code;quantity;line number
    ItemPromocao // one product code per line
};

// The "[IMPORTACAO]" settings of Representante.Ini: the characters removed from the codes and
// whether codes are looked up by product code (0) or by reference (1).
struct ImportSettings : ProgramSettings::ImportOptions
{
    static ImportSettings Read(const QString& iniPath);
    // Writes every key; false when the file cannot be written.
    bool write(const QString& iniPath) const;
};

struct AcceptedLine
{
    int linha = 0;      // line of the file, from 1
    QString codigo;     // the catalogue code of the product found
    double saldo = 0;   // quantity
    int itemPedido = 0; // line number for the order; 0: the order's next
};

struct RejectedLine
{
    int linha = 0;
    QString erro;
    QString arquivo;
};

struct ImportReading
{
    QList<AcceptedLine> accepted; // in file order
    QList<RejectedLine> rejected; // ordered by line
    bool emptyFile = false;       // "Arquivo está vazio."
};

// Reads and checks every line of an item file against the catalogue. Bad lines never stop the
// reading: each becomes a rejection with its line and reason. customer > 0 also accepts products
// whose only price is the customer's negotiated one.
ImportReading ReadImportLines(store::Database& db, const QStringList& lines, const QString& path,
                              ImportMode mode, const ImportSettings& settings, qint64 customer,
                              const std::function<void(int line)>& progress = {});

// The file as text lines (Latin-1 when it is not UTF-8, as files written on Windows are).
// False when it cannot be read.
bool ReadTextLines(const QString& path, QStringList* lines, QString* error);

// Adds the accepted lines to an open order, each as the order window adds a typed line, in file
// order; the line number given in the file is kept. A line that cannot be saved is reported and
// the others go on.
struct ImportIntoOrderResult
{
    int saved = 0;
    QStringList failures; // "Não foi possível gravar o item CODE no pedido." (+ reason)
    QString refusal;      // the order cannot take lines at all (not found, not open)

    // "Importado com Sucesso." when every line was saved; otherwise the counts.
    QString summary() const;
};
// The same for an order held by a window, with the header and pricing it has on screen: each line
// is found by its whole code and saved with the header (a new order is created by the first).
// descontoMaximo: the window's maximum-discount mode (the product's maxima are proposed).
ImportIntoOrderResult IncludeLines(store::Database& db, orders::Order& order,
                                   const orders::OrderSettings& settings,
                                   const orders::CustomerProfile& customer,
                                   const orders::LinePricingContext& ctx, bool descontoMaximo,
                                   const QList<AcceptedLine>& lines,
                                   const std::function<void(int done)>& progress = {});
ImportIntoOrderResult ImportIntoOrder(store::Database& db, qint64 orderId, const QList<AcceptedLine>& lines,
                                      const std::function<void(int done)>& progress = {});

} // namespace catalogue
