/*
 * Drives the tasks that fetch, hold, throw and put down an object, using real entities in a small
 * test world. Most tests build a box, hand it to a task on the stack and step that task by calling
 * Perform, RequestAbort or MakeFirstChild directly, then read the result from the box, the ped or
 * the task's own fields. The last test also goes through the touch widgets and the ped's event
 * queue. Widgets, the pickup cooldown, the temporary object count and the save stream are static
 * state shared with other tests, so changes to them must be undone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/hud/TouchControls.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TouchFakes.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TaskTestWorld;

// The fixture owns the boxes. Tasks live on the test's stack and are destroyed before TearDown, so
// a hold can still mark its entity released before that entity is deleted.
class HoldObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but still runs TearDown, which therefore has to
        // cope with an empty list and a null player.
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
    }
    void TearDown() override
    {
        // The world is a member and outlives this function, so the boxes go while their models'
        // world still exists.
        for (CObjectEntity* o : objects)
            delete o;
        // The widget is a local of the test that set it. The static table would otherwise keep a
        // pointer to a dead stack object.
        CTouchControls::widgets[15] = nullptr;
        // The player data belongs to the static player record, not to the ped, so it is detached
        // before the world is torn down.
        if (player)
            player->playerData = nullptr;
    }
    // Makes an entity with a box model whose bounds are relative to its position: a min.z of -0.1
    // puts the bottom 0.1 below the given point. The fixture keeps ownership, so callers must not
    // delete the result.
    CObjectEntity* Box(const CVec3& min, const CVec3& max, const CVec3& at)
    {
        const int32_t model = world.BoxModel(min, max);
        auto* o = new CObjectEntity;
        o->SetModel(model);
        o->EnsureMatrix();
        o->SetPosition(at);
        objects.push_back(o);
        return o;
    }

    TaskTestWorld world;
    std::vector<CObjectEntity*> objects;
    CPedEntity* player = nullptr;
};

TEST_F(HoldObjectTest, PutDownGroupAndDropTimeFollowTheGroundAhead)
{
    world.AddGround(0.0f);
    // The rows sample each height band without fixing its borders: the group changes somewhere
    // between 0.1 and 0.5 and again between 0.5 and 1.0. The last row shows that ground far below
    // gives the same choice as ground 1.0 below.
    struct Row {
        float pedZ;   // the ground is at 0
        int32_t group;
        float dropTime;
    } rows[] = {{0.1f, 83, 0.4333333f}, {0.5f, 82, 0.3666667f}, {1.0f, 81, 0.6f}, {3.0f, 81, 0.6f}};
    CPedEntity* ped = world.AddPed(4, false);
    for (const Row& r : rows) {
        ped->Teleport(0.0f, 0.0f, r.pedZ);
        // No entity is needed, because the choice is called directly. The last two arguments are
        // zero, so the expected group and drop time can only come from ChoosePutDownAnim.
        CTaskSimplePutDownEntity task(nullptr, nullptr, 6, 1, CTaskSimpleHoldEntity::kNoAnim, 0, 0.0f);
        task.ChoosePutDownAnim(ped);
        EXPECT_EQ(task.animGroup, r.group) << "ped at " << r.pedZ;
        EXPECT_FLOAT_EQ(task.dropTime, r.dropTime) << "ped at " << r.pedZ;
    }
}

TEST_F(HoldObjectTest, FetchTurnsALongBoxToThePedAndWalksToItsNearerSide)
{
    CPedEntity* ped = world.AddPed(4, false);
    struct Row {
        CVec3 ped;
    } rows[] = {{CVec3(3.0f, 0.0f, 0.0f)}, {CVec3(0.0f, -3.0f, 0.0f)}, {CVec3(-2.0f, 2.0f, 0.0f)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "ped at " << r.ped.x << "," << r.ped.y);
        // Each row gets a fresh box because the fetch turns the one it is given. The earlier ones
        // stay at the origin until TearDown.
        CObjectEntity* box = Box(CVec3(-1.0f, -0.25f, 0.0f), CVec3(1.0f, 0.25f, 0.5f), CVec3(0.0f, 0.0f, 0.0f));
        ped->Teleport(r.ped.x, r.ped.y, r.ped.z);
        CTaskComplexFetchObject fetch(box, 81);
        CTask* child = fetch.MakeFirstChild(ped);
        ASSERT_NE(child, nullptr);
        // The type id has to be confirmed before the static_cast below, which checks nothing
        // itself.
        ASSERT_EQ(child->GetTypeId(), 903);
        // The long side faces the ped: the walk ends 0.65 from the centre on the ped's side.
        EXPECT_FLOAT_EQ(fetch.approachOffset.x, 0.0f);
        // The box is 0.5 deep, so its half depth of 0.25 plus a gap of 0.4 gives 0.65. The offset
        // is in the box's own axes and is the same for every row, since the box has been turned.
        EXPECT_FLOAT_EQ(fetch.approachOffset.y, 0.65f);
        EXPECT_FLOAT_EQ(fetch.approachOffset.z, 1.0f);
        const CVec3 target = static_cast<CTaskComplexReachPointAndWait*>(child)->target;
        CVec3 toPed = r.ped;
        toPed.MakeUnit();
        // In world space the target lies on the line from the box to the ped. For the ped at (-2,
        // 2) the unit vector is about (-0.707, 0.707), so the walk ends near (-0.46, 0.46).
        EXPECT_NEAR(target.x, toPed.x * 0.65f, 1e-4f);
        EXPECT_NEAR(target.y, toPed.y * 0.65f, 1e-4f);
        // The hold offset also grows with the half depth: -0.2 + 0.25 = 0.05.
        EXPECT_FLOAT_EQ(fetch.holdOffset.y, -0.2f + 0.25f);
        // No parent task or manager has taken the child, so the test must delete it.
        delete child;
    }

    // A cube keeps its heading; the side is chosen by the ped's direction.
    const struct {
        CVec3 ped;
        CVec3 offset;
    } cube[] = {{CVec3(3.0f, 0.5f, 0.0f), CVec3(0.9f, 0.0f, 1.0f)},
                {CVec3(-3.0f, 0.5f, 0.0f), CVec3(-0.9f, 0.0f, 1.0f)},
                {CVec3(0.5f, -3.0f, 0.0f), CVec3(0.0f, -0.9f, 1.0f)}};
    // The larger component of the ped's direction picks the side. At (3, 0.5) that is +x, and the
    // half width of 0.5 plus the same gap of 0.4 gives 0.9.
    for (const auto& c : cube) {
        CObjectEntity* box = Box(CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.5f, 0.5f, 1.0f), CVec3(0.0f, 0.0f, 0.0f));
        ped->Teleport(c.ped.x, c.ped.y, c.ped.z);
        CTaskComplexFetchObject fetch(box, 81);
        delete fetch.MakeFirstChild(ped);
        EXPECT_NEAR(fetch.approachOffset.x, c.offset.x, 1e-5f) << c.ped.x << "," << c.ped.y;
        EXPECT_NEAR(fetch.approachOffset.y, c.offset.y, 1e-5f) << c.ped.x << "," << c.ped.y;
    }

    // A fetch whose object is gone makes no first child, and saves kind 0 and handle 0.
    CTaskComplexFetchObject none(nullptr, 81);
    EXPECT_EQ(none.MakeFirstChild(ped), nullptr);
    // The flag is static, so its value is kept and put back after the write.
    const bool sync = CSerialStream::syncFlag;
    CSerialStream::syncFlag = false;
    testkit::savestream::StartWriting();
    none.WriteSave();
    const int32_t expected[] = {310, 0, 0, 81};
    // The size is asserted first so that memcmp cannot read past the end of a shorter buffer.
    ASSERT_EQ(testkit::savestream::Bytes().size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(testkit::savestream::Bytes().data(), expected, sizeof(expected)), 0);
    testkit::savestream::StartWriting();
    CSerialStream::syncFlag = sync;
}

TEST_F(HoldObjectTest, UrgentAbortThrowsTheObjectOrSetsItDownWhenItWouldCollide)
{
    CPedEntity* ped = world.AddPed(4, false);
    ped->Teleport(0.0f, 0.0f, 1.0f);
    // The ped is moving so that the inherited velocity can be told apart from the push, and so
    // that an object set down still visibly did not inherit it.
    ped->moveSpeed = CVec3(0.1f, 0.0f, 0.0f);
    const CPlacementMatrix& m = ped->GetFullMatrix();

    // In the open: the ped's velocity plus a push forward, sideways and a little up.
    CObjectEntity* box = Box(CVec3(-0.2f, -0.2f, -0.2f), CVec3(0.2f, 0.2f, 0.2f), CVec3(0.0f, 0.5f, 30.0f));
    {
        CTaskSimpleHoldEntity hold(box, nullptr, 6, 1, CTaskSimpleHoldEntity::kNoAnim, 0, false);
        // The held flag is set by the constructor, before the first step. Collision is only
        // switched off by Perform.
        EXPECT_TRUE(box->m_flags & CTaskSimpleHoldEntity::kEntityHeld);
        hold.Perform(ped);
        EXPECT_FALSE(box->m_flags & ENTITY_FLAG_USES_COLLISION);
        EXPECT_TRUE(hold.RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
        EXPECT_EQ(hold.entity, nullptr);
        // Taking off the ped's velocity leaves the push alone, which is then measured along the
        // ped's axes. Forward and sideways are checked as ranges, upward as a fixed 0.01.
        const CVec3 push = box->moveSpeed - ped->moveSpeed;
        const float forward = CVec3::Dot(push, m.forward);
        const float side = CVec3::Dot(push, m.right);
        EXPECT_GE(forward, 0.03f);
        EXPECT_LE(forward, 0.06f);
        EXPECT_GE(side, -0.03f);
        EXPECT_LE(side, 0.03f);
        EXPECT_NEAR(CVec3::Dot(push, m.up), 0.01f, 1e-5f);
        EXPECT_TRUE(box->m_flags & ENTITY_FLAG_USES_COLLISION);
        EXPECT_EQ(box->lastToucher, ped);
    }

    // A script-locked noisy object (furniture) is set down at the ped's feet, still.
    CObjectEntity* locked = Box(CVec3(-0.2f, -0.2f, -0.1f), CVec3(0.2f, 0.2f, 0.2f), CVec3(0.0f, 10.0f, 2.0f));
    locked->objectFlags |= CObjectEntity::kScriptLocked | CObjectEntity::kRemembered;
    locked->ownerKind = OBJECT_OWNER_GAME;
    CTaskSimpleHoldEntity hold(locked, nullptr, 6, 1, CTaskSimpleHoldEntity::kNoAnim, 0, false);
    hold.Perform(ped);
    EXPECT_TRUE(hold.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_FLOAT_EQ(locked->moveSpeed.LengthSquared(), 0.0f);
    EXPECT_FLOAT_EQ(locked->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(locked->GetPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(locked->GetPosition().z, 1.0f - 1.0f + 0.1f);   // 1.0 below the ped, less the shape's bottom
    // A game-owned object set up with kRemembered keeps its owner. The game-owned row in the table
    // below, set up with 0x81 instead, turns temporary.
    EXPECT_EQ(locked->ownerKind, OBJECT_OWNER_GAME);

    // Any other script-locked object: a mission's or another script's is set down too; the rest becomes a
    // temporary object whose time is up, counted once however often it is let go.
    const struct {
        uint8_t owner;
        // True means set down at the ped's feet with owner, flags and saved word untouched. False
        // means left where it is and turned into a temporary object.
        bool settled;
    } owners[] = {{OBJECT_OWNER_MISSION, true}, {OBJECT_OWNER_OTHER_SCRIPT, true}, {OBJECT_OWNER_GAME, false},
                  {OBJECT_OWNER_TEMPORARY, false}};
    for (const auto& o : owners) {
        SCOPED_TRACE(static_cast<int>(o.owner));
        CObjectEntity* object = Box(CVec3(-0.2f, -0.2f, -0.1f), CVec3(0.2f, 0.2f, 0.2f), CVec3(0.0f, 10.0f, 2.0f));
        object->objectFlags |= CObjectEntity::kScriptLocked | 0x81u;
        object->ownerKind = o.owner;
        object->savedWord = 5000;
        const int16_t temporary = CObjectEntity::temporaryCount;
        CTaskSimpleHoldEntity held(object, nullptr, 6, 1, CTaskSimpleHoldEntity::kNoAnim, 0, false);
        held.Perform(ped);
        EXPECT_TRUE(held.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
        EXPECT_FLOAT_EQ(object->GetPosition().z, o.settled ? 0.1f : 2.0f);
        EXPECT_EQ(object->ownerKind, o.settled ? o.owner : uint8_t(OBJECT_OWNER_TEMPORARY));
        EXPECT_EQ(object->savedWord, o.settled ? 5000u : 0u);
        EXPECT_EQ(object->objectFlags & 0x81u, o.settled ? 0x81u : 0u);
        // Only the game-owned object changes kind and raises the count. One that is already
        // temporary must not be counted again.
        EXPECT_EQ(CObjectEntity::temporaryCount, temporary + (o.owner == OBJECT_OWNER_GAME ? 1 : 0));
        if (o.owner == OBJECT_OWNER_TEMPORARY)
            ++CObjectEntity::temporaryCount;   // counted when it was made, as its creator would have
    }

    // A hold destroyed while it still has its entity marks it released.
    {
        // The scope ends without an abort, so the destructor alone has to release the box.
        CTaskSimpleHoldEntity held(box, nullptr, 6, 1, CTaskSimpleHoldEntity::kNoAnim, 0, false);
        held.Perform(ped);
    }
    EXPECT_FALSE(box->m_flags & CTaskSimpleHoldEntity::kEntityHeld);
    EXPECT_TRUE(box->m_flags & CTaskSimpleHoldEntity::kEntityReleased);

    // Asked politely, a hold keeps its entity.
    CTaskSimpleHoldEntity kept(box, nullptr, 6, 1, CTaskSimpleHoldEntity::kNoAnim, 0, false);
    EXPECT_FALSE(kept.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_EQ(kept.entity, box);
}

TEST_F(HoldObjectTest, HeldEntityFollowsThePedAndTheDropWidgetOrdersAPutDown)
{
    player = world.AddPed(0, false);
    player->playerData = &CPlayerRecord::ms_players[0].playerData;
    player->Teleport(5.0f, 5.0f, 1.0f);
    // The box starts far from both ped positions, so equal positions can only come from the hold
    // moving it.
    CObjectEntity* box = Box(CVec3(-0.2f, -0.2f, -0.2f), CVec3(0.2f, 0.2f, 0.2f), CVec3(20.0f, 20.0f, 20.0f));
    const CVec3 offset(0.0f, 0.5f, 0.0f);
    CTaskSimpleHoldEntity task(box, &offset, 6, 1, CTaskSimpleHoldEntity::kNoAnim, 81, false);
    CTaskSimpleHoldEntity* hold = &task;
    // The hold must have taken its first step before AlignPed is called on its own.
    hold->Perform(player);
    // The test clump has no skeleton: the entity sits at the ped, wherever it goes.
    for (const CVec3& at : {CVec3(5.0f, 5.0f, 1.0f), CVec3(-3.0f, 2.0f, 1.5f)}) {
        player->Teleport(at.x, at.y, at.z);
        ASSERT_TRUE(hold->AlignPed(player));
        EXPECT_EQ(box->GetPosition(), player->GetPosition());
    }

    testkit::FakeTouchWidget drop;
    // The hold polls this widget in Perform, and a release counts as the player's wish to drop the
    // object.
    drop.released = 1;
    CTouchControls::widgets[15] = &drop;
    // The cooldown is static and may be left over from elsewhere, so it is cleared before the step
    // and again at the end.
    CPlayerRecord::ms_pickupCooldown = 0;
    hold->Perform(player);
    EXPECT_EQ(CPlayerRecord::ms_pickupCooldown, 2000);
    // The hold does not put the box down itself. It queues a script order on the ped's own mind,
    // and the put-down task waits inside that event.
    const CEvent* order = player->mind->eventQueue.FindByType(32);
    ASSERT_NE(order, nullptr);
    const CTask* putDown = static_cast<const CEventScriptOrder*>(order)->task;
    ASSERT_NE(putDown, nullptr);
    EXPECT_EQ(putDown->GetTypeId(), 309);
    // This matches the drop time that goes with group 81 in the first test, the group this hold
    // was made with.
    EXPECT_FLOAT_EQ(static_cast<const CTaskSimplePutDownEntity*>(putDown)->dropTime, 0.6f);
    CPlayerRecord::ms_pickupCooldown = 0;
}

}   // namespace
