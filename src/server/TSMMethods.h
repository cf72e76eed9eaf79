/*
 * An X-macro list and its helper macros. TSMClient.h passes TSM_METHOD_TABLE an enum-entry macro
 * to number the methods and an operation macro to write one member function per entry. Each
 * entry's parameter triples go through TSM_FOR_EACH three ways: with TSM_SIGNATURE into the C++
 * parameter list, with TSM_ARGUMENT into the tsmcall::Arg list, and with TSM_DECLARATION into
 * ParamDecl rows. An entry's position is its TsmMethod value. The enum, the typed operations and
 * the parameter tables stay aligned because all of them come from this one list.
 */
#pragma once

// The server methods that the program calls: the one table from which TSMClient's typed
// operations, their parameter tables and the method list are generated.
//
//   X(name, verb, result, (direction, type, parameter), ...)
//
// verb: Get or Post; result: None, Boolean, Int64, JsonObject, JsonArray or Container;
// direction: In or Out; type: String, Double, Int32, Int64, Boolean, JsonObject, JsonArray,
// Container. Parameters are in declaration order, which is also the order on the wire.
#define TSM_METHOD_TABLE(X)                                                                                  \
    X(AutenticaUsuarioJSON, Get, Container, (In, String, NomeUsuario), (In, String, SenhaUsuario),           \
      (In, String, Tipo), (In, String, VendedorOuCliente), (Out, String, Mensagem))                          \
    X(LiberaUsuarioJSON, Get, Container, (In, String, Usuario), (In, String, Senha),                         \
      (In, String, VendedorOuCliente))                                                                       \
    X(AtualizaProdutoJSON, Get, Container, (In, String, DataAtualizacao), (In, Double, Codigo),              \
      (In, String, VendedorOuCliente), (In, Int32, hora), (In, Int32, minuto), (In, Int32, segundo),         \
      (In, Int32, milesimo), (Out, String, InicioAtualizacao))                                               \
    X(AtualizaClienteJSON, Get, Container, (In, Double, Vendedor), (In, String, VendedorOuCliente))          \
    X(AtualizaPrecosNegociadosJSON, Get, Container, (In, Double, Vendedor), (In, String, VendedorOuCliente)) \
    X(AtualizaUltimasVendasJSON, Get, Container, (In, Double, Vendedor), (In, String, VendedorOuCliente))    \
    X(AtualizaConcorrenteJSON, Get, Container, (In, Double, Vendedor), (In, String, VendedorOuCliente))      \
    X(AtualizaItensConcorrenteJSON, Get, Container, (In, Double, Vendedor), (In, String, Data),              \
      (In, Int32, hora), (In, Int32, minuto), (In, Int32, segundo), (In, Int32, milesimo),                   \
      (In, String, VendedorOuCliente))                                                                       \
    X(AtualizaTransportadoraJSON, Get, Container, (In, Double, Vendedor), (In, String, Tipo))                \
    X(AtualizaDocumentosJSON, Get, Container, (In, Double, Vendedor), (In, String, VendedorOuCliente))       \
    X(AtualizaDescontoAvJSON, Get, Container, (In, Double, Vendedor))                                        \
    X(AtualizaHistoricoPedidosJSON, Get, Container, (In, Double, Vendedor), (In, String, Tipo))              \
    X(AtualizaVendasJSON, Get, Container, (In, Double, Vendedor), (In, String, Tipo))                        \
    X(AtualizaPrazoJSON, Get, Container, (In, Double, Vendedor))                                             \
    X(AtualizaCodigoFatJSON, Get, Container, (In, Double, Vendedor))                                         \
    X(AtualizaAvisosJSON, Get, Container, (In, Double, Vendedor))                                            \
    X(AtualizaEmpresaJSON, Get, Container, (In, Double, Codigo), (In, String, VendedorOuCliente))            \
    X(AtualizaCodigoOriginalJSON, Get, Container, (In, Double, Vendedor))                                    \
    X(AtualizaEstadoJSON, Get, Container, (In, Double, Vendedor), (In, String, Tipo))                        \
    X(AtualizaFornecedorJSON, Get, Container, (In, Double, Vendedor))                                        \
    X(GravaDadosConexaoJSON, Get, None, (In, Double, Vendedor), (In, Double, ValorPedido),                   \
      (In, Double, Cliente), (In, Int32, Pedidos), (In, String, Versao), (In, String, Obs),                  \
      (In, String, Serial), (In, String, Computador), (In, String, IpLocal), (In, String, IpExterno),        \
      (In, String, UsuarioSys), (In, String, Dominio), (In, String, Tipo))                                   \
    X(ConsultaFatProJSON, Get, Container, (In, Double, Cliente), (In, String, Produto))                      \
    X(AtualizaAvisosProdutosJSON, Post, Boolean, (In, Double, Vendedor), (In, String, Estacao),              \
      (In, Container, Avisos))                                                                               \
    X(RecebePedidoJSON, Post, Int64, (In, Double, Vendedor), (In, String, Estacao), (In, String, Tipo),      \
      (In, Container, Pedido))                                                                               \
    X(AtualizaMarcasJSON, Get, Container, (In, Double, Codigo), (In, String, VendedorOuCliente))             \
    X(ConsultaPedidosJSON, Get, Container, (In, Double, Codigo), (In, String, VendedorOuCliente))            \
    X(AtualizaOfertasJSON, Get, Container, (In, Double, Codigo), (In, String, VendedorOuCliente))            \
    X(AtualizaImagensJSON, Get, Container, (In, Double, Codigo), (In, String, VendedorOuCliente))            \
    X(BuscaCadastroNovoJSON, Post, Container, (In, Double, Codigo), (In, JsonArray, Condicao))               \
    X(BuscaCadastroAgendaNovoJSON, Post, Container, (In, Double, Codigo), (In, JsonArray, Condicao),         \
      (In, JsonArray, Ordem))                                                                                \
    X(RecebeAgendaJSON, Post, Container, (In, Double, Codigo), (In, Container, Agenda))                      \
    X(RecebeComunicacaoJSON, Post, Container, (In, Double, Codigo), (In, Container, Comunicacao))            \
    X(RetornaComunicacaoJSON, Post, Container, (In, Double, Codigo), (In, Container, Comunicacao))           \
    X(DataViradaListaJSON, Get, Container, (In, Double, Codigo), (In, String, VendedorOuCliente))            \
    X(AtualizaPrecosPromocaoJSON, Get, Container, (In, Double, Codigo), (In, String, VendedorOuCliente))     \
    X(AtualizaEstoqueJSON, Get, Container, (In, Double, Codigo), (In, String, VendedorOuCliente))            \
    X(AtualizaProtocolosJSON, Get, Container, (In, Double, Codigo), (In, String, VendedorOuCliente))         \
    X(VendasProdutosJSON, Post, Container, (In, JsonObject, Parametros))                                     \
    X(SegundaViaBoletoJSON, Post, JsonArray, (In, JsonObject, Parametros))                                   \
    X(AtualizaTabConvClienteProdJSON, Get, Container, (In, Double, IdCliente),                               \
      (In, String, VendedorOuCliente))                                                                       \
    X(IncluirouExcluirTabConvClienteProdJSON, Get, Boolean, (In, Double, IdCliente),                         \
      (In, String, VendedorOuCliente), (In, String, CodProd), (In, String, CodClinProd),                     \
      (In, String, ComandoIE))                                                                               \
    X(PrecisaAtualizar, Post, Boolean, (In, JsonObject, Parametros))                                         \
    X(EstruturaKits, Post, Container, (In, JsonObject, Parametros))                                          \
    X(AtualizaFretes, Post, Container, (In, JsonObject, Parametros))                                         \
    X(RecebePedidoFilialJSON, Post, Int64, (In, Double, Vendedor), (In, String, Estacao),                    \
      (In, String, Tipo), (In, Container, Pedido))                                                           \
    X(VerificaSistemaClienteJSON, Post, JsonObject, (In, JsonObject, Parametros))                            \
    X(PedidosAbertoJSON, Post, Container, (In, JsonObject, Parametros), (In, Container, Pedidos))

// Applies macro(element) to each parenthesised element, separated by commas.
#define TSM_PARENS ()
// Each level feeds its argument through four copies of the level below, so one TSM_EXPAND rescans
// the text about 4 × 4 × 4 times, and every rescan lets TSM_FOR_EACH_HELPER advance by one
// element. The depth therefore caps how many parameters one entry may have. The longest list in
// the table, GravaDadosConexaoJSON's, has thirteen; an entry past the cap would leave unexpanded
// macro text behind.
#define TSM_EXPAND(...) TSM_EXPAND3(TSM_EXPAND3(TSM_EXPAND3(TSM_EXPAND3(__VA_ARGS__))))
#define TSM_EXPAND3(...) TSM_EXPAND2(TSM_EXPAND2(TSM_EXPAND2(TSM_EXPAND2(__VA_ARGS__))))
#define TSM_EXPAND2(...) TSM_EXPAND1(TSM_EXPAND1(TSM_EXPAND1(TSM_EXPAND1(__VA_ARGS__))))
// The innermost level only hands its argument back, which costs the preprocessor one more scan of
// it.
#define TSM_EXPAND1(...) __VA_ARGS__
// __VA_OPT__ makes an empty list expand to nothing instead of calling the helper without a first
// element; the streaming form in TSMClient.h uses the same token to drop the comma before its
// sink.
#define TSM_FOR_EACH(macro, ...) __VA_OPT__(TSM_EXPAND(TSM_FOR_EACH_HELPER(macro, __VA_ARGS__)))
// first is itself a parenthesised triple, so "macro first" becomes a call. With TSM_SIGNATURE and
// the elements (In, Double, Vendedor), (In, String, Tipo), the first step gives TSM_SIGNATURE(In,
// Double, Vendedor) and a comma, and the rest waits for the next rescan. The last element has no
// rest, so no comma and no further step follow it.
#define TSM_FOR_EACH_HELPER(macro, first, ...)                                                               \
    macro first __VA_OPT__(, TSM_FOR_EACH_AGAIN TSM_PARENS(macro, __VA_ARGS__))
// A macro is not expanded again inside its own expansion, so the helper cannot name itself. It
// emits TSM_FOR_EACH_AGAIN followed by TSM_PARENS instead. At that scan the name is not yet
// followed by an opening parenthesis, so it becomes TSM_FOR_EACH_HELPER only on the next rescan
// from TSM_EXPAND.
#define TSM_FOR_EACH_AGAIN() TSM_FOR_EACH_HELPER

// C++ types of parameters and results.
#define TSM_IN_String const QString&
// Codes such as Vendedor, Codigo and Cliente are declared Double in the table, so the generated
// operations take them as double, not as integers.
#define TSM_IN_Double double
#define TSM_IN_Int32 qint32
#define TSM_IN_Int64 qint64
#define TSM_IN_Boolean bool
#define TSM_IN_JsonObject const QJsonObject&
#define TSM_IN_JsonArray const QJsonArray&
#define TSM_IN_Container const DataSetContainer&
// String is the only out-parameter type with a C++ spelling, matching tsmcall::Arg::out, which
// takes only a QString&; an Out triple of another type names an undefined TSM_OUT_ macro and does
// not compile.
#define TSM_OUT_String QString&
// None becomes void, for which tsmcall::Call converts nothing and never reads the last row of the
// parameter table.
#define TSM_RESULT_None void
#define TSM_RESULT_Boolean bool
#define TSM_RESULT_Int64 qint64
#define TSM_RESULT_JsonObject QJsonObject
#define TSM_RESULT_JsonArray QJsonArray
// tsmcall::Call picks its conversion by these C++ types; DataSetContainer has no test of its own
// and reaches ToContainer through the final else.
#define TSM_RESULT_Container DataSetContainer

// One parameter in a signature: "double Vendedor", "QString& Mensagem".
#define TSM_SIGNATURE_In(type, name) TSM_IN_##type name
#define TSM_SIGNATURE_Out(type, name) TSM_OUT_##type name
// The direction is pasted onto the name to choose the In or Out form, then the type onto TSM_IN_
// or TSM_OUT_: (Out, String, Mensagem) gives TSM_SIGNATURE_Out(String, Mensagem), then
// TSM_OUT_String Mensagem, that is QString& Mensagem.
#define TSM_SIGNATURE(direction, type, name) TSM_SIGNATURE_##direction(type, name)

// One parameter in the method's parameter table.
#define TSM_DECLARATION(direction, type, name)                                                               \
    ParamDecl                                                                                                \
    {                                                                                                        \
#name, ParamDirection::direction, ParamType::type                                                    \
    }
// The return value's row of the parameter table (none for a method without a result).
#define TSM_RETURN_ROW(type)                                                                                 \
    , ParamDecl                                                                                              \
    {                                                                                                        \
        "Result", ParamDirection::Return, ParamType::type                                                    \
    }
#define TSM_RETURN_None
// Each result row starts with its own comma so it can follow the parameter rows directly, while
// TSM_RETURN_None adds nothing. The Result row is therefore last for every method with a result,
// and that is the row tsmcall::Call reads through params.back().
#define TSM_RETURN_Boolean TSM_RETURN_ROW(Boolean)
#define TSM_RETURN_Int64 TSM_RETURN_ROW(Int64)
#define TSM_RETURN_JsonObject TSM_RETURN_ROW(JsonObject)
#define TSM_RETURN_JsonArray TSM_RETURN_ROW(JsonArray)
#define TSM_RETURN_Container TSM_RETURN_ROW(Container)

// One parameter as the argument of the generic call.
#define TSM_ARGUMENT_In(type, name) tsmcall::Arg::in(name)
// An out-parameter is handed to tsmcall::Arg::out by reference, so the caller's own QString is
// what the call fills.
#define TSM_ARGUMENT_Out(type, name) tsmcall::Arg::out(name)
// An in-parameter reaches the Arg::in overload picked by its C++ type from TSM_IN_: a Double
// parameter lands in Arg::in(double). A Container lands in the overload that keeps the container's
// address, so the container has to live until Run returns.
#define TSM_ARGUMENT(direction, type, name) TSM_ARGUMENT_##direction(type, name)
