/*
 * Checks buildings and dummies as world entities: their pool slots, the sector lists they enter,
 * and the loading state of the models they use. The fixture joins a scene engine, a test world and
 * the streamer, and registers two extra models in the static model store. Models count the
 * buildings that use them, and the swap test follows that count down to zero, where the streamer
 * has the converter release the model.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/DummyEntity.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/ResourceStreamer.h"
#include "testkit/SceneEngine.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/streaming/StreamerFixture.h"

namespace {

class BuildingEntityTest : public ::testing::Test, public WorldFixtureBase {
protected:
    static constexpr int kOldModel = 120;
    static constexpr int kNewModel = 121;

    void SetUp() override
    {
        ASSERT_TRUE(engine.Ok());
        SetUpWorld();
        CModelDefStore::ms_models[kOldModel] = &oldModel;
        CModelDefStore::ms_models[kNewModel] = &newModel;
        CResourceStreamer::SetConverter(&converter);
        CResourceStreamer::Init();
    }
    // The streamer shuts down while its converter and both models are still registered. The store
    // holds plain pointers to fixture members, so they are cleared before the fixture is
    // destroyed.
    void TearDown() override
    {
        CResourceStreamer::Shutdown();
        CResourceStreamer::SetConverter(nullptr);
        CModelDefStore::ms_models[kOldModel] = nullptr;
        CModelDefStore::ms_models[kNewModel] = nullptr;
        TearDownWorld();
    }

    // Marks the model's resource as loaded, as the streamer does when a read is converted.
    static void MarkLoaded(int32_t id) { const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(id)).state = 1; }

    FramedAtomicModel oldModel;
    FramedAtomicModel newModel;
    CountingConverter converter;
    // Declared last, so it is built after the members above and destroyed before them, once
    // TearDown has run.
    testkit::SceneEngineScope engine{true};
};

TEST_F(BuildingEntityTest, PoolValidityFollowsTheSlot)
{
    CBuildingEntity* a = new CBuildingEntity;
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsBuilding());
    EXPECT_TRUE(a->HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_TRUE(CBuildingEntity::IsValidPointer(a));
    EXPECT_TRUE(CWorldEntity::IsStillValid(a, nullptr));
    void* slot = a;
    delete a;
    EXPECT_FALSE(CBuildingEntity::IsValidPointer(slot));
    // Fill the pool until the freed slot is handed out again.
    std::vector<CBuildingEntity*> others;
    CBuildingEntity* b = nullptr;
    // Animated buildings draw on the same pool, so one of them must land in the freed slot before
    // the pool runs out. If new gives null first, the assertion ends the test.
    while (!b) {
        CBuildingEntity* e = new CAnimatedBuildingEntity;
        ASSERT_NE(e, nullptr);
        if (static_cast<void*>(e) == slot)
            b = e;
        else
            others.push_back(e);
    }
    // The check asks whether the slot is in use, not whether the same object still lives there, so
    // the old address counts as valid again.
    EXPECT_TRUE(CBuildingEntity::IsValidPointer(slot));
    EXPECT_FALSE(CBuildingEntity::IsValidPointer(nullptr));
    EXPECT_EQ(new CBuildingEntity, nullptr) << "the pool is full";
    delete b;
    for (CBuildingEntity* e : others)
        delete e;

    CDummyEntity* d = new CDummyEntity;
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsDummy());
    EXPECT_TRUE(CDummyEntity::IsValidPointer(d));
    EXPECT_FALSE(CBuildingEntity::IsValidPointer(d));
    const CEntityPool* pool = CEntityPools::ms_dummyPool;
    // The address just past the last element must be refused: the last slot starts at (m_count -
    // 1) x m_elementSize.
    EXPECT_FALSE(CDummyEntity::IsValidPointer(pool->m_elements + static_cast<size_t>(pool->m_count) * pool->m_elementSize));
    delete d;
}

TEST_F(BuildingEntityTest, BuildingsAndDummiesEnterTheirOwnSectorLists)
{
    CBuildingEntity* building = new CBuildingEntity;
    CDummyEntity* dummy = new CDummyEntity;
    building->SetModelIndexOnly(kModel);
    dummy->SetModelIndexOnly(kModel);
    // Both share one position and so one sector; only the entity kind decides which list each
    // enters.
    building->SetPosition(CVec3(10, 10, 0));
    dummy->SetPosition(CVec3(10, 10, 0));
    building->AddToWorld();
    dummy->AddToWorld();
    CWorldSector* sector = CWorldGrid::GetSector(CWorldGrid::SectorColumn(10), CWorldGrid::SectorRow(10));
    ASSERT_NE(sector->buildings, nullptr);
    EXPECT_EQ(sector->buildings->item, building);
    ASSERT_NE(sector->dummies, nullptr);
    EXPECT_EQ(sector->dummies->item, dummy);
    building->RemoveFromWorld();
    dummy->RemoveFromWorld();
    EXPECT_EQ(sector->buildings, nullptr);
    EXPECT_EQ(sector->dummies, nullptr);
    delete building;
    delete dummy;
}

TEST_F(BuildingEntityTest, ModelSwapKeepsASharedModelLoaded)
{
    MarkLoaded(kOldModel);
    CBuildingEntity* a = new CBuildingEntity;
    CBuildingEntity* b = new CBuildingEntity;
    a->SetModel(kOldModel);
    b->SetModel(kOldModel);
    ASSERT_NE(a->m_renderObject, nullptr);
    ASSERT_EQ(oldModel.refCount, 2);
    const uint64_t flagsBefore = a->m_flags;

    // This swap takes the count from 2 to 1, and b still uses the old model, so nothing is
    // released. The swap of b takes it to 0, which releases the model once and sets its state to
    // 0.
    a->ReplaceModel(kNewModel);
    EXPECT_EQ(a->m_modelIndex, kNewModel);
    EXPECT_EQ(a->m_renderObject, nullptr);   // no new drawable here
    EXPECT_EQ(a->m_flags, flagsBefore);
    EXPECT_EQ(oldModel.refCount, 1);
    EXPECT_TRUE(converter.releases.empty());
    EXPECT_EQ(CResourceStreamer::GetRecord(kOldModel).state, 1);

    // The last user's swap unloads the old model.
    b->ReplaceModel(kNewModel);
    ASSERT_EQ(converter.releases.size(), 1u);
    EXPECT_EQ(converter.releases[0].second, kOldModel);
    EXPECT_EQ(CResourceStreamer::GetRecord(kOldModel).state, 0);
    delete a;
    delete b;
}

TEST_F(BuildingEntityTest, AnimatedBuildingsFinishTheirCollisionStepAndSkipDrawWorkWithoutADrawable)
{
    CAnimatedBuildingEntity* building = new CAnimatedBuildingEntity;
    EXPECT_TRUE(building->IsBuilding());
    // No model has been set yet, and the step still has to mark itself done.
    building->CollisionStep();
    EXPECT_TRUE(building->HasFlag(ENTITY_FLAG_COLLISION_DONE));
    building->SetModelIndexOnly(kModel);
    building->PrepareDraw();   // no drawable: the model's once-per-frame work does not run
    EXPECT_FALSE(model.flags & MODEL_FLAG_PREPARED);
    delete building;
}

} // namespace
