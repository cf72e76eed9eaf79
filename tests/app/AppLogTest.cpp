/*
 * Checks that InstallLogHandler writes a categorised warning, accents included, to kLogFileName in
 * the given folder as "warning <category>: <text>".
 */
#include "app/AppLog.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(AppLog, MessagesGoToTheLogFileOfTheProgramFolder)
{
    QTemporaryDir dir;
    InstallLogHandler(dir.path());
    QLoggingCategory category("rep.test.log");
    qCWarning(category) << "linha de teste çã";
    const QString text = QString::fromUtf8(testsupport::ReadFile(QDir(dir.path()).filePath(kLogFileName)));
    EXPECT_TRUE(text.contains(QStringLiteral("warning rep.test.log: linha de teste çã")))
        << text.toStdString();
}

} // namespace
