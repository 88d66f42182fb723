/*
 * Loads the mission script file into one byte array, checks its structure and runs the script's
 * threads once per frame. Init rebuilds the engine state and validates the chain of segments at
 * the start of the file; StartMainThread then starts execution at offset 0, and StartMission later
 * reads a mission's code from the same file into the mission area behind the main part. Thread
 * records move from the idle list to the active list when started, and Update walks the active
 * list. The table readers depend on loadedBytes and on the layout check, so Init has to run before
 * a thread or mission is started.
 */
#include "Code/script/ScriptEngine.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameController.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/DelayedEvents.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/TripSkip.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgFrame.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "OS/OsByteReader.h"
#include "OS/OsFile.h"
#include "OS/OsInput.h"
#include "OS/OsLog.h"

// Holds the main part of the file from offset 0, with the global variables addressed by byte
// offset inside it, and the code of the loaded mission from kMissionAreaOffset on.
alignas(4) uint8_t ScriptSpace[kScriptSpaceSize];
// Local variables in 4-byte slots for threads with usesMissionLocals set. StartMission zeroes them
// before each mission, and Update advances slots 40 and 41 as timers.
alignas(4) uint8_t MissionLocals[kMissionLocalsSize];

CScriptThread CScriptEngine::threads[kThreadCount];
// Init puts every record on the idle list; StartThread and StartThreadInSlot move one to the head
// of the active list, so the newest thread comes first there.
CScriptThread* CScriptEngine::idleList = nullptr;
CScriptThread* CScriptEngine::activeList = nullptr;
CScriptModelName CScriptEngine::modelNames[kModelNameCount];
uint16_t CScriptEngine::modelNameCount = 0;
uint32_t CScriptEngine::mainSize = 0;
uint32_t CScriptEngine::largestMissionSize = 0;
int16_t CScriptEngine::missionCount = 0;
int16_t CScriptEngine::secondCount = 0;
uint32_t CScriptEngine::fifthValue = 0;
// Byte positions in the script file, not in ScriptSpace; StartMission seeks to them.
uint32_t CScriptEngine::missionOffsets[kMissionCount];
uint16_t CScriptEngine::onMissionVarOffset = 0;
uint8_t CScriptEngine::missionRunning = 0;
uint8_t CScriptEngine::gosubUnwindCountdown = 0;
int32_t CScriptEngine::playerVehicleHandle = -1;
uint8_t CScriptEngine::playerVehicleFlag = 1;
// The number of mission-thread turns Update still has to skip; each skipped turn takes one off.
int32_t CScriptEngine::restoredMissionSkipCount = 0;
uint8_t CScriptEngine::drawListClear = 0;
uint32_t CScriptEngine::saveFlowDeadline = 0;
uint8_t CScriptEngine::saveFlowOneShot = 0;
// 0 marks an unusable script: the table readers test it first and then leave their tables as Init
// cleared them.
int32_t CScriptEngine::loadedBytes = 0;
int32_t CScriptEngine::scriptFileSize = 0;
bool CScriptEngine::scriptLoaded = false;
uint32_t CScriptEngine::scriptErrorCount = 0;
char CScriptEngine::lastScriptError[200] = {};

uint8_t CScriptEngine::loadingTextShown = 0;
uint8_t CScriptEngine::twoPlayerFrameRate = 0;
uint8_t CScriptEngine::activeMissionPack = 0;

namespace {

// Init opens the file by folder and name, StartMission by the full path. All three constants must
// lead to the same file, because the mission offsets read by the one are positions used by the
// other.
constexpr const char* kMainScriptFolder = "data\\script";
constexpr const char* kMainScriptName = "mainV1.scm";
constexpr const char* kMainScriptPath = "data\\script\\mainV1.scm";

// The header of every segment: a jump command (opcode, operand type, target) and one unread byte.
constexpr int32_t kSegmentHeader = 8;
// The opcode takes 2 bytes and the operand type 1, so the 4-byte target starts at byte 3 and ends
// at byte 6; the unread byte 7 completes the 8.
constexpr int32_t kJumpTargetAt = 3;
constexpr int32_t kModelNameSize = 24;

// Threads whose cutscenes cannot be skipped.
constexpr const char* kUnskippable[] = {"cat3", "cat4", "zero1", "la1fin1", "bcrash1"};

// Assembles the value from little-endian bytes, so the address needs no alignment; the jump target
// at byte 3 of a header has none.
int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(OsReadLE32(p)); }
int16_t ReadI16(const uint8_t* p) { return static_cast<int16_t>(OsReadLE16(p)); }

// The jump target of the segment header at `at`, or -1 when the header or the target lie outside the bytes read.
int32_t SegmentTarget(int32_t at, int32_t bytes)
{
    // The whole 8-byte header must fit: with 100 bytes read, 92 is the last position accepted. A
    // file shorter than 8 bytes fails even at position 0.
    if (at < 0 || at > bytes - kSegmentHeader)
        return -1;
    const int32_t target = ReadI32(ScriptSpace + at + kJumpTargetAt);
    return target >= 0 && target < bytes ? target : -1;
}

// Where segments 2, 3 and 4 and the code begin; every offset checked against the bytes read.
struct ScriptLayout {
    int32_t modelNames = -1;
    int32_t missionTable = -1;
    int32_t streamedDirectory = -1;
    int32_t code = -1;
};

// Follows the jump chain: the header at 0 leads to the model names, theirs to the mission table,
// then to the streamed directory and the code. Each step is checked before the next header is
// read. On false, problem points to a text, and the offsets found so far stay filled in. The table
// readers repeat this call and rely on it for their bounds.
bool ReadLayout(int32_t bytes, ScriptLayout* layout, const char** problem)
{
    *problem = nullptr;
    layout->modelNames = SegmentTarget(0, bytes);
    // Room for the segment's own header and the 4-byte count, which is read next.
    if (layout->modelNames < 0 || layout->modelNames > bytes - (kSegmentHeader + 4)) {
        *problem = "the model name segment lies outside the file";
        return false;
    }
    // Only the low 16 bits hold the count; ReadModelNames masks the same way, so both see the same
    // number.
    const uint32_t count = OsReadLE32(ScriptSpace + layout->modelNames + kSegmentHeader) & 0xFFFF;
    // The sum is done in 64 bits so a large count cannot wrap past the test. The full 395 names
    // need 8 + 4 + 395 * 24 = 9492 bytes from the segment's start.
    if (count > static_cast<uint32_t>(CScriptEngine::kModelNameCount) ||
        layout->modelNames + kSegmentHeader + 4 + static_cast<int64_t>(count) * kModelNameSize > bytes) {
        *problem = "the model name count does not fit the table or the file";
        return false;
    }
    layout->missionTable = SegmentTarget(layout->modelNames, bytes);
    // 16 bytes of fixed values follow the header: two 4-byte sizes, two 2-byte counts and a fifth
    // 4-byte value. The mission offsets come after them.
    if (layout->missionTable < 0 || layout->missionTable > bytes - (kSegmentHeader + 16)) {
        *problem = "the mission table segment lies outside the file";
        return false;
    }
    // 16 is the 8-byte header plus the two sizes. A negative count passes as an empty table, since
    // the copying loop in ReadMissionTable then does nothing; 200 missions need 8 + 16 + 800 = 824
    // bytes.
    const int16_t missions = ReadI16(ScriptSpace + layout->missionTable + 16);
    if (missions > CScriptEngine::kMissionCount ||
        layout->missionTable + kSegmentHeader + 16 + (missions > 0 ? missions * 4 : 0) > bytes) {
        *problem = "the mission count does not fit the table or the file";
        return false;
    }
    layout->streamedDirectory = SegmentTarget(layout->missionTable, bytes);
    if (layout->streamedDirectory < 0 || layout->streamedDirectory > bytes - (kSegmentHeader + 8)) {
        *problem = "the streamed script segment lies outside the file";
        return false;
    }
    layout->code = SegmentTarget(layout->streamedDirectory, bytes);
    if (layout->code < 0) {
        *problem = "the code lies outside the file";
        return false;
    }
    return true;
}

// The attribute lets the compiler check the arguments against the format. Texts longer than 199
// characters are cut.
__attribute__((format(printf, 1, 2))) void LogError(const char* format, ...)
{
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    CScriptEngine::LogScriptError(text);
}

// Reads up to `limit` bytes from the current position of an open file into `out`; the count, or -1 when the file
// ends before `from` or the read fails.
int32_t ReadUpTo(OsFile* file, int32_t from, uint8_t* out, int32_t limit)
{
    const int32_t size = CFileAccess::GetSize(file);
    if (size < 0 || from < 0 || from >= size)
        return -1;
    // A file that ends early gives a shorter count: 1000 bytes read from 900 with a limit of 500
    // give 100. The caller has to deal with the rest of the buffer.
    const int32_t count = size - from < limit ? size - from : limit;
    // Position 0 is not sought, so a caller that passes 0 must hand over a file that has just been
    // opened.
    if (from > 0)
        CFileAccess::SetPosition(file, from, 0);
    // Fewer bytes than the file size promised count as a failure, not as a short result; the
    // buffer may have been partly overwritten by then.
    return CFileAccess::ReadBytes(file, out, count) == count ? count : -1;
}

void PackFileName(char* out, size_t size, const char* file)
{
    // Pack 3 with SCR.SCM gives MPACK//MPACK3//SCR.SCM.
    std::snprintf(out, size, "MPACK//MPACK%d//%s", static_cast<int>(CScriptEngine::activeMissionPack), file);
}

// The main part of the script file into script space: the count of bytes read, or -1. `fileSize` takes the size of
// the file read.
int32_t LoadMainPart(OsFile* file, int32_t* fileSize)
{
    // A null file is accepted, so callers can pass the result of Open directly; fileSize is then
    // left untouched. An open file is closed here and must not be used afterwards.
    if (!file)
        return -1;
    *fileSize = CFileAccess::GetSize(file);
    const int32_t bytes = ReadUpTo(file, 0, ScriptSpace, kScriptMainSize);
    CFileAccess::Close(file);
    return bytes;
}

// The pack's script, checked like the main file. False leaves script space zero.
bool LoadPackScript(int32_t* bytes, int32_t* fileSize)
{
    char name[64];
    PackFileName(name, sizeof(name), "SCR.SCM");
    CFileAccess::SelectDataFolder("");
    CFileAccess::UseUserDirectory();
    *bytes = LoadMainPart(CFileAccess::Open(name, "rb"), fileSize);
    CFileAccess::SelectDataFolder("");
    ScriptLayout layout;
    // This text stands only when the read failed. ReadLayout replaces it on each of its failures,
    // so the message below has a reason in both cases.
    const char* problem = "it could not be read";
    if (*bytes > 0 && ReadLayout(*bytes, &layout, &problem))
        return true;
    LogError("script error: mission pack %d is unusable (%s); the main script is used",
             static_cast<int>(CScriptEngine::activeMissionPack), problem);
    // Removes what the rejected pack left behind, so that a shorter main file is not followed by
    // bytes of the pack.
    std::memset(ScriptSpace, 0, kScriptMainSize);
    return false;
}

// Thread names fill up to 8 bytes and may lack a terminator, so the comparison stops after 8.
bool NameIs(const char name[8], const char* text) { return std::strncmp(name, text, 8) == 0; }

} // namespace

void CScriptEngine::LogScriptError(const char* text)
{
    // The text is copied and cut to 199 characters. It must not point into lastScriptError itself,
    // since source and destination would overlap.
    std::snprintf(lastScriptError, sizeof(lastScriptError), "%s", text);
    ++scriptErrorCount;
    OsLogString(text);
}

int32_t CScriptEngine::ReadGlobalInt(uint32_t offset)
{
    // The last valid offset leaves room for 4 bytes. Comparing against the size minus 4 avoids
    // adding to the offset, where 0xFFFFFFFF + 4 would wrap to 3 and pass.
    return offset <= kScriptMainSize - 4u ? ReadI32(ScriptSpace + offset) : 0;
}

void CScriptEngine::WriteGlobalInt(uint32_t offset, int32_t value)
{
    if (offset <= kScriptMainSize - 4u)
        std::memcpy(ScriptSpace + offset, &value, 4);
}

// Resets the engine and loads the main part, but starts no thread. The order matters: script space
// is filled and checked before the tables are read from it, and each table is cleared before its
// reader runs, because a failing reader returns early and leaves it alone.
void CScriptEngine::Init()
{
    std::memset(ScriptSpace, 0, sizeof(ScriptSpace));
    std::memset(MissionLocals, 0, sizeof(MissionLocals));

    // The idle list runs from record 95 down to record 0.
    idleList = nullptr;
    activeList = nullptr;
    for (int32_t i = 0; i < kThreadCount; ++i) {
        // The links are set in both directions because StartThreadInSlot may take a record out of
        // the middle of the list.
        CScriptThread& t = threads[i];
        t.Reset();
        t.next = idleList;
        t.prev = nullptr;
        if (idleList)
            idleList->prev = &t;
        idleList = &t;
    }

    CMissionCleanupList::Init();
    ClearVehicleWatches();
    InitWorldAids();
    CScriptBrains::Init();
    CScriptResourceList::Init();
    sideActivity = 0;

    // The main part: from the mission pack when one is set and it opens, else from the main file.
    loadedBytes = 0;
    scriptFileSize = 0;
    scriptLoaded = false;
    bool fromPack = false;
    // When the pack fails, activeMissionPack is set to 0. StartMission chooses its file by that
    // value, so missions then come from the main file whose offsets were loaded.
    if (activeMissionPack != 0 && CFrontEndOptions::CheckMissionPack()) {
        int32_t bytes = 0, size = 0;
        if (LoadPackScript(&bytes, &size)) {
            fromPack = true;
            loadedBytes = bytes;
            scriptFileSize = size;
            CTextTable::LoadLanguage(false);
        } else {
            // A pack that cannot be used counts as a missing one.
            activeMissionPack = 0;
        }
    }
    if (!fromPack) {
        CFileAccess::SelectDataFolder(kMainScriptFolder);
        loadedBytes = LoadMainPart(CFileAccess::Open(kMainScriptName, "rb"), &scriptFileSize);
        CFileAccess::SelectDataFolder("");
        ScriptLayout layout;
        const char* problem = "the file could not be read";
        // A failed read skips ReadLayout and keeps the default text. Setting loadedBytes to 0
        // afterwards makes scriptLoaded false and turns the readers below away.
        if (loadedBytes <= 0 || !ReadLayout(loadedBytes, &layout, &problem)) {
            LogError("script error: %s is unusable (%s); no script runs", kMainScriptPath, problem);
            std::memset(ScriptSpace, 0, kScriptMainSize);
            loadedBytes = 0;
        }
    }
    scriptLoaded = loadedBytes > 0;

    playerVehicleHandle = -1;
    playerVehicleFlag = 1;
    lastRandomPed = -1;
    missionPassedTime = 0;
    onMissionVarOffset = 0;

    std::memset(modelNames, 0, sizeof(modelNames));
    modelNameCount = 0;
    if (ReadModelNames())
        ResolveModelNames();

    missionRunning = 0;
    // With no usable table the mission count stays 0, and StartMission rejects every number.
    std::memset(missionOffsets, 0, sizeof(missionOffsets));
    mainSize = largestMissionSize = fifthValue = 0;
    missionCount = secondCount = 0;
    ReadMissionTable();
    ReadTargetScriptNames();

    streamedDirectoryAt = streamedDirectoryEnd = -1;
    const char* layoutProblem = nullptr;
    if (ScriptLayout layout; scriptLoaded && ReadLayout(loadedBytes, &layout, &layoutProblem)) {
        streamedDirectoryAt = layout.streamedDirectory;
        // The directory normally ends where the code begins. If the code lies before it in the
        // file, the end of the loaded bytes is the limit instead.
        streamedDirectoryEnd = layout.code > layout.streamedDirectory ? layout.code : loadedBytes;
    }
    if (!fromPack && scriptLoaded)
        CStreamedScriptStore::ReadDirectory();

    gosubUnwindCountdown = 0;
    savedWord = 0;
    std::memset(savedWords, 0, sizeof savedWords);
    savedByte = 0;
    std::memset(savedValues, 0, sizeof savedValues);
    missionStateWord = 0;
    missionFlagWord = 0;
    helpReserved = 0;
    helpOverride = 0;
    restoredMissionSkipCount = 0;
    drawListClear = 0;
    saveFlowDeadline = 0;
    saveFlowOneShot = 0;
    InitTextLinesAndDrawItems();
    ReleaseScriptTextures();
    FreeTableSlots();
    CScriptTaskListTable::Init();
    CScriptBrainTaskTable::Clear();

    CDecisionTableStore::Instance();
    CDelayedEvents::ClearPeds();
    CDelayedEvents::ClearSquads();
    CPedSquad::ClearAll();
}

namespace {

// A reload's effects reset has destroyed every effect already (and made the pre-created ones anew, perhaps in the
// same memory): only an effect still in the core's list, and not one of the pre-created, is the script's own.
bool ScriptEffectStillLive(const CFxEffectInstance* effect)
{
    // The pointer may refer to destroyed memory, so it is only compared and not dereferenced.
    if (!effect)
        return false;
    for (const CFxEffectInstance* own : CFxSystem::preCreatedEffects)
        if (own == effect)
            return false;
    for (const CIntrusiveListNode* node = gFxCore.effects.head; node; node = node->next)
        if (reinterpret_cast<const CFxEffectInstance*>(node) == effect)
            return true;
    return false;
}

} // namespace

// Gives every slot generation 1 and marks it free; slot 5's next handle at that generation would
// be 5 + 65536 = 65541. Live effects and checkpoints are destroyed before their pointers are
// cleared, since nothing here could find them afterwards.
void CScriptEngine::FreeTableSlots()
{
    // The last game's effects, checkpoints, 2-D effects and task sequences: free, their handles stale.
    for (int32_t i = 0; i < 32; ++i) {
        if (effectSlots[i].inUse && ScriptEffectStillLive(effectInstances[i]))
            gFxCore.DestroyEffect(effectInstances[i]);
        effectInstances[i] = nullptr;
        effectSlots[i] = CScriptHandleSlot{0, 0, 1};
    }
    for (int32_t i = 0; i < 20; ++i) {
        const auto* marker = static_cast<const CCheckpoint*>(checkpoints[i]);
        // Slot 3 with generation 2 gives 131075. The marker is removed only if it still carries
        // this handle as its id; a record now used by another marker stays.
        const uint32_t handle = static_cast<uint32_t>(i) | static_cast<uint32_t>(checkpointSlots[i].generation) << 16;
        if (checkpointSlots[i].inUse && marker && marker->id == handle)
            CWorldMarkers::RemoveCheckpoint(marker->id, marker->type);
        checkpoints[i] = nullptr;
        checkpointSlots[i] = CScriptHandleSlot{0, 0, 1};
    }
    checkpointCount = 0;
    for (int32_t i = 0; i < 64; ++i) {
        effect2dSlots[i] = CScriptHandleSlot{0, 0, 1};
        taskSequenceSlots[i] = CScriptHandleSlot{0, 0, 1};
    }
    CScriptEffectTable::Reset();
}

bool CScriptEngine::ReadModelNames()
{
    ScriptLayout layout;
    const char* problem;
    if (loadedBytes <= 0 || !ReadLayout(loadedBytes, &layout, &problem))
        return false;
    const uint8_t* segment = ScriptSpace + layout.modelNames;
    // ReadLayout has limited the count to the table size, so the loop needs no test of its own.
    modelNameCount = static_cast<uint16_t>(OsReadLE32(segment + kSegmentHeader) & 0xFFFF);
    for (int32_t i = 0; i < modelNameCount; ++i) {
        // All 24 bytes are copied as they are, so a full-length name has no terminator.
        // ResolveModelNames adds one in its own copy.
        std::memcpy(modelNames[i].name, segment + kSegmentHeader + 4 + kModelNameSize * i, kModelNameSize);
        modelNames[i].modelId = 0;
    }
    return true;
}

void CScriptEngine::ResolveModelNames()
{
    // Starts at 1 because scripts name entry k as -k, and 0 is an ordinary model id; entry 0
    // cannot be named that way.
    for (int32_t i = 1; i < modelNameCount && i < kModelNameCount; ++i) {
        char name[kModelNameSize + 1];
        std::memcpy(name, modelNames[i].name, kModelNameSize);
        name[kModelNameSize] = 0;
        // Set before the lookup, since ModelOperand passes this field on and uses -1 for no model.
        modelNames[i].modelId = -1;
        CModelDefStore::FindByName(name, &modelNames[i].modelId);
    }
}

// Returns false without touching the table when no script is loaded. The reads need no further
// checks, as ReadLayout has confirmed that the fixed values and all offsets lie within the bytes
// read.
bool CScriptEngine::ReadMissionTable()
{
    ScriptLayout layout;
    const char* problem;
    if (loadedBytes <= 0 || !ReadLayout(loadedBytes, &layout, &problem))
        return false;
    const uint8_t* segment = ScriptSpace + layout.missionTable + kSegmentHeader;
    mainSize = OsReadLE32(segment);
    largestMissionSize = OsReadLE32(segment + 4);
    missionCount = ReadI16(segment + 8);
    secondCount = ReadI16(segment + 10);
    fifthValue = OsReadLE32(segment + 12);
    for (int32_t i = 0; i < missionCount; ++i)
        missionOffsets[i] = OsReadLE32(segment + 16 + 4 * i);
    return true;
}

// Looks for an optional segment where the code begins. A script without it is valid: the names
// stay empty and the result is false.
bool CScriptEngine::ReadTargetScriptNames()
{
    constexpr int32_t kNames = CLockOnReticles::kAnyTargetScripts;
    constexpr int32_t kNameSize = static_cast<int32_t>(sizeof CLockOnReticles::anyTargetScripts[0]);
    constexpr int32_t kTagSize = static_cast<int32_t>(sizeof kTargetScriptsTag);
    // With five names of 8 characters this is 8 + 4 + 40 = 52 bytes. Both the loaded bytes and the
    // segment's own jump have to cover them.
    constexpr int32_t kSize = kSegmentHeader + kTagSize + kNames * kNameSize;
    std::memset(CLockOnReticles::anyTargetScripts, 0, sizeof CLockOnReticles::anyTargetScripts);
    ScriptLayout layout;
    const char* problem;
    if (loadedBytes <= 0 || !ReadLayout(loadedBytes, &layout, &problem) || layout.code > loadedBytes - kSize)
        return false;
    // A segment of its own: a jump that passes the names, then the tag.
    const uint8_t* segment = ScriptSpace + layout.code;
    const int32_t next = SegmentTarget(layout.code, loadedBytes);
    // Ordinary code may stand here instead, so the jump opcode, the operand type, a target beyond
    // the names and the tag must all match before the bytes are taken as names.
    if (OsReadLE16(segment) != 2 || segment[2] != 1 || next < layout.code + kSize ||
        std::memcmp(segment + kSegmentHeader, kTargetScriptsTag, kTagSize) != 0)
        return false;
    for (int32_t i = 0; i < kNames; ++i)
        std::memcpy(CLockOnReticles::anyTargetScripts[i],
                    segment + kSegmentHeader + kTagSize + kNameSize * i, kNameSize);
    return true;
}

void CScriptEngine::ClearMissionLocals() { std::memset(MissionLocals, 0, sizeof(MissionLocals)); }

// Answers 0 on every path, success or failure; problems are reported through the caller's
// ScriptError.
int8_t CScriptEngine::StartMission(CScriptThread* caller, int32_t number)
{
    // With this count set, missions are numbered down from 65535: 65535 is mission 0, 65534 is 1
    // and 65533 is 2. Lower numbers are ignored without an error, and 65536 becomes -1, which the
    // range test rejects.
    if (secondCount >= 1) {
        if (number < 65533)
            return 0;
        number = 65535 - number;
    }
    if (number < 0 || number >= missionCount || number >= kMissionCount) {
        char what[64];
        std::snprintf(what, sizeof(what), "mission %d is not in the mission table", static_cast<int>(number));
        caller->ScriptError(what);
        return 0;
    }

    // Paired with EndLongOperation below; a return added between them would leave the operation
    // open.
    CFrameClock::BeginLongOperation();
    const uint32_t offset = missionOffsets[number];
    // There is one mission area, and each load overwrites the code that stood there.
    uint8_t* area = ScriptSpace + kMissionAreaOffset;
    CFileAccess::EnterSubFolder("\\");
    int32_t bytes = -1;
    const bool fromPack = activeMissionPack != 0 && CFrontEndOptions::CheckMissionPack();
    if (fromPack) {
        char name[64];
        PackFileName(name, sizeof(name), "SCR.SCM");
        CFileAccess::UseUserDirectory();
        if (OsFile* file = CFileAccess::Open(name, "rb")) {
            // An offset above 0x7FFFFFFF would turn negative in the conversion, so it is treated
            // as a failed read.
            bytes = offset <= 0x7FFFFFFFu ? ReadUpTo(file, static_cast<int32_t>(offset), area, kMissionAreaSize) : -1;
            CFileAccess::Close(file);
        }
        CFileAccess::SelectDataFolder("");
    } else if (OsFile* file = CFileAccess::Open(kMainScriptPath, "rb")) {
        bytes = offset <= 0x7FFFFFFFu ? ReadUpTo(file, static_cast<int32_t>(offset), area, kMissionAreaSize) : -1;
        CFileAccess::Close(file);
    }

    if (bytes > 0) {
        // Clears the tail, so no code of a longer earlier mission remains behind a shorter one.
        std::memset(area + bytes, 0, static_cast<size_t>(kMissionAreaSize - bytes));
        ClearMissionLocals();
        if (CScriptThread* t = StartThread(area)) {
            t->isMission = 1;
            t->usesMissionLocals = 1;
            t->baseIp = area;
            missionRunning = 1;
            CTripSkip::Cancel(0);
        } else {
            caller->ScriptError("no free thread for the mission");
        }
    } else {
        char what[80];
        std::snprintf(what, sizeof(what), "mission %d at offset %u could not be read", static_cast<int>(number),
                      static_cast<unsigned>(offset));
        caller->ScriptError(what);
    }
    CFrameClock::EndLongOperation();
    CSaveGame::offerCheckpointSave = 0;
    return 0;
}

// Takes the head of the idle list, or returns null when all records are in use. The new thread
// goes to the head of the active list, which Update has already passed, so a thread started by a
// running thread first runs in the next update.
CScriptThread* CScriptEngine::StartThread(uint8_t* ip)
{
    CScriptThread* t = idleList;
    if (!t)
        return nullptr;
    // The idle list moves on first, because the record's next link is rewritten for the active
    // list below.
    idleList = t->next;
    if (idleList)
        idleList->prev = nullptr;
    t->Reset();
    t->ip = ip;
    t->next = activeList;
    if (activeList)
        activeList->prev = t;
    activeList = t;
    t->isActive = 1;
    return t;
}

// Starts a thread in one particular record. The record is searched for in the idle list, so a bad
// index or a record already in use gives null and changes nothing.
CScriptThread* CScriptEngine::StartThreadInSlot(uint8_t* ip, int32_t index)
{
    if (index < 0 || index >= kThreadCount)
        return nullptr;
    CScriptThread* t = idleList;
    while (t && t != &threads[index])
        t = t->next;
    if (!t)
        return nullptr;
    // Unlinks from any position: taking 94 out of 95, 94, 93 joins 95 to 93, and taking the head
    // moves idleList.
    if (t->prev)
        t->prev->next = t->next;
    else
        idleList = t->next;
    if (t->next)
        t->next->prev = t->prev;
    t->Reset();
    t->ip = ip;
    t->next = activeList;
    if (activeList)
        activeList->prev = t;
    activeList = t;
    t->isActive = 1;
    return t;
}

void CScriptEngine::StartMainThread()
{
    // Without a usable script file there is nothing to run; Init has said why.
    if (!scriptLoaded)
        return;
    // Execution starts at offset 0, where the first segment header is itself a jump; following the
    // headers' jumps carries the thread past the tables to the code.
    if (!StartThread(ScriptSpace))
        LogScriptError("script error: no free thread for the main script");
}

// The pointer must refer to a record of the threads array; the subtraction has no meaning for
// other records.
int32_t CScriptEngine::GetThreadIndex(const CScriptThread* thread) { return static_cast<int32_t>(thread - threads); }

void CScriptEngine::Update()
{
    const float step = CFrameClock::timeStepRaw > 0.0f ? CFrameClock::timeStepRaw : 0.0f;
    // One unit of time step is 20 ms, so 1.5 gives 30 ms. A negative step has been raised to 0
    // above, so the timers do not run backwards.
    const uint32_t elapsed = CFrameClock::WholeMs(step / 50.0f * 1000.0f);

    UpdateUpsideDownCars();
    UpdateStuckCars();
    CMissionCleanupList::UpdateFrozen();
    DrawSpheres();
    UpdateSearchlights();
    CScriptBrains::ScanAroundPlayer();

    if (gosubUnwindCountdown != 0)
        --gosubUnwindCountdown;

    // A value of 1 clears the lists once. Other non-zero values stay set and clear them at every
    // update until something resets the value.
    if (drawListClear != 0) {
        ResetTextLinesAndDrawItems();
        if (drawListClear == 1)
            drawListClear = 0;
    }

    const uint32_t now = CFrameClock::gameTimeMs;
    // Drives the timed part of the save flow. State 2 sets a deadline 4 seconds ahead, and 3 waits
    // until the clock has passed it: set at 10000, it ends at the first update later than 14000.
    // State 4 opens the retry prompt and leaves 5. State 6 prepares 7, which ends the flow.
    switch (CSaveGame::saveFlowState) {
    case 2:
        saveFlowDeadline = now + 4000;
        CSaveGame::saveFlowState = 3;
        break;
    case 3:
        if (saveFlowDeadline < now)
            CSaveGame::saveFlowState = 4;
        break;
    case 4:
        CSaveGame::saveFlowState = 5;
        MenuManager::ShowRetryPrompt();
        break;
    case 6:
        saveFlowDeadline = now + 500;
        CSaveGame::saveFlowState = 7;
        saveFlowOneShot = 0;
        break;
    case 7:
        if (!saveFlowOneShot) {
            saveFlowOneShot = 1;
            CPlayerRecord& record = CPlayerRecord::Get(CPlayerRecord::currentPlayer);
            if (CPedEntity* ped = record.ped)
                ped->maxHealth = record.maxHealth;
        }
        CSaveGame::saveFlowState = 0;
        // Leaves before the timers and threads, so no script runs in this update; the work above
        // the switch has already been done.
        return;
    default:
        break;
    }

    // Slots 40 and 41 are the mission's millisecond timers, at bytes 160 and 164. They advance
    // here once per update, however many mission threads there are.
    for (int32_t slot : {40, 41}) {
        uint32_t timer;
        std::memcpy(&timer, MissionLocals + 4 * slot, 4);
        timer += elapsed;
        std::memcpy(MissionLocals + 4 * slot, &timer, 4);
    }

    CLoadingProgress::Advance();

    CScriptThread* t = activeList;
    while (t) {
        // Read before Run, because a thread that ends during its turn may leave the active list
        // and have its links changed.
        CScriptThread* next = t->next;
        // Each thread's own two timers advance even when its turn is skipped. Adding as unsigned
        // makes an overflow wrap, where signed addition would be undefined.
        t->locals[40] = static_cast<int32_t>(static_cast<uint32_t>(t->locals[40]) + elapsed);
        t->locals[41] = static_cast<int32_t>(static_cast<uint32_t>(t->locals[41]) + elapsed);
        // With a count of 2 and one mission thread, that thread misses two updates while the other
        // threads keep running.
        if (t->isMission && restoredMissionSkipCount >= 1)
            --restoredMissionSkipCount;
        else
            t->Run();
        // The thread that just ran may have ended the next one. The walk stops there instead of
        // following links that no longer belong to the active list; the remaining threads wait for
        // the next update.
        if (!next || !next->isActive)
            break;
        t = next;
    }

    CSaveGame::WasMissionStateRestored(true);
    CLoadingProgress::Advance();

    const int32_t peds = CEntityPools::ms_pedPool ? CEntityPools::ms_pedPool->m_count : 0;
    // Runs after the threads, so mission peds created in this update are included. Empty pool
    // places and peds without a mind are passed over.
    for (int32_t i = peds - 1; i >= 0; --i) {
        CPedEntity* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (ped && ped->creatorKind == PED_CREATOR_MISSION && ped->mind)
            ped->mind->NoteTopEvent(0, 0);
    }
}

// Offset 0 can stand for no variable because the first segment header lies there. Only the value 1
// counts as being on a mission.
bool CScriptEngine::IsOnMission() { return onMissionVarOffset != 0 && ReadGlobalInt(onMissionVarOffset) == 1; }

// Gives the newest mission thread whose name is not "noname", or an empty string. The result is a
// shared static buffer that the next call overwrites, so a caller that keeps the name must copy
// it.
const char* CScriptEngine::GetRunningScriptName()
{
    static char name[9];
    for (const CScriptThread* t = activeList; t; t = t->next) {
        if (t->isMission && !NameIs(t->name, "noname")) {
            std::memcpy(name, t->name, 8);
            name[8] = 0;
            return name;
        }
    }
    name[0] = 0;
    return name;
}

bool CScriptEngine::IsSkipCutsceneRequested()
{
    // Only the head of the active list, the most recently started thread, is compared with the
    // exempt names.
    if (activeList)
        for (const char* exempt : kUnskippable)
            if (NameIs(activeList->name, exempt))
                return false;

    const CControlPad* pad = CControlPad::ForPlayer(0);
    // Down now and up in the previous state: a button held since before the cutscene does not skip
    // it.
    if (pad && pad->currentState.Button[12] != 0 && pad->previousState.Button[12] == 0)
        return true;
    if (OsKeyJustPressed(53))
        return true;
    const uint32_t space = MapCharToGameKey(' ');
    if (space != 100 && OsKeyJustPressed(static_cast<int32_t>(space)))
        return true;
    // A new touch anywhere counts only while the touch controls are not built; otherwise the
    // widget below decides.
    if (!CTouchControls::AreControlsBuilt() && CControlPad::screenTouched && !CControlPad::screenTouchedPrevious)
        return true;
    return CTouchControls::IsWidgetReleased(41, nullptr, 3);
}

// Undoes every tie before the memory goes: the seat first, while the ped's vehicle pointer is
// still valid, then effects, world grid and lists. A null ped is ignored, and the caller's pointer
// must not be used afterwards.
void CScriptEngine::DeletePed(CPedEntity* ped)
{
    if (!ped)
        return;
    if (CVehicleEntity* vehicle = ped->IsInVehicle() ? ped->vehicle : nullptr) {
        if (vehicle->driver == ped) {
            if (ped->pedType == 6 && vehicle->HasVehicleFlag(VehicleFlag::countedAsPolice))
                vehicle->SetCountedAsPolice(false);
            vehicle->DropDriver(true);
            vehicle->SetStatus(VEHICLE_STATUS_ABANDONED);
            if (vehicle->driveState.driveMission == 5)
                vehicle->driveState.driveMission = 1;
        } else {
            vehicle->DropPassenger(ped);
        }
    }
    // The script's effects on the ped's frame or one of its bones let go of it.
    const auto* pedFrame = ped->m_renderObject ? static_cast<const SgFrame*>(ped->m_renderObject->parent) : nullptr;
    // An effect may hold a pointer to the ped or to a matrix inside its frame, both of which would
    // dangle. The effect itself lives on, and its slot stays in use.
    for (int32_t i = 0; i < 32; ++i) {
        CFxEffectInstance* effect = effectInstances[i];
        if (!effect || !effectSlots[i].inUse)
            continue;
        if (effect->entity == ped || (pedFrame && effect->parent == &pedFrame->ltm)) {
            effect->parent = nullptr;
            effect->entity = nullptr;
        }
    }
    CWorldGrid::ForgetEntity(ped);
    ped->RemoveFromWorld();
    ped->LeaveMovingList();
    // Read now because the ped cannot be examined after the delete below.
    const bool mission = ped->creatorKind == PED_CREATOR_MISSION;
    // A player's ped leaves its record empty, as the player's own deletion leaves it.
    CPlayerRecord* const players = CPlayerRecord::ms_players;
    // Compared while the pointer is still valid. The record is cleared only after the delete, so
    // the destructor still finds the ped in it.
    const bool held[2] = {players[0].ped == ped, players[1].ped == ped};
    delete ped;
    for (int32_t i = 0; i < 2; ++i)
        if (held[i])
            players[i].ped = nullptr;
    // The test keeps the count from dropping below 0.
    if (mission && CPedSpawner::scriptCount > 0)
        --CPedSpawner::scriptCount;
}

void CScriptEngine::DrawAreaMarker(uint64_t ownerId, float x1, float y1, float x2, float y2, float z)
{
    // The corners may come in any order: x1 = 10 and x2 = 4 give centre 7 and half width 3, since
    // the larger value is taken before the centre is subtracted.
    const float cx = (x1 + x2) * 0.5f;
    const float cy = (y1 + y2) * 0.5f;
    const float hx = std::max(x1, x2) - cx;
    const float hy = std::max(y1, y2) - cy;
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(cx, cy) + 2.0f;
    CWorldMarkers::RequestTripleRing(ownerId, CVec3(cx, cy, z), hx, hy);
}
