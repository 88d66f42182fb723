#include <gtest/gtest.h>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/frontend/SimpleVariables.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedSpawner.h"
#include "Code/streaming/ModelGroups.h"
#include "OS/AppEngineHooks.h"
#include "OS/OsFile.h"
#include "OS/OsFileFaults.h"
#include "OS/OsLog.h"
#include "testkit/FileFaults.h"
#include "testkit/KtfWriter.h"
#include "testkit/SaveFileWriter.h"
#include "testkit/TempFolders.h"

namespace {

using S = CSerialStream;
namespace sf = testkit::savefile;

// Fake owners of blocks 1 to 28: each writes its values and reads the same sizes back, noting the order and
// whether the bytes came back unchanged.
struct Fakes {
    inline static std::vector<sf::Block> blocks;
    inline static std::vector<int32_t> readOrder;
    inline static std::vector<int32_t> mismatched;
    inline static int32_t failWriteAt = -1;
    inline static int32_t failReadAt = -1;
    // The block whose reader first cuts the save file down to one piece, as if the rest could not be read.
    inline static int32_t shrinkAt = -1;
    inline static std::string shrinkPath;
};

template <int32_t B>
bool FakeWrite()
{
    if (B == Fakes::failWriteAt)
        return false;
    for (const sf::Value& v : Fakes::blocks[B])
        if (!S::Write(v.data(), static_cast<int32_t>(v.size())))
            return false;
    return true;
}

template <int32_t B>
bool FakeRead()
{
    Fakes::readOrder.push_back(B);
    if (B == Fakes::shrinkAt)
        std::filesystem::resize_file(Fakes::shrinkPath, 65000);
    for (const sf::Value& v : Fakes::blocks[B]) {
        sf::Value got(v.size());
        if (!S::Read(got.data(), static_cast<int32_t>(got.size()))) {
            S::failed = true;
            return false;
        }
        if (got != v)
            Fakes::mismatched.push_back(B);
    }
    if (B == Fakes::failReadAt) {
        S::failed = true;
        return false;
    }
    return true;
}

template <size_t... I>
void InstallFakes(std::index_sequence<I...>)
{
    ((CSaveGame::blockWriters[I + 1] = &FakeWrite<static_cast<int32_t>(I + 1)>), ...);
    ((CSaveGame::blockReaders[I + 1] = &FakeRead<static_cast<int32_t>(I + 1)>), ...);
}

sf::Value Pattern(size_t size, uint32_t seed)
{
    sf::Value bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 31 + seed * 7) ^ (i >> 8));
    return bytes;
}

std::vector<int32_t> Range(int32_t first, int32_t last)
{
    std::vector<int32_t> out;
    for (int32_t i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

std::vector<std::string>* g_log = nullptr;
void CaptureLog(const char* text, void*) { g_log->push_back(text); }

std::u16string Title(int32_t slot)
{
    std::u16string out;
    for (const uint16_t* t = CSaveGame::slotTitle[slot]; *t; ++t)
        out.push_back(static_cast<char16_t>(*t));
    return out;
}

class SaveGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        CFileAccess::SelectDataFolder("");
        std::memcpy(writers, CSaveGame::blockWriters, sizeof writers);
        std::memcpy(readers, CSaveGame::blockReaders, sizeof readers);
        InstallFakes(std::make_index_sequence<CSaveGame::kBlockCount - 1>());
        Fakes::blocks.assign(CSaveGame::kBlockCount, {});
        for (int32_t b = 1; b < CSaveGame::kBlockCount; ++b)
            if (b != 7 && b != 13 && b != 14)
                Fakes::blocks[b] = {Pattern(4, b), Pattern(static_cast<size_t>(b * 3), b + 100)};
        Fakes::readOrder.clear();
        Fakes::mismatched.clear();
        Fakes::failWriteAt = Fakes::failReadAt = Fakes::shrinkAt = -1;
        for (CRememberedBrief& entry : CScreenMessages::rememberedBriefs)
            entry = {};
        CStatTracker::lastMissionPassed[0] = 0;
        S::syncFlag = false;
        S::failed = false;
        S::saveErrorCode = 0;
        log.clear();
        g_log = &log;
        OsLogSetSink(CaptureLog, nullptr);
    }
    void TearDown() override
    {
        OsLogSetSink(nullptr, nullptr);
        g_log = nullptr;
        std::memcpy(CSaveGame::blockWriters, writers, sizeof writers);
        std::memcpy(CSaveGame::blockReaders, readers, sizeof readers);
        S::CloseFile();
        S::FreeBuffer();
        S::syncFlag = false;
        S::failed = false;
        S::saveErrorCode = 0;
        CTextTable::Unload(false);
        CFileAccess::SelectDataFolder("");
        OsBundleIndexReset();
        std::memset(AppGetAccountId(), 0, kAppAccountIdSize);
        CPedSpawner::zoneRecord = nullptr;
        CPedSpawner::zoneType = -1;
        CModelGroups::gangMask = CModelGroups::gangCarMask = 0;
    }

    // The file the fakes' blocks make with the running game's record.
    sf::File Expected(int32_t lastBlock = CSaveGame::kBlockCount - 1) const
    {
        sf::File file;
        CSimpleVariablesRecord record;
        CSaveGame::CollectSimpleVariables(&record);
        file.record.assign(record.bytes, record.bytes + CSimpleVariablesRecord::kSize);
        file.blocks.assign(Fakes::blocks.begin() + 1, Fakes::blocks.begin() + 1 + lastBlock);
        return file;
    }
    std::string UserPath(const std::string& name) const { return folders.UserFolder() + "/" + name; }
    std::vector<uint8_t> SlotBytes(int32_t slot) const
    {
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(slot, name);
        return testkit::ReadFile(UserPath(name));
    }
    void WriteSlot(int32_t slot, const std::vector<uint8_t>& bytes) const
    {
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(slot, name);
        folders.WriteUser(name, bytes);
    }
    // Checks the slot (which names the load file) and loads it.
    bool LoadSlot(int32_t slot, bool* rejected)
    {
        Fakes::readOrder.clear();
        Fakes::mismatched.clear();
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(slot, name);
        std::snprintf(CSaveGame::loadFileName, sizeof CSaveGame::loadFileName, "%s", name);
        return CSaveGame::Load(rejected);
    }
    // The line, or the line followed by where it happened: " (block <n>; <slot and file>)".
    bool Logged(const std::string& line) const
    {
        for (const std::string& l : log)
            if (l == line || l.rfind(line + " (block ", 0) == 0)
                return true;
        return false;
    }

    testkit::TempFolders folders;
    CSaveGame::BlockFunction writers[CSaveGame::kBlockCount] = {};
    CSaveGame::BlockFunction readers[CSaveGame::kBlockCount] = {};
    std::vector<std::string> log;
};

// A saved game is exactly the format: markers, record, the blocks' values, briefs, padding and sum; it checks and
// loads back block by block, and the load leaves no file open and the sync flag as it was.
TEST_F(SaveGameTest, ASaveIsTheFormatAndLoadsBackInOrder)
{
    Fakes::blocks[1].push_back(Pattern(70000, 1));   // more than one piece
    ASSERT_EQ(CSaveGame::SaveToSlot(0, true), 0);
    const std::vector<uint8_t> bytes = SlotBytes(0);
    EXPECT_EQ(bytes, Expected().Bytes());
    EXPECT_FALSE(testkit::FileExists(UserPath("VRXQZsf1.b.tmp")));

    ASSERT_TRUE(CSaveGame::CheckSlot(0, false));
    EXPECT_STREQ(CSaveGame::loadFileName, "VRXQZsf1.b");
    // Gang 2 lives where the population looks, for its update after the load.
    CZoneInfo* zone = CZoneMap::GetZoneInfoAt(CPlayerRecord::GetFocusPosition(CPlayerRecord::currentPlayer), nullptr);
    const CZoneInfo before = *zone;
    zone->values[2] = 25;
    CPedSpawner::zoneRecord = nullptr;
    CPedSpawner::timeSlot = -1;
    CSaveGame::worldReady[0] = CSaveGame::worldReady[1] = 0;
    // A gang-war zone list of the game left behind; a save game keeps none.
    CGangWarManager::allowedZones[0] = 0;
    CGangWarManager::allowedZoneCount = 1;
    bool rejected = true;
    ASSERT_TRUE(CSaveGame::Load(&rejected));
    EXPECT_FALSE(rejected);
    EXPECT_EQ(CGangWarManager::allowedZoneCount, 0);
    EXPECT_EQ(Fakes::readOrder, Range(1, 28));
    EXPECT_TRUE(Fakes::mismatched.empty());
    EXPECT_EQ(CSaveGame::loadVersion, 4);
    EXPECT_EQ(CSaveGame::loadState, 0);
    EXPECT_EQ(S::file, nullptr);
    EXPECT_FALSE(S::syncFlag);
    // The world is ready, the population works for the loaded hour and the zone's gang models are asked for.
    EXPECT_EQ(CSaveGame::worldReady[0], 1);
    EXPECT_EQ(CSaveGame::worldReady[1], 1);
    EXPECT_EQ(CPedSpawner::timeSlot, CTimeOfDay::hours / 2);
    EXPECT_EQ(CPedSpawner::zoneRecord, zone);
    EXPECT_EQ(CModelGroups::gangMask, 1u << 2);
    *zone = before;
    // The loaded game starts covered and held black; the hold ends in a fade in, whatever the script does.
    EXPECT_TRUE(CGameCamera::fading);
    EXPECT_EQ(CGameCamera::fadeDirection, 0);
    EXPECT_EQ(CGameApp::fadeStartRequested, 1);
    EXPECT_EQ(CGameApp::fadeHoldActive, 1);
    EXPECT_EQ(CGameApp::fadeHoldTimeMs, CGameApp::kLoadFadeHoldMs);
    CGameApp::fadeStartRequested = CGameApp::fadeHoldActive = 0;
    CGameCamera::fading = false;
}

// The last piece: data ending short of the sum's room are padded to 64996 bytes and the sum ends that piece; data
// that leave no room pad their piece to 65000 and the sum stands alone in a 4-byte piece.
TEST_F(SaveGameTest, TheLastPieceIsPaddedAroundTheByteSum)
{
    struct Case {
        size_t dataInLastPiece;
        size_t fileSize;
    } cases[] = {{64990, 130000}, {64996, 130000}, {64998, 130004}, {65000, 130004}, {1, 130000}};
    Fakes::blocks[1].push_back({});
    const size_t base = Expected().Data().size();
    for (const Case& c : cases) {
        Fakes::blocks[1].back() = Pattern(65000 + c.dataInLastPiece - base, static_cast<uint32_t>(c.fileSize));
        ASSERT_EQ(Expected().Data().size() % 65000, c.dataInLastPiece % 65000);
        ASSERT_EQ(CSaveGame::SaveToSlot(1, true), 0);
        const std::vector<uint8_t> bytes = SlotBytes(1);
        EXPECT_EQ(bytes.size(), c.fileSize) << c.dataInLastPiece;
        EXPECT_EQ(bytes, Expected().Bytes()) << c.dataInLastPiece;
        uint32_t stored = 0;
        std::memcpy(&stored, bytes.data() + bytes.size() - 4, 4);
        EXPECT_EQ(stored, sf::ByteSum(bytes.data(), bytes.size() - 4));
        EXPECT_TRUE(CSaveGame::CheckSlot(1, false)) << c.dataInLastPiece;
        bool rejected = false;
        EXPECT_TRUE(LoadSlot(1, &rejected)) << c.dataInLastPiece;
        EXPECT_TRUE(Fakes::mismatched.empty());
    }
}

// One flipped byte anywhere (marker, record, block data in either piece, padding, the sum) fails the check, as do
// files too short to hold a piece; a failed check reports code 7.
TEST_F(SaveGameTest, TheCheckRefusesDamagedAndShortFiles)
{
    Fakes::blocks[1].push_back(Pattern(70000, 3));
    ASSERT_EQ(CSaveGame::SaveToSlot(2, true), 0);
    const std::vector<uint8_t> good = SlotBytes(2);
    ASSERT_EQ(good.size(), 130000u);
    for (size_t at : {size_t{0}, size_t{4}, size_t{5}, size_t{300}, size_t{64999}, size_t{65000}, size_t{80000},
                      good.size() - 100, good.size() - 4, good.size() - 1}) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0x5a;
        WriteSlot(2, bad);
        EXPECT_FALSE(CSaveGame::CheckSlot(2, false)) << at;
        EXPECT_EQ(S::saveErrorCode, S::kErrorCheck);
        EXPECT_EQ(S::file, nullptr);
    }
    for (size_t size : {size_t{0}, size_t{3}, size_t{6}}) {
        WriteSlot(2, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_FALSE(CSaveGame::VerifyFile(2, "VRXQZsf3.b")) << size;
    }
    // Four bytes that are their own sum of nothing: only a zero word passes.
    WriteSlot(2, {0, 0, 0, 0});
    EXPECT_TRUE(CSaveGame::VerifyFile(2, "VRXQZsf3.b"));
    WriteSlot(2, good);
    EXPECT_TRUE(CSaveGame::CheckSlot(2, false));
    EXPECT_FALSE(CSaveGame::CheckSlot(5, false));   // no file
    EXPECT_EQ(S::saveErrorCode, S::kErrorCheck);
}

// The version words are the CRC-32 of "VRXQZ<n>" without the final inversion; every save carries version 4.
TEST_F(SaveGameTest, VersionWordsAndTheirDecoding)
{
    for (int32_t n = 0; n <= 4; ++n) {
        const std::string text = "VRXQZ" + std::to_string(n);
        const uint32_t zlibCrc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
        EXPECT_EQ(CSaveGame::VersionWord(n), ~zlibCrc) << n;
        EXPECT_EQ(sf::VersionWord(n), ~zlibCrc) << n;
        EXPECT_EQ(CSaveGame::DecodeVersion(~zlibCrc), n);
    }
    EXPECT_EQ(CSaveGame::GetVersionHash(), sf::VersionWord(4));
    EXPECT_EQ(CSaveGame::DecodeVersion(0x12345678u), 0);
    EXPECT_EQ(CSaveGame::DecodeVersion(0u), 0);
}

// A version-2 file carries a sync counter before every value after block 0 and ends after block 27; it loads, and
// the sync flag is given back. A version-3 file must hold block 28.
TEST_F(SaveGameTest, VersionTwoFilesCarryCountersAndNoBlock28)
{
    sf::File file = Expected(27);
    const uint32_t v2 = sf::VersionWord(2);
    std::memcpy(file.record.data(), &v2, 4);
    file.syncCounters = true;
    WriteSlot(3, file.Bytes());
    ASSERT_TRUE(CSaveGame::CheckSlot(3, false));
    bool rejected = true;
    EXPECT_TRUE(LoadSlot(3, &rejected));
    EXPECT_FALSE(rejected);
    EXPECT_EQ(Fakes::readOrder, Range(1, 27));
    EXPECT_TRUE(Fakes::mismatched.empty());
    EXPECT_FALSE(S::syncFlag);

    // The same without counters as version 3: block 28's marker is not there.
    const uint32_t v3 = sf::VersionWord(3);
    std::memcpy(file.record.data(), &v3, 4);
    file.syncCounters = false;
    WriteSlot(3, file.Bytes());
    ASSERT_TRUE(CSaveGame::CheckSlot(3, false));
    EXPECT_FALSE(LoadSlot(3, &rejected));
    EXPECT_FALSE(rejected);
    EXPECT_TRUE(Logged("Saving error: STUNTJUMPS") || Logged("Saving error: USER3DMARKERS"));
    EXPECT_EQ(S::file, nullptr);

    // A version-3 file with all 29 blocks loads.
    file = Expected();
    std::memcpy(file.record.data(), &v3, 4);
    WriteSlot(3, file.Bytes());
    EXPECT_TRUE(LoadSlot(3, &rejected));
    EXPECT_EQ(Fakes::readOrder, Range(1, 28));
}

// Versions 0 and 1 and unknown words are rejected, and the simple variables in force before the load come back.
TEST_F(SaveGameTest, RejectedVersionsRestoreTheSimpleVariables)
{
    for (uint32_t word : {sf::VersionWord(0), sf::VersionWord(1), 0xdeadbeefu}) {
        CTimeOfDay::hours = 7;
        sf::File file = Expected();
        std::memcpy(file.record.data(), &word, 4);
        file.record[CSimpleVariablesRecord::kHours] = 22;
        WriteSlot(4, file.Bytes());
        S::syncFlag = true;
        bool rejected = false;
        EXPECT_FALSE(LoadSlot(4, &rejected));
        EXPECT_TRUE(rejected);
        EXPECT_EQ(CTimeOfDay::hours, 7);
        EXPECT_TRUE(Fakes::readOrder.empty());
        EXPECT_TRUE(S::syncFlag);
        EXPECT_EQ(S::file, nullptr);
        EXPECT_EQ(CSaveGame::loadState, 0);
    }
}

// The failure table: what each failure answers, its code and diagnostic; a failed save leaves the slot's previous
// file as it was and no temporary file behind; every failure leaves no file open.
TEST_F(SaveGameTest, FailuresAnswerTheirCodesAndKeepThePreviousSave)
{
    ASSERT_EQ(CSaveGame::SaveToSlot(0, true), 0);
    const std::vector<uint8_t> previous = SlotBytes(0);
    const std::string temporary = UserPath("VRXQZsf1.b.tmp");
    const auto expectPreviousKept = [&](const char* what) {
        EXPECT_EQ(SlotBytes(0), previous) << what;
        EXPECT_EQ(S::file, nullptr) << what;
        EXPECT_FALSE(S::pieceBuffer) << what;
    };
    Fakes::blocks[5].push_back(Pattern(100, 9));   // the file differs from the previous one

    // A block fails: no code, its diagnostic.
    Fakes::failWriteAt = 5;
    EXPECT_EQ(CSaveGame::SaveToSlot(0, true), 2);
    EXPECT_EQ(S::saveErrorCode, 0);
    EXPECT_TRUE(Logged("Saving error: PATHS"));
    EXPECT_FALSE(testkit::FileExists(temporary));
    expectPreviousKept("block");
    Fakes::failWriteAt = -1;

    // The file cannot be created: 4.
    std::filesystem::create_directories(temporary);
    EXPECT_EQ(CSaveGame::SaveToSlot(0, true), 2);
    EXPECT_EQ(S::saveErrorCode, S::kErrorOpen);
    expectPreviousKept("create");
    std::filesystem::remove(temporary);

    // A piece cannot be written: 11 (6 when the close failed as well).
    std::filesystem::create_symlink("/dev/full", temporary);
    Fakes::blocks[1].push_back(Pattern(70000, 2));
    EXPECT_EQ(CSaveGame::SaveToSlot(0, true), 2);
    EXPECT_TRUE(S::saveErrorCode == S::kErrorWrite || S::saveErrorCode == S::kErrorClose) << S::saveErrorCode;
    expectPreviousKept("write");
    std::filesystem::remove(temporary);

    // A load file that does not open: 4.
    bool rejected = true;
    std::snprintf(CSaveGame::loadFileName, sizeof CSaveGame::loadFileName, "%s", "VRXQZsf6.b");
    EXPECT_FALSE(CSaveGame::Load(&rejected));
    EXPECT_FALSE(rejected);
    EXPECT_EQ(S::saveErrorCode, S::kErrorOpen);

    // A missing marker names the block before it; a block that fails while loading names itself.
    sf::File file = Expected();
    const size_t block3 = 5 + 428 + (5 + 4 + 3 + 70000) + (5 + 4 + 6);
    {
        std::vector<uint8_t> damaged = file.Bytes();
        ASSERT_EQ(std::string(damaged.begin() + static_cast<std::ptrdiff_t>(block3),
                              damaged.begin() + static_cast<std::ptrdiff_t>(block3) + 5),
                  "BLOCK");
        damaged[block3] = 'X';
        // The sum made right again, so that only the marker is wrong.
        const uint32_t sum = sf::ByteSum(damaged.data(), damaged.size() - 4);
        std::memcpy(damaged.data() + damaged.size() - 4, &sum, 4);
        WriteSlot(5, damaged);
    }
    ASSERT_TRUE(CSaveGame::CheckSlot(5, false));
    EXPECT_FALSE(LoadSlot(5, &rejected));
    EXPECT_TRUE(Logged("Saving error: POOLS"));
    EXPECT_EQ(Fakes::readOrder, Range(1, 2));
    EXPECT_EQ(S::file, nullptr);

    WriteSlot(5, file.Bytes());
    Fakes::failReadAt = 4;
    EXPECT_FALSE(LoadSlot(5, &rejected));
    EXPECT_TRUE(Logged("Loading error: GAMELOGIC (block 4; save slot 5 (VRXQZsf6.b))"));
    EXPECT_EQ(Fakes::readOrder, Range(1, 4));
    EXPECT_EQ(S::file, nullptr);
    EXPECT_EQ(CSaveGame::loadState, 0);
    Fakes::failReadAt = -1;

    // Block 1's marker missing: the simple variables before the load come back.
    CTimeOfDay::hours = 3;
    sf::File later = Expected();
    later.record[CSimpleVariablesRecord::kHours] = 20;
    std::vector<uint8_t> damaged = later.Bytes();
    damaged[5 + 428] = 'b';
    uint32_t sum = sf::ByteSum(damaged.data(), damaged.size() - 4);
    std::memcpy(damaged.data() + damaged.size() - 4, &sum, 4);
    WriteSlot(5, damaged);
    EXPECT_FALSE(LoadSlot(5, &rejected));
    EXPECT_FALSE(rejected);
    EXPECT_EQ(CTimeOfDay::hours, 3);
    EXPECT_TRUE(Logged("Saving error: SIMPLE_VARIABLES"));
}

// A save killed or failing at its data flush or its rename: the previous save stays whole until the new one has
// reached the disk and taken the slot's name; a flush or a rename that fails answers 6 and leaves no temporary file.
TEST_F(SaveGameTest, ASaveKilledOrFailingAtItsFlushOrRenameKeepsThePreviousSave)
{
    ASSERT_EQ(CSaveGame::SaveToSlot(0, true), 0);
    const std::vector<uint8_t> previous = SlotBytes(0);
    Fakes::blocks[5].push_back(Pattern(100, 9));
    const std::vector<uint8_t> next = Expected().Bytes();
    ASSERT_NE(next, previous);
    const std::string temporary = UserPath("VRXQZsf1.b.tmp");
    const testkit::FileFault faults[] = {
        {"killed entering the data flush", OsFileStep::SyncFile, 0, 0, true},
        {"killed entering the rename", OsFileStep::Rename, 0, 0, true},
        {"killed after the rename", OsFileStep::SyncFolder, 0, 0, true, 0, false},
        {"the data flush fails", OsFileStep::SyncFile, 0, EIO},
        {"the rename fails", OsFileStep::Rename, 0, EIO},
        // Renamed: the slot holds the new save and loads it, so the save is reported done.
        {"the folder flush fails", OsFileStep::SyncFolder, 0, EIO, false, 0, false},
    };
    for (const testkit::FileFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        WriteSlot(0, previous);
        std::filesystem::remove(temporary);
        int32_t result = -1;
        EXPECT_TRUE(testkit::RunWithFault(fault, "VRXQZsf1.b", [&] { result = CSaveGame::SaveToSlot(0, true); }));
        EXPECT_EQ(SlotBytes(0), fault.keepsOld ? previous : next);
        if (!fault.kill) {
            EXPECT_EQ(result, fault.keepsOld ? 2 : 0);
            EXPECT_EQ(S::saveErrorCode, fault.keepsOld ? S::kErrorClose : 0);
            EXPECT_FALSE(testkit::FileExists(temporary));
        }
    }
    EXPECT_EQ(CSaveGame::SaveToSlot(0, true), 0);
    EXPECT_EQ(SlotBytes(0), next);
}

// A piece that cannot be read (the file lost its second piece while block 1 was read): 5, no file left open, the
// sync flag given back.
TEST_F(SaveGameTest, APieceThatCannotBeReadFailsTheLoadWithCode5)
{
    Fakes::blocks[1].push_back(Pattern(70000, 4));
    ASSERT_EQ(CSaveGame::SaveToSlot(0, true), 0);
    ASSERT_TRUE(CSaveGame::CheckSlot(0, false));
    Fakes::shrinkAt = 1;
    Fakes::shrinkPath = UserPath("VRXQZsf1.b");
    bool rejected = true;
    EXPECT_FALSE(CSaveGame::Load(&rejected));
    EXPECT_FALSE(rejected);
    EXPECT_EQ(S::saveErrorCode, S::kErrorRead);
    EXPECT_TRUE(Logged("Loading error: SCRIPTS"));
    EXPECT_EQ(Fakes::readOrder, Range(1, 1));
    EXPECT_EQ(S::file, nullptr);
    EXPECT_FALSE(S::pieceBuffer);
    EXPECT_FALSE(S::syncFlag);
    EXPECT_EQ(CSaveGame::loadState, 0);
}

// The remembered briefs go with the save: keys and numbers come back with their texts looked up again; a key
// longer than its field fails the load instead of writing past it.
TEST_F(SaveGameTest, RememberedBriefsComeBackAndHostileKeysFail)
{
    CRememberedBrief& first = CScreenMessages::rememberedBriefs[0];
    std::snprintf(first.key, sizeof first.key, "%s", "ABC");
    for (int32_t i = 0; i < 6; ++i)
        first.numbers[i] = 10 + i;
    std::snprintf(CScreenMessages::rememberedBriefs[19].key, 8, "%s", "LONGKEY");
    ASSERT_EQ(CSaveGame::SaveToSlot(0, true), 0);
    for (CRememberedBrief& entry : CScreenMessages::rememberedBriefs)
        entry = {};
    CScreenMessages::rememberedBriefs[5].key[0] = 'Z';
    bool rejected = false;
    ASSERT_TRUE(LoadSlot(0, &rejected));
    EXPECT_STREQ(first.key, "ABC");
    EXPECT_EQ(first.numbers[5], 15);
    EXPECT_NE(first.text, nullptr);
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[19].key, "LONGKEY");
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[5].key, "");

    sf::File file = Expected();
    file.briefs = sf::EmptyBriefs();
    file.briefs[0] = sf::I32(8);
    file.briefs.insert(file.briefs.begin() + 1, sf::Value{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});
    WriteSlot(1, file.Bytes());
    EXPECT_FALSE(LoadSlot(1, &rejected));
    EXPECT_EQ(S::file, nullptr);
}

// Slot file names: the number is slot + 1; the cloud slots carry the account id, kept to letters, digits, "_" and
// "-" so that no other text can lead the name out of the user folder.
TEST_F(SaveGameTest, SlotFileNames)
{
    struct Case {
        int32_t slot;
        const char* account;
        const char* name;
    } cases[] = {
        {0, "12345", "VRXQZsf1.b"},          {2, "", "VRXQZsf3.b"},
        {9, "12345", "VRXQZsf10.b"},         {6, "12345", "VRXQZsf7_12345.b"},
        {7, "ab_C-9", "VRXQZsf8_ab_C-9.b"},  {6, "../x?y", "VRXQZsf7_   x y.b"},
        {7, "", "VRXQZsf8_.b"},
    };
    for (const Case& c : cases) {
        std::memset(AppGetAccountId(), 0, kAppAccountIdSize);
        std::memcpy(AppGetAccountId(), c.account, std::strlen(c.account));
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(c.slot, name);
        EXPECT_STREQ(name, c.name);
        CSaveGame::SetSaveFileName(c.slot);
        EXPECT_STREQ(S::fileName, c.name);
    }
    // Saving into a cloud slot while signed out writes the local file.
    std::memset(AppGetAccountId(), 0, kAppAccountIdSize);
    EXPECT_EQ(CSaveGame::SaveToSlot(6, true), 0);
    EXPECT_TRUE(testkit::FileExists(UserPath("VRXQZsf7_.b")));
}

// The save screen's save prepares the world (a save counted, six hours passed); the game flow's saves do not.
TEST_F(SaveGameTest, SavingPreparesTheWorldUnlessToldNot)
{
    CTimeOfDay::hours = 10;
    CTimeOfDay::minutes = 30;
    const float saves = CStatTracker::ReadValue(136);
    ASSERT_EQ(CSaveGame::SaveToSlot(0, true), 0);
    EXPECT_EQ(CTimeOfDay::hours, 10);
    EXPECT_EQ(CStatTracker::ReadValue(136), saves);
    ASSERT_EQ(CSaveGame::SaveToSlot(0, false), 0);
    EXPECT_EQ(CTimeOfDay::hours, 16);
    EXPECT_EQ(CTimeOfDay::minutes, 30);
    EXPECT_EQ(CStatTracker::ReadValue(136), saves + 1.0f);
    // The file holds the world as prepared.
    EXPECT_EQ(SlotBytes(0)[5 + CSimpleVariablesRecord::kHours], 16);
}

// Deleting answers 1 when the file is gone, also when there was none.
TEST_F(SaveGameTest, DeletingASlot)
{
    ASSERT_EQ(CSaveGame::SaveToSlot(3, true), 0);
    S::saveErrorCode = 9;
    EXPECT_EQ(CSaveGame::DeleteSlot(3), 1);
    EXPECT_EQ(S::saveErrorCode, 0);
    EXPECT_FALSE(testkit::FileExists(UserPath("VRXQZsf4.b")));
    EXPECT_EQ(CSaveGame::DeleteSlot(3), 1);
}

// The scan lists each slot's title and status: a usable save by the text of its name key (before any mission
// "ITBEG"), cut to 24 characters; an empty or damaged slot by "FEC_SLC" with its number; a whole file with an
// unusable record by an empty title.
TEST_F(SaveGameTest, TheScanListsTitlesAndStatuses)
{
    testkit::KtfFile texts;
    texts.main = {{"ITBEG", u"A new beginning"},
                  {"FEC_SLC", u"Slot ~1~ is empty"},
                  {"MIS_7", u"The mission with a very long title"}};
    folders.WriteData("TEXT/AMERICAN.KTF", texts.Bytes());
    OsBundleIndexReset();
    CTextTable::LoadLanguage(true);

    ASSERT_EQ(CSaveGame::SaveToSlot(0, true), 0);
    sf::File file = Expected();
    file.record = sf::Record(sf::VersionWord(3), "MIS_7");
    WriteSlot(1, file.Bytes());
    file.record = sf::Record(sf::VersionWord(1), "MIS_7");
    WriteSlot(2, file.Bytes());
    file.record = sf::Record(sf::VersionWord(4), "");
    std::memcpy(file.record.data() + 4, "THIS FILE IS NOT VALID YET", 26);
    WriteSlot(3, file.Bytes());
    std::vector<uint8_t> damaged = file.Bytes();
    damaged[1000] ^= 1;
    WriteSlot(5, damaged);

    CSaveGame::ScanSlots();
    const std::u16string empty;
    struct Expect {
        int32_t status;
        std::u16string title;
    } expected[CSaveGame::kScanSlots] = {
        {0, u"A new beginning"}, {0, u"The mission with a very "}, {1, empty},
        {1, empty},              {1, u"Slot 5 is empty"},          {1, u"Slot 6 is empty"},
        {1, u"Slot 7 is empty"}, {1, u"Slot 8 is empty"},          {1, u"Slot 9 is empty"},
    };
    for (int32_t slot = 0; slot < CSaveGame::kScanSlots; ++slot) {
        EXPECT_EQ(CSaveGame::slotStatus[slot], expected[slot].status) << slot;
        EXPECT_EQ(Title(slot), expected[slot].title) << slot;
    }
    EXPECT_EQ(CFileAccess::Location(), OS_FILE_DATA);
}

} // namespace
