#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/streaming/ObjectTuning.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/ShadowStore.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/FxTestEffects.h"

namespace {

constexpr int32_t kDamageTestPistol = 22;

// Objects of tuned box models over the ped test world; explosions and decals are read from their stores.
class ObjectDamageTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        CObjectTuningStore::WriteDefaults();
        CExplosionManager::ResetExplosions();
        CShadowStore::ClearPersistentDecals();
        savedPlant = CModelIdTable::ids[CModelIdTable::GrassPlant];
        savedHouse = CModelIdTable::ids[CModelIdTable::GrassHouse];
    }
    void TearDown() override
    {
        CExplosionManager::ResetExplosions();
        CShadowStore::ClearPersistentDecals();
        for (CObjectEntity* o : objects)
            delete o;
        objects.clear();
        CModelIdTable::ids[CModelIdTable::GrassPlant] = savedPlant;
        CModelIdTable::ids[CModelIdTable::GrassHouse] = savedHouse;
        TearDownWorld();
        CObjectTuningStore::ms_count = 0;
    }

    // A tuning record of a movable object with the break kind; damage and smash multipliers 1.
    CObjectTuning& Tuning(uint8_t breakKind)
    {
        const int32_t i = CObjectTuningStore::ms_count++;
        CObjectTuning& t = CObjectTuningStore::ms_records[i];
        t = CObjectTuningStore::ms_records[0];
        t.value1 = t.value2 = 50.0f;
        t.value7 = 1.0f;
        t.value11 = 1.0f;
        t.byte1 = breakKind;
        return t;
    }
    // An object of a 1 x 1 x 1 box model with the record (its index follows the last record written).
    CObjectEntity* Make(const CVec3& at = CVec3(1.0f, 2.0f, 3.0f), const CVec3& lo = CVec3(-0.5f, -0.5f, 0.0f),
                        const CVec3& hi = CVec3(0.5f, 0.5f, 1.0f))
    {
        const int32_t model = BoxModel(lo, hi);
        boxModels[model - kFirstBoxModel].objectTuning = static_cast<int16_t>(CObjectTuningStore::ms_count - 1);
        CObjectEntity* o = CObjectEntity::Create(model);
        o->EnsureMatrix();
        o->SetPosition(at);
        o->m_flags = (o->m_flags | ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE) & ~ENTITY_FLAG_AT_REST_MASK;
        objects.push_back(o);
        return o;
    }
    static bool Gone(const CObjectEntity* o)
    {
        return !(o->m_flags & (ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE)) && (o->m_flags & ENTITY_FLAG_AT_REST) &&
               o->HasPhys(PHYS_IMMUNE_TO_EXPLOSIONS) && o->health == 0.0f;
    }
    static std::vector<const CExplosion*> Explosions()
    {
        std::vector<const CExplosion*> out;
        for (const CExplosion& e : CExplosionManager::ms_explosions)
            if (e.creator || e.victim || e.delayTime)
                out.push_back(&e);
        return out;
    }
    void Hit(CObjectEntity* o, float damage, CWorldEntity* by = nullptr, int32_t weapon = kDamageTestPistol)
    {
        const CVec3 at = o->GetPosition();
        o->TakeDamage(&at, CVec3(0.0f, 0.0f, 1.0f), by, weapon, damage);
    }

    std::vector<CObjectEntity*> objects;
    int16_t savedPlant = -1, savedHouse = -1;
};

// Each break kind at a hit of 150 (health only) and 151 (breaks), then a second hit of 151.
TEST_F(ObjectDamageTest, BreakKindsAtAHitOf150And151)
{
    struct Case {
        uint8_t kind;
        bool damagedAfterFirst, goneAfterFirst, damagedAfterSecond, goneAfterSecond;
    };
    const Case cases[] = {
        {0, false, false, false, false},  {1, true, false, true, false},  {20, false, true, false, true},
        {21, true, false, true, true},    {200, false, true, false, true},
    };
    for (const Case& c : cases) {
        Tuning(c.kind);
        CObjectEntity* soft = Make();
        Hit(soft, 150.0f);
        EXPECT_FLOAT_EQ(soft->health, 850.0f) << int(c.kind);
        EXPECT_FALSE(soft->HasFlag(ENTITY_FLAG_DAMAGED)) << int(c.kind);
        EXPECT_FALSE(Gone(soft)) << int(c.kind);
        EXPECT_EQ(soft->lastDamageWeapon, c.kind ? kDamageTestPistol : 255) << int(c.kind);

        CObjectEntity* o = Make();
        o->moveSpeed = CVec3(0.1f, 0.0f, 0.0f);
        o->JoinMovingList();
        Hit(o, 151.0f);
        EXPECT_EQ(o->HasFlag(ENTITY_FLAG_DAMAGED), c.damagedAfterFirst) << int(c.kind);
        EXPECT_EQ(Gone(o), c.goneAfterFirst) << int(c.kind);
        if (c.goneAfterFirst) {
            EXPECT_EQ(o->moveSpeed.x, 0.0f);
            EXPECT_EQ(o->m_movingListNode, nullptr);
        }
        EXPECT_EQ((o->objectFlags & CObjectEntity::kBrokenIntoPieces) != 0, c.kind == 200) << int(c.kind);
        const bool visibleBefore = o->HasFlag(ENTITY_FLAG_VISIBLE);
        Hit(o, 151.0f);
        EXPECT_EQ(o->HasFlag(ENTITY_FLAG_DAMAGED), c.damagedAfterSecond) << int(c.kind);
        EXPECT_EQ(Gone(o), c.goneAfterSecond) << int(c.kind);
        if (c.kind == 1) {
            EXPECT_EQ(o->HasFlag(ENTITY_FLAG_VISIBLE), visibleBefore);
        }
    }
    EXPECT_TRUE(Explosions().empty());
}

// An exploding object explodes once: kind 9 half a unit above it after 100 ms, made by the player's ped; its own
// blast breaking it into pieces does not explode it again, and the explosion pass finds it spent.
TEST_F(ObjectDamageTest, AnExplodingObjectExplodesOnce)
{
    CPedEntity* player = Ped(0, CVec3(10.0f, 0.0f, 0.0f));
    CPlayerRecord::ms_players[0].ped = player;

    Tuning(21).byte4 = 1;
    CObjectEntity* o = Make();
    Hit(o, 151.0f);   // the damaged model: not destroyed, no blast
    EXPECT_TRUE(Explosions().empty());
    Hit(o, 151.0f);
    std::vector<const CExplosion*> blasts = Explosions();
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0]->kind, 9);
    EXPECT_FLOAT_EQ(blasts[0]->position.z, 3.5f);
    EXPECT_EQ(blasts[0]->creator, player);
    EXPECT_EQ(blasts[0]->delayTime, CFrameClock::gameTimeMs + 100);
    EXPECT_TRUE(o->objectFlags & CObjectEntity::kReactionUsed);
    EXPECT_FALSE(o->Explode());

    CExplosionManager::ResetExplosions();
    Tuning(200).byte4 = 1;
    CObjectEntity* crate = Make(CVec3(5.0f, 5.0f, 0.0f));
    EXPECT_TRUE(crate->Explode());
    EXPECT_EQ(Explosions().size(), 1u);
    EXPECT_TRUE(Gone(crate));
    EXPECT_TRUE(crate->objectFlags & CObjectEntity::kBrokenIntoPieces);
    EXPECT_EQ(crate->lastDamageWeapon, 51);
    EXPECT_FALSE(crate->Explode());
    EXPECT_EQ(Explosions().size(), 1u);

    // Another kind is thrown up and woken instead.
    Tuning(1).byte4 = 1;
    CObjectEntity* barrel = Make(CVec3(-5.0f, 0.0f, 0.0f));
    barrel->m_flags |= ENTITY_FLAG_AT_REST;
    EXPECT_TRUE(barrel->Explode());
    EXPECT_FLOAT_EQ(barrel->moveSpeed.z, 0.5f);
    EXPECT_LE(std::fabs(barrel->moveSpeed.x), 128 * 0.0002f);
    EXPECT_FALSE(barrel->m_flags & ENTITY_FLAG_AT_REST);
    EXPECT_NE(barrel->m_movingListNode, nullptr);
    barrel->LeaveMovingList();
    CPlayerRecord::ms_players[0].ped = nullptr;
}

// Who may break what: the only-the-player flag, the wall only vehicle 601 breaks, attackers of model 530, and a
// hit by something that is a vehicle counting as a vehicle's.
TEST_F(ObjectDamageTest, AttackersThatMayBreakTheObject)
{
    CPedEntity* player = Ped(0, CVec3(10.0f, 0.0f, 0.0f));
    CPedEntity* other = Ped(4, CVec3(12.0f, 0.0f, 0.0f));
    CPlayerRecord::ms_players[0].ped = player;

    Tuning(20);
    CObjectEntity* guarded = Make();
    guarded->m_physicalFlags |= PHYS_ONLY_PLAYER_HARMS;
    Hit(guarded, 151.0f, other);
    EXPECT_FLOAT_EQ(guarded->health, 849.0f);   // the health falls all the same
    EXPECT_FALSE(Gone(guarded));
    Hit(guarded, 151.0f, player);
    EXPECT_TRUE(Gone(guarded));

    CVehicleEntity* car = Vehicle(kFirstBoxModel, CVec3(20.0f, 0.0f, 0.0f));
    car->m_modelIndex = 530;
    CObjectEntity* o = Make();
    Hit(o, 151.0f, car, 55);
    EXPECT_FALSE(Gone(o));
    EXPECT_EQ(o->lastDamageWeapon, 255);
    car->m_modelIndex = 400;
    CObjectEntity* struck = Make();
    Hit(struck, 100.0f, car, 55);
    EXPECT_EQ(struck->lastDamageWeapon, 50);
    Hit(struck, 10.0f, other, 55);
    EXPECT_EQ(struck->lastDamageWeapon, 55);
    struck->m_physicalFlags |= PHYS_IMMUNE_TO_IMPACTS;
    Hit(struck, 10.0f, car, 55);
    EXPECT_FLOAT_EQ(struck->health, 890.0f);   // immune: not even the health falls

    Tuning(20);
    CObjectEntity* wall = Make();
    boxModels[wall->m_modelIndex - kFirstBoxModel].SetName("imy_shash_wall");
    Hit(wall, 151.0f, car);
    EXPECT_FALSE(Gone(wall));
    car->m_modelIndex = 601;
    other->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
    CVehicleEntity::Track(other->vehicle, car);
    Hit(wall, 151.0f, other);
    EXPECT_TRUE(Gone(wall));
    CVehicleEntity::Track(other->vehicle, static_cast<CVehicleEntity*>(nullptr));
    car->m_modelIndex = static_cast<int16_t>(kFirstBoxModel);

    // Without collision nothing is taken.
    CObjectEntity* loose = Make();
    loose->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    Hit(loose, 500.0f);
    EXPECT_FLOAT_EQ(loose->health, 1000.0f);
    CPlayerRecord::ms_players[0].ped = nullptr;
}

// The model effect by effect kind: kind 1 needs a raw damage above 30 and no destruction, kind 2 destruction, kind 3
// either; an offset x below -500 places it at the hit point, and with no hit point none is made.
TEST_F(ObjectDamageTest, ModelEffectsByEffectKind)
{
    testkit::FxTestEffects fx({"obj_fx"});
    ASSERT_TRUE(fx.Ok());
    auto withEffect = [&](uint8_t breakKind, uint8_t effectKind, float offsetX) {
        CObjectTuning& t = Tuning(breakKind);
        t.effectKind = effectKind;
        t.effectOffset = CVec3(offsetX, 0.0f, 1.0f);
        std::snprintf(t.effectBlueprint, sizeof t.effectBlueprint, "obj_fx");
        return Make();
    };
    CObjectEntity* onHit = withEffect(1, 1, 0.0f);
    Hit(onHit, 30.0f);
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), 0);
    Hit(onHit, 31.0f);
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), 1);
    // A raw 31 with a multiplier of 0.5 still makes one.
    CObjectEntity* halved = withEffect(1, 1, 0.0f);
    CObjectTuningStore::ms_records[CObjectTuningStore::ms_count - 1].value7 = 0.5f;
    Hit(halved, 31.0f);
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), 2);
    EXPECT_FLOAT_EQ(halved->health, 984.5f);
    CObjectEntity* onHitSmashed = withEffect(20, 1, 0.0f);
    Hit(onHitSmashed, 200.0f);
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), 2);

    CObjectEntity* onDestroy = withEffect(20, 2, 0.0f);
    Hit(onDestroy, 100.0f);
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), 2);
    Hit(onDestroy, 151.0f);
    ASSERT_EQ(testkit::FxTestEffects::LiveEffects(), 3);
    SgMatrix placed;
    const CVec3 at = onDestroy->GetPosition() + CVec3(0.0f, 0.0f, 1.0f);
    bool found = false;
    for (CIntrusiveListNode* n = gFxCore.effects.head; n; n = n->next) {
        reinterpret_cast<CFxEffectInstance*>(n)->GetWorldMatrix(&placed);
        found |= std::fabs(placed.pos.x - at.x) < 1e-4f && std::fabs(placed.pos.y - at.y) < 1e-4f &&
                 std::fabs(placed.pos.z - at.z) < 1e-4f;
    }
    EXPECT_TRUE(found) << "the destroy effect sits at the offset above the object";

    CObjectEntity* atPoint = withEffect(1, 3, -1000.0f);
    atPoint->TakeDamage(nullptr, CVec3(0.0f, 0.0f, 1.0f), nullptr, kDamageTestPistol, 40.0f);
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), 3);
    Hit(atPoint, 40.0f);
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), 4);
    gFxCore.DestroyAllEffects();
}

// Fire on a grass plant: the health falls by the whole damage and it smokes 3 s after each hit, the more the lower
// its health; burnt out, a change-model plant turns damaged with a scorch decal. Other models take no fire damage.
TEST_F(ObjectDamageTest, PlantDamageDustAndScorch)
{
    Tuning(1).value7 = 4.0f;   // no multiplier for fire
    CObjectEntity* plant = Make();
    CModelIdTable::ids[CModelIdTable::GrassPlant] = plant->m_modelIndex;
    CObjectEntity* crate = Make();

    plant->TakePlantDamage(nullptr, 500.0f);
    EXPECT_FLOAT_EQ(plant->health, 500.0f);
    EXPECT_EQ(plant->dustUntil, CFrameClock::gameTimeMs + 3000);
    EXPECT_FLOAT_EQ(plant->dustStrength, 0.75f);
    CFrameClock::gameTimeMs += 1000;
    plant->TakePlantDamage(nullptr, 300.0f);
    EXPECT_EQ(plant->dustUntil, CFrameClock::gameTimeMs + 3000);
    EXPECT_FLOAT_EQ(plant->dustStrength, 0.9f);
    EXPECT_FALSE(plant->HasFlag(ENTITY_FLAG_DAMAGED));
    plant->TakePlantDamage(nullptr, 300.0f);
    EXPECT_EQ(plant->health, 0.0f);
    EXPECT_EQ(plant->dustUntil, 0u);
    EXPECT_TRUE(plant->HasFlag(ENTITY_FLAG_DAMAGED));
    const CPersistentDecal& d = CShadowStore::decals[0];
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.texture, CShadowStore::textures[CShadowStore::TEX_HELI]);
    EXPECT_EQ(d.lifetime, 30000u);
    EXPECT_FLOAT_EQ(d.position.x, 1.0f);
    EXPECT_EQ(d.intensity, 200);
    EXPECT_EQ(d.red | d.green | d.blue, 0);
    plant->TakePlantDamage(nullptr, 300.0f);   // already burnt: no second decal
    EXPECT_EQ(CShadowStore::decals[1].kind, 0);

    crate->TakePlantDamage(nullptr, 500.0f);
    EXPECT_FLOAT_EQ(crate->health, 1000.0f);

    // A grass house of kind 200 burns into pieces without dust.
    Tuning(200);
    CObjectEntity* house = Make();
    CModelIdTable::ids[CModelIdTable::GrassHouse] = house->m_modelIndex;
    house->TakePlantDamage(nullptr, 600.0f);
    EXPECT_EQ(house->dustUntil, 0u);
    house->TakePlantDamage(nullptr, 600.0f);
    EXPECT_TRUE(Gone(house));
    EXPECT_TRUE(house->objectFlags & CObjectEntity::kBrokenIntoPieces);
}

// Dust: strength x box volume / 20 particles (none below 1), each inside the box as placed.
TEST_F(ObjectDamageTest, DustCountsByBoxVolume)
{
    testkit::FxTestEffects fx(testkit::FxTestEffects::PreCreatedNames());
    ASSERT_TRUE(fx.Ok());
    testkit::FxTestEffects::MakePreCreated();
    const CFxEffectInstance* smoke = CFxSystem::preCreatedEffects[CFxSystem::FX_SMOKE_EXPAND];
    ASSERT_NE(smoke, nullptr);
    Tuning(0);
    struct Case {
        CVec3 hi;
        float strength;
        size_t particles;
    };
    const Case cases[] = {
        {CVec3(1.0f, 1.0f, 1.0f), 1.0f, 0},
        {CVec3(2.0f, 2.0f, 5.0f), 1.0f, 1},
        {CVec3(2.0f, 2.0f, 5.0f), 0.99f, 0},
        {CVec3(2.0f, 2.0f, 5.0f), 3.5f, 3},
    };
    size_t total = 0;
    for (const Case& c : cases) {
        CObjectEntity* o = Make(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f), c.hi);
        o->dustStrength = c.strength;
        o->EmitDust();
        total += c.particles;
        EXPECT_EQ(testkit::FxTestEffects::ParticlesOf(smoke).size(), total) << c.hi.x << " " << c.strength;
    }
}

} // namespace
