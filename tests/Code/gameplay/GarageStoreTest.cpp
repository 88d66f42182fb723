/*
 * Checks how garages turn vehicles into stored records and back. A garage empties its floor into
 * the table of its type, an impound garage queues the vehicles sent to it, and a record rebuilds
 * its car once the player comes near. Storing deletes vehicles, so the tests follow them by first
 * colour and compare table contents with the count of live vehicles. The garages and tables are
 * static members of CGarageManager, and a test that needs them empty partway through calls Init
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/Code/gameplay/GarageFixture.h"

namespace {

// The storage and impound tables: cars are told apart by their first colour.
class GarageStoreTest : public GarageFixture {
protected:
    // The colour is copied into the stored record, so a test can still tell which car a record
    // came from after the vehicle is deleted.
    CVehicleEntity* Coloured(float x, float y, uint8_t colour, int32_t model = kGarCar)
    {
        CVehicleEntity* v = Car(x, y, model);
        v->colours[0] = colour;
        return v;
    }
    static const CStoredCar* Table(int32_t t) { return CGarageManager::ms_storedCars[t]; }
};

TEST_F(GarageStoreTest, ShuttingStoresTheFirstFourFoundFromTheLastSlotAndDeletesTheRest)
{
    Square(17, 0.0f, 0.0f, 20.0f);   // table 1
    CGarage& g = CGarageManager::ms_garages[0];
    // The cars stand at x = 3, 6, 9, 12 and 15 with colours 10 to 14. The search starts from the
    // last pool slot, so colour 14 takes record 0 and colour 10, found fifth, is deleted without a
    // record.
    for (uint8_t i = 0; i < 5; ++i)
        Coloured(3.0f + 3.0f * i, 5.0f, static_cast<uint8_t>(10 + i));
    CVehicleEntity* mission = Coloured(10.0f, 14.0f, 99);
    mission->creationSource = 2;
    CVehicleEntity* outside = Coloured(40.0f, 5.0f, 98);
    CGarageManager::ms_storedCars[1][3].model = kGarCar;   // an old record is emptied first

    g.StoreCarsInside(CGarage::StoreTableOfType(g.type), 4);
    // Seven vehicles were made; four are stored and deleted and a fifth is just deleted, which
    // leaves two.
    EXPECT_EQ(LiveVehicles(), 2) << "the mission car and the car outside stay";
    EXPECT_EQ(mission->GetPosition().y, 14.0f);
    EXPECT_EQ(outside->colours[0], 98);
    const uint8_t expected[4] = {14, 13, 12, 11};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Table(1)[i].model, kGarCar) << i;
        EXPECT_EQ(Table(1)[i].colours[0], expected[i]) << i;
    }
    EXPECT_EQ(CGarageManager::CountStoredCars(17), 4);
    EXPECT_EQ(CGarageManager::CountStoredCars(16), 0) << "type 16 keeps table 0";

    // A type-16 garage keeps at most four records as well when asked for four; two are asked by its door logic.
    Square(16, 100.0f, 0.0f, 20.0f);
    for (uint8_t i = 0; i < 3; ++i)
        Coloured(103.0f + 3.0f * i, 5.0f, static_cast<uint8_t>(20 + i));
    CGarageManager::ms_garages[1].StoreCarsInside(0, 2);
    EXPECT_EQ(CGarageManager::CountStoredCars(16), 2);
}

// A storage garage of an earlier game is gone once the table is shut down or started again: the storage pass and the
// frame, which look at every record, leave a car standing where it was.
TEST_F(GarageStoreTest, AGarageOfAnEarlierGameNeitherStoresNorRuns)
{
    for (bool shutDown : {true, false}) {
        SCOPED_TRACE(shutDown ? "shut down and started" : "started again");
        CGarageManager::Init();
        // This garage fills index 0 so that the one under test sits at index 1, where a leftover
        // record would lie beyond a freshly reset table.
        Square(16, 200.0f, 0.0f, 20.0f);
        Square(17, 0.0f, 0.0f, 20.0f);
        CGarageManager::ms_garages[1].state = CGarage::STATE_OPEN;
        if (shutDown)
            CGarageManager::Shutdown();
        CGarageManager::Init();
        EXPECT_EQ(CGarageManager::ms_garages[1].type, 0);
        // The spot (10, 5) lies inside the square the old type-17 garage covered, so a surviving
        // record would take this car.
        CVehicleEntity* car = Coloured(10.0f, 5.0f, 7);
        CGarageManager::StoreAllCarsInStorageGarages();
        CGarageManager::Update();
        ASSERT_EQ(LiveVehicles(), 1);
        EXPECT_EQ(car->colours[0], 7);
        EXPECT_EQ(CGarageManager::CountStoredCars(17), 0);
        // Nothing stored the car, so the test removes it itself; otherwise the second round would
        // count two live vehicles instead of one.
        CWorldGrid::RemoveEntity(car);
        delete car;
    }
}

TEST_F(GarageStoreTest, ACarHalfThroughTheDoorwayIsDeletedWithoutASnapshot)
{
    Square(24, 0.0f, 0.0f);   // table 3
    CGarage& g = CGarageManager::ms_garages[0];
    Coloured(5.0f, 9.5f, 1, kGarLong);   // its centre inside, its front sphere 2.5 beyond the wall
    Coloured(5.0f, 4.0f, 2);
    g.StoreCarsInside(3, 4);
    EXPECT_EQ(LiveVehicles(), 0);
    // The straddling car leaves no gap in the table: the car wholly inside takes record 0.
    EXPECT_EQ(Table(3)[0].colours[0], 2);
    EXPECT_TRUE(Table(3)[1].IsEmpty());

    // Storing before a save shuts every open storage garage and takes one car straddling its doorway from outside.
    g.state = CGarage::STATE_OPEN;
    g.door = 1.0f;
    Coloured(5.0f, 11.0f, 3);              // centre outside, back sphere inside the doorway
    CVehicleEntity* mission = Coloured(8.0f, 11.0f, 4);
    mission->creationSource = 2;
    CGarageManager::StoreAllCarsInStorageGarages();
    EXPECT_EQ(g.state, CGarage::STATE_CLOSED);
    EXPECT_EQ(g.door, 0.0f);
    EXPECT_EQ(LiveVehicles(), 1) << "only the mission car is left";
    // Record 0 still held colour 2 from the first half. Storing empties the table before refilling
    // it, so records not yet brought back out as cars are lost when an open garage is stored
    // again.
    EXPECT_TRUE(Table(3)[0].IsEmpty()) << "the table is refilled from what stood inside: nothing";
}

TEST_F(GarageStoreTest, AFourthImpoundedVehiclePushesOutTheOldest)
{
    Square(33, 0.0f, 0.0f, 20.0f);     // table 12, corner (0, 0)
    Square(34, 500.0f, 0.0f, 20.0f);   // table 13, corner (500, 0)
    // These cars are about 71 from corner (0, 0) and about 453 from (500, 0), so all four go to
    // table 12.
    for (uint8_t i = 0; i < 4; ++i) {
        CVehicleEntity* v = Coloured(50.0f, 50.0f + i, static_cast<uint8_t>(30 + i));
        CGarageManager::ImpoundVehicle(v);
    }
    // The impound limit is three, although the table has a fourth record. Colour 30 drops out and
    // the others move down one place, which keeps the oldest at record 0.
    EXPECT_EQ(Table(12)[0].colours[0], 31);
    EXPECT_EQ(Table(12)[1].colours[0], 32);
    EXPECT_EQ(Table(12)[2].colours[0], 33);
    EXPECT_TRUE(Table(12)[3].IsEmpty());
    EXPECT_TRUE(Table(13)[0].IsEmpty());
    CGarageManager::ImpoundVehicle(Coloured(450.0f, 0.0f, 40));
    EXPECT_EQ(Table(13)[0].colours[0], 40) << "the garage with the nearest corner";

    // Without an impound garage nothing is kept.
    CGarageManager::Init();
    Square(16, 0.0f, 0.0f);
    // The car stands inside a type-16 garage, yet that is no impound garage. The loop below also
    // shows that Init emptied tables 12 and 13.
    CGarageManager::ImpoundVehicle(Coloured(5.0f, 5.0f, 41));
    for (int32_t t = 0; t < CGarageManager::kStoreTables; ++t)
        EXPECT_TRUE(Table(t)[0].IsEmpty()) << t;
}

TEST_F(GarageStoreTest, AStoredVehicleComesBackUprightWithEverythingItHad)
{
    CVehicleEntity* v = Car(12.0f, 34.0f, kGarCar, 1.25f);
    v->m_matrix->forward = CVec3(0.6f, 0.0f, -0.8f);   // nose down
    v->m_matrix->up = CVec3(0.8f, 0.0f, 0.6f);
    v->colours[0] = 5, v->colours[1] = 6, v->colours[2] = 7, v->colours[3] = 8;
    v->radioStation = 9;
    v->extras[0] = 1, v->extras[1] = 2;
    v->nitroCharges = 3;
    v->bombState = 2;
    v->handlingFlags = (1u << 19) | (1u << 17) | 0x40u;
    v->m_physicalFlags |= PHYS_IMMUNE_TO_BULLETS | PHYS_IMMUNE_TO_EXPLOSIONS | PHYS_IMMUNE_TO_MELEE;
    v->vehicleFlags |= 1ull << 52;
    CStoredCar record{};
    // A value no bomb state here matches, so the later check for 2 proves that the byte was
    // written.
    record.bombKind = 77;
    record.StoreFrom(v);
    EXPECT_EQ(record.model, kGarCar);
    // Directions are kept in hundredths: 0.6 becomes 60 and -0.8 becomes -80.
    EXPECT_EQ(record.forward[0], 60);
    EXPECT_EQ(record.forward[2], -80);
    EXPECT_EQ(record.storedFlags, CStoredCar::kBulletProof | CStoredCar::kExplosionProof | CStoredCar::kMeleeProof |
                                      CStoredCar::kVehicleFlag52 | CStoredCar::kUpgradeBit17 |
                                      CStoredCar::kNitroFitted);
    EXPECT_EQ(record.bombKind, 2);
    EXPECT_EQ(record.upgradeFlags, v->handlingFlags);

    // A boat keeps the old bomb byte.
    CStoredCar boat = record;
    // The bomb state changes to 1 as well, so an overwritten byte would show up as 1 instead of
    // the copied 2.
    v->physicsClass = 5;
    v->bombState = 1;
    boat.StoreFrom(v);
    EXPECT_EQ(boat.bombKind, 2);

    CVehicleEntity* back = record.RestoreCar();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_modelIndex, kGarCar);
    EXPECT_EQ(back->GetPosition().x, 12.0f);
    EXPECT_EQ(back->GetPosition().z, 1.25f);
    EXPECT_FLOAT_EQ(back->m_matrix->forward.x, 0.6f);
    // With up forced to (0, 0, 1), right is forward x up = (forward.y, -forward.x, 0), so its y is
    // -0.6.
    EXPECT_FLOAT_EQ(back->m_matrix->right.y, -0.6f);
    EXPECT_EQ(back->m_matrix->up.z, 1.0f) << "always upright";
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(back->colours[i], 5 + i);
    EXPECT_EQ(back->radioStation, 9);
    EXPECT_EQ(back->nitroCharges, 3);
    EXPECT_EQ(back->bombState & 7, 2);
    EXPECT_EQ(back->handlingFlags, v->handlingFlags);
    EXPECT_TRUE(back->HasPhys(PHYS_IMMUNE_TO_BULLETS));
    EXPECT_TRUE(back->HasPhys(PHYS_IMMUNE_TO_EXPLOSIONS));
    EXPECT_TRUE(back->HasPhys(PHYS_IMMUNE_TO_MELEE));
    EXPECT_FALSE(back->HasPhys(PHYS_IMMUNE_TO_FIRE));
    EXPECT_TRUE(back->HasVehicleFlag(1ull << 52));
    EXPECT_EQ(static_cast<CCarEntity*>(back)->bassState, 1) << "the stereo's bass comes back with it";
    EXPECT_TRUE(back->HasVehicleFlag(1ull << 17));
    EXPECT_TRUE(back->HasVehicleFlag(1ull << 58));
    EXPECT_FALSE(back->HasVehicleFlag(1ull << 4));
    EXPECT_EQ(back->GetStatus(), VEHICLE_STATUS_ABANDONED);
    EXPECT_EQ(back->creationSource, 1);
    EXPECT_EQ(back->driver, nullptr);
    // The forced extras are static, so values left behind here would outlive this restore.
    EXPECT_EQ(CVehicleModelDef::ms_forcedExtras[0], CVehicleModelDef::kNoForcedExtra) << "the forced extras are used";
    delete back;
}

TEST_F(GarageStoreTest, AModelNotStreamedInStaysStoredAndTheGarageStaysShut)
{
    Square(18, 0.0f, 0.0f);   // table 2
    CStoredCar* t = CGarageManager::ms_storedCars[2];
    t[1].model = kGarUnloaded;
    // An upgrade id of -1 marks an empty place; any id that is set must be loaded before the car
    // can come back.
    for (int16_t& u : t[1].upgrades)
        u = -1;
    t[1].position[0] = 5.0f, t[1].position[1] = 5.0f, t[1].position[2] = 0.5f;
    t[1].forward[1] = 100;
    ped->SetPosition(CVec3(5.0f, -2.0f, 0.0f));   // on foot, 2 from the door
    CGarageManager::ms_garages[0].flags |= CGarage::FLAG_NOT_DETECTED;
    Frames(3);
    EXPECT_EQ(CGarageManager::ms_garages[0].state, CGarage::STATE_CLOSED);
    EXPECT_EQ(LiveVehicles(), 0);
    EXPECT_FALSE(t[1].IsEmpty());

    // An upgrade not loaded holds it back just the same.
    SetLoaded(kGarUnloaded, true);
    t[1].upgrades[0] = 1099;
    Frames(1);
    EXPECT_EQ(CGarageManager::ms_garages[0].state, CGarage::STATE_CLOSED);
    t[1].upgrades[0] = -1;
    // With the model loaded and no upgrade pending, a single frame creates the car, empties its
    // record and starts the door.
    Frames(1);
    EXPECT_EQ(CGarageManager::ms_garages[0].state, CGarage::STATE_OPENING);
    EXPECT_TRUE(t[1].IsEmpty());
    EXPECT_EQ(LiveVehicles(), 1);
}

TEST_F(GarageStoreTest, ImpoundedVehiclesLineUpWhenThePlayerComesAndGoBackWhenHeLeaves)
{
    Square(35, 0.0f, 0.0f, 20.0f);   // table 14, axis A along +x
    CGarage& g = CGarageManager::ms_garages[0];
    // Impounding takes a snapshot and leaves the vehicle alive, so these two originals near x =
    // 300 remain part of the live counts below: 2 + 2 placed = 4.
    for (uint8_t i = 0; i < 2; ++i)
        CGarageManager::ImpoundVehicle(Coloured(300.0f, 300.0f + 10.0f * i, static_cast<uint8_t>(50 + i)));
    // The distance runs to the near wall at x = 0; the centre at (10, 10) is 80 away.
    ped->SetPosition(CVec3(-70.0f, 10.0f, 1.0f));   // 70 away
    CGarageManager::Update();
    EXPECT_EQ(g.state, CGarage::STATE_CLOSED);
    ped->SetPosition(CVec3(-50.0f, 10.0f, 1.0f));
    CGarageManager::Update();
    EXPECT_EQ(g.state, CGarage::STATE_OPEN);
    EXPECT_EQ(LiveVehicles(), 4);
    // Counting the placed cars keeps the loop from passing when it finds none to check.
    int32_t placed = 0;
    for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i) {
        if (!CEntityPools::ms_vehiclePool->IsInUse(i))
            continue;
        auto* v = static_cast<CVehicleEntity*>(CEntityPools::ms_vehiclePool->Slot(i));
        if (v->GetPosition().x > 100.0f)
            continue;
        // Records 0 and 1 at centre - 4 and centre along axis A, facing (0, -1).
        EXPECT_EQ(v->GetPosition().x, v->colours[0] == 50 ? 6.0f : 10.0f);
        EXPECT_EQ(v->GetPosition().y, 10.0f);
        EXPECT_EQ(v->GetPosition().z, 0.5f);
        EXPECT_FLOAT_EQ(v->m_matrix->forward.y, -1.0f);
        EXPECT_TRUE(v->HasVehicleFlag(1ull << 45));
        ++placed;
    }
    EXPECT_EQ(placed, 2);
    // Within 65 they stay; beyond, they are taken back.
    ped->SetPosition(CVec3(-64.0f, 10.0f, 1.0f));
    CGarageManager::Update();
    EXPECT_EQ(g.state, CGarage::STATE_OPEN);
    ped->SetPosition(CVec3(-66.0f, 10.0f, 1.0f));
    CGarageManager::Update();
    EXPECT_EQ(g.state, CGarage::STATE_CLOSED);
    EXPECT_EQ(LiveVehicles(), 2);
    EXPECT_EQ(CGarageManager::CountStoredCars(35), 2);
}

} // namespace
