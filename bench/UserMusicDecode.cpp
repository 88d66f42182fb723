// User-music decoding: stereo frames pulled from a playlist track, the way the user-music station pulls them.
#include <benchmark/benchmark.h>

#include <vector>

#include "Code/Core/GameRandom.h"
#include "OS/OsUserMusic.h"
#include "testkit/MpegAudioWriter.h"
#include "testkit/TempFolders.h"

namespace {

void BM_UserMusicReadPcm(benchmark::State& state)
{
    testkit::TempFolders folders;
    folders.WriteUser("Music/VRXQZ/tone.mp3", testkit::ToneLayer1Frames(2000));   // about 17 seconds
    folders.Install();
    OsUserMusicReset();
    GameRandomSeed(1);
    OsUserMusicSetPlaylist("VRXQZ");
    OsUserMusicPlay();
    std::vector<int16_t> pcm(2 * 1024);
    int64_t frames = 0;
    for (auto _ : state) {
        frames += OsUserMusicReadPcm(pcm.data(), 1024);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    OsUserMusicReset();
}
BENCHMARK(BM_UserMusicReadPcm);

} // namespace
