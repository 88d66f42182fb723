/*
 * Checks how model definitions hand out instances of the scene object they hold and how they let
 * go of it, for atomic, damageable, clump and ped models. Each test adds a definition to
 * CModelDefStore, gives it an atomic or a clump, and then creates instances or inspects what was
 * built. Instances belong to the test, which destroys them itself, while the object given to a
 * definition is released through that definition. The fixture sets up the scene device and an
 * empty store around each test.
 */
#include <gtest/gtest.h>

#include "Code/Core/EntityPools.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/streaming/CollisionShape.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

class ModelDefInstanceTest : public SceneTest {
protected:
    void RegisterPlugins() override { testkit::AttachSceneObjectModules(); }
    void SetUp() override
    {
        SceneTest::SetUp();
        device = new testkit::SceneDevice;
        CModelDefStore::Clear();
    }
    void TearDown() override
    {
        // Tear-down runs opposite to set-up: the definitions let go of their scene objects while
        // the device and the engine still exist, and the device goes before the engine.
        CModelDefStore::ShutdownAll();
        CModelDefStore::Clear();
        delete device;
        SceneTest::TearDown();
    }
    // The atomic gets a frame of its own. The tests pass it straight to a definition, which then
    // has to release it.
    static SgAtomic* NewAtomicOnFrame()
    {
        SgAtomic* atomic = SgAtomicCreate();
        SgAtomicSetFrame(atomic, SgFrameCreate());
        return atomic;
    }

    testkit::SceneDevice* device = nullptr;
};

TEST_F(ModelDefInstanceTest, AtomicModelsHandOutPlacedClonesAndDropTheirAtomic)
{
    CAtomicModelDef* def = CModelDefStore::AddAtomic(1);
    // Without an atomic there is nothing to clone, so the result is null; the same holds again
    // after DeleteSceneObject.
    EXPECT_EQ(def->CreateInstance(), nullptr);
    def->SetAtomic(NewAtomicOnFrame());
    EXPECT_TRUE(def->flags & CModelDef::FLAG_HAS_ATOMIC);
    EXPECT_EQ(def->effectCount, 0);

    SgMatrix place;
    SgMatrixSetIdentity(&place);
    place.pos = {5.0f, 6.0f, 7.0f};
    SgObject* instance = def->CreateInstanceAt(&place);
    ASSERT_NE(instance, nullptr);
    SgAtomic* clone = reinterpret_cast<SgAtomic*>(instance);
    EXPECT_NE(clone, def->GetAtomic());
    EXPECT_EQ(clone->geometry, def->GetAtomic()->geometry);
    ASSERT_NE(SgAtomicGetFrame(clone), nullptr);
    // The clone has a separate frame, so placing it at y = 6 does not move the definition's own
    // atomic.
    EXPECT_NE(SgAtomicGetFrame(clone), SgAtomicGetFrame(def->GetAtomic()));
    EXPECT_FLOAT_EQ(SgFrameGetMatrix(SgAtomicGetFrame(clone))->pos.y, 6.0f);
    EXPECT_EQ(def->refCount, 0); // the reference is the entity's to take
    // Destroying an atomic leaves its frame alive, so the pointer has to be fetched first and the
    // frame destroyed separately.
    SgFrame* frame = SgAtomicGetFrame(clone);
    SgAtomicDestroy(clone);
    SgFrameDestroy(frame);

    def->DeleteSceneObject();
    EXPECT_EQ(def->GetAtomic(), nullptr);
    EXPECT_EQ(def->CreateInstance(), nullptr);
}

TEST_F(ModelDefInstanceTest, DamageableModelsFollowTheCreateDamagedSwitch)
{
    CDamageableModelDef* def = CModelDefStore::AddDamageable(2);
    def->SetAtomic(NewAtomicOnFrame());
    CDamageableModelDef::ms_createDamaged = true;
    EXPECT_EQ(def->CreateInstance(), nullptr); // no damaged atomic
    def->SetDamagedAtomic(NewAtomicOnFrame());
    SgAtomic* damaged = reinterpret_cast<SgAtomic*>(def->CreateInstance());
    // The switch is static and would carry over into other tests. It is put back before the fatal
    // assertion below, which could otherwise leave the test with the switch still on.
    CDamageableModelDef::ms_createDamaged = false;
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->geometry, def->damagedAtomic->geometry);
    SgFrame* frame = SgAtomicGetFrame(damaged);
    SgAtomicDestroy(damaged);
    SgFrameDestroy(frame);
    def->Shutdown(); // both atomics go
    EXPECT_EQ(def->damagedAtomic, nullptr);
    EXPECT_EQ(def->GetAtomic(), nullptr);
}

TEST_F(ModelDefInstanceTest, ClumpModelsCloneTheirClumpAndDropIt)
{
    CClumpModelDef* def = CModelDefStore::AddClump(5);
    SgClump* clump = SgClumpCreate();
    SgClumpSetFrame(clump, SgFrameCreate());
    SgAtomic* atomic = SgAtomicCreate();
    // The atomic sits on the clump's own frame, so there is no second frame to look after.
    SgAtomicSetFrame(atomic, SgClumpGetFrame(clump));
    SgClumpAddAtomic(clump, atomic);
    def->SetClump(clump);

    SgMatrix place;
    SgMatrixSetIdentity(&place);
    place.pos = {1.0f, 2.0f, 3.0f};
    SgClump* copy = reinterpret_cast<SgClump*>(def->CreateInstanceAt(&place));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, clump);
    EXPECT_EQ(SgClumpGetNumAtomics(copy), 1);
    EXPECT_FLOAT_EQ(SgFrameGetMatrix(SgClumpGetFrame(copy))->pos.z, 3.0f);
    EXPECT_EQ(def->refCount, 0);
    // Unlike the atomic clones, the copy needs no separate call for its frame. The definition's
    // own clump is untouched and goes with DeleteSceneObject.
    SgClumpDestroy(copy);
    def->DeleteSceneObject();
    EXPECT_EQ(def->GetClump(), nullptr);
}

TEST_F(ModelDefInstanceTest, PedModelsBuildTheirHitSpheresOnce)
{
    // The pools have to exist before the clump is set, because SetClump builds the hit spheres and
    // their shape comes from the collision shape pool.
    CEntityPools::Create();
    CPedModelDef* def = CModelDefStore::AddPed(7);
    SgClump* clump = SgClumpCreate();
    SgClumpSetFrame(clump, SgFrameCreate());
    def->SetClump(clump);
    ASSERT_NE(def->hitSpheres, nullptr);
    // Kept to show that a later update reuses the same shape. It must not be read after
    // DeleteSceneObject, which frees it.
    const CCollisionShape* shape = def->hitSpheres;
    ASSERT_NE(shape->data, nullptr);
    EXPECT_EQ(shape->data->numSpheres, CPedModelDef::kBoneSphereCount);
    EXPECT_EQ(shape->data->spheres[0].surface, 62);
    EXPECT_EQ(shape->data->spheres[0].piece, 9);
    EXPECT_FLOAT_EQ(shape->data->spheres[1].centre.x, 0.2f); // no bones: offsets from the root
    EXPECT_FLOAT_EQ(shape->data->spheres[11].radius, 0.16f);
    EXPECT_FLOAT_EQ(shape->sphere.radius, 1.5f);
    EXPECT_FLOAT_EQ(shape->box.max.z, 1.2f);
    // The spheres already exist, so this call refreshes them in place: the pointer stays the same
    // and no second shape is taken from the pool.
    def->UpdateBoneSpheres(clump);
    EXPECT_EQ(def->hitSpheres, shape);
    EXPECT_FLOAT_EQ(def->hitSpheres->box.min.x, -1.2f);
    def->DeleteSceneObject(); // frees the clump and the spheres
    EXPECT_EQ(def->hitSpheres, nullptr);
    // Has to be read before the pools are destroyed; zero shows that the shape went back.
    EXPECT_EQ(CEntityPools::ms_collisionShapePool->CountInUse(), 0);
    CEntityPools::Destroy();
}

} // namespace
