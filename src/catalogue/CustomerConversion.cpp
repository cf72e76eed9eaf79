/*
 * Keeps each customer's pairs of product code and customer's own product code. The lookups read
 * TB_CONVCLIENTEPROD and TB_PRODUTO with bound LIKE filters; SaveConversion and RemoveConversion
 * send the change through a ConversionCall first and write TB_CONVCLIENTEPROD only once the server
 * has accepted it. A file import runs in two steps: ReadConversionLines checks and normalises
 * every line and returns the accepted rows with the rejected lines, then ImportConversions saves
 * the rows one by one through SaveConversion and counts each outcome for
 * ConversionImportResult::message.
 */
#include "catalogue/CustomerConversion.h"

#include "common/Text.h"
#include "server/TSMClient.h"
#include "store/CustomerQueries.h"
#include "store/Database.h"
#include "store/ProductQueries.h"

#include <algorithm>
#include <map>

namespace catalogue {

namespace {

// A bound LIKE pattern for "contains `text`", its own wildcards taken literally (ESCAPE '\').
QString ContainsPattern(const QString& text)
{
    // Backslashes are doubled first; escaping them after % and _ would double the escapes just
    // added. Example: "10%_A" becomes "%10\%\_A%".
    QString escaped = ToAscii(text).trimmed();
    escaped.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    // Blank text gives "%%", which matches every non-null value.
    return u'%' + escaped + u'%';
}

QString LikeCondition(const char* column, const char* parameter)
{
    // Column and parameter are pasted into the SQL text, so only constant names are passed here;
    // the value itself is always bound.
    return QStringLiteral(" AND (%1 LIKE %2 ESCAPE '\\')")
        .arg(QLatin1StringView(column), QLatin1StringView(parameter));
}

} // namespace

std::vector<ConversionPair> LoadConversions(store::Database& db, double customer,
                                            const ConversionFilters& filters)
{
    std::vector<ConversionPair> pairs;
    // Without a positive customer id no query runs and the list is empty.
    if (customer <= 0)
        return pairs;
    QString condition = QStringLiteral("(IDCLIENTE = :IDCLIENTE)");
    store::Params params{{QStringLiteral(":IDCLIENTE"), customer}};
    // Each non-blank filter adds one LIKE condition and its bound pattern; blank filters leave the
    // query as the customer's pairs alone.
    const auto narrow = [&](const QString& text, const char* column, const char* parameter) {
        if (text.trimmed().isEmpty())
            return;
        condition += LikeCondition(column, parameter);
        params.append({QString::fromLatin1(parameter), ContainsPattern(text)});
    };
    narrow(filters.product, "CODPROD", ":CODPROD");
    narrow(filters.description, "DESCRICAO_BUSCA", ":DESCRICAO");
    narrow(filters.customerCode, "CODPRODCLIN", ":CODPRODCLIN");
    const store::Rows rows = db.select(
        QStringLiteral(
            "SELECT ID, IDCLIENTE, CODPRODCLIN, DESCRICAO_RESUMIDA, CODPROD FROM TB_CONVCLIENTEPROD INNER "
            "JOIN TB_PRODUTO ON (TB_CONVCLIENTEPROD.CODPROD = TB_PRODUTO.CODIGO) WHERE %1 ORDER BY CODPROD")
            .arg(condition),
        params);
    pairs.reserve(size_t(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        pairs.push_back(
            {qint64(rows.number(i, QStringLiteral("ID"))), rows.number(i, QStringLiteral("IDCLIENTE")),
             rows.text(i, QStringLiteral("CODPRODCLIN")), rows.text(i, QStringLiteral("DESCRICAO_RESUMIDA")),
             rows.text(i, QStringLiteral("CODPROD"))});
    return pairs;
}

std::vector<ConversionProduct> LookupConversionProducts(store::Database& db, double customer,
                                                        const QString& code, const QString& description)
{
    // The typed code is matched against the product code or against the customer's own code, so
    // either finds the product.
    QString condition = QStringLiteral("(CODIGO IS NOT NULL) AND ((CODIGO LIKE :CODIGO ESCAPE '\\') OR "
                                       "(CODPRODCLIN LIKE :CODIGO ESCAPE '\\'))");
    // The customer id is bound into the LEFT JOIN's ON clause, not WHERE, so products without a
    // pair for this customer still come back with an empty CODPRODCLIN.
    store::Params params{{QStringLiteral(":IDCLIENTE"), customer},
                         {QStringLiteral(":CODIGO"), ContainsPattern(code)}};
    if (!description.trimmed().isEmpty()) {
        condition += LikeCondition("DESCRICAO_BUSCA", ":DESCRICAO");
        params.append({QStringLiteral(":DESCRICAO"), ContainsPattern(description)});
    }
    const store::Rows rows = db.select(
        QStringLiteral("SELECT IDPRODUTO, CODIGO, DESCRICAO_RESUMIDA, CODPRODCLIN FROM TB_PRODUTO LEFT JOIN "
                       "TB_CONVCLIENTEPROD ON (TB_PRODUTO.CODIGO = TB_CONVCLIENTEPROD.CODPROD) AND "
                       "(TB_CONVCLIENTEPROD.IDCLIENTE = :IDCLIENTE) WHERE %1 ORDER BY CODIGO")
            .arg(condition),
        params);
    std::vector<ConversionProduct> products;
    for (int i = 0; i < rows.size(); ++i)
        products.push_back({rows.text(i, QStringLiteral("CODIGO")),
                            rows.text(i, QStringLiteral("DESCRICAO_RESUMIDA")),
                            rows.text(i, QStringLiteral("CODPRODCLIN"))});
    return products;
}

store::ProductRows ConversionProductRows(store::Database& db, const QString& customer,
                                         const std::vector<ConversionProduct>& products)
{
    store::QueryParts query = store::ProdutosQuery();
    QStringList names;
    store::Params extra;
    for (size_t i = 0; i < products.size(); ++i) {
        // Each code gets its own parameter, :C0, :C1 and so on, so any number of codes stays bound
        // rather than pasted into the SQL.
        names << QStringLiteral(":C%1").arg(i);
        extra.append({names.last(), products[i].CODIGO});
    }
    // An empty list becomes the condition "0", which matches no product, since "IN ()" would not
    // be valid SQL.
    query.addCondition(names.isEmpty() ? QStringLiteral("0")
                                       : QStringLiteral("TB_PRODUTO.CODIGO IN (%1)").arg(names.join(u',')));
    store::ProductQueryParams params;
    const QString code = store::CustomerCodeText(customer);
    params.cliente = code;
    params.idCliente = customer.toDouble();
    // The state for the product query comes from the customer's own row, looked up by the
    // formatted customer code.
    params.estado = db.scalar(QStringLiteral("SELECT ESTADO FROM TB_CLIENTE WHERE CODIGO = :C"),
                              {{QStringLiteral(":C"), code}})
                        .toString();
    return store::LoadProducts(db, query, params, store::ReadProductFieldSettings(db), extra);
}

bool HasConversion(store::Database& db, double customer, const QString& product)
{
    // True when the lookup yields a valid value, that is when a pair for this customer and product
    // exists.
    return db
        .scalar(QStringLiteral("SELECT CODPROD FROM TB_CONVCLIENTEPROD WHERE (IDCLIENTE = :IDCLIENTE) AND "
                               "(CODPROD = :CODPROD)"),
                {{QStringLiteral(":IDCLIENTE"), customer}, {QStringLiteral(":CODPROD"), product}})
        .isValid();
}

ConversionCall ServerConversionCall(const TSMClient& client, const QString& systemType)
{
    // The client and system type are captured by copy, so the call can be used after the caller's
    // variables are gone.
    return [client, systemType](double customer, const QString& product, const QString& customerCode,
                                const QString& command) {
        return client.IncluirouExcluirTabConvClienteProdJSON(customer, systemType, product, customerCode,
                                                             command);
    };
}

namespace {

// The local statement of an accepted change, in a transaction of its own (a savepoint inside an
// open one).
void StorePair(store::Database& db, double customer, const QString& product, const QString& customerCode)
{
    store::Transaction transaction(db);
    const store::Params key{{QStringLiteral(":IDCLIENTE"), customer}, {QStringLiteral(":CODPROD"), product}};
    // An existing pair for the product has only its customer code replaced; otherwise a new row is
    // inserted, so the key of customer and product never repeats.
    if (HasConversion(db, customer, product)) {
        db.run(QStringLiteral(
                   "UPDATE TB_CONVCLIENTEPROD SET CODPROD = :CODPROD, CODPRODCLIN = :CODPRODCLIN WHERE "
                   "(CODPROD = :WCODPROD) AND (IDCLIENTE = :IDCLIENTE)"),
               {{QStringLiteral(":CODPROD"), product},
                {QStringLiteral(":CODPRODCLIN"), customerCode},
                {QStringLiteral(":WCODPROD"), product},
                {QStringLiteral(":IDCLIENTE"), customer}});
    } else {
        store::Params values = key;
        values.append({QStringLiteral(":CODPRODCLIN"), customerCode});
        db.run(QStringLiteral(
                   "INSERT INTO TB_CONVCLIENTEPROD ( IDCLIENTE, CODPROD, CODPRODCLIN ) VALUES ( :IDCLIENTE, "
                   ":CODPROD, :CODPRODCLIN )"),
               values);
    }
    transaction.commit();
}

ConversionChange Refused(const char* text)
{
    ConversionChange change;
    change.error = QString::fromUtf8(text);
    return change;
}

} // namespace

namespace {

// The server first ("I" includes, "E" excludes the pair); only what it accepted is then written
// here by `local`.
ConversionChange ChangeOnServerThenHere(const ConversionCall& call, double customer, const QString& product,
                                        const QString& customerCode, const QString& operation,
                                        const std::function<void()>& local)
{
    // Without a positive customer id the server is never called and nothing is written.
    if (customer <= 0)
        return Refused(kConversionNeedsCustomer);
    ConversionChange change;
    try {
        // A server exception ends the change with its text as the error and nothing written here.
        change.accepted = call(customer, product, customerCode, operation);
    } catch (const std::exception& e) {
        change.error = QString::fromUtf8(e.what());
        return change;
    }
    // A refusal returns with no error text; ImportConversions tells refusals apart by exactly
    // that.
    if (!change.accepted)
        return change;
    // Only store::DbError is caught: accepted stays true while stored stays false, so the server
    // holds a change this database lacks; other exceptions from local reach the caller.
    try {
        local();
        change.stored = true;
    } catch (const store::DbError& e) {
        change.error = e.message();
    }
    return change;
}

} // namespace

ConversionChange SaveConversion(store::Database& db, const ConversionCall& call, double customer,
                                const QString& product, const QString& customerCode)
{
    // "I" includes the pair; the local write inserts or updates it.
    return ChangeOnServerThenHere(call, customer, product, customerCode, QStringLiteral("I"),
                                  [&] { StorePair(db, customer, product, customerCode); });
}

ConversionChange RemoveConversion(store::Database& db, const ConversionCall& call, double customer,
                                  const QString& product, const QString& customerCode)
{
    // "E" excludes the pair; once the server accepts, the local row for this customer and product
    // is deleted.
    return ChangeOnServerThenHere(call, customer, product, customerCode, QStringLiteral("E"), [&] {
        store::Transaction transaction(db);
        db.run(QStringLiteral(
                   "Delete from TB_CONVCLIENTEPROD WHERE (CODPROD = :WCODPROD) AND (IDCLIENTE = :IDCLIENTE)"),
               {{QStringLiteral(":WCODPROD"), product}, {QStringLiteral(":IDCLIENTE"), customer}});
        transaction.commit();
    });
}

ConversionImportReading ReadConversionLines(store::Database& db, const QStringList& lines,
                                            const QString& path, const ImportSettings& settings,
                                            const std::function<void(int line)>& progress)
{
    ConversionImportReading reading;
    const bool blankFile =
        std::all_of(lines.begin(), lines.end(), [](const QString& l) { return l.trimmed().isEmpty(); });
    // An empty list or a single blank line is an empty file; two blank lines are not, and each is
    // reported as "Linha em Branco".
    if (lines.isEmpty() || (lines.size() == 1 && blankFile)) {
        reading.emptyFile = true;
        return reading;
    }
    // The file path is cut to 60 characters and each error text to 90, the widths of the error
    // list.
    const QString file = path.left(60);
    const auto error = [&](int line, const QString& text) {
        reading.errors.append({line, text.left(90), file});
    };
    std::vector<ConversionImportRow> rows; // in file order while reading
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        // Progress gets the 1-based line number before the line is checked.
        if (progress)
            progress(number);
        const QString line = lines[i];
        if (line.trimmed().isEmpty()) {
            error(number, QStringLiteral("Linha em Branco"));
            continue;
        }
        // A line needs exactly one semicolon: "A;B" passes, "A;B;C" and "AB" are rejected.
        if (line.count(u';') != 1) {
            error(number, QStringLiteral("Erro com o Delimitador de linha"));
            continue;
        }
        QString product = line.section(u';', 0, 0).trimmed();
        const QString customerCode = line.section(u';', 1, 1).trimmed();
        // The chosen separators are removed from the product code only; the customer's code is
        // kept as written.
        if (settings.ponto)
            product.remove(u'.');
        if (settings.traco)
            product.remove(u'-');
        if (settings.barras)
            product.remove(u'/');
        if (settings.invertidas)
            product.remove(u'\\');
        bool bad = false;
        // Codes of 20 characters or more are rejected, so 19 is the longest accepted; both size
        // errors can be reported for one line.
        if (product.size() >= 20) {
            error(number, QString::fromUtf8("Erro com o Tamanho do Código Produto."));
            bad = true;
        }
        if (customerCode.size() >= 20) {
            error(number, QString::fromUtf8("Erro com o Tamanho do Código Cliente."));
            bad = true;
        }
        if (bad)
            continue;
        // A product not in TB_PRODUTO is rejected; this check costs one query per line.
        if (!db.scalar(QStringLiteral("Select CODIGO from TB_PRODUTO Where CODIGO = :CODIGO"),
                       {{QStringLiteral(":CODIGO"), product}})
                 .isValid()) {
            error(number, QString::fromUtf8("Produto não existe."));
            continue;
        }
        const auto earlier = std::find_if(rows.begin(), rows.end(),
                                          [&](const ConversionImportRow& r) { return r.CODPROD == product; });
        // A product met again rejects both lines: each error names the other line, and the earlier
        // row is taken out, so neither line is imported.
        if (earlier != rows.end()) {
            error(earlier->LINHA, QStringLiteral("Produto duplicado na Linha : %1").arg(number));
            error(number, QStringLiteral("Produto duplicado na Linha : %1").arg(earlier->LINHA));
            rows.erase(earlier);
            continue;
        }
        rows.push_back({number, product, customerCode});
    }
    // Accepted rows are saved in product code order; stable sorting keeps the file order among
    // equal codes.
    std::stable_sort(
        rows.begin(), rows.end(),
        [](const ConversionImportRow& a, const ConversionImportRow& b) { return a.CODPROD < b.CODPROD; });
    // Errors are sorted by line because a duplicate's error for the earlier line is added later;
    // stable sorting keeps the two errors of one line in the order added.
    std::stable_sort(reading.errors.begin(), reading.errors.end(),
                     [](const RejectedLine& a, const RejectedLine& b) { return a.linha < b.linha; });
    reading.rows = std::move(rows);
    return reading;
}

QString ConversionImportResult::message() const
{
    // With nothing refused and nothing failed the plain success text is shown, even when no row
    // was saved.
    if (refused == 0 && failed == 0)
        return QString::fromUtf8(kConversionImported);
    QString text =
        QStringLiteral("Importação concluída: %1 produto(s) gravado(s), %2 recusado(s) pelo servidor, "
                       "%3 com falha na gravação.")
            .arg(stored)
            .arg(refused)
            .arg(failed);
    if (!failures.isEmpty())
        text += u'\n' + failures.join(u'\n');
    return text;
}

ConversionImportResult ImportConversions(store::Database& db, const ConversionCall& call, double customer,
                                         const std::vector<ConversionImportRow>& rows,
                                         const std::function<void(int done)>& progress)
{
    ConversionImportResult result;
    if (customer <= 0) {
        // Without a customer every row counts as failed, with a single message for all of them.
        result.failed = int(rows.size());
        result.failures << QString::fromUtf8(kConversionNeedsCustomer);
        return result;
    }
    int done = 0;
    for (const ConversionImportRow& row : rows) {
        const ConversionChange change = SaveConversion(db, call, customer, row.CODPROD, row.CODPRODCLIN);
        // Saved rows count as stored, server refusals (not accepted, no error) as refused, and
        // server exceptions or local write errors as failed with a "Linha N:" message. Example:
        // rows saved, refused and hitting a database error give stored 1, refused 1, failed 1.
        if (change.stored)
            ++result.stored;
        else if (!change.accepted && change.error.isEmpty())
            ++result.refused;
        else {
            ++result.failed;
            result.failures << QStringLiteral("Linha %1: ").arg(row.LINHA) +
                                   QString::fromUtf8("Não foi Possível Importar a conversão de Produtos.") +
                                   change.error;
        }
        // Progress gets the number of rows handled so far, failures included.
        if (progress)
            progress(++done);
    }
    return result;
}

} // namespace catalogue
