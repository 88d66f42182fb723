// Archive reading through the reader thread against a plain sequential read of the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "Code/streaming/ArchiveReader.h"
#include "bench/BenchRatio.h"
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

// 64 runs of 128 KB through the reader thread, two requests in flight, against a plain sequential read() of the same
// bytes (both from the page cache after the first pass). "throughput" is the reader's speed over read()'s.
void BM_ArchiveReaderTwoChannels(benchmark::State& state)
{
    Fixture& f = Shared();
    CArchiveReader::Init(2);
    const int64_t base = CArchiveReader::OpenArchive("BENCH.IMG");
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(kSectorsPerFile * 2048),
                                       std::vector<uint8_t>(kSectorsPerFile * 2048)};
    std::vector<uint8_t> plain(kSectorsPerFile * 2048);
    bench::AgainstBaseline(
        state, kFiles,
        [&] {
            for (uint32_t i = 0; i < kFiles; ++i) {
                const int32_t c = static_cast<int32_t>(i & 1);
                CArchiveReader::Sync(c);
                CArchiveReader::Read(c, buffers[c].data(), static_cast<uint32_t>(base) + f.writer.SectorOf(i),
                                     kSectorsPerFile);
            }
            CArchiveReader::SyncAll();
            benchmark::DoNotOptimize(buffers[0].data());
        },
        [&] {
            const int fd = open(f.path.c_str(), O_RDONLY);
            lseek(fd, off_t(f.writer.SectorOf(0)) * 2048, SEEK_SET);
            for (uint32_t i = 0; i < kFiles; ++i)
                benchmark::DoNotOptimize(read(fd, plain.data(), plain.size()));
            close(fd);
        });
    state.counters["throughput"] = 1.0 / state.counters["ratio"];
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kSectorsPerFile * 2048);
    CArchiveReader::Shutdown();
    CArchiveReader::CloseAllArchives();
}
BENCHMARK(BM_ArchiveReaderTwoChannels)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same pattern with one sector per request, so that the reading is negligible: what is left is the cost of handing
// a request to the reader thread and its completion back ("ns/item" less "baseline ns/item").
void BM_ArchiveReaderHandOff(benchmark::State& state)
{
    Fixture& f = Shared();
    CArchiveReader::Init(2);
    const int64_t base = CArchiveReader::OpenArchive("BENCH.IMG");
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(2048), std::vector<uint8_t>(2048)};
    std::vector<uint8_t> plain(2048);
    bench::AgainstBaseline(
        state, kFiles,
        [&] {
            for (uint32_t i = 0; i < kFiles; ++i) {
                const int32_t c = static_cast<int32_t>(i & 1);
                CArchiveReader::Sync(c);
                CArchiveReader::Read(c, buffers[c].data(), static_cast<uint32_t>(base) + f.writer.SectorOf(i), 1);
            }
            CArchiveReader::SyncAll();
            benchmark::DoNotOptimize(buffers[0].data());
        },
        [&] {
            const int fd = open(f.path.c_str(), O_RDONLY);
            for (uint32_t i = 0; i < kFiles; ++i)
                benchmark::DoNotOptimize(pread(fd, plain.data(), plain.size(), off_t(f.writer.SectorOf(i)) * 2048));
            close(fd);
        });
    CArchiveReader::Shutdown();
    CArchiveReader::CloseAllArchives();
}
BENCHMARK(BM_ArchiveReaderHandOff)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
