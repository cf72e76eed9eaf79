/*
 * These tests are table-driven checks of three start-up rules: where the application folder comes
 * from, when a start must synchronise automatically, and moving the settings file from its old
 * name to its new one. The inputs are passed in directly, as argument lists, an environment value,
 * a fixed day, an online callback and a temporary folder, so no result depends on the machine or
 * the clock.
 */
#include "shell/StartupRules.h"

#include "common/AppContext.h"
#include "common/QtPrinters.h"
#include "common/TCriptografa.h"
#include "store/Database.h"
#include "support/FreshDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A database at the current schema version in a temporary folder.
class StartupDatabase : public ::testing::Test
{
protected:
    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
};

TEST(ResolveAppDir, OptionThenEnvironmentThenExecutableFolder)
{
    struct Case
    {
        QStringList arguments;
        QString environment;
        QString expected;
    };
    // The order of precedence is: --app-dir (either as a separate value or after "=") beats the
    // environment, and the environment beats the executable folder. A blank environment value, or
    // the option given without a value, falls through to "/exe".
    const Case cases[] = {
        {{"representante", "--app-dir", "/dados/rep"}, "/env", "/dados/rep"},
        {{"representante", "--app-dir=/dados/igual"}, "", "/dados/igual"},
        {{"representante"}, "/env", "/env"},
        {{"representante"}, "  ", "/exe"},
        {{"representante", "--app-dir"}, "", "/exe"}, // option without its value
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveAppDir(c.arguments, c.environment, "/exe"), c.expected)
            << c.arguments.join(' ').toStdString();
}

TEST(NeedsAutomaticSync, TheStartUpRule)
{
    // A fixed day keeps the same-day and previous-day cases stable.
    const QDate today(2026, 3, 14);
    struct Case
    {
        const char* lastUpdate;
        int accesses;
        bool online;
        bool expected;
        bool asksOnline;
    };
    // The limit passed is 15, so 16 accesses forces a sync and 15 does not. An empty or blank last
    // update forces one without asking. Only an update from an earlier day consults the online
    // callback, and then the callback's answer decides.
    const Case cases[] = {
        {"", 0, false, true, false},                         // never synchronised
        {"   ", 0, false, true, false},                      // blank counts as never
        {"14/03/2026 08:00:00.000", 16, false, true, false}, // more starts than the limit
        {"14/03/2026 08:00:00.000", 15, true, false, false}, // at the limit: not more
        {"14/03/2026 08:00:00.000", 0, true, false, false},  // synchronised today
        {"13/03/2026 18:00:00.000", 3, true, true, true},    // yesterday, online
        {"13/03/2026 18:00:00.000", 3, false, false, true},  // yesterday, offline
    };
    for (const Case& c : cases) {
        // asked records whether the callback ran, which shows it is consulted only when the
        // decision depends on it.
        bool asked = false;
        const bool result = NeedsAutomaticSync(c.lastUpdate, c.accesses, 15, today, [&] {
            asked = true;
            return c.online;
        });
        EXPECT_EQ(result, c.expected) << c.lastUpdate << " " << c.accesses;
        EXPECT_EQ(asked, c.asksOnline) << c.lastUpdate << " " << c.accesses;
    }
}

TEST(RenameOldSettingsFile, OldNameTakesTheNewOneOnlyWhenFree)
{
    QTemporaryDir dir;
    const QString oldPath = dir.filePath("Represenante.Ini");
    const QString newPath = dir.filePath("Representante.Ini");
    // With no old file in the folder, nothing is renamed and false is returned.
    EXPECT_FALSE(RenameOldSettingsFile(dir.path()));

    QFile oldFile(oldPath);
    ASSERT_TRUE(oldFile.open(QIODevice::WriteOnly));
    oldFile.write("[IMPORTACAO]\r\nPONTO=S\r\n");
    oldFile.close();
    // A lone old file is renamed: true is returned, the old path is gone and the new one exists.
    EXPECT_TRUE(RenameOldSettingsFile(dir.path()));
    EXPECT_FALSE(QFile::exists(oldPath));
    EXPECT_TRUE(QFile::exists(newPath));

    // Both present: the newer file is kept as it is and nothing is reported.
    ASSERT_TRUE(QFile::copy(newPath, oldPath));
    // When both files exist, the rename returns false and the old file stays in place.
    EXPECT_FALSE(RenameOldSettingsFile(dir.path()));
    EXPECT_TRUE(QFile::exists(oldPath));
}

} // namespace
