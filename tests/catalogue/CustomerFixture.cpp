/*
 * Builds the customer fixture's database: one supervisor user, the SP state on two branches, four
 * customers, four open titles and four sales. Local lambdas bind each row's values to a shared
 * INSERT. Dates are computed from `today` and written twice, as dd/MM/yyyy for display and
 * yyyyMMdd for searching and sorting. The connection is closed at the end, and open() and
 * setSupervisor() each open a new connection to the same file.
 */
#include "CustomerFixture.h"

#include <QDir>
#include <optional>

namespace {

// Sortable form: 15 Sep 2026 becomes 20260915.
QString Ymd(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// Display form: 15 Sep 2026 becomes 15/09/2026.
QString Dmy(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

CustomerFixture::CustomerFixture(const QDate& day) : today(day)
{
    store::Database& db = m_dir.db;
    db.run("INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SUPERVISOR) VALUES (12, 'JOAO', 'JOAO', 'S')");
    // Two SP rows with the same discount let tests check that joining on the state does not double
    // a customer's totals.
    db.exec("INSERT INTO TB_ESTADO (SIGLA, DESCONTO, FILIAL) VALUES ('SP', 2, 1);"
            "INSERT INTO TB_ESTADO (SIGLA, DESCONTO, FILIAL) VALUES ('SP', 2, 2);");
    const QString insertCustomer =
        "INSERT INTO TB_CLIENTE (CODIGO, RAZAO, FANTASIA, CIDADE, ESTADO, VENDEDOR, FISICAJURIDICA, CNPJ, "
        "CPF, "
        "ULTIMACOMPRA, ULTIMACOMPRABUSCA, LIMITE, CONCEITO, VALOR, TELEFONE1, EMAIL) VALUES (:CODIGO, "
        ":RAZAO, "
        ":FANTASIA, :CIDADE, 'SP', :VENDEDOR, :FJ, :CNPJ, :CPF, :UC, :UCB, :LIMITE, :CONCEITO, :VALOR, "
        "'(11) 5555-0000', :EMAIL)";
    const auto customer = [&](const char* code, const char* razao, const char* fantasia, const char* cidade,
                              const char* vendedor, const char* fj, const char* cnpj, const char* cpf,
                              std::optional<int> daysAgo, QVariant limite, const char* conceito,
                              QVariant valor) {
        // An empty daysAgo means the customer never bought: both purchase columns get a null
        // QString, and `bought` stays an invalid date that is never used.
        const QDate bought = daysAgo ? today.addDays(-*daysAgo) : QDate();
        db.run(insertCustomer, {{":CODIGO", code},
                                {":RAZAO", QString::fromUtf8(razao)},
                                {":FANTASIA", fantasia},
                                {":CIDADE", cidade},
                                {":VENDEDOR", vendedor},
                                {":FJ", QString::fromUtf8(fj)},
                                {":CNPJ", cnpj},
                                {":CPF", cpf},
                                {":UC", daysAgo ? Dmy(bought) : QString()},
                                {":UCB", daysAgo ? Ymd(bought) : QString()},
                                {":LIMITE", limite},
                                {":CONCEITO", conceito},
                                {":VALOR", valor},
                                {":EMAIL", QString("cliente%1@exemplo.com.br").arg(code)}});
    };
    // On the search tests' day of 2026-09-15, 90 days back is 17/06/2026.
    customer("000123", "AUTO PECAS SILVA LTDA", "SILVA PECAS", "SAO PAULO", "00012-JOAO", "Jurídica",
             "98.765.432/0001-98", "", 90, 1000.0, "A", 1520.75);
    customer("000000", "CLIENTE ZERO", "ZERO", "SAO PAULO", "00012-JOAO", "Jurídica", "11.222.333/0001-81",
             "", std::nullopt, 300.0, "A", QVariant());
    customer("000200", "MECANICA D'AVILA", "AVILA", "SAO PAULO", "00013-MARIA", "Física", "",
             "987.654.321-00", 89, QVariant(), "A", 80.0);
    // VALOR is given as the text 250.5 so tests can check it reads back as a number; CONCEITO N
    // marks this customer as blocked.
    customer("000300", "RETIFICA CENTRAL", "CENTRAL", "CAMPINAS", "00012-JOAO", "Jurídica", "", "", 200,
             500.0, "N", "250.5");

    const QString insertTitle =
        "INSERT INTO TB_DOCUMENTOS_ABERTOS (NUMERO, EMISSAO, VENCIMENTO, VENCIMENTOBUSCA, "
        "VALOR, VENDEDOR, CODIGOCLIENTE, ATRASADO, CONTROLE) VALUES (:N, :E, :V, :VB, "
        ":VALOR, :VEND, :C, :A, 1)";
    const auto title = [&](const char* number, const char* customerCode, double value, const char* seller,
                           int dueInDays, const char* overdue) {
        // Every title is issued 30 days before today and falls due dueInDays after it; a negative
        // value gives a title already past due, and the overdue flag is passed separately.
        const QDate due = today.addDays(dueInDays);
        db.run(insertTitle, {{":N", number},
                             {":E", Dmy(today.addDays(-30))},
                             {":V", Dmy(due)},
                             {":VB", Ymd(due)},
                             {":VALOR", value},
                             {":VEND", seller},
                             {":C", customerCode},
                             {":A", overdue}});
    };
    title("NF1001-1", "000123", 100.0, "00012-JOAO", 10, "N");
    title("NF1002-1", "000123", 50.5, "00013-MARIA", -5, "S");
    // A zero-value title, which the searches leave out of the counts.
    title("NF1003-1", "000123", 0.0, "00012-JOAO", -40, "S");
    title("NF2001-1", "000200", 70.0, "00012-JOAO", 3, "N");

    const QString insertSale =
        "INSERT INTO TB_VENDAS (CLIENTE, VALOR, MES, MESNOME, VENDEDOR, PEDIDO, DATA_VENDA, "
        "DATA_BUSCA) VALUES (:C, :V, :M, :MN, '00012-JOAO', '1', :D, :DB)";
    // Sales use fixed dates, not today, and CLIENTE holds the code and name joined by a dash.
    const auto sale = [&](const char* customerName, double value, const QDate& saleDay,
                          const char* monthName) {
        db.run(insertSale, {{":C", customerName},
                            {":V", value},
                            {":M", saleDay.toString("MM")},
                            {":MN", monthName},
                            {":D", Dmy(saleDay)},
                            {":DB", Ymd(saleDay)}});
    };
    sale("000123-AUTO PECAS SILVA LTDA", 200, QDate(2026, 7, 3), "JUL");
    sale("000123-AUTO PECAS SILVA LTDA", 300, QDate(2026, 8, 9), "AGO");
    sale("000123-AUTO PECAS SILVA LTDA", 150, QDate(2026, 7, 20), "JUL");
    sale("000200-MECANICA D'AVILA", 80, QDate(2026, 8, 1), "AGO");
    db.close(); // the tests open connections of their own
}

QString CustomerFixture::databasePath() const
{
    return m_dir.databasePath();
}

// Each call returns a new connection to the fixture's file.
store::Database CustomerFixture::open()
{
    return store::Database::open(databasePath());
}

void CustomerFixture::setSupervisor(const QString& flag)
{
    // Updates every row of TB_USUARIO; the fixture holds only user 12.
    open().run("UPDATE TB_USUARIO SET SUPERVISOR = :S", {{":S", flag}});
}
