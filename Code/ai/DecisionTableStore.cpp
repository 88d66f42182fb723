/*
 * Ped and squad reactions to events are held here as weighted response rows, filled from text
 * decision files or by direct edits, and drawn from at random. An event type goes through RowOf to
 * a row number, TableOfPed or TableOfSquad names the table, and PickResponse chooses a type from
 * that row. The state sits in one store reached through Instance(), with loadable slots beside
 * five default tables. The event rows must be loaded before any decision file, because ReadFile
 * places each line through that map. Saving writes the store as a fixed byte record, and loading
 * checks the record in a scratch store before the live one changes.
 */
#include "Code/ai/DecisionTableStore.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/GameRandom.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/script/MissionCleanupList.h"

namespace {

constexpr int32_t kMissionCleanupDecisionTable = 9;

// The position in this list is the index callers pass, and ReadSave pairs index k with slot 15 +
// k, so reordering the names changes which file a restored mission slot gets.
const char* const kPedDecisionFiles[kPedDecisionFileCount] = {"m_empty.ped", "m_norm.ped", "m_tough.ped",
                                                              "m_weak.ped", "m_steal.ped"};
const char* const kGroupDecisionFiles[kGroupDecisionFileCount] = {"MISSION.grp"};

// A file weight as an unsigned integer: negative values and non-numbers count as 0, huge ones stop at the top of
// the range (their conversion would be undefined).
uint32_t WeightAsUnsigned(float w)
{
    // The test is negated so that NaN, for which every comparison is false, also leaves here with
    // 0.
    if (!(w > 0.0f))
        return 0;
    // 4294967040 is the largest float below 2^32, so whatever passes this test converts without
    // overflow.
    if (w >= 4294967040.0f)
        return 4294967040u;
    return static_cast<uint32_t>(w);
}

// A script weight truncated to 8 bits: the low byte of its integer part.
uint8_t WeightAsByte(float w)
{
    // The bounds keep the float inside the int32_t range before the cast, and NaN fails both
    // comparisons and gives 0.
    if (!(w > -2147483520.0f && w < 2147483520.0f))
        return 0;
    // The value wraps instead of saturating: 300.7 becomes 300 and is stored as 44, and -1.0 is
    // stored as 255.
    return static_cast<uint8_t>(static_cast<int32_t>(w));
}

// The special table indices -1 and -2 fail this test, which is how lookups fall through to the
// default tables.
bool ValidSlot(int32_t slot) { return slot >= 0 && slot < CDecisionTableStore::kSlotCount; }

void FileName(const char* const* list, int32_t count, int32_t index, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // snprintf cuts a name that is too long for the buffer but still terminates it.
    std::snprintf(buffer, size, "%s", index >= 0 && index < count ? list[index] : "");
}

// Little-endian writing and checked reading of the saved store record.
class RecordWriter {
public:
    // The writer does no bounds check, so the buffer must be large enough for everything written
    // to it.
    explicit RecordWriter(uint8_t* out) : m_out(out) {}
    void U8(uint8_t v) { m_out[m_at++] = v; }
    void I32(int32_t v)
    {
        const uint32_t u = static_cast<uint32_t>(v);
        // The low byte goes first whatever the machine's own order: 0x01020304 is written as 04 03
        // 02 01. Shifting the unsigned copy keeps negative values such as -1 well defined.
        for (int32_t i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(u >> (8 * i)));
    }
    // A row takes 24 bytes of types, 24 of weights and 12 of flags, 60 in all, so a table takes 41
    // * 60 = 2460. RecordReader::Table must read in this same order.
    void Table(const CDecisionTable& t)
    {
        for (const CDecisionTableRow& row : t.rows) {
            for (int32_t type : row.responseTypes)
                I32(type);
            for (const auto& w : row.weights)
                for (uint8_t b : w)
                    U8(b);
            for (const auto& p : row.permitted)
                for (uint8_t b : p)
                    U8(b);
        }
    }
    int32_t Written() const { return m_at; }

private:
    uint8_t* m_out;
    int32_t m_at = 0;
};

// Each read reports false instead of running past the end of the block, so a caller can stop at
// the first failure.
class RecordReader {
public:
    RecordReader(const uint8_t* in, int32_t size) : m_in(in), m_size(size) {}
    bool U8(uint8_t* v)
    {
        if (m_at >= m_size)
            return false;
        *v = m_in[m_at++];
        return true;
    }
    bool I32(int32_t* v)
    {
        // Comparing the bytes left, rather than adding to the position, means a failed read
        // consumes nothing.
        if (m_size - m_at < 4)
            return false;
        uint32_t u = 0;
        for (int32_t i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(m_in[m_at + i]) << (8 * i);
        m_at += 4;
        *v = static_cast<int32_t>(u);
        return true;
    }
    // A false result can leave the table partly overwritten, so it should be given scratch storage
    // and not a live table.
    bool Table(CDecisionTable* t)
    {
        for (CDecisionTableRow& row : t->rows) {
            for (int32_t& type : row.responseTypes)
                if (!I32(&type))
                    return false;
            for (auto& w : row.weights)
                for (uint8_t& b : w)
                    if (!U8(&b))
                        return false;
            for (auto& p : row.permitted)
                for (uint8_t& b : p)
                    if (!U8(&b))
                        return false;
        }
        return true;
    }
    // This lets the caller insist that the fields used up the block exactly, with no bytes left
    // over.
    bool AtEnd() const { return m_at == m_size; }

private:
    const uint8_t* m_in;
    int32_t m_size;
    int32_t m_at = 0;
};

} // namespace

// ---- rows

void CDecisionTableRow::Clear()
{
    // Type, weights and flags must all be reset, because AddResponse treats an entry as empty only
    // when the type is -1 and all six bytes are zero.
    for (int32_t i = 0; i < kEntries; ++i) {
        responseTypes[i] = -1;
        for (uint8_t& w : weights[i])
            w = 0;
        permitted[i][0] = permitted[i][1] = 0;
    }
}

// All six entries are overwritten, so nothing from an earlier fill of the row survives.
void CDecisionTableRow::FillFromFile(const int32_t types[kEntries], const float fileWeights[kEntries][4],
                                     const int32_t inVehicle[kEntries], const int32_t onFoot[kEntries])
{
    // File order friend, enemy, player, other -> source kinds 2, 3, 1, 0.
    static constexpr int32_t kKindOfFileWeight[4] = {2, 3, 1, 0};
    for (int32_t k = 0; k < kEntries; ++k) {
        responseTypes[k] = types[k];
        // The sum is 64 bits wide because four weights, each capped just below 2^32, can exceed 32
        // bits together.
        uint64_t sum = 0;
        for (int32_t i = 0; i < 4; ++i)
            sum += WeightAsUnsigned(fileWeights[k][i]);
        // The four weights of an entry are scaled together into bytes.
        const float divisor = static_cast<float>(sum / 255 + 1);
        // With file weights 300, 100, 0, 0 the sum is 400 and the divisor 400 / 255 + 1 = 2, so
        // friend gets 150 and enemy 50. A sum up to 254 has divisor 1 and keeps its integer parts,
        // while a single 255 is already halved to 127. A small weight beside a large one can drop
        // to 0 and is then not drawn.
        for (int32_t i = 0; i < 4; ++i) {
            const float w = fileWeights[k][i] > 0.0f ? fileWeights[k][i] : 0.0f;
            const uint32_t scaled = WeightAsUnsigned(w / divisor);
            // The cap at 255 matters for huge weights, which enter the sum capped but are divided
            // at their full value.
            weights[k][kKindOfFileWeight[i]] = static_cast<uint8_t>(scaled > 255 ? 255 : scaled);
        }
        // The flags are reduced to 0 or 1, and on foot goes to column 0 although the file lists
        // the in-vehicle flag first.
        permitted[k][0] = onFoot[k] != 0 ? 1 : 0;
        permitted[k][1] = inVehicle[k] != 0 ? 1 : 0;
    }
}

// Weights are stored as low bytes without the joint scaling of FillFromFile. When all six entries
// are taken the row stays as it is.
void CDecisionTableRow::AddResponse(int32_t responseType, const float kindWeights[4], int32_t onFoot,
                                    int32_t inVehicle)
{
    for (int32_t k = 0; k < kEntries; ++k) {
        // An entry of type -1 that still has a weight or a flag set counts as taken.
        if (responseTypes[k] != -1 || weights[k][0] || weights[k][1] || weights[k][2] || weights[k][3] ||
            permitted[k][0] || permitted[k][1])
            continue;
        responseTypes[k] = responseType;
        for (int32_t i = 0; i < 4; ++i)
            weights[k][i] = WeightAsByte(kindWeights[i]);
        permitted[k][0] = onFoot != 0 ? 1 : 0;
        permitted[k][1] = inVehicle != 0 ? 1 : 0;
        return;
    }
}

// The pick first gathers the entries that qualify, then returns the preferred type or makes one
// draw in proportion to weight. A source kind or column out of range leaves the result at 200.
void CDecisionTableRow::PickResponse(int32_t sourceKind, int32_t flagColumn, int32_t excludedA, int32_t excludedB,
                                     int32_t excludedC, int32_t preferred, int16_t* outType, int16_t* outSecond,
                                     int32_t (*random)()) const
{
    int32_t result = kNoResponse;
    if (sourceKind >= 0 && sourceKind < 4 && flagColumn >= 0 && flagColumn < 2) {
        int32_t candidates[kEntries];
        int32_t count = 0;
        uint32_t total = 0;
        for (int32_t k = 0; k < kEntries; ++k) {
            const int32_t type = responseTypes[k];
            // Entries of type -1 are dropped here anyway, so passing -1 as an excluded type
            // excludes nothing further.
            if (weights[k][sourceKind] == 0 || type == -1 || type == excludedA || type == excludedB ||
                type == excludedC || permitted[k][flagColumn] == 0)
                continue;
            candidates[count++] = k;
            total += weights[k][sourceKind];
        }
        // A preferred "no response" is still drawn for.
        bool preferredFound = false;
        if (preferred != -1 && preferred != kNoResponse)
            for (int32_t i = 0; i < count && !preferredFound; ++i)
                preferredFound = responseTypes[candidates[i]] == preferred;
        // A preferred type that qualifies wins outright and uses up no random number.
        if (preferredFound) {
            result = preferred;
        } else if (count > 0) {
            // Scaling by 2^-31 gives 0 to 1, and the top values round to exactly 1.0 as floats.
            const float r = static_cast<float>((random ? random : GameRandom)()) * (1.0f / 2147483648.0f);
            uint32_t running = 0;
            for (int32_t i = 0; i < count; ++i) {
                running += weights[candidates[i]][sourceKind];
                // With candidate weights 30, 50 and 20 and r = 0.5, the running shares are 0.3 and
                // then 0.8, so the second is taken. The last share is exactly 1, so with >= even r
                // = 1.0 finds an entry.
                if (static_cast<float>(running) / static_cast<float>(total) >= r) {
                    result = responseTypes[candidates[i]];
                    break;
                }
            }
        }
    }
    if (outType)
        *outType = static_cast<int16_t>(result);
    if (outSecond)
        *outSecond = -1;
}

void CDecisionTable::Reset()
{
    for (CDecisionTableRow& row : rows)
        row.Clear();
}

// ---- the store

CDecisionTableStore& CDecisionTableStore::Instance()
{
    // The initialiser runs once, on the first call, and includes Init, without which the entries
    // would hold type 0 instead of -1. Init must not call Instance() itself, since re-entering the
    // initialiser of a local static is undefined.
    static CDecisionTableStore* store = [] {
        CDecisionTableStore* s = new CDecisionTableStore();
        s->Init();
        return s;
    }();
    return *store;
}

void CDecisionTableStore::Init()
{
    loadedCount = 0;
    for (CDecisionTable& t : slots)
        t.Reset();
    // Until LoadEventRows runs, every event type leads to row 0.
    for (int32_t& row : rowOfEvent)
        row = 0;
    defaultPed.Reset();
    defaultMissionPed.Reset();
    defaultPlayer.Reset();
    defaultGroup.Reset();
    defaultMissionGroup.Reset();
    for (int32_t i = 0; i < kSlotCount; ++i) {
        slotInUse[i] = 0;
        slotIsGroup[i] = 0;
        slotGeneration[i] = 1;
    }
}

void CDecisionTableStore::LoadEventRows() { CDataFileLoader::LoadEventIndex(rowOfEvent, "PedEvent.txt"); }

void CDecisionTableStore::LoadAll()
{
    // The map has to come first, because the ReadFile calls below use it to place their lines.
    LoadEventRows();
    // Emptying every slot first makes the Load calls below hand out slots from 0 upward, and moves
    // peds and squads off the old tables.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        ReleaseSlot(slot);

    // One scratch table for all five defaults: rows a later file leaves out keep the earlier file's content.
    static CDecisionTable scratch;
    // The scratch table is static, so content from an earlier LoadAll has to be cleared.
    scratch.Reset();
    const struct {
        const char* file;
        CDecisionTable* table;
    } defaults[] = {
        {"RANDOM.ped", &defaultPed},     {"m_norm.ped", &defaultMissionPed}, {"m_plyr.ped", &defaultPlayer},
        {"RANDOM.grp", &defaultGroup},   {"MISSION.grp", &defaultMissionGroup},
    };
    // The order of the list matters because of the carry-over: an event row missing from
    // m_norm.ped keeps what RANDOM.ped put there. A file that does not open yields a copy of the
    // table before it.
    for (const auto& d : defaults) {
        ReadFile(d.file, scratch);
        for (int32_t row = 0; row < CDecisionTable::kRowCount; ++row)
            d.table->rows[row].CopyFrom(scratch.rows[row]);
    }

    // The order fixes the slot numbers: GangMbr.ped lands in 0 and Indoors.ped in 7, and the two
    // group files below take 8 and 9.
    static const char* const kPedTables[] = {"GangMbr.ped", "Cop.ped",     "R_Norm.ped",  "R_Tough.ped",
                                             "R_Weak.ped",  "Fireman.ped", "m_empty.ped", "Indoors.ped"};
    for (const char* name : kPedTables)
        Load(name, 0, 0, -1);
    Load("RANDOM.grp", 1, 0, -1);
    Load("RANDOM2.grp", 1, 0, -1);
}

// Only rows named by a complete line are overwritten, so the caller decides what the others hold
// by preparing the table beforehand.
int32_t CDecisionTableStore::ReadFile(const char* fileName, CDecisionTable& table)
{
    if (!fileName)
        return 0;
    CFileAccess::SelectDataFolder("data\\decision\\allowed");
    OsFile* file = CFileAccess::Open(fileName, "r");
    // The folder selection is shared state, so it is set back before the result of the open is
    // examined, on success and failure alike.
    CFileAccess::SelectDataFolder("");
    if (!file) {
        CDataNeeds::LogMissing((std::string("data\\decision\\allowed\\") + fileName).c_str());
        return 0;
    }
    // Rows are placed through the shared store's event map, whichever table is being filled.
    const CDecisionTableStore& store = Instance();
    char line[512];
    // The header.
    CFileAccess::GetTextLine(file, line, sizeof line);
    while (CFileAccess::GetTextLine(file, line, sizeof line)) {
        int32_t eventType = 0, ignoredInt = 0;
        int32_t types[CDecisionTableRow::kEntries], inVehicle[CDecisionTableRow::kEntries],
            onFoot[CDecisionTableRow::kEntries];
        float weights[CDecisionTableRow::kEntries][4];
        float ignored[CDecisionTableRow::kEntries][6];
// One group expands to 13 pointers: type, four weights, two flags and six ignored values. With the
// two leading integers, six groups make the 80 conversions tested below, so the macro, the format
// string and that count have to change together.
#define VRX_GROUP(k)                                                                                                   \
    &types[k], &weights[k][0], &weights[k][1], &weights[k][2], &weights[k][3], &inVehicle[k], &onFoot[k],             \
        &ignored[k][0], &ignored[k][1], &ignored[k][2], &ignored[k][3], &ignored[k][4], &ignored[k][5]
        const int32_t read = std::sscanf(
            line,
            "%d, %d, %d, %f, %f, %f, %f, %d, %d, %f, %f, %f, %f, %f, %f, %d, %f, %f, %f, %f, %d, %d, %f, %f, %f, "
            "%f, %f, %f, %d, %f, %f, %f, %f, %d, %d, %f, %f, %f, %f, %f, %f, %d, %f, %f, %f, %f, %d, %d, %f, %f, "
            "%f, %f, %f, %f, %d, %f, %f, %f, %f, %d, %d, %f, %f, %f, %f, %f, %f, %d, %f, %f, %f, %f, %d, %d, %f, "
            "%f, %f, %f, %f, %f \n",
            &eventType, &ignoredInt, VRX_GROUP(0), VRX_GROUP(1), VRX_GROUP(2), VRX_GROUP(3), VRX_GROUP(4),
            VRX_GROUP(5));
#undef VRX_GROUP
        // A short line or an unknown event fills nothing.
        if (read != 80 || eventType < 0 || eventType >= kEventCount)
            continue;
        // When several event types share a row, the last line read for that row replaces the
        // earlier ones completely.
        table.rows[store.RowOf(eventType)].FillFromFile(types, weights, inVehicle, onFoot);
    }
    CFileAccess::Close(file);
    return 1;
}

int32_t CDecisionTableStore::Load(const char* fileName, uint8_t isGroup, uint8_t missionRange, int32_t requestedSlot)
{
    // The search and the check of a requested slot both stay in one range, 0 to 14 or 15 to 19.
    const int32_t first = missionRange ? kMissionRangeStart : 0;
    const int32_t last = missionRange ? kSlotCount - 1 : kMissionRangeStart - 1;
    int32_t slot = -1;
    // With -1 the first free slot is taken. A named slot must lie in the chosen range, so 16 with
    // missionRange 0 gives -1, and slot 0 cannot be asked for by number.
    if (requestedSlot == -1) {
        for (int32_t i = first; i <= last && slot < 0; ++i)
            if (!slotInUse[i])
                slot = i;
    } else if (requestedSlot > 0 && requestedSlot >= first && requestedSlot <= last) {
        slot = requestedSlot;
    }
    if (slot < 0)
        return -1;
    // A file that does not open still places its (empty) table.
    CDecisionTable table;
    // The file is read into a cleared local table, so rows it does not mention end up empty
    // instead of keeping the slot's old content.
    table.Reset();
    ReadFile(fileName, table);
    for (int32_t row = 0; row < CDecisionTable::kRowCount; ++row)
        slots[slot].rows[row].CopyFrom(table.rows[row]);
    // A requested slot may already be in use: its table is replaced, not counted twice.
    if (!slotInUse[slot])
        ++loadedCount;
    // Marking the slot as used comes after the count test above, which depends on the old value.
    // Peds and squads already pointing at a replaced slot use the new rows from here on.
    slotInUse[slot] = 1;
    slotIsGroup[slot] = isGroup;
    return slot;
}

int32_t CDecisionTableStore::CopyIntoFreeSlot(int32_t sourceSlot, uint8_t isGroup, uint8_t missionRange)
{
    const CDecisionTable* source = nullptr;
    // The -1 default follows the isGroup argument, while a numbered source is taken whatever its
    // own group flag says.
    if (sourceSlot == -1)
        source = isGroup ? &defaultMissionGroup : &defaultMissionPed;
    else if (ValidSlot(sourceSlot))
        source = &slots[sourceSlot];
    if (!source)
        return -1;
    const int32_t first = missionRange ? kMissionRangeStart : 0;
    const int32_t last = missionRange ? kSlotCount - 1 : kMissionRangeStart - 1;
    // The lowest free slot of the range is used, and the rows are copied by value, so later edits
    // to either table do not affect the other.
    for (int32_t slot = first; slot <= last; ++slot) {
        if (slotInUse[slot])
            continue;
        for (int32_t row = 0; row < CDecisionTable::kRowCount; ++row)
            slots[slot].rows[row].CopyFrom(source->rows[row]);
        slotInUse[slot] = 1;
        slotIsGroup[slot] = isGroup;
        ++loadedCount;
        return slot;
    }
    return -1;
}

void CDecisionTableStore::Release(int32_t slot) { Instance().ReleaseSlot(slot); }

void CDecisionTableStore::ReleaseSlot(int32_t slot)
{
    // Releasing a free slot does nothing, which keeps loadedCount from being lowered twice.
    if (!ValidSlot(slot) || !slotInUse[slot])
        return;
    // The group flag decides who can be using the table, so it must be read before it is cleared
    // below.
    if (slotIsGroup[slot]) {
        for (CPedSquad& squad : CPedSquad::squadTable)
            if (squad.InUse() && squad.orders.decisionTable == slot)
                squad.SetDecisionTable(-1);
    } else if (CEntityPools::ms_pedPool) {
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i) {
            auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
            if (!ped || !ped->mind || ped->mind->decisionTable != slot)
                continue;
            // A ped without stats takes its table from the unknown entry of the stats list.
            const CPedStats* stats = ped->pedStats ? ped->pedStats : &CPedStats::ms_stats[CPedStats::kUnknownIndex];
            // The byte is reinterpreted as signed, so 255 becomes -1, which selects a default
            // table.
            ped->mind->SetDecisionTable(static_cast<int8_t>(stats->byte5));
        }
    }
    // The slot becomes free after its users have moved, so a later Load into it does not hand them
    // an unrelated table.
    slotInUse[slot] = 0;
    slotIsGroup[slot] = 0;
    --loadedCount;
}

void CDecisionTableStore::ReleaseSlotsFrom10()
{
    // The ten tables that LoadAll places fill slots 0 to 9, which is why the loop starts at 10.
    for (int32_t slot = 10; slot < kSlotCount; ++slot)
        Release(slot);
}

void CDecisionTableStore::ClearRow(int32_t slot, int32_t eventType)
{
    // Clearing works on the row, so other event types mapped to the same row lose their responses
    // too, and an unknown type clears row 0.
    if (ValidSlot(slot))
        slots[slot].rows[RowOf(eventType)].Clear();
}

void CDecisionTableStore::AddResponse(int32_t slot, int32_t eventType, int32_t responseType, float weight0,
                                      float weight1, float weight2, float weight3, int32_t onFoot, int32_t inVehicle)
{
    if (!ValidSlot(slot))
        return;
    const float weights[4] = {weight0, weight1, weight2, weight3};
    // The response is added to the shared row, so it applies to every event type that maps there.
    slots[slot].rows[RowOf(eventType)].AddResponse(responseType, weights, onFoot, inVehicle);
}

int32_t CDecisionTableStore::RowOf(int32_t eventType) const
{
    if (eventType < 0 || eventType >= kEventCount)
        return 0;
    const int32_t row = rowOfEvent[eventType];
    // The map's content is checked as well as the event type, so callers can index rows with the
    // result without a test of their own.
    return row >= 0 && row < CDecisionTable::kRowCount ? row : 0;
}

// The index is resolved in steps: the player table for -2, then a slot, then a default. Whether
// the slot is in use is not tested here; ReleaseSlot moves peds away when it frees one.
const CDecisionTable* CDecisionTableStore::TableOfPed(const CPedEntity* ped, bool useSaved) const
{
    if (!ped || !ped->mind)
        return nullptr;
    const int32_t index = useSaved ? ped->mind->savedDecisionTable : ped->mind->decisionTable;
    if (index == kPlayerTableIndex)
        return &defaultPlayer;
    if (ValidSlot(index))
        return &slots[index];
    // -1, and any index that names no table, takes the default of the ped's ownership.
    return ped->creatorKind == PED_CREATOR_MISSION ? &defaultMissionPed : &defaultPed;
}

// The result is never null. The player index -2 has no special meaning for a squad and leads to a
// default like -1.
const CDecisionTable* CDecisionTableStore::TableOfSquad(const CPedSquad& squad) const
{
    const int32_t index = squad.orders.decisionTable;
    if (ValidSlot(index))
        return &slots[index];
    return squad.scriptOwned == 1 ? &defaultMissionGroup : &defaultGroup;
}

void CDecisionTableStore::PickForPed(const CPedEntity* ped, int32_t eventType, int32_t sourceKind, int32_t inVehicle,
                                     int32_t excludedA, int32_t excludedB, int32_t excludedC, int32_t preferred,
                                     bool useSaved, int16_t* outType, int16_t* outSecond) const
{
    const CDecisionTable* table = TableOfPed(ped, useSaved);
    // A ped without a table gets the same answer as a row with no candidate, 200 and -1, so
    // callers need no separate case.
    if (!table) {
        if (outType)
            *outType = CDecisionTableRow::kNoResponse;
        if (outSecond)
            *outSecond = -1;
        return;
    }
    // Any nonzero inVehicle selects permission column 1, so the value stays within the two
    // columns.
    table->rows[RowOf(eventType)].PickResponse(sourceKind, inVehicle ? 1 : 0, excludedA, excludedB, excludedC,
                                               preferred, outType, outSecond);
}

int32_t CDecisionTableStore::PickForSquad(const CPedSquad& squad, int32_t eventType, int32_t sourceKind,
                                          int32_t flagColumn, int32_t excludedA, int32_t excludedB,
                                          int32_t excludedC, int32_t preferred) const
{
    int16_t type = CDecisionTableRow::kNoResponse, second = -1;
    // TableOfSquad returns a table for every squad, so the result is used without a null test.
    TableOfSquad(squad)->rows[RowOf(eventType)].PickResponse(sourceKind, flagColumn ? 1 : 0, excludedA, excludedB,
                                                            excludedC, preferred, &type, &second);
    return type;
}

// ---- saved games

void CDecisionTableStore::WriteSave()
{
    const CDecisionTableStore& store = Instance();
    uint8_t generations[kSlotCount * 2];
    // Each 16-bit generation is split low byte first, the order in which ReadSave joins the bytes
    // again.
    for (int32_t i = 0; i < kSlotCount; ++i) {
        generations[2 * i] = static_cast<uint8_t>(store.slotGeneration[i]);
        generations[2 * i + 1] = static_cast<uint8_t>(store.slotGeneration[i] >> 8);
    }
    // Being static keeps this 61888-byte buffer off the stack.
    static uint8_t record[kSavedStoreSize];
    RecordWriter w(record);
    // The sequence of count, slots, event rows and defaults is the record's format, so ReadSave
    // has to follow any change to it.
    w.I32(store.loadedCount);
    for (const CDecisionTable& t : store.slots)
        w.Table(t);
    for (int32_t row : store.rowOfEvent)
        w.I32(row);
    for (const CDecisionTable* t : {&store.defaultPed, &store.defaultMissionPed, &store.defaultPlayer,
                                    &store.defaultGroup, &store.defaultMissionGroup})
        w.Table(*t);
    CSerialStream::Write(store.slotInUse, kSlotCount);
    CSerialStream::Write(generations, sizeof generations);
    CSerialStream::Write(store.slotIsGroup, kSlotCount);
    // The amount written equals kSavedStoreSize: 4 + 20 * 2460 + 96 * 4 + 5 * 2460 = 61888.
    // ReadSave asks for exactly that many bytes.
    CSerialStream::Write(record, w.Written());
}

bool CDecisionTableStore::ReadSave()
{
    uint8_t inUse[kSlotCount], generations[kSlotCount * 2], isGroup[kSlotCount];
    static uint8_t record[kSavedStoreSize];
    // The four blocks are read in the order they were written, and the first one that fails ends
    // the load with the store unchanged.
    if (!CSerialStream::Read(inUse, kSlotCount) || !CSerialStream::Read(generations, sizeof generations) ||
        !CSerialStream::Read(isGroup, kSlotCount) || !CSerialStream::Read(record, kSavedStoreSize))
        return false;
    // Both arrays are flags, so a value above 1 marks the block as bad.
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (inUse[i] > 1 || isGroup[i] > 1)
            return false;

    // Read into a scratch store; the live one changes only when the whole block is sound.
    static CDecisionTableStore scratch;
    RecordReader r(record, kSavedStoreSize);
    if (!r.I32(&scratch.loadedCount) || scratch.loadedCount < 0 || scratch.loadedCount > kSlotCount)
        return false;
    for (CDecisionTable& t : scratch.slots)
        if (!r.Table(&t))
            return false;
    // A row number outside 0 to 40 rejects the save here, before it can reach the live map.
    for (int32_t& row : scratch.rowOfEvent)
        if (!r.I32(&row) || row < 0 || row >= CDecisionTable::kRowCount)
            return false;
    for (CDecisionTable* t : {&scratch.defaultPed, &scratch.defaultMissionPed, &scratch.defaultPlayer,
                              &scratch.defaultGroup, &scratch.defaultMissionGroup})
        if (!r.Table(t))
            return false;
    if (!r.AtEnd())
        return false;

    // Every check that can return false is behind this point, so the copying below runs to the end
    // and the store is not left half restored.
    CDecisionTableStore& store = Instance();
    store.loadedCount = scratch.loadedCount;
    std::memcpy(store.slots, scratch.slots, sizeof store.slots);
    std::memcpy(store.rowOfEvent, scratch.rowOfEvent, sizeof store.rowOfEvent);
    store.defaultPed = scratch.defaultPed;
    store.defaultMissionPed = scratch.defaultMissionPed;
    store.defaultPlayer = scratch.defaultPlayer;
    store.defaultGroup = scratch.defaultGroup;
    store.defaultMissionGroup = scratch.defaultMissionGroup;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        store.slotInUse[i] = inUse[i];
        store.slotIsGroup[i] = isGroup[i];
        // The second byte is the high one: bytes 1 and 0 give generation 1, and 0 and 1 give 256.
        store.slotGeneration[i] = static_cast<uint16_t>(generations[2 * i] | generations[2 * i + 1] << 8);
    }

    // The mission tables come back from their files.
    for (int32_t k = 0; k < kSlotCount - kMissionRangeStart; ++k) {
        // Slot 15 pairs with m_empty.ped and slot 19 with m_steal.ped.
        const int32_t slot = kMissionRangeStart + k;
        if (!store.slotInUse[slot])
            continue;
        char name[16];
        PedDecisionFileName(k, name, sizeof name);
        // The in-use flags have to be restored before this call. Load then sees the slot as taken
        // and replaces its table without raising loadedCount, which already includes it.
        store.Load(name, store.slotIsGroup[slot], 1, slot);
        // The cleanup entry packs the slot into the low 16 bits and its generation above them:
        // slot 15 with generation 1 gives 15 + 65536 = 65551.
        CMissionCleanupList::Add(slot | static_cast<int32_t>(store.slotGeneration[slot]) << 16,
                                 kMissionCleanupDecisionTable);
    }
    return true;
}

void PedDecisionFileName(int32_t index, char* buffer, size_t size)
{
    FileName(kPedDecisionFiles, kPedDecisionFileCount, index, buffer, size);
}

void GroupDecisionFileName(int32_t index, char* buffer, size_t size)
{
    FileName(kGroupDecisionFiles, kGroupDecisionFileCount, index, buffer, size);
}
