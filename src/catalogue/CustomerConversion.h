#pragma once

#include "catalogue/ItemImport.h"
#include "store/ProductFields.h"

#include <QString>
#include <functional>
#include <vector>

class TSMClient;
namespace store {
class Database;
}

namespace catalogue {

// A customer's product-code pairs (TB_CONVCLIENTEPROD): the distributor's product code and the
// customer's own code for it. Every change goes to the server first and then to the local table.

inline constexpr const char* kConversionNeedsCustomer =
    "Necessário informar o cliente para a tabela de conversão.";
inline constexpr const char* kConversionImported = "Produtos Importados com Sucesso.";

struct ConversionPair
{
    qint64 ID = 0;
    double IDCLIENTE = 0;
    QString CODPRODCLIN;
    QString DESCRICAO_RESUMIDA;
    QString CODPROD;
};

// The texts of the search boxes; blank ones do not narrow the list.
struct ConversionFilters
{
    QString product;
    QString description;
    QString customerCode;
};

// The customer's pairs ordered by product code, narrowed by the filters (each a "contains" match,
// the texts without accents). Nothing for a customer of 0 or below.
std::vector<ConversionPair> LoadConversions(store::Database& db, double customer,
                                            const ConversionFilters& filters);

// A product of the catalogue with the customer's code for it (empty when it has none).
struct ConversionProduct
{
    QString CODIGO;
    QString DESCRICAO_RESUMIDA;
    QString CODPRODCLIN;
};

// The products whose code or customer code contains `code` (and whose search description contains
// `description` when given), ordered by code.
std::vector<ConversionProduct> LookupConversionProducts(store::Database& db, double customer,
                                                        const QString& code, const QString& description);

// The same products as rows of the product query (prices for the customer), for the product list.
store::ProductRows ConversionProductRows(store::Database& db, const QString& customer,
                                         const std::vector<ConversionProduct>& products);

// Whether the customer already has a pair for the product: the pending operation is then "A"
// (change), else "I" (new).
bool HasConversion(store::Database& db, double customer, const QString& product);

// The server's IncluirouExcluirTabConvClienteProdJSON: true when it accepted the change. "I" adds
// or changes the pair, "E" removes it. Throws on a transport error.
using ConversionCall = std::function<bool(double customer, const QString& product,
                                          const QString& customerCode, const QString& command)>;
ConversionCall ServerConversionCall(const TSMClient& client, const QString& systemType);

// What one change did.
struct ConversionChange
{
    bool accepted = false; // the server took it
    bool stored = false;   // and so did the local table
    QString error;         // a failure of the call or of the local statement
};

// Adds (or, when the customer has the product already, changes) a pair: the server first, then the
// local row in a transaction. A refusal by the server changes nothing and carries no error.
ConversionChange SaveConversion(store::Database& db, const ConversionCall& call, double customer,
                                const QString& product, const QString& customerCode);
// Removes a pair on the server, then locally.
ConversionChange RemoveConversion(store::Database& db, const ConversionCall& call, double customer,
                                  const QString& product, const QString& customerCode);

// A line of the import file that passed the checks.
struct ConversionImportRow
{
    int LINHA = 0;
    QString CODPROD;
    QString CODPRODCLIN;
};

struct ConversionImportReading
{
    std::vector<ConversionImportRow> rows; // ordered by product code
    QList<RejectedLine> errors;            // ordered by line
    bool emptyFile = false;                // "Arquivo está vazio."
};

// Checks each line "product;customer code": blank lines, a wrong delimiter, codes of 20 characters
// or more, unknown products and products given twice (both lines reported, the earlier dropped)
// become errors; the product code loses the characters the settings remove.
ConversionImportReading ReadConversionLines(store::Database& db, const QStringList& lines,
                                            const QString& path, const ImportSettings& settings,
                                            const std::function<void(int line)>& progress = {});

// What an import did, row by row.
struct ConversionImportResult
{
    int stored = 0;  // accepted by the server and stored locally
    int refused = 0; // refused by the server
    int failed = 0;  // the call or the local statement failed
    QStringList failures;

    // "Produtos Importados com Sucesso." when every row was stored, otherwise the counts.
    QString message() const;
};
ConversionImportResult ImportConversions(store::Database& db, const ConversionCall& call, double customer,
                                         const std::vector<ConversionImportRow>& rows,
                                         const std::function<void(int done)>& progress = {});

} // namespace catalogue
