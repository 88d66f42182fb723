#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Code/ai/Event.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/AccidentList.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/MedicTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/tasks/TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;

class MedicTestEvent : public CEvent {
public:
    explicit MedicTestEvent(int32_t type) : type(type) {}
    int32_t TypeId() const override { return type; }
    int32_t PriorityLevel() const override { return 0; }
    CEvent* Copy() const override { return nullptr; }
    int32_t type;
};

class MedicTasksTest : public ::testing::Test {
protected:
    MedicTasksTest() : world({}, {CTaskSimpleTreatAccident::kAnimGroup}) {}
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        CAccidentList::Get().Clear();
        medic = world.AddPed();
        medic->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        medic->health = 100.0f;
        ambulance.reset(new CVehicleEntity);
    }
    void TearDown() override
    {
        CAccidentList::Get().Clear();
        for (CPedEntity* p : patients)
            delete p;
        patients.clear();
    }
    // A patient lying at the point, listed as an accident.
    CAccident* Patient(const CVec3& at)
    {
        auto* p = new CPedEntity(4);
        p->pedState = PED_DEAD;
        p->SetPosition(at);
        patients.push_back(p);
        CAccidentList::Get().AddPed(p);
        for (CAccident& a : CAccidentList::Get().slots)
            if (a.ped == p)
                return &a;
        return nullptr;
    }
    // The crew task with a finished child of the type standing in.
    static CTask* NextAfter(CTaskComplex& task, CPedEntity* ped, CTask* finished)
    {
        task.SetChild(finished);
        return task.MakeNextChild(ped);
    }

    TaskTestWorld world;
    CPedEntity* medic = nullptr;
    std::unique_ptr<CVehicleEntity> ambulance;
    std::vector<CPedEntity*> patients;
};

// The list keeps 16 accidents; medics claim the nearest free one and a claim dropped before treatment frees it.
TEST_F(MedicTasksTest, ClaimsAreTakenAndGivenBackWithTheTask)
{
    for (int32_t i = 0; i < 17; ++i)
        Patient(CVec3(100.0f + static_cast<float>(i), 0.0f, 0.0f));
    EXPECT_EQ(CAccidentList::Get().slots[15].ped, patients[15]);
    CAccident* near = Patient(CVec3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(near, nullptr) << "a full list records no further accident";

    CAccidentList::Get().Clear();
    CAccident* far = Patient(CVec3(30.0f, 0.0f, 0.0f));
    CAccident* cut = Patient(CVec3(3.0f, 0.0f, 0.0f));
    near = Patient(CVec3(8.0f, 0.0f, 0.0f));
    patients[patients.size() - 2]->SetPedFlag(PED_FLAG_BODY_PART_REMOVED, true);

    {
        CTaskComplexMedicCrew crew(ambulance.get(), nullptr, false);
        std::unique_ptr<CTask> run(NextAfter(crew, medic, new CTaskSimpleHoldStill(1, 0, 0, 8.0f)));
        // A finished hold goes back to the vehicle; after getting out, the nearest whole patient is claimed.
        EXPECT_EQ(TypeOf(run.get()), 700);
        crew.SetChild(new CTaskSimpleHoldStill(1, 0, 0, 8.0f));
        CTaskComplexMedicCrew other(ambulance.get(), nullptr, true);
        run.reset(NextAfter(other, medic, new CTaskComplexTreatAccident(nullptr)));
        ASSERT_EQ(TypeOf(run.get()), 903);
        EXPECT_EQ(other.accident, near);
        EXPECT_EQ(near->claimed, 1);
        EXPECT_EQ(cut->claimed, 0);
        EXPECT_FLOAT_EQ(static_cast<CTaskComplexReachPointAndWait*>(run.get())->radius, 0.125f);
        // Re-aim: the next free one, and the run step keeps running toward it.
        other.SetChild(run.release());
        CTask* again = other.RetargetAccident(medic);
        EXPECT_EQ(again, other.child);
        EXPECT_EQ(other.accident, far);
        EXPECT_EQ(far->claimed, 1);
        EXPECT_FLOAT_EQ(static_cast<CTaskComplexReachPointAndWait*>(other.child)->radius, 0.5f);
        near->claimed = 0;
    }
    EXPECT_EQ(far->claimed, 0) << "a deleted task gives its claim back";

    CTaskComplexMedicCrew crew(ambulance.get(), nullptr, true);
    std::unique_ptr<CTask> run(NextAfter(crew, medic, new CTaskComplexTreatAccident(nullptr)));
    EXPECT_EQ(crew.accident, near);
    near->treated = 1;
    crew.SetChild(run.release());
    crew.SetChild(nullptr);
}

TEST_F(MedicTasksTest, APassengerWithNothingToTreatStandsThenGetsBackIn)
{
    CTaskComplexMedicCrew crew(ambulance.get(), nullptr, false);
    crew.SetChild(new CTaskComplexCarEntry701(ambulance.get()));
    // Stand-in for the finished get-out step.
    struct GotOut : public CTaskSimpleHoldStill {
        GotOut() : CTaskSimpleHoldStill(0, 0, 0, 8.0f) {}
        int32_t GetTypeId() const override { return 704; }
    };
    std::unique_ptr<CTask> stand(NextAfter(crew, medic, new GotOut));
    ASSERT_EQ(TypeOf(stand.get()), 203);
    EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(stand.get())->duration, 10000);
    std::unique_ptr<CTask> back(NextAfter(crew, medic, stand.release()));
    ASSERT_EQ(TypeOf(back.get()), 700);
    EXPECT_EQ(static_cast<const CTaskComplexCarEntry700*>(back.get())->doorPreference, 11);
}

TEST_F(MedicTasksTest, AVehicleOnTheTreatmentPointSendsTheMedicElsewhere)
{
    CAccident* first = Patient(CVec3(2.0f, 0.0f, 0.0f));
    CAccident* second = Patient(CVec3(20.0f, 0.0f, 0.0f));
    CTaskComplexMedicCrew crew(nullptr, nullptr, true);
    crew.SetChild(NextAfter(crew, medic, new CTaskComplexTreatAccident(nullptr)));
    ASSERT_EQ(crew.accident, first);

    std::unique_ptr<CVehicleEntity> parked(new CVehicleEntity);
    parked->SetModelIndexOnly(world.BoxModel(CVec3(-1.0f, -2.5f, 0.0f), CVec3(1.0f, 2.5f, 1.5f)));
    parked->GetFullMatrix().position = crew.treatmentPoint;
    medic->mind->vehicleScanner.entities[3] = parked.get();
    EXPECT_EQ(crew.SuperviseChild(medic), crew.child);
    EXPECT_EQ(crew.accident, second);
    medic->mind->vehicleScanner.entities[3] = nullptr;

    // Nothing in the way: the run slows to a walk near the point.
    CTask* run = crew.child;
    medic->SetPosition(crew.treatmentPoint + CVec3(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(crew.SuperviseChild(medic), run);
    EXPECT_EQ(static_cast<CTaskComplexReachPointAndWait*>(run)->moveMode, 4);
    EXPECT_EQ(crew.accident, second);
}

// A point just beside a parked car's side lies within the outline peds keep from the car, though outside its box:
// the medic is sent to another patient; a point clear of the outline is walked to.
TEST_F(MedicTasksTest, ATreatmentPointInsideAParkedCarsOutlineSendsTheMedicElsewhere)
{
    struct Case {
        float beside;   // the point's distance from the car's side
        bool retargets;
    } cases[] = {{0.2f, true}, {0.6f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beside);
        CAccidentList::Get().Clear();
        medic->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        CAccident* first = Patient(CVec3(2.0f, 0.0f, 0.0f));
        CAccident* second = Patient(CVec3(20.0f, 0.0f, 0.0f));
        CTaskComplexMedicCrew crew(nullptr, nullptr, true);
        crew.SetChild(NextAfter(crew, medic, new CTaskComplexTreatAccident(nullptr)));
        ASSERT_EQ(crew.accident, first);
        ASSERT_LT((medic->GetPosition() - crew.treatmentPoint).Length(), 5.0f);

        // The car's side (half width 1) faces the point along x.
        std::unique_ptr<CVehicleEntity> parked(new CVehicleEntity);
        parked->SetModelIndexOnly(world.BoxModel(CVec3(-1.0f, -2.5f, 0.0f), CVec3(1.0f, 2.5f, 1.5f)));
        parked->GetFullMatrix().position = crew.treatmentPoint - CVec3(1.0f + c.beside, 0.0f, 0.0f);
        medic->mind->vehicleScanner.entities[3] = parked.get();
        CTask* run = crew.child;
        EXPECT_EQ(crew.SuperviseChild(medic), crew.child);
        EXPECT_EQ(crew.accident, c.retargets ? second : first);
        if (!c.retargets) {
            EXPECT_EQ(crew.child, run);
            EXPECT_EQ(static_cast<CTaskComplexReachPointAndWait*>(run)->moveMode, 4) << "slowed to a walk";
        }
        medic->mind->vehicleScanner.entities[3] = nullptr;
    }
}

// The treatment marks the entry treated and revives a whole patient; a hurt stops it only at a loss of 40 or a
// health of 10; without an event only the urgency and a health of 0 count.
TEST_F(MedicTasksTest, TreatmentEndsWithARevivalAndStopsOnlyForSeriousHurts)
{
    for (const bool dismembered : {false, true}) {
        SCOPED_TRACE(dismembered);
        CAccident* entry = Patient(CVec3(1.0f, 0.0f, 0.0f));
        entry->ped->SetPedFlag(PED_FLAG_BODY_PART_REMOVED, dismembered);
        entry->claimed = 1;
        CTaskSimpleTreatAccident treat(entry);
        EXPECT_FALSE(treat.Perform(medic));
        EXPECT_NE(treat.anim, nullptr);
        treat.flags |= CTaskSimpleTreatAccident::TREAT_ANIM_FINISHED;
        EXPECT_TRUE(treat.Perform(medic));
        EXPECT_EQ(entry->treated, 1);
        const bool revived = entry->ped->mind && entry->ped->mind->eventQueue.FindByType(18);
        EXPECT_EQ(revived, !dismembered);
    }

    struct Case {
        AbortUrgency urgency;
        int32_t eventType;
        float start;
        float now;
        bool stops;
    };
    const Case cases[] = {
        {ABORT_URGENCY_URGENT, 9, 100.0f, 60.0f, true},  {ABORT_URGENCY_URGENT, 9, 100.0f, 61.0f, false},
        {ABORT_URGENCY_URGENT, 9, 49.0f, 10.0f, true},   {ABORT_URGENCY_URGENT, 9, 49.0f, 11.0f, false},
        {ABORT_URGENCY_URGENT, 31, 100.0f, 50.0f, false}, {ABORT_URGENCY_ASK, 52, 100.0f, 100.0f, true},
        {ABORT_URGENCY_URGENT, -1, 100.0f, 50.0f, false}, {ABORT_URGENCY_URGENT, -1, 100.0f, 0.0f, true},
        {ABORT_URGENCY_IMMEDIATE, -1, 100.0f, 100.0f, true},
    };
    CAccident* entry = Patient(CVec3(1.0f, 0.0f, 0.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eventType << " " << c.start << " " << c.now);
        medic->health = c.start;
        CTaskSimpleTreatAccident treat(entry);
        treat.Perform(medic);
        medic->health = c.now;
        const MedicTestEvent event(c.eventType);
        EXPECT_EQ(treat.RequestAbort(medic, c.urgency, c.eventType < 0 ? nullptr : &event), c.stops);
        if (c.stops) {
            EXPECT_EQ(treat.anim, nullptr);
        }
    }
    medic->health = 100.0f;
}

// A treatment loaded from a save works on an entry of its own: the list's entries are left alone, a copy never points
// into the task it was copied from, and the patient's removal empties the entry.
TEST_F(MedicTasksTest, ALoadedTreatmentUsesAnEntryOfItsOwn)
{
    CAccident* listed = Patient(CVec3(1.0f, 0.0f, 0.0f));
    CPedEntity* patient = listed->ped;
    std::unique_ptr<CTaskComplexTreatAccident> loaded(CTaskComplexTreatAccident::FromSave(patient));
    ASSERT_NE(loaded, nullptr);
    std::unique_ptr<CTask> copied(loaded->Duplicate());
    loaded.reset();
    auto& turn = static_cast<CTaskComplexTreatAccident&>(*copied);
    ASSERT_EQ(turn.accident, &turn.ownEntry);
    EXPECT_EQ(turn.ownEntry.ped, patient);

    turn.SetChild(turn.MakeFirstChild(medic));
    ASSERT_EQ(TypeOf(turn.child), 902);
    turn.SetChild(turn.MakeNextChild(medic));
    ASSERT_EQ(TypeOf(turn.child), 102);
    auto* treat = static_cast<CTaskSimpleTreatAccident*>(turn.child);
    EXPECT_EQ(treat->accident, &turn.ownEntry);
    treat->Perform(medic);
    treat->flags |= CTaskSimpleTreatAccident::TREAT_ANIM_FINISHED;
    EXPECT_TRUE(treat->Perform(medic));
    EXPECT_EQ(turn.ownEntry.treated, 1);
    EXPECT_EQ(listed->treated, 0);
    EXPECT_EQ(listed->claimed, 0);
    ASSERT_NE(patient->mind, nullptr);
    EXPECT_NE(patient->mind->eventQueue.FindByType(18), nullptr);

    // A loaded step whose patient is removed holds no patient and treats nobody.
    auto* gone = new CPedEntity(4);
    std::unique_ptr<CTaskSimpleTreatAccident> step(CTaskSimpleTreatAccident::FromSave(gone));
    ASSERT_NE(step, nullptr);
    std::unique_ptr<CTask> stepCopy(step->Duplicate());
    delete gone;
    EXPECT_EQ(step->ownEntry.ped, nullptr);
    EXPECT_EQ(static_cast<CTaskSimpleTreatAccident&>(*stepCopy).ownEntry.ped, nullptr);
    step->flags |= CTaskSimpleTreatAccident::TREAT_ANIM_FINISHED;
    EXPECT_TRUE(step->Perform(medic));
    EXPECT_EQ(step->ownEntry.treated, 0);
}

} // namespace
