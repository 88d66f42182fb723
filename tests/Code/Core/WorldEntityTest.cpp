/*
 * Checks the rules world entities keep about their own state: flags derived from the model,
 * footprints, drawables, collision shapes, animation steps, and whether a stored pointer still
 * refers to a valid entity. The tests share one model and one collision shape from the fixture,
 * change those records, place entities and read the results. Derived flags are worked out when the
 * model index is set, so a test that changes an input afterwards sets the index again. Tests that
 * add effects clear the store and register the model again before they end. The last test opens
 * the scene engine by hand and closes it in the reverse order.
 */
#include <gtest/gtest.h>

#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/SceneDevice.h"
#include "WorldTestEntities.h"

namespace {

class WorldEntityTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override { SetUpWorld(); }
    void TearDown() override { TearDownWorld(); }
};

} // namespace

TEST_F(WorldEntityTest, ConstructionDefaults)
{
    TestBuilding* b = new TestBuilding;
    // The mask limits the comparison to the low 32 bits of the flags.
    EXPECT_EQ(b->m_flags & 0xffffffffu, 0x08000081u);   // visible, bit 27, and the building's collision bit
    EXPECT_EQ(b->GetType(), ENTITY_TYPE_BUILDING);
    EXPECT_EQ(b->GetStatus(), 4);
    EXPECT_EQ(b->m_modelIndex, -1);
    EXPECT_EQ(b->m_renderObject, nullptr);
    delete b;
}

// The same box is measured first from position and heading and then from a full matrix, and the
// two ways must agree. The box reaches 1 to either side at first, so an entity at (100, 200)
// covers 99 to 101 and 199 to 201.
TEST_F(WorldEntityTest, FootprintFollowsPlacementAndMatrix)
{
    TestBuilding* b = Place<TestBuilding>(100, 200);
    CRectF r = b->GetFootprintRect();
    EXPECT_FLOAT_EQ(r.left, 99);
    EXPECT_FLOAT_EQ(r.right, 101);
    EXPECT_FLOAT_EQ(r.bottom, 199);
    EXPECT_FLOAT_EQ(r.top, 201);

    // Rotated by a quarter turn, the box's x and y extents swap.
    shape.box.max = CVec3(3, 1, 1);
    // The quarter turn carries the box's reach of 3 from x to y, so the top moves to 203 while
    // left and right stay at 99 and 101.
    b->m_placement.heading = 1.5707964f;
    r = b->GetFootprintRect();
    EXPECT_NEAR(r.left, 99, 1e-4f);
    EXPECT_NEAR(r.right, 101, 1e-4f);
    EXPECT_NEAR(r.top, 203, 1e-4f);
    // Asking for the full matrix gives the entity one from the pool, and the footprint is worked
    // out from that matrix from here on.
    b->GetFullMatrix();
    EXPECT_TRUE(b->HasPoolMatrix());
    r = b->GetFootprintRect();
    EXPECT_NEAR(r.top, 203, 1e-4f);
    // The base height is the distance from the entity's origin down to the bottom of its box, here
    // at z = -1.
    EXPECT_FLOAT_EQ(b->GetBaseHeight(), 1.0f);
    delete b;
}

TEST_F(WorldEntityTest, ModelDerivedFlags)
{
    // Set before the entity is placed, because placing it derives the entity's flags from the
    // model.
    model.flags = MODEL_FLAG_BIT1;   // bit 6 clear: bit 27 goes
    TestBuilding* b = Place<TestBuilding>(0, 0);
    EXPECT_TRUE(b->HasFlag(ENTITY_FLAG_MODEL_BIT1));
    EXPECT_FALSE(b->HasFlag(ENTITY_FLAG_BIT27));
    EXPECT_FALSE(b->HasFlag(ENTITY_FLAG_PREPARE_DRAW));

    // One light among other effects makes a plain building need pre-draw work.
    const struct { CVec3 position; uint8_t type; uint32_t id; } effects[3] = {
        {CVec3(0, 0, 0), 1, 0}, {CVec3(0, 0, 0), 0, 0}, {CVec3(1, 2, 3), 8, 42}};
    CModelDefStore::Clear();
    // After Clear the model has to be in the table again before an entity can look it up.
    CModelDefStore::ms_models[kModel] = &model;
    for (const auto& e : effects) {
        C2dEffect* record = CModelDefStore::NewEffect();
        record->position = e.position;
        record->type = e.type;
        record->SetU32(16, e.id);
        model.AddEffect(record);
    }
    // The effects were added after the building was placed, so the index is set again to derive
    // the flags anew.
    b->SetModelIndexOnly(kModel);
    EXPECT_TRUE(b->HasFlag(ENTITY_FLAG_PREPARE_DRAW));

    model.flags = 2 << 11;   // sway kind
    EXPECT_TRUE(b->IsSwayModel());
    EXPECT_TRUE(CWorldEntity::NeedsPrepareDraw(kModel, b));

    // Effect position: none for an unknown id (no matrix given), the transformed offset otherwise.
    EXPECT_EQ(b->GetEffectPosition(7), CVec3(0, 0, 0));
    EXPECT_FALSE(b->HasPoolMatrix());
    // Written while the entity has no matrix yet, so the matrix made by the next lookup starts
    // from this position: (10, 0, 0) plus the offset (1, 2, 3) gives (11, 2, 3).
    b->m_placement.position = CVec3(10, 0, 0);
    EXPECT_EQ(b->GetEffectPosition(42), CVec3(11, 2, 3));
    EXPECT_TRUE(b->HasPoolMatrix());

    // This changes the shared model as well as the entity, as the check of
    // MODEL_FLAG_NON_COLLIDING shows.
    b->SetNonColliding();
    EXPECT_FALSE(b->HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_TRUE(b->HasFlag(ENTITY_FLAG_BIG));
    EXPECT_TRUE(model.flags & MODEL_FLAG_NON_COLLIDING);
    // Unlinks the effects from the model before their records are cleared.
    model.firstEffect = -1;
    model.effectCount = 0;
    CModelDefStore::Clear();
    CModelDefStore::ms_models[kModel] = &model;
    delete b;
}

// Forty effects of the wanted type carry their own index as id, but only 0 to 31 may be chosen. If
// the last eight could be picked too, one draw in five would hit them, so 500 draws would show it
// almost for certain.
TEST_F(WorldEntityTest, PickRandomEffectChoosesAmongTheFirst32)
{
    CModelDefStore::Clear();
    CModelDefStore::ms_models[kModel] = &model;
    for (int i = 0; i < 40; ++i) {
        C2dEffect* record = CModelDefStore::NewEffect();
        record->type = 3;
        record->SetU32(16, static_cast<uint32_t>(i));
        model.AddEffect(record);
    }
    TestBuilding* b = Place<TestBuilding>(0, 0);
    for (int i = 0; i < 500; ++i) {
        C2dEffect* e = b->PickRandomEffect(3, false);
        ASSERT_NE(e, nullptr);
        EXPECT_LT(e->GetU32(16), 32u);
    }
    // A type that no effect of the model has gives null.
    EXPECT_EQ(b->PickRandomEffect(9, false), nullptr);
    model.firstEffect = -1;
    model.effectCount = 0;
    CModelDefStore::Clear();
    CModelDefStore::ms_models[kModel] = &model;
    delete b;
}

// CreateDrawable can return null for two reasons, tried in turn: the entity is not visible, or its
// model has nothing loaded to draw. Neither may change the count of buildings with a drawable or
// the model's reference count.
TEST_F(WorldEntityTest, DrawableOperationsWithoutARenderObject)
{
    TestBuilding* b = Place<TestBuilding>(0, 0);
    int32_t before = CWorldEntity::ms_buildingsWithDrawable;
    b->m_flags &= ~ENTITY_FLAG_VISIBLE;
    EXPECT_EQ(b->CreateDrawable(), nullptr);
    b->m_flags |= ENTITY_FLAG_VISIBLE;
    EXPECT_EQ(b->CreateDrawable(), nullptr);   // the model has no loaded scene object
    EXPECT_EQ(CWorldEntity::ms_buildingsWithDrawable, before);
    EXPECT_EQ(model.refCount, 0);
    // Detaching with no render object present must be harmless.
    b->DetachDrawable();
    EXPECT_EQ(b->m_renderObject, nullptr);
    EXPECT_FALSE(b->IsDrawnAndInView());
    delete b;
}

TEST_F(WorldEntityTest, ValidityAndLevelOfDetailUsers)
{
    TestBuilding* lod = Place<TestBuilding>(0, 0);
    TestBuilding* b = Place<TestBuilding>(0, 0);
    // The link is made by hand, so the user count on the other side has to be set to match;
    // deleting the building takes it back to 0.
    b->m_lod = lod;
    lod->m_lodUsers = 1;
    EXPECT_TRUE(CWorldEntity::IsStillValid(b, nullptr));
    delete b;
    EXPECT_EQ(lod->m_lodUsers, 0);
    // Only the address is passed on; the answer comes from the pool slot, which is now free.
    EXPECT_FALSE(CWorldEntity::IsStillValid(b, nullptr));   // released slot
    TestBuilding* again = new TestBuilding;
    EXPECT_TRUE(CWorldEntity::IsStillValid(again, nullptr));
    EXPECT_FALSE(CWorldEntity::IsStillValid(nullptr, nullptr));

    TestPed* ped = Place<TestPed>(0, 0);
    // The sphere's centre is 2 away, so touching at 0.6 and missing at 0.4 puts the ped's own
    // radius between 1.4 and 1.6.
    EXPECT_TRUE(ped->TouchesSphere(CVec3(2, 0, 0), 0.6f));
    EXPECT_FALSE(ped->TouchesSphere(CVec3(2, 0, 0), 0.4f));
    delete ped;
    delete again;
    delete lod;
}

// A live slot is enough for a dummy, while a vehicle must also be in the world. A ped counts if it
// is in the world or is a player's, but one riding in a vehicle follows that vehicle. An object
// must be in the world or carry the big flag.
TEST_F(WorldEntityTest, StillValidFollowsEachKindsRule)
{
    // A ped left over in a player record would count as a player's.
    ResetPlayerRecords();
    TestDummy* dummy = Place<TestDummy>(0, 0);
    CVehicleEntity* parked = Place<CVehicleEntity>(0, 0);        // not in the world
    CVehicleEntity* driving = Place<CVehicleEntity>(10, 0);
    CWorldGrid::AddEntity(driving);
    CVehicleEntity* kind8 = Place<CVehicleEntity>(20, 0);       // not in the world: its class does not count
    kind8->physicsClass = 8;
    CPedEntity* walker = Place<CPedEntity>(0, 10);
    CWorldGrid::AddEntity(walker);
    CPedEntity* loose = Place<CPedEntity>(0, 20);                // neither in the world nor a player
    CPedEntity* player = Place<CPedEntity>(0, 30);
    CPlayerRecord::ms_players[0].ped = player;
    CPedEntity* inDriving = Place<CPedEntity>(0, 40);
    inDriving->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    inDriving->SetVehicle(driving);
    CPedEntity* inParked = Place<CPedEntity>(0, 50);
    CWorldGrid::AddEntity(inParked);                            // its vehicle decides, not its own links
    inParked->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    inParked->SetVehicle(parked);
    CObjectEntity* lying = Place<CObjectEntity>(30, 0);
    CWorldGrid::AddEntity(lying);
    CObjectEntity* stored = Place<CObjectEntity>(40, 0);
    CObjectEntity* big = Place<CObjectEntity>(50, 0);
    big->m_flags |= ENTITY_FLAG_BIG;
    // These two live on the stack and belong to no pool, so the type alone decides: the not-pooled
    // type is valid, the default one is not.
    CWorldEntity free6;
    free6.SetType(ENTITY_TYPE_NOT_POOLED);
    CWorldEntity free0;

    const struct {
        const char* name;
        CWorldEntity* entity;
        bool valid;
    } cases[] = {
        {"dummy", dummy, true},           {"vehicle out of the world", parked, false},
        {"vehicle in the world", driving, true}, {"physics class 8", kind8, false},
        {"ped in the world", walker, true}, {"ped nowhere", loose, false},
        {"player's ped", player, true},  {"ped in a driven vehicle", inDriving, true},
        {"ped in a parked vehicle", inParked, false}, {"object in the world", lying, true},
        {"object nowhere", stored, false}, {"big object", big, true},
        {"not pooled", &free6, true},    {"no type", &free0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CWorldEntity::IsStillValid(c.entity, nullptr), c.valid) << c.name;

    // The record must not keep pointing at a ped that is about to be deleted.
    CPlayerRecord::ms_players[0].ped = nullptr;
    for (CWorldEntity* e : {static_cast<CWorldEntity*>(driving), static_cast<CWorldEntity*>(walker),
                            static_cast<CWorldEntity*>(inParked), static_cast<CWorldEntity*>(lying)})
        CWorldGrid::RemoveEntity(e);
    CWorldEntity* owned[] = {dummy, parked, driving, kind8, walker, loose, player, inDriving, inParked, lying, stored, big};
    for (CWorldEntity* e : owned) {
        // Keeps the address so that it can be asked about after the delete. A freed slot must be
        // invalid whatever the kind, including dummies and big objects, which needed no place in
        // the world.
        void* slot = e;
        delete e;
        EXPECT_FALSE(CWorldEntity::IsStillValid(static_cast<CWorldEntity*>(slot), nullptr));
    }
}

TEST_F(WorldEntityTest, AnObjectFlaggedForPreDrawNeedsPrepareDraw)
{
    CObjectEntity* o = Place<CObjectEntity>(0, 0);
    EXPECT_FALSE(o->HasFlag(ENTITY_FLAG_PREPARE_DRAW));
    // Bit 0 is set after the object was placed, so the flag appears only once the model index is
    // set again.
    static_cast<CObjectEntity*>(o)->objectFlags |= 1;
    o->SetModelIndexOnly(kModel);
    EXPECT_TRUE(o->HasFlag(ENTITY_FLAG_PREPARE_DRAW));
    // The object flag means nothing for another kind of entity with the same model.
    TestBuilding* b = Place<TestBuilding>(0, 0);
    EXPECT_FALSE(b->HasFlag(ENTITY_FLAG_PREPARE_DRAW));
    delete b;
    delete o;
}

// Until collisionSlot is set, the vehicle uses the model's shape, whose bottom at -1 gives a base
// height of 1. The box of slot 2 ends at -0.5, so the height drops to 0.5 along with the change of
// shape.
TEST_F(WorldEntityTest, AVehicleWithItsOwnCollisionSlotUsesIt)
{
    CCollisionShape* own = CVehicleEntity::CollisionSlotShape(2);
    ASSERT_NE(own, nullptr);
    own->box.Set(CVec3(-2, -3, -0.5f), CVec3(2, 3, 1));
    CVehicleEntity* v = Place<CVehicleEntity>(0, 0);
    EXPECT_EQ(v->GetCollisionShape(), &shape);
    EXPECT_FLOAT_EQ(v->GetBaseHeight(), 1.0f);
    v->collisionSlot = 2;
    EXPECT_EQ(v->GetCollisionShape(), own);
    EXPECT_FLOAT_EQ(v->GetBaseHeight(), 0.5f);
    // A slot number without a shape gives null.
    EXPECT_EQ(CVehicleEntity::CollisionSlotShape(4), nullptr);
    delete v;
}

TEST_F(WorldEntityTest, ACutsceneObjectRunsOnTheUnclampedStepWithoutAViewTest)
{
    // The plugins are attached between Init and Open, ahead of the first clump, since the clumps
    // below carry animation state.
    ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
    testkit::AttachSceneObjectModules();
    ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
    ASSERT_EQ(AnimClumpPluginAttach(), 1);
    int display = 0;
    ASSERT_EQ(SgEngineOpen(&display), 1);
    ASSERT_EQ(SgEngineStart(), 1);
    CAnimClip clip;
    clip.length = 100.0f;
    // The two steps differ so that the association's time step reveals which one was used.
    CFrameClock::timeStep = 3.0f;      // the clamped step
    CFrameClock::timeStepRaw = 5.0f;   // the unclamped one
    // Every sphere is out of view of a camera far above with a tiny test radius.
    CGameCamera::SetSphereTestRadius(0.001f);
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 1.0e6f);

    // Owner kind, the time step the clump is advanced by, whether the object counts as out of view afterwards.
    const struct {
        uint8_t ownerKind;
        float step;
        bool outOfView;
    } cases[] = {{4, 5.0f / 50.0f, false}, {1, 3.0f / 50.0f, true}};
    // Time steps count fiftieths of a second. Owner kind 4 takes the raw 5, giving 0.1 s, and
    // skips the view test; kind 1 takes the clamped 3, giving 0.06 s, and is found out of view.
    for (const auto& c : cases) {
        SgClump* clump = SgClumpCreate();
        SgFrame* root = SgFrameCreate();
        SgClumpSetFrame(clump, root);
        SgFrameAddChild(root, SgFrameCreate());   // one bone
        ASSERT_NE(AnimClumpInitialise(clump), nullptr);
        auto* playing = new CAnimBlendAssociation;
        playing->clip = &clip;
        playing->Start(0.0f);
        AnimClumpAddAssociation(clump, playing);
        CObjectEntity* o = Place<CObjectEntity>(0, 0);
        o->ownerKind = c.ownerKind;
        o->m_renderObject = reinterpret_cast<SgObject*>(clump);
        // Set beforehand to show that UpdateAnimation clears it in both cases, even for the object
        // that is out of view.
        o->m_flags |= ENTITY_FLAG_NO_BONE_UPDATE;
        o->UpdateAnimation();
        EXPECT_FLOAT_EQ(playing->timeStep, c.step) << int(c.ownerKind);
        EXPECT_EQ(o->HasFlag(ENTITY_FLAG_OUT_OF_VIEW), c.outOfView) << int(c.ownerKind);
        EXPECT_FALSE(o->HasFlag(ENTITY_FLAG_NO_BONE_UPDATE));
        // The clump was put in by hand, so it is taken out before the object is deleted and then
        // destroyed separately.
        o->m_renderObject = nullptr;
        delete o;
        SgClumpDestroy(clump);
    }
    // The camera and clock values are static and would otherwise carry over into later tests.
    CGameCamera::SetSphereTestRadius(0.0f);
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
    CFrameClock::timeStep = 1.0f;
    CFrameClock::timeStepRaw = 1.0f;
    // Released only after the clumps that played it are gone.
    clip.Destroy();
    SgEngineStop();
    SgEngineClose();
    SgEngineTerm();
}
