/*
 * Fixes the saved form of the weapon tasks and what outlives a save or a copy. Expected records
 * are built by hand with Put, PutVec and PutRef and compared with the bytes WriteSave leaves in
 * the test stream. Another test writes several tasks in a row and lets the task factory read them
 * back, and the last one checks Duplicate field by field. The stream is shared, so it has to be
 * started for writing before a record and turned round with ReadBack before the factory runs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/RoadRageTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/tasks/WeaponReactionTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using TaskPtr = std::unique_ptr<CTask>;
using Bytes = std::vector<uint8_t>;

// Appends the value's own bytes, without padding, in the machine's byte order. The type sets the
// width, so callers name it: a bare 3 would add four bytes where the record has one.
template <class T>
void Put(Bytes& b, T value)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
}
// Writes the three floats one by one, 12 bytes in all, whatever else the vector type may hold.
void PutVec(Bytes& b, const CVec3& v)
{
    Put(b, v.x);
    Put(b, v.y);
    Put(b, v.z);
}

class WeaponTaskRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        car = new CVehicleEntity;
        crate = new CObjectEntity;
        testkit::savestream::StartWriting();
    }
    void TearDown() override
    {
        // The car and the crate were made with new and are freed here, while the world is still
        // up; the ped came from the world and is not deleted.
        delete car;
        delete crate;
        testkit::savestream::StartWriting();
    }
    // The reference as written: the kind, then the handle for the kinds the record takes.
    void PutRef(Bytes& b, CWorldEntity* e, bool objects) const
    {
        // No target is kind 0 and nothing more, four bytes in all. A ped or a vehicle takes eight,
        // the kind and then the handle.
        if (!e) {
            Put<int32_t>(b, 0);
        } else if (e == ped) {
            Put<int32_t>(b, 3);
            Put<int32_t>(b, CSaveGame::GetPedHandle(ped));
        } else if (e == car) {
            Put<int32_t>(b, 2);
            Put<int32_t>(b, CSaveGame::GetVehicleHandle(car));
        } else {
            Put<int32_t>(b, 4);
            // The use-gun record stores an object's handle; the aim and vehicle-shooting records
            // stop after the kind, so their callers pass false.
            if (objects)
                Put<int32_t>(b, CSaveGame::GetObjectHandle(crate));
        }
    }

    testkit::TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CVehicleEntity* car = nullptr;
    CObjectEntity* crate = nullptr;
};

TEST_F(WeaponTaskRecordsTest, RecordLayoutsByteByByteForEveryReferenceKind)
{
    const CVec3 point(1.5f, -2.0f, 3.25f), offset(0.25f, 0.5f, 0.75f);
    // The length changes with the target: the aim record is 32 bytes for none or an object (4 + 4
    // + 12 + 12) and 36 for a ped or a vehicle. Comparing the whole buffer therefore also catches
    // a handle too many or too few.
    for (CWorldEntity* target : {static_cast<CWorldEntity*>(nullptr), static_cast<CWorldEntity*>(car),
                                 static_cast<CWorldEntity*>(ped), static_cast<CWorldEntity*>(crate)}) {
        SCOPED_TRACE(target ? target->GetType() : 0);
        testkit::savestream::StartWriting();
        // The 3, 9 and 5000 do not appear in the expected bytes; this record keeps only the
        // target, the point and the offset.
        CTaskSimpleAimAndFire(target, &point, &offset, 3, 9, 5000).WriteSave();
        Bytes want;
        Put<int32_t>(want, 1020);
        PutRef(want, target, false);
        PutVec(want, point);
        PutVec(want, offset);
        EXPECT_EQ(testkit::savestream::Bytes(), want);

        testkit::savestream::StartWriting();
        CTaskSimpleShootFromVehicle(target, &point, 40, 2, uint8_t{1}, 25.0f).WriteSave();
        want.clear();
        Put<int32_t>(want, 1022);
        PutRef(want, target, false);
        PutVec(want, point);
        // The distance is the constructor's last argument but comes before the three single bytes
        // in the record.
        Put<float>(want, 25.0f);
        Put<int8_t>(want, 40);
        Put<int8_t>(want, 2);
        Put<uint8_t>(want, 1);
        EXPECT_EQ(testkit::savestream::Bytes(), want);

        testkit::savestream::StartWriting();
        CTaskSimpleUseGun gun(target, USEGUN_BURST, 7, true, point.x, point.y, point.z);
        // The record holds the state the gun is in, so it is set here rather than left to the
        // command passed in.
        gun.state = USEGUN_BURST;
        gun.WriteSave();
        want.clear();
        Put<int32_t>(want, 1017);
        PutRef(want, target, true);
        PutVec(want, point);
        Put<int8_t>(want, 3);
        // The burst length takes two bytes, unlike the single bytes on either side of it.
        Put<int16_t>(want, 7);
        Put<uint8_t>(want, 1);
        EXPECT_EQ(testkit::savestream::Bytes(), want);
    }
}

TEST_F(WeaponTaskRecordsTest, AWriterOnAnObjectOfAnotherTypeWritesTheIdAlone)
{
    // Inherits the aim writer but reports another id. The writer compares the id with its own
    // after writing it, and on a mismatch adds no target, point or offset.
    class Other1020 : public CTaskSimpleAimAndFire {
    public:
        Other1020() : CTaskSimpleAimAndFire(nullptr, nullptr, nullptr, 0, 1, -1) {}
        int32_t GetTypeId() const override { return 1030; }
    };
    Other1020().WriteSave();
    Bytes want;
    Put<int32_t>(want, 1030);
    EXPECT_EQ(testkit::savestream::Bytes(), want);
}

TEST_F(WeaponTaskRecordsTest, RecordsComeBackAsTheFactoryRebuildsThem)
{
    // The two vectors share no component, so a mix-up between them would show after reading.
    const CVec3 point(4.0f, 5.0f, 6.0f), offset(1.0f, 2.0f, 3.0f);
    {
        CTaskComplexAttackPed attack(ped, 20000, 5, 300, 40, 0);
        attack.WriteSave();
    }
    CTaskSimpleAimAndFire(car, &point, &offset, 3, 9, 5000).WriteSave();
    CTaskSimpleAimAndFire(crate, &point, &offset, 3, 9, 5000).WriteSave();
    {
        // Built to aim but left in the burst state; the state is what has to come back as the
        // command.
        CTaskSimpleUseGun gun(ped, USEGUN_AIM, 7, false, point.x, point.y, point.z);
        gun.state = USEGUN_BURST;
        gun.WriteSave();
    }
    CTaskSimpleShootFromVehicle(crate, &point, 40, 2, uint8_t{1}, 25.0f).WriteSave();

    testkit::savestream::ReadBack();
    // Records follow each other with nothing between them, so they must be read in the order they
    // were written.
    TaskPtr attack(CTaskFactory::CreateFromSave());
    ASSERT_NE(attack, nullptr);
    const auto& a = static_cast<const CTaskComplexAttackPed&>(*attack);
    EXPECT_EQ(a.target, ped);
    EXPECT_EQ(a.duration, -1);   // the mode comes back as -1, not as built
    EXPECT_EQ(a.coverMode, 1);

    // The car returns through its handle. The crate's record holds no handle, so its target comes
    // back null.
    for (CWorldEntity* expected : {static_cast<CWorldEntity*>(car), static_cast<CWorldEntity*>(nullptr)}) {
        TaskPtr aim(CTaskFactory::CreateFromSave());
        ASSERT_NE(aim, nullptr);
        const auto& r = static_cast<const CTaskSimpleAimAndFire&>(*aim);
        EXPECT_EQ(r.targetEntity, expected);   // an object reference is its kind alone
        // Pattern, burst length and duration are not in the record; they come back as 1, 1 and -1
        // instead of the 3, 9 and 5000 given above.
        EXPECT_EQ(r.firePattern, 1);
        EXPECT_EQ(r.burstLength, 1);
        EXPECT_EQ(r.duration, -1);
        EXPECT_EQ(r.targetPoint.y, 5.0f);
        EXPECT_EQ(r.offset.z, 3.0f);
    }

    TaskPtr gun(CTaskFactory::CreateFromSave());
    ASSERT_NE(gun, nullptr);
    const auto& g = static_cast<const CTaskSimpleUseGun&>(*gun);
    EXPECT_EQ(g.targetEntity, ped);
    EXPECT_EQ(g.requestedCommand, USEGUN_BURST);
    EXPECT_EQ(g.burstLength, 7);

    TaskPtr shoot(CTaskFactory::CreateFromSave());
    ASSERT_NE(shoot, nullptr);
    const auto& s = static_cast<const CTaskSimpleShootFromVehicle&>(*shoot);
    // The crate is again saved as a kind alone. The correct distance and frequency after it show
    // that the reader kept its place.
    EXPECT_EQ(s.targetEntity, nullptr);
    EXPECT_EQ(s.giveUpDistance, 25.0f);
    EXPECT_EQ(s.frequency, 40);
    // Everything written has been read, so no reader stopped short of its record's end.
    EXPECT_EQ(testkit::savestream::Consumed(), testkit::savestream::Bytes().size());
}

TEST_F(WeaponTaskRecordsTest, CopiesTrackTheirTargetAndKeepWhatTheTableSays)
{
    const CVec3 point(4.0f, 5.0f, 6.0f);
    {
        // The task can name its mate by squad index or by target; the copy must keep the form
        // used, with -1 or null for the other.
        CTaskComplexAlertSquadMate byIndex(3);
        TaskPtr copy(byIndex.Duplicate());
        const auto& c = static_cast<const CTaskComplexAlertSquadMate&>(*copy);
        EXPECT_EQ(c.squadIndex, 3);
        EXPECT_EQ(c.target, nullptr);
        CTaskComplexAlertSquadMate byTarget(ped);
        TaskPtr copy2(byTarget.Duplicate());
        const auto& c2 = static_cast<const CTaskComplexAlertSquadMate&>(*copy2);
        EXPECT_EQ(c2.squadIndex, -1);
        EXPECT_EQ(c2.target, ped);
    }
    {
        CTaskSimpleBeHit hit(ped, 3, 2, 5);
        // These are set by hand as if the hit were under way. The copy keeps the anim and the
        // started mark, but finished begins again at 0.
        hit.animId = 33;
        hit.animGroup = 4;
        hit.started = 1;
        hit.finished = 1;
        TaskPtr copy(hit.Duplicate());
        const auto& c = static_cast<const CTaskSimpleBeHit&>(*copy);
        EXPECT_EQ(c.animId, 33);
        EXPECT_EQ(c.animGroup, 4);
        EXPECT_EQ(c.started, 1);
        EXPECT_EQ(c.finished, 0);
        EXPECT_EQ(c.direction, 2);
    }
    {
        CTaskSimpleAimAndFire aim(ped, &point, nullptr, 3, 9, 5000);
        aim.snapArms = 1;
        // A running burst time is not carried over; the copy starts from 0 while its settings
        // stay.
        aim.nextBurstTime = 777;
        TaskPtr copy(aim.Duplicate());
        const auto& c = static_cast<const CTaskSimpleAimAndFire&>(*copy);
        EXPECT_EQ(c.snapArms, 1);
        EXPECT_EQ(c.nextBurstTime, 0u);
        EXPECT_EQ(c.burstLength, 9);
    }
    {
        CTaskSimpleUseGun gun(ped, USEGUN_AIM, 7, false, 0, 0, 0);
        TaskPtr fresh(gun.Duplicate());
        // 255 and -1 are the same byte, so the copy of a gun that has run nothing asks for no
        // command, not for the aim it was built with.
        EXPECT_EQ(static_cast<const CTaskSimpleUseGun&>(*fresh).requestedCommand, -1);   // 255 before any command ran
        gun.state = USEGUN_FIRE;
        TaskPtr copy(gun.Duplicate());
        EXPECT_EQ(static_cast<const CTaskSimpleUseGun&>(*copy).requestedCommand, USEGUN_FIRE);
    }
    {
        // The copy's target is tracked anew: it clears when the target goes.
        auto* victim = new CVehicleEntity;
        CTaskSimpleChoke choke(victim, 1);
        TaskPtr copy(choke.Duplicate());
        // Both tasks are still alive when the vehicle goes, so each must clear its own pointer; a
        // plain copied address would stay behind in the copy.
        delete victim;
        EXPECT_EQ(choke.source, nullptr);
        EXPECT_EQ(static_cast<const CTaskSimpleChoke&>(*copy).source, nullptr);
        EXPECT_EQ(static_cast<const CTaskSimpleChoke&>(*copy).tearGas, 1);
    }
}

} // namespace
