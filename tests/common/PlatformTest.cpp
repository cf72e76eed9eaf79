/*
 * Checks the platform helpers against the real machine and environment: computer, user and domain
 * names, the online override, the echo URL list, public address lookup over a loopback HTTP
 * server, and the single-instance guard. The guard is checked across processes by starting a
 * helper executable beside the test binary, whose exit code says whether it could take the guard.
 * Environment changes go through ScopedEnv so each case leaves the variables as it found them.
 */
#include "common/Platform.h"

#include "LoopbackHttp.h"
#include "QtPrinters.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QProcess>
#include <QSysInfo>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Sets an environment variable for one scope and restores the previous state.
class ScopedEnv
{
public:
    // The previous state is recorded before qputenv overwrites it; m_wasSet is kept apart from
    // m_old because qgetenv returns an empty array both for an unset and for an empty variable.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // An originally unset variable is removed again rather than left set to an empty value,
        // which several helpers here treat differently from absence.
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

QString GuardChild()
{
    // Built next to this test, whatever the environment says about the build folder.
    return QCoreApplication::applicationDirPath() + "/guardchild/common_guard_child";
}

// Runs the second process to completion; its exit code: 0 acquired, 3 already running.
int RunGuardChild(const QString& name)
{
    // If the child does not finish within ten seconds the expectation fails with the program path
    // and Qt's error text, and the exit code is still returned.
    QProcess child;
    child.start(GuardChild(), {name});
    EXPECT_TRUE(child.waitForFinished(10000))
        << child.program().toStdString() << ": " << child.errorString().toStdString();
    return child.exitCode();
}

QString UniqueGuardName()
{
    // The process id makes the name differ between concurrent runs of this binary, so they do not
    // contend for one guard.
    return QStringLiteral("guard-test-%1.exe").arg(QCoreApplication::applicationPid());
}

} // namespace

TEST(Platform, MachineNames)
{
    const QString computer = ReadComputerName();
    EXPECT_FALSE(computer.isEmpty());
    // The computer name is expected to be the host name up to its first dot, cut to 15 characters.
    EXPECT_EQ(computer, QSysInfo::machineHostName().section('.', 0, 0).left(15));

    QProcess id;
    id.start("id", {"-un"});
    ASSERT_TRUE(id.waitForFinished(5000));
    // The user name is compared with what the system's id command prints, with its trailing
    // newline trimmed.
    EXPECT_EQ(ReadWindowsUser(), QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed());

    {
        ScopedEnv domain("USERDOMAIN", QByteArray(40, 'D'));
        // A 40-character domain comes back cut to 30 characters.
        EXPECT_EQ(ReadWindowsDomain(), QString(30, 'D'));
    }
    {
        ScopedEnv domain("USERDOMAIN", "");
        // An empty USERDOMAIN falls back to the computer name read above.
        EXPECT_EQ(ReadWindowsDomain(), computer);
    }
    TrimWorkingSet(); // must simply return
}

TEST(Platform, SingleInstanceGuardAcrossProcesses)
{
    const QString name = UniqueGuardName();
    // Run before the guard is taken, so the child's exit code 0 shows the name is free.
    EXPECT_EQ(RunGuardChild(name), 0) << "nobody holds it yet";

    SingleInstanceGuard first(name);
    ASSERT_FALSE(first.alreadyRunning());
    // The guard is held per process too: a second object in this process sees it as taken.
    EXPECT_TRUE(SingleInstanceGuard(name).alreadyRunning()) << "a second guard in the same process";
    EXPECT_FALSE(SingleInstanceGuard(name + "x").alreadyRunning()) << "another executable name";
    // Exit code 3 is the child's report that the guard is already held.
    EXPECT_EQ(RunGuardChild(name), 3);

    // A process started while the guard is held must not inherit it: after the release its
    // replacement gets the guard even though the earlier child is still alive.
    QProcess earlyChild;
    // With the extra argument the child prints "running" once it holds its place and stays alive,
    // which the state check below relies on.
    earlyChild.start(GuardChild(), {name, "3000"});
    ASSERT_TRUE(earlyChild.waitForReadyRead(10000));
    EXPECT_EQ(earlyChild.readAllStandardOutput().trimmed(), QByteArray("running"));
    // Released while the early child still runs; the next child's success shows that child did not
    // inherit the hold.
    first.release();
    EXPECT_EQ(RunGuardChild(name), 0) << "released before starting the replacement";
    EXPECT_EQ(earlyChild.state(), QProcess::Running);
    earlyChild.kill();
    earlyChild.waitForFinished(5000);

    // Once the child is gone, a fresh guard in this process acquires the name.
    SingleInstanceGuard again(name);
    EXPECT_FALSE(again.alreadyRunning());
}

TEST(Platform, OnlineStateCanBeForced)
{
    {
        // REP_ONLINE forces the answer: "0" reports offline and "1" online without consulting the
        // network backend.
        ScopedEnv online("REP_ONLINE", "0");
        EXPECT_FALSE(IsInternetConnected());
    }
    {
        ScopedEnv online("REP_ONLINE", "1");
        EXPECT_TRUE(IsInternetConnected());
    }
}

TEST(Platform, SystemStateIsReadFromTheUiThreadsBackend)
{
    // An empty override leaves the answer to the real network information backend.
    ScopedEnv online("REP_ONLINE", "");
    // A worker asking first must not create the backend on its own thread, which ends.
    std::thread worker([] { IsInternetConnected(); });
    worker.join();
    IsInternetConnected();
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        GTEST_SKIP() << "no network state backend on this machine";
    // The backend must belong to the application's main thread even though the worker asked first.
    EXPECT_EQ(info->thread(), QCoreApplication::instance()->thread());
}

TEST(Platform, EchoUrlsComeFromTheEnvironment)
{
    {
        ScopedEnv urls("REP_ECHO_URLS", "http://127.0.0.1:1/a, http://127.0.0.1:2/b");
        // Entries are split on commas as written; the expected list keeps the space after the
        // comma.
        EXPECT_EQ(DefaultEchoUrls(), QStringList({"http://127.0.0.1:1/a", " http://127.0.0.1:2/b"}));
    }
    {
        ScopedEnv urls("REP_ECHO_URLS", "");
        EXPECT_TRUE(DefaultEchoUrls().isEmpty());
        // With no echo URLs configured, the parameterless lookup has nothing to ask and yields no
        // address.
        EXPECT_EQ(ReadPublicAddress(), std::nullopt);
    }
}

TEST(Platform, ReadPublicAddressTakesTheFirstDottedAnswer)
{
    LoopbackHttp http;
    auto answer = [&](const std::string& path, const std::string& body, int status = 200) {
        http.server().Get(path, [=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "text/plain");
        });
    };
    // The leading space and trailing CRLF are expected to be trimmed from the answer.
    answer("/ok", " 203.0.113.7\r\n");
    answer("/ok2", "198.51.100.1");
    answer("/three", "1.2.3");
    answer("/five", "1.2.3.4.5");
    answer("/letters", "1.2.x.4");
    answer("/signed", "1.-2.3.4");
    answer("/big", "256.1.1.1");
    answer("/empty", "");
    answer("/error", "10.0.0.1", 500);
    answer("/long", std::string(5000, '1'));
    http.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        res.set_content("9.9.9.9", "text/plain");
    });
    http.start();
    auto url = [&](const char* path) { return QString::fromStdString(http.url(path)); };
    // A port reported free has nothing listening, so requests to it are refused.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(testsupport::FreeTcpPort());

    EXPECT_EQ(ReadPublicAddress({url("/ok"), url("/ok2")}, 2000), QString("203.0.113.7"));
    // With a 300 ms limit the 800 ms handler times out; the refused port, wrong part counts,
    // letters, signs, a part above 255, an empty body, status 500 and an oversized body are all
    // skipped, leaving /ok2 as the first accepted answer.
    EXPECT_EQ(ReadPublicAddress({refused, url("/slow"), url("/three"), url("/five"), url("/letters"),
                                 url("/signed"), url("/big"), url("/empty"), url("/error"), url("/long"),
                                 url("/ok2")},
                                300),
              QString("198.51.100.1"));
    // When every source fails the result is empty rather than a partial value.
    EXPECT_EQ(ReadPublicAddress({url("/three"), url("/error"), refused}, 300), std::nullopt);
    EXPECT_EQ(ReadPublicAddress({}, 300), std::nullopt);
}
