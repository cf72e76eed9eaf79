/*
 * Runs the built repcli tool's validate command for CNPJ, CPF and state registration (which also
 * takes a state code). Each value produces a "valid" or "invalid" line. The exit code is 0 or 1
 * with that verdict, and 2 for bad usage, when nothing is printed on standard output. Single
 * values go through RunRepcli. The "-" cases start the process with QProcess directly so they can
 * feed standard input, then close it to signal the end.
 */
#include "support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

using testsupport::RunRepcli;

TEST(RepcliValidate, PrintsTheVerdictAndExitsWithIt)
{
    const struct
    {
        QStringList args;
        int exitCode;
        const char* out;
    } cases[] = {
        {{"validate", "cnpj", "98.765.432/0001-98"}, 0, "valid\n"},
        {{"validate", "cnpj", "12.ABC.345/01DE-35"}, 0, "valid\n"},
        {{"validate", "cnpj", "98.765.432/0001-97"}, 1, "invalid\n"},
        {{"validate", "cpf", "987.654.321-00"}, 0, "valid\n"},
        {{"validate", "cpf", "111.111.111-11"}, 1, "invalid\n"},
        {{"validate", "ie", "SP", "110.042.490.114"}, 0, "valid\n"},
        {{"validate", "ie", "mg", "062.307.904/0081"}, 0, "valid\n"},
        {{"validate", "ie", "SP", "ISENTO"}, 1, "invalid\n"},
        // Registrations issued since the first rules: DF 08, GO 20 to 29, RN with ten digits;
        // each with a wrong check digit is still refused.
        {{"validate", "ie", "DF", "0803455100107"}, 0, "valid\n"},
        {{"validate", "ie", "DF", "0803455100108"}, 1, "invalid\n"},
        {{"validate", "ie", "GO", "20.024.521-0"}, 0, "valid\n"},
        {{"validate", "ie", "GO", "20.024.521-1"}, 1, "invalid\n"},
        {{"validate", "ie", "GO", "200024825"}, 0, "valid\n"},
        {{"validate", "ie", "GO", "200024826"}, 1, "invalid\n"},
        {{"validate", "ie", "RN", "20.0.040.040-0"}, 0, "valid\n"},
        {{"validate", "ie", "RN", "20.0.040.040-1"}, 1, "invalid\n"},
    };
    // Each case runs its own process, and on failure the arguments and standard error are printed
    // with it.
    for (const auto& c : cases) {
        const testsupport::ProcessResult run = RunRepcli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString() << run.err.toStdString();
        EXPECT_EQ(run.out, QString(c.out)) << c.args.join(' ').toStdString();
    }
}

// "-" reads one value per line of the standard input and prints one verdict per line; the exit
// code is 1 when any value is invalid.
TEST(RepcliValidate, ReadsOneValuePerLineFromStandardInput)
{
    // Each case holds the raw bytes fed to standard input, the expected exit code and the expected
    // joined verdicts.
    const struct
    {
        QStringList args;
        QByteArray in;
        int exitCode;
        const char* out;
    } cases[] = {
        {{"validate", "ie", "GO", "-"},
         "20.024.521-0\n200024825\r\n10.987.654-7\n",
         0,
         "valid\nvalid\nvalid\n"},
        {{"validate", "ie", "SP", "-"},
         "110.042.490.114\nISENTO\n\n110.042.490.115",
         1,
         "valid\ninvalid\nvalid\ninvalid\n"},
        {{"validate", "cpf", "-"}, "987.654.321-00\n98765432100\n", 0, "valid\nvalid\n"},
        {{"validate", "cnpj", "-"}, "98.765.432/0001-97\n98.765.432/0001-98\n", 1, "invalid\nvalid\n"},
        {{"validate", "cpf", "-"}, "", 0, ""},
    };
    // A new QProcess per case, so no output from one case reaches the next.
    for (const auto& c : cases) {
        QProcess repcli;
        repcli.start(testsupport::BuiltExecutable("tools/repcli/repcli"), c.args);
        ASSERT_TRUE(repcli.waitForStarted());
        // Closing the write channel after the write signals end of input. Without it, repcli would
        // wait for more lines and `waitForFinished` would time out. QProcess closes the channel
        // only once the pending data has been written.
        repcli.write(c.in);
        repcli.closeWriteChannel();
        // 60000 ms gives the process up to a minute.
        ASSERT_TRUE(repcli.waitForFinished(60000));
        // Newlines are shown as '|' so the failure message stays on one line.
        const QString what = c.args.join(' ') + " < " + QString::fromUtf8(c.in).replace('\n', '|');
        EXPECT_EQ(repcli.exitCode(), c.exitCode) << what.toStdString();
        EXPECT_EQ(QString::fromUtf8(repcli.readAllStandardOutput()), QString(c.out)) << what.toStdString();
    }
}

// Thousands of values in one process: every verdict in input order.
TEST(RepcliValidate, ManyValuesFromStandardInputInOrder)
{
    QByteArray in;
    QString expected;
    // Even i feeds the invalid value and odd i the valid one. Of 5000 lines, 2500 are invalid, so
    // the exit code must be 1 and the verdicts must alternate starting with "invalid".
    for (int i = 0; i < 5000; ++i) {
        in += i % 2 ? "200024825\n" : "200024826\n";
        expected += i % 2 ? "valid\n" : "invalid\n";
    }
    QProcess repcli;
    repcli.start(testsupport::BuiltExecutable("tools/repcli/repcli"), {"validate", "ie", "GO", "-"});
    ASSERT_TRUE(repcli.waitForStarted());
    // The whole 5000-line input is written before the channel is closed.
    repcli.write(in);
    repcli.closeWriteChannel();
    ASSERT_TRUE(repcli.waitForFinished(60000));
    EXPECT_EQ(repcli.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(repcli.readAllStandardOutput()), expected);
}

TEST(RepcliValidate, BadUsageIsRefused)
{
    // Four refused usages: no kind at all, the unknown kind "rg", ie with a state but no value,
    // and cpf with no value.
    for (const QStringList& args : {QStringList{"validate"}, QStringList{"validate", "rg", "123"},
                                    QStringList{"validate", "ie", "SP"}, QStringList{"validate", "cpf"}}) {
        // Each must exit with 2, print nothing on standard output and explain itself on standard
        // error.
        const testsupport::ProcessResult run = RunRepcli(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
}
