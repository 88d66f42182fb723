/*
 * Checks how a ped escaping from a threat flees, picks a car to take and shoots while running. The
 * world does not run the escape here: each test keeps the task as a local, installs its children
 * with SetChild and calls the supervising and child-making methods itself. The nearest car is
 * planted in the vehicle scanner of the ped's mind, where the escape finds it. The child's type id
 * tells the step: 901 is the approach to the car, 702 getting in, 724 driving away, 928 the armed
 * flee.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/ai/PedMind.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/EscapeTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/gameplay/FireRegistry.h"
#include "testkit/TaskTestWorld.h"
#include "TakeableCarModel.h"
#include "TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;


class EscapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        ped = world.AddPed(4);
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));   // facing +y
        threat = world.AddPed(4);
    }
    void TearDown() override
    {
        ped->mind->vehicleScanner.ReleaseAll();
        for (auto& car : cars) {
            car->driver = nullptr;
            // A fire set by a test was a local of that test and is already gone here, so the
            // pointer must not reach the car's destructor. Drivers and passengers belong to the
            // world and are unhooked before the cars go.
            car->fire = nullptr;
            for (CPedEntity*& p : car->passengers)
                p = nullptr;
        }
    }
    CVehicleEntity* Car(const CVec3& at)
    {
        // Held by pointer, so a car stays where it is when the vector grows and earlier pointers
        // remain good.
        cars.push_back(std::make_unique<CVehicleEntity>());
        CVehicleEntity* car = TakeableCarModel::Fit(cars.back().get());
        car->EnsureMatrix();
        car->SetPosition(at);
        return car;
    }

    TaskTestWorld world;
    TakeableCarModel carModel;
    CPedEntity* ped = nullptr;
    CPedEntity* threat = nullptr;
    std::vector<std::unique_ptr<CVehicleEntity>> cars;
};

TEST_F(EscapeTest, VehicleChoice)
{
    // A distance of exactly 20 is not enough and 25 is, matching the 20.0 given to the escape. The
    // last row has the car chosen while the ped goes on with the same child, so being chosen and
    // being acted on are separate checks.
    struct Row {
        const char* what;
        bool armed;
        float threatDistance;
        float carY;          // ahead when positive
        bool moving, unfit;
        bool chosen;
        int32_t next;        // the child answered; 0 the same child
    } rows[] = {
        {"armed, far enough, ahead", true, 25.0f, 5.0f, false, false, true, 901},
        {"armed, moving car taken by force", true, 25.0f, 5.0f, true, false, true, 901},
        {"armed, threat within 20", true, 20.0f, 5.0f, false, false, false, 0},
        {"armed, car behind", true, 25.0f, -5.0f, false, false, false, 0},
        {"armed, car unfit", true, 25.0f, 5.0f, false, true, false, 0},
        {"unarmed, standing car", false, 25.0f, 5.0f, false, false, true, 702},
        {"unarmed, moving car", false, 25.0f, 5.0f, true, false, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The threat stands behind the ped, away from a car behind it.
        threat->SetPosition(CVec3(r.threatDistance, 0.0f, 0.0f));
        CVehicleEntity* car = Car(CVec3(0.0f, r.carY, 0.0f));
        car->moveSpeed = CVec3(r.moving ? 0.5f : 0.0f, 0.0f, 0.0f);
        car->health = r.unfit ? 600.0f : 1000.0f;
        ped->mind->vehicleScanner.SetNearest(car);

        CTaskComplexEscapeEntity escape(threat, r.armed ? 1 : 0, 1000000, 4000, 4000, 1000, 60.0f, 20.0f, 1.0f);
        escape.SetChild(escape.MakeFirstChild(ped));
        CTask* flee = escape.child;
        ASSERT_EQ(TypeOf(flee), r.armed ? 928 : 912);
        CTask* answer = escape.SuperviseChild(ped);
        EXPECT_EQ(escape.chosenVehicle == car, r.chosen);
        if (r.next == 0)
            EXPECT_EQ(answer, flee);
        else
            EXPECT_EQ(TypeOf(answer), r.next);
        // A new child has not been installed, so the test owns it and deletes it; the same child
        // still belongs to the escape.
        if (answer != flee)
            delete answer;
        ped->mind->vehicleScanner.ReleaseAll();
    }
}

TEST_F(EscapeTest, AnEscaperPassesVehiclesItMayNotTake)
{
    // An armed escaper far from the threat with the car ahead takes it unless the car is refused.
    CFireInstance burning;
    // Starting from a case the escape accepts, with the threat at 25 and the car at y = 5, each
    // row spoils one thing, so a refusal can be put down to that thing.
    struct Row {
        const char* what;
        void (*spoil)(TaskTestWorld& w, CPedEntity* escaper, CVehicleEntity* car, CFireInstance* fire);
    } rows[] = {
        {"a police car", [](TaskTestWorld&, CPedEntity*, CVehicleEntity* car, CFireInstance*) {
             car->SetModelIndexOnly(TakeableCarModel::kPoliceModel);
         }},
        {"a mission car", [](TaskTestWorld&, CPedEntity*, CVehicleEntity* car, CFireInstance*) { car->creationSource = 2; }},
        {"a mission ped driving", [](TaskTestWorld& w, CPedEntity*, CVehicleEntity* car, CFireInstance*) {
             car->driver = w.AddPed(9);
             car->driver->SetCreatorKind(PED_CREATOR_MISSION);
         }},
        {"a liked ped driving", [](TaskTestWorld& w, CPedEntity* escaper, CVehicleEntity* car, CFireInstance*) {
             car->driver = w.AddPed(9);
             // The bit stands for the driver's ped type, 9, in the word of liked types; the loop
             // clears the word before each row.
             escaper->relationWords[1] = 1u << 9;
         }},
        {"burning", [](TaskTestWorld&, CPedEntity*, CVehicleEntity* car, CFireInstance* fire) { car->fire = fire; }},
        {"on its roof", [](TaskTestWorld&, CPedEntity*, CVehicleEntity* car, CFireInstance*) {
             // Up and right are both turned, so the matrix stays a proper rotation, a half turn
             // about the forward axis.
             car->GetFullMatrix().up = CVec3(0.0f, 0.0f, -1.0f);
             car->GetFullMatrix().right = CVec3(-1.0f, 0.0f, 0.0f);
         }},
        {"its front blocked", [](TaskTestWorld& w, CPedEntity*, CVehicleEntity*, CFireInstance*) {
             // Placed at y = 6, the wall stands one unit ahead of the car's centre. It is not
             // taken down afterwards, so a row added behind this one would meet it too.
             const int32_t wall = w.BoxModel(CVec3(-1.0f, -0.2f, -1.0f), CVec3(1.0f, 0.2f, 1.0f));
             w.AddBuilding(wall, CVec3(0.0f, 6.0f, 0.0f));
         }},
    };
    threat->SetPosition(CVec3(25.0f, 0.0f, 0.0f));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ped->relationWords[1] = 0;
        CVehicleEntity* car = Car(CVec3(0.0f, 5.0f, 0.0f));
        r.spoil(world, ped, car, &burning);
        ped->mind->vehicleScanner.SetNearest(car);
        CTaskComplexEscapeEntity escape(threat, 1, 1000000, 4000, 4000, 1000, 60.0f, 20.0f, 1.0f);
        escape.SetChild(escape.MakeFirstChild(ped));
        CTask* flee = escape.child;
        EXPECT_EQ(escape.SuperviseChild(ped), flee);
        EXPECT_EQ(escape.chosenVehicle, nullptr);
        ped->mind->vehicleScanner.ReleaseAll();
    }
}

TEST_F(EscapeTest, ArmedEscaperTellsTheNonPlayerOccupants)
{
    threat->SetPosition(CVec3(25.0f, 0.0f, 0.0f));
    CVehicleEntity* car = Car(CVec3(0.0f, 5.0f, 0.0f));
    CPedEntity* player = world.AddPed(0);
    CPedEntity* passenger = world.AddPed(4);
    // Both ride as passengers: a passenger of a driven car would leave the harmed event to its driver.
    car->maxPassengers = 2;
    car->passengers[0] = player;
    car->passengers[1] = passenger;
    passenger->SetVehicle(car);
    passenger->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ped->mind->vehicleScanner.SetNearest(car);

    CTaskComplexEscapeEntity escape(threat, 1, 1000000, 4000, 4000, 1000, 60.0f, 20.0f, 1.0f);
    escape.SetChild(escape.MakeFirstChild(ped));
    escape.SetChild(escape.SuperviseChild(ped));
    EXPECT_EQ(player->mind->topEventTypeSinceScript, 0);
    EXPECT_EQ(passenger->mind->topEventTypeSinceScript, 41);
    ASSERT_EQ(TypeOf(escape.child), 901);

    // At the car the ped gets in; failing to end up inside starts over.
    escape.SetChild(escape.MakeNextChild(ped));
    ASSERT_EQ(TypeOf(escape.child), 702);
    // The ped did not really get in, so the next child is a new flee and the car is forgotten.
    escape.SetChild(escape.MakeNextChild(ped));
    EXPECT_EQ(escape.chosenVehicle, nullptr);
    EXPECT_EQ(TypeOf(escape.child), 928);
    // The flee ending on its own ends the escape.
    EXPECT_EQ(escape.MakeNextChild(ped), nullptr);
}

TEST_F(EscapeTest, APedInAVehicleDrivesAwayAgainWhileInside)
{
    CVehicleEntity* car = Car(CVec3(0.0f, 0.0f, 0.0f));
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ped->vehicle = car;
    CTaskComplexEscapeEntity escape(threat, 0, 1000000, 4000, 4000, 1000, 60.0f, 20.0f, 1.0f);
    escape.SetChild(escape.MakeFirstChild(ped));
    ASSERT_EQ(TypeOf(escape.child), 724);
    escape.SetChild(escape.MakeNextChild(ped));
    EXPECT_EQ(TypeOf(escape.child), 724);
    // The drive goes first, while the ped still counts as inside. The flag and pointer were set by
    // hand and are undone by hand, before the car is destroyed.
    escape.SetChild(nullptr);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->vehicle = nullptr;
}

TEST_F(EscapeTest, FleeWhileShootingDrawsOnlyWithAnAimingWeaponAndPacesItsFire)
{
    threat->SetPosition(CVec3(0.0f, -10.0f, 0.0f));
    // Refers to the shared weapon table; the copy in kept is written back at the end, so the
    // changed flags do not reach other tests.
    CWeaponData& data = CWeaponData::Get(22, ped->CurrentWeaponSkill());
    const CWeaponData kept = data;
    ped->weapons[ped->currentSlot].weaponType = 22;

    // Without flag value 2 the ped never draws and sprints.
    data.flags = 0;
    CTaskComplexFleeWhileShooting flee(threat, 0, -1, 4000, 1000, 1000, 60.0f, 1.0f);
    flee.SetChild(flee.MakeFirstChild(ped));
    flee.SuperviseChild(ped);
    EXPECT_EQ(ped->mind->taskManager.GetSecondary(0), nullptr);
    EXPECT_EQ(flee.moveMode, 7);

    // With it, the first frame draws a gun aimed at the entity (burst of 3) and waits the draw interval.
    data.flags = 0x2;
    // The same flee object draws now, so the flag is read at supervision and not fixed when the
    // task is made.
    flee.SuperviseChild(ped);
    auto* gun = static_cast<CTaskSimpleUseGun*>(ped->mind->taskManager.GetSecondary(0));
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->targetEntity, threat);
    EXPECT_EQ(gun->requestedCommand, USEGUN_BURST);
    EXPECT_EQ(gun->burstLength, 3);
    // With the gun out the ped goes from its sprint, 7, to move mode 6.
    flee.SuperviseChild(ped);
    EXPECT_EQ(flee.moveMode, 6);
    EXPECT_EQ(gun->requestedCommand, USEGUN_BURST);   // the draw wait is not over: keep firing

    // Once over, a gun in its firing state is told to stop and the fire interval starts.
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 4000);
    // No world frame steps the gun task, so its firing state is set by hand; the clock jump of
    // 4000 ms covers the draw interval.
    gun->state = USEGUN_BURST;
    flee.SuperviseChild(ped);
    EXPECT_EQ(gun->requestedCommand, USEGUN_STOP);
    EXPECT_EQ(flee.fireTimer.interval, 1000);
    data = kept;
}

}   // namespace
