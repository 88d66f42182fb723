#include "testkit/TaskTestWorld.h"

#include <string>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/ai/PedSquad.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/tasks/TaskLists.h"
#include "testkit/AnimWriter.h"
#include "testkit/SceneDevice.h"
#include "testkit/TempFolders.h"

namespace testkit {

std::vector<uint8_t> DefaultGroupAnimFile(const std::map<int32_t, float>& lengths)
{
    const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(0);
    std::vector<std::string> names;
    std::vector<AnimFileClip> clips;
    if (!def || !def->names || !def->descriptors)
        return PackedAnimFile(false, "ped", clips);
    names.reserve(static_cast<size_t>(def->animCount));
    for (int32_t k = 0; k < def->animCount; ++k)
        names.emplace_back(def->names[k]);
    for (int32_t k = 0; k < def->animCount; ++k) {
        const auto it = lengths.find(def->descriptors[0].animId + k);
        const float length = it != lengths.end() ? it->second : 1.0f;
        const std::vector<ClipKeyRecord> keys = {{{0, 0, 0, 1}, 0.0f, {0, 0, 0}}, {{0, 0, 0, 1}, length, {0, 0, 0}}};
        AnimFileSequence root{"root", 1, "", -1, -1, {}, ClipKeyData(keys, false, false)};
        clips.push_back({names[static_cast<size_t>(k)], {root}});
    }
    return PackedAnimFile(false, "ped", clips);
}

TaskTestWorld::TaskTestWorld(const std::map<int32_t, float>& clipLengths)
{
    CEntityPools::Create();
    CMatrixLinkPool::Init();
    CTrackedRefStore::Init();
    CScriptTaskListTable::Init();
    GameRandomSeed(1);
    SetTime(kStartTime);
    SetTimeStep(1.0f);
    CFrameClock::frameCounter = 0;

    if (SgEngineInit(nullptr, 0, 0x400000) != 1)
        return;
    AttachSceneObjectModules();
    if (SgAnimToolkitPluginAttach() != 1 || AnimClumpPluginAttach() != 1 || SgEngineOpen(&m_display) != 1 ||
        SgEngineStart() != 1)
        return;

    CAnimLibrary::StaticInit();
    CAnimLibrary::Initialise();
    m_folders = std::make_unique<TempFolders>();
    m_folders->WriteData("anim/ped.ifp", DefaultGroupAnimFile(clipLengths));
    m_folders->Install();
    m_ok = CAnimLibrary::Load() && CAnimLibrary::GetTemplate(0, 3) != nullptr;
}

TaskTestWorld::~TaskTestWorld()
{
    // Tasks hand their anims back as they go, so the peds go before their clumps.
    for (Ped& p : m_peds) {
        p.ped->m_renderObject = nullptr;
        delete p.ped;
    }
    for (Ped& p : m_peds)
        SgClumpDestroy(p.clump);
    m_peds.clear();
    CScriptTaskListTable::Reset();
    for (CPedSquad& squad : pedSquads) {
        squad.orders.Clear();
        squad = CPedSquad{};
    }
    CAnimLibrary::Shutdown();
    CAnimLibrary::StaticInit();
    CAnimLibrary::ResetGroupDefinitions();
    SgEngineStop();
    SgEngineClose();
    SgEngineTerm();
    CMatrixLinkPool::Shutdown();
    CEntityPools::Destroy();
    m_folders.reset();
}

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

void TaskTestWorld::SetTime(uint32_t ms) { CFrameClock::gameTimeMs = ms; }
uint32_t TaskTestWorld::Time() { return CFrameClock::gameTimeMs; }
void TaskTestWorld::SetTimeStep(float step) { CFrameClock::timeStep = step; }
uint32_t TaskTestWorld::FrameMs() { return static_cast<uint32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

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
    const float seconds = CFrameClock::timeStep / 50.0f;
    for (Ped& p : m_peds)
        AnimClumpUpdate(p.clump, true, seconds);
    CFrameClock::gameTimeMs += FrameMs();
    ++CFrameClock::frameCounter;
}

CAnimBlendAssociation* TaskTestWorld::Anim(const CPedEntity* ped, int32_t animId)
{
    const SgClump* clump = ped ? ped->GetClump() : nullptr;
    return clump ? AnimClumpGetAssociation(clump, animId) : nullptr;
}

} // namespace testkit
