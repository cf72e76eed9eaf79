#include "support/TestSupport.h"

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
    };
    for (const auto& c : cases) {
        const testsupport::ProcessResult run = RunRepcli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString() << run.err.toStdString();
        EXPECT_EQ(run.out, QString(c.out)) << c.args.join(' ').toStdString();
    }
}

TEST(RepcliValidate, BadUsageIsRefused)
{
    for (const QStringList& args : {QStringList{"validate"}, QStringList{"validate", "rg", "123"},
                                    QStringList{"validate", "ie", "SP"}, QStringList{"validate", "cpf"}}) {
        const testsupport::ProcessResult run = RunRepcli(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
}
