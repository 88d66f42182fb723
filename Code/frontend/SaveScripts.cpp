/*
 * Writes and reads back the script state of a save game as one sequential stream: script space,
 * brains, engine tables, surviving threads, then the resources those threads hold. The stream
 * carries no field tags, so SaveScripts and LoadScripts must handle the same values in the same
 * order and widths; a change on one side needs its twin on the other. Pointers never go into the
 * stream; they travel as script space offsets, thread slots or pool indices. S::failed is the
 * shared verdict both methods end on. RestoreObjectPairs is a separate later step that uses the
 * handles LoadScripts has read.
 */
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/WorldEntity.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/hud/TextTable.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/script/ScriptThread.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/streaming/ResourceStreamer.h"
#include "OS/OsLog.h"

// Block 1: the script space, the tables scripts fill at run time and the threads that survive a load.

namespace {

using S = CSerialStream;
using E = CScriptEngine;

// Largest piece handed to the stream at once when the script space is moved.
constexpr int32_t kPart = 65000;
// Must equal the length of CScriptEngine::hiddenBuildings: the save writes two values per element
// and the load skips 2 * kHidden values.
constexpr int32_t kHidden = 20;
// Each pair takes two neighbouring elements of objectPairs, so that table needs 20 handles.
constexpr int32_t kPairs = 10;
constexpr int32_t kBrainRecordSize = 20;
constexpr int32_t kThreadRecordSize = 256;
// The run state fills the end of the thread record exactly: 56 + 200 = 256.
constexpr int32_t kRunStateAt = 56;
constexpr int32_t kRunStateSize = 200;
constexpr int32_t kMissionSpace = kMissionAreaSize / 2;   // 34500, two of them
// Shares a 16-bit word with the thread slot, so slots must stay below 0x8000.
constexpr uint16_t kMissionBit = 0x8000;
constexpr int32_t kFirstSpecialModel = 290;
constexpr int32_t kLastSpecialModel = 299;
constexpr int32_t kTexDictBase = 25575;
constexpr uint8_t kMissionHoldAndKeep = 12;
constexpr uint8_t kMissionHold = 4;
constexpr uint32_t kFlagsGlobal = 1556;
// The mask is 0x100002; LoadScripts clears these two bits and keeps the others.
constexpr uint32_t kFlagBits = (1u << 1) | (1u << 20);
constexpr uint32_t kClearedGlobal = 14368;
constexpr int32_t kReasonMissionEnd = 5;
constexpr int32_t kMissionSkipUpdates = 10;
constexpr uint8_t kNoBrain = 255;


// A value of a save that would index past its table fails the load.
bool Refuse(const char* what)
{
    OsLogFormat("Loading error: %s (%s)", "SCRIPTS", what);
    // Callers return this function's result directly, but the flag has to be set as well because
    // the stream state is shared with the other blocks.
    S::failed = true;
    return false;
}

// Cuts the bytes into pieces of kPart and a shorter last one: 140000 bytes go out as 65000, 65000
// and 10000. A size of 0 writes nothing and succeeds.
bool WriteInParts(const uint8_t* bytes, int32_t size)
{
    for (int32_t at = 0; at < size; at += kPart)
        if (!S::Write(bytes + at, size - at < kPart ? size - at : kPart))
            return false;
    return true;
}

// Has to cut at the same places as WriteInParts, because a file with sync counters carries one
// before each piece.
bool ReadInParts(uint8_t* bytes, int32_t size)
{
    for (int32_t at = 0; at < size; at += kPart)
        if (!ReadValue(bytes + at, size - at < kPart ? size - at : kPart))
            return false;
    return true;
}

// The 20-byte brain record.
void PackBrain(const CScriptBrain& b, uint8_t* out)
{
    std::memset(out, 0, kBrainRecordSize);
    std::memcpy(out + 0, &b.script, 2);
    out[2] = b.kind;
    out[3] = b.group;
    out[4] = b.enabled;
    // Stored in a single byte and read back unsigned, so only 0 to 255 survives the round trip.
    out[5] = static_cast<uint8_t>(b.percent);
    std::memcpy(out + 6, &b.model, 2);
    std::memcpy(out + 8, &b.radius, 4);
    std::memcpy(out + 12, b.name, 8);
}

// Offsets mirror PackBrain. The script index is taken as it stands; LoadScripts checks its range
// afterwards.
void UnpackBrain(const uint8_t* in, CScriptBrain& b)
{
    std::memcpy(&b.script, in + 0, 2);
    b.kind = in[2];
    b.group = in[3];
    b.enabled = in[4];
    b.percent = in[5];
    std::memcpy(&b.model, in + 6, 2);
    std::memcpy(&b.radius, in + 8, 4);
    std::memcpy(b.name, in + 12, 8);
}

// A thread's 200-byte run state: locals and timers, stack depth, flags, wake time and condition state.
struct RunState {
    // Zeroed because PackRunState fills only bytes 0 to 189; the last ten would otherwise be
    // written with stale stack contents.
    uint8_t bytes[kRunStateSize] = {};
};

void PackRunState(const CScriptThread& t, RunState& r)
{
    uint8_t* p = r.bytes;
    std::memcpy(p, t.locals, sizeof t.locals);
    p += sizeof t.locals;   // 168
    std::memcpy(p, &t.stackDepth, 2);
    p += 2;
    // The order here is the file format: UnpackRunState picks the flags up by position, p[0] to
    // p[9].
    const uint8_t flags[] = {t.isActive,    t.condResult, t.isMission,       t.isStreamed,          t.commandFlag,
                             t.brainKind,   t.notFlag,    t.deathArrestCheck, t.deathArrestExecuted, t.usesMissionLocals};
    std::memcpy(p, flags, sizeof flags);
    p += sizeof flags;   // 180
    std::memcpy(p, &t.wakeTime, 4);
    std::memcpy(p + 4, &t.andOrState, 2);
    std::memcpy(p + 6, &t.pendingSkipJump, 4);
}

// Restores values only; the code pointer and return stack follow the record in the stream as
// offsets and are set by LoadScripts.
void UnpackRunState(const RunState& r, CScriptThread& t)
{
    const uint8_t* p = r.bytes;
    std::memcpy(t.locals, p, sizeof t.locals);
    p += sizeof t.locals;
    std::memcpy(&t.stackDepth, p, 2);
    p += 2;
    t.isActive = p[0];
    t.condResult = p[1];
    t.isMission = p[2];
    t.isStreamed = p[3];
    t.commandFlag = p[4];
    t.brainKind = p[5];
    t.notFlag = p[6];
    t.deathArrestCheck = p[7];
    t.deathArrestExecuted = p[8];
    t.usesMissionLocals = p[9];
    p += 10;
    std::memcpy(&t.wakeTime, p, 4);
    std::memcpy(&t.andOrState, p + 4, 2);
    std::memcpy(&t.pendingSkipJump, p + 6, 4);
    // A file can hold any 16-bit depth, while the return stack has kReturnDepth entries, so a
    // larger depth is cut to that limit.
    if (t.stackDepth > CScriptThread::kReturnDepth)
        t.stackDepth = CScriptThread::kReturnDepth;
}

// Turns a code pointer into a position that still holds when the script space sits at another
// address. Null and pointers outside the space give 0, which the loader turns into null for a
// return address and into the start of the space for the code pointer.
int32_t SpaceOffset(const uint8_t* p)
{
    return p && p >= ScriptSpace && p < ScriptSpace + kScriptSpaceSize ? static_cast<int32_t>(p - ScriptSpace) : 0;
}

// Threads a save keeps: active, not on a streamed script and not a brain's.
bool IsSaved(const CScriptThread* t) { return !t->isStreamed && t->brainKind == kNoBrain; }

int32_t Slot(const CScriptThread* t) { return static_cast<int32_t>(t - CScriptEngine::threads); }

// Looks the owner up in the active list before reading from it, so a null or no longer active
// owner is simply not saved. IsSaved does not test for activity itself; it relies on callers
// walking this list.
bool IsSavedOwner(const CScriptThread* owner)
{
    for (const CScriptThread* t = CScriptEngine::activeList; t; t = t->next)
        if (t == owner)
            return IsSaved(t);
    return false;
}

// Shifts the index by one so that 0 can mean "no entity": pool slot 0 is stored as 1, and the
// loader subtracts 1 again. A missing pool or an entity outside it also gives 0.
int32_t PoolIndexPlusOne(const CWorldEntity* e, const CEntityPool* pool)
{
    const int32_t index = pool ? pool->IndexOf(e) : -1;
    return index >= 0 ? index + 1 : 0;
}

} // namespace

bool CSaveGame::SaveScripts()
{
    // Set again below for a mission thread saved with reason 0 or for a mission state word of 1.
    // KeepsBlipInUse reads it for the radar block, so it must be settled before that block is
    // written.
    midMissionSave = 0;
    // 1: the script space in use.
    const int32_t used = static_cast<int32_t>(CScriptEngine::mainSize < static_cast<uint32_t>(kScriptSpaceSize)
                                                  ? CScriptEngine::mainSize
                                                  : static_cast<uint32_t>(kScriptSpaceSize));
    // The size goes first, capped at kScriptSpaceSize, since the loader refuses a larger one.
    WriteValue(used);
    WriteInParts(ScriptSpace, used);
    // 2: the brains.
    for (const CScriptBrain& brain : CScriptBrains::brains) {
        // No brain count is stored; both directions rely on the length of the brains table.
        uint8_t record[kBrainRecordSize];
        PackBrain(brain, record);
        S::Write(record, kBrainRecordSize);
    }
    // 3.
    WriteValue(static_cast<int32_t>(CScriptEngine::onMissionVarOffset));
    WriteValue(E::savedWord);
    // 4: building swaps.
    for (const CScriptModelSwap& swap : CScriptEngine::modelSwaps) {
        // An unused swap, or one whose building is not in the pool, becomes four zeros. A building
        // in pool slot 4 is written as 2, 5, its current model and its earlier model.
        const int32_t index = swap.building ? PoolIndexPlusOne(swap.building, CEntityPools::ms_buildingPool) : 0;
        WriteValue(index ? 2 : 0);
        WriteValue(index);
        WriteValue(index ? static_cast<int32_t>(swap.building->m_modelIndex) : 0);
        WriteValue(index ? swap.earlierModel : 0);
    }
    // 5: hidden entities, by type.
    for (const CWorldEntity* e : CScriptEngine::hiddenBuildings) {
        int32_t kind = 0, index = 0;
        if (e) {
            // The kind tells which pool the index belongs to. An entity of another type is stored
            // as 0, 0 like an empty entry.
            switch (e->GetType()) {
            case ENTITY_TYPE_BUILDING: kind = 2; index = PoolIndexPlusOne(e, CEntityPools::ms_buildingPool); break;
            case ENTITY_TYPE_OBJECT: kind = 3; index = PoolIndexPlusOne(e, CEntityPools::ms_objectPool); break;
            case ENTITY_TYPE_DUMMY: kind = 4; index = PoolIndexPlusOne(e, CEntityPools::ms_dummyPool); break;
            default: break;
            }
        }
        WriteValue(kind);
        WriteValue(index);
    }
    // 6 to 9.
    for (int32_t word : E::savedWords)
        WriteValue(word);
    for (int32_t handle : CScriptEngine::objectPairs)
        WriteValue(handle);
    for (const CScriptAnimOverride& o : CScriptEngine::animOverrides) {
        WriteValue(o.model);
        S::Write(o.name, sizeof o.name);
    }
    // 9: the offer-checkpoint-save flag and an engine byte, then the side-activity flag and four engine values.
    WriteValue(CSaveGame::offerCheckpointSave);
    WriteValue(E::savedByte);
    WriteValue(static_cast<int32_t>(E::sideActivity));
    WriteValue(E::savedValues[0]);
    // The two middle values are narrowed to 16 bits; the loader skips them with the same widths,
    // and a different width would shift all that follows.
    WriteValue(static_cast<int16_t>(E::savedValues[1]));
    WriteValue(static_cast<int16_t>(E::savedValues[2]));
    WriteValue(E::savedValues[3]);

    // 10 to 12: the threads, from the tail of the active list to its head.
    int32_t count = 0;
    // One pass finds both the tail and the count, which must precede the records. The tail may
    // itself be a thread that is not saved, so the backward walk tests IsSaved again. An empty
    // list gives a count of 0 and no records.
    const CScriptThread* tail = nullptr;
    for (const CScriptThread* t = CScriptEngine::activeList; t; t = t->next) {
        count += IsSaved(t) ? 1 : 0;
        tail = t;
    }
    WriteValue(count);
    const int32_t reason = CGameFlow::lastAutoSaveReason;
    WriteValue(reason);
    bool missionSaved = false;
    for (const CScriptThread* t = tail; t; t = t->prev) {
        if (!IsSaved(t))
            continue;
        const bool mission = t->isMission != 0;
        // A mission thread in slot 5 is stored as 0x8005, an ordinary one as 0x0005.
        WriteValue(static_cast<uint16_t>(Slot(t) | (mission ? kMissionBit : 0)));
        // The streamed script index. IsSaved has already left out threads on streamed scripts, so
        // it is -1 here; the loader also accepts an index.
        WriteValue(int32_t{-1});
        if (mission) {
            missionSaved = true;
            if (reason == 0)
                midMissionSave = 1;
            std::memcpy(currentMissionName, t->name, sizeof currentMissionName);
            // The mission area is 69000 bytes, more than kPart, hence two halves of 34500. It
            // precedes the thread record because the loader reads it before starting the thread.
            S::Write(ScriptSpace + kMissionAreaOffset, kMissionSpace);
            S::Write(ScriptSpace + kMissionAreaOffset + kMissionSpace, kMissionSpace);
            S::Write(MissionLocals, kMissionLocalsSize);
        }
        // Only the name at 8 and the run state at 56 are filled; the loader ignores the other
        // bytes, which stay zero.
        uint8_t record[kThreadRecordSize] = {};
        std::memcpy(record + 8, t->name, 8);
        RunState state;
        PackRunState(*t, state);
        std::memcpy(record + kRunStateAt, state.bytes, kRunStateSize);
        S::Write(record, kThreadRecordSize);
        WriteValue(SpaceOffset(t->ip));
        // Entries above the stack depth are written as 0, so each thread has the same number of
        // offsets whatever its depth.
        for (int32_t i = 0; i < CScriptThread::kReturnDepth; ++i)
            WriteValue(i < t->stackDepth ? SpaceOffset(t->returnStack[i]) : 0);
    }

    // 13: the saved threads' resources.
    uint16_t held = 0;
    // The condition must match that of the loop below, or the count would not agree with the
    // entries that follow it.
    for (const CScriptResourceEntry& e : CScriptResourceList::entries)
        held += e.kind != 0 && IsSavedOwner(e.owner) ? 1 : 0;
    WriteValue(held);
    for (int32_t i = 0; i < CScriptResourceList::kEntries; ++i) {
        const CScriptResourceEntry& e = CScriptResourceList::entries[i];
        if (e.kind == 0 || !IsSavedOwner(e.owner))
            continue;
        // The entry's own index is stored, since skipped entries leave gaps and the loader puts
        // each one back where it was.
        WriteValue(static_cast<uint16_t>(i));
        WriteValue(static_cast<uint16_t>(Slot(e.owner)));
        WriteValue(e.id);
        WriteValue(e.kind);
        // For ids 290 to 299 the id alone does not tell the loader what to load, so the model's
        // name goes along for SetSpecialModel.
        if (e.kind == 2 && e.id >= kFirstSpecialModel && e.id <= kLastSpecialModel) {
            const CModelDef* def = CModelDefStore::Get(e.id);
            char name[CModelDef::kNameSize] = {};
            if (def)
                std::memcpy(name, def->name, sizeof name - 1);
            // The stored length counts the terminator: a five-letter name gives 6 and six bytes. A
            // model without a definition gives an empty name with length 1.
            const int32_t length = static_cast<int32_t>(std::strlen(name));
            WriteValue(length + 1);
            S::Write(name, length + 1);
        }
    }

    // 14, 15.
    WriteValue(E::missionStateWord);
    if (E::missionStateWord == 1)
        midMissionSave = 1;
    // Present only when a mission thread was written; the loader makes the same choice from the
    // mission bit of the slot words.
    if (missionSaved) {
        char name[8] = {};
        CTextTable::GetMissionTableName(name);
        S::Write(name, 8);
        WriteValue(E::missionFlagWord);
    }
    return !S::failed;
}

// Works directly on the live engine tables and undoes nothing on failure: a false return can leave
// some of them replaced and others not.
bool CSaveGame::LoadScripts()
{
    // 1: the script file again, then the saved space over it.
    CScriptEngine::Init();
    int32_t used = 0;
    if (!ReadValue(used))
        return false;
    if (used < 0 || used > kScriptSpaceSize)
        return Refuse("script space");
    if (!ReadInParts(ScriptSpace, used))
        return false;
    // The globals live in the script space, so these changes have to come after the saved bytes
    // are read, which would otherwise overwrite them. A value of 0x100003 becomes 1.
    const uint32_t flags = static_cast<uint32_t>(CScriptEngine::ReadGlobalInt(kFlagsGlobal));
    if (flags & kFlagBits)
        CScriptEngine::WriteGlobalInt(kFlagsGlobal, static_cast<int32_t>(flags & ~kFlagBits));
    CScriptEngine::WriteGlobalInt(kClearedGlobal, 0);

    // 2, 3.
    for (CScriptBrain& brain : CScriptBrains::brains) {
        uint8_t record[kBrainRecordSize];
        if (!ReadValue(record, kBrainRecordSize))
            return false;
        UnpackBrain(record, brain);
        // The brain's streamed script indexes the store's slots when the brain is used.
        if (brain.script < -1 || brain.script >= CStreamedScriptStore::kSlotCount)
            return Refuse("brain script");
    }
    // Read at the 32-bit width the save used, then narrowed to the 16-bit engine field.
    int32_t onMission = 0;
    ReadValue(onMission);
    CScriptEngine::onMissionVarOffset = static_cast<uint16_t>(onMission);
    ReadValue(E::savedWord);

    // 4: building swaps; a building whose pool slot is free now is gone, and a swap naming a model that is not
    // defined is dropped (the building keeps the model it has).
    for (CScriptModelSwap& swap : CScriptEngine::modelSwaps) {
        // All four values are read before any is judged, so a dropped swap does not put the stream
        // out of step.
        int32_t kind = 0, index = 0, shown = 0, earlier = 0;
        ReadValue(kind);
        ReadValue(index);
        ReadValue(shown);
        if (!ReadValue(earlier))
            return false;
        // Emptied first, so that a swap skipped below leaves a blank entry and not one from before
        // the load.
        swap = CScriptModelSwap{};
        const CEntityPool* pool = CEntityPools::ms_buildingPool;
        if (kind != 2 || !pool || index < 1 || !pool->IsInUse(index - 1) || !CModelDefStore::Get(shown) ||
            !CModelDefStore::Get(earlier))
            continue;
        auto* building = static_cast<CWorldEntity*>(pool->Slot(index - 1));
        swap.building = building;
        swap.earlierModel = earlier;
        CScriptEngine::SwapBuildingModel(building, shown);
    }
    // 5 to 7: hidden entities dropped, engine words, the object pairs for later.
    for (int32_t i = 0; i < 2 * kHidden; ++i) {
        // 20 entries of kind and index make 40 values, read only to move the stream past them.
        int32_t dropped = 0;
        ReadValue(dropped);
    }
    for (int32_t& word : E::savedWords)
        ReadValue(word);
    for (int32_t& handle : CScriptEngine::objectPairs)
        ReadValue(handle);
    // 8: animation overrides.
    for (CScriptAnimOverride& o : CScriptEngine::animOverrides) {
        ReadValue(o.model);
        if (!ReadValue(o.name, sizeof o.name))
            return false;
        // The stored name may fill the whole array without a terminator.
        o.name[sizeof o.name - 1] = 0;
        if (o.model != -1)
            CScriptEngine::SetModelAnimFile(o.model, o.name);
    }
    // 9: the two bytes back into the engine (the offer-checkpoint-save flag first), five values read and dropped.
    int32_t i32 = 0;
    int16_t i16 = 0;
    ReadValue(CSaveGame::offerCheckpointSave);
    ReadValue(E::savedByte);
    ReadValue(i32);
    ReadValue(i32);
    ReadValue(i16);
    ReadValue(i16);
    ReadValue(i32);

    // 10 to 12: the threads.
    int32_t count = 0, reason = 0;
    ReadValue(count);
    if (!ReadValue(reason))
        return false;
    CGameFlow::lastAutoSaveReason = reason;
    midMissionLoad = 0;
    if (count < 0 || count > CScriptEngine::kThreadCount)
        return Refuse("thread count");
    bool missionRead = false;
    for (int32_t n = 0; n < count; ++n) {
        uint16_t slotWord = 0;
        int32_t streamed = -1;
        ReadValue(slotWord);
        if (!ReadValue(streamed))
            return false;
        const bool mission = (slotWord & kMissionBit) != 0;
        // 0x8005 gives a mission thread in slot 5.
        const int32_t slot = slotWord & ~kMissionBit;
        if (slot >= CScriptEngine::kThreadCount)
            return Refuse("thread slot");
        // Only the upper end is checked: a negative index means the thread runs no streamed
        // script.
        if (streamed >= CStreamedScriptStore::kSlotCount)
            return Refuse("streamed script");
        CScriptThread* t = nullptr;
        if (mission) {
            missionRead = true;
            if (!ReadValue(ScriptSpace + kMissionAreaOffset, kMissionSpace) ||
                !ReadValue(ScriptSpace + kMissionAreaOffset + kMissionSpace, kMissionSpace) ||
                !ReadValue(MissionLocals, kMissionLocalsSize))
                return false;
            t = CScriptEngine::StartThreadInSlot(ScriptSpace + kMissionAreaOffset, slot);
            // Reason 5 also sets the skip count to 10, while reason 0 marks the load as
            // mid-mission. With other reasons the mission thread is restored without touching
            // these values.
            if (reason == kReasonMissionEnd) {
                CScriptEngine::restoredMissionSkipCount = kMissionSkipUpdates;
                CScriptEngine::missionRunning = 1;
            } else if (reason == 0) {
                midMissionLoad = 1;
                CScriptEngine::missionRunning = 1;
            }
        } else if (streamed >= 0) {
            // Blocking loads are allowed for this one start and switched off straight after.
            // StartScript is given no slot, so the stored slot is not used here.
            CStreamedScriptStore::blockingLoadsAllowed = true;
            t = CStreamedScriptStore::StartScript(streamed);
            CStreamedScriptStore::blockingLoadsAllowed = false;
        } else {
            t = CScriptEngine::StartThreadInSlot(ScriptSpace, slot);
        }
        uint8_t record[kThreadRecordSize];
        if (!ReadValue(record, kThreadRecordSize))
            return false;
        // The first offset is the code pointer, the rest are the return stack from index 0 up.
        int32_t offsets[1 + CScriptThread::kReturnDepth];
        for (int32_t& o : offsets)
            ReadValue(o);
        if (S::failed)
            return false;
        // The offsets are checked before anything is copied into the thread, because they become
        // pointers into the script space below.
        for (int32_t o : offsets)
            if (o < 0 || o >= kScriptSpaceSize)
                return Refuse("code offset");
        // Tested only after the record and offsets are read; skipping earlier would make the next
        // thread start in the middle of this one's data.
        if (!t)
            continue;
        std::memcpy(t->name, record + 8, 8);
        RunState state;
        std::memcpy(state.bytes, record + kRunStateAt, kRunStateSize);
        UnpackRunState(state, *t);
        // Must follow UnpackRunState, which has just overwritten the flag with the stored byte.
        t->isActive = 1;
        // The bit in the slot word decides what is a mission thread; the flags from the run state
        // are overridden to agree with it.
        if (mission) {
            t->isMission = 1;
            t->usesMissionLocals = 1;
            t->baseIp = ScriptSpace + kMissionAreaOffset;
            std::memcpy(currentMissionName, t->name, sizeof currentMissionName);
        }
        t->ip = ScriptSpace + offsets[0];
        // With a stack depth of 2, the first two offsets become pointers and the zeros after them
        // become null.
        for (int32_t i = 0; i < CScriptThread::kReturnDepth; ++i)
            t->returnStack[i] = offsets[i + 1] ? ScriptSpace + offsets[i + 1] : nullptr;
    }

    // 13: resources asked for again.
    uint16_t held = 0;
    if (!ReadValue(held))
        return false;
    for (int32_t n = 0; n < held; ++n) {
        uint16_t entry = 0, owner = 0, kind = 0;
        int32_t id = 0;
        ReadValue(entry);
        ReadValue(owner);
        ReadValue(id);
        if (!ReadValue(kind))
            return false;
        if (entry >= CScriptResourceList::kEntries)
            return Refuse("resource entry");
        if (owner >= CScriptEngine::kThreadCount)
            return Refuse("resource owner");
        // The owner is rebuilt from its slot number, so it refers to whichever thread the loop
        // above put in that slot.
        CScriptResourceList::entries[entry] = {id, &CScriptEngine::threads[owner], kind};
        if (kind == 2 && id >= kFirstSpecialModel && id <= kLastSpecialModel) {
            int32_t length = 0;
            if (!ReadValue(length))
                return false;
            // The length includes the terminator, so 1 is an empty name and kNameSize the longest
            // that fits the buffer.
            if (length < 1 || length > CModelDef::kNameSize)
                return Refuse("special model name");
            char name[CModelDef::kNameSize] = {};
            if (!ReadValue(name, length))
                return false;
            name[length - 1] = 0;
            CResourceStreamer::SetSpecialModel(id, name, kMissionHoldAndKeep);
        } else if (kind == 2) {
            CResourceStreamer::RequestResource(id, kMissionHoldAndKeep);
        } else if (kind == 1 && id >= 0 && id < kResourceIdCount) {
            // Kind 1 ids count from zero and are shifted into the streamer's numbering: id 10 is
            // requested as 25585. An entry of another kind keeps its place in the list but
            // requests nothing.
            CResourceStreamer::RequestResource(id + kTexDictBase, kMissionHold);
        }
    }
    // Called once after the loop, so it covers the requests of all entries together.
    CResourceStreamer::LoadRequestedNow(false);

    // 14, 15.
    ReadValue(E::missionStateWord);
    // Any nonzero word sets missionStateLoad, but only 1 marks the load as mid-mission: a word of
    // 2 leaves midMissionLoad as the threads set it.
    missionStateLoad = E::missionStateWord != 0 ? 1 : 0;
    if (E::missionStateWord == 1)
        midMissionLoad = 1;
    // Cleared first, so a save without a mission thread leaves no text from an earlier load.
    pendingMissionText[0] = 0;
    if (missionRead) {
        char name[8];
        if (!ReadValue(name, 8))
            return false;
        std::memcpy(pendingMissionText, name, 8);
        // The eight stored bytes may lack a terminator, so at most seven characters are kept.
        pendingMissionText[7] = 0;
        ReadValue(E::missionFlagWord);
    }
    return !S::failed;
}

// Attaches the objects named by the handles LoadScripts read, so it must run after that load and
// once those objects exist again.
void CSaveGame::RestoreObjectPairs()
{
    for (int32_t i = 0; i < kPairs; ++i) {
        // References into the engine table, so clearing a pair below changes the table itself;
        // pair 3 is elements 6 and 7.
        int32_t& first = CScriptEngine::objectPairs[2 * i];
        int32_t& second = CScriptEngine::objectPairs[2 * i + 1];
        if (first == -1 || second == -1)
            continue;
        // A pair that cannot be attached is set to -1 in both halves, which marks it as unused for
        // later calls and saves.
        if (!CScriptEngine::AttachObjectToObject(first, second))
            first = second = -1;
    }
}
