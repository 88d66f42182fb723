/*
 * Checks world objects from creation to deletion: tuning, owner kinds and sweeps, the physics
 * step, contact rules, the exchange with dummies, and drawing. The fixture builds a small world
 * with pools, box models and tuning records. Each test then makes a model, creates objects from
 * it, sets their state by hand, runs one call and compares fields. Pools, model entries, the
 * camera, colour tables and hooks are shared static state, so a test that changes them puts them
 * back before it ends. Objects in the fixture's list are deleted at teardown; a test that deletes
 * one itself must first take it off that list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Core/DummyEntity.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpSkin.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/worldfx/MirrorPass.h"
#include "Code/objects/DummyObjectEntity.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/streaming/ObjectTuning.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneEngine.h"

namespace {

// Objects over the ped test world's pools, box models and grid; tuning records written as the loader does.
class ObjectEntityTest : public ::testing::Test, public PedTestWorld {
protected:
    // The counters and the door emitter's time are static and outlive a test, so each test starts
    // them from known values. The default records must be written before Tuning is called, because
    // it copies record 0.
    void SetUp() override
    {
        SetUpWorld();
        CObjectTuningStore::WriteDefaults();
        CObjectEntity::temporaryCount = 0;
        CAudioSystem::doors.lastSwingTime = 0;
    }
    void TearDown() override
    {
        // Deletes whatever is still listed, so a pointer left here after its object was deleted
        // would be deleted twice. This runs before TearDownWorld because the objects live in the
        // world's pool.
        for (CObjectEntity* o : objects) {
            CWorldGrid::RemoveEntity(o);
            delete o;
        }
        objects.clear();
        TearDownWorld();
        CObjectTuningStore::ms_count = 0;
        CObjectEntity::temporaryCount = 0;
    }

    // A tuning record like record 0 with the mass, response and break kind given; its index.
    int16_t Tuning(float mass, uint8_t response, uint8_t breakKind = 0, float uproot = 0.0f)
    {
        // Appends a record: the old count becomes the new index and the count goes up. Starting
        // from a copy of record 0 gives the fields not set below their default values. Teardown
        // sets the count back to 0, which drops the added records.
        const int32_t i = CObjectTuningStore::ms_count++;
        CObjectTuning& t = CObjectTuningStore::ms_records[i];
        t = CObjectTuningStore::ms_records[0];
        t.value1 = t.value2 = mass;
        t.byte2 = response;
        t.byte1 = breakKind;
        t.value6 = uproot;
        return static_cast<int16_t>(i);
    }
    int32_t TunedBox(const CVec3& min, const CVec3& max, int16_t tuning, const char* name = nullptr)
    {
        // Model indices of boxes start at kFirstBoxModel, so subtracting it gives the position in
        // boxModels. The tuning and name must be on the model before Make is called, since the
        // tests expect a new object to reflect them at once. A tuning of -1 is used for boxes
        // without a record of their own.
        const int32_t model = BoxModel(min, max);
        boxModels[model - kFirstBoxModel].objectTuning = tuning;
        if (name)
            boxModels[model - kFirstBoxModel].SetName(name);
        return model;
    }
    CObjectEntity* Make(int32_t model, const CVec3& at = CVec3(0.0f, 0.0f, 0.0f))
    {
        // Returns null when no object could be created, and nothing is listed then. The object is
        // positioned but not added to the world grid; a test that needs the grid adds it itself.
        CObjectEntity* o = CObjectEntity::Create(model);
        if (!o)
            return nullptr;
        o->EnsureMatrix();
        o->SetPosition(at);
        objects.push_back(o);
        return o;
    }
    // Takes the pointer off the teardown list without deleting the object, which is then the
    // caller's to delete. A pointer that isn't listed changes nothing.
    void Forget(CObjectEntity* o) { objects.erase(std::remove(objects.begin(), objects.end(), o), objects.end()); }

    std::vector<CObjectEntity*> objects;
};

// A model without its own tuning falls back to record 0, whose mass of 99999 makes the object
// fixed and free of gravity. The table then varies mass and response one at a time around that.
TEST_F(ObjectEntityTest, TuningSetsMassAndHowTheObjectMoves)
{
    const CVec3 lo(-0.5f, -0.5f, 0.0f), hi(0.5f, 0.5f, 1.0f);
    CObjectEntity* untuned = Make(BoxModel(lo, hi));
    EXPECT_EQ(untuned->tuning, &CObjectTuningStore::ms_records[0]);
    EXPECT_EQ(untuned->m_mass, 99999.0f);
    EXPECT_TRUE(untuned->HasPhys(PHYS_FIXED | PHYS_COLLIDES_AS_FIXED));
    EXPECT_FALSE(untuned->HasPhys(PHYS_AFFECTED_BY_GRAVITY));
    EXPECT_TRUE(untuned->HasPhys(PHYS_IMMUNE_TO_EXPLOSIONS));
    EXPECT_EQ(untuned->ownerKind, OBJECT_OWNER_GAME);
    EXPECT_EQ(untuned->objectFlags, CObjectEntity::kConstructed);
    EXPECT_EQ(untuned->health, 1000.0f);
    EXPECT_EQ(untuned->m_area, 13);

    struct Case {
        // All bits of physSet and objectSet must be present and all bits of physClear absent. A
        // mask of 0 therefore demands nothing.
        float mass;
        uint8_t response;
        uint32_t physSet, physClear, objectSet;
    };
    // The first two rows sit on both sides of the mass limit: 99998 still gives a fixed object,
    // 99997 one that falls. The rest keep the mass at 50 so that the differences come from the
    // response: 6 and 7 both turn about the vertical axis, but 7 also starts fixed and is marked
    // as a locking hinge.
    for (const Case& c : std::vector<Case>{
             {99998.0f, 0, PHYS_FIXED | PHYS_COLLIDES_AS_FIXED, PHYS_AFFECTED_BY_GRAVITY, 0},
             {99997.0f, 0, PHYS_AFFECTED_BY_GRAVITY, PHYS_FIXED, 0},
             {50.0f, 6, PHYS_VERTICAL_AXIS_ONLY, PHYS_FIXED, 0},
             {50.0f, 7, PHYS_VERTICAL_AXIS_ONLY | PHYS_FIXED | PHYS_COLLIDES_AS_FIXED, 0, CObjectEntity::kLockingHinge},
             {50.0f, 8, PHYS_PIVOTED, 0, 0},
             {50.0f, 9, PHYS_NO_VERTICAL_IMPULSE, PHYS_AFFECTED_BY_GRAVITY, 0},
         }) {
        CObjectEntity* o = Make(TunedBox(lo, hi, Tuning(c.mass, c.response)));
        ASSERT_NE(o, nullptr);
        // Comparing with the whole mask, not just with nonzero, makes the check fail if one of
        // several expected bits is missing.
        EXPECT_EQ(o->m_physicalFlags & c.physSet, c.physSet) << c.mass << " " << int(c.response);
        EXPECT_EQ(o->m_physicalFlags & c.physClear, 0u) << c.mass << " " << int(c.response);
        EXPECT_EQ(o->objectFlags & c.objectSet, c.objectSet) << int(c.response);
        EXPECT_EQ(o->m_mass, c.mass);
        if (c.response == 8) {
            EXPECT_FLOAT_EQ(o->m_centreOfMass.z, 0.0f);   // 0.8 x a minimum z of 0
        }
    }

    CObjectEntity* buoy = Make(TunedBox(lo, hi, Tuning(30.0f, 0), "bouy"));
    EXPECT_TRUE(buoy->HasPhys(PHYS_TOUCHING_WATER));
    // Lamps by name; a movable one carries its centre of mass at a fifth of its height.
    CObjectEntity* fixedLamp = Make(TunedBox(lo, hi, -1, "lamppost1"));
    EXPECT_TRUE(fixedLamp->objectFlags & CObjectEntity::kLamp);
    EXPECT_EQ(fixedLamp->m_centreOfMass.z, 0.0f);
    // The box starts at z = 1 rather than 0 so that the base counts: a fifth of the height above
    // the minimum gives 2.0, while a fifth of the top alone would give 1.2.
    const int32_t special = TunedBox(CVec3(-0.2f, -0.2f, 1.0f), CVec3(0.2f, 0.2f, 6.0f), Tuning(200.0f, 0));
    boxModels[special - kFirstBoxModel].flags |= 0x1000;   // special kind 0x1000
    CObjectEntity* lamp = Make(special);
    EXPECT_TRUE(lamp->objectFlags & CObjectEntity::kLamp);
    EXPECT_FLOAT_EQ(lamp->m_centreOfMass.z, 2.0f);   // 1 + 5 x 0.2
}

TEST_F(ObjectEntityTest, TemporaryCountOwnershipAndSweeps)
{
    const int32_t model = BoxModel(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 0.4f));
    // Of the kinds 0 to 6, the loop expects 0, 1 and 3 to be removable and 2, 4, 5 and 6 not to
    // be.
    for (uint8_t kind = 0; kind <= 6; ++kind) {
        CObjectEntity* o = Make(model);
        o->ownerKind = kind;
        EXPECT_EQ(o->CanBeRemoved(), kind != 2 && kind != 4 && kind != 5 && kind != 6) << int(kind);
    }
    // These objects were never put in the grid, so a plain delete is enough. The list is cleared
    // straight after, or teardown would delete them again.
    for (CObjectEntity* o : objects)
        delete o;
    objects.clear();

    // Dying temporary objects give their place back, never below 0.
    CObjectEntity* a = Make(model);
    a->ownerKind = OBJECT_OWNER_TEMPORARY;
    // The count is set to 1 although two temporary objects exist. The first delete takes it to 0,
    // and the second would take it to -1 if nothing held it there.
    CObjectEntity::temporaryCount = 1;
    CObjectEntity* b = Make(model);
    b->ownerKind = OBJECT_OWNER_TEMPORARY;
    Forget(a);
    Forget(b);
    delete a;
    EXPECT_EQ(CObjectEntity::temporaryCount, 0);
    delete b;
    EXPECT_EQ(CObjectEntity::temporaryCount, 0);
    // 150 temporary objects use up the budget. The count is set directly, so no objects have to be
    // made, and must go back to 0 afterwards.
    CObjectEntity::temporaryCount = 150;
    EXPECT_FALSE(CObjectEntity::TemporaryBudgetLeft());
    CObjectEntity::temporaryCount = 0;

    // The sphere sweep takes temporary objects strictly inside; the others stay.
    struct Placed {
        CVec3 at;
        uint8_t kind;
        bool removed;
    };
    // The sweep below uses a radius of 2 about the origin. Kind 3 at distance 1 goes and at
    // distance 2 stays, so the comparison is strict. Kinds 2 and 1 lie well inside and stay
    // because of their owner, not their distance.
    const std::vector<Placed> placed = {{{1.0f, 0.0f, 0.0f}, 3, true},
                                        {{2.0f, 0.0f, 0.0f}, 3, false},   // exactly on the radius
                                        {{0.5f, 0.0f, 0.0f}, 2, false},
                                        {{0.0f, 0.0f, 0.0f}, 1, false}};
    // Keeps the addresses as plain pointers so that a slot can still be looked up in the pool
    // after its object is gone. They serve to compute an index and are not read through, except
    // the last one, whose object survives every sweep.
    std::vector<void*> slots;
    for (const Placed& p : placed) {
        CObjectEntity* o = Make(model, p.at);
        o->ownerKind = p.kind;
        CWorldGrid::AddEntity(o);
        slots.push_back(o);
    }
    CObjectEntity::RemoveTemporaryInSphere(0.0f, 0.0f, 0.0f, 2.0f);
    const CEntityPool* pool = CEntityPools::ms_objectPool;
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(pool->IsInUse(pool->IndexOf(slots[i])), !placed[i].removed) << i;
    // The list's first entry now points at a deleted object and must go before teardown walks the
    // list.
    objects.erase(objects.begin());   // the removed one
    // Each sweep takes its own kind: this one the object of kind 2, the next one the temporary
    // object that the sphere left on its edge. The object of kind 1 outlives both.
    CObjectEntity::RemoveAllScriptOwned();
    EXPECT_FALSE(pool->IsInUse(pool->IndexOf(slots[2])));
    CObjectEntity::RemoveAllTemporary();
    EXPECT_FALSE(pool->IsInUse(pool->IndexOf(slots[1])));
    EXPECT_TRUE(pool->IsInUse(pool->IndexOf(slots[3])));
    // Three of the four objects have been deleted by the sweeps, so the list is rebuilt with the
    // one still alive.
    objects = {static_cast<CObjectEntity*>(slots[3])};
}

// A handle carries the slot index above its low 8 bits, so (200 << 8) | 5 asks for slot 200. A
// live slot is refused whatever the low byte says, as are an index past the end and a negative
// handle.
TEST_F(ObjectEntityTest, NewAtHandleRefusesSlotsOutsideThePoolOrLive)
{
    CObjectEntity* live = Make(BoxModel(CVec3(0, 0, 0), CVec3(1, 1, 1)));
    const int32_t liveSlot = CEntityPools::ms_objectPool->IndexOf(live);
    EXPECT_EQ(CObjectEntity::NewAtHandle((liveSlot << 8) | 3), nullptr);
    EXPECT_EQ(CObjectEntity::NewAtHandle(350 << 8), nullptr);
    EXPECT_EQ(CObjectEntity::NewAtHandle(-1), nullptr);
    void* slot = CObjectEntity::NewAtHandle((200 << 8) | 5);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(CEntityPools::ms_objectPool->IndexOf(slot), 200);
    EXPECT_TRUE(CEntityPools::ms_objectPool->IsInUse(200));
    // NewAtHandle hands out bare memory in which no object was constructed. The slot is therefore
    // released through the pool, as a delete would run a destructor on it.
    CEntityPools::ms_objectPool->Release(slot);
}

// The height must lie strictly between 0.75 and 1.25: 0.76 and 1.24 pass and both limits fail.
// Owner kind 2 fails at a height that suits kind 1.
TEST_F(ObjectEntityTest, LowUprightObstaclesFollowTheirTable)
{
    struct Case {
        float height;
        uint8_t owner;
        float tilt;   // radians about x
        bool expected;
    };
    for (const Case& c : std::vector<Case>{{0.75f, 1, 0.0f, false},
                                           {0.76f, 1, 0.0f, true},
                                           {1.24f, 1, 0.0f, true},
                                           {1.25f, 1, 0.0f, false},
                                           {1.0f, 2, 0.0f, false},
                                           {1.0f, 1, std::acos(0.9f) + 0.01f, false}}) {
        CObjectEntity* o = Make(BoxModel(CVec3(-0.3f, -0.3f, 0.0f), CVec3(0.3f, 0.3f, c.height)));
        o->ownerKind = c.owner;
        // After a rotation about x the up axis has z = cos(tilt). The last row tilts by slightly
        // more than acos(0.9), so up.z falls just under 0.9 and the object no longer counts as
        // upright.
        o->GetFullMatrix().MakeRotationX(c.tilt);
        EXPECT_EQ(o->IsLowUprightObstacle(), c.expected) << c.height << " " << int(c.owner) << " " << c.tilt;
    }
    // At a height of 3 this box is far outside the range above, so it passes by its name and not
    // by its size.
    CObjectEntity* hydrant = Make(TunedBox(CVec3(0, 0, 0), CVec3(1, 1, 3), -1, "fire_hydrant"));
    EXPECT_TRUE(hydrant->IsLowUprightObstacle());
}

// ---- Physics step ----

TEST_F(ObjectEntityTest, AQuietObjectRestsOnItsEleventhStepUnlessItNeverRests)
{
    for (bool neverRests : {false, true}) {
        CObjectEntity* o = Make(TunedBox(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 0.4f), Tuning(10.0f, 0)));
        o->SetAtRest(false);
        // With gravity on, each step would add downward speed and the object would not stay quiet.
        o->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
        if (neverRests)
            o->m_physicalFlags |= PHYS_ATTACHED_OBJECT;
        o->moveSpeed = CVec3(0.001f, 0.0f, 0.0f);   // below 1 x 0.003 once averaged
        // The counter rises by one on each quiet step, from 1 to 10, while the object stays awake.
        // Only the step after that may put it to rest, so one step more or less in the rule fails
        // here or just below.
        for (int32_t stepNo = 1; stepNo <= 10; ++stepNo) {
            o->ControlStep();
            ASSERT_FALSE(o->HasFlag(ENTITY_FLAG_AT_REST)) << stepNo;
            EXPECT_EQ(o->m_counterByte, stepNo);
        }
        o->ControlStep();
        EXPECT_EQ(o->HasFlag(ENTITY_FLAG_AT_REST), !neverRests);
        if (!neverRests) {
            // Coming to rest leaves the counter at 10 and clears the small speed, so nothing is
            // left over to move the object when it is woken.
            EXPECT_EQ(o->m_counterByte, 10);
            EXPECT_EQ(o->moveSpeed.LengthSquared(), 0.0f);
        }
    }
}

TEST_F(ObjectEntityTest, ALockingDoorLocksAtItsRestHeadingWhileAPlainDoorOnlyRests)
{
    for (uint8_t response : {6, 7}) {
        // A time other than 0 is needed, since 0 is what lastSwingTime is reset to and the check
        // below tells the two apart.
        CFrameClock::gameTimeMs = 10000;
        CObjectEntity* door = Make(TunedBox(CVec3(0.0f, -0.05f, 0.0f), CVec3(1.0f, 0.05f, 2.0f), Tuning(40.0f, response)));
        // The door with response 7 starts out fixed. Clearing the flags unlocks it, so that both
        // doors start this test free to swing.
        door->m_physicalFlags &= ~(PHYS_FIXED | PHYS_COLLIDES_AS_FIXED);
        // This has to come before the door is turned: the heading at this moment becomes the one
        // the door springs back to and locks at.
        door->SetAtRest(false);   // records the rest heading 0
        ASSERT_EQ(door->restHeading, 0.0f);
        // Pushed open past 30 degrees, then swinging back.
        door->GetFullMatrix().SetHeadingRotation(0.6f);
        // 0.6 radians is about 34 degrees, past the 30 at which the door counts as swung open. The
        // turn speed was 0 before, so a negative value comes from the spring pulling towards
        // heading 0.
        door->ControlStep();
        EXPECT_TRUE(door->objectFlags & CObjectEntity::kSwungOpen);
        EXPECT_LT(door->turnSpeed.z, 0.0f);   // the spring pulls it back
        // A locking door's swing reaches the audio's door emitter, which notes the time of its swing sound.
        EXPECT_EQ(CAudioSystem::doors.lastSwingTime == 10000, response == 7);
        // Puts the door almost shut and without spin, so that the next step can settle it. 0.005
        // radians is close enough to the rest heading to lock, yet far enough to show whether the
        // heading was corrected.
        door->turnSpeed.z = 0.0f;
        door->GetFullMatrix().SetHeadingRotation(0.005f);
        door->ControlStep();
        EXPECT_TRUE(door->HasFlag(ENTITY_FLAG_AT_REST)) << int(response);
        if (response == 7) {
            // Locking undoes what was cleared above: the door is fixed again, its open mark is
            // gone and its heading is set to exactly 0. The plain door below rests where it
            // stopped, at 0.005, and stays free to be pushed.
            EXPECT_TRUE(door->HasPhys(PHYS_FIXED | PHYS_COLLIDES_AS_FIXED));
            EXPECT_FALSE(door->objectFlags & CObjectEntity::kSwungOpen);
            EXPECT_FLOAT_EQ(door->GetHeading(), 0.0f);
        } else {
            EXPECT_FALSE(door->HasPhys(PHYS_FIXED));
            EXPECT_NEAR(door->GetHeading(), 0.005f, 1e-6f);
        }
        CAudioSystem::doors.lastSwingTime = 0;
    }
}

TEST_F(ObjectEntityTest, AnObjectCarriedOnADumperIsAttachedToIt)
{
    const int32_t vehicleModel = 530;
    // The vehicle model entry borrows a box from the fixture, so it has to be set back to null
    // before that box goes away.
    CModelDefStore::ms_models[vehicleModel] = &boxModels[BoxModel(CVec3(-1, -2, 0), CVec3(1, 2, 1)) - kFirstBoxModel];
    CVehicleEntity* truck = Vehicle(vehicleModel, CVec3(0.0f, 0.0f, 0.0f));
    struct Case {
        float normalZ;
        CVec3 speed;
        bool attached;
    };
    // The first row meets every condition: a contact normal pointing up and a crate standing
    // still. Each other row breaks one of them, with a normal of 0.2 or a speed of 0.02, and
    // either is enough to prevent attaching.
    for (const Case& c : std::vector<Case>{{1.0f, {0.0f, 0.0f, 0.0f}, true},
                                           {0.2f, {0.0f, 0.0f, 0.0f}, false},
                                           {1.0f, {0.02f, 0.0f, 0.0f}, false}}) {
        CObjectEntity* crate = Make(TunedBox(CVec3(-0.3f, -0.3f, 0.0f), CVec3(0.3f, 0.3f, 0.6f), Tuning(20.0f, 0)),
                                    CVec3(0.0f, 0.0f, 1.0f));
        crate->SetAtRest(false);
        crate->moveSpeed = c.speed;
        // Sets by hand what a collision would have left on the crate: an impulse, the entity hit,
        // the normal and the surface mark. ControlStep then decides from these fields alone,
        // without any collision being run.
        crate->m_damageImpulse = 3.0f;
        crate->m_damageEntity = truck;
        crate->m_damageNormal = CVec3(0.0f, 0.0f, c.normalZ);
        crate->objectFlags |= CObjectEntity::kHitSurface65;
        crate->ControlStep();
        EXPECT_EQ(crate->attachedTo == truck, c.attached) << c.normalZ << " " << c.speed.x;
        // The surface mark is used up by the step whether or not the crate was attached, so one
        // contact cannot count again in a later step.
        EXPECT_FALSE(crate->objectFlags & CObjectEntity::kHitSurface65);
        if (c.attached) {
            EXPECT_FLOAT_EQ(crate->m_elasticity, 0.2f);
        }
        crate->m_damageEntity = nullptr;
    }
    CModelDefStore::ms_models[vehicleModel] = nullptr;
}

// The remote-controlled bomb's drag keeps 1 - 0.2 x speed squared of its speed per unit step; from a squared speed of
// 5 it stops.
TEST_F(ObjectEntityTest, TheRemoteBombsDragFollowsItsSpeed)
{
    const int32_t model = TunedBox(CVec3(-0.2f, -0.2f, 0), CVec3(0.2f, 0.2f, 0.2f), Tuning(10.0f, 0), "rcbomb");
    struct Case {
        float speed, kept;
    };
    // Speed 2 keeps 1 - 0.2 x 4 = 0.2 and speed 1 keeps 0.8. The square root of 5 gives exactly
    // the point where nothing is kept. Speed 3 would give 1 - 0.2 x 9 = -0.8 and throw the bomb
    // backwards, so the factor has to stop at 0.
    for (const Case& c : std::vector<Case>{{2.0f, 0.2f}, {1.0f, 0.8f}, {std::sqrt(5.0f), 0.0f}, {3.0f, 0.0f}}) {
        CObjectEntity* bomb = Make(model);
        bomb->m_flags |= 0x40000;   // frozen: only the object's own steps run
        bomb->moveSpeed = CVec3(c.speed, 0.0f, 0.0f);
        bomb->ControlStep();
        EXPECT_NEAR(bomb->moveSpeed.x, c.speed * c.kept, 1e-5f) << c.speed;
        EXPECT_TRUE(std::isfinite(bomb->moveSpeed.x));
    }
}

// The steps share one crate and one car, and what a contact leaves behind, above all
// ignoredEntity, affects the next. The order of the calls and the resets between them are part of
// the test.
TEST_F(ObjectEntityTest, ClassifyContactFollowsItsRules)
{
    const int32_t carModel = 400, skipModel = 375;
    const int32_t carBox = BoxModel(CVec3(-1, -2, 0), CVec3(1, 2, 1.5f));
    // Both model indices share one box, so the two vehicles differ in index and place but not in
    // shape.
    CModelDefStore::ms_models[carModel] = &boxModels[carBox - kFirstBoxModel];
    CModelDefStore::ms_models[skipModel] = &boxModels[carBox - kFirstBoxModel];
    CVehicleEntity* car = Vehicle(carModel, CVec3(0.0f, 0.0f, 0.5f));
    CVehicleEntity* special = Vehicle(skipModel, CVec3(10.0f, 0.0f, 0.5f));
    CPedEntity* ped = Ped(4, CVec3(0.0f, 5.0f, 0.0f));

    struct Out {
        // Fresh zeros for every call, so a result seen afterwards was written by that call and not
        // by an earlier one.
        uint8_t skip = 0, noResponse = 0, asStatic = 0, soft = 0;
    };
    const auto classify = [](CObjectEntity* o, CWorldEntity* other, int32_t reversed) {
        Out out;
        o->ClassifyContact(other, reversed, &out.skip, &out.noResponse, &out.asStatic, &out.soft);
        return out;
    };

    // A small moving crate below the car's position is driven over: the car becomes its ignored entity.
    CObjectEntity* crate = Make(TunedBox(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 0.3f), Tuning(5.0f, 0)),
                                CVec3(0.0f, 0.0f, 0.0f));
    crate->SetAtRest(false);
    Out out = classify(crate, car, 0);
    EXPECT_EQ(out.noResponse, 1);
    EXPECT_EQ(crate->ignoredEntity, car);
    // Once ignored, every contact with it is without response.
    out = classify(crate, car, 1);
    EXPECT_EQ(out.noResponse, 1);
    EXPECT_EQ(out.soft, 0);
    // Without this reset the car would go on being let through, and the resting case below would
    // show nothing.
    crate->ignoredEntity = nullptr;
    // A vehicle of models 374-381 is skipped.
    out = classify(crate, special, 0);
    EXPECT_EQ(out.skip, 1);
    // A resting crate is not driven over; reversed contacts are soft.
    crate->SetAtRest(true);
    // The same crate and car as at the start, but the crate is at rest. It is met as an ordinary
    // obstacle and does not remember the car.
    out = classify(crate, car, 1);
    EXPECT_EQ(out.noResponse, 0);
    EXPECT_EQ(out.soft, 1);
    EXPECT_EQ(crate->ignoredEntity, nullptr);

    // A bent lamp lets vehicles and peds through.
    CObjectEntity* lamp = Make(TunedBox(CVec3(-0.1f, -0.1f, 0.0f), CVec3(0.1f, 0.1f, 4.0f), Tuning(100.0f, 0), "lamppost2"),
                               CVec3(0.0f, 0.0f, 0.0f));
    // cos 1 is about 0.54, so the lamp leans well past the limit of 0.66.
    lamp->GetFullMatrix().MakeRotationX(1.0f);   // up.z = cos 1 < 0.66
    // The ped passes through but is not remembered, while the car below becomes the lamp's ignored
    // entity. The ped goes first because a remembered car would hide this difference.
    out = classify(lamp, ped, 0);
    EXPECT_EQ(out.noResponse, 1);
    EXPECT_EQ(lamp->ignoredEntity, nullptr);
    out = classify(lamp, car, 0);
    EXPECT_EQ(out.noResponse, 1);
    EXPECT_EQ(lamp->ignoredEntity, car);

    // Hinged and pivoting objects skip reversed contacts.
    CObjectEntity* door = Make(TunedBox(CVec3(0, -0.05f, 0), CVec3(1, 0.05f, 2), Tuning(40.0f, 6)));
    out = classify(door, ped, 1);
    EXPECT_EQ(out.skip, 1);
    // A heavy object that can be knocked loose is met as static.
    CObjectEntity* post = Make(TunedBox(CVec3(-0.1f, -0.1f, 0), CVec3(0.1f, 0.1f, 1), Tuning(100.0f, 0, 0, 50.0f)));
    // Clearing the fixed flags makes sure that the post is treated as static because of its mass
    // and uproot value, not because it is fixed anyway.
    post->m_physicalFlags &= ~(PHYS_FIXED | PHYS_COLLIDES_AS_FIXED);
    CObjectEntity* ball = Make(TunedBox(CVec3(-0.1f, -0.1f, 0), CVec3(0.1f, 0.1f, 0.2f), Tuning(5.0f, 0)));
    out = classify(ball, post, 0);
    EXPECT_EQ(out.asStatic, 1);
    // The entries point into the fixture's box models and must not stay in the shared store after
    // the test.
    CModelDefStore::ms_models[carModel] = nullptr;
    CModelDefStore::ms_models[skipModel] = nullptr;
}

TEST_F(ObjectEntityTest, CollisionSubstepsByKindSpeedAndSize)
{
    // With a time step of 1 a speed equals the distance covered in the step, so the rows can be
    // worked out directly.
    CFrameClock::timeStep = 1.0f;
    struct Case {
        const char* what;
        uint8_t response;
        uint8_t owner;
        uint32_t objectFlags;
        CVec3 min, max;
        CVec3 move;
        float turnZ;
        int32_t expected;
    };
    const CVec3 cubeMin(-0.5f, -0.5f, -0.5f), cubeMax(0.5f, 0.5f, 0.5f);
    // A plain object is cut into pieces of 0.3: a move of 1.0 gives 3.33, rounded up to 4, and one
    // of 100 would give 334 but is capped at 255. The thin rule divides by half the smallest size
    // instead: the remembered temporary cube gives 2.0 / 0.5 = 4. A flat box has half size 0,
    // where a division has no usable result: it gets 255 if it moves and 1 if not. The hinged edge
    // covers 2.5 x 0.1 = 0.25.
    for (const Case& c : std::vector<Case>{
             {"slow", 0, 1, 0, cubeMin, cubeMax, {0.2f, 0, 0}, 0.0f, 1},
             {"fast: ceil(1 / 0.3)", 0, 1, 0, cubeMin, cubeMax, {1.0f, 0, 0}, 0.0f, 4},
             {"very fast: capped", 0, 1, 0, cubeMin, cubeMax, {100.0f, 0, 0}, 0.0f, 255},
             {"temporary, however fast", 0, 3, 0, cubeMin, cubeMax, {100.0f, 0, 0}, 0.0f, 1},
             {"temporary remembered: thin rule", 0, 3, 0x2000, cubeMin, cubeMax, {2.0f, 0, 0}, 0.0f, 4},
             {"thin: ceil(0.5 / 0.05)", 2, 1, 0, CVec3(-1, -1, -0.05f), CVec3(1, 1, 0.05f), {0.5f, 0, 0}, 0.0f, 10},
             {"thin and slow", 4, 1, 0, CVec3(-1, -1, -0.05f), CVec3(1, 1, 0.05f), {0.04f, 0, 0}, 0.0f, 1},
             {"flat box moving", 2, 1, 0, CVec3(-1, -1, 0), CVec3(1, 1, 0), {0.01f, 0, 0}, 0.0f, 255},
             {"flat box still", 2, 1, 0, CVec3(-1, -1, 0), CVec3(1, 1, 0), {0, 0, 0}, 0.0f, 1},
             {"hinged: ceil(0.25 / 0.1)", 6, 1, 0, CVec3(0, -0.05f, 0), CVec3(2.5f, 0.05f, 2), {0, 0, 0}, 0.1f, 3},
         }) {
        CObjectEntity* o = Make(TunedBox(c.min, c.max, Tuning(20.0f, c.response)));
        o->ownerKind = c.owner;
        // Flags are added to those the object already has, so the marks set at its creation still
        // take part in the result.
        o->objectFlags |= c.objectFlags;
        o->moveSpeed = c.move;
        o->turnSpeed = CVec3(0.0f, 0.0f, c.turnZ);
        EXPECT_EQ(o->CountCollisionSubsteps(nullptr, nullptr), c.expected) << c.what;
    }
}

// ---- Dummies ----

TEST_F(ObjectEntityTest, DummyRoundTripWithoutARenderObjectKeepsTheDamageOnlyWhenItsFileIsLoaded)
{
    CPlacementFiles::Init();
    const int32_t slot = CPlacementFiles::AddSlot("test");
    // The slot index has to be above 0 and is narrowed to 8 bits when it is stored in the dummy.
    ASSERT_GT(slot, 0);
    const int32_t model = TunedBox(CVec3(-0.1f, -0.1f, 0), CVec3(0.1f, 0.1f, 3), Tuning(100.0f, 0));
    // Both passes run the same round trip; the only difference is the loaded mark of the placement
    // file.
    for (bool loaded : {true, false}) {
        CPlacementFiles::GetSlot(slot)->loaded = loaded ? 1 : 0;
        CDummyEntity* dummy = new CDummyObjectEntity;
        ASSERT_NE(dummy, nullptr);
        dummy->SetModelIndexOnly(model);
        dummy->SetPosition(CVec3(3.0f, 4.0f, 0.0f));
        dummy->m_placementSlot = static_cast<uint8_t>(slot);
        dummy->m_area = 2;
        CObjectEntity* object = CDummyObjectEntity::ConvertToObject(dummy);
        ASSERT_NE(object, nullptr);
        objects.push_back(object);
        EXPECT_EQ(object->GetPosition(), CVec3(3.0f, 4.0f, 0.0f));
        EXPECT_EQ(object->m_placementSlot, slot);
        EXPECT_EQ(object->m_area, 2);
        EXPECT_EQ(object->ownerKind, OBJECT_OWNER_GAME);
        // The dummy neither collides nor shows while the object stands in its place, or the two
        // would overlap.
        EXPECT_FALSE(dummy->HasFlag(ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE));

        // Knocked over and broken: the dummy takes that back only from a loaded file.
        object->m_flags = (object->m_flags | ENTITY_FLAG_DAMAGED) & ~(ENTITY_FLAG_VISIBLE | ENTITY_FLAG_USES_COLLISION);
        CDummyObjectEntity::TakeBackFromObject(dummy, object);
        // With the file loaded the dummy copies the object's state: damaged, unseen and without
        // collision. Otherwise it comes back whole, which also means that the flags cleared by the
        // conversion have been raised again.
        EXPECT_EQ(dummy->HasFlag(ENTITY_FLAG_DAMAGED), loaded);
        EXPECT_EQ(dummy->HasFlag(ENTITY_FLAG_VISIBLE), !loaded);
        EXPECT_EQ(dummy->HasFlag(ENTITY_FLAG_USES_COLLISION), !loaded);
        // Taking the state back does not delete the object, so the test does it, after removing it
        // from the teardown list.
        Forget(object);
        delete object;
        delete dummy;
    }
    CPlacementFiles::Shutdown();
}

// The one render object moves to the object with the dummy's placement in its frame and comes back; the model's
// reference count ends where it started.
TEST_F(ObjectEntityTest, TheDummysRenderObjectGoesToTheObjectAndBack)
{
    testkit::SceneEngineScope engine{true};
    ASSERT_TRUE(engine.Ok());
    const int32_t model = TunedBox(CVec3(-0.1f, -0.1f, 0), CVec3(0.1f, 0.1f, 3), Tuning(100.0f, 0));
    CModelDef& def = boxModels[model - kFirstBoxModel];
    CDummyEntity* dummy = new CDummyObjectEntity;
    dummy->SetModelIndexOnly(model);
    dummy->SetPosition(CVec3(5.0f, 6.0f, 1.0f));
    SgAtomic* atomic = SgAtomicCreate();
    SgAtomicSetFrame(atomic, SgFrameCreate());
    dummy->AttachDrawable(reinterpret_cast<SgObject*>(atomic), true);
    // Read after attaching, so the count already includes the reference held for the drawable.
    // Handing that drawable over must leave the number as it is: one more would leak the model and
    // one less could free it too early.
    const uint16_t refs = def.refCount;

    CObjectEntity* object = CDummyObjectEntity::ConvertToObject(dummy);
    ASSERT_NE(object, nullptr);
    objects.push_back(object);
    // The same pointer shows that the render object was moved and not copied. The dummy has to
    // give it up, or both would destroy it.
    EXPECT_EQ(object->m_renderObject, reinterpret_cast<SgObject*>(atomic));
    EXPECT_EQ(dummy->m_renderObject, nullptr);
    EXPECT_EQ(def.refCount, refs);
    // The frame was new and had not been placed by the test, so these values can only have been
    // written during the conversion.
    const SgMatrix* frame = SgFrameGetMatrix(SgAtomicGetFrame(atomic));
    EXPECT_EQ(frame->pos.x, 5.0f);
    EXPECT_EQ(frame->pos.y, 6.0f);
    EXPECT_EQ(frame->pos.z, 1.0f);

    object->PlaceAt(7.0f, 6.0f, 1.0f);   // the object moves; the dummy's frame goes back to the placement
    CDummyObjectEntity::TakeBackFromObject(dummy, object);
    EXPECT_EQ(dummy->m_renderObject, reinterpret_cast<SgObject*>(atomic));
    EXPECT_EQ(object->m_renderObject, nullptr);
    EXPECT_EQ(def.refCount, refs);
    EXPECT_EQ(SgFrameGetMatrix(SgAtomicGetFrame(atomic))->pos.x, 5.0f);
    Forget(object);
    delete object;
    // The dummy owns the atomic again, so it is destroyed through the dummy, while the scene
    // engine is still running.
    dummy->DestroyDrawable();
    delete dummy;
}

TEST_F(ObjectEntityTest, AFullPoolEvictsAtMostFiveUnseenTemporaryObjects)
{
    const int32_t model = BoxModel(CVec3(-0.1f, -0.1f, 0), CVec3(0.1f, 0.1f, 0.2f));
    CEntityPool* pool = CEntityPools::ms_objectPool;
    // Six temporary objects in the last slots, the rest of the pool taken by game objects.
    std::vector<CObjectEntity*> all;
    // Fills the pool until Create returns null. These objects are not put on the teardown list,
    // because the conversion deletes some of them on its own; the test clears the pool itself at
    // the end.
    while (CObjectEntity* o = CObjectEntity::Create(model))
        all.push_back(o);
    ASSERT_EQ(static_cast<int32_t>(all.size()), pool->m_count);
    for (size_t i = all.size() - 6; i < all.size(); ++i)
        all[i]->ownerKind = OBJECT_OWNER_TEMPORARY;
    CDummyEntity* dummy = new CDummyObjectEntity;
    dummy->SetModelIndexOnly(model);
    // The pool is full, so the conversion must first free slots. Of the six temporary objects five
    // go, and the new object takes one of the freed slots.
    CObjectEntity* object = CDummyObjectEntity::ConvertToObject(dummy);
    ASSERT_NE(object, nullptr);
    // The five highest temporary slots went; the lowest temporary one stays.
    int32_t temporaryLeft = 0;
    for (int32_t i = 0; i < pool->m_count; ++i)
        if (pool->IsInUse(i) && static_cast<CObjectEntity*>(pool->Slot(i))->ownerKind == OBJECT_OWNER_TEMPORARY)
            ++temporaryLeft;
    // Six minus the five evicted. The new object is owned by the game, so it is not counted even
    // if it sits in a slot that held a temporary one.
    EXPECT_EQ(temporaryLeft, 1);
    EXPECT_TRUE(pool->IsInUse(pool->IndexOf(all[all.size() - 6])));
    delete object;
    // With no temporary object to evict, the dummy stays as it is.
    std::vector<CObjectEntity*> refill;
    while (CObjectEntity* o = CObjectEntity::Create(model))
        refill.push_back(o);
    // Turns the last temporary object into a game object once the pool is full again, so that
    // there is nothing left to evict. Its pointer is still good, as it is the one that survived.
    all[all.size() - 6]->ownerKind = OBJECT_OWNER_GAME;
    // The first conversion cleared these flags. Raising them again makes it visible whether a
    // failed conversion touches the dummy.
    dummy->m_flags |= ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE;
    EXPECT_EQ(CDummyObjectEntity::ConvertToObject(dummy), nullptr);
    EXPECT_TRUE(dummy->HasFlag(ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE));
    // Walks the pool and not the vectors, because some of the pointers in those belong to objects
    // already evicted.
    for (int32_t i = 0; i < pool->m_count; ++i)
        if (pool->IsInUse(i))
            delete static_cast<CObjectEntity*>(pool->Slot(i));
    CObjectEntity::temporaryCount = 0;
    delete dummy;
}

// The full-pool case again with a camera: a temporary object drawn in view is passed over and one further down the
// pool goes instead.
TEST_F(ObjectEntityTest, EvictionPassesOverATemporaryObjectDrawnInView)
{
    testkit::SceneEngineScope engine{true};
    ASSERT_TRUE(engine.Ok());
    // The camera and view settings are static, so they are saved here and put back at the end for
    // later tests.
    const CPlacementMatrix savedCamera = CGameCamera::cameraMatrix;
    const float savedView[3] = {currentFieldOfView, viewNearClip, viewFarClip};
    CGameCamera::cameraMatrix.forward = CVec3(0, 1, 0);
    CGameCamera::cameraMatrix.up = CVec3(0, 0, 1);
    // The camera looks along +y with z up, so the cross product gives (-1, 0, 0) for right.
    CGameCamera::cameraMatrix.right = CVec3::Cross(CGameCamera::cameraMatrix.up, CGameCamera::cameraMatrix.forward);
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
    currentFieldOfView = 90.0f;
    viewNearClip = 1.0f;
    viewFarClip = 100.0f;
    // The view volume is derived from the matrix, field of view and clip distances set above, so
    // it has to be updated after them and before anything is tested for being in view.
    CGameCamera::UpdateFrustum(false, true);

    const int32_t model = BoxModel(CVec3(-0.1f, -0.1f, 0), CVec3(0.1f, 0.1f, 0.2f));
    CModelDef& def = boxModels[model - kFirstBoxModel];
    CEntityPool* pool = CEntityPools::ms_objectPool;
    std::vector<CObjectEntity*> all;
    while (CObjectEntity* o = CObjectEntity::Create(model)) {
        o->EnsureMatrix();
        o->SetPosition(CVec3(0, -10, 0));   // behind the camera
        all.push_back(o);
    }
    ASSERT_EQ(static_cast<int32_t>(all.size()), pool->m_count);
    // Seven temporary objects in the last slots, all visible and drawn; only the highest is in front of the camera.
    auto draw = [&](CObjectEntity* o) {
        SgAtomic* atomic = SgAtomicCreate();
        SgAtomicSetFrame(atomic, SgFrameCreate());
        o->m_renderObject = reinterpret_cast<SgObject*>(atomic);
        def.AddRef();   // the object's drawable holds a model reference
    };
    for (size_t i = all.size() - 7; i < all.size(); ++i) {
        all[i]->ownerKind = OBJECT_OWNER_TEMPORARY;
        all[i]->m_flags |= ENTITY_FLAG_VISIBLE;
        draw(all[i]);
    }
    CObjectEntity* seen = all.back();
    seen->SetPosition(CVec3(0, 10, 0));
    // Checks the setup itself: one object in view and its neighbour not. If this failed, the
    // eviction result would say nothing about visibility.
    ASSERT_TRUE(seen->IsDrawnAndInView());
    ASSERT_FALSE(all[all.size() - 2]->IsDrawnAndInView());
    const int32_t seenSlot = pool->IndexOf(seen);
    // Slot numbers are taken before the conversion, since most of the objects behind these
    // pointers are about to be deleted.
    const int32_t lowestSlot = pool->IndexOf(all[all.size() - 7]);

    CDummyEntity* dummy = new CDummyObjectEntity;
    dummy->SetModelIndexOnly(model);
    CObjectEntity* object = CDummyObjectEntity::ConvertToObject(dummy);
    ASSERT_NE(object, nullptr);
    // The seen one and the sixth unseen one stay; the five unseen above it went.
    int32_t temporaryLeft = 0;
    for (int32_t i = 0; i < pool->m_count; ++i)
        if (pool->IsInUse(i) && static_cast<CObjectEntity*>(pool->Slot(i))->ownerKind == OBJECT_OWNER_TEMPORARY)
            ++temporaryLeft;
    // Seven minus five evicted. The seen object has the highest slot and would have been the first
    // to go if visibility did not count.
    EXPECT_EQ(temporaryLeft, 2);
    EXPECT_TRUE(pool->IsInUse(seenSlot));
    EXPECT_EQ(pool->Slot(seenSlot), static_cast<void*>(seen));
    EXPECT_TRUE(pool->IsInUse(lowestSlot));

    delete object;
    for (int32_t i = 0; i < pool->m_count; ++i)
        if (pool->IsInUse(i))
            delete static_cast<CObjectEntity*>(pool->Slot(i));
    CObjectEntity::temporaryCount = 0;
    delete dummy;
    // The matrix and view values go back first, as the last call works the view volume out again
    // from them.
    CGameCamera::cameraMatrix = savedCamera;
    currentFieldOfView = savedView[0];
    viewNearClip = savedView[1];
    viewFarClip = savedView[2];
    CGameCamera::UpdateFrustum(false, true);
}

// A shed part is drawn with its vehicle's colours on its magic-coloured materials; they are given back afterwards.
TEST_F(ObjectEntityTest, AShedPartIsDrawnInItsVehiclesColours)
{
    // The drawing reads the atomic's game flags: the atomics carry the game's data, as in the game.
    testkit::SceneEngineScope engine{true, [] { AttachGamePlugins(); }};
    ASSERT_TRUE(engine.Ok());
    constexpr int32_t kVehicleModel = 500;
    CVehicleModelDef vehicle;
    // The store now points at a local variable, so the entry must be cleared before the function
    // returns.
    CModelDefStore::ms_models[kVehicleModel] = &vehicle;
    uint8_t savedColour[4];
    // Row 7 of the colour table is shared, so its four bytes are kept and copied back at the end.
    std::memcpy(savedColour, CVehicleColourTable::ms_colours[7], 4);
    CVehicleColourTable::ms_colours[7][0] = 10;
    CVehicleColourTable::ms_colours[7][1] = 20;
    CVehicleColourTable::ms_colours[7][2] = 30;

    SgGeometry* geometry = SgGeometryCreate(3, 1, 0);
    ASSERT_NE(geometry, nullptr);
    SgMaterial* body = SgMaterialCreate();
    body->colour = SgRGBA{60, 255, 0, 200};   // the first body colour
    SgMaterialListAppend(&geometry->matList, body);
    // The list holds its own reference, so this drops just the one from creation, and the material
    // lives on in the geometry. The geometry is handed to the atomic in the same way below.
    SgMaterialDestroy(body);
    SgAtomic* atomic = SgAtomicCreate();
    SgAtomicSetFrame(atomic, SgFrameCreate());
    SgAtomicSetGeometry(atomic, geometry, 0);
    SgGeometryDestroy(geometry);
    // Static because the callback is a plain function pointer: a lambda that captured a local
    // could not be converted to one.
    static SgRGBA drawnWith;
    // Replaces the real drawing and notes the material's colour at the moment of the draw, which
    // is the one time it may differ from the stored colour.
    atomic->renderCallback = [](SgAtomic* a) {
        drawnWith = a->geometry->matList.materials[0]->colour;
        return a;
    };

    CObjectEntity* part = Make(BoxModel(CVec3(-0.5f, -0.5f, 0), CVec3(0.5f, 0.5f, 0.2f)));
    part->m_renderObject = reinterpret_cast<SgObject*>(atomic);
    part->ownerKind = OBJECT_OWNER_TEMPORARY;
    part->SetColourModel(kVehicleModel);
    part->colourIndices[0] = 7;
    // Recolouring needs both the flag and a temporary owner. The second row lacks the flag, the
    // third the owner, and both are drawn with the material's own red of 60.
    const struct {
        uint32_t flags;
        uint8_t owner;
        uint8_t red;
    } cases[] = {
        {CObjectEntity::kDrawWithColourModel, OBJECT_OWNER_TEMPORARY, 10},
        {0, OBJECT_OWNER_TEMPORARY, 60},
        {CObjectEntity::kDrawWithColourModel, OBJECT_OWNER_GAME, 60},
    };
    for (const auto& c : cases) {
        part->objectFlags = (part->objectFlags & ~CObjectEntity::kDrawWithColourModel) | c.flags;
        part->ownerKind = c.owner;
        // Cleared before each draw, so a callback that was never reached leaves 0 and not the
        // colour of the previous case.
        drawnWith = SgRGBA{};
        part->Draw();
        EXPECT_EQ(drawnWith.red, c.red) << c.flags << " " << int(c.owner);
        if (c.red == 10) {
            EXPECT_EQ(drawnWith.green, 20);
            EXPECT_EQ(drawnWith.blue, 30);
            // The alpha of 200 is the material's own: the vehicle colour replaces red, green and
            // blue but not the transparency.
            EXPECT_EQ(drawnWith.alpha, 200);
        }
        const SgRGBA after = atomic->geometry->matList.materials[0]->colour;
        EXPECT_TRUE(after.red == 60 && after.green == 255 && after.blue == 0) << "the material is given back";
    }
    part->ownerKind = OBJECT_OWNER_TEMPORARY;
    part->objectFlags |= CObjectEntity::kHidden;
    drawnWith = SgRGBA{};
    part->Draw();
    EXPECT_EQ(drawnWith.red, 0) << "a hidden object is not drawn";

    // The test made the atomic and destroys it itself, so the object has to let go of it before
    // teardown deletes the object.
    part->m_renderObject = nullptr;
    // The frame is fetched first because it can't be reached through the atomic once that is
    // destroyed, and it has to be freed separately.
    SgFrame* frame = SgAtomicGetFrame(atomic);
    SgAtomicDestroy(atomic);
    SgFrameDestroy(frame);
    // The part drops its colour model while the entry is still in the store; clearing the entry
    // comes after.
    part->SetColourModel(-1);
    CModelDefStore::ms_models[kVehicleModel] = nullptr;
    std::memcpy(CVehicleColourTable::ms_colours[7], savedColour, 4);
}

// A held object follows the hand bone of its ped's skin hierarchy; from the second drawn frame on the nodes below the
// hand are zeroed (the hand and the nodes beside it kept), and it takes the ped's light level.
TEST_F(ObjectEntityTest, AHeldObjectFollowsTheHandAndHidesTheNodesBelowIt)
{
    testkit::SceneEngineScope engine{true, [] {
                                         SgAnimToolkitPluginAttach();
                                         SgAnimPluginAttach();
                                         SgSkinPluginAttach();
                                         AnimClumpPluginAttach();
                                         AttachFrameNodeNamePlugin();
                                     }};
    ASSERT_TRUE(engine.Ok());
    // Nodes: root 0; hand 23 with its child 24; 25 beside the hand; 33 (the other hand) below 25.
    std::vector<uint8_t> bytes = testkit::ClumpFile({testkit::SkinnedClump("held", {0, 23, 24, 25, 33})});
    // The stream reads straight from this buffer, so the vector must stay alive and unchanged
    // until the stream is closed.
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
    ASSERT_NE(stream, nullptr);
    SgClump* clump = SgStreamFindChunk(stream, SG_CHUNK_CLUMP, nullptr, nullptr) ? SgClumpStreamRead(stream) : nullptr;
    SgStreamClose(stream, nullptr);
    ASSERT_NE(clump, nullptr);
    BindClumpSkins(clump, false);
    SgAnimHierarchy* hierarchy = GetClumpSkinHierarchy(clump);
    ASSERT_NE(hierarchy, nullptr);
    ASSERT_EQ(hierarchy->numNodes, 5);
    // Push marks a node with a sibling still to come, pop the end of a chain. The hand pushes
    // because 25 follows beside it, 24 pops back to that level, 25 leads straight on to its child
    // 33, and 33 ends the chain. The nodes to hide are found from these flags.
    hierarchy->nodes[1].flags = SG_ANIM_NODE_PUSH;
    hierarchy->nodes[2].flags = SG_ANIM_NODE_POP;
    hierarchy->nodes[3].flags = 0;
    hierarchy->nodes[4].flags = SG_ANIM_NODE_POP;

    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    ped->m_renderObject = reinterpret_cast<SgObject*>(clump);
    ped->m_lightLevel = 0.3f;
    // The flag must be clear at first, so that the first PrepareDraw poses the skeleton.
    ped->m_flags &= ~ENTITY_FLAG_NO_BONE_UPDATE;
    const int32_t model = BoxModel(CVec3(-0.1f, -0.1f, 0), CVec3(0.1f, 0.1f, 0.2f));
    // The last argument chooses the hand. boneNode is the position in the hierarchy and not the
    // bone's number: bone 23 is node 1 and bone 33 is node 4.
    auto* held = new CPedHeldObject(model, ped, false);
    auto* other = new CPedHeldObject(model, ped, true);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(held->boneNode, 1);
    EXPECT_EQ(other->boneNode, 4);
    EXPECT_EQ(held->ownerKind, OBJECT_OWNER_HELD);

    // Gives every node its own index as x, so an object's position tells which node it was taken
    // from.
    auto setNodes = [&] {
        for (int32_t i = 0; i < hierarchy->numNodes; ++i) {
            SgMatrixSetIdentity(&hierarchy->matrices[i]);
            hierarchy->matrices[i].pos = SgV3d{static_cast<float>(i), 2.0f, 3.0f};
        }
    };
    // Looks at the matrix diagonal as well as the position, since node 0 has x = 0 even when it
    // has not been zeroed.
    auto isZero = [&](int32_t i) {
        const SgMatrix& m = hierarchy->matrices[i];
        return m.right.x == 0.0f && m.up.y == 0.0f && m.at.z == 0.0f && m.pos.x == 0.0f && m.pos.y == 0.0f;
    };
    // The first frame poses the ped's skeleton and keeps it for the frame; nothing is zeroed yet.
    held->PrepareDraw();
    // The flag keeps the skeleton from being posed again, which is why the matrices written by
    // setNodes last through the later calls.
    EXPECT_TRUE(ped->HasFlag(ENTITY_FLAG_NO_BONE_UPDATE));
    EXPECT_EQ(held->firstFrame, 0);
    EXPECT_FLOAT_EQ(held->m_lightLevel, 0.3f);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_FALSE(isZero(i)) << "first frame, node " << i;

    // Later frames (the skeleton kept): the object takes the hand's matrix and the hand's child is zeroed.
    setNodes();
    held->PrepareDraw();
    const CVec3 at = held->GetPosition();
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, 3.0f);
    // The walk starts behind the hand at node 1, reaches 24 at index 2 and ends there because that
    // node pops. Index 3 is bone 25, a sibling, and has to keep its matrix.
    const bool expectedZero[5] = {false, false, true, false, false};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(isZero(i), expectedZero[i]) << "hand, node " << i;

    // The other hand's bone has nothing below it: a chain's last node.
    setNodes();
    // Called twice because the first call only uses up this object's first frame; the second is
    // the one that could hide nodes.
    other->PrepareDraw();
    other->PrepareDraw();
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_FALSE(isZero(i)) << "other hand, node " << i;
    EXPECT_FLOAT_EQ(other->GetPosition().x, 4.0f);

    // Drawn with the ped's texture on its first material, except while the car reflection is drawn.
    SgGeometry* geometry = SgGeometryCreate(3, 1, 0);
    ASSERT_NE(geometry, nullptr);
    SgMaterial* material = SgMaterialCreate();
    SgMaterialListAppend(&geometry->matList, material);
    SgMaterialDestroy(material);
    SgAtomic* atomic = SgAtomicCreate();
    SgAtomicSetFrame(atomic, SgFrameCreate());
    SgAtomicSetGeometry(atomic, geometry, 0);
    SgGeometryDestroy(geometry);
    static SgTexture* drawnWith;
    static int32_t draws;
    // The counter is static and keeps its value between runs of the test in one process, so it is
    // set explicitly.
    draws = 0;
    atomic->renderCallback = [](SgAtomic* a) {
        drawnWith = a->geometry->matList.materials[0]->texture;
        ++draws;
        return a;
    };
    held->m_renderObject = reinterpret_cast<SgObject*>(atomic);
    // The new texture's single reference passes to the held object, which drops it when it is
    // deleted.
    held->pedTexture = SgTextureCreate(nullptr);
    // In mode 3 the draw must not reach the atomic at all, so the callback's counter stays at 0.
    CMirrorPass::mirrorMode = 3;
    held->Draw();
    EXPECT_EQ(draws, 0);
    CMirrorPass::mirrorMode = 0;
    held->Draw();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(drawnWith, held->pedTexture);
    held->m_renderObject = nullptr;
    SgFrame* frame = SgAtomicGetFrame(atomic);
    SgAtomicDestroy(atomic);
    SgFrameDestroy(frame);

    // Created with new and never listed, so both are deleted here, while the ped and its skeleton
    // still exist.
    delete held;
    delete other;
    // The clump belongs to the test, so the ped lets go of it before it is destroyed. The skin
    // storage is released first, as that call still needs the clump.
    ped->m_renderObject = nullptr;
    ReleaseClumpSkinStorage(clump);
    SgClumpDestroy(clump);
}

// A held object reads the texture named after its ped's model with the model's dictionary current; when the first
// read misses, the dictionary is loaded and the texture read again. Its reference goes with the object.
TEST_F(ObjectEntityTest, AHeldObjectTakesTheTextureNamedAfterItsPed)
{
    testkit::SceneEngineScope engine{true};
    ASSERT_TRUE(engine.Ok());
    // The pool may already exist. The test creates it only when needed and shuts down only what it
    // created.
    const bool ownPool = !CTextureDictPool::IsCreated();
    if (ownPool)
        CTextureDictPool::Init();
    const int32_t slot = CTextureDictPool::AddSlot("heldped", nullptr, 0);
    ASSERT_GE(slot, 0);
    pedModel.texDictSlot = static_cast<int16_t>(slot);
    pedModel.SetName("heldped");
    static SgTexture* texture;
    static int32_t reads;
    texture = SgTextureCreate(nullptr);
    SgTextureSetName(texture, "heldped");
    reads = 0;
    const SgTextureFindFn savedFind = SgTextureGetFindHook();
    // The first read returns nothing, whatever the name, which forces the second try. Returning
    // the texture adds no reference, so the count checked below shows what the held object itself
    // took.
    SgTextureSetFindHook([](const char* name) -> SgTexture* {
        ++reads;
        return reads > 1 && std::strcmp(name, "heldped") == 0 ? texture : nullptr;
    });

    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    auto* held = new CPedHeldObject(BoxModel(CVec3(-0.1f, -0.1f, 0), CVec3(0.1f, 0.1f, 0.2f)), ped, false);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->pedTexture, texture);
    EXPECT_EQ(reads, 2);
    // One reference from the creation above and one taken by the held object; deleting the object
    // must drop exactly its own.
    EXPECT_EQ(texture->refCount, 2);
    delete held;
    EXPECT_EQ(texture->refCount, 1);

    // The hook goes back before the texture is destroyed, so no later read can return a texture
    // that no longer exists. The ped model is likewise cut off from the dictionary slot before the
    // slot is removed.
    SgTextureSetFindHook(savedFind);
    SgTextureDestroy(texture);
    pedModel.texDictSlot = -1;
    CTextureDictPool::RemoveSlot(slot);
    if (ownPool)
        CTextureDictPool::Shutdown();
}

} // namespace
