#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "online/QxHttp.h"

// The long poll's stream cut into its JSON objects as the bytes arrive. The stream is 1 MiB of presence messages fed
// in chunks of the size a socket read gives; the second is the same amount in objects just under the message cap,
// each held across many chunks and scanned once. The baseline copies the same chunks into a string, as the reply buffer
// does before any splitting.
namespace {

constexpr size_t kStreamBytes = 1 << 20;

std::string Messages()
{
    std::string stream;
    int32_t n = 0;
    while (stream.size() < kStreamBytes) {
        stream += "{\"type\":\"presence\",\"id\":" + std::to_string(n) +
                  ",\"name\":\"crew \\\"north\\\" {7}\",\"members\":[{\"a\":1},{\"b\":[2,3]}],\"online\":true}\r\n";
        ++n;
    }
    return stream;
}

std::string LargeObjects()
{
    std::string stream;
    while (stream.size() < kStreamBytes) {
        std::string object = "{\"list\":[";
        while (object.size() < kHttpMaxMessageBytes - 64)
            object += "{\"k\":\"value with } and { inside\"},";
        stream += object + "{}]}";
    }
    return stream;
}

void Split(benchmark::State& state, const std::string& stream)
{
    const size_t chunk = size_t(state.range(0));
    size_t messages = 0;
    std::string copy;
    copy.reserve(stream.size());
    bench::AgainstBaseline(
        state, int64_t(stream.size()),
        [&] {
            HttpMessageSplitter splitter;
            for (size_t at = 0; at < stream.size(); at += chunk)
                splitter.Feed(stream.data() + at, std::min(chunk, stream.size() - at),
                              [&](const std::string& m) { messages += m.size() > 0 ? 1 : 0; });
            benchmark::DoNotOptimize(messages);
        },
        [&] {
            copy.clear();
            for (size_t at = 0; at < stream.size(); at += chunk)
                copy.append(stream.data() + at, std::min(chunk, stream.size() - at));
            benchmark::DoNotOptimize(copy.data());
        });
    if (messages == 0)
        state.SkipWithError("no message came out of the stream");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}

} // namespace

static void BM_SplitMessageStream(benchmark::State& state)
{
    Split(state, Messages());
}
BENCHMARK(BM_SplitMessageStream)->Arg(1460)->Arg(16384)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_SplitLargeObjects(benchmark::State& state)
{
    Split(state, LargeObjects());
}
BENCHMARK(BM_SplitLargeObjects)->Arg(1460)->Arg(16384)->UseManualTime()->Unit(benchmark::kMillisecond);
