/*
 * Runs the door logic of respray shops, bomb shops, storage garages and delivery garages frame by
 * frame. A test places one garage at index 0, puts the player in a car or on foot at a chosen
 * distance, advances the frames, and reads the outcome from the garage state, message key, last
 * sound, money and statistics. Much of that is static and outlives a case, so the loops reset what
 * they compare and remove their vehicles before the next round. Waits for a door are capped at 100
 * or 200 frames, so a stuck door fails a check instead of hanging the run.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Code/gameplay/StatTracker.h"
#include "Code/objects/ObjectEntity.h"
#include "tests/Code/gameplay/GarageFixture.h"
#include "testkit/FrontEndSoundLog.h"

namespace {

constexpr int32_t kSvcDoorModel = 1321;

// A service garage over [0, 10] x [0, 10] and the player in a parked car in its middle.
class GarageTypesTest : public GarageFixture {
protected:
    // The model table keeps a raw pointer to doorModel, which in turn refers to doorShape, so both
    // live in the fixture and the table entry is cleared in TearDown.
    CCollisionShape doorShape;
    CAtomicModelDef doorModel;
    CVehicleEntity* car = nullptr;

    void SetUp() override
    {
        GarageFixture::SetUp();
        // The respray refuses these four models by number, so they need definitions before a car
        // can be made from them.
        for (int32_t m : {407, 416, 431, 437})
            AddModel(m, 0);
        doorShape.box.Set(CVec3(-2.0f, -0.1f, 0.0f), CVec3(2.0f, 0.1f, 4.0f));
        doorModel.SetCollision(&doorShape, false);
        // Clears bits 11 to 14 and writes 7 there (0x3800 >> 11 = 7); the other flag bits keep
        // their values.
        doorModel.flags = static_cast<uint16_t>((doorModel.flags & ~0x7800u) | 0x3800u);
        CModelDefStore::ms_models[kSvcDoorModel] = &doorModel;
        CStatTracker::Init();
        FrontEndSoundLog::Clear();
        wanted.flags = 0;
        wanted.level = 0;
        CFrameClock::gameTimeMs = 100000;
    }
    void TearDown() override
    {
        // The doors go first, while their model is still registered; the table entry is cleared
        // after that and the base fixture is torn down last.
        for (CObjectEntity* o : doors)
            delete o;
        doors.clear();
        CModelDefStore::ms_models[kSvcDoorModel] = nullptr;
        CStatTracker::Init();
        GarageFixture::TearDown();
    }
    // Seats the player and also moves the ped to the car, so that garage checks on either position
    // agree.
    CVehicleEntity* Drive(float x, float y, int32_t model = kGarCar)
    {
        car = Car(x, y, model);
        EnterVehicle(car);
        ped->SetPosition(CVec3(x, y, 1.2f));
        return car;
    }
    // Moves the car together with the player when he is driving, and just the ped when he is on
    // foot. Calling it before LeaveVehicle therefore parks the car at the new spot.
    void MoveTo(float x, float y)
    {
        CVehicleEntity* v = CGarageManager::PlayerVehicle();
        if (v)
            v->SetPosition(CVec3(x, y, 1.2f));
        ped->SetPosition(CVec3(x, y, 1.2f));
    }
    // Makes a door object tied to garage 0. The doors list owns it, and whoever deletes it earlier
    // than TearDown must clear that list too.
    CObjectEntity* Door(float x, float y)
    {
        auto* o = new CObjectEntity;
        o->SetModelIndexOnly(kSvcDoorModel);
        o->SetPosition(CVec3(x, y, 0.0f));
        o->garageIndex = 0;
        doors.push_back(o);
        return o;
    }
    CGarage& G() { return CGarageManager::ms_garages[0]; }
    std::vector<CObjectEntity*> doors;
};

TEST_F(GarageTypesTest, ResprayServesOnlyWhatItMayAndOnlyForMoney)
{
    // One visit to the shop and the verdict after a single Update. A sound of -1 means that none
    // was played since the log was cleared, and an empty message means that no help or refusal was
    // shown.
    struct Case {
        const char* what;
        int32_t model;
        float health;
        int32_t money;
        uint8_t free;
        float speedX;
        uint8_t state;
        const char* message;
        int32_t sound;
    };
    // Neighbouring rows pin the limits: 100 money pays and 99 does not, and a speed of 0.009
    // counts as standing still while 0.011 does not. A rolling car is ignored without a message,
    // whereas a refused one moves the garage to SERVICED.
    const Case cases[] = {
        {"paid", kGarCar, 1000.0f, 100, 0, 0.0f, CGarage::STATE_CLOSING, "", -1},
        {"free with no money", kGarCar, 1000.0f, 0, 1, 0.0f, CGarage::STATE_CLOSING, "", -1},
        {"99 money", kGarCar, 1000.0f, 99, 0, 0.0f, CGarage::STATE_SERVICED, "GA_3", 14},
        {"a police car", kGarPolice, 1000.0f, 1000, 0, 0.0f, CGarage::STATE_SERVICED, "GA_1", 15},
        {"a bicycle", kGarBike, 1000.0f, 1000, 0, 0.0f, CGarage::STATE_SERVICED, "GA_1B", 15},
        {"a wreck-to-be", kGarCar, 249.0f, 1000, 0, 0.0f, CGarage::STATE_SERVICED, "GA_1", 15},
        {"model 407", 407, 1000.0f, 1000, 0, 0.0f, CGarage::STATE_SERVICED, "GA_1", 15},
        {"model 416", 416, 1000.0f, 1000, 0, 0.0f, CGarage::STATE_SERVICED, "GA_1", 15},
        {"model 431", 431, 1000.0f, 1000, 0, 0.0f, CGarage::STATE_SERVICED, "GA_1", 15},
        {"model 437", 437, 1000.0f, 1000, 0, 0.0f, CGarage::STATE_SERVICED, "GA_1", 15},
        {"rolling at 0.011", kGarCar, 1000.0f, 1000, 0, 0.011f, CGarage::STATE_OPEN, "", -1},
        {"rolling at 0.009", kGarCar, 1000.0f, 1000, 0, 0.009f, CGarage::STATE_CLOSING, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGarageManager::Init();
        Square(5, 0.0f, 0.0f);
        CGarageManager::ResetGarages();
        CGarageManager::messageKey[0] = 0;
        CGarageManager::freeResprays = c.free;
        CPlayerRecord::ms_players[0].money = c.money;
        FrontEndSoundLog::Clear();
        wanted.flags = 0;
        // A served case ends while the door is still closing, with flag 4 set on the pad, so the
        // flag must be cleared here or the next refused case would seem served.
        CControlPad::ForPlayer(0)->disableFlags = 0;
        CVehicleEntity* v = Drive(5.0f, 5.0f, c.model);
        if (c.model == kGarBike)
            v->physicsClass = 9;
        v->health = c.health;
        v->dirtLevel = 8.0f;
        v->moveSpeed = CVec3(c.speedX, 0.0f, 0.0f);
        CGarageManager::Update();
        EXPECT_EQ(G().state, c.state);
        EXPECT_STREQ(CGarageManager::messageKey, c.message);
        EXPECT_EQ(FrontEndSoundLog::Last(), c.sound);
        const bool served = c.state == CGarage::STATE_CLOSING;
        EXPECT_EQ((CControlPad::ForPlayer(0)->disableFlags & 4) != 0, served);
        // The dirt is washed off in the very frame the door starts to close, not when the work is
        // finished.
        EXPECT_EQ(v->dirtLevel, served ? 0.0f : 8.0f);
        EXPECT_TRUE(wanted.flags & 2) << "the police back off while he is inside";
        EXPECT_EQ(CGarageManager::resprayIndex, 0);
        // The player has to get out before the car is deleted, or he would be left sitting in a
        // vehicle that no longer exists.
        LeaveVehicle();
        CWorldGrid::RemoveEntity(v);
        delete v;
    }
    CGarageManager::freeResprays = 0;

    // Refused for money, the garage waits open; driving out makes it ready again and lets the police back in.
    CGarageManager::Init();
    Square(5, 0.0f, 0.0f);
    CGarageManager::ResetGarages();
    CPlayerRecord::ms_players[0].money = 50;
    Drive(5.0f, 5.0f);
    CGarageManager::Update();
    EXPECT_EQ(G().state, CGarage::STATE_SERVICED);
    Frames(10);
    EXPECT_EQ(G().state, CGarage::STATE_SERVICED) << "no closing";
    EXPECT_EQ(G().door, 1.0f);
    MoveTo(5.0f, 30.0f);
    CGarageManager::Update();
    EXPECT_EQ(G().state, CGarage::STATE_OPEN);
    // The first Update after he leaves readies the garage; the wanted flag is checked after one
    // more.
    CGarageManager::Update();
    EXPECT_FALSE(wanted.flags & 2);
    // While resprays are disabled an open respray ignores the player.
    CGarageManager::respraysDisabled = 1;
    // With 500 money a refusal for lack of funds is ruled out, so staying open comes from the
    // disabled switch alone.
    CPlayerRecord::ms_players[0].money = 500;
    MoveTo(5.0f, 5.0f);
    CGarageManager::Update();
    EXPECT_EQ(G().state, CGarage::STATE_OPEN);
    CGarageManager::respraysDisabled = 0;
}

TEST_F(GarageTypesTest, TheResprayChargesOnlyForAClearedLevelOrARepair)
{
    // One full service, from driving in to the door being open again. The paid field is the sum
    // that must leave the player's 1000 and also appear in statistic 16.
    struct Case {
        const char* what;
        int32_t level;
        float health;
        uint8_t colour;
        uint8_t free, ga22;
        const char* message;
        int32_t paid;
    };
    // The model has no colour combinations: a respray paints colour 0, so a car of colour 0 is not repainted.
    const Case cases[] = {
        {"wanted", 2, 1000.0f, 0, 0, 0, "GA_2", 100},
        {"damaged", 0, 969.0f, 0, 0, 0, "GA_XX", 100},
        {"neither, same colours", 0, 970.0f, 0, 0, 0, "", 0},
        {"neither, repainted", 0, 1000.0f, 3, 0, 0, "GA_1*", 0},
        {"free and wanted", 3, 500.0f, 0, 1, 0, "", 0},
        {"free, repainted", 3, 500.0f, 4, 1, 0, "GA_1*", 0},
        {"a garage showing GA_22", 1, 500.0f, 4, 0, 1, "GA_22", 0},
    };
    // A health of 969 counts as damage and costs 100, while 970 does not. Repainting alone is free
    // of charge, and a free respray or a garage flagged for GA_22 takes nothing even from a wanted
    // player in a damaged car.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGarageManager::Init();
        Square(5, 0.0f, 0.0f);
        CGarageManager::ResetGarages();
        CGarageManager::messageKey[0] = 0;
        CGarageManager::freeResprays = c.free;
        if (c.ga22)
            G().flags |= CGarage::FLAG_SHOWS_GA_22;
        CPlayerRecord::ms_players[0].money = 1000;
        CStatTracker::Init();
        // The 7 is a marker: by the time the door is shut it must have moved to statistic 177,
        // leaving 0 in 176.
        CStatTracker::WriteValue(176, 7.0f);
        wanted.level = c.level;
        CVehicleEntity* v = Drive(5.0f, 5.0f);
        v->health = c.health;
        v->colours[0] = c.colour;
        CGarageManager::Update();
        ASSERT_EQ(G().state, CGarage::STATE_CLOSING);
        // The state is tested before each frame, so the loop stops at the first frame that leaves
        // CLOSING and the shut time has barely begun.
        for (int32_t i = 0; i < 100 && G().state == CGarage::STATE_CLOSING; ++i)
            Frames(1);
        ASSERT_EQ(G().state, CGarage::STATE_CLOSED);
        EXPECT_EQ(FrontEndSoundLog::Last(), 16);
        EXPECT_EQ(CStatTracker::ReadValue(177), 7.0f);
        EXPECT_EQ(CStatTracker::ReadValue(176), 0.0f);
        // Jumps over the two seconds the garage stays shut, so the next frame ends the service.
        CFrameClock::gameTimeMs += 2000;
        Frames(1);
        EXPECT_EQ(G().state, CGarage::STATE_OPENING);
        EXPECT_EQ(wanted.level, 0);
        EXPECT_GE(v->health, 1000.0f);
        EXPECT_EQ(v->colours[0], 0);
        // Either of two keys may follow a plain repaint, so the table marks that outcome with
        // GA_1* and both are accepted.
        if (std::strcmp(c.message, "GA_1*") == 0)
            EXPECT_TRUE(std::strcmp(CGarageManager::messageKey, "GA_15") == 0 ||
                        std::strcmp(CGarageManager::messageKey, "GA_16") == 0)
                << CGarageManager::messageKey;
        else
            EXPECT_STREQ(CGarageManager::messageKey, c.message);
        EXPECT_EQ(CPlayerRecord::ms_players[0].money, 1000 - c.paid);
        EXPECT_EQ(CStatTracker::ReadValue(16), static_cast<float>(c.paid));
        EXPECT_TRUE(G().flags & CGarage::FLAG_SERVICED);
        // The door opens and hands the controls back halfway up.
        for (int32_t i = 0; i < 100 && G().state == CGarage::STATE_OPENING; ++i)
            Frames(1);
        // The garage ends in SERVICED and not OPEN because the player is still inside; an open
        // respray would start serving him again.
        EXPECT_EQ(G().state, CGarage::STATE_SERVICED);
        EXPECT_EQ(CControlPad::ForPlayer(0)->disableFlags & 4, 0);
        LeaveVehicle();
        CWorldGrid::RemoveEntity(v);
        delete v;
    }
    CGarageManager::freeResprays = 0;
}

TEST_F(GarageTypesTest, BombShopsFitOneBombForMoneyToCarsOnly)
{
    // The kind field overrides the vehicle kind of an ordinary car: 0 stays a car, 9 is a
    // motorbike and 10 a bicycle.
    struct Case {
        const char* what;
        int32_t type;
        int32_t kind;
        uint8_t bomb;
        int32_t money;
        uint8_t free;
        uint8_t state;
        const char* message;
        int32_t sound;
    };
    // The price is 500, so 600 is enough and 499 is refused. Two-wheelers are ignored without
    // message or sound and the shop stays open, while an armed car or a short purse moves it to
    // SERVICED.
    const Case cases[] = {
        {"a car", 2, 0, 0, 600, 0, CGarage::STATE_CLOSING, "", -1},
        {"already armed", 3, 0, 1, 600, 0, CGarage::STATE_SERVICED, "GA_5", 17},
        {"499 money", 2, 0, 0, 499, 0, CGarage::STATE_SERVICED, "GA_4", 14},
        {"free with no money", 3, 0, 0, 0, 1, CGarage::STATE_CLOSING, "", -1},
        {"a motorbike", 2, 9, 0, 600, 0, CGarage::STATE_OPEN, "", -1},
        {"a bicycle", 2, 10, 0, 600, 0, CGarage::STATE_OPEN, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGarageManager::Init();
        Square(c.type, 0.0f, 0.0f);
        CGarageManager::ResetGarages();
        CGarageManager::messageKey[0] = 0;
        CGarageManager::freeBombs = c.free;
        CPlayerRecord::ms_players[0].money = c.money;
        FrontEndSoundLog::Clear();
        CVehicleEntity* v = Drive(5.0f, 5.0f);
        v->vehicleKind = c.kind;
        v->bombState = c.bomb;
        CGarageManager::Update();
        EXPECT_EQ(G().state, c.state);
        EXPECT_STREQ(CGarageManager::messageKey, c.message);
        EXPECT_EQ(FrontEndSoundLog::Last(), c.sound);
        if (c.state == CGarage::STATE_CLOSING) {
            for (int32_t i = 0; i < 100 && G().state == CGarage::STATE_CLOSING; ++i)
                Frames(1);
            CFrameClock::gameTimeMs += 2001;
            Frames(1);
            EXPECT_EQ(G().state, CGarage::STATE_OPENING);
            // The sound and the bomb both follow from the shop type: type 2 plays 18 and fits bomb
            // 1, type 3 plays 19 and fits bomb 2.
            EXPECT_EQ(FrontEndSoundLog::Last(), 16 + c.type);
            // The kind sits in the low three bits, so the mask leaves out whatever the higher bits
            // hold.
            EXPECT_EQ(v->bombState & 7, c.type - 1);
            EXPECT_EQ(v->bombOwner, ped);
            EXPECT_EQ(CPlayerRecord::ms_players[0].money, c.free ? c.money : c.money - 500);
            EXPECT_EQ(CStatTracker::ReadValue(127), 10.0f);
        }
        LeaveVehicle();
        CWorldGrid::RemoveEntity(v);
        delete v;
        // Statistics outlast a case, so they are reset here to let the exact 10 in statistic 127
        // stand for one fitting.
        CStatTracker::Init();
    }
    CGarageManager::freeBombs = 0;
}

TEST_F(GarageTypesTest, AFullStorageGarageStaysShutForACarButOpensForThePlayerOnFoot)
{
    for (int32_t type : {16, 17}) {
        SCOPED_TRACE(type);
        CGarageManager::Init();
        Square(type, 0.0f, 0.0f);
        CGarageManager::ResetGarages();
        const int32_t table = CGarage::StoreTableOfType(type);
        // The limit depends on the type: two cars fill a type-16 garage and four fill a type-17
        // one.
        const int32_t full = type == 16 ? 2 : 4;
        for (int32_t i = 0; i < full; ++i) {
            CStoredCar& r = CGarageManager::ms_storedCars[table][i];
            // Zeroing comes first because it also sets the upgrade ids to 0, while an empty place
            // is -1; the loop at the end corrects them.
            std::memset(&r, 0, sizeof(r));
            r.model = kGarCar;
            r.position[0] = 2.0f + 2.0f * static_cast<float>(i);
            r.position[1] = 5.0f;
            r.position[2] = 1.2f;
            r.forward[1] = 100;
            for (int16_t& u : r.upgrades)
                u = -1;
        }
        Door(5.0f, 0.0f);
        // With the clock at 100000 the last message then looks 100000 ms old, so the help is due
        // at once.
        CGarageManager::lastFullMessageTime = 0;
        CFrameClock::gameTimeMs = 100000;
        CVehicleEntity* v = Drive(5.0f, -3.0f);
        Frames(3);
        EXPECT_EQ(G().state, CGarage::STATE_CLOSED);
        EXPECT_EQ(CGarageManager::lastFullMessageTime, 100000u) << "the help shows once";
        // The clock is set outright before the frame, so the message is exactly 18000 ms old,
        // which is not yet enough.
        CFrameClock::gameTimeMs = 100000 + 18000;
        Frames(1);
        EXPECT_EQ(CGarageManager::lastFullMessageTime, 100000u);
        CFrameClock::gameTimeMs = 100000 + 18001;
        Frames(1);
        EXPECT_EQ(CGarageManager::lastFullMessageTime, 118001u) << "and again 18001 ms later";

        // On foot the stored cars come out and the door opens.
        LeaveVehicle();
        CWorldGrid::RemoveEntity(v);
        delete v;
        ped->SetPosition(CVec3(5.0f, -3.0f, 0.5f));
        CFrameClock::gameTimeMs = 100000;
        Frames(1);
        EXPECT_EQ(G().state, CGarage::STATE_OPENING);
        EXPECT_EQ(LiveVehicles(), full);
        EXPECT_EQ(CGarageManager::CountStoredCars(type), 0);
        for (CObjectEntity* o : doors)
            delete o;
        // Without this, TearDown would delete the same doors a second time.
        doors.clear();
        // The test holds no pointers to the restored cars, so it finds them through the pool. Left
        // alive, the two from the type-16 round would make the type-17 count six instead of four.
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (CEntityPools::ms_vehiclePool->IsInUse(i)) {
                auto* c = static_cast<CVehicleEntity*>(CEntityPools::ms_vehiclePool->Slot(i));
                CWorldGrid::RemoveEntity(c);
                delete c;
            }
    }
}

TEST_F(GarageTypesTest, AStorageGarageShutsBehindThePlayerAndStoresWhatIsInside)
{
    Square(24, 0.0f, 0.0f);
    CGarageManager::ResetGarages();
    // The car waits 5 in front of the doorway at y = 0.
    CVehicleEntity* v = Drive(5.0f, -5.0f);
    v->colours[0] = 42;
    Frames(1);
    EXPECT_EQ(G().state, CGarage::STATE_OPENING) << "nothing stored, the car within 10";
    for (int32_t i = 0; i < 100 && G().state == CGarage::STATE_OPENING; ++i)
        Frames(1);
    ASSERT_EQ(G().state, CGarage::STATE_OPEN);
    // Park inside and walk out: 4.5 away on foot the door closes, and shuts once he is outside.
    MoveTo(5.0f, 5.0f);
    Frames(1);
    EXPECT_EQ(G().state, CGarage::STATE_OPEN);
    // The car was moved to (5, 5) while he was driving, so it stays there as he gets out.
    LeaveVehicle();
    ped->SetPosition(CVec3(5.0f, -4.5f, 0.5f));
    Frames(1);
    ASSERT_EQ(G().state, CGarage::STATE_CLOSING);
    // Stepping back in reopens it.
    ped->SetPosition(CVec3(5.0f, 1.0f, 0.5f));
    Frames(1);
    EXPECT_EQ(G().state, CGarage::STATE_OPENING);
    ped->SetPosition(CVec3(5.0f, -4.5f, 0.5f));
    // The cap is 200 because the door is still on its way up: it has to finish opening before it
    // can close.
    for (int32_t i = 0; i < 200 && G().state != CGarage::STATE_CLOSED; ++i)
        Frames(1);
    EXPECT_EQ(G().state, CGarage::STATE_CLOSED);
    EXPECT_EQ(LiveVehicles(), 0);
    EXPECT_EQ(CGarageManager::ms_storedCars[3][0].colours[0], 42);
}

TEST_F(GarageTypesTest, DeliveryGaragesTakeTheirTarget)
{
    // Both types lock the target in with the player still at the wheel; they differ in what
    // follows, as type 14 opens again by itself and type 21 stays shut.
    for (int32_t type : {14, 21}) {
        SCOPED_TRACE(type);
        CGarageManager::Init();
        Square(type, 0.0f, 0.0f);
        CGarageManager::ResetGarages();
        CVehicleEntity* target = Drive(5.0f, -10.0f);
        CGarageManager::SetTargetCar(0, target);
        Frames(1);
        EXPECT_EQ(G().state, CGarage::STATE_OPENING) << "the target within 17";
        for (int32_t i = 0; i < 100 && G().state == CGarage::STATE_OPENING; ++i)
            Frames(1);
        MoveTo(5.0f, 5.0f);
        Frames(1);
        EXPECT_EQ(G().state, CGarage::STATE_CLOSING);
        // The controls are taken away while the door closes on him and come back once it is shut.
        EXPECT_TRUE(CControlPad::ForPlayer(0)->disableFlags & 4);
        for (int32_t i = 0; i < 100 && G().state == CGarage::STATE_CLOSING; ++i)
            Frames(1);
        EXPECT_EQ(G().state, CGarage::STATE_CLOSED_WITH_VEHICLE);
        // The garage lets go of its target when it shuts, so the test can delete the vehicle later
        // without leaving a pointer in the garage.
        EXPECT_EQ(G().targetVehicle, nullptr);
        EXPECT_EQ(LiveVehicles(), 1) << "the vehicle stays";
        EXPECT_EQ(CControlPad::ForPlayer(0)->disableFlags & 4, 0);
        // Frames move the clock as well, so 1980 ms leaves the first frame just short of the
        // two-second wait and the second one past it.
        CFrameClock::gameTimeMs += 1980;
        Frames(1);
        EXPECT_EQ(G().state, CGarage::STATE_CLOSED_WITH_VEHICLE);
        Frames(1);
        EXPECT_EQ(G().state, type == 14 ? CGarage::STATE_OPENING : CGarage::STATE_CLOSED_WITH_VEHICLE);
        LeaveVehicle();
        CWorldGrid::RemoveEntity(target);
        delete target;
    }

    // Type 1 deletes the target once the player has left it inside and walked 2 away.
    CGarageManager::Init();
    Square(1, 0.0f, 0.0f);
    CGarageManager::ResetGarages();
    CVehicleEntity* target = Drive(5.0f, -6.0f);
    CGarageManager::SetTargetCar(0, target);
    Frames(1);
    for (int32_t i = 0; i < 100 && G().state != CGarage::STATE_OPEN; ++i)
        Frames(1);
    MoveTo(5.0f, 5.0f);
    LeaveVehicle();
    // He stands 2.5 from the doorway, just beyond the 2 that type 1 asks for.
    ped->SetPosition(CVec3(5.0f, -2.5f, 0.5f));
    Frames(1);
    EXPECT_EQ(G().state, CGarage::STATE_CLOSING);
    for (int32_t i = 0; i < 100 && G().state == CGarage::STATE_CLOSING; ++i)
        Frames(1);
    EXPECT_EQ(G().state, CGarage::STATE_CLOSED_WITH_VEHICLE);
    // The garage itself deleted the vehicle, so target no longer points at anything and there is
    // nothing left for the test to remove.
    EXPECT_EQ(LiveVehicles(), 0);
}

} // namespace
