/*
 * Times opening a 20000-line data file, reading it to the end through the clean-line reader and
 * closing it, reported as bytes per second.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "OS/OsFile.h"
#include "testkit/TempFolders.h"

// Data-file parsers read every line of the level's data files through the clean-line reader.
static void BM_NextCleanLine(benchmark::State& state)
{
    testkit::TempFolders folders;
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "1234, lae2_roads01, lae2_roads01_lod, 2000.5, -300.25, 12.0, 0, 0, 0, 1\r\n";
    folders.WriteData("maps/test.ipl", text);
    folders.Install();
    OsBundleIndexReset();
    for (auto _ : state) {
        // The file was written as maps/test.ipl, so this open also depends on capitals and
        // backslashes in the name being resolved.
        OsFile* f = CFileAccess::Open("MAPS\\TEST.IPL", "rb");
        int lines = 0;
        while (CDataFileLoader::NextCleanLine(f))
            ++lines;
        CFileAccess::Close(f);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    OsBundleIndexReset();
}
BENCHMARK(BM_NextCleanLine)->Unit(benchmark::kMillisecond);
