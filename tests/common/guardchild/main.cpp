// Second process for the single-instance tests: common_guard_child NAME [HOLD_MS]
// Exits 0 when it got the guard, 3 when another process holds it; keeps it for HOLD_MS.
#include "common/Platform.h"

#include <QString>
#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: common_guard_child NAME [HOLD_MS]\n");
        return 2;
    }
    SingleInstanceGuard guard(QString::fromLocal8Bit(argv[1]));
    std::printf("%s\n", guard.alreadyRunning() ? "running" : "acquired");
    std::fflush(stdout);
    if (argc > 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return guard.alreadyRunning() ? 3 : 0;
}
