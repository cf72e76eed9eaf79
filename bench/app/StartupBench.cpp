// Start to login window: runs the program's start-up sequence on a given folder several times and
// reports, for each run, the wall time until the login window shows and the process CPU time spent
// meanwhile. Run with the splash pause (1500 ms) and without it, the difference of CPU time is
// what the pause itself costs.
//
//   startup_bench APP_DIR [RUNS] [SPLASH_MS]
#include "app/Startup.h"
#include "app/TfrmAcesso.h"
#include "common/AppContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Notes the moment the login window is shown, then closes it: the start-up ends there.
class LoginWatcher : public QObject
{
public:
    qint64 shownAtMs = -1;
    double cpuAtShow = 0;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && shownAtMs < 0)
            if (auto* login = qobject_cast<TfrmAcesso*>(object)) {
                shownAtMs = clock.elapsed();
                cpuAtShow = CpuSeconds();
                QTimer::singleShot(0, login, [login] { login->done(QDialog::Rejected); });
            }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("REP_ECHO_URLS", ""); // no public-address lookups on the network
    qputenv("REP_ONLINE", "0");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "uso: startup_bench PASTA_DO_PROGRAMA [EXECUCOES] [PAUSA_MS]\n");
        return 2;
    }
    const int runs = args.value(2, QStringLiteral("5")).toInt();
    const int splashMs = args.value(3, QStringLiteral("1500")).toInt();
    std::vector<double> walls, cpus;
    for (int run = 0; run < runs; ++run) {
        App() = AppContext();
        StartupOptions options;
        options.arguments =
            QStringList{QStringLiteral("representante"), QStringLiteral("--app-dir"), args[1]};
        options.executableDir = args[1];
        options.guardName = QStringLiteral("startup-bench-%1").arg(QCoreApplication::applicationPid());
        options.splashWaitMs = splashMs;
        options.launch = [](const QString&, const QStringList&) { return true; };
        LoginWatcher watcher;
        app.installEventFilter(&watcher);
        const double cpuStart = CpuSeconds();
        watcher.clock.start();
        {
            ProgramSession session(options);
            session.StartApplication();
        }
        app.removeEventFilter(&watcher);
        if (watcher.shownAtMs < 0) {
            std::fprintf(stderr, "a janela de acesso não apareceu (veja o registro do programa em %s)\n",
                         qUtf8Printable(args[1]));
            return 1;
        }
        walls.push_back(watcher.shownAtMs / 1000.0);
        cpus.push_back(watcher.cpuAtShow - cpuStart);
        std::printf("execução %d: janela de acesso em %.3f s (%.3f s além da pausa), CPU %.3f s\n", run + 1,
                    walls.back(), walls.back() - splashMs / 1000.0, cpus.back());
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    std::printf("mediana: %.3f s até a janela de acesso, %.3f s além da pausa de %d ms, CPU %.3f s\n",
                walls[walls.size() / 2], walls[walls.size() / 2] - splashMs / 1000.0, splashMs,
                cpus[cpus.size() / 2]);
    return 0;
}
