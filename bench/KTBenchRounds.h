#pragma once
// Timing a path of the program against the plain tool or plain SQLite doing the same work, in
// alternated rounds within one benchmark (ours, plain, ours, plain...), so that a busy machine
// slows both alike: the counters give the median time of each side and the median of the
// per-round ratios.

#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <string>
#include <vector>

struct KTBenchRounds {
    double oursMs = 0;
    double plainMs = 0;
    double ratio = 0;

    static double median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    // Runs `rounds` rounds of ours then plain; `prepare`, when given, runs before each side
    // (untimed). Sets the counters ours_ms, plain_ms and ratio of the state.
    static KTBenchRounds run(benchmark::State& state, int rounds, const std::function<void()>& ours,
                             const std::function<void()>& plain, const std::function<void()>& prepare = {})
    {
        std::vector<double> a, b, r;
        QElapsedTimer t;
        for (int i = 0; i < rounds; ++i) {
            if (prepare)
                prepare();
            t.start();
            ours();
            const double x = t.nsecsElapsed() / 1e6;
            if (prepare)
                prepare();
            t.start();
            plain();
            const double y = t.nsecsElapsed() / 1e6;
            a.push_back(x);
            b.push_back(y);
            r.push_back(y > 0 ? x / y : 0);
        }
        KTBenchRounds out{median(a), median(b), median(r)};
        state.counters["ours_ms"] = out.oursMs;
        state.counters["plain_ms"] = out.plainMs;
        state.counters["ratio"] = out.ratio;
        return out;
    }
};
