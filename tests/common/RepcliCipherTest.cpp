/*
 * Runs the repcli command-line tool as a separate process and compares its output with the library
 * functions. The version command must print the program version, and the cipher command must
 * encrypt and decrypt text with the default key or one given with --key, printing the result alone
 * on one line. Malformed invocations must fail with a message on standard error and nothing on
 * standard output.
 */
#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::RunRepcli;

TEST(RepcliCipher, VersionAndRoundTrip)
{
    testsupport::ProcessResult run = RunRepcli({"version"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QString("%1\n").arg(kProgramVersion));

    // The result alone on one line, the same as the library gives, and back again.
    run = RunRepcli({"cipher", "encrypt", "12345"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Dropping the last character leaves the text without its newline; the next check confirms
    // that character was the newline.
    const QString hex = run.out.chopped(1);
    EXPECT_EQ(run.out, hex + '\n');
    EXPECT_EQ(hex, EncryptText("12345"));
    run = RunRepcli({"cipher", "decrypt", hex});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "12345\n");

    // Another key gives another text, and only that key reads it back.
    run = RunRepcli({"cipher", "encrypt", "senha", "--key", "17"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString other = run.out.trimmed();
    EXPECT_EQ(other, EncryptText("senha", "17"));
    EXPECT_NE(other, EncryptText("senha"));
    EXPECT_EQ(RunRepcli({"cipher", "decrypt", other, "--key", "17"}).out, "senha\n");
}

TEST(RepcliCipher, BadUsageIsRefused)
{
    // Missing text, an unknown operation and an empty key are each refused.
    for (const QStringList& args : {QStringList{"cipher", "encrypt"}, QStringList{"cipher", "rot13", "x"},
                                    QStringList{"cipher", "encrypt", "x", "--key", ""}}) {
        const testsupport::ProcessResult run = RunRepcli(args);
        EXPECT_NE(run.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << args.join(' ').toStdString();
    }
}
