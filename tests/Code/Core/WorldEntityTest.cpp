#include <gtest/gtest.h>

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
    EXPECT_EQ(b->m_flags & 0xffffffffu, 0x08000081u);   // visible, bit 27, and the building's collision bit
    EXPECT_EQ(b->GetType(), ENTITY_TYPE_BUILDING);
    EXPECT_EQ(b->GetStatus(), 4);
    EXPECT_EQ(b->m_modelIndex, -1);
    EXPECT_EQ(b->m_renderObject, nullptr);
    delete b;
}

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
    b->m_placement.heading = 1.5707964f;
    r = b->GetFootprintRect();
    EXPECT_NEAR(r.left, 99, 1e-4f);
    EXPECT_NEAR(r.right, 101, 1e-4f);
    EXPECT_NEAR(r.top, 203, 1e-4f);
    b->GetFullMatrix();
    EXPECT_TRUE(b->HasPoolMatrix());
    r = b->GetFootprintRect();
    EXPECT_NEAR(r.top, 203, 1e-4f);
    EXPECT_FLOAT_EQ(b->GetBaseHeight(), 1.0f);
    delete b;
}

TEST_F(WorldEntityTest, ModelDerivedFlags)
{
    model.flags = MODEL_FLAG_BIT1;   // bit 6 clear: bit 27 goes
    TestBuilding* b = Place<TestBuilding>(0, 0);
    EXPECT_TRUE(b->HasFlag(ENTITY_FLAG_MODEL_BIT1));
    EXPECT_FALSE(b->HasFlag(ENTITY_FLAG_BIT27));
    EXPECT_FALSE(b->HasFlag(ENTITY_FLAG_PREPARE_DRAW));

    // One light among other effects makes a plain building need pre-draw work.
    const struct { CVec3 position; uint8_t type; uint32_t id; } effects[3] = {
        {CVec3(0, 0, 0), 1, 0}, {CVec3(0, 0, 0), 0, 0}, {CVec3(1, 2, 3), 8, 42}};
    CModelDefStore::Clear();
    CModelDefStore::ms_models[kModel] = &model;
    for (const auto& e : effects) {
        C2dEffect* record = CModelDefStore::NewEffect();
        record->position = e.position;
        record->type = e.type;
        record->SetU32(16, e.id);
        model.AddEffect(record);
    }
    b->SetModelIndexOnly(kModel);
    EXPECT_TRUE(b->HasFlag(ENTITY_FLAG_PREPARE_DRAW));

    model.flags = 2 << 11;   // sway kind
    EXPECT_TRUE(b->IsSwayModel());
    EXPECT_TRUE(CWorldEntity::NeedsPrepareDraw(kModel, b));

    // Effect position: none for an unknown id (no matrix given), the transformed offset otherwise.
    EXPECT_EQ(b->GetEffectPosition(7), CVec3(0, 0, 0));
    EXPECT_FALSE(b->HasPoolMatrix());
    b->m_placement.position = CVec3(10, 0, 0);
    EXPECT_EQ(b->GetEffectPosition(42), CVec3(11, 2, 3));
    EXPECT_TRUE(b->HasPoolMatrix());

    b->SetNonColliding();
    EXPECT_FALSE(b->HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_TRUE(b->HasFlag(ENTITY_FLAG_BIG));
    EXPECT_TRUE(model.flags & MODEL_FLAG_NON_COLLIDING);
    model.firstEffect = -1;
    model.effectCount = 0;
    CModelDefStore::Clear();
    CModelDefStore::ms_models[kModel] = &model;
    delete b;
}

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
    EXPECT_EQ(b->PickRandomEffect(9, false), nullptr);
    model.firstEffect = -1;
    model.effectCount = 0;
    CModelDefStore::Clear();
    CModelDefStore::ms_models[kModel] = &model;
    delete b;
}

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
    b->DetachDrawable();
    EXPECT_EQ(b->m_renderObject, nullptr);
    EXPECT_FALSE(b->IsDrawnAndInView());
    delete b;
}

TEST_F(WorldEntityTest, ValidityAndLevelOfDetailUsers)
{
    TestBuilding* lod = Place<TestBuilding>(0, 0);
    TestBuilding* b = Place<TestBuilding>(0, 0);
    b->m_lod = lod;
    lod->m_lodUsers = 1;
    EXPECT_TRUE(CWorldEntity::IsStillValid(b));
    delete b;
    EXPECT_EQ(lod->m_lodUsers, 0);
    EXPECT_FALSE(CWorldEntity::IsStillValid(b));   // released slot
    TestBuilding* again = new TestBuilding;
    EXPECT_TRUE(CWorldEntity::IsStillValid(again));
    EXPECT_FALSE(CWorldEntity::IsStillValid(b));
    EXPECT_FALSE(CWorldEntity::IsStillValid(nullptr));

    TestPed* ped = Place<TestPed>(0, 0);
    EXPECT_TRUE(CWorldEntity::IsStillValid(ped));
    EXPECT_TRUE(ped->TouchesSphere(CVec3(2, 0, 0), 0.6f));
    EXPECT_FALSE(ped->TouchesSphere(CVec3(2, 0, 0), 0.4f));
    delete ped;
    delete again;
    delete lod;
}
