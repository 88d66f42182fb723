/*
 * Reads the furniture list into fixed arrays of subgroup and item records and picks from them the
 * item a room asks for. Init empties the tables and then calls LoadFurniture, which turns names
 * into ids and hangs each record on its parent's list: items under subgroups, subgroups under
 * groups. GetFurniture and GetRandomId walk that same path down and end in a search by item id or
 * a random draw by room rating. Records are handed out by rising counters and are not given back
 * one by one; the next Init starts the counters again at zero.
 */
#include "Code/objects/FurnitureManager.h"

#include <cstdio>
#include <cstring>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/GameRandom.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"

namespace {

struct NamedId {
    const char* name;
    int32_t id;
};

// These ids are also indices into ms_groups. No name leads to 5, 6 or 7, so the loader leaves
// those groups empty.
constexpr NamedId kGroupNames[] = {{"IT_SHOP", 0},    {"IT_OFFICE", 1},  {"IT_LOUNGE", 2},
                                   {"IT_BEDROOM", 3}, {"IT_KITCHEN", 4}, {"IT_MISC", 8}};

// All groups' subgroup names; an id is unique only within its group, the first match wins.
constexpr NamedId kSubgroupNames[] = {
    {"SHOP_UNIT1_L", 0},          {"SHOP_UNIT1_R", 1},          {"SHOP_UNIT1_M", 2},
    {"SHOP_UNIT2_L", 3},          {"SHOP_UNIT2_R", 4},          {"SHOP_UNIT2_M", 5},
    {"SHOP_UNIT3_L", 6},          {"SHOP_UNIT3_R", 7},          {"SHOP_UNIT3_M", 8},
    {"SHOP_UNIT4_L", 9},          {"SHOP_UNIT4_R", 10},         {"SHOP_UNIT4_M", 11},
    {"SHOP_CHECKOUTS", 12},       {"SHOP_BASKETS", 13},         {"SHOP_LIGHTS", 14},
    {"OFFICE_DESKS", 0},          {"OFFICE_CHAIRS", 1},         {"OFFICE_WATERCOOLERS", 2},
    {"OFFICE_FILINGCABS", 3},     {"LOUNGE_SOFAS", 0},          {"LOUNGE_CHAIRS", 1},
    {"LOUNGE_TVSTANDS", 2},       {"LOUNGE_TVS", 3},            {"LOUNGE_TABLES", 4},
    {"LOUNGE_LAMPS", 5},          {"LOUNGE_HIFI_TABLES", 6},    {"LOUNGE_VIDEOS", 7},
    {"LOUNGE_HIFIS", 8},          {"LOUNGE_CONSOLES", 9},       {"BEDROOM_BEDS", 0},
    {"BEDROOM_TABLES", 1},        {"BEDROOM_DRAWERS", 2},       {"BEDROOM_WARDROBES", 3},
    {"KITCHEN_UNIT_L", 0},        {"KITCHEN_UNIT_M", 1},        {"KITCHEN_UNIT_R", 2},
    {"KITCHEN_UNIT_SINKS", 3},    {"KITCHEN_UNIT_FRIDGES", 4},  {"KITCHEN_UNIT_OVENS", 5},
    {"KITCHEN_UNIT_WASHERS", 6},  {"KITCHEN_UNIT_CORNERS", 7},  {"KITCHEN_MICROWAVES", 8},
    {"KITCHEN_TOASTERS", 9},      {"KITCHEN_TVS", 10},          {"MISC_PLANTS", 0},
    {"MISC_LIGHTS", 1},           {"MISC_RUGS", 2},             {"MISC_PLATES", 3},
    {"MISC_FOOD", 4},             {"MISC_MAGAZINES", 5},        {"MISC_CLOTHES", 6},
};
// Stops the build when a name is added or dropped without this count being changed too.
static_assert(sizeof(kSubgroupNames) / sizeof(kSubgroupNames[0]) == 51);

// Compares whole names, case included, and takes the table's length from its type. The -1 for an
// unknown name is refused later by CFurnitureManager::Group, which answers null for it.
template <size_t N>
int32_t LookUp(const NamedId (&table)[N], const char* name)
{
    for (const NamedId& entry : table)
        if (std::strcmp(entry.name, name) == 0)
            return entry.id;
    return -1;
}

// Tiles an extent covers: its whole part, one more for a rest of 0.02 or above. Extents outside 0 to 255 (and
// NaN) are held to that range first, so that the count fits its byte.
uint8_t TileCount(float extent)
{
    // The first comparison is false for NaN, which therefore becomes 0 like a negative extent.
    extent = extent >= 0.0f ? (extent <= 255.0f ? extent : 255.0f) : 0.0f;
    const int32_t whole = static_cast<int32_t>(extent);
    // 2.5 has a rest of 0.5 and covers 3 tiles; 2.01 has a rest below 0.02 and covers 2. At the
    // upper limit, 255 has no rest, so the sum never passes 255.
    return static_cast<uint8_t>(extent - static_cast<float>(whole) >= 0.02f ? whole + 1 : whole);
}

// Both ends count: an item rated 2 to 4 suits ratings 2, 3 and 4.
bool Suits(const CFurnitureItem* item, int32_t rating)
{
    return item->minRating <= rating && item->maxRating >= rating;
}

// Steps 2 and 3 of the choice: at rating 255 any item, else a random one among those suiting the rating.
CFurnitureItem* RandomItem(const CIntrusiveList& items, int32_t rating)
{
    if (rating == 255) {
        const int32_t steps = GameRandomBelow(items.GetCount());
        return static_cast<CFurnitureItem*>(items.GetNth(true, steps));
    }
    // Two passes give each suiting item the same chance without a temporary list: count them, draw
    // a number below the count, then walk to that item.
    int32_t suiting = 0;
    for (CIntrusiveListNode* n = items.head; n; n = n->next)
        if (Suits(static_cast<CFurnitureItem*>(n), rating))
            ++suiting;
    int32_t k = GameRandomBelow(suiting);
    for (CIntrusiveListNode* n = items.head; n; n = n->next) {
        CFurnitureItem* item = static_cast<CFurnitureItem*>(n);
        // The test order matters: k drops only on suiting items. With k = 2 the first two suiting
        // items are passed over and the third is returned. When none suits, the walk ends and the
        // answer is null.
        if (Suits(item, rating) && k-- == 0)
            return item;
    }
    return nullptr;
}

} // namespace

bool CFurnitureSubgroup::AddItem(int32_t modelId, int16_t itemId, uint8_t minRating, uint8_t maxRating,
                                 uint8_t rotationSpread)
{
    // Checked before anything is written, so a full table leaves both the counter and the list
    // untouched.
    if (CFurnitureManager::ms_itemCount >= CFurnitureManager::kMaxItems)
        return false;
    CFurnitureItem& item = CFurnitureManager::ms_items[CFurnitureManager::ms_itemCount++];
    // The record may hold values from before the last Init, so its fields go back to their
    // defaults first.
    item = CFurnitureItem{};
    item.modelId = static_cast<uint16_t>(modelId);
    item.itemId = itemId;
    item.minRating = minRating;
    item.maxRating = maxRating;
    item.rotationSpread = rotationSpread;
    // The flags are copied from the subgroup at this moment; they must be set before its items are
    // added, as AddSubgroup does.
    item.flagA = flagA;
    item.flagB = flagB;
    item.flagC = flagC;
    // A model without a collision shape measures as a box at its origin.
    CVec3 min(0.0f, 0.0f, 0.0f), max(0.0f, 0.0f, 0.0f);
    if (const CModelDef* def = CModelDefStore::Get(modelId); def && def->colShape) {
        min = def->colShape->box.min;
        max = def->colShape->box.max;
    }
    // With flagC the footprint is the full box. Without it, the footprint runs from half a tile
    // before the model's origin to the box's far side: a max.x of 1.5 gives 2.0, so 2 tiles. A
    // model without a shape thus takes 1 by 1 tile without flagC and 0 by 0 with it.
    const float extentX = flagC ? max.x - min.x : max.x + 0.5f;
    const float extentY = flagC ? max.y - min.y : max.y + 0.5f;
    item.width = TileCount(extentX);
    item.depth = TileCount(extentY);
    // Linking at the head reverses the load order, so among items sharing an id GetItem finds the
    // one added last.
    items.AddToHead(&item);
    return true;
}

CFurnitureItem* CFurnitureSubgroup::GetItem(int16_t itemId, int32_t rating)
{
    // Id 0 is a real id; a negative one asks for a random item. The rating plays no part when an
    // id is given.
    if (itemId >= 0) {
        for (CIntrusiveListNode* n = items.head; n; n = n->next)
            if (static_cast<CFurnitureItem*>(n)->itemId == itemId)
                return static_cast<CFurnitureItem*>(n);
        return nullptr;
    }
    return RandomItem(items, rating);
}

// The draw is over items, not ids, so an id shared by two of three suiting items comes up in two
// draws of three. Passing the id on to GetItem yields the first item with it, which need not be
// the one drawn here.
int32_t CFurnitureSubgroup::GetRandomItemId(int32_t rating)
{
    const CFurnitureItem* item = RandomItem(items, rating);
    return item ? item->itemId : -1;
}

bool CFurnitureGroup::AddSubgroup(int32_t id, uint8_t flagA, uint8_t flagB, uint8_t flagC)
{
    if (CFurnitureManager::ms_subgroupCount >= CFurnitureManager::kMaxSubgroups)
        return false;
    // The caller's group owns no memory: the record lives in the manager's array and the group
    // just links it.
    CFurnitureSubgroup& subgroup = CFurnitureManager::ms_subgroups[CFurnitureManager::ms_subgroupCount++];
    subgroup = CFurnitureSubgroup{};
    subgroup.id = id;
    subgroup.flagA = flagA;
    subgroup.flagB = flagB;
    subgroup.flagC = flagC;
    subgroups.AddToHead(&subgroup);
    return true;
}

CFurnitureSubgroup* CFurnitureGroup::FindSubgroup(int32_t id)
{
    for (CIntrusiveListNode* n = subgroups.head; n; n = n->next)
        if (static_cast<CFurnitureSubgroup*>(n)->id == id)
            return static_cast<CFurnitureSubgroup*>(n);
    return nullptr;
}

int32_t CFurnitureManager::Init()
{
    ms_subgroupCount = 0;
    ms_itemCount = 0;
    // All placed records are reset and linked as free here, so no room may still hold one when
    // this runs.
    ms_freePlaced.Clear();
    for (CPlacedFurniture& placed : ms_placed) {
        placed = CPlacedFurniture{};
        ms_freePlaced.AddToHead(&placed);
    }
    // The group lists must be emptied before loading, because AddSubgroup hands out the same
    // records again from index 0.
    for (CFurnitureGroup& group : ms_groups) {
        group.subgroups.Clear();
        group.Init();
    }
    LoadFurniture();
    return 1;
}

void CFurnitureManager::Shutdown()
{
    ms_freePlaced.Clear();
    // Just the records in use are visited. The counters keep their values until Init sets them to
    // zero.
    for (int32_t i = 0; i < ms_subgroupCount; ++i)
        ms_subgroups[i].items.Clear();
    for (CFurnitureGroup& group : ms_groups)
        group.subgroups.Clear();
}

int32_t CFurnitureManager::GetGroupId(const char* name) { return LookUp(kGroupNames, name); }

int32_t CFurnitureManager::GetSubgroupId(const char* name) { return LookUp(kSubgroupNames, name); }

void CFurnitureManager::LoadFurniture()
{
    OsFile* file = CFileAccess::Open("data\\furnitur.dat", "rb");
    if (!file) {
        CDataNeeds::LogMissing("data\\furnitur.dat");
        return;
    }
    // The file is read as a running state: a GROUP: line sets the group for the lines after it, a
    // SUBGROUP: line the subgroup for its items. Until a known group is named, Group(-1) is null
    // and both subgroups and items are passed over.
    int32_t groupId = -1;
    int32_t subgroupId = -1;
    while (const char* line = CDataFileLoader::NextCleanLine(file)) {
        if (line[0] == '\0' || line[0] == '#')
            continue;
        char word[32] = {};
        char name[64] = {};
        // A line of nothing but blanks yields no word and is skipped.
        if (std::sscanf(line, "%31s", word) != 1)
            continue;
        if (std::strcmp(word, "GROUP:") == 0) {
            std::sscanf(line, "%31s %63s", word, name);
            groupId = GetGroupId(name);
        } else if (std::strcmp(word, "SUBGROUP:") == 0) {
            // Zeroed first, so numbers absent from the line count as 0. The first four are read to
            // reach the last three, which are the flags.
            int32_t n[7] = {};
            std::sscanf(line, "%31s %63s %d %d %d %d %d %d %d", word, name, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
                        &n[6]);
            subgroupId = GetSubgroupId(name);
            if (CFurnitureGroup* group = Group(groupId))
                group->AddSubgroup(subgroupId, static_cast<uint8_t>(n[4]), static_cast<uint8_t>(n[5]),
                                   static_cast<uint8_t>(n[6]));
        } else if (std::strcmp(word, "ITEM:") == 0) {
            // The numbers are item id, lowest rating, highest rating and rotation spread: "3 1 4
            // 10" is item 3 for ratings 1 to 4, turned by up to 10 degrees.
            int32_t n[4] = {};
            std::sscanf(line, "%31s %63s %d %d %d %d", word, name, &n[0], &n[1], &n[2], &n[3]);
            int32_t modelId = -1;
            CFurnitureGroup* group = Group(groupId);
            if (!group || !CModelDefStore::FindByName(name, &modelId))
                continue;
            // Each record of the group with the current id gets the item, so a subgroup listed
            // twice uses two item records per line.
            for (CIntrusiveListNode* s = group->subgroups.head; s; s = s->next) {
                CFurnitureSubgroup* subgroup = static_cast<CFurnitureSubgroup*>(s);
                if (subgroup->id == subgroupId)
                    subgroup->AddItem(modelId, static_cast<int16_t>(n[0]), static_cast<uint8_t>(n[1]),
                                      static_cast<uint8_t>(n[2]), static_cast<uint8_t>(n[3]));
            }
        }
    }
    CFileAccess::Close(file);
}

// An unknown group or subgroup gives null, the same answer as a subgroup with nothing suitable.
CFurnitureItem* CFurnitureManager::GetFurniture(int32_t groupId, int32_t subgroupId, int16_t itemId, int32_t rating)
{
    CFurnitureGroup* group = Group(groupId);
    CFurnitureSubgroup* subgroup = group ? group->FindSubgroup(subgroupId) : nullptr;
    return subgroup ? subgroup->GetItem(itemId, rating) : nullptr;
}

int32_t CFurnitureManager::GetRandomId(int32_t groupId, int32_t subgroupId, int32_t rating)
{
    CFurnitureGroup* group = Group(groupId);
    CFurnitureSubgroup* subgroup = group ? group->FindSubgroup(subgroupId) : nullptr;
    return subgroup ? subgroup->GetRandomItemId(rating) : -1;
}
