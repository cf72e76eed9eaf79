/*
 * Reads, validates and writes order headers in TB_PEDIDO and guards each change to a stored order.
 * LoadOrder maps one row into an Order. CheckOrderOpen refuses orders that are transmitted,
 * missing, no longer open or, on request, held, and ValidateHeader checks the header's fields.
 * detail::WriteHeader runs both and then updates or inserts using the parameter list from
 * headerValues. SaveOrder, CopyOrder, CancelOrder and DeleteOrder each run in a transaction and
 * turn a DbError into a Refusal; PricingContextFor gathers the header's pricing inputs for
 * repricing and copying.
 */
#include "OrderStore.h"

#include "OrderLineEvents.h"
#include "OrderLines.h"
#include "OrderTransmission.h"
#include "PaymentTerms.h"
#include "reports/EmailText.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOrders)

namespace orders {

namespace {

const char* const kNotFound = "Pedido não localizado.";
// The caller appends the order's current status to this text.
const char* const kNotOpen = "Pedido não está mais em aberto. Novo Status: ";
const char* const kSaveFailed = "Não foi possível gravar o pedido.";

QString yesNo(bool flag)
{
    return flag ? QStringLiteral("S") : QStringLiteral("N");
}

bool isYes(const store::Rows& rows, const char* column)
{
    // Reads row 0 only; only a trimmed "S" is true.
    return rows.text(0, column).trimmed() == QLatin1String("S");
}

// The columns every header save writes, with their values.
store::Params headerValues(const Order& o, const QString& customerCode, const OrderSettings& settings,
                           const QDate& today)
{
    const TDadosNovoCliente& n = o.novoCliente;
    // Stays a null QVariant unless the order is cash and has a code, so saving a non-cash order
    // writes NULL over any stored cash discount.
    QVariant cashDiscount;
    if (o.cash && o.cashDiscountCode)
        cashDiscount = *o.cashDiscountCode;
    return {
        {":CODIGOCLIENTE", customerCode},
        {":CONDICAOPAGAMENTONF", o.paymentCondition},
        {":CONDICAOPAGAMENTOOS", o.paymentCondition},
        {":CODIGOTRANSPORTADORA", 0.0},
        {":CODIGOFATURAMENTO", o.billingCode.trimmed()},
        {":COTACAO", yesNo(o.quotation)},
        {":RETIRA", yesNo(o.pickUp)},
        {":PICADO", yesNo(o.picked)},
        {":COMPLEMENTO", yesNo(o.complement)},
        {":TIPOFRETE", o.freightType},
        {":VALORFRETE", o.freight},
        {":OBSERVACOES", o.notes},
        {":RAZAO", n.RazaoSocial},
        {":FANTASIA", n.Fantasia},
        {":FISICAJURIDICA", n.FisicaJuridica},
        {":CNPJ", n.CnpjCpf},
        {":CPF", QString()},
        {":RG", QString()},
        {":INSCRICAO_ESTADUAL", n.IE},
        {":FONE1", n.Fone1},
        {":FONE2", n.Fone2},
        {":FAX", n.Fax},
        {":CIDADE", n.Cidade},
        {":UF", n.UF},
        {":EMAIL", n.Email},
        {":HOMEPAGE", n.HomePage},
        {":ENDERECO", n.Endereco},
        {":ENDERECO_NUMERO", n.Numero},
        {":ENDERECO_COMPLEMENTO", n.Complemento},
        {":CEP", n.Cep},
        {":AVISTA", yesNo(o.cash)},
        {":BAIRRO", n.Bairro},
        {":ADICIONAL", QStringLiteral("N")},
        {":DATA_ALTERACAO", today.toString(QStringLiteral("dd/MM/yyyy"))},
        {":DESCONTO_AVISTA", cashDiscount},
        {":ATUALIZACAO", settings.lastUpdate},
        {":DESCONTOMANGA", yesNo(o.sleeveDiscount)},
        {":CODIGOPRAZO", o.paymentTermCode},
        {":MIFF", yesNo(o.miff)},
        {":CONTATO", n.Contato},
        {":EMAIL_NFE", n.EmailNFE},
        {":FILIAL", QVariant()},
        {":ADICIONAL_ESTADO", yesNo(o.stateAddition)},
        {":APLICAR_PROMOCAO", yesNo(o.applyPromotion)},
        {":PEDIDO_CLIENTE", o.customerReference},
    };
}

QStringList names(const store::Params& params)
{
    // Turns ":RAZAO" into "RAZAO", the column name for the SQL lists.
    QStringList result;
    for (const auto& p : params)
        result << p.first.mid(1);
    return result;
}

std::optional<Refusal> refusal(MessageKind kind, const QString& message, OrderField field = OrderField::None)
{
    // These refusals carry false in the fourth member; CheckOrderOpen builds its own with true.
    return Refusal{kind, message, field, false};
}

std::optional<Refusal> saveFailed(const store::DbError& e)
{
    // The raw what() goes to the log, while the user sees message() under the fixed text.
    qCWarning(lcOrders) << "order not saved:" << e.what();
    return refusal(MessageKind::Error, QString::fromUtf8(kSaveFailed) + "\n" + e.message());
}

} // namespace

std::optional<Order> LoadOrder(store::Database& db, qint64 id)
{
    // Columns are read by name from SELECT *; no row gives nullopt.
    const store::Rows rows = db.select("SELECT * FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}});
    if (rows.isEmpty())
        return std::nullopt;
    Order o;
    o.id = id;
    o.serverNumber = rows.number(0, "NUMERO");
    o.date = rows.text(0, "DATAPEDIDO");
    o.dateKey = rows.text(0, "DATABUSCA");
    o.changedDate = rows.text(0, "DATA_ALTERACAO");
    o.status = rows.text(0, "STATUS_PEDIDO").trimmed();
    o.active = rows.text(0, "ATIVO");
    o.sent = rows.text(0, "ENVIADO");
    o.emailSent = rows.text(0, "EMAIL_ENVIADO");
    o.value = rows.number(0, "VALOR");
    o.freight = rows.number(0, "VALORFRETE");
    o.expenses = rows.number(0, "DESPESAS");
    o.customerCode = rows.text(0, "CODIGOCLIENTE").trimmed();
    o.paymentCondition = rows.text(0, "CONDICAOPAGAMENTONF");
    o.paymentTermCode = rows.number(0, "CODIGOPRAZO");
    o.carrierCode = rows.number(0, "CODIGOTRANSPORTADORA");
    o.billingCode = rows.text(0, "CODIGOFATURAMENTO").trimmed();
    o.quotation = isYes(rows, "COTACAO");
    o.pickUp = isYes(rows, "RETIRA");
    o.picked = isYes(rows, "PICADO");
    o.complement = isYes(rows, "COMPLEMENTO");
    o.miff = isYes(rows, "MIFF");
    o.cash = isYes(rows, "AVISTA");
    o.sleeveDiscount = isYes(rows, "DESCONTOMANGA");
    o.stateAddition = isYes(rows, "ADICIONAL_ESTADO");
    o.applyPromotion = isYes(rows, "APLICAR_PROMOCAO");
    o.freightType = rows.text(0, "TIPOFRETE").trimmed();
    o.notes = rows.text(0, "OBSERVACOES");
    o.customerReference = rows.text(0, "PEDIDO_CLIENTE");
    // NULL leaves the optional empty, so "no cash discount" stays distinct from a code of 0.
    if (!rows.value(0, "DESCONTO_AVISTA").isNull())
        o.cashDiscountCode = rows.number(0, "DESCONTO_AVISTA");
    o.priceDate = rows.text(0, "ATUALIZACAO");
    if (!rows.value(0, "FILIAL").isNull())
        o.branch = int(rows.number(0, "FILIAL"));
    TDadosNovoCliente& n = o.novoCliente;
    n.RazaoSocial = rows.text(0, "RAZAO");
    n.Fantasia = rows.text(0, "FANTASIA");
    n.FisicaJuridica = rows.text(0, "FISICAJURIDICA");
    n.CnpjCpf = rows.text(0, "CNPJ");
    n.IE = rows.text(0, "INSCRICAO_ESTADUAL");
    n.Cep = rows.text(0, "CEP");
    n.Endereco = rows.text(0, "ENDERECO");
    n.Numero = rows.text(0, "ENDERECO_NUMERO");
    n.Complemento = rows.text(0, "ENDERECO_COMPLEMENTO");
    n.Bairro = rows.text(0, "BAIRRO");
    n.Cidade = rows.text(0, "CIDADE");
    n.UF = rows.text(0, "UF");
    n.Fone1 = rows.text(0, "FONE1");
    n.Fone2 = rows.text(0, "FONE2");
    n.Fax = rows.text(0, "FAX");
    n.Email = rows.text(0, "EMAIL");
    n.HomePage = rows.text(0, "HOMEPAGE");
    n.EmailNFE = rows.text(0, "EMAIL_NFE");
    n.Contato = rows.text(0, "CONTATO");
    return o;
}

bool IsOrderHeld(store::Database& db, qint64 id)
{
    // A missing order gives an invalid value whose text is empty, so it reads as not held.
    return db.scalar("SELECT ENVIO_PENDENTE FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}})
               .toString()
               .trimmed() == QLatin1String("S");
}

std::optional<Refusal> CheckOrderOpen(store::Database& db, qint64 id, HeldOrders held)
{
    // An order the server accepted whose mark is still pending counts as transmitted.
    if (!db.inTransaction())
        ApplyPendingTransmissions(db);
    // A positive pending number means the server accepted the order, so it is refused as
    // transmitted even though its stored status has not been updated yet.
    if (PendingTransmissionNumber(db, id) > 0)
        return Refusal{MessageKind::Information,
                       QString::fromUtf8(kNotOpen) + QString::fromLatin1(kStatusTransmitido),
                       OrderField::None, true};
    const store::Rows rows =
        db.select("SELECT STATUS_PEDIDO, ENVIO_PENDENTE FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}});
    if (rows.isEmpty())
        return Refusal{MessageKind::Error, QString::fromUtf8(kNotFound), OrderField::None, true};
    const QString status = rows.text(0, "STATUS_PEDIDO").trimmed();
    if (!IsOpenStatus(status))
        return Refusal{MessageKind::Information, QString::fromUtf8(kNotOpen) + status, OrderField::None,
                       true};
    // Held orders are refused only when the caller passes HeldOrders::Refused.
    if (held == HeldOrders::Refused && rows.text(0, "ENVIO_PENDENTE").trimmed() == QLatin1String("S"))
        return Refusal{MessageKind::Information, QString::fromUtf8(kHeldOrderText)};
    return std::nullopt;
}

std::optional<Refusal> ValidateHeader(const Order& order, const CustomerProfile& customer, CashChoice cash)
{
    // Checks run in a fixed order and the first failure is returned with the field it concerns.
    if (!IsValidCodFat(order.billingCode.trimmed()))
        return refusal(MessageKind::Information, QStringLiteral("Necessário informar cep corretamente."),
                       OrderField::BillingCode);
    const QString code = CustomerKey(order.customerCode);
    const bool registered = !IsNewCustomerCode(code);
    // Three cases fail: an empty code; a registered code whose profile was not found or has no
    // name; code "0" with a blank new-customer company name.
    const bool wrongCustomer =
        (code.isEmpty()) || (registered && (!customer.found || customer.name.isEmpty())) ||
        (code == QLatin1String("0") && order.novoCliente.RazaoSocial.trimmed().isEmpty());
    if (wrongCustomer)
        return refusal(MessageKind::Information, QStringLiteral("Necessário informar cliente corretamente."),
                       OrderField::Customer);
    // A cash order without a discount code is refused only when the caller requires the choice.
    if (order.cash && !order.cashDiscountCode && cash == CashChoice::Required)
        return refusal(MessageKind::Information,
                       QStringLiteral("Necessário informar o ") + QStringLiteral("desconto a vista") +
                           QStringLiteral(" corretamente."),
                       OrderField::CashDiscount);
    if (order.freightType.trimmed().isEmpty())
        return refusal(MessageKind::Information,
                       QStringLiteral("Necessário informar o tipo de frete corretamente."),
                       OrderField::FreightType);
    // The window's boxes stop at these lengths; a longer text from elsewhere is refused, not cut.
    const auto tooLong = [](const QString& what, qsizetype length, int limit) {
        return refusal(MessageKind::Information,
                       QStringLiteral("%1 aceita até %2 caracteres; foram informados %3.")
                           .arg(what)
                           .arg(limit)
                           .arg(length));
    };
    // Lengths are counted in QString units and compared with the limits.
    if (order.notes.size() > kNotesLength)
        return tooLong(QStringLiteral("A observação do pedido"), order.notes.size(), kNotesLength);
    if (order.customerReference.size() > kCustomerReferenceLength)
        return tooLong(QStringLiteral("O número do pedido do cliente"), order.customerReference.size(),
                       kCustomerReferenceLength);
    return std::nullopt;
}

CustomerProfile LoadOrderCustomer(store::Database& db, const Order& order, const OrderSettings& settings)
{
    return LoadCustomerProfile(db, order.customerCode, order.novoCliente, order.stateAddition,
                               settings.representativeState);
}

namespace detail {

std::optional<Refusal> WriteHeader(store::Database& db, Order& order, const OrderSettings& settings,
                                   const QDate& today, CashChoice cash)
{
    // The customer is loaded first because validation needs its profile, and its code replaces the
    // typed one below.
    const CustomerProfile customer = LoadOrderCustomer(db, order, settings);
    if (auto refused = ValidateHeader(order, customer, cash))
        return refused;
    // A stored order is checked again inside the caller's transaction, right before the write.
    if (order.isStored())
        if (auto refused = CheckOrderOpen(db, order.id))
            return refused;

    order.customerCode = customer.code;
    store::Params params = headerValues(order, customer.code, settings, today);
    if (order.isStored()) {
        QStringList sets;
        // Each column becomes "NAME = :NAME", for example "RAZAO = :RAZAO".
        for (const QString& name : names(params))
            sets << name + " = :" + name;
        // Appended after the SET list is built, so IDPEDIDO is bound as a parameter without being
        // set.
        params.append({":IDPEDIDO", order.id});
        db.run("UPDATE TB_PEDIDO SET " + sets.join(", ") + " WHERE IDPEDIDO = :IDPEDIDO", params);
    } else {
        // A new order gets its date as dd/MM/yyyy for display and as yyyyMMdd for DATABUSCA, a key
        // that sorts by date.
        order.date = today.toString(QStringLiteral("dd/MM/yyyy"));
        order.dateKey = today.toString(QStringLiteral("yyyyMMdd"));
        order.status = QString::fromLatin1(kStatusAberto);
        params += store::Params{{":DATAPEDIDO", order.date},
                                {":ENVIADO", QStringLiteral("N")},
                                {":VALOR", 0.0},
                                {":STATUS_PEDIDO", order.status},
                                {":ATIVO", QStringLiteral("S")},
                                {":DATABUSCA", order.dateKey},
                                {":EMAIL_ENVIADO", QString()}};
        const QStringList columns = names(params);
        db.run("INSERT INTO TB_PEDIDO (" + columns.join(", ") + ") VALUES (:" + columns.join(", :") + ")",
               params);
        // The new row's id is read right after the INSERT and becomes the order's id.
        order.id = db.lastInsertRowId();
    }
    // The in-memory order is brought in line with what was written; SaveOrder hands it back only
    // on success.
    order.changedDate = today.toString(QStringLiteral("dd/MM/yyyy"));
    order.priceDate = settings.lastUpdate;
    return std::nullopt;
}

} // namespace detail

std::optional<Refusal> SaveOrder(store::Database& db, Order& order, const OrderSettings& settings,
                                 const QDate& today, CashChoice cash)
{
    // Works on a copy, so a refusal or a database error leaves the caller's order unchanged (id,
    // dates, customer code).
    Order edited = order;
    try {
        store::Transaction tx(db);
        if (auto refused = detail::WriteHeader(db, edited, settings, today, cash))
            return refused;
        tx.commit();
    } catch (const store::DbError& e) {
        return saveFailed(e);
    }
    order = edited;
    return std::nullopt;
}

std::optional<Refusal> CancelOrder(store::Database& db, qint64 id, const QDate& today)
{
    try {
        store::Transaction tx(db);
        if (auto refused = CheckOrderOpen(db, id))
            return refused;
        // Cancelling keeps the row and its lines; it only sets ATIVO to 'C', the cancelled status
        // and the change date.
        db.run("UPDATE TB_PEDIDO SET ATIVO = 'C', DATA_ALTERACAO = :HOJE, STATUS_PEDIDO = :STATUS "
               "WHERE IDPEDIDO = :ID",
               {{":HOJE", today.toString(QStringLiteral("dd/MM/yyyy"))},
                {":STATUS", QString::fromLatin1(kStatusCancelado)},
                {":ID", id}});
        tx.commit();
    } catch (const store::DbError& e) {
        qCWarning(lcOrders) << "order not cancelled:" << e.what();
        return refusal(MessageKind::Error,
                       QStringLiteral("Não foi possível cancelar o pedido.\n") + e.message());
    }
    return std::nullopt;
}

std::optional<Refusal> DeleteOrder(store::Database& db, qint64 id)
{
    try {
        store::Transaction tx(db);
        if (auto refused = CheckOrderOpen(db, id))
            return refused;
        const store::Params key{{":ID", id}};
        // Branch quantities, then lines, then the header, all in one transaction, so a failure
        // leaves the order whole.
        db.run("DELETE FROM TB_ITENS_PEDIDO_FILIAIS WHERE PEDIDO = :ID", key);
        db.run("DELETE FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID", key);
        db.run("DELETE FROM TB_PEDIDO WHERE IDPEDIDO = :ID", key);
        tx.commit();
    } catch (const store::DbError& e) {
        qCWarning(lcOrders) << "order not deleted:" << e.what();
        return refusal(MessageKind::Error,
                       QStringLiteral("Não foi possível excluir o pedido.\n") + e.message());
    }
    return std::nullopt;
}

LinePricingContext PricingContextFor(store::Database& db, const Order& order, const CustomerProfile& customer,
                                     const OrderSettings& settings)
{
    LinePricingContext ctx;
    ctx.codFat =
        IsValidCodFat(order.billingCode.trimmed()) ? order.billingCode.trimmed() : QStringLiteral("10000");
    ctx.applyPromotion = order.applyPromotion;
    // The customer's state discount applies only when the order asks for the state addition.
    ctx.stateDiscount = order.stateAddition ? customer.stateDiscount : 0;
    // A cash order takes the discount of its option when that option exists; only a non-cash order
    // pays the term's surcharge, so the two never both apply.
    if (order.cash && order.cashDiscountCode)
        if (const auto option = OpcaoDescontoAvista(db, qint64(*order.cashDiscountCode)))
            ctx.cashDiscount = option->desconto;
    if (!order.cash)
        ctx.surcharge = AcrescimoPrazo(db, qint64(order.paymentTermCode));
    ctx.tax = customer.tax;
    ctx.roundingDecimals = settings.roundingDecimals;
    ctx.descontoPromocao = settings.descontoPromocao;
    ctx.companyRegime = settings.companyRegime;
    ctx.companyState = settings.companyState;
    return ctx;
}

CopyResult CopyOrder(store::Database& db, qint64 sourceId, const OrderSettings& settings, const QDate& today)
{
    CopyResult result;
    const std::optional<Order> source = LoadOrder(db, sourceId);
    if (!source) {
        result.refusal = Refusal{MessageKind::Error, QString::fromUtf8(kNotFound), OrderField::None, true};
        return result;
    }
    Order copy = *source;
    // Id and server number are cleared so WriteHeader stores the copy as a new row; value,
    // expenses and the mail record start empty.
    copy.id = 0;
    copy.serverNumber = 0;
    copy.value = 0;
    copy.expenses = 0;
    copy.emailSent.clear();
    try {
        store::Transaction tx(db);
        if (auto refused = detail::WriteHeader(db, copy, settings, today)) {
            result.refusal = refused;
            return result;
        }
        // Customer and context are built for the copy after WriteHeader, which has replaced its
        // customer code with the profile's.
        const CustomerProfile customer = LoadOrderCustomer(db, copy, settings);
        const LinePricingContext ctx = PricingContextFor(db, copy, customer, settings);
        result.skippedProducts = detail::CopyLines(db, sourceId, copy, customer, ctx, settings);
        // An error from the line notification abandons the whole copy, header included, since the
        // transaction is not committed.
        if (const auto error = NotifyLinesChanged(db, copy.id, settings)) {
            result.refusal = Refusal{MessageKind::Error, *error};
            return result;
        }
        tx.commit();
    } catch (const store::DbError& e) {
        result.refusal = saveFailed(e);
        return result;
    }
    result.id = copy.id;
    return result;
}

bool RecordOrderMailSent(store::Database& db, qint64 number, const QString& recipients, const QDate& day)
{
    // Zero, negative and boleto numbers are refused before any write.
    if (number <= 0 || number == reports::kBoletoEmailNumber) // a boleto's mail belongs to no order
        return false;
    db.run(QStringLiteral(
               "UPDATE TB_PEDIDO SET EMAIL_ENVIADO = :EMAIL, DATA_ENVIO = :DATA WHERE IDPEDIDO = :ID"),
           {{QStringLiteral(":EMAIL"), recipients.left(255)},
            {QStringLiteral(":DATA"), day.toString(QStringLiteral("dd/MM/yyyy"))},
            {QStringLiteral(":ID"), number}});
    // True means an update was run, even if no order had that id.
    return true;
}

} // namespace orders
