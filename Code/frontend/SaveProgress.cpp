/*
 * Saves and restores blocks 13 to 28 of a saved game, one method pair per block, copying between
 * the serial stream and the live state of the game's managers. The stream carries no field names,
 * so the two halves of a pair have to agree on order, width and record offsets; changing one means
 * changing the other. Several blocks build a byte record at fixed offsets and put its size in
 * front, which the loader compares before it reads on. Loaders return false when a read fails, and
 * also raise the stream's failed flag when a value was read but is out of range. Pointers are
 * stored as table indexes, because addresses mean nothing in a later run.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/audio/Radio.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/paths/ScriptedScenes.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamingSettings.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/PostProcessing.h"

// Blocks 13 to 28: the player's record, the statistics and the state of the world's smaller systems.

namespace {

using S = CSerialStream;

// SaveStats empties the first of these two statistics into the second before it writes anything.
constexpr int32_t kStatMovedOnSave = 176;
constexpr int32_t kStatMovedInto = 177;
// Slot 0 is counted here but never stored, so this size word is followed by 255 flags, for slots 1
// to 255.
constexpr int32_t kPlacementSlotsSaved = 256;
// One price takes a four-byte item and four single bytes: two pairs of effect and amount.
constexpr int32_t kSavedPriceSize = 8;
// Closes the list of marker triples, and as the link of a triple it stands for no link.
constexpr uint16_t kMarkerListEnd = 0xFFFF;
// Takes the place of the flags of a resource that was not loaded when the game was saved.
constexpr uint8_t kHoldFlagsNotLoaded = 255;
// Gang numbers in the gang war record must lie from 0 to 9.
constexpr int32_t kSavedGangs = 10;


// A value that does not fit its table fails the load; the loader names the block.
bool RejectValue()
{
    // The constant false result lets callers write "return RejectValue()" or "test ||
    // RejectValue()", so raising the flag and leaving the loader are one step.
    S::failed = true;
    return false;
}

// A size word that must be the record's fixed size.
bool FetchSize(int32_t expected)
{
    // A failed read returns false by itself; RejectValue is reached only when a size arrived and
    // differs from the expected one.
    int32_t size = 0;
    if (!ReadValue(size))
        return false;
    return size == expected || RejectValue();
}


// Takes 12 bytes of the record: a vector stored at 28 fills 28 to 39, so the next field can start
// at 40 at the earliest.
void StoreVec(uint8_t* record, int32_t at, const CVec3& v)
{
    PutField(record, at, v.x);
    PutField(record, at + 4, v.y);
    PutField(record, at + 8, v.z);
}

// Mirror of StoreVec: reads x, y and z as floats from the same three offsets.
CVec3 LoadVec(const uint8_t* record, int32_t at)
{
    return CVec3(GetField<float>(record, at), GetField<float>(record, at + 4), GetField<float>(record, at + 8));
}

// The index of an element of a table, -1 for none.
template <class T>
int32_t IndexInTable(const T* element, const T* table)
{
    // Pointer subtraction counts elements, not bytes, so the third element gives 2. The element
    // must lie inside the given table, or the difference has no meaning.
    return element ? static_cast<int32_t>(element - table) : -1;
}

} // namespace

// --- blocks 13 and 14 hold nothing after their markers ---------------------------------------------------------

bool CSaveGame::SaveNoData() { return true; }
// Both report success without touching the stream, so an empty block does not stop a save or a
// load.
bool CSaveGame::LoadNoData() { return true; }

// --- block 15: the current player's record ---------------------------------------------------------------------

bool CSaveGame::SavePlayerInfo()
{
    const CPlayerRecord& p = CPlayerRecord::Get(-1);
    // Zeroing the record first gives the bytes that no field covers, such as 7, 17 to 19 and 37, a
    // fixed value in the save.
    uint8_t record[kPlayerInfoSize] = {};
    PutField(record, 0, p.money);
    PutField(record, 4, static_cast<int16_t>(p.arrestCounter));
    record[6] = p.earnsFares;
    PutField(record, 8, p.displayedMoney);
    PutField(record, 12, p.scriptWord);
    record[16] = p.fastReload;
    record[20] = p.maxHealth;
    record[21] = p.maxArmour;
    record[22] = p.freeHospitalVisit;
    record[23] = p.freeArrest;
    PutField(record, 24, p.killCount);
    PutField(record, 28, p.killScore);
    PutField(record, 32, p.chaosLevel);
    record[36] = p.fireproof;
    PutField(record, 38, static_cast<int16_t>(p.hoursWithoutFood));
    return WriteValue(kPlayerInfoSize) && S::Write(record, kPlayerInfoSize);
}

bool CSaveGame::LoadPlayerInfo()
{
    // The whole record is read before the player is touched, so a wrong size or a short read
    // leaves the player as it was.
    uint8_t record[kPlayerInfoSize];
    if (!FetchSize(kPlayerInfoSize) || !ReadValue(record, kPlayerInfoSize))
        return false;
    CPlayerRecord& p = CPlayerRecord::Get(-1);
    p.money = GetField<int32_t>(record, 0);
    // The counter is stored as a signed 16-bit value; going back through uint16_t restores the
    // upper half of the range. 40000 is saved as -25536 and becomes 40000 again here.
    p.arrestCounter = static_cast<uint16_t>(GetField<int16_t>(record, 4));
    p.earnsFares = record[6];
    p.displayedMoney = GetField<int32_t>(record, 8);
    p.scriptWord = GetField<int32_t>(record, 12);
    p.fastReload = record[16];
    p.maxHealth = record[20];
    p.maxArmour = record[21];
    p.freeHospitalVisit = record[22];
    p.freeArrest = record[23];
    p.killCount = GetField<int32_t>(record, 24);
    p.killScore = GetField<float>(record, 28);
    p.chaosLevel = GetField<float>(record, 32);
    p.fireproof = record[36];
    p.hoursWithoutFood = static_cast<uint16_t>(GetField<int16_t>(record, 38));
    return true;
}

// --- block 16: statistics -------------------------------------------------------------------------------------

bool CSaveGame::SaveStats()
{
    using T = CStatTracker;
    // Saving changes the live statistics too. With 5 in statistic 176 and 20 in 177, they hold 0
    // and 25 afterwards. The clearing must follow the addition, and both must come before
    // CopyValuesOut, or the file would hold the old figures. A second save straight after adds 0,
    // so nothing is counted twice.
    T::AddValue(kStatMovedInto, T::ReadValue(kStatMovedOnSave));
    T::WriteValue(kStatMovedOnSave, 0.0f);
    // Has to run before the write below, which sends radioListenTimes as it stands at that moment.
    T::CopyRadioListenTimes();

    float floats[T::kFloatCount];
    int32_t ints[T::kIntCount];
    T::CopyValuesOut(floats, ints);
    // Only the triggered flag of each message is saved, gathered into one byte per message.
    uint8_t armed[T::kMaxMessages];
    for (int32_t i = 0; i < T::kMaxMessages; ++i)
        armed[i] = T::messages[i].triggered;
    return S::Write(floats, sizeof floats) && S::Write(ints, sizeof ints) &&
           S::Write(T::killsByPedType, sizeof T::killsByPedType) &&
           S::Write(T::lastMissionPassed, sizeof T::lastMissionPassed) &&
           S::Write(T::radioListenTimes, sizeof T::radioListenTimes) && S::Write(T::table, sizeof T::table) &&
           S::Write(armed, sizeof armed);
}

bool CSaveGame::LoadStats()
{
    using T = CStatTracker;
    // Floats, ints and message flags wait in local arrays and are applied once every read has
    // succeeded. The kill counts, last mission, listening times and table are read straight into
    // the tracker, so they change as the reads go along.
    float floats[T::kFloatCount];
    int32_t ints[T::kIntCount];
    uint8_t armed[T::kMaxMessages];
    if (!ReadValue(floats, sizeof floats) || !ReadValue(ints, sizeof ints) ||
        !ReadValue(T::killsByPedType, sizeof T::killsByPedType) ||
        !ReadValue(T::lastMissionPassed, sizeof T::lastMissionPassed) ||
        !ReadValue(T::radioListenTimes, sizeof T::radioListenTimes) || !ReadValue(T::table, sizeof T::table) ||
        !ReadValue(armed, sizeof armed))
        return false;
    T::CopyValuesIn(floats, ints);
    for (int32_t i = 0; i < T::kMaxMessages; ++i)
        T::messages[i].triggered = armed[i];
    return true;
}

// --- block 17: set pieces -------------------------------------------------------------------------------------

bool CSaveGame::SaveSetPieces()
{
    // The table goes out at its full size whatever the count is, which gives the block a constant
    // length.
    return WriteValue(CSetPieces::count) && S::Write(CSetPieces::table, CSetPieces::kTableSize);
}

bool CSaveGame::LoadSetPieces()
{
    int32_t count = 0;
    if (!ReadValue(count))
        return false;
    // The count is checked before the table is read and stored only after it has arrived, so a
    // failed load does not change the live count.
    if (count < 0 || count > CSetPieces::kMaxSetPieces)
        return RejectValue();
    if (!ReadValue(CSetPieces::table, CSetPieces::kTableSize))
        return false;
    CSetPieces::count = count;
    return true;
}

// --- block 18: streaming hold flags ---------------------------------------------------------------------------

bool CSaveGame::SaveStreaming()
{
    // One byte per resource id, in id order and without a count, so both sides depend on the same
    // kResourceRecordCount.
    std::vector<uint8_t> flags(kResourceRecordCount);
    for (int32_t id = 0; id < kResourceRecordCount; ++id) {
        const CResourceRecord& record = CResourceStreamer::GetRecord(id);
        flags[static_cast<size_t>(id)] = record.state == RESSTATE_LOADED ? record.flags : kHoldFlagsNotLoaded;
    }
    return S::Write(flags.data(), kResourceRecordCount);
}

bool CSaveGame::LoadStreaming()
{
    std::vector<uint8_t> flags(kResourceRecordCount);
    if (!ReadValue(flags.data(), kResourceRecordCount))
        return false;
    // Stored flags join only what is loaded now; a request of a loaded resource adds its flags to it.
    for (int32_t id = 0; id < kResourceRecordCount; ++id) {
        // Two stored values cause no request: 255, because the resource was not loaded at the time
        // of saving, and 0, because there are no flags to add.
        const uint8_t stored = flags[static_cast<size_t>(id)];
        if (stored != kHoldFlagsNotLoaded && stored != 0 && CResourceStreamer::GetRecord(id).state == RESSTATE_LOADED)
            CResourceStreamer::RequestResource(id, stored);
    }
    return true;
}

// --- block 19: ped-type relations -----------------------------------------------------------------------------

bool CSaveGame::SavePedTypes()
{
    // The words of one type are written together before the next type starts. LoadPedTypes nests
    // its loops the same way; swapping them on one side would put words under the wrong type.
    for (int32_t type = 0; type < CPedTypeRelations::kTypes; ++type)
        for (int32_t word = 0; word < CPedTypeRelations::kWords; ++word)
            if (!WriteValue(CPedTypeRelations::TypeWord(word, type)))
                return false;
    return true;
}

bool CSaveGame::LoadPedTypes()
{
    for (int32_t type = 0; type < CPedTypeRelations::kTypes; ++type)
        for (int32_t word = 0; word < CPedTypeRelations::kWords; ++word) {
            uint32_t value = 0;
            if (!ReadValue(value))
                return false;
            // Each word is applied as soon as it is read, so a failure part way leaves the earlier
            // words already replaced.
            CPedTypeRelations::SetTypeWord(word, type, value);
        }
    return true;
}

// --- block 20: spray tags -------------------------------------------------------------------------------------

bool CSaveGame::SaveTags()
{
    // Tags are identified only by their position in the registry, so the order of tags must be the
    // same when the game is loaded.
    if (!WriteValue(CSprayTagRegistry::count))
        return false;
    for (int32_t i = 0; i < CSprayTagRegistry::count; ++i)
        if (!WriteValue(CSprayTagRegistry::tags[i].alpha))
            return false;
    return true;
}

bool CSaveGame::LoadTags()
{
    int32_t count = 0;
    if (!ReadValue(count))
        return false;
    if (count < 0 || count > CSprayTagRegistry::kMaxTags)
        return RejectValue();
    for (int32_t i = 0; i < count; ++i) {
        // The byte is read even for a tag that will be skipped, to keep the stream in step with
        // the next block. With 100 saved tags and 98 in the world, the last two bytes are read and
        // dropped.
        uint8_t alpha = 0;
        if (!ReadValue(alpha))
            return false;
        // The tags come from the level data; a tag the world does not hold now is skipped.
        if (i >= CSprayTagRegistry::count)
            continue;
        CSprayTag& tag = CSprayTagRegistry::tags[i];
        tag.alpha = alpha;
        // The new alpha has to be in the tag before this call, which is given only the building. A
        // tag without a building just keeps the number.
        if (tag.building)
            CSprayTagRegistry::ApplyStoredAlpha(tag.building);
    }
    return true;
}

// --- block 21: placement files --------------------------------------------------------------------------------

bool CSaveGame::SavePlacementFiles()
{
    if (!WriteValue(kPlacementSlotsSaved))
        return false;
    for (int32_t slot = 1; slot < kPlacementSlotsSaved; ++slot) {
        const CPlacementSlot* s = CPlacementFiles::GetSlot(slot);
        // The whole chain of tests is the condition of the choice: the flag is 1 only for a slot
        // that exists, is loaded and is wanted. A missing slot is written as 0, so the number of
        // flags stays the same.
        const uint8_t kept = s && s->loaded && s->wanted ? 1 : 0;
        if (!WriteValue(kept))
            return false;
    }
    return true;
}

bool CSaveGame::LoadPlacementFiles()
{
    if (!FetchSize(kPlacementSlotsSaved))
        return false;
    for (int32_t slot = 1; slot < kPlacementSlotsSaved; ++slot) {
        // Read before the slot is looked up, so that a missing slot still uses up its byte and
        // later slots get their own flags.
        uint8_t kept = 0;
        if (!ReadValue(kept))
            return false;
        CPlacementSlot* s = CPlacementFiles::GetSlot(slot);
        if (!s)
            continue;
        const int32_t id = CPlacementFiles::FIRST_RESOURCE_ID + slot;
        // A kept file is requested even if it is already loaded. A file that was not kept is
        // removed only if it is loaded and wanted now; otherwise there is nothing to do for it.
        if (kept)
            CResourceStreamer::RequestResource(id, RESFLAG_KEEP);
        else if (s->loaded && s->wanted)
            CResourceStreamer::RemoveResource(id);
        // Must stay below the removal test, which reads the old value of wanted. Every existing
        // slot ends up wanted and not excluded, including one whose file was just removed.
        s->wanted = 1;
        s->excluded = 0;
    }
    return true;
}

// --- block 22: shops ------------------------------------------------------------------------------------------

bool CSaveGame::SaveShopping()
{
    // Prices and bought marks are two separate lists, each with its own count in front. Three
    // prices give a count, 24 bytes of prices, the count again and 3 bytes of marks. With no
    // prices, both counts are still written as 0 and no data follows.
    const int32_t count = CShops::priceCount;
    std::vector<uint8_t> prices(static_cast<size_t>(count) * kSavedPriceSize);
    std::vector<uint8_t> bought(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const CShops::PriceEntry& e = CShops::prices[i];
        uint8_t* record = prices.data() + static_cast<size_t>(i) * kSavedPriceSize;
        PutField(record, 0, e.item);
        PutField(record, 4, e.effect[0]);
        PutField(record, 5, e.amount[0]);
        PutField(record, 6, e.effect[1]);
        PutField(record, 7, e.amount[1]);
        bought[static_cast<size_t>(i)] = e.bought;
    }
    if (!WriteValue(count) || (count > 0 && !S::Write(prices.data(), static_cast<int32_t>(prices.size()))))
        return false;
    return WriteValue(count) && (count == 0 || S::Write(bought.data(), count));
}

bool CSaveGame::LoadShopping()
{
    int32_t count = 0;
    if (!ReadValue(count))
        return false;
    if (count < 0 || count > CShops::kMaxPrices)
        return RejectValue();
    // Both lists are read into local buffers before the shop tables change, so a short or rejected
    // block leaves the current prices in place.
    std::vector<uint8_t> prices(static_cast<size_t>(count) * kSavedPriceSize);
    if (count > 0 && !ReadValue(prices.data(), static_cast<int32_t>(prices.size())))
        return false;
    int32_t boughtCount = 0;
    if (!ReadValue(boughtCount))
        return false;
    // The second count is limited by the size of the price table, not by the first count, so the
    // two may differ.
    if (boughtCount < 0 || boughtCount > CShops::kMaxPrices)
        return RejectValue();
    std::vector<uint8_t> bought(static_cast<size_t>(boughtCount));
    if (boughtCount > 0 && !ReadValue(bought.data(), boughtCount))
        return false;

    CShops::priceCount = count;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* record = prices.data() + static_cast<size_t>(i) * kSavedPriceSize;
        CShops::PriceEntry& e = CShops::prices[i];
        e.item = GetField<int32_t>(record, 0);
        e.effect[0] = GetField<int8_t>(record, 4);
        e.amount[0] = GetField<int8_t>(record, 5);
        e.effect[1] = GetField<int8_t>(record, 6);
        e.amount[1] = GetField<int8_t>(record, 7);
        // Cleared here because the list of marks can be shorter than the list of prices; entries
        // it does not reach then count as not bought.
        e.bought = 0;
    }
    for (int32_t i = 0; i < boughtCount; ++i)
        CShops::prices[i].bought = bought[static_cast<size_t>(i)];
    return true;
}

// --- block 23: gang wars --------------------------------------------------------------------------------------

bool CSaveGame::SaveGangWars()
{
    using G = CGangWarManager;
    // Bytes between fields, such as 1 to 3 and 77 to 79, stay 0.
    uint8_t record[kGangWarSize] = {};
    record[0] = G::enabled;
    PutField(record, 4, G::fightState);
    PutField(record, 8, G::fightTime);
    // The two zone pointers become indexes into their tables, with -1 for no zone.
    PutField(record, 12, IndexInTable<CZoneInfo>(G::zoneInfo, CZoneMap::zoneInfos));
    PutField(record, 16, IndexInTable<CZone>(G::zone, CZoneMap::navZones));
    PutField(record, 20, G::dominantGang);
    PutField(record, 24, G::shareAtStart);
    StoreVec(record, 28, G::provokePoint);
    PutField(record, 40, G::waveLevel);
    PutField(record, 44, G::lastInZone);
    PutField(record, 48, G::attackState);
    // Stored as a whole number, so the fraction is cut off: 1500.75 is saved as 1500 and comes
    // back as 1500.0.
    PutField(record, 52, static_cast<int32_t>(G::attackTimer));
    PutField(record, 56, G::secondGang);
    PutField(record, 60, G::timeLeft);
    StoreVec(record, 64, G::attackPoint);
    record[76] = G::reached;
    PutField(record, 80, G::attackBlip);
    PutField(record, 84, G::territoryShare);
    record[88] = G::singleZoneMode;
    record[89] = G::ignoreMissions;
    PutField(record, 92, G::singleZoneInfo);
    return WriteValue(kGangWarSize) && S::Write(record, kGangWarSize);
}

bool CSaveGame::LoadGangWars()
{
    using G = CGangWarManager;
    uint8_t record[kGangWarSize];
    if (!FetchSize(kGangWarSize) || !ReadValue(record, kGangWarSize))
        return false;
    const int32_t info = GetField<int32_t>(record, 12);
    const int32_t zone = GetField<int32_t>(record, 16);
    // These tests come before the first assignment, so a rejected record leaves the running gang
    // war state alone. -1 is accepted and becomes a null pointer below; with 380 zones the valid
    // indexes would be 0 to 379. The zone tables must therefore already be filled when this block
    // is loaded.
    if (info < -1 || info >= CZoneMap::zoneInfoCount || zone < -1 || zone >= CZoneMap::navZoneCount)
        return RejectValue();
    // The two gangs pick model groups and density bytes.
    const int32_t dominant = GetField<int32_t>(record, 20);
    const int32_t second = GetField<int32_t>(record, 56);
    if (dominant < 0 || dominant >= kSavedGangs || second < 0 || second >= kSavedGangs)
        return RejectValue();
    G::enabled = record[0];
    G::fightState = GetField<int32_t>(record, 4);
    G::fightTime = GetField<uint32_t>(record, 8);
    G::zoneInfo = info < 0 ? nullptr : &CZoneMap::zoneInfos[info];
    G::zone = zone < 0 ? nullptr : &CZoneMap::navZones[zone];
    G::dominantGang = dominant;
    G::shareAtStart = GetField<float>(record, 24);
    G::provokePoint = LoadVec(record, 28);
    G::waveLevel = GetField<int32_t>(record, 40);
    G::lastInZone = GetField<uint32_t>(record, 44);
    G::attackState = GetField<int32_t>(record, 48);
    G::attackTimer = static_cast<float>(GetField<int32_t>(record, 52));
    G::secondGang = second;
    G::timeLeft = GetField<int32_t>(record, 60);
    G::attackPoint = LoadVec(record, 64);
    G::reached = record[76];
    G::attackBlip = GetField<int32_t>(record, 80);
    G::territoryShare = GetField<float>(record, 84);
    G::singleZoneMode = record[88];
    G::ignoreMissions = record[89];
    G::singleZoneInfo = GetField<int32_t>(record, 92);
    return true;
}

// --- block 24: stunt jumps ------------------------------------------------------------------------------------

bool CSaveGame::SaveStuntJumps()
{
    CEntityPool* pool = CStuntJumps::pool;
    // The count must equal the number of records written below, because the loader reads exactly
    // that many. Without a pool it is 0 and the loop does not run.
    const int32_t count = pool ? pool->CountInUse() : 0;
    if (!WriteValue(count))
        return false;
    for (int32_t slot = 0; pool && slot < CStuntJumps::kPoolSize; ++slot) {
        const CStuntJump* jump = CStuntJumps::Get(slot);
        // Free slots are passed over, so jumps in slots 0, 2 and 5 are saved as three records in a
        // row. The slot numbers themselves are not kept.
        if (!jump)
            continue;
        uint8_t record[kStuntJumpSize] = {};
        // Five vectors of 12 bytes fill offsets 0 to 59, which puts the reward at 60 and the two
        // state bytes at 64 and 65.
        StoreVec(record, 0, jump->takeOffMin);
        StoreVec(record, 12, jump->takeOffMax);
        StoreVec(record, 24, jump->landingMin);
        StoreVec(record, 36, jump->landingMax);
        StoreVec(record, 48, jump->camera);
        PutField(record, 60, jump->reward);
        record[64] = jump->found;
        record[65] = jump->completed;
        if (!S::Write(record, kStuntJumpSize))
            return false;
    }
    return true;
}

bool CSaveGame::LoadStuntJumps()
{
    int32_t count = 0;
    if (!ReadValue(count))
        return false;
    // A missing pool is acceptable only when there is nothing to put into it.
    if (count < 0 || count > CStuntJumps::kPoolSize || (count > 0 && !CStuntJumps::pool))
        return RejectValue();
    for (int32_t i = 0; i < count; ++i) {
        uint8_t record[kStuntJumpSize];
        if (!ReadValue(record, kStuntJumpSize))
            return false;
        // Jumps are added to whatever the pool already holds, so it needs as many free slots as
        // the saved count; running out fails the load.
        void* slot = CStuntJumps::pool->Allocate();
        if (!slot)
            return RejectValue();
        // Placement new builds the jump in memory that the pool owns, so it must not be released
        // with delete.
        CStuntJump* jump = new (slot) CStuntJump;
        jump->takeOffMin = LoadVec(record, 0);
        jump->takeOffMax = LoadVec(record, 12);
        jump->landingMin = LoadVec(record, 24);
        jump->landingMax = LoadVec(record, 36);
        jump->camera = LoadVec(record, 48);
        jump->reward = GetField<int32_t>(record, 60);
        jump->found = record[64];
        jump->completed = record[65];
    }
    CStuntJumps::jumpCount = count;
    return true;
}

// --- block 25: entry/exit markers -----------------------------------------------------------------------------

bool CSaveGame::SaveEntryExits()
{
    // The first call, with a null buffer, only asks for the size; the second fills a buffer of
    // that size.
    const int32_t size = CInteriorLinkMarkers::Save(nullptr);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    CInteriorLinkMarkers::Save(bytes.data());
    // The owner's bytes: the stack size (i32), then u16 values to the closing -1; each goes out as a value.
    int32_t stackSize = 0;
    std::memcpy(&stackSize, bytes.data(), sizeof stackSize);
    if (!WriteValue(stackSize))
        return false;
    // A stack of two entries and one triple make 4 + 4 + 6 + 2 = 16 bytes, so after the size word
    // this loop writes six values.
    for (size_t at = sizeof stackSize; at + 2 <= bytes.size(); at += 2) {
        uint16_t value = 0;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        if (!WriteValue(value))
            return false;
    }
    return true;
}

bool CSaveGame::LoadEntryExits()
{
    constexpr int32_t kSlots = CInteriorLinkMarkers::kPoolSize;
    int32_t stackSize = 0;
    if (!ReadValue(stackSize))
        return false;
    if (stackSize < 0 || stackSize > CInteriorLinkMarkers::kVisitedSize)
        return RejectValue();
    // The loader rebuilds in memory the byte layout that CInteriorLinkMarkers::Save produces,
    // checking each index on the way, and hands it over in one piece at the end. Nothing reaches
    // the markers until the closing value has been read.
    std::vector<uint8_t> bytes(sizeof stackSize);
    std::memcpy(bytes.data(), &stackSize, sizeof stackSize);
    auto append = [&bytes](uint16_t value) {
        const size_t at = bytes.size();
        bytes.resize(at + sizeof value);
        std::memcpy(bytes.data() + at, &value, sizeof value);
    };
    for (int32_t i = 0; i < stackSize; ++i) {
        uint16_t index = 0;
        if (!ReadValue(index))
            return false;
        if (index >= kSlots)
            return RejectValue();
        append(index);
    }
    // At most one triple per slot before the closing -1.
    for (int32_t triples = 0;; ++triples) {
        uint16_t index = 0;
        if (!ReadValue(index))
            return false;
        // Tested before the range check, since the end value would otherwise be judged as a slot
        // index. This order also lets a full list pass: after kSlots triples the end value is
        // still accepted, while one more triple is rejected.
        if (index == kMarkerListEnd)
            break;
        uint16_t flags = 0;
        uint16_t link = 0;
        if (index >= kSlots || triples >= kSlots)
            return RejectValue();
        if (!ReadValue(flags) || !ReadValue(link))
            return false;
        // A link is either the no-link value or a valid slot; the flags are taken as they come.
        if (link != kMarkerListEnd && link >= kSlots)
            return RejectValue();
        append(index);
        append(flags);
        append(link);
    }
    // The loop leaves without storing the end value, so it is added here to close the list for
    // Load.
    append(kMarkerListEnd);
    return CInteriorLinkMarkers::Load(bytes.data(), static_cast<int32_t>(bytes.size())) || RejectValue();
}

// --- block 26: the radio --------------------------------------------------------------------------------------

bool CSaveGame::SaveRadio()
{
    // Each station's four histories are written together before the next station; LoadRadio reads
    // them back in this order, straight into the live arrays.
    for (int32_t s = 0; s < CRadio::kStations; ++s)
        if (!S::Write(CRadio::songHistory[s], sizeof CRadio::songHistory[s]) ||
            !S::Write(CRadio::djHistory[s], sizeof CRadio::djHistory[s]) ||
            !S::Write(CRadio::advertHistory[s], sizeof CRadio::advertHistory[s]) ||
            !S::Write(CRadio::identHistory[s], sizeof CRadio::identHistory[s]))
            return false;
    uint8_t news[26];
    news[0] = CRadio::newsState;
    news[1] = CRadio::newsIndex;
    // The snapshot has bytes 2 to 24 to itself, 23 at most; a longer one would run into the day at
    // byte 25.
    std::memcpy(news + 2, CRadio::newsSnapshot, sizeof CRadio::newsSnapshot);
    news[25] = static_cast<uint8_t>(CRadio::newsDay);
    return S::Write(news, sizeof news) && WriteValue(CRadio::newsHour) && WriteValue(CRadio::newsHours);
}

bool CSaveGame::LoadRadio()
{
    for (int32_t s = 0; s < CRadio::kStations; ++s)
        if (!ReadValue(CRadio::songHistory[s], sizeof CRadio::songHistory[s]) ||
            !ReadValue(CRadio::djHistory[s], sizeof CRadio::djHistory[s]) ||
            !ReadValue(CRadio::advertHistory[s], sizeof CRadio::advertHistory[s]) ||
            !ReadValue(CRadio::identHistory[s], sizeof CRadio::identHistory[s]))
            return false;
    uint8_t news[26];
    if (!ReadValue(news, sizeof news) || !ReadValue(CRadio::newsHour) || !ReadValue(CRadio::newsHours))
        return false;
    CRadio::newsState = news[0];
    CRadio::newsIndex = news[1];
    std::memcpy(CRadio::newsSnapshot, news + 2, sizeof CRadio::newsSnapshot);
    // The day passes through an unsigned byte in the record; the cast brings the sign back, so -1,
    // saved as 255, is -1 again.
    CRadio::newsDay = static_cast<int8_t>(news[25]);
    return true;
}

// --- block 27: user markers -----------------------------------------------------------------------------------

bool CSaveGame::SaveUserMarkers()
{
    uint8_t block[CWorldMarkers::kUserMarkerBlockSize];
    CWorldMarkers::WriteUserMarkerBlock(block);
    // The block is filled in one call but written one marker record at a time, and the loader
    // reads it in the same pieces.
    for (int32_t i = 0; i < CWorldMarkers::kUserMarkers; ++i)
        if (!S::Write(block + i * CWorldMarkers::kUserMarkerRecordSize, CWorldMarkers::kUserMarkerRecordSize))
            return false;
    return true;
}

bool CSaveGame::LoadUserMarkers()
{
    uint8_t block[CWorldMarkers::kUserMarkerBlockSize];
    for (int32_t i = 0; i < CWorldMarkers::kUserMarkers; ++i)
        if (!ReadValue(block + i * CWorldMarkers::kUserMarkerRecordSize, CWorldMarkers::kUserMarkerRecordSize))
            return false;
    // Reached only with all records read; if the block is refused, the load fails like any other
    // bad value.
    return CWorldMarkers::ReadUserMarkerBlock(block, sizeof block) || RejectValue();
}

// --- block 28: post effects -----------------------------------------------------------------------------------

// The stream.ini settings at their named offsets; the renderer's own: the night-vision and infrared modes (40, 41),
// the script's fade toward black (42, on; 44, its strength), the spare flag (56) and the photo-flash byte (68).
// The other bytes are written as 0 and not read.
void CSaveGame::CopyPostEffects(uint8_t* record, bool apply)
{
    using P = CStreamingSettings;
    using R = CPostProcessing;
    // One function serves both directions, which keeps the offsets side by side: with apply set
    // the record is copied into the settings, otherwise the settings fill the record. The record
    // must be kPostEffectSize bytes long in both cases.
    if (apply) {
        R::SetInfrared(record[41] != 0);
        R::SetNightVision(record[40] != 0);
        // The strength is forced into 0 to 255, so a stored 300 becomes 255 and -5 becomes 0.
        R::SetFilterFade(record[42] != 0, std::clamp(GetField<int32_t>(record, 44), 0, 255));
        R::SetSpareEffect(record[56] != 0);
        // Any nonzero byte is brought down to 1, so the setting holds only 0 or 1 after a load.
        R::flashSetting = record[68] != 0 ? 1 : 0;
        P::peLightChangeRate = GetField<float>(record, 12);
        P::peLightingBaseCap = GetField<float>(record, 16);
        P::peLightingBaseMult = GetField<float>(record, 20);
        P::peLeftX = GetField<int32_t>(record, 24);
        P::peRightX = GetField<int32_t>(record, 28);
        P::peTopY = GetField<int32_t>(record, 32);
        P::peBottomY = GetField<int32_t>(record, 36);
        P::peRadiosity = record[232] != 0;
        return;
    }
    // Has to come before the fields are stored, as it wipes the whole record.
    std::memset(record, 0, kPostEffectSize);
    record[40] = R::nightVision;
    record[41] = R::infrared;
    record[42] = R::filterFadeOn;
    PutField(record, 44, R::filterFadeAmount);
    record[56] = R::spareEffectFlag;
    record[68] = R::flashSetting;
    PutField(record, 12, P::peLightChangeRate);
    PutField(record, 16, P::peLightingBaseCap);
    PutField(record, 20, P::peLightingBaseMult);
    PutField(record, 24, P::peLeftX);
    PutField(record, 28, P::peRightX);
    PutField(record, 32, P::peTopY);
    PutField(record, 36, P::peBottomY);
    record[232] = P::peRadiosity ? 1 : 0;
}

bool CSaveGame::SavePostEffects()
{
    // Left uninitialised because CopyPostEffects clears it before filling it.
    uint8_t record[kPostEffectSize];
    CopyPostEffects(record, false);
    return WriteValue(kPostEffectSize) && S::Write(record, kPostEffectSize);
}

bool CSaveGame::LoadPostEffects()
{
    uint8_t record[kPostEffectSize];
    if (!FetchSize(kPostEffectSize) || !ReadValue(record, kPostEffectSize))
        return false;
    // Settings change only after the size has matched and the complete record has been read.
    CopyPostEffects(record, true);
    return true;
}
