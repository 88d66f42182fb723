#pragma once
#include <cstdint>

#include "Code/peds/Outfit.h"

class CArchiveDirectory;
class CPedEntity;
struct SgAnimHierarchy;
struct SgAtomic;
struct SgClump;
struct SgGeometry;
struct SgMaterial;
struct SgSkin;
struct SgTexDictionary;
struct SgTexture;

// Makes the player's clump from his outfit: the part models of the player archive blended by body shape and joined
// into one skinned geometry on the player's skeleton, and the player's textures composed in a dictionary of their
// own. Only what changed since the last normal build is redone.
struct COutfitBuilder {
    static constexpr int32_t kFirstPartModel = 384;      // + model slot
    static constexpr int32_t kArchiveEntries = 550;
    static constexpr int32_t kMaxPartBones = 64;
    static constexpr int32_t kTextureNameCount = 390;
    static constexpr int32_t kStatFat = 21;
    static constexpr int32_t kStatMuscle = 23;
    static constexpr int32_t kGroupPlayer = 54;
    static constexpr int32_t kGroupFat = 55;
    static constexpr int32_t kGroupMuscular = 56;

    // The shape weights of one build: normal, fat and muscular.
    struct Weights {
        float n;
        float f;
        float m;
    };

    static void Init();
    static void RemakePlayerClump(CPedEntity* ped, bool keepBodyValues);
    static void RemakeIfBodyChanged(CPedEntity* ped);
    static void RebuildForCutscene(CPedEntity* ped, int32_t model);
    static void BuildModel(int32_t model, COutfit* outfit, const COutfit* last, bool cutscene);
    // The new clump, or null when nothing changed since `last` (or nothing could be built).
    static SgClump* BuildClump(SgClump* base, SgTexDictionary* dictionary, COutfit* outfit, const COutfit* last,
                               bool cutscene);
    static void UpdateBodyAnimBlocks();
    static int32_t PlayerMoveAnimGroup();

    static Weights BodyWeights(float fat, float muscle);

    // Textures.
    static void ComposeTextures(SgTexDictionary* dictionary, const COutfit& outfit, const Weights& w);
    // A texture of the "player" database by the base name of a clothing key: "<base>_<suffix>", or without a suffix
    // the first entry named "<base>_...". Base names are the names before an underscore in the database's entry
    // names (at most 390); a key of none of them finds nothing.
    static SgTexture* FindPlayerTexture(uint32_t key, const char* suffix);
    static SgTexture* CopyTexture(SgTexture* source);
    static void CompositeTexture(SgTexture* destination, SgTexture* source, bool hard);
    // Each writes `destination` (a copy of the normal or face texture) from the sources, which must match its width,
    // height and depth: a fat or ripped form that does not blends as the normal one; a missing or mismatched
    // overlay, normal or face leaves that layer out.
    static void BlendBody(SgTexture* destination, SgTexture* normal, SgTexture* fat, SgTexture* ripped,
                          const Weights& w);
    static void BlendBodyWithOverlay(SgTexture* destination, SgTexture* normal, SgTexture* fat, SgTexture* ripped,
                                     SgTexture* overlay, const Weights& w);
    static void BlendFace(SgTexture* destination, SgTexture* face, SgTexture* fatFace, float w1, float w2);

    // Geometry.
    // Fills `parts` (model slot order, null where a slot has no model or its part could not be loaded) and the part
    // bone lists.
    static void LoadPartGeometries(const COutfit& outfit, const Weights& w, SgGeometry* parts[COutfit::kModelSlots]);
    // Blends the fat and ripped shapes into the normal atomic's geometry; a missing or mismatched shape gives its
    // weight to the normal one.
    static void BlendPartGeometry(SgAtomic* normal, SgAtomic* fat, SgAtomic* ripped, const Weights& w);
    // One geometry of the parts (with their materials), skinned with the base skin's bones and inverse matrices;
    // part bones map to the skeleton's node indices through the part bone lists.
    static SgGeometry* MergePartGeometries(SgGeometry* const parts[COutfit::kModelSlots],
                                           SgMaterial* const materials[COutfit::kModelSlots],
                                           const SgAnimHierarchy* skeleton, const SgSkin* baseSkin);

    // The cutscene player model's extra bones after its skeleton update: they need no fix-up.
    static void FixExtraBones(SgClump*) {}

    // The outfit of the last normal build.
    inline static COutfit lastBuilt = {};
    // Node ids of each part's bones, -1 terminated when fewer than 64.
    inline static int32_t partBones[COutfit::kModelSlots][kMaxPartBones] = {};
    // The player archive: its streamer archive index (-1 until opened) and its directory, read at every build.
    inline static int32_t archiveIndex = -1;
    inline static CArchiveDirectory* directory = nullptr;
};
