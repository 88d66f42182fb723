// Save games: a full-size save written and its byte sum checked, against the same bytes written and read back
// through the file layer in one call each; and the slot scan over nine saved slots.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/FileAccess.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "testkit/TempFolders.h"

namespace {

using S = CSerialStream;

// Stand-in owners of blocks 2 to 28: each writes a block of this many bytes.
constexpr int32_t kBlockBytes = 8000;
std::vector<uint8_t> g_block(kBlockBytes, 0x5a);

bool WriteBlock() { return S::Write(g_block.data(), kBlockBytes); }

// A full script space, a mission thread (so both mission spaces go with the save) and the stand-in blocks.
void FullGame()
{
    CScriptEngine::Init();
    CScriptEngine::mainSize = kScriptSpaceSize;
    for (int32_t i = 0; i < kScriptSpaceSize; ++i)
        ScriptSpace[i] = static_cast<uint8_t>(i * 7);
    if (CScriptThread* mission = CScriptEngine::StartThreadInSlot(ScriptSpace + kMissionAreaOffset, 1)) {
        mission->isMission = 1;
        mission->baseIp = ScriptSpace + kMissionAreaOffset;
    }
    for (int32_t block = 2; block < CSaveGame::kBlockCount; ++block)
        CSaveGame::blockWriters[block] = WriteBlock;
}

void BM_SaveAndCheckAgainstOneWriteAndRead(benchmark::State& state)
{
    testkit::TempFolders folders;
    folders.Install();
    FullGame();
    CSaveGame::SetSaveFileName(0);
    CFileAccess::UseUserDirectory();
    if (!CSaveGame::Save()) {
        state.SkipWithError("the save failed");
        return;
    }
    const std::vector<uint8_t> bytes = testkit::ReadFile(folders.UserFolder() + "/VRXQZsf1.b");
    std::vector<uint8_t> back(bytes.size());
    const int32_t size = static_cast<int32_t>(bytes.size());
    bool ok = true;
    bench::AgainstBaseline(
        state, 1,
        [&] {
            CFileAccess::UseUserDirectory();
            ok = CSaveGame::Save() && CSaveGame::VerifyFile(0, "VRXQZsf1.b") && ok;
        },
        [&] {
            CFileAccess::UseUserDirectory();
            if (OsFile* out = CFileAccess::Open("plain.b", "wb")) {
                CFileAccess::WriteBytes(out, bytes.data(), size);
                CFileAccess::Close(out);
            }
            CFileAccess::UseUserDirectory();
            if (OsFile* in = CFileAccess::Open("plain.b", "rb")) {
                CFileAccess::ReadBytes(in, back.data(), size);
                CFileAccess::Close(in);
            }
        },
        [] {});
    CFileAccess::SelectDataFolder("");
    if (!ok)
        state.SkipWithError("a save or check failed");
    state.counters["file bytes"] = static_cast<double>(bytes.size());
    CScriptEngine::Init();
    CScriptEngine::mainSize = 0;
}
BENCHMARK(BM_SaveAndCheckAgainstOneWriteAndRead)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScanNineSlots(benchmark::State& state)
{
    testkit::TempFolders folders;
    folders.Install();
    FullGame();
    for (int32_t slot = 0; slot < CSaveGame::kScanSlots; ++slot)
        if (CSaveGame::SaveToSlot(slot, true) != 0) {
            state.SkipWithError("a save failed");
            return;
        }
    for (auto _ : state) {
        CSaveGame::ScanSlots();
        benchmark::DoNotOptimize(CSaveGame::slotStatus[0]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * CSaveGame::kScanSlots);
    CScriptEngine::Init();
    CScriptEngine::mainSize = 0;
}
BENCHMARK(BM_ScanNineSlots)->Unit(benchmark::kMillisecond);

} // namespace
