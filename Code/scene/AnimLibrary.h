#pragma once
#include <cstdint>

// One {animation id, flags} pair of a group definition.
struct CAnimDescriptor {
    int32_t animId;
    int32_t flags;
};

// Which block, reference model, animation names and flags make up one animation group.
struct CAnimGroupDef {
    char name[16];
    char blockName[16];
    int32_t modelIndex;                 // reference skeleton model, -1 none
    int32_t animCount;
    char (*names)[24];                  // animCount names; name k is animation id descriptors[0].animId + k
    const CAnimDescriptor* descriptors; // animCount pairs
    bool ownsNames;
};

// The static store of animation data: here the group definitions (118 built-in rows, then rows added from the
// animation group data file).
class CAnimLibrary {
public:
    static constexpr int32_t kGroupDefCount = 145;
    static constexpr int32_t kBuiltInGroupCount = 118;
    static constexpr int32_t kDefaultGroupAnimCount = 191;
    static constexpr int32_t kGroupNameSize = 16;
    static constexpr int32_t kAnimNameSize = 24;

    // Back to the built-in rows only; frees the names of added rows.
    static void ResetGroupDefinitions();
    // The first empty slot at or after the group count takes the definition; null when none is left (or the
    // count is negative). The caller keeps the descriptors alive and adds at most count names.
    static CAnimGroupDef* AddGroupDefinition(const char* name, const char* blockName, int32_t modelIndex, int32_t count,
                                             const CAnimDescriptor* descriptors);
    // Copies the name (at most 23 characters) into the first empty name buffer; nothing when all are used.
    static void AddGroupAnimName(CAnimGroupDef* def, const char* name);
    static CAnimGroupDef* GetGroupDefinition(int32_t index);
    static const char* GetGroupBlockName(int32_t index);
    static int32_t GroupCount() { return groupCount; }
    // The fixed {id, flags} table of the default group (ids 0..190), also handed to groups read from the file.
    static const CAnimDescriptor* StandardDescriptors();
    // INTERIM: release of the streamed blocks and hierarchies and of the association tables; none are loaded yet.
    static void RemoveAllBlocks() {}
    static void Shutdown() {}
    // INTERIM: animation blocks: references held by models and the block index of a name (-1: none loaded yet).
    static void AddBlockRef(int32_t) {}
    static void RemoveBlockRef(int32_t) {}
    static int32_t GetBlockIndex(const char*) { return -1; }

private:
    static CAnimGroupDef groupDefs[kGroupDefCount];
    static int32_t groupCount;
};
