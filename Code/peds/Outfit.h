#pragma once
#include <cstdint>
#include <vector>

// What the player wears: the name keys (NameKeyUpperCase; 0 means nothing) of ten part models by model slot and of
// eighteen textures by texture part, and the body values the clump was built for.
//
// Model slots: 0 torso, 1 head, 2 hands, 3 legs, 4 feet, 5 necklace, 6 watch, 7 glasses, 8 hat, 9 extra1.
// Texture parts 0-3 and 13-17 belong to model slots 0, 1, 3, 4 and 5-9; parts 4-12 are the nine overlays.
struct COutfit {
    static constexpr int32_t kModelSlots = 10;
    static constexpr int32_t kTextureParts = 18;
    static constexpr int32_t kNoModelSlot = 10;
    static constexpr int32_t kNoTexturePart = 18;

    uint32_t modelKeys[kModelSlots];
    uint32_t textureKeys[kTextureParts];
    float fat;
    float muscle;

    void Clear();
    void ClearCopy() { Clear(); }
    // Stores the texture key and, for parts with a model slot, the model key; null names store 0. Answers the model
    // key.
    uint32_t SetPart(const char* textureName, const char* modelName, int32_t texturePart);
    void SetPartKeys(uint32_t textureKey, uint32_t modelKey, int32_t texturePart);
    void SetModelKey(uint32_t key, int32_t modelSlot);
    void SetModelName(const char* name, int32_t modelSlot);

    static int32_t ModelSlotOfTexturePart(int32_t texturePart);
    static int32_t TexturePartOfModelSlot(int32_t modelSlot);
    // "torso" 0 ... "extra1" 9; any other name 0.
    static int32_t BodyPartIndex(const char* name);

    bool IsWearingBalaclava() const;
    bool HasVisibleHairStyle(bool afroOnly) const;
    bool HasOverlayTextures() const;
    // The torso model is the named one.
    bool TorsoItemIs(const char* name) const;
};
static_assert(sizeof(COutfit) == 120);

// The clothes rules read from "DATA\\CLOTHES.DAT": a program of records run over a copy of the outfit before it is
// built (cutscene variants, parts hidden by others, models and textures that go together).
class CClothesRules {
public:
    enum : uint32_t {
        OP_CUTS = 0,
        OP_SETC = 1,
        OP_TEX = 2,
        OP_HIDE = 3,
        OP_ENDIGNORE = 4,
        OP_IGNORE = 5,
        OP_ENDEXCLUSIVE = 6,
        OP_EXCLUSIVE = 7,
    };
    static constexpr int32_t kMaxConditions = 8;

    static void Load();
    static void Apply(COutfit& outfit, bool cutscene);

    static const std::vector<uint32_t>& Program() { return program; }
    static int32_t WordCount() { return static_cast<int32_t>(program.size()); }

private:
    static void ParseLine(const char* line, uint32_t& opcode);

    inline static std::vector<uint32_t> program;
};
