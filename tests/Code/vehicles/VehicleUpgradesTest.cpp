/*
 * Checks how a vehicle fits, swaps and drops upgrade models, and how doors and seat poses follow
 * animations. SetUp starts a scene engine, registers small upgrade models in CModelDefStore and
 * gives a vehicle a clump with four wheel frames. The tests then call AddUpgrade, RemoveUpgrade or
 * RefitUpgrades and read back the returned model, the entries of the vehicle's table, and the
 * atomics found through PartsOn and AttachedParts. The stores and records are static, so they are
 * cleared before and after use. The door and seat tests need no clump and run on the plain vehicle
 * world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Code/audio/AudioSystem.h"
#include "Code/paths/CarAnimGroupRecord.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgTexture.h"
#include "testkit/SceneEngine.h"
#include "tests/Code/vehicles/VehicleTestWorld.h"

namespace {

// Upgrade models of the fixture: id, name, slot, replaces a frame.
struct UpgradeDef {
    int32_t id;
    const char* name;
    // SetUp packs this into the model's flags from bit 10 up, so models with the same number
    // compete for one place on the car.
    int32_t slot;
    bool replacesFrame;
};
// The pairs are deliberate: 1073 and 1025 share slot 2 and 1000 and 1001 share slot 6, so the
// second of a pair pushes out the first. 1007 and 1017 share slot 3 but become partners once the
// link table joins them.
constexpr UpgradeDef kUpgrades[] = {
    {1073, "wheel_sr6", 2, true}, {1025, "wheel_or1", 2, true}, {1000, "spl_a", 6, false},
    {1001, "spl_b", 6, false},    {1007, "skirt_l", 3, false},  {1017, "skirt_r", 3, false},
    {1008, "nto_b_s", 15, false}, {1009, "nto_b_l", 15, false}, {1010, "nto_b_tw", 15, false},
    {1087, "hydralics", 16, false}, {1086, "stereo", 17, false}, {1117, "fbmp_a", 12, true},
    {1140, "rbmp_a", 13, true},
};
constexpr int32_t kCar = 400;
// Node ids, not indices: SetUp stamps them on the frames, and FindFrameByNodeId looks them up
// again.
constexpr int32_t kWheelFrames[4] = {2, 4, 5, 7};

// Handed to the engine scope as a callback. The tests rely on both plugins: node ids on frames,
// and model ids and flags on atomics.
void AttachPlugins()
{
    AttachFrameNodeNamePlugin();
    AttachGamePlugins();
}

// A car of model 400 on a clump with the four wheel frames (each holding its own wheel atomic) and the upgrade
// models of the table, each with an atomic to clone.
class VehicleUpgradesTest : public VehicleTestWorld {
protected:
    // The order matters: the engine has to run before any atomic, frame or clump is created, and
    // the model store has to be filled before the car is made from model 400.
    void SetUp() override
    {
        VehicleTestWorld::SetUp();
        m_engine = std::make_unique<testkit::SceneEngineScope>(true, AttachPlugins);
        ASSERT_TRUE(m_engine->Ok());
        CUpgradeLinkTable::Clear();
        CCarAnimGroupRecord::ClearAll();
        CAudioSystem::bassBoost = 0;
        for (const UpgradeDef& u : kUpgrades) {
            auto def = std::make_unique<CAtomicModelDef>();
            def->SetName(u.name);
            // Packs slot and kind into 16 bits. A wheel gives 2 << 10 | 0x100 = 0x900 and a
            // spoiler 6 << 10 = 0x1800, each with FLAG_UPGRADE_PART on top. The highest slot, 17,
            // gives 0x4400, so the cast loses nothing.
            def->flags = static_cast<uint16_t>(CModelDef::FLAG_UPGRADE_PART | (u.slot << 10) |
                                               (u.replacesFrame ? 0x100 : 0));
            SgAtomic* atomic = SgAtomicCreate();
            SetAtomicFlagsValue(atomic, 1);   // shows the intact state
            def->sceneObject = reinterpret_cast<SgObject*>(atomic);
            // The store holds a bare pointer; m_upgradeDefs owns the definition and must keep it
            // until TearDown has cleared the store's entry.
            CModelDefStore::ms_models[u.id] = def.get();
            m_upgradeDefs.push_back(std::move(def));
        }
        m_structure.Reset();
        m_carDef = std::make_unique<CVehicleModelDef>();
        m_carDef->vehicleType = 0;
        m_carDef->structure = &m_structure;
        // Slots 6 and 3 get a parent node after Reset(), so their parts have somewhere to hang.
        // Slot 15 stays without one, which the nitro test relies on until it sets the node itself.
        m_structure.upgrades[6].parentNodeId = 0;   // the spoiler hangs from the root
        m_structure.upgrades[6].position = CVec3(0.0f, -2.0f, 1.0f);
        m_structure.upgrades[3].parentNodeId = 0;
        CModelDefStore::ms_models[kCar] = m_carDef.get();

        m_clump = SgClumpCreate();
        SgFrame* root = SgFrameCreate();
        SgClumpSetFrame(m_clump, root);
        for (int32_t id : kWheelFrames) {
            SgFrame* f = SgFrameCreate();
            FrameSetNodeId(f, id);
            SgFrameAddChild(root, f);
            SgAtomic* own = SgAtomicCreate();
            SgAtomicSetFrame(own, f);
            SgClumpAddAtomic(m_clump, own);
            // The car's own model id is what lets PartsOn tell this atomic from a fitted part on
            // the same frame.
            SetAtomicModelId(own, kCar);
        }
        m_car = Car(kCar);
        m_car->m_renderObject = reinterpret_cast<SgObject*>(m_clump);
        // With no handling flags set, a flag that appears on the car must have come from an
        // upgrade.
        std::memset(&m_handling, 0, sizeof(m_handling));
        m_car->handling = &m_handling;
    }
    void TearDown() override
    {
        // The clump belongs to the fixture. Taking it off the car first leaves a single owner to
        // destroy it below.
        m_car->m_renderObject = nullptr;
        delete m_car;
        SgClumpDestroy(m_clump);
        // The atomics are reached through the store, so this loop has to run before m_upgradeDefs
        // is cleared and while the engine is still up.
        for (const UpgradeDef& u : kUpgrades) {
            CModelDef* def = CModelDefStore::ms_models[u.id];
            SgAtomicDestroy(reinterpret_cast<SgAtomic*>(def->sceneObject));
            def->sceneObject = nullptr;
            CModelDefStore::ms_models[u.id] = nullptr;
        }
        m_upgradeDefs.clear();
        CModelDefStore::ms_models[kCar] = nullptr;
        CUpgradeLinkTable::Clear();
        // The engine goes last of the scene work, after the clump and the upgrade atomics are
        // gone.
        m_engine.reset();
        VehicleTestWorld::TearDown();
    }

    // The models of the part atomics on a wheel frame, and whether the frame's own atomic shows.
    std::vector<int32_t> PartsOn(int32_t frameId, bool* ownShown = nullptr)
    {
        // Walks the frame's circular object list until it is back at the list head. The frame must
        // exist, since the lookup result is used directly. ownShown is written only when an atomic
        // of model 400 turns up, so callers preset it to the value that would fail their check.
        std::vector<int32_t> ids;
        SgFrame* f = FindFrameByNodeId(m_clump, frameId);
        for (SgLink* l = f->objects.next; l != &f->objects; l = l->next) {
            // The link sits inside the frame object, so the macro steps back from the link to its
            // owner. The cast to SgAtomic holds because the fixture puts nothing but atomics on
            // these frames.
            SgAtomic* a = reinterpret_cast<SgAtomic*>(SG_LINK_OWNER(l, SgFrameObject, inFrame));
            if (GetAtomicModelId(a) == kCar) {
                if (ownShown)
                    *ownShown = (a->base.object.flags & SG_ATOMIC_RENDER) != 0;
            } else {
                ids.push_back(GetAtomicModelId(a));
            }
        }
        return ids;
    }
    // The models of the attached parts of the clump.
    std::vector<int32_t> AttachedParts()
    {
        // Picks the atomics whose flags carry 0x800. Parts that replace a frame don't count here:
        // with wheels 1073 and spoiler 1000 both fitted, the refit test expects just 1000.
        std::vector<int32_t> ids;
        for (SgLink* l = m_clump->atomics.next; l != &m_clump->atomics; l = l->next) {
            SgAtomic* a = SG_LINK_OWNER(l, SgAtomic, inClump);
            if (GetAtomicFlags(a) & 0x800)
                ids.push_back(GetAtomicModelId(a));
        }
        return ids;
    }
    int32_t Entries(int32_t model) const
    {
        // Counts instead of searching, so a model recorded twice shows up as 2 and not merely as
        // present.
        int32_t n = 0;
        for (int16_t u : m_car->upgrades)
            n += u == model;
        return n;
    }

    std::unique_ptr<testkit::SceneEngineScope> m_engine;
    std::vector<std::unique_ptr<CAtomicModelDef>> m_upgradeDefs;
    std::unique_ptr<CVehicleModelDef> m_carDef;
    // The car definition points at this structure without owning it, so a test can change a slot's
    // parent node in place and the car sees it at once.
    CVehicleStructure m_structure{};
    SgClump* m_clump = nullptr;
    CVehicleEntity* m_car = nullptr;
    // Shared by pointer with the car, so setting a flag here changes what the car regards as its
    // natural handling.
    CCarHandling m_handling{};
};

TEST_F(VehicleUpgradesTest, WheelsReplaceAllFourWheelFramesAndAnswerWhatTheyReplaced)
{
    // An answer of -1 means that nothing was replaced.
    EXPECT_EQ(m_car->AddUpgrade(1073), -1);
    for (int32_t id : kWheelFrames) {
        // Starts as true, so a frame whose own atomic was not found would fail the check below.
        bool own = true;
        EXPECT_EQ(PartsOn(id, &own), std::vector<int32_t>{1073}) << id;
        EXPECT_FALSE(own) << id;
    }
    // The same wheel twice: it replaced itself and keeps one entry.
    EXPECT_EQ(m_car->AddUpgrade(1073), 1073);
    EXPECT_EQ(Entries(1073), 1);
    EXPECT_EQ(PartsOn(4), std::vector<int32_t>{1073});

    EXPECT_EQ(m_car->AddUpgrade(1025), 1073);   // the off-road wheels
    EXPECT_EQ(Entries(1073), 0);
    EXPECT_EQ(Entries(1025), 1);
    // Bit 20 comes with 1025 and leaves with it when 1073 takes over, because the handling data
    // doesn't have the bit. Once the handling data has it, the same change of wheels must leave it
    // set.
    EXPECT_NE(m_car->handlingFlags & (1u << 20), 0u);
    EXPECT_EQ(m_car->AddUpgrade(1073), 1025);
    EXPECT_EQ(m_car->handlingFlags & (1u << 20), 0u);
    m_handling.handlingFlags = 1u << 20;   // off-road by nature: kept
    m_car->handlingFlags |= 1u << 20;
    m_car->AddUpgrade(1073);
    EXPECT_NE(m_car->handlingFlags & (1u << 20), 0u);

    // Any value other than 1 will do here; it makes the reset to 1.0 by RemoveUpgrade visible.
    m_car->upgradeFactor = 0.7f;
    m_car->RemoveUpgrade(1073);
    EXPECT_EQ(Entries(1073), 0);
    EXPECT_EQ(m_car->upgradeFactor, 1.0f);
    for (int32_t id : kWheelFrames) {
        // The opposite preset from the fitting check: the frame's own wheel has to be found and
        // shown to turn this true.
        bool own = false;
        EXPECT_TRUE(PartsOn(id, &own).empty()) << id;
        EXPECT_TRUE(own) << id;
    }
}

TEST_F(VehicleUpgradesTest, AttachedPartsReplaceTheirSlotAndBringTheirPartner)
{
    EXPECT_EQ(m_car->AddUpgrade(1000), -1);
    EXPECT_EQ(AttachedParts(), std::vector<int32_t>{1000});
    EXPECT_EQ(m_car->UpgradeInSlot(6), 1000);
    // Both spoilers use slot 6, so 1001 evicts 1000 from the clump and from the table, and the
    // call names the evicted model.
    EXPECT_EQ(m_car->AddUpgrade(1001), 1000);
    EXPECT_EQ(AttachedParts(), std::vector<int32_t>{1001});
    EXPECT_EQ(Entries(1000), 0);
    EXPECT_EQ(Entries(1001), 1);

    // Links the two skirts, so fitting 1007 also puts 1017 on the clump. The table records just
    // 1007, and removing 1007 has to take both parts off again.
    CUpgradeLinkTable::Add(1007, 1017);
    EXPECT_EQ(m_car->AddUpgrade(1007), -1);
    // The two skirts are counted one by one, so the check doesn't depend on the order of atomics
    // in the clump.
    std::vector<int32_t> parts = AttachedParts();
    EXPECT_EQ(std::count(parts.begin(), parts.end(), 1007), 1);
    EXPECT_EQ(std::count(parts.begin(), parts.end(), 1017), 1);
    EXPECT_EQ(Entries(1007), 1);
    EXPECT_EQ(Entries(1017), 0);   // the partner comes with its upgrade
    m_car->RemoveUpgrade(1007);
    EXPECT_EQ(AttachedParts(), std::vector<int32_t>{1001});
    EXPECT_EQ(Entries(1007), 0);

    // Takes a slot number, not a model: slot 6 still holds spoiler 1001, the last attached part.
    m_car->RemovePartAtomics(6);
    EXPECT_TRUE(AttachedParts().empty());
}

TEST_F(VehicleUpgradesTest, SpecialSlotsWorkWithoutVisibleParts)
{
    // Nitro: the charges by model, no part without a nitro point.
    EXPECT_EQ(m_car->AddUpgrade(1010), -1);
    // The charges follow the model: 10 for 1010, 5 for 1009 and 2 for 1008. Changing bottles sets
    // the new amount instead of adding, so 10 becomes 5 and not 15.
    EXPECT_EQ(m_car->nitroCharges, 10);
    EXPECT_NE(m_car->handlingFlags & (1u << 19), 0u);
    EXPECT_TRUE(AttachedParts().empty());
    EXPECT_EQ(m_car->AddUpgrade(1009), 1008);   // a fitted nitro reports the small bottle
    EXPECT_EQ(m_car->nitroCharges, 5);
    m_car->RemoveUpgrade(1009);
    EXPECT_EQ(m_car->nitroCharges, 0);
    EXPECT_EQ(m_car->handlingFlags & (1u << 19), 0u);
    // With a parent node for slot 15 the bottle now gets a visible part. The answer is -1 again
    // because the previous nitro was removed.
    m_structure.upgrades[15].parentNodeId = 0;
    EXPECT_EQ(m_car->AddUpgrade(1008), -1);
    EXPECT_EQ(m_car->nitroCharges, 2);
    EXPECT_EQ(AttachedParts(), std::vector<int32_t>{1008});

    // Hydraulics: fitted twice reports itself; removing gives the private collision slot back.
    EXPECT_EQ(m_car->AddUpgrade(1087), -1);
    EXPECT_EQ(m_car->AddUpgrade(1087), 1087);
    EXPECT_EQ(Entries(1087), 1);
    // An assertion that stops the test, because the slot number is used as an index a few lines
    // on.
    ASSERT_TRUE(m_car->TakePrivateCollisionSlot());
    // Saved first, since RemoveUpgrade sets the car's collisionSlot to -1 and the record could no
    // longer be found through the car.
    const int32_t slot = m_car->collisionSlot;
    ASSERT_GE(slot, 0);
    m_car->RemoveUpgrade(1087);
    EXPECT_EQ(m_car->collisionSlot, -1);
    EXPECT_EQ(CVehicleEntity::CollisionSlotRecord(slot).owner, nullptr);
    EXPECT_EQ(m_car->handlingFlags & (1u << 17), 0u);
    // Removing the hydraulics is expected to leave the car with a small upward speed of 0.02.
    EXPECT_NEAR(m_car->moveSpeed.z, 0.02f, 1e-6f);

    // Stereo on a vehicle without a car's bass: fitted and removed, the audio is not touched.
    EXPECT_EQ(m_car->AddUpgrade(1086), -1);
    // Bit 52 lies beyond 32 bits, so the literal has to be 64 bits wide.
    EXPECT_TRUE(m_car->HasVehicleFlag(1ull << 52));
    EXPECT_EQ(CAudioSystem::bassBoost, 0);
    m_car->RemoveUpgrade(1086);
    EXPECT_FALSE(m_car->HasVehicleFlag(1ull << 52));
    EXPECT_EQ(m_car->UpgradeInSlot(17), -1);

    // A car's bass state steps and reaches the audio.
    std::unique_ptr<CCarEntity> car(new CCarEntity(kCar, 1, false));
    car->handling = &m_handling;
    EXPECT_EQ(car->AddUpgrade(1086), -1);
    EXPECT_EQ(car->bassState, 1);
    EXPECT_EQ(CAudioSystem::bassBoost, 1);
    // Fitting the stereo again reports itself and must not step the bass on: the state stays at 1.
    EXPECT_EQ(car->AddUpgrade(1086), 1086);
    EXPECT_EQ(car->bassState, 1);
    car->RemoveUpgrade(1086);
    EXPECT_EQ(car->bassState, 0);
    EXPECT_EQ(CAudioSystem::bassBoost, 0);
    EXPECT_FALSE(car->HasVehicleFlag(1ull << 52));
}

TEST_F(VehicleUpgradesTest, BumpersOnTheirFramesAndAttachedPartsGetTheModelsPlate)
{
    SgFrame* root = SgClumpGetFrame(m_clump);
    // The fixture has no bumper frames, so they are added here. They start empty, which is why
    // PartsOn(12) later finds just the bumper.
    for (int32_t id : {12, 13}) {
        SgFrame* f = SgFrameCreate();
        FrameSetNodeId(f, id);
        SgFrameAddChild(root, f);
    }
    // A "carplate" material on the car's body: a part that carries the plate swaps it for the model's material.
    SgTexture* plateName = SgTextureCreate(nullptr);
    SgTextureSetName(plateName, "carplate");
    auto carplate = [plateName] {
        SgMaterial* m = SgMaterialCreate();
        SgMaterialSetTexture(m, plateName);
        return m;
    };
    SgGeometry* body = SgGeometryCreate(3, 1, 0);
    SgMaterial* own = carplate();
    SgTriangleSetVertexIndices(body, &body->triangles[0], 0, 1, 2);
    SgTriangleSetMaterial(body, &body->triangles[0], own);
    // Drops the local reference. The triangle's assignment keeps the material alive in the
    // geometry's list, where the steps read it. The geometry is handed to the atomic in the same
    // way below.
    SgMaterialDestroy(own);
    SgGeometryBuildMesh(body);
    SgAtomic* bodyAtomic = SgAtomicCreate();
    SgAtomicSetGeometry(bodyAtomic, body, 0);
    SgGeometryDestroy(body);
    SgAtomicSetFrame(bodyAtomic, root);
    SgClumpAddAtomic(m_clump, bodyAtomic);
    // Marks the body as belonging to the car's model, like the wheels' own atomics.
    SetAtomicModelId(bodyAtomic, kCar);

    SgMaterial* plate = SgMaterialCreate();
    m_carDef->plateMaterial = plate;
    struct Step {
        int32_t upgrade;
        bool plated;
    } const steps[] = {
        {1073, false},   // wheels replace frames too, but carry no plate
        {1117, true},    // front bumper on frame 12
        {1140, true},    // rear bumper on frame 13
        {1000, true},    // an attached spoiler: the plate is applied again
        {1086, false},   // the stereo fits nothing visible
    };
    // The steps build on one another, as nothing is removed between them. After each upgrade the
    // body's first material shows whether the plate was applied.
    for (const Step& s : steps) {
        m_car->AddUpgrade(s.upgrade);
        // Compares pointers: the plate counts as applied only if this very material object took
        // the place of the "carplate" one.
        const bool plated = body->matList.materials[0] == plate;
        EXPECT_EQ(plated, s.plated) << s.upgrade;
        if (plated) {   // back to the body's own material for the next step
            SgMaterial* fresh = carplate();
            ReplaceGeometryMaterial(body, plate, fresh);
            SgMaterialDestroy(fresh);
        }
    }
    EXPECT_EQ(PartsOn(12), std::vector<int32_t>{1117});
    m_carDef->plateMaterial = nullptr;
    // After the last swap back, the test's own reference must be the one that remains. A higher
    // count would mean that a replaced material was not released.
    EXPECT_EQ(plate->refCount, 1);
    SgMaterialDestroy(plate);
    SgTextureDestroy(plateName);
}

TEST_F(VehicleUpgradesTest, AFullTableRefusesAnUpgradeItCouldNotRecord)
{
    // Fills the table with a value that is no upgrade of the fixture, so no entry is free and none
    // can be replaced.
    for (int16_t& u : m_car->upgrades)
        u = 1;
    // -1 is also the answer of a successful first fit, so the checks on parts, entries and the
    // stereo flag are what prove the refusal.
    EXPECT_EQ(m_car->AddUpgrade(1000), -1);
    EXPECT_TRUE(AttachedParts().empty());
    EXPECT_EQ(Entries(1000), 0);
    EXPECT_EQ(m_car->AddUpgrade(1086), -1);
    EXPECT_FALSE(m_car->HasVehicleFlag(1ull << 52));

    // An entry holding the replaced upgrade makes room.
    for (int16_t& u : m_car->upgrades)
        u = -1;
    // On an empty table 1000 lands in entry 0; the loop then fills the rest. 1001 shares slot 6
    // with it, so it can take over entry 0 although no entry is free.
    ASSERT_EQ(m_car->AddUpgrade(1000), -1);
    for (int16_t& u : m_car->upgrades)
        if (u == -1)
            u = 1;
    EXPECT_EQ(m_car->AddUpgrade(1001), 1000);
    EXPECT_EQ(m_car->upgrades[0], 1001);
    EXPECT_EQ(AttachedParts(), std::vector<int32_t>{1001});
}

TEST_F(VehicleUpgradesTest, RefitPutsTheRecordedUpgradesBack)
{
    // An empty table must survive a refit: no part appears and every entry stays -1.
    m_car->RefitUpgrades();
    for (int16_t u : m_car->upgrades)
        EXPECT_EQ(u, -1);
    EXPECT_TRUE(AttachedParts().empty());

    // Written straight into the table with a gap between them, so the clump has no parts yet. The
    // refit must skip the empty entries, fit both parts and leave one entry for each model.
    m_car->upgrades[0] = 1000;
    m_car->upgrades[3] = 1073;
    m_car->RefitUpgrades();
    EXPECT_EQ(AttachedParts(), std::vector<int32_t>{1000});
    EXPECT_EQ(PartsOn(5), std::vector<int32_t>{1073});
    EXPECT_EQ(Entries(1000), 1);
    EXPECT_EQ(Entries(1073), 1);
}

TEST_F(VehicleUpgradesTest, PartStatesFadingAndMarks)
{
    SgFrame* frame = FindFrameByNodeId(m_clump, 2);
    SgAtomic* intact = SgAtomicCreate();
    SgAtomic* damaged = SgAtomicCreate();
    SgAtomicSetFrame(intact, frame);
    SgAtomicSetFrame(damaged, frame);
    SgClumpAddAtomic(m_clump, intact);
    SgClumpAddAtomic(m_clump, damaged);
    // These values are matched against the state given to ShowPartState: 1 shows the intact atomic
    // and 2 the damaged one. The wheel's own atomic has neither and must keep its visibility.
    SetAtomicFlagsValue(intact, 1);
    SetAtomicFlagsValue(damaged, 2);
    m_car->ShowPartState(frame, 2);
    EXPECT_FALSE(intact->base.object.flags & SG_ATOMIC_RENDER);
    EXPECT_TRUE(damaged->base.object.flags & SG_ATOMIC_RENDER);
    EXPECT_TRUE(m_car->HasVehicleFlag(VehicleFlag::showsPartDamage));
    bool own = false;
    PartsOn(2, &own);
    EXPECT_TRUE(own);   // no part state: left alone
    // Going back to state 1 has to swap the two again, so the change works in both directions.
    m_car->ShowPartState(frame, 1);
    EXPECT_TRUE(intact->base.object.flags & SG_ATOMIC_RENDER);
    EXPECT_FALSE(damaged->base.object.flags & SG_ATOMIC_RENDER);

    m_car->MarkPartAtomics(2);
    EXPECT_TRUE(GetAtomicFlags(damaged) & 0x1000);
    m_car->UnmarkPartAtomics(2);
    EXPECT_FALSE(GetAtomicFlags(damaged) & 0x1000);

    // Four calls must cover the 55 from 200 to 255 and stop there. The step up is therefore larger
    // than the 8 of the fade out, as 4 * 8 would only reach 232.
    SetClumpAlpha(m_clump, 200);
    for (int32_t i = 0; i < 4; ++i)
        m_car->UpdateFade();
    EXPECT_EQ(GetClumpAlpha(m_clump), 255);
    m_car->SetVehicleFlag(VehicleFlag::fadeOutForRemoval, true);
    m_car->UpdateFade();
    EXPECT_EQ(GetClumpAlpha(m_clump), 247);
    // Less than one step of 8 is left, so the alpha must stop at 0 and not go below it.
    SetClumpAlpha(m_clump, 5);
    m_car->UpdateFade();
    EXPECT_EQ(GetClumpAlpha(m_clump), 0);
}

TEST_F(VehicleUpgradesTest, FrameRotationKeepsThePosition)
{
    SgFrame* frame = FindFrameByNodeId(m_clump, 4);
    const SgV3d at = {1.0f, 2.0f, 3.0f};
    SgFrameTranslate(frame, &at, SG_COMBINE_REPLACE);
    // Turns by a quarter about axis 2, so the right vector goes from x to y while the translation
    // stays.
    CVehicleEntity::SetFrameRotation(frame, 2, true, 3.14159265f / 2.0f);
    const SgMatrix* m = SgFrameGetMatrix(frame);
    EXPECT_NEAR(m->pos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(m->pos.z, 3.0f, 1e-5f);
    EXPECT_NEAR(m->right.y, 1.0f, 1e-5f);   // x turned onto y
    // Passing false adds to the turn already there: a second quarter takes the right vector from y
    // to -x. The matrix pointer fetched earlier is read again, so it has to show the frame's
    // current matrix.
    CVehicleEntity::SetFrameRotation(frame, 2, false, 3.14159265f / 2.0f);
    EXPECT_NEAR(m->pos.y, 2.0f, 1e-5f);
    EXPECT_NEAR(m->right.x, -1.0f, 1e-5f);   // a half turn in all
}

// A vehicle whose door openings are recorded.
class DoorVehicle : public CVehicleEntity {
public:
    DoorVehicle() : CVehicleEntity(1) {}
    float DoorOpenAmount(int32_t door) override { return opening[door]; }
    void SetDoorOpening(CPedEntity*, int32_t, int32_t door, bool, float amount) override
    {
        // Keeps the amount per door and the door last set, so a test can tell a door set to its
        // old value from one that was never touched.
        opening[door] = amount;
        lastDoor = door;
    }
    bool IsDoorMissing(int32_t door) override { return door == missing; }
    float opening[6] = {};
    // -1 means that no opening has been set yet; the tests read "moves" from this.
    int32_t lastDoor = -1;
    int32_t missing = -1;
};

using DriveDoorTest = VehicleTestWorld;

TEST_F(DriveDoorTest, DoorsFollowTheAnimWindows)
{
    CCarAnimGroupRecord::ClearAll();
    CCarAnimGroupRecord& r = CCarAnimGroupRecord::Get(0);
    // Four windows of equal length 0.4, shifted by 0.1, so a wrong choice of window gives a
    // different amount.
    const float starts[4] = {0.1f, 0.2f, 0.3f, 0.4f}, ends[4] = {0.5f, 0.6f, 0.7f, 0.8f};
    for (int32_t i = 0; i < 4; ++i) {
        r.doorSwingStart[i] = starts[i];
        r.doorSwingEnd[i] = ends[i];
    }
    struct Case {
        int32_t group, anim;
        float time, current;
        bool moves;
        float amount;
    };
    // Anim 356 at 0.3 lies halfway through window 0 (0.1 to 0.5), so the door is at 0.5. Anim 357
    // at the same time leaves a door at 0.7 alone, since opening doesn't pull it back. Closing
    // mirrors this: 369 at 0.4 is halfway through window 1 and gives 0.5, while 370 doesn't raise
    // a door at 0.2. Anim 386 does both: it opens from 0.05 over 0.15, then closes from 0.3 over
    // 0.175.
    const Case cases[] = {
        {88, 355, 0.05f, 0.5f, true, 0.0f},   {88, 356, 0.3f, 0.0f, true, 0.5f},
        {88, 357, 0.3f, 0.7f, false, 0.0f},   {88, 358, 0.6f, 0.0f, true, 1.0f},
        {88, 373, 0.2f, 0.5f, true, 0.0f},    {88, 376, 0.5f, 0.0f, true, 0.5f},
        {88, 364, 0.0f, 0.0f, true, 1.0f},    {113, 366, 0.0f, 0.0f, true, 1.0f},
        {95, 365, 0.5f, 0.0f, false, 0.0f},   {88, 367, 0.1f, 0.0f, true, 1.0f},
        {88, 369, 0.4f, 1.0f, true, 0.5f},    {88, 370, 0.4f, 0.2f, false, 0.0f},
        {88, 368, 0.7f, 1.0f, true, 0.0f},    {88, 380, 0.6f, 0.1f, true, 0.5f},
        {88, 383, 0.9f, 1.0f, true, 0.0f},    {88, 378, 0.25f, 0.0f, true, 0.5f},
        {88, 387, 0.05f, 1.0f, true, 0.0f},   {88, 388, 0.5f, 0.0f, true, 1.0f},
        {88, 384, 0.055f, 0.0f, true, 0.5f},  {88, 385, 0.005f, 1.0f, true, 0.0f},
        {88, 385, 0.2f, 0.0f, true, 1.0f},    {88, 386, 0.1f, 0.0f, true, 0.05f / 0.15f},
        {88, 386, 0.4f, 1.0f, true, 1.0f - 0.1f / 0.175f}, {88, 386, 0.4f, 0.2f, false, 0.0f},
        {88, 386, 0.02f, 0.0f, false, 0.0f},  {88, 386, 0.5f, 1.0f, true, 0.0f},
        {88, 390, 0.5f, 0.0f, false, 0.0f},   {88, 377, 0.5f, 0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        // A new vehicle for each case, so lastDoor starts at -1 and no opening carries over.
        DoorVehicle* v = new DoorVehicle();
        v->opening[3] = c.current;
        v->DriveDoorByAnim(nullptr, 8, c.group, c.anim, c.time);
        EXPECT_EQ(v->lastDoor == 3, c.moves) << c.anim << " at " << c.time;
        if (c.moves) {
            EXPECT_NEAR(v->opening[3], c.amount, 1e-5f) << c.anim << " at " << c.time;
        }
        delete v;
    }
    // Door ids map to the car's doors; a missing door is left alone.
    DoorVehicle* v = new DoorVehicle();
    // Ids 10 and 18 share door 2, which is already open when 18 comes and must still be set.
    // Neighbouring entries name different doors, so a stale lastDoor can't pass.
    const std::pair<int32_t, int32_t> ids[] = {{8, 3}, {9, 5}, {10, 2}, {11, 4}, {18, 2}};
    for (const auto& [id, door] : ids) {
        v->DriveDoorByAnim(nullptr, id, 88, 358, 0.9f);
        EXPECT_EQ(v->lastDoor, door) << id;
    }
    v->missing = 2;
    v->lastDoor = -1;
    v->DriveDoorByAnim(nullptr, 10, 88, 358, 0.9f);
    EXPECT_EQ(v->lastDoor, -1);
    delete v;
    CCarAnimGroupRecord::ClearAll();
}

TEST_F(DriveDoorTest, SeatAnimSetsByVehicleSkillAndSpeed)
{
    CCarAnimGroupRecord::ClearAll();
    CCarHandling handling{};
    CVehicleEntity* v = Car();
    v->handling = &handling;
    using Set = CVehicleEntity::SeatAnimSet;
    // Compares all four animations, so a set that is right in its base pose but wrong in steering
    // or reverse still fails.
    auto same = [](const Set& a, const Set& b) {
        return a.base == b.base && a.steerLeft == b.steerLeft && a.steerRight == b.steerRight && a.reverse == b.reverse;
    };
    // Lowering the second argument to 0.3 changes just the steering pair, 66 and 67 to 85 and 86.
    // Raising the first from 10 to 50 changes the whole set, to base 63.
    EXPECT_TRUE(same(v->ChooseSeatAnimSet(10.0f, 0.5f), Set{60, 66, 67, 78}));
    EXPECT_TRUE(same(v->ChooseSeatAnimSet(10.0f, 0.3f), Set{60, 85, 86, 78}));
    EXPECT_TRUE(same(v->ChooseSeatAnimSet(50.0f, 0.5f), Set{63, 72, 73, 80}));
    EXPECT_TRUE(same(v->ChooseSeatAnimSet(60.0f, 0.1f), Set{63, 89, 90, 80}));
    CCarAnimGroupRecord::Get(0).options = 0x4;
    EXPECT_TRUE(same(v->ChooseSeatAnimSet(10.0f, 0.5f), Set{91, 92, 93, 94}));
    CCarAnimGroupRecord::Get(0).options = 0x8;
    EXPECT_TRUE(same(v->ChooseSeatAnimSet(10.0f, 0.5f), Set{95, 96, 97, 98}));
    // The record's option 0x8 is still set, so this shows that physics class 5 comes before it.
    // With model flag 0x400 the class no longer counts and the option's set returns.
    v->physicsClass = 5;
    EXPECT_TRUE(same(v->ChooseSeatAnimSet(10.0f, 0.5f), Set{81, 82, 83, 84}));
    handling.modelFlags = 0x400;   // a boat seated like a car
    EXPECT_TRUE(same(v->ChooseSeatAnimSet(10.0f, 0.5f), Set{95, 96, 97, 98}));
    // Low seating wins over the option that is still set in the record, giving base 61 instead of
    // 95.
    v->SetVehicleFlag(VehicleFlag::lowSeating, true);
    EXPECT_TRUE(same(v->ChooseSeatAnimSet(10.0f, 0.5f), Set{61, 68, 69, 78}));
    CCarAnimGroupRecord::ClearAll();
}

} // namespace
