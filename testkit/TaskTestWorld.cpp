/*
 * Starts the engine parts that tasks need, feeds them generated animation files and steps peds
 * through frames by hand. The constructor brings up pools, clock, scene engine and anim library in
 * that order, and m_ok turns true only at its last step, so check Ok() before using the world.
 * Peds, clumps, models and buildings are handed out as raw pointers or ids, but the world owns
 * them and frees them in its destructor. Clock, pools, squads and model store are static engine
 * state, so two worlds must not live at the same time.
 */
#include "testkit/TaskTestWorld.h"

#include <cstring>
#include <string>
#include <string_view>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgStream.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/TaskLists.h"
#include "testkit/AnimWriter.h"
#include "testkit/SceneDevice.h"
#include "testkit/TempFolders.h"

namespace testkit {

// Squad state is static, so whatever one test leaves here would carry over into the next. The
// world's destructor calls this twice; its constructor does not call it.
void ResetPedSquads()
{
    for (int32_t i = 0; i < CPedSquad::kSquads; ++i) {
        CPedSquad& squad = CPedSquad::squadTable[i];
        squad.orders.Clear();
        squad.ClearMembers();
        squad.orders.defaultAllocator = CPedSquadTaskAllocator::OfKind(2);
        squad.members.separationDistance = 60.0f;
        squad.lastGreetedPed = nullptr;
        squad.followFlag = 1;
        squad.noLeaving = 0;
        squad.scriptOwned = 0;
        squad.recruitValue = 0.0f;
        CPedSquad::squadInUse[i] = 0;
        CPedSquad::squadHandleGeneration[i] = 0;
    }
    CPedSquad::wasOnMission = 0;
    CPedSquad::playerKillsThisMission = 0;
    CPedSquad::cigaretteModel = CPedSquad::kNoPropModel;
    CPedSquad::bottleModel = CPedSquad::kNoPropModel;
}

namespace {

// Appends the clips of one group to a list that may already hold clips of other groups. A group
// without a definition, names or descriptors adds nothing.
void AddGroupClips(int32_t group, const std::map<int32_t, float>& lengths, std::vector<AnimFileClip>& clips)
{
    const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(group);
    if (!def || !def->names || !def->descriptors)
        return;
    // An id that is not in the map gets one second.
    auto lengthOf = [&](int32_t k) {
        const auto it = lengths.find(def->descriptors[k].animId);
        return it != lengths.end() ? it->second : 1.0f;
    };
    for (int32_t k = 0; k < def->animCount; ++k) {
        const float length = lengthOf(k);
        // A clip left out is left out for every id that names it.
        bool leftOut = false;
        // The whole group is searched, because the negative length may belong to another id than
        // k. Names are compared over at most 24 characters.
        for (int32_t j = 0; j < def->animCount; ++j)
            leftOut = leftOut || (lengthOf(j) < 0.0f && std::strncmp(def->names[j], def->names[k], 24) == 0);
        if (leftOut)
            continue;
        // Both keys hold the identity rotation, so the clip moves nothing and serves only through
        // its duration: the second key's time is the length.
        const std::vector<ClipKeyRecord> keys = {{{0, 0, 0, 1}, 0.0f, {0, 0, 0}}, {{0, 0, 0, 1}, length, {0, 0, 0}}};
        AnimFileSequence root{"root", 1, "", -1, -1, {}, ClipKeyData(keys, false, false)};
        const std::string_view name = def->names[k];
        bool known = false;
        // The first id to name a clip decides its length. If two ids share a clip and the map
        // gives 2.0 only for the later one, the clip stays 1.0 long.
        for (const AnimFileClip& c : clips)
            known = known || c.name == name;
        if (!known)
            clips.push_back({name, {root}});
    }
}

} // namespace

std::vector<uint8_t> DefaultGroupAnimFile(const std::map<int32_t, float>& lengths)
{
    return GroupsAnimFile("ped", {0}, lengths);
}

std::vector<uint8_t> GroupsAnimFile(const char* blockName, const std::vector<int32_t>& groups,
                                    const std::map<int32_t, float>& lengths)
{
    std::vector<AnimFileClip> clips;
    for (int32_t group : groups)
        AddGroupClips(group, lengths, clips);
    return PackedAnimFile(false, blockName, clips);
}

// The arrays have a fixed size so that the addresses given to the model store and to SetCollision
// stay valid until the destructor drops the whole struct.
struct TaskTestWorld::Boxes {
    CAtomicModelDef models[kMaxBoxModels];
    CCollisionShape shapes[kMaxBoxModels];
    int32_t count = 0;
    bool collisionUp = false;
    std::vector<CBuildingEntity*> buildings;
};

// Takes the next free slot, which boxes, spheres and ground slabs share; the ids run from 130 to
// 137. Slots are not given back before the world ends.
int32_t TaskTestWorld::BoxModel(const CVec3& min, const CVec3& max)
{
    if (!m_boxes)
        m_boxes = std::make_unique<Boxes>();
    if (m_boxes->count >= kMaxBoxModels)
        return -1;
    const int32_t i = m_boxes->count++;
    CCollisionShape& shape = m_boxes->shapes[i];
    shape.AllocateData(0, 1, 0, 0, 0, false);
    shape.data->boxes[0].Set(min, max, 0, 0, 0xff);
    shape.box.Set(min, max);
    // The bounding sphere sits at the box's midpoint with half its diagonal as radius. The ground
    // slab gets centre (0, 0, -1) and a radius of about 42.4.
    shape.sphere.Set((min + max) * 0.5f, (max - min).Length() * 0.5f);
    shape.flags |= COLSHAPE_NOT_EMPTY;
    m_boxes->models[i].SetCollision(&shape, false);
    // The store holds a raw pointer into m_boxes, which the destructor must clear before it frees
    // the models.
    CModelDefStore::ms_models[kFirstBoxModel + i] = &m_boxes->models[i];
    return kFirstBoxModel + i;
}

int32_t TaskTestWorld::SphereModel(const CVec3& centre, float radius)
{
    if (!m_boxes)
        m_boxes = std::make_unique<Boxes>();
    if (m_boxes->count >= kMaxBoxModels)
        return -1;
    const int32_t i = m_boxes->count++;
    CCollisionShape& shape = m_boxes->shapes[i];
    shape.AllocateData(1, 0, 0, 0, 0, false);
    shape.data->spheres[0].Set(centre, radius, 0, 0, 0xff);
    // The bounding box is the cube round the sphere, with sides of twice the radius.
    const CVec3 reach(radius, radius, radius);
    shape.box.Set(centre - reach, centre + reach);
    shape.sphere.Set(centre, radius);
    shape.flags |= COLSHAPE_NOT_EMPTY;
    m_boxes->models[i].SetCollision(&shape, false);
    CModelDefStore::ms_models[kFirstBoxModel + i] = &m_boxes->models[i];
    return kFirstBoxModel + i;
}

// The box's top lies at model height 0, so placing it at z puts the surface at z and the underside
// at z - 2. Each call uses up a model slot; null means none was left.
CBuildingEntity* TaskTestWorld::AddGround(float z)
{
    const int32_t model = BoxModel(CVec3(-30.0f, -30.0f, -2.0f), CVec3(30.0f, 30.0f, 0.0f));
    if (model < 0)
        return nullptr;
    return AddBuilding(model, CVec3(0.0f, 0.0f, z));
}

CBuildingEntity* TaskTestWorld::AddBuilding(int32_t model, const CVec3& position)
{
    // A -1 from BoxModel or SphereModel can be passed straight in and gives null.
    if (model < 0 || !m_boxes)
        return nullptr;
    // Collision starts with the first building only; the flag tells the destructor whether it has
    // to shut it down.
    if (!m_boxes->collisionUp) {
        CCollisionTests::Init();
        CWorldGrid::scanCounter = 0;
        m_boxes->collisionUp = true;
    }
    auto* ground = new CBuildingEntity;
    ground->SetModelIndexOnly(model);
    ground->SetPosition(position);
    CWorldGrid::AddEntity(ground);
    m_boxes->buildings.push_back(ground);
    return ground;
}

TaskTestWorld::TaskTestWorld(const std::map<int32_t, float>& clipLengths, const std::vector<int32_t>& groups)
{
    CEntityPools::Create();
    CMatrixLinkPool::Init();
    CTrackedRefStore::Init();
    CScriptTaskListTable::Init();
    // The fixed seed starts the random sequence at the same point for each world.
    GameRandomSeed(1);
    SetTime(kStartTime);
    SetTimeStep(1.0f);
    CFrameClock::frameCounter = 0;

    if (SgEngineInit(nullptr, 0, 0x400000) != 1)
        return;
    AttachSceneObjectModules();
    // The chain also sets the order: both plug-ins attach before the engine opens and starts, and
    // the first failure skips the rest and leaves m_ok false.
    if (SgAnimToolkitPluginAttach() != 1 || AnimClumpPluginAttach() != 1 || SgEngineOpen(&m_display) != 1 ||
        SgEngineStart() != 1)
        return;

    CAnimLibrary::StaticInit();
    CAnimLibrary::Initialise();
    m_folders = std::make_unique<TempFolders>();
    // Group 0 is always in the ped file. Listing a group twice does no harm, since AddGroupClips
    // skips names it already has.
    std::map<std::string, std::vector<int32_t>> blocks{{"ped", {0}}};
    for (int32_t group : groups)
        if (const char* block = CAnimLibrary::GetGroupBlockName(group))
            blocks[block].push_back(group);
    for (const auto& [block, members] : blocks)
        m_folders->WriteData("anim/" + block + ".ifp", GroupsAnimFile(block.c_str(), members, clipLengths));
    // Must come after the files are written and before the relative paths below are opened.
    m_folders->Install();
    bool extraOk = true;
    for (const auto& [block, members] : blocks) {
        if (block == "ped")
            continue;
        std::string path = "ANIM\\" + block + ".IFP";
        SgStream* stream = SgStreamOpen(SG_STREAM_FILENAME, SG_STREAM_READ, path.c_str());
        // Once one file has failed, the later ones are still opened and closed but no longer read.
        extraOk = extraOk && stream && CAnimLibrary::ReadAnimFile(stream, true, nullptr);
        if (stream)
            SgStreamClose(stream, nullptr);
    }
    // Load does not run if an extra file failed. The template lookup then confirms that group 0
    // really got its clips.
    m_ok = extraOk && CAnimLibrary::Load() && CAnimLibrary::GetTemplate(0, 3) != nullptr;
}

TaskTestWorld::~TaskTestWorld()
{
    // The two script tables let go of their peds and brain tasks while both still exist.
    CScriptTaskStatusTable::Init();
    CScriptBrainTaskTable::Clear();
    // Tasks hand their anims back as they go, so the peds go before their clumps.
    ResetPedSquads();   // first the squads let go of their members
    for (Ped& p : m_peds) {
        // Detached first, so that the ped's destructor finds no render object; the clump itself is
        // destroyed in the next loop.
        p.ped->m_renderObject = nullptr;
        delete p.ped;
    }
    for (Ped& p : m_peds)
        SgClumpDestroy(p.clump);
    m_peds.clear();
    if (m_boxes) {
        for (CBuildingEntity* b : m_boxes->buildings) {
            CWorldGrid::RemoveEntity(b);
            delete b;
        }
        // What the peds left in the world (a carried prop, a dropped weapon) goes before its model and pool do.
        CWorldGrid::Shutdown();
        if (m_boxes->collisionUp)
            CCollisionTests::Shutdown();
        // These entries point into m_boxes, so they are cleared before it is freed.
        for (int32_t i = 0; i < m_boxes->count; ++i)
            CModelDefStore::ms_models[kFirstBoxModel + i] = nullptr;
        m_boxes.reset();
    } else {
        CWorldGrid::Shutdown();
    }
    CScriptTaskListTable::Reset();
    ResetPedSquads();   // again: templates made while the peds went
    CAnimLibrary::Shutdown();
    CAnimLibrary::StaticInit();
    CAnimLibrary::ResetGroupDefinitions();
    SgEngineStop();
    SgEngineClose();
    SgEngineTerm();
    CMatrixLinkPool::Shutdown();
    CEntityPools::Destroy();
    // The folders are deleted from disk last, once the library and engine that read from them are
    // down.
    m_folders.reset();
}

// The ped stays the world's property: the destructor deletes it together with its clump, so a test
// must not delete it.
CPedEntity* TaskTestWorld::AddPed(int32_t pedType, bool keepDefaultTasks)
{
    auto* ped = new CPedEntity(pedType);
    if (!ped)
        return nullptr;
    SgClump* clump = SgClumpCreate();
    SgFrame* root = SgFrameCreate();
    SgClumpSetFrame(clump, root);
    SgFrameAddChild(root, SgFrameCreate());
    AnimClumpInitialise(clump);
    ped->m_renderObject = reinterpret_cast<SgObject*>(clump);
    if (!keepDefaultTasks && ped->mind)
        ped->mind->taskManager.DeleteAll();
    m_peds.push_back({ped, clump});
    return ped;
}

// Sets only the current time; history[0] keeps its old value until the next AdvanceAnims.
void TaskTestWorld::SetTime(uint32_t ms) { CFrameClock::gameTimeMs = ms; }
uint32_t TaskTestWorld::Time() { return CFrameClock::gameTimeMs; }
void TaskTestWorld::SetTimeStep(float step) { CFrameClock::timeStep = step; }
// The fraction is cut off: step 1 gives 20 ms, step 0.33 gives 6 ms rather than 6.6.
uint32_t TaskTestWorld::FrameMs() { return static_cast<uint32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

// Tasks see the time before the step. From 100000 with step 1, the first frame's tasks run at
// 100000 and the second's at 100020. An anim that a task starts already advances in the same
// frame.
void TaskTestWorld::Frame()
{
    for (Ped& p : m_peds)
        if (p.ped->mind)
            p.ped->mind->taskManager.Update();
    AdvanceAnims();
}

void TaskTestWorld::Frames(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        Frame();
}

void TaskTestWorld::AdvanceAnims()
{
    // The anims get the uncut time, unlike the clock. At step 1 that is 0.02 s, so a one-second
    // clip takes about 50 frames.
    const float seconds = CFrameClock::timeStep / 50.0f;
    for (Ped& p : m_peds)
        AnimClumpUpdate(p.clump, true, seconds);
    // As the clock's update: the next frame sees this frame's time as the last one.
    CFrameClock::history[0] = CFrameClock::gameTimeMs;
    CFrameClock::gameTimeMs += FrameMs();
    ++CFrameClock::frameCounter;
}

// Gives null for a null ped and for a ped without a clump, as well as for an anim that is not on
// it.
CAnimBlendAssociation* TaskTestWorld::Anim(const CPedEntity* ped, int32_t animId)
{
    const SgClump* clump = ped ? ped->GetClump() : nullptr;
    return clump ? AnimClumpGetAssociation(clump, animId) : nullptr;
}

} // namespace testkit
