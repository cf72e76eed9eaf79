#pragma once

// Timing of the plain benchmarks: wall and process CPU time of each run, summed up as the
// median, the 90th percentile and the extremes.
//
//   Times adds;
//   for (...) { const Stopwatch watch; work(); adds.add(watch); }
//   PrintTimes("add a line", adds);

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

// Wall time and the process's CPU time of one operation, in milliseconds. On a busy machine the
// wall time includes waiting for the processor and the disk; the work of another process (the
// reference server) is in the wall time only.
class Stopwatch
{
public:
    Stopwatch()
    {
        m_wall.start();
        m_cpu = cpuNow();
    }
    double wallMs() const { return double(m_wall.nsecsElapsed()) / 1e6; }
    double cpuMs() const { return (cpuNow() - m_cpu) * 1e3; }

private:
    static double cpuNow()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    QElapsedTimer m_wall;
    double m_cpu;
};

struct Times
{
    std::vector<double> wall, cpu;
    void add(const Stopwatch& w)
    {
        wall.push_back(w.wallMs());
        cpu.push_back(w.cpuMs());
    }
};

struct TimeStats
{
    double median = 0, p90 = 0, min = 0, max = 0;
};

inline TimeStats Summarise(std::vector<double> ms)
{
    TimeStats s;
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    s.median = ms[ms.size() / 2];
    s.p90 = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
    s.min = ms.front();
    s.max = ms.back();
    return s;
}

inline void PrintTimes(const char* what, const Times& times)
{
    const TimeStats w = Summarise(times.wall);
    const TimeStats c = Summarise(times.cpu);
    std::printf("%s (%zu runs)\n  wall: median %8.2f ms  p90 %8.2f ms  min %8.2f ms  max %8.2f ms\n"
                "  cpu:  median %8.2f ms  p90 %8.2f ms  min %8.2f ms  max %8.2f ms\n",
                what, times.wall.size(), w.median, w.p90, w.min, w.max, c.median, c.p90, c.min, c.max);
}
