#pragma once

#include "common/DialogTexts.h"
#include "orders/CustomerProfile.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orders {

// Order states (STATUS_PEDIDO). Any other text (a status from the server) is read-only too.
inline constexpr const char* kStatusAberto = "Aberto";
inline constexpr const char* kStatusCancelado = "Cancelado";
inline constexpr const char* kStatusTransmitido = "Transmitido";

// What a user may do with an order in a given state.
enum class OrderAction
{
    EditHeader,
    EditLines,
    Save,
    Cancel,
    Delete,
    Transmit,
    Copy,
    View,
};

// True when the state allows the action: an open order allows everything; any other state only
// viewing, e-mailing and copying.
bool OrderAllows(const QString& status, OrderAction action);
bool IsOpenStatus(const QString& status);

// Installment fields of the header.
inline constexpr int kMaxInstallments = 20;

// The header of one order (a TB_PEDIDO row) as the order window edits it.
// The longest texts an order keeps; longer ones are refused, never cut.
inline constexpr int kNotesLength = 200;            // OBSERVACOES
inline constexpr int kCustomerReferenceLength = 15; // PEDIDO_CLIENTE

struct Order
{
    qint64 id = 0;           // IDPEDIDO; 0 until the first save
    double serverNumber = 0; // NUMERO, set by the transmission
    QString date;            // DATAPEDIDO "dd/mm/yyyy"
    QString dateKey;         // DATABUSCA "yyyymmdd"
    QString changedDate;     // DATA_ALTERACAO
    QString status = QString::fromLatin1(kStatusAberto);
    QString active = QStringLiteral("S");          // ATIVO: 'S', 'C' when cancelled
    QString sent = QStringLiteral("N");            // ENVIADO
    QString emailSent;                             // EMAIL_ENVIADO
    double value = 0;                              // VALOR, kept by the totalisation
    double freight = 0;                            // VALORFRETE
    double expenses = 0;                           // DESPESAS
    QString customerCode;                          // CODIGOCLIENTE: registered code, "0" or empty
    QString paymentCondition;                      // CONDICAOPAGAMENTONF and CONDICAOPAGAMENTOOS
    double paymentTermCode = 0;                    // CODIGOPRAZO
    double carrierCode = 0;                        // CODIGOTRANSPORTADORA
    QString billingCode = QStringLiteral("10000"); // CODIGOFATURAMENTO
    bool quotation = false;                        // COTACAO ("Cotação")
    bool pickUp = false;                           // RETIRA
    bool picked = false;                           // PICADO
    bool complement = false;                       // COMPLEMENTO
    bool miff = false;                             // MIFF
    bool cash = false;                             // AVISTA ("A vista?")
    bool sleeveDiscount = false;                   // DESCONTOMANGA
    bool stateAddition = false;                    // ADICIONAL_ESTADO ("Adicional UF")
    bool applyPromotion = false;                   // APLICAR_PROMOCAO ("Aplicar Promoção")
    QString freightType = QStringLiteral("FOB");   // TIPOFRETE
    QString notes;                                 // OBSERVACOES, at most kNotesLength characters
    QString customerReference;                     // PEDIDO_CLIENTE, at most kCustomerReferenceLength
    std::optional<double> cashDiscountCode;        // DESCONTO_AVISTA: TB_DESCONTO_AV.CODIGO
    QString priceDate;                             // ATUALIZACAO: LastUpdate when saved
    std::optional<int> branch;                     // FILIAL
    TDadosNovoCliente novoCliente;                 // RAZAO ... EMAIL_NFE for customer "0"

    bool isStored() const { return id > 0; }
    bool isOpen() const { return IsOpenStatus(status); }
};

// The order id as shown: "000042".
QString FormatOrderNumber(qint64 id);

// Installment days joined as the stored condition: "030/060/090"; empty days are left out.
QString BuildPaymentCondition(const QStringList& days);

// The days of a stored condition, at most kMaxInstallments; an empty text is one installment
// at "0". `count` is the number of installments (capped at kMaxInstallments); a part that is not
// made of digits leaves its field empty.
struct InstallmentDays
{
    int count = 1;
    QStringList days; // count entries
};
InstallmentDays SplitPaymentCondition(const QString& condition);

// Company and representative settings the order core needs.
struct OrderSettings
{
    int roundingDecimals = 2;        // DECIMAISARRED
    bool descontoPromocao = false;   // DESCONTOPROMOCAO
    bool usaAdicionalEstado = false; // USAADICIONALESTADO
    bool prazoLivre = true;          // PRAZOLIVRE
    bool validaEntrada = false;      // VALIDAENTRADA
    QString companyRegime;           // TB_EMPRESA.REGIME
    QString companyState;            // TB_EMPRESA.ESTADO
    QString representativeState;     // TB_USUARIO.UF
    QString lastUpdate;              // TB_USUARIO.ATUALIZACAO: the price list date
};
OrderSettings ReadOrderSettings(store::Database& db);

// A refusal of the order core: the Portuguese message and the field that takes the focus.
enum class OrderField
{
    None,
    BillingCode,
    Customer,
    CashDiscount,
    FreightType,
    ProductCode,
    Quantity,
    Discount,
};
struct Refusal
{
    MessageKind kind = MessageKind::Error;
    QString message;
    OrderField field = OrderField::None;
    bool orderGone = false; // the order no longer exists or is no longer open: start a new one
};

} // namespace orders
