/*
 * Checks how CPedSpawner fills vehicle seats and how it places officers and police cars at an
 * exit. The fixture registers ped and car definitions in the global model table and sets the
 * matching streamer records, since a model that is registered but not loaded gives way to the
 * fallback. Tests create a vehicle or a player, call the spawner, and read the result back from
 * the seats or by walking the entity pools. Model table, streamer records, player record and pools
 * are static state shared between tests, so TearDown undoes what a test registered and deletes
 * entities before it unhooks their definitions.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "Code/Core/ZoneMap.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/peds/PolicePed.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/vehicles/CarEntity.h"
#include "tests/Code/paths/RoadFixture.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

class PedOccupantsTest : public ::testing::Test, public PedTestWorld {
protected:
    // These maps own the definitions, while CModelDefStore::ms_models holds plain pointers to
    // them. TearDown therefore nulls the table entry of each id here before the fixture's members
    // are destroyed.
    std::map<int32_t, std::unique_ptr<CPedModelDef>> peds;
    std::map<int32_t, std::unique_ptr<CVehicleModelDef>> cars;
    CCollisionShape carShape;
    CZoneInfo zone{};

    void SetUp() override
    {
        SetUpWorld();
        CRoadNetwork::Init();
        CPedSpawner::Init();
        // The spawner gets a pointer to a member of this fixture, which is why TearDown has to
        // null it before the fixture goes away.
        CPedSpawner::zoneRecord = &zone;
        // With the eight streamed slots empty, an ordinary occupant gets the fallback model unless
        // a test fills a slot, as the first test does with model 201.
        for (int32_t s = 0; s < 8; ++s)
            CResourceStreamer::SetStreamedPedModel(s, -1);
        // The fallback is registered but left unloaded, and the tests still expect it on
        // occupants: it is used whatever its load state.
        PedModel(CPedSpawner::kFallbackModel, 5, false);
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.0f);
    }
    void TearDown() override
    {
        // The police peds' destructors look for the player's ped.
        CPlayerRecord::ms_players[0].ped = nullptr;
        // Entities handed to Keep go first, newest before oldest. Their pool slots are then free,
        // so the sweep below does not meet them again.
        for (auto it = entities.rbegin(); it != entities.rend(); ++it) {
            CWorldGrid::RemoveEntity(*it);
            delete *it;
        }
        entities.clear();
        // Occupants, officers and cars made by the spawner or by Car are not in the entities list,
        // so they are found through their pools.
        for (CEntityPool* pool : {CEntityPools::ms_vehiclePool, CEntityPools::ms_pedPool}) {
            for (int32_t i = pool->m_count - 1; i >= 0; --i) {
                if (!pool->IsInUse(i))
                    continue;
                CWorldEntity* e = static_cast<CWorldEntity*>(pool->Slot(i));
                CWorldGrid::RemoveEntity(e);
                delete e;
            }
        }
        for (int32_t s = 0; s < 8; ++s)
            CResourceStreamer::SetStreamedPedModel(s, -1);
        for (auto& [id, def] : peds) {
            CModelDefStore::ms_models[id] = nullptr;
            Streamer().records[id].state = RESSTATE_NOT_LOADED;
        }
        for (auto& [id, def] : cars) {
            CModelDefStore::ms_models[id] = nullptr;
            Streamer().records[id].state = RESSTATE_NOT_LOADED;
        }
        // These records are reset by id because a test may set one without PedModel, as the police
        // car test does with 283; the loop over peds would miss it.
        for (int32_t id : {280, 281, 282, 283, 284})
            Streamer().records[id].state = RESSTATE_NOT_LOADED;
        CPedSpawner::zoneRecord = nullptr;
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::FreeOwnedRecords(&CPlayerRecord::ms_players[0].playerData);
        CRoadNetwork::Init();
        TearDownWorld();
    }

    // Calling this again for an id keeps the same definition object and only changes its type and
    // load state, so pointers to the definition stay valid.
    void PedModel(int32_t id, uint32_t type, bool loaded = true)
    {
        auto& def = peds[id];
        if (!def)
            def = std::make_unique<CPedModelDef>();
        def->pedType = type;
        def->SetCollision(&StaticCollisionShape(STATIC_SHAPE_PED), false);
        CModelDefStore::ms_models[id] = def.get();
        Streamer().records[id].state = loaded ? RESSTATE_LOADED : RESSTATE_NOT_LOADED;
    }
    // Unlike PedModel this replaces an existing definition, which destroys the old one. Call it
    // before anything holds a pointer to the definition of that id.
    void CarModel(int32_t id)
    {
        auto& def = cars[id];
        def = std::make_unique<CVehicleModelDef>();
        def->SetCollision(&carShape, false);
        CModelDefStore::ms_models[id] = def.get();
        Streamer().records[id].state = RESSTATE_LOADED;
    }
    // The caller does not own the result: a vehicle that the test leaves alone is deleted by the
    // pool sweep in TearDown. Only the model index is set, so the id needs no CarModel call first.
    CVehicleEntity* Car(int32_t model)
    {
        CVehicleEntity* v = new CVehicleEntity;
        v->SetModelIndexOnly(model);
        v->GetFullMatrix().position = CVec3(5.0f, 5.0f, 1.0f);
        CWorldGrid::AddEntity(v);
        return v;
    }
    // Makes the ped player 0 and the current player before the wanted record is fetched with -1,
    // then sets the level directly on that record. TearDown clears the player record again.
    CPlayerPedEntity* Player(int32_t wanted, const CVec3& at)
    {
        CPlayerPedEntity* p = Keep(new CPlayerPedEntity(0));
        // Alive whatever the statistics hold: the player's health follows them, and they read 0 until set up.
        p->health = p->maxHealth = 100.0f;
        p->SetPosition(at);
        CPlayerRecord::ms_players[0].ped = p;
        CPlayerRecord::currentPlayer = 0;
        CPlayerRecord::GetWanted(-1)->level = wanted;
        return p;
    }
    static int32_t CountPolicePeds()
    {
        const CEntityPool* pool = CEntityPools::ms_pedPool;
        int32_t n = 0;
        // The in-use test must come first, since && then skips the cast and read of a free slot.
        // Each match adds 1.
        for (int32_t i = 0; i < pool->m_count; ++i)
            n += pool->IsInUse(i) && static_cast<CPedEntity*>(pool->Slot(i))->pedType == 6;
        return n;
    }
};

TEST_F(PedOccupantsTest, TheOccupantFollowsTheVehicleModelAndKind)
{
    // The taxi driver's model is asked for rather than written down, so the row for vehicle 420
    // expects the same model the streamer names.
    const int32_t taxi = CResourceStreamer::ChooseTownPairPedModel();
    // The first town has no services' models of its own: its firefighters and medics take the fallback model.
    ASSERT_LT(CResourceStreamer::GetFiremanModel(), 0);
    ASSERT_LT(CResourceStreamer::GetMedicModel(), 0);
    const int32_t fireman = CPedSpawner::kFallbackModel;
    const int32_t medic = CPedSpawner::kFallbackModel;
    for (int32_t id : {255, 71, 155, 23, taxi})
        PedModel(id, 4);
    // Registered but not loaded: vehicle 423 has 264 as its fixed driver, so its row expects the
    // fallback model and type 5 instead.
    PedModel(264, 4, false);
    PedModel(201, 4);
    // Slot 0 now offers 201, which the row for vehicle 570 expects. The rows for vehicle 400 still
    // expect the fallback, so a filled slot does not reach them.
    CResourceStreamer::SetStreamedPedModel(0, 201);

    constexpr int32_t kFallback = CPedSpawner::kFallbackModel;
    struct Case {
        int32_t vehicle;
        bool driver;
        int32_t kind;
        int32_t seat;
        int32_t type;
        int32_t model;   // the police kind for police
    };
    // A driver row has seat -1, a passenger row the index into passengers. The fixed model belongs
    // to the driver only: 409 gives 255 at the wheel, but the fallback in seat 1.
    const Case cases[] = {
        {409, true, 4, -1, 4, 255},    {409, false, 4, 1, 5, kFallback}, {423, true, 4, -1, 5, kFallback},
        {428, true, 4, -1, 4, 71},     {448, true, 4, -1, 4, 155},       {481, true, 4, -1, 4, 23},
        {420, true, 4, -1, 4, taxi},   {438, false, 4, 0, 5, kFallback}, {407, true, 4, -1, 19, fireman},
        {416, false, 4, 2, 18, medic}, {427, true, 4, -1, 6, 2},         {430, true, 4, -1, 6, 0},
        {497, true, 4, -1, 6, 0},      {599, false, 4, 0, 6, 0},         {432, true, 4, -1, 6, 5},
        {433, true, 4, -1, 6, 5},      {490, true, 4, -1, 6, 4},         {523, true, 4, -1, 6, 1},
        {570, true, 4, -1, 4, 201},    {400, true, 14, -1, 5, kFallback}, {400, true, 23, -1, 5, kFallback},
    };
    for (const Case& c : cases) {
        CVehicleEntity* v = Car(c.vehicle);
        CPedEntity* ped = CPedSpawner::CreateVehicleOccupant(v, c.driver, c.kind, c.seat, false, false);
        ASSERT_NE(ped, nullptr) << c.vehicle;
        EXPECT_EQ(ped->pedType, c.type) << c.vehicle;
        // The cast to CPolicePed holds only for type 6, so the type decides whether the last
        // column is compared with the police kind or with the model index.
        if (c.type == 6)
            EXPECT_EQ(static_cast<CPolicePed*>(ped)->policeKind, c.model) << c.vehicle;
        else
            EXPECT_EQ(ped->m_modelIndex, c.model) << c.vehicle;
        EXPECT_TRUE(ped->IsInVehicle());
        EXPECT_EQ(ped->vehicle, v);
        if (c.driver)
            EXPECT_EQ(v->driver, ped) << c.vehicle;
        else
            EXPECT_EQ(v->passengers[c.seat], ped) << c.vehicle << " seat " << c.seat;
    }
}

TEST_F(PedOccupantsTest, Model463GetsEitherFixedDriverOrAnotherForAThirdEach)
{
    PedModel(247, 4);
    PedModel(248, 4);
    std::map<int32_t, int32_t> drawn;
    // With three equally likely results, 300 seeds give about 100 each; the bound of 70 leaves
    // room for chance. Seeding per draw makes the counts the same on each run.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        GameRandomSeed(seed);
        ++drawn[CPedSpawner::FixedDriverModel(463)];
    }
    // The size is read before the loop below, because drawn[model] inserts a missing key and would
    // hide a result that was never drawn.
    EXPECT_EQ(drawn.size(), 3u);
    for (int32_t model : {247, 248, -1})
        EXPECT_GT(drawn[model], 70) << model;

    struct Case {
        int32_t vehicle, driver;
    };
    // The lookup names the fixed driver without regard to loading: 264 comes back although this
    // test never loads it. Vehicles without a fixed driver give -1.
    for (const Case& c : {Case{409, 255}, Case{423, 264}, Case{428, 71}, Case{448, 155}, Case{481, 23},
                          Case{400, -1}, Case{596, -1}})
        EXPECT_EQ(CPedSpawner::FixedDriverModel(c.vehicle), c.driver) << c.vehicle;
}

TEST_F(PedOccupantsTest, ACriminalOccupantIsTypeTwentyAndCountsAsAMan)
{
    CVehicleEntity* v = Car(400);
    // The counters are static and may not start at zero, so the test compares against their values
    // before the call.
    const int32_t men = CPedSpawner::civilianMen;
    const int32_t women = CPedSpawner::civilianWomen;
    CPedEntity* ped = CPedSpawner::CreateVehicleOccupant(v, true, 4, -1, false, true);
    ASSERT_NE(ped, nullptr);
    EXPECT_EQ(ped->pedType, 20);
    EXPECT_EQ(CPedSpawner::civilianMen, men + 1) << "the fallback model is a woman's, yet a criminal counts as a man";
    EXPECT_EQ(CPedSpawner::civilianWomen, women);
    // The seat is emptied before the ped is deleted, so that the vehicle does not keep a pointer
    // to it. Deleting the ped must also give its count back.
    v->SetDriver(nullptr);
    CWorldGrid::RemoveEntity(ped);
    delete ped;
    EXPECT_EQ(CPedSpawner::civilianMen, men);
}

TEST_F(PedOccupantsTest, TheVehicleAsksForOccupantsOnlyWhereItMay)
{
    CVehicleEntity* cab = Car(420);
    EXPECT_EQ(cab->EnsurePassenger(0, 4), nullptr) << "a taxi's front seat stays empty";
    CPedEntity* back = cab->EnsurePassenger(1, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(cab->passengers[1], back);
    // The first call fills the seat; the second has to return the same ped rather than make
    // another one.
    CPedEntity* driver = cab->EnsureDriver(4);
    EXPECT_EQ(cab->driver, driver);
    EXPECT_EQ(cab->EnsureDriver(4), driver);
}

TEST_F(PedOccupantsTest, OfficersAtAnExitByWantedLevel)
{
    Ground();
    // Indexed by wanted level. The count rises by one per level except from 2 to 3, where it goes
    // from 2 to 4, and level 7 brings no officers.
    const int32_t officers[8] = {0, 1, 2, 4, 5, 6, 7, 0};
    Player(0, CVec3(25.0f, -25.0f, 1.0f));
    for (int32_t wanted = 0; wanted <= 7; ++wanted) {
        // Reseeding gives each level the same random sequence, so the levels differ only in the
        // wanted level.
        GameRandomSeed(11);
        CPlayerRecord::GetWanted(-1)->level = wanted;
        CPedSpawner::AddPoliceAtExit(0.0f, 0.0f, 1.0f, 0.0f);
        EXPECT_EQ(CountPolicePeds(), officers[wanted]) << "wanted level " << wanted;
        const CEntityPool* pool = CEntityPools::ms_pedPool;
        for (int32_t i = pool->m_count - 1; i >= 0; --i) {
            if (!pool->IsInUse(i))
                continue;
            CPedEntity* cop = static_cast<CPedEntity*>(pool->Slot(i));
            if (cop->pedType != 6)
                continue;
            // The exit is the origin, so the length of the position in the plane is the distance
            // from it.
            const float d = std::sqrt(cop->GetPosition().x * cop->GetPosition().x +
                                      cop->GetPosition().y * cop->GetPosition().y);
            EXPECT_GE(d, 8.0f);
            EXPECT_LE(d, 10.0f);
            EXPECT_FLOAT_EQ(cop->GetPosition().z, 1.0f) << "a unit above the ground";
            EXPECT_EQ(cop->HasWeapon(22), wanted > 1);
            if (wanted > 1) {
                EXPECT_EQ(cop->CurrentWeaponType(), 22);
                EXPECT_EQ(cop->weapons[CPedEntity::SlotForWeaponType(22)].ammoTotal, 30000);
            }
            // Ordered at once to attack the player.
            const CTask* primary = cop->mind->taskManager.GetPrimary(3);
            const CEventScriptOrder* order =
                static_cast<const CEventScriptOrder*>(cop->mind->eventQueue.FindByType(32));
            const CTask* attack = primary ? primary : (order ? order->task : nullptr);
            ASSERT_NE(attack, nullptr);
            EXPECT_EQ(attack->GetTypeId(), 1000);
            EXPECT_EQ(static_cast<const CTaskComplexAttackPed*>(attack)->target, CPlayerRecord::GetPed(0));
            // Both bits have to be set, hence the comparison with the mask instead of a test for
            // nonzero.
            EXPECT_EQ(static_cast<const CTaskComplexAttackPed*>(attack)->flags & 0x30, 0x30);
            // Facing the exit.
            const float toExit = std::atan2(cop->GetPosition().x, -cop->GetPosition().y);
            // The remainder folds the difference into the range from -pi to pi, so headings a full
            // turn apart count as equal.
            EXPECT_NEAR(std::remainder(cop->heading - toExit, 2.0f * 3.14159265f), 0.0f, 1e-3f);
            // Removed here so that the next wanted level counts from zero officers.
            CWorldGrid::RemoveEntity(cop);
            delete cop;
        }
    }
}

TEST_F(PedOccupantsTest, AnOfficerWithoutAFreePlaceInTwentyTriesIsNotMade)
{
    Ground();
    // At wanted level 2 the spawner makes two officers on open ground, as the test above shows, so
    // a count of 0 here comes from the walls.
    Player(2, CVec3(25.0f, -25.0f, 1.0f));
    // A wall of boxes around the exit blocks every line out of it; its inner corners lie nearer than the 8 units of
    // the closest place, so that no place falls inside it.
    Building(BoxModel(CVec3(-5.0f, -5.0f, 0.0f), CVec3(-4.0f, 5.0f, 5.0f)), CVec3(0, 0, 0));
    // The four boxes overlap at the corners and leave no gap. The outer corners at (5, 5) are
    // about 7.07 from the exit, still short of 8.
    Building(BoxModel(CVec3(4.0f, -5.0f, 0.0f), CVec3(5.0f, 5.0f, 5.0f)), CVec3(0, 0, 0));
    Building(BoxModel(CVec3(-5.0f, -5.0f, 0.0f), CVec3(5.0f, -4.0f, 5.0f)), CVec3(0, 0, 0));
    Building(BoxModel(CVec3(-5.0f, 4.0f, 0.0f), CVec3(5.0f, 5.0f, 5.0f)), CVec3(0, 0, 0));
    CPedSpawner::AddPoliceAtExit(0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(CountPolicePeds(), 0);
}

TEST_F(PedOccupantsTest, PoliceCarsStandOnTheNearestCarNodesFacingTheExit)
{
    Ground();
    CarModel(599);
    // Only the load state is set for 283; no definition is registered for it.
    Streamer().records[283].state = RESSTATE_LOADED;
    ASSERT_EQ(CResourceStreamer::ChooseCopCarModel(true), 599);
    // Two linked car nodes near the exit and a third one beyond the road network's search range of 30.
    testkit::RoadNetworkWriter w;
    const int32_t a = w.AddCarNode(20.0f, 0.0f, 0.0f);
    const int32_t b = w.AddCarNode(0.0f, -20.0f, 0.0f);
    const int32_t c = w.AddCarNode(0.0f, 200.0f, 0.0f);
    w.Connect(a, b, 10);
    w.Connect(a, c, 10);
    for (int32_t area : w.UsedAreas())
        ASSERT_TRUE(LoadAreaBytes(area, w.BuildArea(area)));

    struct Case {
        int32_t wanted, cars;
    };
    Player(0, CVec3(25.0f, -25.0f, 1.0f));
    // Levels 5 and 6 want two cars, which is also the number of nodes within range, so each of the
    // two nodes takes one.
    for (const Case& c : {Case{2, 0}, Case{3, 1}, Case{4, 1}, Case{5, 2}, Case{6, 2}}) {
        CPlayerRecord::GetWanted(-1)->level = c.wanted;
        CPedSpawner::AddPoliceAtExit(0.0f, 0.0f, 1.0f, 0.0f);
        const CEntityPool* pool = CEntityPools::ms_vehiclePool;
        int32_t made = 0;
        for (int32_t i = pool->m_count - 1; i >= 0; --i) {
            if (!pool->IsInUse(i))
                continue;
            CVehicleEntity* car = static_cast<CVehicleEntity*>(pool->Slot(i));
            ++made;
            EXPECT_EQ(car->m_modelIndex, 599);
            EXPECT_EQ(car->creationSource, 1);
            EXPECT_EQ(car->GetStatus(), 4);
            const CPlacementMatrix& m = car->GetFullMatrix();
            // Forward points from the node to the exit.
            const CVec3 toExit = CVec3(0.0f, 0.0f, 0.0f) - CVec3(m.position.x, m.position.y, 0.0f);
            EXPECT_NEAR(m.forward.x, toExit.x / toExit.Length(), 1e-4f);
            EXPECT_NEAR(m.forward.y, toExit.y / toExit.Length(), 1e-4f);
            EXPECT_FLOAT_EQ(m.up.z, 1.0f);
            // Both near nodes are 20 from the exit, so this also rules out a car on the node at
            // 200.
            EXPECT_NEAR(toExit.Length(), 20.0f, 1e-3f);
            // Cars are deleted per level to keep the count at zero for the next one; the officers
            // made along with them stay until TearDown.
            CWorldGrid::RemoveEntity(car);
            delete car;
        }
        EXPECT_EQ(made, c.cars) << "wanted level " << c.wanted;
    }
}

} // namespace
