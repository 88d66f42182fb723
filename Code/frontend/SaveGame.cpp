/*
 * Writes the game to numbered save files, checks them, loads them back and lists the slots. A save
 * is a row of marked blocks, then the remembered briefs, padding and a byte sum. The tables of
 * writers and readers share one block order, and CSerialStream holds a single shared stream state,
 * so one operation has to end before the next begins. SaveToSlot prepares the world, and Save
 * writes a temporary file, verifies it and renames it. Before a load, CheckSlot verifies the file
 * and leaves behind the name and slot that Load then uses.
 */
#include "Code/frontend/SaveGame.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/frontend/MenuHandOver.h"
#include "Code/frontend/SerialStream.h"
#include "Code/frontend/SimpleVariables.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/widgets/PanelWidgets.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/OutfitBuilder.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "OS/AppEngineHooks.h"
#include "OS/OsFile.h"
#include "OS/OsLog.h"

namespace {

using S = CSerialStream;

// Five letters without a terminating zero. ScanSlots relies on this length when it skips 5 bytes
// to reach the first record.
constexpr char kMarker[5] = {'B', 'L', 'O', 'C', 'K'};
constexpr int32_t kBriefKeyChars = 7;
// The highest version DecodeVersion knows; a new version is not recognised until this is raised.
constexpr int32_t kLatestVersion = 4;
constexpr int32_t kStatSaves = 136;
// Six hours of game time, which PrepareForSave adds to the clock.
constexpr int32_t kSaveClockMinutes = 360;
constexpr const char* kUnusableTitle = "THIS FILE IS NOT VALID YET";

// Values written or read with the sync flag cleared for that one call.
bool WriteUnsynced(const void* data, int32_t length)
{
    const bool sync = S::syncFlag;
    S::syncFlag = false;
    const bool ok = S::Write(data, length);
    S::syncFlag = sync;
    return ok;
}

// Load sets the sync flag for the blocks of a version 2 file. The markers, and the first record
// that holds the version itself, are read without it, so the flag is put aside for the one call
// and put back even when the read fails.
bool ReadUnsynced(void* dest, int32_t length)
{
    const bool sync = S::syncFlag;
    S::syncFlag = false;
    const bool ok = S::Read(dest, length);
    S::syncFlag = sync;
    return ok;
}

// Ends a save, load or check: the piece buffer freed and the file closed unless the stream closed it already.
bool Release()
{
    S::FreeBuffer();
    return S::CloseFile();
}

// The account id as it may stand in a file name: letters, digits, "_" and "-"; anything else becomes a blank.
void AppendAccountId(char* out, size_t size)
{
    const char* id = AppGetAccountId();
    if (!id)
        return;
    size_t at = std::strlen(out);
    // Stops at the end of the id, at its longest allowed size, or when one byte is left for the
    // terminating zero. An id such as "ab.c" becomes "ab c".
    for (int32_t i = 0; i < kAppAccountIdSize && id[i] && at + 1 < size; ++i) {
        const char c = id[i];
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-';
        out[at++] = kept ? c : ' ';
    }
    out[at] = 0;
}

// "VRXQZsf" + (slot + 1), for the cloud slots "_" and the account id, cut to 256 characters, then ".b".
void SlotFileName(int32_t slot, char* out)
{
    constexpr size_t kCut = 256;
    char name[kCut + 1] = {};
    std::snprintf(name, sizeof name, "VRXQZsf%d", slot + 1);
    if (IsCloudSlot(slot)) {
        std::strncat(name, "_", sizeof name - std::strlen(name) - 1);
        AppendAccountId(name, sizeof name);
    }
    std::snprintf(out, CSaveGame::kNameSize, "%s.b", name);
    for (char* c = out; *c; ++c)
        if (*c == '?')
            *c = ' ';
}

// Whether a file of this many bytes can be a save: whole pieces, or whole pieces and a piece of the byte sum alone.
bool IsSaveLength(uint32_t size)
{
    constexpr auto kPiece = static_cast<uint32_t>(CSerialStream::kPieceSize);
    return size >= kPiece && (size % kPiece == 0 || size % kPiece == static_cast<uint32_t>(CSerialStream::kSumSize));
}

std::string LengthReason(uint32_t size)
{
    return "length: " + std::to_string(size) + " bytes, where a save is a whole number of " +
           std::to_string(CSerialStream::kPieceSize) + "-byte pieces (and 4 bytes more when its sum has a piece of "
           "its own)";
}

// A slot and its file as a log line names them.
std::string SlotLabel(int32_t slot, const char* name)
{
    return (slot >= 0 ? "save slot " + std::to_string(slot) + " (" : std::string("save file (")) + name + ")";
}

// The lines told of each slot's file since it was last a save or absent: a file refused for the same reason again
// is not told again.
std::string g_toldOfSlot[10];

// Slots 0 to 9 remember what was logged for them. A negative slot, which stands for a file without
// a slot, has no memory and is logged each time.
void TellSlot(int32_t slot, const char* name, const std::string& what)
{
    if (slot >= 0 && slot < 10) {
        if (g_toldOfSlot[slot].find(what + "\n") != std::string::npos)
            return;
        g_toldOfSlot[slot] += what + "\n";
    }
    OsLogFormat("%s: %s", SlotLabel(slot, name).c_str(), what.c_str());
}

// The name a save is written under before it has been checked and put in place of the slot's file.
void TemporaryName(const char* name, char* out) { std::snprintf(out, CSaveGame::kNameSize + 8, "%s.tmp", name); }

} // namespace

// The position in this table is the block's number and its place in the file. The readers and the
// names below must keep the same order, or a load would hand one block's bytes to the reader of
// another. Entry 0 is null because Save and Load handle the simple variables themselves.
CSaveGame::BlockFunction CSaveGame::blockWriters[kBlockCount] = {
    nullptr, &CSaveGame::SaveScripts, &CSaveGame::SavePools,
    &CSaveGame::SaveGarages, &CSaveGame::SaveGameLogic, &CSaveGame::SavePaths, &CSaveGame::SavePickups,
    &CSaveGame::SavePhoneInfo, &CSaveGame::SaveRestart, &CSaveGame::SaveRadar, &CSaveGame::SaveZones,
    &CSaveGame::SaveGangs, &CSaveGame::SaveCarGenerators,
    &CSaveGame::SaveNoData, &CSaveGame::SaveNoData, &CSaveGame::SavePlayerInfo, &CSaveGame::SaveStats,
    &CSaveGame::SaveSetPieces, &CSaveGame::SaveStreaming, &CSaveGame::SavePedTypes, &CSaveGame::SaveTags,
    &CSaveGame::SavePlacementFiles, &CSaveGame::SaveShopping, &CSaveGame::SaveGangWars, &CSaveGame::SaveStuntJumps,
    &CSaveGame::SaveEntryExits, &CSaveGame::SaveRadio, &CSaveGame::SaveUserMarkers, &CSaveGame::SavePostEffects};
CSaveGame::BlockFunction CSaveGame::blockReaders[kBlockCount] = {
    nullptr, &CSaveGame::LoadScripts, &CSaveGame::LoadPools,
    &CSaveGame::LoadGarages, &CSaveGame::LoadGameLogic, &CSaveGame::LoadPaths, &CSaveGame::LoadPickups,
    &CSaveGame::LoadPhoneInfo, &CSaveGame::LoadRestart, &CSaveGame::LoadRadar, &CSaveGame::LoadZones,
    &CSaveGame::LoadGangs, &CSaveGame::LoadCarGenerators,
    &CSaveGame::LoadNoData, &CSaveGame::LoadNoData, &CSaveGame::LoadPlayerInfo, &CSaveGame::LoadStats,
    &CSaveGame::LoadSetPieces, &CSaveGame::LoadStreaming, &CSaveGame::LoadPedTypes, &CSaveGame::LoadTags,
    &CSaveGame::LoadPlacementFiles, &CSaveGame::LoadShopping, &CSaveGame::LoadGangWars, &CSaveGame::LoadStuntJumps,
    &CSaveGame::LoadEntryExits, &CSaveGame::LoadRadio, &CSaveGame::LoadUserMarkers, &CSaveGame::LoadPostEffects};
// Used for messages alone and never written to a file. Blocks 25 and 26 have empty names, so the
// messages give the number too.
const char* const CSaveGame::blockNames[kBlockCount] = {
    "SIMPLE_VARIABLES", "SCRIPTS", "POOLS", "GARAGES", "GAMELOGIC", "PATHS", "PICKUPS", "PHONEINFO", "RESTART",
    "RADAR", "ZONES", "GANGS", "CAR GENERATORS", "PED GENERATORS", "AUDIO SCRIPT OBJECT", "PLAYERINFO", "STATS",
    "SET PIECES", "STREAMING", "PED TYPES", "TAGS", "IPLS", "SHOPPING", "GANGWARS", "STUNTJUMPS", "", "",
    "USER3DMARKERS", "POSTEFFECTS"};

uint8_t CSaveGame::simpleVariableBytes[2] = {};
int32_t CSaveGame::gameStateWord = 0;

// --- the file -------------------------------------------------------------------------------------------------

uint32_t CSaveGame::VersionWord(int32_t version)
{
    // The version is stored as the NameKey of a short text, so it can be recognised only by
    // building the same text again.
    char text[16];
    std::snprintf(text, sizeof text, "VRXQZ%d", version);
    return NameKey(text);
}

// Tries each known version in turn. A word that matches none gives 0, the same as version 0; the
// callers refuse whatever is below 2, so the two need not be told apart.
int32_t CSaveGame::DecodeVersion(uint32_t word)
{
    for (int32_t version = 0; version <= kLatestVersion; ++version)
        if (word == VersionWord(version))
            return version;
    return 0;
}

void CSaveGame::SetSaveFileName(int32_t slot) { SlotFileName(slot, S::fileName); }

void CSaveGame::ReportBlockError(int32_t block, int32_t kind)
{
    if (block < 0 || block >= kBlockCount)
        return;
    // The file and slot the save writes or the load reads, and the block by its number too (two have no name).
    const std::string where = loadState == 0 ? std::string(S::fileName) : SlotLabel(checkedSlot, loadFileName);
    OsLogFormat(kind == 2 ? "Saving error: %s (block %d; %s)" : "Loading error: %s (block %d; %s)", blockNames[block],
                block, where.c_str());
}

// Expects S::fileName to be set by SetSaveFileName. Returns true only once the new file stands
// under that name.
bool CSaveGame::Save()
{
    S::ResetCounters();
    S::failed = false;
    // Written under a temporary name and put in place only once it checks, so that a failed save leaves the slot's
    // last good file as it was.
    char temporary[kNameSize + 8];
    TemporaryName(S::fileName, temporary);
    S::file = CFileAccess::Open(temporary, "wb");
    if (!S::file) {
        S::saveErrorCode = S::kErrorOpen;
        return false;
    }
    S::filePosition = 0;
    S::position = 0;
    S::AllocateBuffer();
    S::byteSum = 0;

    // The file is closed before it is removed. The slot's own file is not touched on this way out.
    auto fail = [&temporary]() {
        Release();
        CFileAccess::Remove(temporary);
        return false;
    };

    for (int32_t block = 0; block < kBlockCount; ++block) {
        if (!WriteUnsynced(kMarker, sizeof kMarker))
            return fail();
        if (block == 0) {
            // The record is collected afresh from the running game at this moment, after
            // PrepareForSave has made its changes.
            CSimpleVariablesRecord record;
            CollectSimpleVariables(&record);
            if (!WriteUnsynced(record.bytes, CSimpleVariablesRecord::kSize))
                S::failed = true;
        } else if (!blockWriters[block]()) {
            S::failed = true;
        }
        // A writer can report trouble through its result or through the stream's failed flag; both
        // end up here, so the block is named in the log once.
        if (S::failed) {
            ReportBlockError(block, 2);
            return fail();
        }
    }
    // The briefs follow the last block without a marker of their own.
    WriteBriefs();
    if (S::failed)
        return fail();

    // The last piece ends with the byte sum: padded to 64996 bytes when the data leave room for the sum, else
    // padded to a whole piece and followed by a piece of the sum alone.
    uint8_t* piece = S::pieceBuffer.get();
    // Data ending at 64990 are filled up to 64996, and the sum completes the piece. Data ending at
    // 64998 leave no room for it, so the piece is filled up and the sum goes into another. The
    // zeros do not change the byte sum.
    const uint32_t end = S::position <= static_cast<uint32_t>(S::kLastPieceData) ? S::kLastPieceData : S::kPieceSize;
    std::memset(piece + S::position, 0, end - S::position);
    S::position = end;
    // Only in the second case: the full piece goes out without the sum, and the flush below then
    // writes the sum alone.
    if (end == static_cast<uint32_t>(S::kPieceSize) && !S::Flush(false))
        return fail();
    const bool flushed = S::Flush(true);
    // On the disk before it takes the slot's name, so that a power cut cannot leave a part under that name.
    const bool synced = flushed && CFileAccess::Sync(S::file) != 0;
    S::FreeBuffer();
    const bool closed = S::CloseFile();
    if (!synced || !closed) {
        // The close error is recorded only when the flush went through, so it does not take the
        // place of an error from the flush itself.
        if (flushed)
            S::saveErrorCode = S::kErrorClose;
        CFileAccess::Remove(temporary);
        return false;
    }
    CControlPad::UpdateAll();

    char loadName[kNameSize];
    // VerifyFile copies the name it is given into loadFileName. The old name is kept and put back,
    // so that saving does not change which file Load would open.
    std::memcpy(loadName, loadFileName, sizeof loadName);
    const bool whole = VerifyFile(-1, temporary);
    std::memcpy(loadFileName, loadName, sizeof loadName);
    if (!whole)
        OsLogFormat("%s: the save just written does not check (%s); the slot keeps the file it had",
                    S::fileName, checkFailure.c_str());
    // The rename is the last step that can fail. The error code tells the two cases apart:
    // kErrorCheck for a file that does not verify, kErrorClose for one that could not be renamed.
    if (!whole || !CFileAccess::Rename(temporary, S::fileName)) {
        S::saveErrorCode = whole ? S::kErrorClose : S::kErrorCheck;
        CFileAccess::Remove(temporary);
        return false;
    }
    return true;
}

// Opens the file named by loadFileName, which CheckSlot has set. loadVersionRejected, if given,
// becomes true only when the version is refused, so the caller can tell that from a damaged file.
bool CSaveGame::Load(bool* loadVersionRejected)
{
    S::ResetCounters();
    // Kept because a version 2 file changes the flag for its blocks; success and failure both put
    // it back.
    const bool sync = S::syncFlag;
    if (loadVersionRejected)
        *loadVersionRejected = false;
    S::failed = false;
    S::byteSum = 0;
    CCheatCodes::Reset();

    if (!OpenForCheck(loadFileName))
        return false;
    loadState = 1;
    loadVersion = 0;

    // The common way out once the file is open. It frees the stream, puts the sync flag back and
    // clears loadState, so that later errors are no longer reported as part of a load.
    auto fail = [sync]() {
        Release();
        S::syncFlag = sync;
        loadState = 0;
        return false;
    };

    CSimpleVariablesRecord before;
    for (int32_t block = 0; block < kBlockCount; ++block) {
        // Files before version 3 end one block earlier, without POSTEFFECTS. loadVersion is known
        // by then, as block 0 sets it.
        if (block == kBlockCount - 1 && loadVersion < 3)
            break;
        CLoadingProgress::Advance();
        char marker[sizeof kMarker];
        if (!ReadUnsynced(marker, sizeof marker))
            return fail();
        if (std::memcmp(marker, kMarker, sizeof kMarker) != 0) {
            if (block >= 1)
                ReportBlockError(block - 1, 2);
            // At this point only the simple variables have been replaced, so the values collected
            // before them can be put back. Once later blocks have been read there is no such way
            // back.
            if (block == 1)
                ApplySimpleVariables(&before, nullptr);
            return fail();
        }
        if (block == 0) {
            // Collected before the record is read, as the copy that is restored if the version or
            // the next marker proves wrong.
            CollectSimpleVariables(&before);
            CSimpleVariablesRecord record;
            if (!ReadUnsynced(record.bytes, CSimpleVariablesRecord::kSize))
                S::failed = true;
            uint32_t word = 0;
            ApplySimpleVariables(&record, &word);
            loadVersion = DecodeVersion(word);
            // Versions 0 and 1, and unknown words, which also decode to 0, are refused. The
            // version is known only after the record has been applied, hence the step back to the
            // old values.
            if (loadVersion <= 1) {
                OsLogFormat("%s: not loaded: its version word %08X is of no version this game reads",
                            SlotLabel(checkedSlot, loadFileName).c_str(), word);
                ApplySimpleVariables(&before, nullptr);
                if (loadVersionRejected)
                    *loadVersionRejected = true;
                return fail();
            }
            // Applies to the blocks and briefs that follow; markers still go through ReadUnsynced.
            if (loadVersion == 2)
                S::syncFlag = true;
        } else {
            // The result is not looked at: a failed reader shows in S::failed, tested below for
            // block 0 as well.
            blockReaders[block]();
            // Done as soon as the pools are in, because the pairs refer to objects that must exist
            // first.
            if (block == 2 && !S::failed)
                RestoreObjectPairs();
        }
        if (S::failed) {
            ReportBlockError(block, 1);
            return fail();
        }
    }
    ReadBriefs();
    // Put back only after the briefs, which are read with the same setting as the blocks.
    S::syncFlag = sync;
    if (S::failed || !Release()) {
        if (!S::failed)
            S::saveErrorCode = S::kErrorClose;
        return fail();
    }
    // The order matters: AfterLoad loads the language's text again, and ReloadMissionText then
    // adds the mission's text and links the briefs to the result.
    AfterLoad();
    ReloadMissionText();
    CLoadingProgress::End();
    loadState = 0;
    return true;
}

// Opens a file for VerifyFile or Load and sets the stream to its beginning. The name stays in
// loadFileName afterwards, which is how a checked slot is handed on to Load.
bool CSaveGame::OpenForCheck(const char* name)
{
    // Load passes loadFileName itself. Copying a buffer onto itself with snprintf is undefined, so
    // that case is left out.
    if (name != loadFileName)
        std::snprintf(loadFileName, sizeof loadFileName, "%s", name);
    CFileAccess::UseUserDirectory();
    S::file = CFileAccess::Open(loadFileName, "rb");
    // The data folder is selected again whether or not the open worked. A caller that needs the
    // user directory afterwards has to select it anew, as ScanSlots does for each slot.
    CFileAccess::SelectDataFolder("");
    if (!S::file) {
        S::saveErrorCode = S::kErrorOpen;
        return false;
    }
    S::fileSize = static_cast<uint32_t>(CFileAccess::GetSize(S::file));
    S::filePosition = 0;
    S::pieceLength = S::kPieceSize;
    // Nothing has been read yet, so the position stands at the end of a piece rather than at the
    // start of an empty one.
    S::position = S::kPieceSize;
    S::AllocateBuffer();
    return true;
}

// Reads the whole file, adds up its bytes and compares the result with the sum in the last four.
// On failure checkFailure holds the reason; it stays empty when the file could not be opened,
// which CheckSlot and ScanSlots take as an empty slot.
bool CSaveGame::VerifyFile(int32_t, const char* name)
{
    S::failed = false;
    checkFailure.clear();
    if (!OpenForCheck(name))
        return false;
    S::saveErrorCode = 0;
    const uint32_t size = S::fileSize;
    uint32_t sum = 0;
    bool any = false;
    // The block markers met on the way, to tell a file cut short from one changed (none of its letters repeats, so
    // a mismatch starts the match again at its first letter).
    int32_t markers = 0;
    size_t matched = 0;
    while (S::ReadPiece()) {
        any = true;
        const uint8_t* piece = S::pieceBuffer.get();
        for (uint32_t i = 0; i < S::pieceLength; ++i) {
            sum += piece[i];
            // The match carries over from one piece to the next, so a marker split between two
            // pieces is counted too. In "BLBLOCK" the second B breaks a match of two and starts a
            // new one at 1, and the marker is found.
            matched = piece[i] == static_cast<uint8_t>(kMarker[matched]) ? matched + 1
                      : piece[i] == static_cast<uint8_t>(kMarker[0]) ? 1
                                                                      : 0;
            if (matched == sizeof kMarker) {
                ++markers;
                matched = 0;
            }
        }
    }
    // Where the blocks end: all there, or the last one the file reaches.
    const auto blocks = [markers]() -> std::string {
        // One block fewer than the table is enough, since files before version 3 have no last
        // block. Otherwise the last marker names the block: 3 markers mean that the file ends in
        // block 2, POOLS.
        if (markers >= kBlockCount - 1)
            return "; all its blocks are there";
        if (markers == 0)
            return "; it holds no block";
        const int32_t lastBlock = markers - 1;
        return "; it ends in block " + std::to_string(lastBlock) +
               (blockNames[lastBlock][0] ? std::string(" (") + blockNames[lastBlock] + ")" : std::string()) +
               " of the " + std::to_string(kBlockCount) + ": it was cut short";
    };
    if (S::saveErrorCode != 0) {
        checkFailure = "a piece of the file could not be read";
        return false;
    }
    // Without a piece, or with a last one shorter than the sum, there are no four bytes to take
    // the sum from.
    if (!any || S::pieceLength < static_cast<uint32_t>(S::kSumSize)) {
        checkFailure = LengthReason(size) + blocks();
        Release();
        return false;
    }
    // The four bytes are put together lowest first, so the result does not depend on the byte
    // order of the machine. They are taken before Release frees the buffer.
    const uint8_t* last = S::pieceBuffer.get() + S::pieceLength - S::kSumSize;
    const uint32_t stored = static_cast<uint32_t>(last[0]) | static_cast<uint32_t>(last[1]) << 8 |
                            static_cast<uint32_t>(last[2]) << 16 | static_cast<uint32_t>(last[3]) << 24;
    const uint32_t storedBytes = static_cast<uint32_t>(last[0]) + last[1] + last[2] + last[3];
    Release();
    // The loop added the four bytes of the sum as well, so they are added on this side too. Data
    // adding up to 1000 store E8 03 00 00; these bytes add 235, and both sides are 1235. Overflow
    // wraps alike on both sides.
    if (sum == stored + storedBytes)
        return true;
    // A wrong length explains a wrong sum better, so it is reported first; the sums are given only
    // when the length could be that of a save.
    if (!IsSaveLength(size)) {
        checkFailure = LengthReason(size) + blocks();
    } else {
        char text[128];
        std::snprintf(text, sizeof text, "byte sum: its bytes add up to %u, where its last four bytes hold %u",
                      sum - storedBytes, stored);
        checkFailure = text + blocks();
        if (markers >= kBlockCount - 1)
            checkFailure += ": it was changed after it was written";
    }
    return false;
}

// Checks a slot before it is loaded and records which slot and file Load will use. Whatever the
// cause of a failure, an absent file included, the error code becomes kErrorCheck.
bool CSaveGame::CheckSlot(int32_t slot, bool releaseWorld)
{
    char name[kNameSize];
    BuildSlotFileName(slot, name);
    checkedSlot = slot;
    if (!VerifyFile(slot, name)) {
        // A slot without a file is only empty.
        if (!checkFailure.empty())
            TellSlot(slot, name, "refused, not loaded: " + checkFailure);
        S::saveErrorCode = S::kErrorCheck;
        return false;
    }
    // Done only after the file has passed, so a damaged save leaves the world's drawables alone.
    if (releaseWorld)
        CWorldGrid::DestroyAllDrawables();
    return true;
}

// --- remembered briefs ----------------------------------------------------------------------------------------

void CSaveGame::WriteBriefs()
{
    for (const CRememberedBrief& entry : CScreenMessages::rememberedBriefs) {
        // The key is stored without a terminating zero, behind its length of at most 7. An empty
        // entry is a length of 0 and nothing more, so the number of entries in the file stays
        // fixed.
        const int32_t length = entry.key[0] ? static_cast<int32_t>(strnlen(entry.key, kBriefKeyChars)) : 0;
        WriteValue(length);
        if (length <= 0)
            continue;
        S::Write(entry.key, length);
        for (int32_t n : entry.numbers)
            WriteValue(n);
    }
}

void CSaveGame::ReadBriefs()
{
    for (CRememberedBrief& entry : CScreenMessages::rememberedBriefs) {
        int32_t length = 0;
        if (!ReadValue(length))
            return;
        entry.string = nullptr;
        // An empty entry clears the key and the text, so that no brief of the game before the load
        // is left behind in this place.
        if (length < 1) {
            entry.key[0] = 0;
            entry.text = nullptr;
            continue;
        }
        // A key longer than its field comes from a damaged or foreign file.
        if (length > kBriefKeyChars) {
            OsLogFormat("Loading error: %s", "BRIEFS");
            S::failed = true;
            return;
        }
        // Clearing the whole field supplies the terminating zero, since the file holds just the
        // letters.
        std::memset(entry.key, 0, sizeof entry.key);
        if (!ReadValue(entry.key, length))
            return;
        // This pointer goes into the text as loaded now; AfterLoad loads the language again, and
        // RelinkRememberedBriefs then renews the link.
        entry.text = CTextTable::Lookup(entry.key);
        for (int32_t& n : entry.numbers)
            if (!ReadValue(n))
                return;
    }
}

// --- after a load ---------------------------------------------------------------------------------------------

void CSaveGame::AfterLoad()
{
    // The flag is set around the text load alone, as in ReloadMissionText, and must be cleared
    // again straight after it.
    restoringMissionText = 1;
    CTextTable::LoadLanguage(false);
    restoringMissionText = 0;

    // The record put the camera at the saved position.
    const CVec3 camera = CGameCamera::cameraMatrix.position;
    // The surroundings are loaded at once rather than over the next frames, because the script
    // update and the player's clump below already work in the loaded world.
    CResourceStreamer::LoadCollisionAndPlacementNow(camera);
    CResourceStreamer::LoadAroundPointNow(camera);
    CResourceStreamer::LoadRequestedNow(false);

    CGameApp::CompactModels();
    worldReady[0] = worldReady[1] = 1;
    // The loaded game starts covered; after a short hold it fades in, whatever the script's threads were doing
    // when it was saved.
    CGameCamera::StartFade(0, 0.0f);
    CGameApp::HoldBlackThenFadeIn(CGameApp::kLoadFadeHoldMs);
    if (WasMissionStateRestored(false))
        CGameApp::FixUpAfterMissionLoad();
    CScriptEngine::Update();
    CSprayTagRegistry::RecountSprayed();
    // There may be no player ped at this point, and the step is then left out.
    if (CPedEntity* ped = CPlayerRecord::GetPed(-1))
        COutfitBuilder::RemakePlayerClump(ped, false);
    // The population's area (time slot, zone, targets) for the loaded place and hour, and the gangs' model groups
    // that the zone wants.
    CPedSpawner::UpdateArea();
    CResourceStreamer::UpdateGangModels();
    // The gang wars start over: no fight, no attack and no list of zones a mission allowed (a save keeps none).
    CGangWarManager::EndAll(false);
    CGangWarManager::ClearAllowedZones();
    CZoneMap::UpdateTerritoryColours(false);
}

void CSaveGame::ReloadMissionText()
{
    if (pendingMissionText[0]) {
        // The saved name can fill its field without a terminating zero; the buffer is one byte
        // longer and cleared, so the copy always ends.
        char name[sizeof pendingMissionText + 1] = {};
        std::memcpy(name, pendingMissionText, sizeof pendingMissionText);
        restoringMissionText = 1;
        CTextTable::LoadMissionText(name);
        restoringMissionText = 0;
    }
    // Runs even without a mission text, because the language was loaded again in either case.
    CScreenMessages::RelinkRememberedBriefs();
}

// --- slots ----------------------------------------------------------------------------------------------------

void CSaveGame::BuildSlotFileName(int32_t slot, char* out) { SlotFileName(slot, out); }

// Returns 0 when the save is in place and 2 when it failed. The result speaks of the local file
// alone: a cloud upload that cannot be made leaves it at 0.
int32_t CSaveGame::SaveToSlot(int32_t slot, bool skipPrepare)
{
    SetSaveFileName(slot);
    S::saveErrorCode = 0;
    CFileAccess::UseUserDirectory();
    // Has to run before Save, which collects the state of the game as it finds it.
    if (!skipPrepare)
        PrepareForSave();
    const bool saved = Save();
    CFileAccess::SelectDataFolder("");
    if (!saved)
        return 2;
    CTouchSaveNotice::OnGameSaved();
    // The upload sends the finished file read back from the disk, so it carries the bytes that
    // were verified. Cloud slots count from 6: slot 6 is uploaded as 0, slot 7 as 1.
    if (IsCloudSlot(slot) && CloudSaveIsAvailable()) {
        OsFile* file = nullptr;
        if (OsFileOpen(OS_FILE_USER, &file, S::fileName, OS_FILE_READ) == OS_FILE_OK && file) {
            const int32_t size = OsFileSize(file);
            if (size > 0) {
                auto data = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
                const int32_t read = OsFileRead(file, data.get(), size);
                OsFileClose(file);
                // OsFileRead gives a status, not a number of bytes; a failed read uploads nothing.
                if (read == OS_FILE_OK)
                    CloudSaveUpload(slot - 6, data.get(), size);
            } else {
                OsFileClose(file);
            }
        }
    }
    return 0;
}

// Changes the running game, not a copy: health, wanted level, clock and gang wars stay as set here
// even if the save then fails.
void CSaveGame::PrepareForSave()
{
    CRopeManager::RemoveAll();
    CPickupManager::RemoveAllObjects();
    CPlayerRecord& player = CPlayerRecord::Get(-1);
    // The health and the steps on the ped below need a ped; the statistics and the clock move on
    // without one.
    if (player.ped)
        player.ped->health = static_cast<float>(player.maxHealth);
    CGangWarManager::EndAll(false);
    CStatTracker::AddValue(kStatSaves, 1.0f);
    CTwoPlayerGame::AdvanceClock(kSaveClockMinutes);
    player.clearedWord16 = 0;
    if (auto* ped = static_cast<CPlayerPedEntity*>(player.ped)) {
        ped->RestoreStamina();
        ped->ForceWantedLevel(0);
    }
    CGameApp::CompactModels();
}

// Returns 1 when the file is gone and 0 when it is still there. The answer comes from trying to
// open it afterwards, so a slot that was empty to begin with counts as deleted too.
int32_t CSaveGame::DeleteSlot(int32_t slot)
{
    S::saveErrorCode = 0;
    char name[kNameSize];
    BuildSlotFileName(slot, name);
    OsDeleteUserFile(OS_FILE_USER, name);
    OsFile* file = nullptr;
    if (OsFileOpen(OS_FILE_USER, &file, name, OS_FILE_READ) != OS_FILE_OK || !file)
        return 1;
    OsFileClose(file);
    return 0;
}

// Fills slotStatus and slotTitle for the menu: status 0 is a save that can be listed, 1 is an
// empty or unusable slot. It reads just the first record of a usable file, so damage further on
// shows only when CheckSlot verifies the file before a load.
void CSaveGame::ScanSlots()
{
    S::saveErrorCode = 0;
    for (int32_t slot = 0; slot < kScanSlots; ++slot) {
        slotStatus[slot] = 1;
        slotTitle[slot][0] = 0;
    }
    for (int32_t slot = 0; slot < kScanSlots; ++slot) {
        char name[kNameSize];
        BuildSlotFileName(slot, name);
        // Selected again for each slot, because VerifyFile leaves the data folder selected.
        CFileAccess::UseUserDirectory();
        // Why a file that is there is not listed as a save.
        std::string unusable;
        OsFile* file = CFileAccess::Open(name, "rb");
        const bool opened = file != nullptr;
        if (file) {
            CSimpleVariablesRecord record;
            // The first block's marker takes 5 bytes, so the record of simple variables starts at
            // offset 5.
            const bool read = CFileAccess::SetPosition(file, 5, 0) &&
                              CFileAccess::ReadBytes(file, record.bytes, CSimpleVariablesRecord::kSize) ==
                                  CSimpleVariablesRecord::kSize;
            CFileAccess::Close(file);
            uint32_t word = 0;
            std::memcpy(&word, record.bytes + CSimpleVariablesRecord::kVersion, sizeof word);
            const size_t markLength = std::strlen(kUnusableTitle);
            // The version limit is the one Load applies: 2 and up. A file that still bears the
            // title of an unfinished save is not listed either.
            if (read && DecodeVersion(word) >= 2 &&
                std::memcmp(record.bytes + CSimpleVariablesRecord::kSaveName, kUnusableTitle, markLength) != 0) {
                slotStatus[slot] = 0;
                uint16_t saveName[CSimpleVariablesRecord::kNameChars];
                std::memcpy(saveName, record.bytes + CSimpleVariablesRecord::kSaveName, sizeof saveName);
                saveName[CSimpleVariablesRecord::kNameChars - 1] = 0;
                // The stored name is a text key, not the title itself, so the title appears in the
                // language now in use. The last character was set to zero above, so the key ends
                // even if the field was full.
                const uint16_t* text = CTextTable::Lookup(WideToAscii(saveName));
                int32_t n = 0;
                for (; n < CSimpleVariablesRecord::kNameChars && text[n]; ++n)
                    slotTitle[slot][n] = text[n];
                slotTitle[slot][n] = 0;
            } else if (!read) {
                unusable = "its record of simple variables cannot be read";
            } else if (DecodeVersion(word) < 2) {
                char text[96];
                std::snprintf(text, sizeof text, "its version word %08X is of no version this game reads", word);
                unusable = text;
            } else {
                unusable = "it is marked as not yet valid";
            }
        }
        // A good save or an empty slot clears what was logged, so that a later problem is told
        // anew, even if it is the same as before.
        if (slotStatus[slot] == 0 || (unusable.empty() && !opened))
            g_toldOfSlot[slot].clear();
        // A slot that is absent or fails the check gets the general slot text with its number,
        // counted from 1. For an absent file checkFailure is empty, so nothing is added to the
        // log.
        if (slotStatus[slot] != 0 && !VerifyFile(slot, name)) {
            if (!checkFailure.empty())
                unusable += (unusable.empty() ? "" : "; ") + checkFailure;
            uint16_t filled[CScreenMessages::kBufferChars];
            CScreenMessages::FillNumberTokens(CTextTable::Lookup("FEC_SLC"), slot + 1, -1, -1, -1, -1, -1, filled);
            WideStrCopyBounded(slotTitle[slot], filled, kTitleChars);
        }
        if (!unusable.empty())
            TellSlot(slot, name, "not listed as a save: " + unusable);
    }
    CFileAccess::SelectDataFolder("");
}

// Save handles: the entity's pool handle, -1 for none.
int32_t CSaveGame::GetPedHandle(const CPedEntity* ped) { return ped ? CEntityPools::PedHandle(ped) : -1; }
int32_t CSaveGame::GetVehicleHandle(const CVehicleEntity* vehicle)
{
    return vehicle ? CEntityPools::VehicleHandle(vehicle) : -1;
}
int32_t CSaveGame::GetObjectHandle(const CObjectEntity* object)
{
    return object ? CEntityPools::ObjectHandle(object) : -1;
}
