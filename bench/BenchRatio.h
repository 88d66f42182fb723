#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

// Runs a subject and its baseline alternately in one benchmark loop, so that both see the same load on a shared
// machine. Register the benchmark with ->UseManualTime(): the subject's time is the iteration time. The counters give
// the median time per item of each and the ratio of the medians. Each call of a callable should do a batch of work
// (microseconds at least) so that the clock's resolution does not matter.
namespace bench {

inline double Median(std::vector<double>& v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

template <class F>
double SecondsOf(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// `untimed` runs after each subject batch, outside both clocks.
template <class Subject, class Baseline, class Untimed>
void AgainstBaseline(benchmark::State& state, int64_t itemsPerBatch, Subject&& subject, Baseline&& baseline,
                     Untimed&& untimed)
{
    std::vector<double> subjectTimes, baselineTimes;
    for (auto _ : state) {
        baselineTimes.push_back(SecondsOf(baseline));
        const double s = SecondsOf(subject);
        untimed();
        subjectTimes.push_back(s);
        state.SetIterationTime(s);
    }
    const double s = Median(subjectTimes), b = Median(baselineTimes);
    const double items = static_cast<double>(itemsPerBatch);
    state.counters["ns/item"] = s * 1e9 / items;
    state.counters["baseline ns/item"] = b * 1e9 / items;
    state.counters["ratio"] = b > 0.0 ? s / b : 0.0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * itemsPerBatch);
}

template <class Subject, class Baseline>
void AgainstBaseline(benchmark::State& state, int64_t itemsPerBatch, Subject&& subject, Baseline&& baseline)
{
    AgainstBaseline(state, itemsPerBatch, subject, baseline, [] {});
}

} // namespace bench
