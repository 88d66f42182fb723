// Archive reading through the reader thread against a plain sequential read of the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Code/streaming/ArchiveReader.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/TempFolders.h"

namespace {

constexpr uint32_t kFiles = 64;
constexpr uint32_t kSectorsPerFile = 64; // 128 KB runs, 8 MB in all

struct Fixture {
    testkit::TempFolders folders;
    std::string path;
    testkit::ArchiveWriter writer;
    Fixture()
    {
        for (uint32_t i = 0; i < kFiles; ++i)
            writer.AddPattern("f" + std::to_string(i) + ".dat", kSectorsPerFile, static_cast<uint8_t>(i));
        path = folders.WriteData("BENCH.IMG", writer.Build());
        folders.Install();
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_ArchiveReaderTwoChannels(benchmark::State& state)
{
    Fixture& f = Shared();
    CArchiveReader::Init(2);
    const int64_t base = CArchiveReader::OpenArchive("BENCH.IMG");
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(kSectorsPerFile * 2048),
                                       std::vector<uint8_t>(kSectorsPerFile * 2048)};
    for (auto _ : state) {
        for (uint32_t i = 0; i < kFiles; ++i) {
            const int32_t c = static_cast<int32_t>(i & 1);
            CArchiveReader::Sync(c);
            CArchiveReader::Read(c, buffers[c].data(), static_cast<uint32_t>(base) + f.writer.SectorOf(i),
                                 kSectorsPerFile);
        }
        CArchiveReader::SyncAll();
        benchmark::DoNotOptimize(buffers[0].data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kSectorsPerFile * 2048);
    CArchiveReader::Shutdown();
    CArchiveReader::CloseAllArchives();
}
BENCHMARK(BM_ArchiveReaderTwoChannels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainSequentialRead(benchmark::State& state)
{
    Fixture& f = Shared();
    std::vector<uint8_t> buffer(kSectorsPerFile * 2048);
    for (auto _ : state) {
        std::FILE* file = std::fopen(f.path.c_str(), "rb");
        std::fseek(file, long(f.writer.SectorOf(0)) * 2048, SEEK_SET);
        for (uint32_t i = 0; i < kFiles; ++i)
            benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
        std::fclose(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kSectorsPerFile * 2048);
}
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
