#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/render/GameAlloc.h"
#include "Code/render/TextureDatabase.h"
#include "OS/OsFile.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"

// Texture name lookups (every model and sprite texture goes through them) and the file side of full-image streaming:
// pack record reads with RLE decoding, measured in texels per second against the streaming rates of 225,280 (low-end),
// 512,000 and 768,000 texels per second.

static void BM_TexDbFindEntry(benchmark::State& state)
{
    TextureDatabase db("bench");
    std::string text = "cat=0 name=all defaultformat=1\n";
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; i++)
        text += "texture_" + std::to_string(i) + "\n";
    text += "alias affiliate=texture_7\n";
    db.ParseDescription(text.data(), text.size());
    db.BuildIndex();
    std::vector<std::string> names;
    for (int i = 0; i < 64; i++)
        names.push_back("texture_" + std::to_string((i * 7919) % count));
    names.push_back("alias");
    names.push_back("missing_name");
    for (auto _ : state)
        for (const std::string& n : names) {
            bool sibling = false;
            benchmark::DoNotOptimize(db.FindEntry(n.c_str(), &sibling));
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_TexDbFindEntry)->Arg(500)->Arg(5000);

static void BM_TexDbRleDecode(benchmark::State& state)
{
    const uint16_t side = static_cast<uint16_t>(state.range(0));
    testkit::TexDbImage image = testkit::TexDbRgbaImage(side, side, true, 3);
    // Half flat colour (runs), half noise (literal units), as a streamed image would have.
    for (size_t i = 0; i < image.data.size() / 2; i++)
        image.data[i] = static_cast<uint8_t>((i % 4) * 60);
    const std::vector<uint8_t> encoded = testkit::TexDbRleEncode(image.data, 4, 0xA5);
    std::vector<uint8_t> out(image.data.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(TexDbDecodeRle(encoded.data(), encoded.size(), 0xA5, 4, out.data(), out.size()));
    state.counters["texels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * side * side,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TexDbRleDecode)->Arg(256)->Arg(1024);

// Thumbnail parsing of a whole database: what a database load costs before its first frame.
static void BM_TexDbParseThumbnails(benchmark::State& state)
{
    TextureDatabase db("bench");
    std::string text;
    std::vector<uint8_t> file;
    for (int i = 0; i < 1000; i++) {
        text += "t" + std::to_string(i) + " format=1 streammode=0\n";
        const std::vector<uint8_t> r = testkit::TexDbRecord(testkit::TexDbRgbaImage(16, 16, true, static_cast<uint8_t>(i)),
                                                            i % 2 ? 0x77 : 0);
        file.insert(file.end(), r.begin(), r.end());
    }
    db.ParseDescription(text.data(), text.size());
    for (auto _ : state) {
        auto* buffer = static_cast<uint8_t*>(GameMalloc(file.size()));
        memcpy(buffer, file.data(), file.size());
        benchmark::DoNotOptimize(db.ParseThumbnails(TEXDB_FORMAT_DXT, buffer, static_cast<uint32_t>(file.size())));
        db.FreeImages();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 1000));
}
BENCHMARK(BM_TexDbParseThumbnails);

// Full-image streaming from a pack on disk: seek, record head, payload read and RLE decode per entry.
static void BM_TexDbPackStreaming(benchmark::State& state)
{
    testkit::TempFolders folders;
    folders.Install();
    OsBundleIndexReset();
    testkit::TexDbWriter w(folders.DataFolder(), "stream");
    for (int i = 0; i < 32; i++)
        w.Texture("t" + std::to_string(i), "format=1 streammode=0", testkit::TexDbRgbaImage(2, 2, false, 1),
                  testkit::TexDbRgbaImage(128, 128, true, static_cast<uint8_t>(i)));
    w.Write(TEXDB_FORMAT_DXT, 0x55);
    TextureDatabase db("stream");
    db.ReadDescription();
    db.ReadThumbnails(TEXDB_FORMAT_DXT);
    db.OpenPack(TEXDB_FORMAT_DXT);
    int64_t texels = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < db.entries.size(); i++) {
            TextureDatabaseImage image;
            uint8_t* buffer = nullptr;
            benchmark::DoNotOptimize(db.ReadPackImage(static_cast<int32_t>(i), image, buffer));
            GameFree(buffer);
            texels += 128 * 128;
        }
    }
    state.counters["texels/s"] = benchmark::Counter(static_cast<double>(texels), benchmark::Counter::kIsRate);
    OsBundleIndexReset();
}
BENCHMARK(BM_TexDbPackStreaming);
