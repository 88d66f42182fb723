/*
 * Holds what the game knows about a model id and makes instances of its scene object. A definition
 * is initialised, named and given a texture dictionary and collision, then receives its atomic,
 * which CreateInstanceAt clones onto a fresh frame. The atomic's arrival and removal also adjust
 * the effect count and the references on the texture dictionary and animation block, so those
 * steps must stay paired. Damageable models add a second atomic, and timed models can be linked to
 * a day or night partner that shares their collision.
 */
#include "Code/scene/ModelDef.h"

#include <cstring>

#include "Code/Core/NameKey.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgClump.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/2dEffectPlugin.h"

// Shared by all damageable models: while set, CreateInstanceAt clones the damaged atomic, so
// whoever sets it must clear it again before ordinary instances are made.
bool CDamageableModelDef::ms_createDamaged = false;

namespace {

struct UpgradePrefix {
    const char* prefix;
    uint16_t value;
};

// Tested in this order; the second table also marks the value as a vehicle frame number.
constexpr UpgradePrefix kUpgradeFirst[] = {
    {"bnt_", 0},  {"bntl_", 1}, {"bntr_", 2}, {"spl_", 6}, {"wg_l_", 8}, {"wg_r_", 9},          {"fbb_", 10},
    {"bbb_", 11}, {"lgt_", 12}, {"rf_", 14},  {"nto_", 15}, {"hydralics", 16}, {"stereo", 17},
};
constexpr UpgradePrefix kUpgradeSecond[] = {
    {"chss_", 1},  {"wheel_", 2},   {"exh_", 19},   {"fbmp_", 12},
    {"rbmp_", 13}, {"misc_a_", 20}, {"misc_b_", 21}, {"misc_c_", 22},
};

bool HasPrefix(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

void DestroyAtomicWithFrame(SgAtomic* atomic)
{
    // The frame has to be fetched first, because the atomic cannot be asked for it once destroyed.
    SgFrame* frame = SgAtomicGetFrame(atomic);
    SgAtomicDestroy(atomic);
    if (frame)
        SgFrameDestroy(frame);
}

// A clone of `atomic` on a new frame, placed by `matrix` when given; null when either cannot be made.
SgObject* CloneAtomicOnFrame(SgAtomic* atomic, const SgMatrix* matrix)
{
    SgAtomic* clone = SgAtomicClone(atomic);
    if (!clone)
        return nullptr;
    SgFrame* frame = SgFrameCreate();
    if (!frame) {
        SgAtomicDestroy(clone);
        return nullptr;
    }
    if (matrix) {
        SgMatrix* m = SgFrameGetMatrix(frame);
        // The copy would also bring over the source's flags, so the frame matrix's own are put
        // back before it is marked as changed.
        const uint32_t keepFlags = m->flags;
        std::memcpy(m, matrix, sizeof(SgMatrix));
        m->flags = keepFlags;
        SgMatrixMarkChanged(m);
    }
    SgAtomicSetFrame(clone, frame);
    return reinterpret_cast<SgObject*>(clone);
}

void ChoosePipeline(SgAtomic* atomic)
{
    if (IsBuildingPipelineAtomic(atomic))
        ChooseBuildingPipeline(atomic);
    else
        ReapplyGameAtomicPipeline(atomic);
}

} // namespace

// ---- CModelDef

void CModelDef::Init()
{
    // Overwrites the pointers without freeing anything, so a definition already in use needs
    // Shutdown first. -1 means none for the slot and index fields.
    refCount = 0;
    texDictSlot = -1;
    colShape = nullptr;
    firstEffect = -1;
    objectTuning = -1;
    effectCount = 0;
    drawDistance = 2000.0f;
    sceneObject = nullptr;
    flags = FLAGS_AFTER_INIT;
}

void CModelDef::Shutdown()
{
    // Must run while texDictSlot is still valid, since deleting an atomic drops its dictionary
    // reference through that slot.
    DeleteSceneObject();
    ReleaseCollision();
    colShape = nullptr;
    // Set only after ReleaseCollision; set earlier, it would make this definition delete a shape
    // that belongs to its partner.
    flags |= FLAG_OWNS_COLLISION;
    firstEffect = -1;
    objectTuning = -1;
    effectCount = 0;
    texDictSlot = -1;
}

void CModelDef::SetName(const char* text)
{
    // Names longer than kNameSize - 1 are cut, and the key is made from the cut name. Null becomes
    // the empty name.
    std::strncpy(name, text ? text : "", kNameSize - 1);
    name[kNameSize - 1] = '\0';
    nameKey = NameKeyUpperCase(name);
    CModelDefStore::NoteNamesChanged();
}

// Also holds the texture dictionary. The reference goes to whichever slot is set at the time, so
// the slot must not change before the matching RemoveRef.
void CModelDef::AddRef()
{
    ++refCount;
    AddTexDictRef();
}

void CModelDef::RemoveRef()
{
    --refCount;
    RemoveTexDictRef();
}

void CModelDef::AddTexDictRef()
{
    if (texDictSlot >= 0)
        CTextureDictPool::AddRef(texDictSlot);
}

void CModelDef::RemoveTexDictRef()
{
    if (texDictSlot >= 0)
        CTextureDictPool::RemoveRef(texDictSlot);
}

void CModelDef::SetTexDictionary(const char* dictionaryName, const char* databaseName)
{
    int32_t slot = CTextureDictPool::FindSlot(dictionaryName);
    if (slot == -1)
        slot = CTextureDictPool::AddSlot(dictionaryName, databaseName, 0);
    // Takes no reference; only the slot number is stored.
    texDictSlot = static_cast<int16_t>(slot);
}

void CModelDef::SetCollision(CCollisionShape* shape, bool owned)
{
    // An earlier shape is merely forgotten here, so an owned one has to be released beforehand.
    colShape = shape;
    if (!owned) {
        flags &= static_cast<uint16_t>(~FLAG_OWNS_COLLISION);
        return;
    }
    flags |= FLAG_OWNS_COLLISION;
    CModelTimeInfo* info = GetTimeInfo();
    if (info && info->pairedModel != -1) {
        // The timed partner borrows the shape without owning it, so only one of the two deletes
        // it. The unowned branch returns early, which also keeps this call from bouncing back.
        if (CModelDef* partner = CModelDefStore::Get(info->pairedModel))
            partner->SetCollision(shape, false);
    }
}

void CModelDef::ReleaseCollision()
{
    if (colShape && (flags & FLAG_OWNS_COLLISION))
        delete colShape;
    colShape = nullptr;
}

void CModelDef::AddEffect(C2dEffect* record)
{
    C2dEffect* store = CModelDefStore::GetEffectStore();
    // Records outside the store are ignored, and the count stops at 255 because it would wrap to
    // 0.
    if (!record || record < store || record >= store + CModelDefStore::kEffectCapacity || effectCount == 255)
        return;
    if (firstEffect == -1) {
        // Only the first index is kept, so a model's records must be added in consecutive store
        // order: first index 40 with three records means 40, 41 and 42.
        firstEffect = static_cast<int16_t>(record - store);
        effectCount = 1;
    } else {
        ++effectCount;
    }
}

// For a clump, only the first atomic that carries effects is counted, the same one GetEffect reads
// from.
int32_t CModelDef::EmbeddedEffectCount()
{
    if (!sceneObject)
        return 0;
    if (GetSceneObjectKind() == 1)
        return AtomicGet2dEffectCount(reinterpret_cast<SgAtomic*>(sceneObject));
    SgAtomic* atomic = GetFirstAtomicWith2DEffects(reinterpret_cast<SgClump*>(sceneObject));
    return atomic ? AtomicGet2dEffectCount(atomic) : 0;
}

C2dEffect* CModelDef::GetEffect(int32_t index)
{
    if (index < 0 || index >= effectCount)
        return nullptr;
    // Store records come first, then those embedded in the geometry. With effectCount 5 and 2
    // embedded, indices 0 to 2 are read from the store and index 3 is embedded effect 0.
    const int32_t own = effectCount - EmbeddedEffectCount();
    if (index < own) {
        const int32_t record = firstEffect + index;
        if (firstEffect < 0 || record >= CModelDefStore::kEffectCapacity)
            return nullptr;
        return &CModelDefStore::GetEffectStore()[record];
    }
    if (!sceneObject)
        return nullptr;
    SgAtomic* atomic = GetSceneObjectKind() == 1 ? reinterpret_cast<SgAtomic*>(sceneObject)
                                                 : GetFirstAtomicWith2DEffects(reinterpret_cast<SgClump*>(sceneObject));
    return atomic ? AtomicGet2dEffect(atomic, index - own) : nullptr;
}

void CModelDef::ClassifyUpgradePart(const char* modelName)
{
    if (flags & FLAG_UPGRADE_PART)
        return;
    // Clears bits 8 to 15 before classifying, so a name that matches no prefix also leaves them
    // cleared.
    flags &= 0x00FF;
    for (const UpgradePrefix& p : kUpgradeFirst) {
        if (HasPrefix(modelName, p.prefix)) {
            // The value sits from bit 10 upward: "spl_" with 6 adds 0x1800. Prefixes are matched
            // case-sensitively.
            flags |= static_cast<uint16_t>(FLAG_UPGRADE_PART | p.value << 10);
            return;
        }
    }
    for (const UpgradePrefix& p : kUpgradeSecond) {
        if (HasPrefix(modelName, p.prefix)) {
            // Bit 0x0100 tells the two tables apart, since both use values such as 2 and 12.
            flags |= static_cast<uint16_t>(FLAG_UPGRADE_PART | 0x0100 | p.value << 10);
            return;
        }
    }
}

// ---- CAtomicModelDef

void CAtomicModelDef::SetAtomic(SgAtomic* atomic)
{
    // effectCount covers embedded effects too, so the old atomic's share is taken out before the
    // new one's is added. The old atomic itself is not destroyed.
    if (SgAtomic* old = GetAtomic())
        effectCount = static_cast<uint8_t>(effectCount - AtomicGet2dEffectCount(old));
    sceneObject = reinterpret_cast<SgObject*>(atomic);
    if (atomic)
        effectCount = static_cast<uint8_t>(effectCount + AtomicGet2dEffectCount(atomic));
    // DeleteSceneObject gives back this reference and the animation block's when it destroys the
    // atomic.
    AddTexDictRef();
    if (GetAnimFileIndex() != -1)
        CAnimLibrary::AddBlockRef(GetAnimFileIndex());
    if (atomic) {
        ChoosePipeline(atomic);
        // Bits 11 to 15 are compared as one field: 0x3000 holds 6 there, while 0x3800 holds 7 and
        // does not match.
        if ((flags & 0xF800) == 0x3000)
            CSprayTagRegistry::PrepareTagAtomic(atomic);
    }
    flags |= FLAG_HAS_ATOMIC;
}

void CAtomicModelDef::DeleteSceneObject()
{
    SgAtomic* atomic = GetAtomic();
    if (!atomic)
        return;
    // Read before the atomic is destroyed, as the count comes from the atomic. The dictionary
    // reference is dropped last, once nothing here still draws with its textures.
    effectCount = static_cast<uint8_t>(effectCount - AtomicGet2dEffectCount(atomic));
    DestroyAtomicWithFrame(atomic);
    sceneObject = nullptr;
    RemoveTexDictRef();
    if (GetAnimFileIndex() != -1)
        CAnimLibrary::RemoveBlockRef(GetAnimFileIndex());
}

SgObject* CAtomicModelDef::CreateInstance() { return CreateInstanceAt(nullptr); }

SgObject* CAtomicModelDef::CreateInstanceAt(const SgMatrix* matrix)
{
    SgAtomic* atomic = GetAtomic();
    if (!atomic)
        return nullptr;
    // Held only while cloning, so the model and its dictionary stay referenced during the copy.
    // The net change is zero: the instance carries no reference of its own, and a caller that
    // keeps it must take one.
    AddRef();
    SgObject* clone = CloneAtomicOnFrame(atomic, matrix);
    RemoveRef();
    return clone;
}

// ---- CDamageableModelDef

void CDamageableModelDef::Init()
{
    CAtomicModelDef::Init();
    damagedAtomic = nullptr;
}

void CDamageableModelDef::DeleteSceneObject()
{
    // The base version knows only the intact atomic, and it drops the dictionary reference, so the
    // damaged one goes first.
    if (damagedAtomic) {
        DestroyAtomicWithFrame(damagedAtomic);
        damagedAtomic = nullptr;
    }
    CAtomicModelDef::DeleteSceneObject();
}

SgObject* CDamageableModelDef::CreateInstance() { return CreateInstanceAt(nullptr); }

SgObject* CDamageableModelDef::CreateInstanceAt(const SgMatrix* matrix)
{
    if (!ms_createDamaged)
        return CAtomicModelDef::CreateInstanceAt(matrix);
    // Without a damaged atomic the result is null, not an intact copy.
    return damagedAtomic ? CloneAtomicOnFrame(damagedAtomic, matrix) : nullptr;
}

void CDamageableModelDef::SetDamagedAtomic(SgAtomic* atomic)
{
    // Takes no references and leaves effectCount alone; those follow the intact atomic.
    damagedAtomic = atomic;
    if (atomic)
        ChoosePipeline(atomic);
}

// ---- timed kinds

void CTimedModelDef::Init()
{
    CAtomicModelDef::Init();
    // A paired model of -1 means no partner, which SetCollision tests for.
    timeInfo = {0, 0, -1};
}

void CLowDetailTimedModelDef::Init()
{
    CLowDetailModelDef::Init();
    timeInfo = {0, 0, -1};
}

// Finds the day or night counterpart by swapping the name's suffix: "shop_nt" looks for "shop_dy"
// and the other way round. Sets the link in `info` only; the returned partner's own link is left
// untouched. Null means no match, with `info` unchanged.
CModelTimeInfo* CTimedModelDef::FindPairedModel(CModelTimeInfo* info, const char* modelName)
{
    char changed[24];
    std::strncpy(changed, modelName ? modelName : "", sizeof(changed) - 1);
    changed[sizeof(changed) - 1] = '\0';
    if (char* at = std::strstr(changed, "_nt"))
        std::strcpy(at, "_dy");
    else if (char* dy = std::strstr(changed, "_dy"))
        std::strcpy(dy, "_nt");
    else
        return nullptr;
    const uint32_t key = NameKeyUpperCase(changed);
    for (int32_t id = 0; id < CModelDefStore::IdEnd(); ++id) {
        CModelDef* def = CModelDefStore::ms_models[id];
        if (!def || def->nameKey != key)
            continue;
        CModelTimeInfo* partner = def->GetTimeInfo();
        // A definition with the right name but no time info cannot be a partner, so the search
        // goes on.
        if (!partner)
            continue;
        info->pairedModel = static_cast<int16_t>(id);
        return partner;
    }
    return nullptr;
}
