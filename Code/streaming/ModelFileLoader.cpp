/*
 * Turns a scene stream into the atomics or the clump that a model definition holds. For atomic
 * models the clump is only a carrier: it is walked once, its atomics are taken out with frames of
 * their own and handed to the definition, and the rest is destroyed. Clump models keep the clump
 * itself, or one merged from all clumps of the stream. The texture find hook and the current model
 * id are shared state set around a read or walk, so one load must finish before the next begins.
 */
#include "Code/streaming/ModelFileLoader.h"

#include <cstring>

#include "Code/Core/DataFileLoader.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/VehicleModelDef.h"

namespace {

// Model flag: the file holds several clumps that make one model.
constexpr uint16_t kMultiClumpFlag = 0x200;
// Model flag of atomic kinds: textures may come from the "txd" database.
constexpr uint16_t kTxdFallbackFlag = 0x80;

// The flag below, not this pointer, tells whether the fallback is in place, so a saved null hook
// is put back like any other.
SgTextureFindFn g_savedFindHook = nullptr;
bool g_fallbackInstalled = false;
// Carries the id to TakeAtomicCb, whose data pointer is already taken by the definition.
int32_t g_currentModelId = -1;

SgTexture* TxdFallbackFind(const char* name)
{
    TextureDatabase* db = TextureDatabase::GetByName("txd");
    if (!db)
        return nullptr;
    TextureDatabase::Activate(db);
    return TextureDatabase::LookupTexture(name);
}

void DropModelAtomic(SgAtomic* atomic)
{
    // The frame is reachable only through the atomic, so it is fetched before the atomic goes.
    SgFrame* frame = SgAtomicGetFrame(atomic);
    SgAtomicDestroy(atomic);
    if (frame)
        SgFrameDestroy(frame);
}

SgAtomic* TakeAtomicCb(SgAtomic* atomic, void* data)
{
    CAtomicModelDef* def = static_cast<CAtomicModelDef*>(data);
    SgClump* clump = atomic->clump;
    char base[32];
    const SgFrame* frame = SgAtomicGetFrame(atomic);
    // The name sits on the clump's frame, so it is read before the atomic gets its new one. An
    // atomic without a frame counts as undamaged.
    const bool damaged = SplitNodeName(frame ? GetFrameNodeName(frame) : nullptr, base, sizeof(base));
    SetAtomicRenderCallback(atomic, nullptr);

    // Once out of the clump, the atomic outlives the clump's destruction in LoadAtomicModel.
    SgClumpRemoveAtomic(clump, atomic);
    SgFrame* own = SgFrameCreate();
    if (!own) {
        // The atomic still points at the clump's frame here, so only the atomic is freed;
        // DropModelAtomic would take that frame too.
        SgAtomicDestroy(atomic);
        return atomic;
    }
    SgAtomicSetFrame(atomic, own);
    SetAtomicModelId(atomic, g_currentModelId);

    CDamageableModelDef* damageable = damaged ? def->AsDamageable() : nullptr;
    // A damaged node in a model that has no damaged state has nowhere to go.
    if (damaged && !damageable) {
        DropModelAtomic(atomic);
        return atomic;
    }
    GiveModelAtomic(def, damageable, atomic, damaged);
    return atomic;
}

struct MergeState {
    SgClump* target;
    bool failed;
};

SgAtomic* MergeAtomicCb(SgAtomic* atomic, void* data)
{
    MergeState& m = *static_cast<MergeState*>(data);
    // An atomic without a frame cannot be placed in the merged hierarchy and fails the whole
    // merge.
    SgFrame* frame = SgAtomicGetFrame(atomic);
    SgAtomic* copy = frame ? SgAtomicClone(atomic) : nullptr;
    if (!copy) {
        m.failed = true;
        return nullptr;
    }
    // Until the roots are restored, each source frame's root field names its clone.
    SgAtomicSetFrame(copy, frame->root);
    SgClumpAddAtomic(m.target, copy);
    return atomic;
}

// Reads every clump chunk of the stream into one clump under a new root frame; null when none is read or a read
// fails.
SgClump* ReadMergedClumps(SgStream* stream)
{
    SgClump* merged = SgClumpCreate();
    SgFrame* root = merged ? SgFrameCreate() : nullptr;
    if (!root) {
        if (merged)
            SgClumpDestroy(merged);
        return nullptr;
    }
    SgClumpSetFrame(merged, root);
    int32_t count = 0;
    while (SgStreamFindChunk(stream, SG_CHUNK_CLUMP, nullptr, nullptr)) {
        SgClump* part = SgClumpStreamRead(stream);
        if (!part) {
            SgClumpDestroy(merged);
            return nullptr;
        }
        SgFrame* partRoot = SgClumpGetFrame(part);
        MergeState state{merged, false};
        if (partRoot) {
            SgFrame* clone = SgFrameCloneHierarchy(partRoot);
            if (!clone) {
                state.failed = true;
            } else {
                // Cloning left each source frame's root field naming its clone, which is how
                // MergeAtomicCb finds the frame for each copied atomic.
                SgFrameAddChild(root, clone);
                SgClumpForEachAtomic(part, MergeAtomicCb, &state);
                // Puts the true roots back before the part is destroyed, also after a failed walk.
                SgFrameUpdateRoots(partRoot);
            }
        }
        // The part is freed before the failure test, so both outcomes release it; the merged clump
        // holds copies only.
        SgClumpDestroy(part);
        if (state.failed) {
            SgClumpDestroy(merged);
            return nullptr;
        }
        ++count;
    }
    if (count == 0) {
        SgClumpDestroy(merged);
        return nullptr;
    }
    return merged;
}

CClumpModelDef* ClumpDef(int32_t modelId)
{
    CModelDef* def = CModelDefStore::Get(modelId);
    // The kind test is what permits the downcast.
    return def && def->GetSceneObjectKind() == 2 ? static_cast<CClumpModelDef*>(def) : nullptr;
}

// One clump chunk, read with the vehicle set-up around it when the model is a vehicle.
SgClump* ReadOneClump(SgStream* stream, CClumpModelDef* def)
{
    const bool vehicle = def->GetModelType() == MODEL_TYPE_VEHICLE;
    if (vehicle) {
        SetCollisionPluginModel(def);
        InstallTxdFallbackLookup();
    }
    SgClump* clump = nullptr;
    if (SgStreamFindChunk(stream, SG_CHUNK_CLUMP, nullptr, nullptr))
        clump = SgClumpStreamRead(stream);
    // Undone whether or not a clump was read, so a failed read leaves neither the model nor the
    // hook behind.
    if (vehicle) {
        RemoveTxdFallbackLookup();
        SetCollisionPluginModel(nullptr);
    }
    return clump;
}

} // namespace

void InstallTxdFallbackLookup()
{
    // A second install would save TxdFallbackFind as the previous hook, and removal would then
    // leave the fallback in place.
    if (g_fallbackInstalled)
        return;
    g_savedFindHook = SgTextureGetFindHook();
    SgTextureSetFindHook(TxdFallbackFind);
    g_fallbackInstalled = true;
}

void RemoveTxdFallbackLookup()
{
    if (!g_fallbackInstalled)
        return;
    SgTextureSetFindHook(g_savedFindHook);
    g_savedFindHook = nullptr;
    g_fallbackInstalled = false;
}

int32_t LoadAtomicModel(SgStream* stream, int32_t modelId)
{
    CModelDef* base = CModelDefStore::Get(modelId);
    CAtomicModelDef* def = base ? base->AsAtomic() : nullptr;
    if (!def || !stream)
        return 0;
    const bool fallback = (def->flags & kTxdFallbackFlag) != 0;
    if (fallback)
        InstallTxdFallbackLookup();
    if (SgStreamFindChunk(stream, SG_CHUNK_CLUMP, nullptr, nullptr)) {
        SgClump* clump = SgClumpStreamRead(stream);
        if (!clump) {
            if (fallback)
                RemoveTxdFallbackLookup();
            return 0;
        }
        g_currentModelId = modelId;
        SgClumpForEachAtomic(clump, TakeAtomicCb, def);
        SgClumpDestroy(clump);
    }
    if (fallback)
        RemoveTxdFallbackLookup();
    // The answer depends on what the definition holds now, so a stream without a clump chunk still
    // gives 1 if an atomic was there before.
    return def->GetAtomic() ? 1 : 0;
}

int32_t LoadClumpModel(SgStream* stream, int32_t modelId)
{
    CClumpModelDef* def = ClumpDef(modelId);
    if (!def || !stream)
        return 0;
    SgClump* clump = (def->flags & kMultiClumpFlag) ? ReadMergedClumps(stream) : ReadOneClump(stream, def);
    if (!clump)
        return 0;
    // The old clump goes only after the new one has been read, so a failed read leaves the model
    // as it was.
    if (def->GetClump())
        def->DeleteSceneObject();
    def->SetClump(clump);
    if (def->GetClump() != clump) {
        // Refused (a vehicle model with every vehicle structure in use).
        SgClumpDestroy(clump);
        return 0;
    }
    if (modelId == 508 && def->GetModelType() == MODEL_TYPE_VEHICLE)
        static_cast<CVehicleModelDef*>(def)->doorCount = 2;
    return 1;
}

int32_t LoadModelSecondHalf(SgStream* stream, int32_t modelId)
{
    // Reads a single clump whatever the multi-clump flag says.
    CClumpModelDef* def = ClumpDef(modelId);
    if (!def || !stream)
        return 0;
    // No reader leaves a clump half-read here, so the remainder is a whole clump chunk.
    SgClump* clump = ReadOneClump(stream, def);
    if (!clump)
        return 0;
    if (def->GetClump())
        def->DeleteSceneObject();
    def->SetClump(clump);
    if (def->GetClump() != clump) {
        SgClumpDestroy(clump);
        return 0;
    }
    return 1;
}

// Takes ownership of the atomic. When `damaged` is true, `damageable` must not be null;
// TakeAtomicCb drops the atomic otherwise. The qualified delete call bypasses overrides in derived
// definitions.
void GiveModelAtomic(CAtomicModelDef* def, CDamageableModelDef* damageable, SgAtomic* atomic, bool damaged)
{
    if (damaged) {
        if (damageable->damagedAtomic)
            DropModelAtomic(damageable->damagedAtomic);
        damageable->SetDamagedAtomic(atomic);
    } else {
        // A second plain atomic replaces the first, which is freed rather than lost.
        if (def->GetAtomic())
            def->CAtomicModelDef::DeleteSceneObject();
        def->SetAtomic(atomic);
    }
}

// "door_dam" gives "door" and true; "door_L0" gives "door" and false; a name with neither suffix
// is copied whole.
bool SplitNodeName(const char* name, char* outBase, size_t baseSize)
{
    if (!outBase || baseSize == 0)
        return false;
    outBase[0] = '\0';
    if (!name)
        return false;
    size_t len = std::strlen(name);
    bool damaged = false;
    if (len >= 4 && std::strcmp(name + len - 4, "_dam") == 0) {
        damaged = true;
        len -= 4;
    } else if (len >= 3 && name[len - 3] == '_' && (name[len - 2] == 'l' || name[len - 2] == 'L') && name[len - 1] == '0') {
        len -= 3;
    }
    // Cutting after the suffix test lets an overlong name still be recognised as damaged, and
    // leaves room for the terminator.
    if (len >= baseSize)
        len = baseSize - 1;
    std::memcpy(outBase, name, len);
    outBase[len] = '\0';
    return damaged;
}
