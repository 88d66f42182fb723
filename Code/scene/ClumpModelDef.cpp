/*
 * Attaches a shared clump to a model definition, clones it into instances and undoes the
 * bookkeeping when the clump goes. SetClump adjusts the effect count and takes texture and
 * animation references that DeleteSceneObject gives back, so the animation name has to become an
 * index before the clump arrives. Weapons and peds run the base step first and then set their own
 * render callbacks; peds also get node ids and hit spheres. The spheres are built once and
 * afterwards moved to the bones of the clump passed in.
 */
#include "Code/scene/ClumpModelDef.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Code/Core/NameKey.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpSkin.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgSkin.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/2dEffectPlugin.h"

// The lower legs run the other way round from the other pairs: left is 12 and right is 11, while
// arms, hands, upper legs and feet give the left side the lower id.
const CFrameTableEntry CPedModelDef::ms_frameTable[13] = {
    {"Smid", 1, 0},       {"Shead", 2, 0},       {"Supperarml", 3, 0}, {"Supperarmr", 4, 0},  {"SLhand", 5, 0},
    {"SRhand", 6, 0},     {"Supperlegl", 7, 0},  {"Supperlegr", 8, 0}, {"Sfootl", 9, 0},      {"Sfootr", 10, 0},
    {"Slowerlegl", 12, 0}, {"Slowerlegr", 11, 0}, {nullptr, 0, 0},
};

namespace {

struct BoneSphere {
    int32_t boneId;
    uint8_t piece;
    float offsetX;
    float radius;
};

// Bone 3 appears twice, and its entry with offset 0 also supplies the centre of the bounds, so
// that entry must keep an offset of exactly 0.
constexpr BoneSphere kBoneSpheres[CPedModelDef::kBoneSphereCount] = {
    {5, 9, 0.05f, 0.15f},  {3, 3, 0.2f, 0.2f},    {3, 3, 0.0f, 0.2f},    {2, 4, -0.1f, 0.2f},
    {32, 5, 0.06f, 0.14f}, {22, 6, 0.06f, 0.14f}, {33, 5, 0.05f, 0.14f}, {23, 6, 0.05f, 0.14f},
    {42, 7, -0.1f, 0.18f}, {52, 8, -0.1f, 0.18f}, {43, 7, -0.18f, 0.16f}, {53, 8, -0.18f, 0.16f},
};
constexpr uint8_t kBoneSphereSurface = 62;
constexpr int32_t kBoundingBone = 3;

// Depth-first over the frames below `frame`; the first frame `match` accepts.
template <typename Match>
SgFrame* SearchFrames(SgFrame* frame, const Match& match)
{
    // Each child is tested before its own children, and they before its next sibling; `frame`
    // itself is not tested, and a null frame gives null.
    for (SgFrame* child = frame ? frame->child : nullptr; child; child = child->next) {
        if (match(child))
            return child;
        if (SgFrame* found = SearchFrames(child, match))
            return found;
    }
    return nullptr;
}

SgAtomic* ChoosePipelineCb(SgAtomic* atomic, void*)
{
    if (IsBuildingPipelineAtomic(atomic))
        ChooseBuildingPipeline(atomic);
    else
        ReapplyGameAtomicPipeline(atomic);
    return atomic;
}

SgAtomic* SetWeaponRenderCb(SgAtomic* atomic, void*)
{
    atomic->renderCallback = RenderWithinModelDistance;
    return atomic;
}

SgAtomic* SetPedRenderCb(SgAtomic* atomic, void*)
{
    atomic->renderCallback = RenderPedWithAlpha;
    return atomic;
}

// The muzzle flash stays invisible until the weapon code fades it in.
void HideGunflashAtomic(SgAtomic* atomic)
{
    if (SgGeometry* geometry = atomic->geometry) {
        geometry->flags |= SG_GEOMETRY_MODULATE_MATERIAL_COLOUR;
        for (int32_t i = 0; i < geometry->matList.count; ++i)
            geometry->matList.materials[i]->colour.alpha = 0;
    }
    atomic->base.object.flags = 0;
    if (atomic->geometry && atomic->geometry->matList.count > 0)
        atomic->geometry->matList.materials[0]->surface.ambient = 16.0f;
}

SgFrameObject* FirstAtomicCb(SgFrameObject* object, void* data)
{
    if (object->object.type == SG_OBJECT_ATOMIC) {
        *static_cast<SgAtomic**>(data) = reinterpret_cast<SgAtomic*>(object);
        return nullptr;
    }
    return object;
}

int32_t ClumpEmbeddedEffects(SgClump* clump)
{
    SgAtomic* atomic = clump ? GetFirstAtomicWith2DEffects(clump) : nullptr;
    return atomic ? AtomicGet2dEffectCount(atomic) : 0;
}

CVec3 ToVec(const SgV3d& v) { return CVec3(v.x, v.y, v.z); }

} // namespace

SgFrame* FindFrameByName(SgClump* clump, const char* name)
{
    return SearchFrames(SgClumpGetFrame(clump), [name](SgFrame* f) {
        const char* nodeName = FrameGetNodeName(f);
        return nodeName && strcasecmp(nodeName, name) == 0;
    });
}

SgFrame* FindFrameByNodeId(SgClump* clump, int32_t id)
{
    return SearchFrames(SgClumpGetFrame(clump), [id](SgFrame* f) { return FrameGetNodeId(f) == id; });
}

void CollectFramesByNodeId(SgClump* clump, SgFrame** table, int32_t tableSize)
{
    // The match never accepts, which turns the search into a walk over the whole tree. If two
    // frames share an id the later one wins, and entries without a frame keep their old content.
    SearchFrames(SgClumpGetFrame(clump), [table, tableSize](SgFrame* f) {
        const int32_t id = FrameGetNodeId(f);
        if (id > 0 && id < tableSize)
            table[id] = f;
        return false;
    });
}

// ---- CClumpModelDef

CClumpModelDef::~CClumpModelDef() { FreeAnimFileName(); }

void CClumpModelDef::FreeAnimFileName()
{
    std::free(animFileName);
    animFileName = nullptr;
}

void CClumpModelDef::Init()
{
    CModelDef::Init();
    FreeAnimFileName();
    animFileIndex = -1;
}

void CClumpModelDef::SetAnimFile(const char* fileName)
{
    // A null name, or the word "null" in any case, leaves an earlier name in place.
    if (!fileName || strcasecmp(fileName, "null") == 0)
        return;
    FreeAnimFileName();
    const size_t length = std::strlen(fileName);
    animFileName = static_cast<char*>(std::malloc(length + 1));
    if (animFileName)
        std::memcpy(animFileName, fileName, length + 1);
}

void CClumpModelDef::ConvertAnimFile()
{
    if (!animFileName)
        return;
    animFileIndex = CAnimLibrary::GetBlockIndex(animFileName);
    FreeAnimFileName();
}

void CClumpModelDef::SetClump(SgClump* clump)
{
    // The embedded effects of the outgoing clump are exchanged for those of the new one, while
    // effects counted from elsewhere stay: a count of 5 with 2 old and 3 new ones becomes 5 - 2 +
    // 3 = 6. The old clump must still be alive here, because its atomics are read.
    if (SgClump* old = GetClump())
        effectCount = static_cast<uint8_t>(effectCount - ClumpEmbeddedEffects(old));
    sceneObject = reinterpret_cast<SgObject*>(clump);
    effectCount = static_cast<uint8_t>(effectCount + ClumpEmbeddedEffects(clump));
    if (!clump)
        return;
    SetClumpModelDef(clump, this);
    AddTexDictRef();
    // DeleteSceneObject tests the same index to drop this reference, so the index must not change
    // while a clump is attached.
    if (GetAnimFileIndex() != -1)
        CAnimLibrary::AddBlockRef(GetAnimFileIndex());
    SgClumpForEachAtomic(clump, ChoosePipelineCb, nullptr);
    if (AtomicHasSkin(GetFirstAtomic(clump)))
        BindClumpSkins(clump, (flags & FLAG_OWN_HIERARCHY) != 0);
}

void CClumpModelDef::DeleteSceneObject()
{
    SgClump* clump = GetClump();
    if (!clump)
        return;
    // The effects are counted on the clump itself, so this has to come before it is destroyed.
    effectCount = static_cast<uint8_t>(effectCount - ClumpEmbeddedEffects(clump));
    SgClumpDestroy(clump);
    sceneObject = nullptr;
    RemoveTexDictRef();
    if (GetAnimFileIndex() != -1)
        CAnimLibrary::RemoveBlockRef(GetAnimFileIndex());
    if (flags & FLAG_COLLISION_IN_MODEL)
        ReleaseCollision();
}

SgObject* CClumpModelDef::CreateInstance()
{
    SgClump* clump = GetClump();
    if (!clump)
        return nullptr;
    AddRef();
    SgClump* clone = SgClumpClone(clump);
    if (clone) {
        // The skin comes before the animation state, since a skinned state works on the
        // interpolator's bone frames, which are prepared here.
        if (AtomicHasSkin(GetFirstAtomic(clone)) && !(flags & FLAG_OWN_HIERARCHY))
            SetUpClumpInstanceSkin(clone);
        if (flags & FLAG_OWN_ANIMATION) {
            AnimClumpInitialise(clone);
            // The clip is looked up in the model's animation block under the model's own name key;
            // without one the clone has a state but no clip is started.
            if (CAnimClip* clip = FindBlockClipByKey(GetAnimFileIndex(), nameKey))
                AnimClumpBlendClip(clone, clip, 2, 1.0f);
        }
    }
    RemoveRef();
    return reinterpret_cast<SgObject*>(clone);
}

SgObject* CClumpModelDef::CreateInstanceAt(const SgMatrix* matrix)
{
    SgObject* instance = CreateInstance();
    if (!instance || !matrix)
        return instance;
    if (SgFrame* root = SgClumpGetFrame(reinterpret_cast<SgClump*>(instance))) {
        SgMatrix* m = SgFrameGetMatrix(root);
        // The copy replaces the whole matrix including its flags, so the frame's own flags are
        // saved and put back before the matrix is marked as changed.
        const uint32_t keepFlags = m->flags;
        std::memcpy(m, matrix, sizeof(SgMatrix));
        m->flags = keepFlags;
        SgMatrixMarkChanged(m);
    }
    return instance;
}

void CClumpModelDef::AssignFrameNodeIds(const CFrameTableEntry* table)
{
    SgClump* clump = GetClump();
    if (!clump)
        return;
    for (const CFrameTableEntry* e = table; e->name; ++e) {
        if (e->flags & 1)
            continue;
        const char* name = e->name;
        // Frames that already have an id are passed over, so ids set earlier survive and a
        // repeated name moves on to the next frame without one.
        SgFrame* frame = SearchFrames(SgClumpGetFrame(clump), [name](SgFrame* f) {
            const char* nodeName = FrameGetNodeName(f);
            return FrameGetNodeId(f) == 0 && nodeName && strcasecmp(nodeName, name) == 0;
        });
        if (frame)
            FrameSetNodeId(frame, static_cast<int32_t>(e->nodeId));
    }
}

// ---- CWeaponModelDef

void CWeaponModelDef::Init()
{
    CClumpModelDef::Init();
    weaponType = 0;
}

void CWeaponModelDef::SetClump(SgClump* clump)
{
    CClumpModelDef::SetClump(clump);
    if (!clump)
        return;
    SgClumpForEachAtomic(clump, SetWeaponRenderCb, nullptr);
    if (SgFrame* flash = FindFrameByName(clump, "gunflash")) {
        SgAtomic* atomic = nullptr;
        SgFrameForEachObject(flash, FirstAtomicCb, &atomic);
        if (atomic)
            HideGunflashAtomic(atomic);
    }
}

// ---- CPedModelDef

CPedModelDef::~CPedModelDef() { FreeHitSpheres(); }

void CPedModelDef::FreeHitSpheres()
{
    delete hitSpheres;
    hitSpheres = nullptr;
}

void CPedModelDef::DeleteSceneObject()
{
    CClumpModelDef::DeleteSceneObject();
    FreeHitSpheres();
}

void CPedModelDef::SetClump(SgClump* clump)
{
    CClumpModelDef::SetClump(clump);
    if (!clump)
        return;
    AssignFrameNodeIds(ms_frameTable);
    if (!hitSpheres)
        BuildBoneSpheres(clump);
    SgClumpForEachAtomic(clump, SetPedRenderCb, nullptr);
}

void CPedModelDef::NextVoice()
{
    if (firstVoice < 0 || lastVoice < 0) {
        nextVoice = -1;
        return;
    }
    // With a range of 10 to 12 the start value -1 steps to 0, lies below the range and becomes 10;
    // then follow 11, 12 and, from 13, 10 again.
    ++nextVoice;
    if (nextVoice < firstVoice || nextVoice > lastVoice)
        nextVoice = firstVoice;
}

// Needs hitSpheres with data for all twelve spheres. World mode takes the bone matrices as they
// are; otherwise the inverse of the root matrix takes the root's own placement out of them.
void CPedModelDef::PlaceBoneSpheres(SgClump* clump, bool world)
{
    SgMatrix inverse;
    SgMatrixSetIdentity(&inverse);
    SgFrame* root = SgClumpGetFrame(clump);
    if (!world && root)
        SgMatrixInvert(&inverse, SgFrameGetMatrix(root));
    CCollisionShapeData* data = hitSpheres->data;
    SgV3d boundingCentre = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < kBoneSphereCount; ++i) {
        const BoneSphere& b = kBoneSpheres[i];
        SgMatrix m = inverse;
        if (const SgMatrix* bone = ClumpBoneMatrix(clump, b.boneId)) {
            if (world)
                m = *bone;
            else
                SgMatrixTransform(&m, bone, 1);
        }
        // The offset lies along the bone's x axis.
        const SgV3d centre = SgV3dAdd(m.pos, SgV3dScale(m.right, b.offsetX));
        data->spheres[i].Set(ToVec(centre), b.radius, kBoneSphereSurface, b.piece, 0);
        if (b.boneId == kBoundingBone && b.offsetX == 0.0f)
            boundingCentre = centre;
    }
    const CVec3 c = ToVec(boundingCentre);
    hitSpheres->sphere.Set(c, 1.5f);
    hitSpheres->box.Set(c - CVec3(1.2f, 1.2f, 1.2f), c + CVec3(1.2f, 1.2f, 1.2f));
}

// Call only while hitSpheres is null, since the pointer is overwritten without a delete. If the
// data cannot be allocated it stays null, which callers have to test.
void CPedModelDef::BuildBoneSpheres(SgClump* clump)
{
    CCollisionShape* shape = new CCollisionShape;
    if (!shape)
        return;
    shape->AllocateData(kBoneSphereCount, 0, 0, 0, 0, false);
    if (!shape->data) {
        delete shape;
        return;
    }
    // PlaceBoneSpheres writes through the member, so it is set first.
    hitSpheres = shape;
    PlaceBoneSpheres(clump, false);
    // Replaces the bounds just centred on bone 3 by fixed ones around the root: the box is 1 by 1
    // wide and 2.4 high. Later updates do not pass here and leave the bone-centred bounds.
    shape->sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 1.5f);
    shape->box.Set(CVec3(-0.5f, -0.5f, -1.2f), CVec3(0.5f, 0.5f, 1.2f));
    shape->slot = 0;
}

void CPedModelDef::UpdateBoneSpheres(SgClump* clump)
{
    if (!hitSpheres) {
        // Building already places the spheres relative to the root, so nothing is left to do.
        BuildBoneSpheres(clump);
        return;
    }
    PlaceBoneSpheres(clump, false);
}

void CPedModelDef::UpdateBoneSpheresWorld(SgClump* clump)
{
    if (!hitSpheres)
        BuildBoneSpheres(clump);
    // Building gives root-relative centres and may fail, so the pointer is tested again and the
    // spheres are placed once more in world space.
    if (hitSpheres)
        PlaceBoneSpheres(clump, true);
}
