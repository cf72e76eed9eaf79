#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct CliResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

CliResult repcli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(REP_REPCLI_PATH), args);
    CliResult r;
    if (!process.waitForFinished(30000)) {
        r.err = "repcli did not run: " + process.errorString();
        return r;
    }
    r.exitCode = process.exitCode();
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

} // namespace

TEST(RepcliPrice, PrintsTheFiveOutputs)
{
    struct Case
    {
        QStringList args;
        const char* expected;
    };
    const Case cases[] = {
        {{"--tabela", "100", "--desc-nf", "10,5"}, "QtdeNF=1\nVlrNF=85.5\nQtdeOS=0\nVlrOS=0\nVlrLiq=85.5\n"},
        // OS prices default to the NF ones; the split mean is printed unrounded.
        {{"--codfat", "03070", "--qtd", "3", "--tabela", "10.01", "--embalagem", "1"},
         "QtdeNF=1\nVlrNF=10.01\nQtdeOS=2\nVlrOS=10.01\nVlrLiq=10.01\n"},
        {{"--codfat", "03070", "--qtd", "3", "--tabela", "10", "--tabela-os", "10.01", "--embalagem", "1"},
         "QtdeNF=1\nVlrNF=10\nQtdeOS=2\nVlrOS=10.01\nVlrLiq=10.006666666666666\n"},
        {{"--codfat", "13070", "--tabela", "10", "--promocao", "9", "--desc-os", "10", "--desconto-promocao"},
         // 2.7 + 5.67 is not the double nearest 8.37, and the output says so.
         "QtdeNF=1\nVlrNF=2.7\nQtdeOS=1\nVlrOS=5.67\nVlrLiq=8.370000000000001\n"},
        {{"--tabela", "100", "--promocao", "90", "--desc-nf", "10,-2", "--adicional-uf", "5", "--avista",
          "3"},
         "QtdeNF=1\nVlrNF=84.59\nQtdeOS=0\nVlrOS=0\nVlrLiq=84.59\n"},
        {{"--tabela", "0.03125", "--decimais", "5", "--decimais-preco", "3"},
         "QtdeNF=1\nVlrNF=0.031\nQtdeOS=0\nVlrOS=0\nVlrLiq=0.031\n"},
        {{"--codfat", "03070", "--qtd", "5", "--tabela", "10", "--embalagem", "0.5", "--decimais-qtde", "0"},
         "QtdeNF=2\nVlrNF=10\nQtdeOS=3\nVlrOS=10\nVlrLiq=10\n"},
        {{"--tabela", "15.05", "--desc-nf", "10"},
         "QtdeNF=1\nVlrNF=13.54\nQtdeOS=0\nVlrOS=0\nVlrLiq=13.54\n"},
        {{"--qtd", "0", "--tabela", "15"}, "QtdeNF=0\nVlrNF=0\nQtdeOS=0\nVlrOS=0\nVlrLiq=0\n"},
    };
    for (const Case& c : cases) {
        const CliResult r = repcli(QStringList{"price"} + c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), c.expected) << c.args.join(' ').toStdString();
    }
}

TEST(RepcliPrice, RejectsBadInput)
{
    struct Case
    {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{"--tabela", "1,5"}, "--tabela: número inválido"},
        {{"--codfat", "12345", "--tabela", "1"}, "código de faturamento inválido"},
        {{"--tabela", "10", "--desc-nf", "10,x"}, "desconto inválido \"x\""},
        {{"--tabela", "10", "--decimais", "-1"}, "casas decimais"},
        {{"--tabela", "10", "--desconto-promocao", "talvez"}, "use S ou N"},
    };
    for (const Case& c : cases) {
        const CliResult r = repcli(QStringList{"price"} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
}
