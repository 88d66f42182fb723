#pragma once
#include <cstdint>

#include "Code/worldfx/IntrusiveList.h"

class CWorldEntity;

// A model that may furnish a room: its footprint in floor tiles, the room ratings it suits and how it may stand.
struct CFurnitureItem : CIntrusiveListNode {
    uint16_t modelId = 0;
    int16_t itemId = 0;         // several items may share one
    uint8_t width = 0;          // tiles along the room's x axis
    uint8_t depth = 0;          // tiles along the room's y axis
    uint8_t minRating = 0;
    uint8_t maxRating = 0;
    uint8_t flagA = 0;          // may stand on window tiles
    uint8_t flagB = 0;          // covered tiles are soft furniture
    uint8_t flagC = 0;          // footprint over the whole collision box
    uint8_t rotationSpread = 0; // placed copies turned by a random whole degree in [-spread, +spread)
};

// One kind of piece within a group (a desk, a sofa); its items are linked at the head.
struct CFurnitureSubgroup : CIntrusiveListNode {
    int32_t id = -1;
    CIntrusiveList items;
    uint8_t flagA = 0;
    uint8_t flagB = 0;
    uint8_t flagC = 0;

    // Takes the next item record, its footprint from the model's collision box; false without effect when all are
    // in use.
    bool AddItem(int32_t modelId, int16_t itemId, uint8_t minRating, uint8_t maxRating, uint8_t rotationSpread);
    // The first item of the id (0 or above), else a random one suiting the rating (any at 255); null when none.
    CFurnitureItem* GetItem(int16_t itemId, int32_t rating);
    // The id of a random item suiting the rating (any at 255), -1 when none.
    int32_t GetRandomItemId(int32_t rating);
};

// The subgroups of one kind of room, linked at the head.
struct CFurnitureGroup {
    CIntrusiveList subgroups;

    void Init() {}
    // Takes the next subgroup record and links it at the head; false without effect when all are in use.
    bool AddSubgroup(int32_t id, uint8_t flagA, uint8_t flagB, uint8_t flagC);
    // The first subgroup record of the id in list order, or null.
    CFurnitureSubgroup* FindSubgroup(int32_t id);
};

// What a furnished room placed for one item: the entity and its anchor tile.
struct CPlacedFurniture : CIntrusiveListNode {
    CWorldEntity* entity = nullptr;
    int16_t tileX = 0;
    int16_t tileY = 0;
};

// The furniture definitions read from "data\\furnitur.dat" and the pool of placed-furniture records.
class CFurnitureManager {
public:
    static constexpr int32_t kGroupCount = 9;
    static constexpr int32_t kMaxSubgroups = 128;
    static constexpr int32_t kMaxItems = 256;
    static constexpr int32_t kMaxPlaced = 512;

    enum GroupId { GROUP_SHOP = 0, GROUP_OFFICE = 1, GROUP_LOUNGE = 2, GROUP_BEDROOM = 3, GROUP_KITCHEN = 4, GROUP_MISC = 8 };

    // Clears the tables, frees every placed-furniture record and reads the file. Answers 1.
    static int32_t Init();
    // Empties the free list, the item lists and the group lists.
    static void Shutdown();
    static void LoadFurniture();

    // The id of a group or subgroup name, -1 for a name not in the tables.
    static int32_t GetGroupId(const char* name);
    static int32_t GetSubgroupId(const char* name);

    // An item of the group's subgroup: by id (0 or above), else a random one suiting the rating; null when none.
    static CFurnitureItem* GetFurniture(int32_t groupId, int32_t subgroupId, int16_t itemId, int32_t rating);
    // The id of a random item suiting the rating, -1 when none or no such subgroup.
    static int32_t GetRandomId(int32_t groupId, int32_t subgroupId, int32_t rating);
    static CFurnitureGroup* Group(int32_t groupId)
    {
        return groupId >= 0 && groupId < kGroupCount ? &ms_groups[groupId] : nullptr;
    }

    inline static CFurnitureGroup ms_groups[kGroupCount];
    inline static CPlacedFurniture ms_placed[kMaxPlaced];
    // The placed-furniture records not in use; furnishing pops and returns them.
    inline static CIntrusiveList ms_freePlaced;

    inline static CFurnitureSubgroup ms_subgroups[kMaxSubgroups];
    inline static int16_t ms_subgroupCount = 0;
    inline static CFurnitureItem ms_items[kMaxItems];
    inline static int16_t ms_itemCount = 0;
};
