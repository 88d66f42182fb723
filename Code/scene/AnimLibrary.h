#pragma once
#include <cstdint>

#include "Code/scene/AnimClip.h"

struct SgStream;
struct SgClump;
class CAnimTemplateGroup;
class CAnimAssocTemplate;

// One animation file's clips: a run of consecutive clip slots.
struct CAnimBlock {
    char name[16];
    uint8_t loaded;
    int16_t references;
    int32_t firstClip;
    int32_t clipCount;    // 0 for a block only registered by name
    int32_t groupIndex;   // first built-in group drawing on it, 118 when none
};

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
    // A group given to a ped: once its templates are built (now, or when its block loads), the clips they name and
    // the block lacks are told in one line, once per group: the group, the names looked for, the block and its file.
    static void CheckGroupClips(int32_t group);
    // Whether the data lacks the clip of (group, id): the group's block has no clip of the name, the group names
    // none for the id, or no block of the group's name is in the data at all. A block still to be read (streamed in
    // later) lacks nothing yet. A missing clip is told once per group and clip: the group, the block and its file,
    // the clip and what the player cannot do without it.
    static bool TellIfClipMissing(int32_t group, int32_t animId);
    // The file the next block read comes from, told in the reports about that block.
    static void SetBlockFileName(const char* fileName);

    static constexpr int32_t kMaxBlocks = 180;
    static constexpr int32_t kMaxClips = 2500;
    static constexpr int32_t kUncompressedNameSize = 32;

    // Every clip slot fresh and every block name empty (program start).
    static void StaticInit();
    // Next free clip 0, no blocks, the built-in group rows only, the clip cache.
    static void Initialise();
    // Reads "ANIM\\PED.IFP", creates the template groups and builds those whose blocks are loaded. False when the
    // file cannot be opened or read.
    static bool Load();
    static void BuildTemplateGroups();
    // The index of the block of that name, appended when unknown; -1 when the block table is full.
    static int32_t RegisterBlock(const char* name);
    // One animation file (packed "ANP2"/"ANP3" or tagged) into its block. `uncompressedNames`: 32-byte entries up to
    // an empty one, or null. False on a malformed file or full tables; the block's clips read so far stay valid.
    static bool ReadAnimFile(SgStream* stream, bool compress, const char (*uncompressedNames)[kUncompressedNameSize]);
    // The streamer's unload: template groups and clips of the block destroyed, not loaded, no references.
    static void RemoveBlock(int32_t index);
    // The cutscene block's end.
    static void RemoveLastBlock();
    // Every loaded block through the streamer.
    static void RemoveAllBlocks();
    static void Shutdown();

    static void AddBlockRef(int32_t index);
    static void RemoveBlockRef(int32_t index);
    static int32_t GetBlockRefCount(int32_t index);
    static CAnimBlock* FindBlock(const char* name);
    static int32_t GetBlockIndex(const char* name);
    static CAnimBlock* GetBlock(int32_t index) { return index >= 0 && index < blockCount ? &blocks[index] : nullptr; }
    static int32_t BlockCount() { return blockCount; }
    static int32_t NextFreeClip() { return nextFreeClip; }
    static CAnimClip* GetClip(int32_t index) { return index >= 0 && index < kMaxClips ? &clips[index] : nullptr; }
    static CAnimClip* FindClipInBlock(const char* name, int32_t blockIndex);
    static CAnimClip* FindClipInBlockByKey(uint32_t key, int32_t blockIndex);

    // Null when the group has no template group (not created or out of range).
    static CAnimTemplateGroup* GetTemplateGroup(int32_t group);
    // Template `id` of group `group`; null when the group has no templates or the id lies outside them.
    static CAnimAssocTemplate* GetTemplate(int32_t group, int32_t id);

private:
    static CAnimGroupDef groupDefs[kGroupDefCount];
    static int32_t groupCount;
    static CAnimBlock blocks[kMaxBlocks];
    static int32_t blockCount;
    static CAnimClip clips[kMaxClips];
    static int32_t nextFreeClip;
    static CAnimTemplateGroup* templateGroups;
    static int32_t templateGroupCount;

    static CAnimBlock* BlockForFile(const char* name, int32_t count);
    static bool ReadPacked(SgStream* stream, bool anp3);
    static bool ReadTagged(SgStream* stream, bool compress, const char (*uncompressedNames)[kUncompressedNameSize]);
    static void DestroyTemplateGroupsOf(const CAnimBlock* block);
};

// The clip of an animation block whose name key matches, or null.
inline CAnimClip* FindBlockClipByKey(int32_t block, uint32_t key)
{
    return CAnimLibrary::FindClipInBlockByKey(key, block);
}
