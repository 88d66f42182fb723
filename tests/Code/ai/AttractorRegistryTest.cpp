/*
 * Tests how peds share attractor points: a ped registers at an effect, takes the walking task
 * prepared for it, reports its arrival to join the queue, and then takes the task of its place.
 * When a ped leaves, those behind it may be moved up, and the point is removed once its last ped
 * is gone. The registry is a single instance and the script effect entries are static, so both
 * outlive a test and the fixture empties them. Effects are recognised by address, which is why the
 * tests take them from the script effect table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/AttractorPoint.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AttractorApproachTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/UseAttractorTasks.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

constexpr float kPi = std::numbers::pi_v<float>;

// The three floats lie 4 bytes apart, so a vector takes up offset to offset + 11.
void SetVector(C2dEffect& e, int32_t offset, const CVec3& v)
{
    e.SetF32(offset, v.x);
    e.SetF32(offset + 4, v.y);
    e.SetF32(offset + 8, v.z);
}

class AttractorRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, with peds then empty.
        ASSERT_TRUE(world.Ok());
        // The fixed seed makes the jitter and the random headings repeat from run to run.
        GameRandomSeed(11);
        for (int32_t i = 0; i < 8; ++i)
            peds.push_back(world.AddPed());
    }
    void TearDown() override
    {
        // Every ped leaves whatever point it is at, so that no point outlives the pools.
        CAttractorRegistry& registry = CAttractorRegistry::Instance();
        // Tasks go first, since they can hold a pointer to a point that is about to be removed.
        // Deregistering the last ped of a point shrinks the list during the loop, hence the
        // downward count and the second check of i.
        for (CPedEntity* p : peds) {
            p->mind->taskManager.DeleteAll();
            for (auto& list : registry.lists)
                for (uint32_t i = list.count; i-- > 0;)
                    if (i < list.count)
                        registry.Deregister(p, list[i]);
        }
        for (auto& list : registry.lists)
            EXPECT_EQ(list.count, 0u) << "a point was left behind";
        for (CScriptEffectEntry& e : CScriptEffectTable::entries)
            e = CScriptEffectEntry{};
    }

    // Script effect i as an attractor of the kind at (10, 20, 1), used facing +x with the queue forming toward -y
    // and its front facing +y.
    static C2dEffect* Effect(int32_t kind, int32_t index = 0)
    {
        // The result points at the table entry itself, so a second call with the same index
        // rewrites that effect in place.
        CScriptEffectEntry& entry = CScriptEffectTable::entries[index];
        entry.inUse = 1;
        C2dEffect& e = entry.effect;
        e.position = CVec3(10.0f, 20.0f, 1.0f);
        e.type = 3;
        // The three vectors fill offsets 16 to 51 without a gap, and the kind byte follows at 52.
        SetVector(e, 16, CVec3(0.0f, 1.0f, 0.0f));   // queue direction: toward the front
        SetVector(e, 28, CVec3(1.0f, 0.0f, 0.0f));   // use direction
        SetVector(e, 40, CVec3(0.0f, 1.0f, 0.0f));   // forward
        e.SetByte(52, static_cast<uint8_t>(kind));
        // Eight letters are copied without a terminator, so the point has to end its own copy of
        // the name for string comparison.
        std::memcpy(e.data + 40, "ATMNAME9", 8);
        return &e;
    }
    static CAttractorRegistry& Registry() { return CAttractorRegistry::Instance(); }
    static const CTaskComplexGoToAttractor* GoTo(const CTask* task)
    {
        // The type id is checked before the cast, so a null or any other task gives null and the
        // caller's ASSERT stops the test.
        return task && task->GetTypeId() == 915 ? static_cast<const CTaskComplexGoToAttractor*>(task) : nullptr;
    }
    // A null task gives -1, so a missing task shows up as a failed comparison instead of a crash.
    // The ids compared below are 915 for the walk, 235 for using the attractor, 234 for waiting in
    // its queue, 244 for a task list and 203 for holding still.
    static int32_t TypeOf(const CTask* task) { return task ? task->GetTypeId() : -1; }

    TaskTestWorld world;
    std::vector<CPedEntity*> peds;
};

TEST_F(AttractorRegistryTest, CashMachineQueueFormsAndMovesUp)
{
    const C2dEffect* atm = Effect(0);
    // The null is the owning entity, which a script effect does not have, and the 4 comes back as
    // the moveMode of the walk.
    CAttractorPoint* point = Registry().Register(peds[0], atm, nullptr, 4);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->GetKind(), 0);
    EXPECT_EQ(point->maxPeds, 5);
    EXPECT_STREQ(point->name, "ATMNAME9");
    EXPECT_EQ(Registry().Register(peds[1], atm, nullptr, 4), point);
    EXPECT_EQ(Registry().Register(peds[1], atm, nullptr, 4), nullptr) << "a ped registers once";

    // The queue is empty: both walk to the front slot, facing the use direction, without jitter.
    const float useHeading = DirectionAngleRadians(1.0f, 0.0f, 0.0f, 0.0f);
    // Registering does not take a place in the queue, only arriving does, so both peds are still
    // sent to place 0.
    for (CPedEntity* p : {peds[0], peds[1]}) {
        const CTaskComplexGoToAttractor* go = GoTo(point->TakeTaskForPed(p));
        ASSERT_TRUE(go);
        EXPECT_EQ(go->point.x, 10.0f);
        EXPECT_EQ(go->point.y, 20.0f);
        EXPECT_EQ(go->placeNumber, 0);
        EXPECT_EQ(go->heading, useHeading);
        EXPECT_EQ(go->moveMode, 4);
        EXPECT_EQ(go->attractorParameter, 30000.0f);
    }

    // The first arrives and uses it; the second is re-aimed one unit back along the queue.
    ASSERT_TRUE(Registry().PedArrived(peds[0], point));
    EXPECT_EQ(TypeOf(point->TakeTaskForPed(peds[0])), 235);
    // Place 1 lies one unit against the queue direction: 20 - 1 = 19 in y. The ped now faces along
    // the queue instead of the use direction, and the tolerances leave room for the jitter.
    const CTaskComplexGoToAttractor* go = GoTo(point->TakeTaskForPed(peds[1]));
    ASSERT_TRUE(go);
    EXPECT_EQ(go->placeNumber, 1);
    EXPECT_NEAR(go->point.x, 10.0f, 0.1f);
    EXPECT_NEAR(go->point.y, 19.0f, 0.1f);
    EXPECT_NE(go->point.x, 10.0f) << "slots behind the front are jittered";
    EXPECT_NEAR(go->heading, DirectionAngleRadians(0.0f, 1.0f, 0.0f, 0.0f), 0.1f);

    // Three queued; the front leaves: the others stand 2000 x (new slot + 1) ms, then walk up one slot.
    Registry().Register(peds[2], atm, nullptr, 4);
    ASSERT_TRUE(Registry().PedArrived(peds[1], point));
    ASSERT_TRUE(Registry().PedArrived(peds[2], point));
    EXPECT_EQ(point->queue.count, 3u);
    EXPECT_EQ(TypeOf(point->TakeTaskForPed(peds[2])), 234);
    ASSERT_TRUE(Registry().ReleasePed(peds[0], point));
    EXPECT_EQ(point->TakeTaskForPed(peds[0]), nullptr);
    EXPECT_EQ(point->FrontPed(), peds[1]);
    // Ped k moves from place k to k - 1 and waits 2000 x k ms first: ped 1 waits 2000 ms and ped 2
    // waits 4000 ms, so they set off one after the other.
    for (int32_t k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        const CTask* task = point->TakeTaskForPed(peds[k]);
        ASSERT_EQ(TypeOf(task), 244);
        const auto* list = static_cast<const CTaskComplexTaskList*>(task);
        ASSERT_EQ(TypeOf(list->steps[0]), 203);
        EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(list->steps[0])->duration, 2000 * k);
        const CTaskComplexGoToAttractor* up = GoTo(list->steps[1]);
        ASSERT_TRUE(up);
        EXPECT_EQ(up->placeNumber, k - 1);
        EXPECT_EQ(up->attractorParameter, 3000.0f);
        EXPECT_EQ(up->moveMode, 4);
        EXPECT_EQ(list->steps[2], nullptr);
    }
    // Arriving again hands out the tasks of the new places.
    ASSERT_TRUE(Registry().PedArrived(peds[1], point));
    ASSERT_TRUE(Registry().PedArrived(peds[2], point));
    // Both peds were still in the queue when they arrived again, and must not be added a second
    // time.
    EXPECT_EQ(point->queue.count, 2u);
    EXPECT_EQ(TypeOf(point->TakeTaskForPed(peds[1])), 235);
    const CTask* wait = point->TakeTaskForPed(peds[2]);
    ASSERT_EQ(TypeOf(wait), 234);
    EXPECT_EQ(static_cast<const CTaskComplexWaitInAttractorQueue*>(wait)->queueIndex, 1);

    // The last peds leaving take the point away.
    EXPECT_TRUE(Registry().Deregister(peds[1], point));
    EXPECT_TRUE(Registry().Deregister(peds[2], point));
    // Lists are indexed by attractor kind, so the cash machine's point was in lists[0].
    EXPECT_EQ(Registry().lists[0].count, 0u);
    EXPECT_FALSE(Registry().IsPedRegistered(peds[2]));
    // The point was removed with its last ped, so the registry must refuse without reading through
    // this pointer.
    EXPECT_FALSE(Registry().Deregister(peds[2], point)) << "a ped the registry does not know";
}

TEST_F(AttractorRegistryTest, FullPointsAndRoom)
{
    const C2dEffect* atm = Effect(0);
    EXPECT_TRUE(Registry().HasRoom(atm, nullptr)) << "no point yet";
    CAttractorPoint* point = nullptr;
    // The cash machine takes five peds, so peds 0 to 4 fill it while none of them has arrived:
    // room is counted by registrations, not by the queue.
    for (int32_t i = 0; i < 5; ++i)
        point = Registry().Register(peds[i], atm, nullptr, 4);
    ASSERT_TRUE(point);
    EXPECT_FALSE(Registry().HasRoom(atm, nullptr));
    // A returned point does not prove that the ped got in. Only the missing task and registration
    // below tell that it was turned away.
    EXPECT_EQ(Registry().Register(peds[5], atm, nullptr, 4), point) << "a full point still answers itself";
    EXPECT_EQ(point->TakeTaskForPed(peds[5]), nullptr);
    EXPECT_FALSE(Registry().IsPedRegistered(peds[5]));

    // One-ped kinds, non-attractors and unknown kinds.
    const C2dEffect* seat = Effect(1, 1);
    ASSERT_TRUE(Registry().Register(peds[6], seat, nullptr, 4));
    EXPECT_FALSE(Registry().HasRoom(seat, nullptr));
    C2dEffect* other = Effect(2, 2);
    // The kind remains one the test could use; a type other than the 3 written by Effect is enough
    // to rule the effect out.
    other->type = 9;
    EXPECT_FALSE(Registry().HasRoom(other, nullptr));
    EXPECT_FALSE(Registry().HasRoom(nullptr, nullptr));
    EXPECT_EQ(Registry().Register(peds[7], other, nullptr, 4), nullptr);
    C2dEffect* unknown = Effect(10, 3);
    // HasRoom answers true because no point exists yet, although Register then refuses the kind.
    // Room is therefore no promise that registering works.
    EXPECT_TRUE(Registry().HasRoom(unknown, nullptr));
    EXPECT_EQ(Registry().Register(peds[7], unknown, nullptr, 4), nullptr);
    // An effect that is neither a script effect nor one of the entity's model.
    C2dEffect loose = *atm;
    // The copy has the same bytes but another address, and there is no entity whose model could
    // hold it.
    EXPECT_EQ(Registry().Register(peds[7], &loose, nullptr, 4), nullptr);
}

TEST_F(AttractorRegistryTest, DeregisteringBeforeTheFirstTaskDeletesTaskAndPoint)
{
    // The counts are taken before registering, so the checks compare differences and do not depend
    // on what the world already holds.
    const int32_t tasksBefore = CEntityPools::ms_taskPool->CountInUse();
    const int32_t pointsBefore = CEntityPools::ms_attractorPool->CountInUse();
    const C2dEffect* seat = Effect(1);
    CAttractorPoint* point = Registry().Register(peds[0], seat, nullptr, 4);
    ASSERT_TRUE(point);
    EXPECT_EQ(CEntityPools::ms_attractorPool->CountInUse(), pointsBefore + 1);
    EXPECT_TRUE(Registry().IsPedAtAttractor(peds[0], seat, nullptr));
    EXPECT_TRUE(Registry().Deregister(peds[0], point));
    EXPECT_EQ(CEntityPools::ms_taskPool->CountInUse(), tasksBefore) << "the untaken walk is deleted";
    EXPECT_EQ(CEntityPools::ms_attractorPool->CountInUse(), pointsBefore);
    EXPECT_EQ(Registry().FindPoint(seat, nullptr), nullptr);
    // The pointer is stale by now, so the registry has to find out that the point is gone without
    // reading it.
    EXPECT_FALSE(Registry().PedArrived(peds[0], point)) << "a walk that outlived its point";
}

TEST_F(AttractorRegistryTest, QueueSettledOnceTheLastPedRunsItsPlacesTask)
{
    const C2dEffect* atm = Effect(0);
    EXPECT_TRUE(Registry().IsQueueSettled(atm, nullptr)) << "no point";
    C2dEffect* plain = Effect(0, 1);
    plain->type = 1;
    EXPECT_FALSE(Registry().IsQueueSettled(plain, nullptr));

    CAttractorPoint* point = Registry().Register(peds[0], atm, nullptr, 4);
    ASSERT_TRUE(point);
    EXPECT_TRUE(Registry().IsQueueSettled(atm, nullptr)) << "nobody queued yet";
    Registry().PedArrived(peds[0], point);
    // Arrival only prepares the task. The queue settles when the ped's task manager actually runs
    // it, as the next step arranges.
    EXPECT_FALSE(Registry().IsQueueSettled(atm, nullptr)) << "queued but not yet using it";
    peds[0]->mind->taskManager.AssignPrimary(point->TakeTaskForPed(peds[0]), 3);
    EXPECT_TRUE(Registry().IsQueueSettled(atm, nullptr));

    // A second ped waiting behind settles the queue only with its own queue index.
    Registry().Register(peds[1], atm, nullptr, 4);
    Registry().PedArrived(peds[1], point);
    // The last ped in the queue is now peds[1], so the front ped using the machine no longer
    // settles it.
    EXPECT_FALSE(Registry().IsQueueSettled(atm, nullptr));
    // The task type is right, but index 0 is the front place while this ped stands at 1, so the
    // queue stays unsettled.
    peds[1]->mind->taskManager.AssignPrimary(new CTaskComplexWaitInAttractorQueue(point, 0), 3);
    EXPECT_FALSE(Registry().IsQueueSettled(atm, nullptr));
    peds[1]->mind->taskManager.AssignPrimary(point->TakeTaskForPed(peds[1]), 3);
    EXPECT_TRUE(Registry().IsQueueSettled(atm, nullptr));
}

TEST_F(AttractorRegistryTest, ShelterCrowdSpotsAreSharedAndHeadingsRandom)
{
    const C2dEffect* first = Effect(4);
    C2dEffect* second = Effect(4, 1);
    second->position = CVec3(-5.0f, 0.0f, 3.0f);
    CAttractorPoint* a = Registry().Register(peds[0], first, nullptr, 4);
    CAttractorPoint* b = Registry().Register(peds[1], second, nullptr, 4);
    ASSERT_TRUE(a && b);
    // The spots are offsets from the attractor and belong to the class, so both shelters use the
    // same five.
    const auto& spots = CAttractorShelter::CrowdSpots();
    ASSERT_EQ(spots.count, 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(spots[i].z, 0.0f);
        EXPECT_LT(std::hypot(spots[i].x, spots[i].y), 2.0f);
        // Each pair is compared once. The limit is on the squared distance, so 1.0 also means one
        // unit apart.
        for (uint32_t j = i + 1; j < 5; ++j)
            EXPECT_GE((spots[i] - spots[j]).LengthSquared(), 1.0f) << i << " " << j;
        CVec3 at;
        // The slot is the effect's position plus the spot: with the shelter at x = -5, a spot at
        // 0.5 would give -4.5.
        b->SlotPosition(static_cast<int32_t>(i), at);
        EXPECT_EQ(at.x, -5.0f + spots[i].x);
        EXPECT_EQ(at.z, 3.0f);
    }
    float h1 = 0.0f, h2 = 0.0f;
    // The same slot is asked twice, so differing results show that a heading is drawn on each call
    // and not kept per slot.
    a->SlotHeading(0, h1);
    a->SlotHeading(0, h2);
    EXPECT_NE(h1, h2);
    EXPECT_TRUE(h1 >= 0.0f && h1 < 2.0f * kPi);

    // Everybody at a shelter uses it; one leaving moves nobody.
    for (int32_t i = 2; i < 4; ++i)
        Registry().Register(peds[i], first, nullptr, 4);
    for (int32_t i : {0, 2, 3})
        Registry().PedArrived(peds[i], a);
    for (int32_t i : {0, 2, 3})
        EXPECT_EQ(TypeOf(a->TakeTaskForPed(peds[i])), 235) << i;
    // Ped 0 arrived first. At a cash machine its leaving would give the others a task list for
    // moving up, but here they keep the using task.
    ASSERT_TRUE(Registry().ReleasePed(peds[0], a));
    EXPECT_EQ(TypeOf(a->TakeTaskForPed(peds[2])), 235);
    EXPECT_EQ(TypeOf(a->TakeTaskForPed(peds[3])), 235);
}

TEST_F(AttractorRegistryTest, ExhaustedPoolsMakeNothing)
{
    // A full task pool: the ped gets no entry, so its use of the attractor ends.
    std::vector<void*> taken;
    // Blocks are taken raw until Allocate returns null, so no further task can be created until
    // they are released.
    while (void* block = CEntityPools::ms_taskPool->Allocate())
        taken.push_back(block);
    const C2dEffect* atm = Effect(0);
    CAttractorPoint* point = Registry().Register(peds[0], atm, nullptr, 4);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->TakeTaskForPed(peds[0]), nullptr);
    // The ped joins the queue even though no task could be made for it. That is why peds[1] is
    // later put behind it and gets the waiting task.
    EXPECT_TRUE(Registry().PedArrived(peds[0], point));
    EXPECT_EQ(point->TakeTaskForPed(peds[0]), nullptr);
    for (void* block : taken)
        CEntityPools::ms_taskPool->Release(block);
    // The vector is used again below, and blocks left in it would be released twice.
    taken.clear();

    // The front leaving while the pool is full: the ped behind gets no entry rather than a null task.
    Registry().Register(peds[1], atm, nullptr, 4);
    Registry().PedArrived(peds[1], point);
    ASSERT_EQ(TypeOf(point->TakeTaskForPed(peds[1])), 234);
    while (void* block = CEntityPools::ms_taskPool->Allocate())
        taken.push_back(block);
    ASSERT_TRUE(Registry().ReleasePed(peds[0], point));
    // -1 means that the ped has no entry at all, so nobody can take a null task for it as if it
    // were a real one.
    EXPECT_EQ(point->EntryOf(peds[1]), -1);
    for (void* block : taken)
        CEntityPools::ms_taskPool->Release(block);
    taken.clear();

    // A full point pool: no point and nothing listed.
    while (void* slot = CEntityPools::ms_attractorPool->Allocate())
        taken.push_back(slot);
    EXPECT_EQ(Registry().Register(peds[2], Effect(1, 1), nullptr, 4), nullptr);
    // The failed point must not be listed either, or the registry would later walk over an entry
    // without a point.
    EXPECT_EQ(Registry().lists[1].count, 0u);
    for (void* slot : taken)
        CEntityPools::ms_attractorPool->Release(slot);
}

TEST_F(AttractorRegistryTest, UsingAndPlacingAtAnAttractor)
{
    ASSERT_TRUE(world.AddGround(0.0f));
    const C2dEffect* atm = Effect(0);
    const C2dEffect* shelter = Effect(4, 1);
    // Both effects stand at (10, 20, 1) and face +y, so a larger y is in front. The third ped is 3
    // to the side and only 0.5 ahead, and the fourth is 2.5 above.
    const struct {
        const C2dEffect* effect;
        CVec3 pedAt;
        bool usable;
    } cases[] = {
        {atm, CVec3(10.0f, 22.0f, 1.0f), true},
        {atm, CVec3(10.0f, 18.0f, 1.0f), false},    // behind it
        {atm, CVec3(13.0f, 20.5f, 1.0f), false},    // in front, outside the cone
        {atm, CVec3(10.0f, 22.0f, 3.5f), false},    // too far above it
        {shelter, CVec3(10.0f, 18.0f, 1.0f), true}, // a shelter needs only a clear line
    };
    for (const auto& c : cases) {
        peds[0]->SetPosition(c.pedAt);
        EXPECT_EQ(CanPedUseAttractor(c.effect, CPositionedObject::Identity(), peds[0]), c.usable)
            << c.pedAt.x << " " << c.pedAt.y << " " << c.pedAt.z;
    }
    // The ped still stands at (10, 18, 1) from the last case. The wall covers y 18.8 to 19.2,
    // between it and the shelter at y = 20.
    world.AddBuilding(world.BoxModel(CVec3(-1.0f, -0.2f, -2.0f), CVec3(1.0f, 0.2f, 2.0f)), CVec3(10.0f, 19.0f, 1.0f));
    EXPECT_FALSE(CanPedUseAttractor(shelter, CPositionedObject::Identity(), peds[0])) << "a wall in the way";

    peds[0]->SetPosition(CVec3(0.0f, 0.0f, 5.0f));
    // The last argument moves the ped along the forward direction, +y, so 20 becomes 20.02.
    PlacePedAtAttractor(atm, nullptr, peds[0], 0.02f);
    EXPECT_FLOAT_EQ(peds[0]->GetPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(peds[0]->GetPosition().y, 20.02f);
    EXPECT_FLOAT_EQ(peds[0]->GetPosition().z, 1.0f) << "on the ground";
    // Heading 0 faces +y and grows counter-clockwise, so +x is a quarter turn the other way.
    EXPECT_NEAR(peds[0]->heading, -kPi / 2.0f, 1e-3f) << "facing the use direction (+x)";
    // The desired heading has to match as well, or the ped would start turning away from the pose
    // it was just given.
    EXPECT_EQ(peds[0]->desiredHeading, peds[0]->heading);
}

} // namespace
