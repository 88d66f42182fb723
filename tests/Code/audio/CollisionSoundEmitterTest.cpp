/*
 * Drives a collision sound emitter on the loopback device and checks which sounds it starts, from
 * which bank slot, and at what volume, speed and start position. A test creates entities, reports
 * contacts, bullet hits, damage or splashes, reads the emitter's sounds back, and usually ends
 * them before the next case. Expected volumes are the event's table volume plus decibel terms for
 * softness or speed. The surface and model id tables are global, so the fixture saves and restores
 * them around each test. Time moves through the frame clock, either set by hand or by running
 * frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AudioEmitterFixture.h"
#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/CollisionSoundEmitter.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// The volumes SetUp loads for events 116, 117 and 118, so the two places must change together.
// Expectations for impacts, scrapes and the damaged model 344 build on 116, bullet hits on 117 and
// splashes on 118.
constexpr float kEv116 = -2.0f;
constexpr float kEv117 = -4.0f;
constexpr float kEv118 = -5.0f;

// Turns a linear level into decibels: Db(1) is 0 and Db(0.5) about -6.02. A level of 0 would give
// minus infinity, so the motionless ped below is checked against a fixed floor instead.
float Db(float level) { return 20.0f * std::log10(level); }

// The loopback device with the collision banks in their slots and a few event volumes; a fresh emitter per test.
class CollisionSoundTest : public AudioEmitterTest {
protected:
    // Builds up roughly in the order that TearDown undoes: base fixture, pools, matrix links, then
    // banks and emitter. The id and surface tables are copied before a test can touch them, since
    // tests write into them directly.
    void SetUp() override
    {
        AudioEmitterTest::SetUp();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        LoadEventVolumes({{116, -2}, {117, -4}, {118, -5}, {123, -6}, {124, -7}, {125, -8}, {126, -9}, {127, -10},
                          {128, -11}});
        // One-shot sounds, the scrape loops (0..3) aside.
        PlaceBank(2, 39, 72, 0xfull);
        PlaceBank(3, 27, 22, 0);
        PlaceBank(29, 296, 3, 0);
        for (int32_t i = 0; i < CModelIdTable::Count; ++i)
            m_savedIds[i] = CModelIdTable::ids[i];
        for (int32_t s = 0; s < CSurfaceTable::kSurfaceCount; ++s)
            m_savedBits[s] = CSurfaceTable::ms_table.records[s].bits;
        m_emitter = new CCollisionSoundEmitter;
    }
    // The emitter goes before the entities, as its sounds can refer to them (a splash keeps its
    // car in the sound's entity field), and the entities go before the pools are destroyed.
    void TearDown() override
    {
        delete m_emitter;
        for (CWorldEntity* e : m_entities)
            delete e;
        m_entities.clear();
        for (int32_t i = 0; i < CModelIdTable::Count; ++i)
            CModelIdTable::ids[i] = m_savedIds[i];
        for (int32_t s = 0; s < CSurfaceTable::kSurfaceCount; ++s)
            CSurfaceTable::ms_table.records[s].bits = m_savedBits[s];
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        AudioEmitterTest::TearDown();
    }

    // Hands the entity to the fixture, which deletes it in TearDown, so a test must not delete it
    // itself. It comes back with its own type for further setting up.
    template <class T> T* Keep(T* e)
    {
        m_entities.push_back(e);
        return e;
    }
    CVehicleEntity* Vehicle(int32_t kind = 0, const CVec3& speed = CVec3(0.0f, 0.0f, 0.0f))
    {
        auto* v = Keep(new CVehicleEntity(1));
        v->vehicleKind = kind;
        v->GetFullMatrix().MakeIdentity();
        v->SetPosition(CVec3(0.0f, 5.0f, 0.0f));
        v->moveSpeed = speed;
        return v;
    }
    CObjectEntity* Object(int32_t model, uint32_t physicalFlags = 0)
    {
        auto* o = Keep(new CObjectEntity());
        o->m_modelIndex = static_cast<int16_t>(model);
        o->m_physicalFlags |= physicalFlags;
        o->SetPosition(CVec3(0.0f, 5.0f, 0.0f));
        return o;
    }
    CPedEntity* Ped()
    {
        auto* p = Keep(new CPedEntity(4));
        p->SetPosition(CVec3(0.0f, 5.0f, 0.0f));
        return p;
    }
    CBuildingEntity* Building() { return Keep(new CBuildingEntity()); }
    // Audio column n is bit 41 + n of the surface record, so column 6 is bit 47. Bits are only
    // added: a surface given a second column keeps the first until TearDown, which the tests use
    // to see which column wins.
    static void SetColumn(int32_t surface, int32_t column)
    {
        CSurfaceTable::ms_table.records[surface].bits |= 1ull << (41 + column);
    }
    // A snapshot taken at the call. The tests rely on its order, oldest first: two impacts come
    // before the scrape that follows them.
    std::vector<CSoundInstance*> Sounds() const { return SoundsOf(m_emitter); }
    // Ends every sound of the emitter at once, as a device that played them through would.
    void EndAll()
    {
        for (CSoundInstance* s : Sounds())
            s->End();
    }
    // Reports one contact at the fixed point (0, 5, 0). The parameters are ordered for the tests,
    // not as ReportCollision takes them: there the normal and impactOnly come before the impulse,
    // and the weight before gentle.
    void Collide(const CWorldEntity* a, const CWorldEntity* b, uint8_t sa, uint8_t sb, float impulse,
                 bool impactOnly = false, bool gentle = false, const CVec3* normal = nullptr, float weight = 1.0f)
    {
        m_emitter->ReportCollision(a, b, sa, sb, CVec3(0.0f, 5.0f, 0.0f), normal, impactOnly, impulse, weight,
                                   gentle);
    }

    CCollisionSoundEmitter* m_emitter = nullptr;
    std::vector<CWorldEntity*> m_entities;
    int16_t m_savedIds[CModelIdTable::Count] = {};
    uint64_t m_savedBits[CSurfaceTable::kSurfaceCount] = {};
};

// ClassOf gets 7 as the side's own surface throughout, so an expected 7 means that the entity
// changed nothing and the surface itself is the class. Other values come from the vehicle, the
// model or the loose-body flag 0x80.
TEST_F(CollisionSoundTest, SidesTakeTheirClassesFromTheirEntities)
{
    CModelIdTable::ids[CModelIdTable::BballCol] = 500;
    CModelIdTable::ids[CModelIdTable::Punchbagnu] = 501;
    CModelIdTable::ids[CModelIdTable::GrassHouse] = 502;
    CModelIdTable::ids[CModelIdTable::ImyBbox] = 503;
    CSurfaceTable::ms_table.records[20].bits |= 1ull << 5;   // sparks
    const CVec3 up(0.0f, 0.0f, 1.0f), side(1.0f, 0.0f, 0.0f);
    CBuildingEntity* building = Building();
    CVehicleEntity* car = Vehicle();
    // The car rows vary the conditions for class 67: a building underneath, a surface without the
    // sparks bit and an upward normal. A sparking surface, a sideways or absent normal, or another
    // car as partner each give 63.
    const struct {
        const char* what;
        const CWorldEntity* entity;
        const CWorldEntity* other;
        uint8_t otherSurface;
        const CVec3* normal;
        int32_t expected;
    } cases[] = {
        {"a car landing on quiet ground", car, building, 9, &up, 67},
        {"a car landing on a sparking surface", car, building, 20, &up, 63},
        {"a car against a wall", car, building, 9, &side, 63},
        {"a car landing without a normal", car, building, 9, nullptr, 63},
        {"a car on a car", car, Vehicle(), 9, &up, 63},
        {"a kind-10 vehicle landing", Vehicle(10), building, 9, &up, 188},
        {"model 342", Object(342), nullptr, 0, nullptr, 191},
        {"model 364", Object(364), nullptr, 0, nullptr, 191},
        {"model 344", Object(344), nullptr, 0, nullptr, 45},
        {"model 363", Object(363), nullptr, 0, nullptr, 190},
        {"the basketball", Object(500), nullptr, 0, nullptr, 193},
        {"the punch bag", Object(501), nullptr, 0, nullptr, 194},
        {"the grass house", Object(502), nullptr, 0, nullptr, 175},
        {"the boxing bag", Object(503), nullptr, 0, nullptr, 43},
        {"a loose object", Object(100, 0x80), nullptr, 0, nullptr, 192},
        {"a plain object", Object(100), nullptr, 0, nullptr, 7},
        {"the world", nullptr, car, 0, nullptr, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCollisionSoundEmitter::ClassOf(c.entity, c.other, 7, c.otherSurface, c.normal), c.expected)
            << c.what;
    auto* ped = Ped();
    EXPECT_EQ(CCollisionSoundEmitter::ClassOf(ped, nullptr, 7, 0, nullptr), 7);
    ped->m_physicalFlags |= 0x80;
    EXPECT_EQ(CCollisionSoundEmitter::ClassOf(ped, nullptr, 7, 0, nullptr), 192);
}

TEST_F(CollisionSoundTest, ImpactsStartLaterAndQuieterTheSofterTheyAre)
{
    // A car (63) on class 34 at s = 0.05: n = 25, each side from 75 %. The car's latest start is 90 %: it starts
    // there at full volume; class 34's is 70 %: quieter by 25 / 30, started at 70 %.
    CVehicleEntity* car = Vehicle();
    Collide(car, Building(), 9, 34, 0.05f);
    std::vector<CSoundInstance*> s = Sounds();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_GE(s[0]->soundIndex, 20);
    EXPECT_LE(s[0]->soundIndex, 28);
    EXPECT_EQ(s[0]->playPosition, 75);
    EXPECT_NEAR(s[0]->volume, kEv116 - 3.0f, 1e-4f);
    EXPECT_EQ(s[1]->soundIndex, 34);
    // 75 lies past this class's limit of 70, so the start is held at 70 and the rest goes into the
    // volume: 25 of the 30 that a start at 70 stands for is about -1.58 dB, which makes -2 - 3 -
    // 1.58 = -6.58 dB.
    EXPECT_EQ(s[1]->playPosition, 70);
    EXPECT_NEAR(s[1]->volume, kEv116 - 3.0f + Db(25.0f / 30.0f), 1e-4f);
    for (const CSoundInstance* i : s) {
        EXPECT_EQ(i->bankSlot, 2);
        EXPECT_EQ(i->flags, 0x0424);
        EXPECT_FLOAT_EQ(i->distanceScale, 2.0f);
    }
    EXPECT_EQ(m_emitter->recordCount, 2);

    // A hard one starts at once at full volume; 0.001 of hardness x impulse is too soft to be heard.
    EndAll();
    EXPECT_EQ(m_emitter->recordCount, 0) << "the impacts' records go with their sounds";
    Collide(Vehicle(), Vehicle(), 0, 0, 1.0f);
    s = Sounds();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->playPosition, 0);
    EXPECT_NEAR(s[0]->volume, kEv116 - 3.0f, 1e-4f);
    EndAll();
    Collide(Vehicle(), Vehicle(), 0, 0, 0.001f);
    EXPECT_TRUE(Sounds().empty());

    // A resting contact (weight 0), a missing bank or full records make nothing.
    Collide(Vehicle(), Vehicle(), 0, 0, 1.0f, false, false, nullptr, 0.0f);
    EXPECT_TRUE(Sounds().empty());
    // Just the count is forced up, with no records filled in. It has to return to 0 before the
    // next case, or the full table rather than the empty slot could explain the silence.
    m_emitter->recordCount = CCollisionSoundEmitter::kRecords;
    Collide(Vehicle(), Vehicle(), 0, 0, 1.0f);
    EXPECT_TRUE(Sounds().empty());
    m_emitter->recordCount = 0;
    EmptySlot(2);
    Collide(Vehicle(), Vehicle(), 0, 0, 1.0f);
    EXPECT_TRUE(Sounds().empty());
}

// One loose body silences both sides, whichever side it is reported on, while two of them switch
// to slot 29, which has its own level rule.
TEST_F(CollisionSoundTest, LooseBodiesOnlySoundAgainstEachOther)
{
    CObjectEntity* a = Object(100, 0x80);
    CObjectEntity* b = Object(101, 0x80);
    Collide(a, Object(102), 0, 34, 1.0f);
    EXPECT_TRUE(Sounds().empty()) << "one loose body: neither side sounds";
    Collide(Object(103), a, 34, 0, 1.0f);
    EXPECT_TRUE(Sounds().empty());

    // Two of them: bank 296 at five times the impulse (s = 0.7 x 0.05 = 0.035, n = 17).
    Collide(a, b, 0, 0, 0.01f);
    const std::vector<CSoundInstance*> s = Sounds();
    ASSERT_EQ(s.size(), 2u);
    // 0.01 x 5 x 0.7 = 0.035 gives n = 17. These sounds start from the beginning, so softness
    // shows in the level alone: 17 of 100 is about -15.39 dB, and -2 - 3 - 15.39 = -20.39 dB.
    for (const CSoundInstance* i : s) {
        EXPECT_EQ(i->bankSlot, 29);
        EXPECT_LE(i->soundIndex, 2);
        EXPECT_EQ(i->playPosition, 0);
        EXPECT_NEAR(i->volume, kEv116 - 3.0f + Db(17.0f / 100.0f), 1e-4f);
    }
    EXPECT_NE(s[0]->soundIndex, s[1]->soundIndex);
    EndAll();
    EmptySlot(29);
    // Slot 2 is still filled here, so the silence also shows that loose bodies do not fall back to
    // the ordinary impact bank.
    Collide(a, b, 0, 0, 0.01f);
    EXPECT_TRUE(Sounds().empty());
}

// Thirty hits of two sounds give 60 picks. Both cars share a class, so neighbours are compared
// within a hit and also across hits, for example pick 1 with pick 2.
TEST_F(CollisionSoundTest, AClassNeverRepeatsItsLastImpactSound)
{
    CVehicleEntity* a = Vehicle();
    CVehicleEntity* b = Vehicle();
    std::vector<int16_t> played;
    for (int32_t i = 0; i < 30; ++i) {
        Collide(a, b, 0, 0, 1.0f, true);
        for (const CSoundInstance* s : Sounds())
            played.push_back(s->soundIndex);
        EndAll();
    }
    ASSERT_EQ(played.size(), 60u);
    for (size_t i = 1; i < played.size(); ++i)
        EXPECT_NE(played[i], played[i - 1]) << i;
    // A class of one sound repeats it.
    Collide(Object(100), Object(101), 34, 34, 1.0f, true);
    const std::vector<CSoundInstance*> s = Sounds();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->soundIndex, 34);
    EXPECT_EQ(s[1]->soundIndex, 34);
}

TEST_F(CollisionSoundTest, ASecondContactWhileTheImpactPlaysScrapesUntilContactsStop)
{
    CVehicleEntity* a = Vehicle(0, CVec3(0.1f, 0.0f, 0.0f));
    CVehicleEntity* b = Vehicle();
    Collide(a, b, 0, 0, 1.0f);
    ASSERT_EQ(Sounds().size(), 2u);
    // The pair in the other order: a scrape of v = 0.1, b = min(3 sqrt(0.1), 0.3).
    Collide(b, a, 0, 0, 1.0f);
    std::vector<CSoundInstance*> s = Sounds();
    ASSERT_EQ(s.size(), 3u);
    CSoundInstance* scrape = s[2];
    EXPECT_EQ(scrape->soundIndex, 1);
    EXPECT_EQ(scrape->flags, SOUND_EMITTER_UPDATES);
    // 3 x sqrt(0.1) is about 0.95 and is cut to 0.3; 0.3 / 0.75 = 0.4 is about -7.96 dB, so the
    // loop starts near -9.96 dB.
    EXPECT_NEAR(scrape->volume, kEv116 + Db(0.3f / 0.75f), 1e-4f);
    EXPECT_FLOAT_EQ(scrape->speed, 0.6f);
    EXPECT_EQ(m_emitter->recordCount, 3);

    // Faster now: the loop moves 1 dB and 0.1 in speed per contact toward d = 1.
    b->moveSpeed = CVec3(1.0f, 0.0f, 0.0f);
    Collide(b, a, 0, 0, 1.0f);
    // One contact moves the loop a single step, from about -9.96 to -8.96 dB and from 0.6 to 0.7
    // in speed, although the target is further away.
    EXPECT_NEAR(scrape->volume, kEv116 + Db(0.3f / 0.75f) + 1.0f, 1e-4f);
    EXPECT_NEAR(scrape->speed, 0.7f, 1e-5f);
    EXPECT_EQ(Sounds().size(), 3u);

    // 100 ms after the last contact the loop stops.
    CFrameClock::gameTimeMs += 99;
    // 99 ms is one short of the limit and must leave the loop alone. The next millisecond makes
    // 100, so the limit itself already counts as expired.
    m_emitter->ExpireScrapes();
    EXPECT_EQ(scrape->stopRequested, 0);
    CFrameClock::gameTimeMs += 1;
    m_emitter->ExpireScrapes();
    EXPECT_EQ(scrape->stopRequested, 1);
    // The scrape's record goes when the stop is requested, not when the sound ends; the two left
    // belong to the impacts.
    EXPECT_EQ(m_emitter->recordCount, 2);

    // Audio column 2 of either class picks loop 0, column 6 loop 3, column 7 loop 2; a gentle scrape is a sixth.
    EndAll();
    SetColumn(40, 7);
    SetColumn(41, 6);
    CVehicleEntity* c = Vehicle(0, CVec3(0.1f, 0.0f, 0.0f));
    // Gentle contacts scrape on their first report, with no impact before. Each has another
    // partner (the world, then two separate buildings), so they form three pairs with three loops.
    Collide(c, nullptr, 0, 40, 1.0f, false, true);
    Collide(c, Building(), 0, 41, 1.0f, false, true);
    SetColumn(41, 2);
    // Surface 41 now has columns 2 and 6 together, and loop 0 shows that column 2 decides.
    Collide(c, Building(), 0, 41, 1.0f, false, true);
    s = Sounds();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0]->soundIndex, 2);
    EXPECT_EQ(s[1]->soundIndex, 3);
    EXPECT_EQ(s[2]->soundIndex, 0);
    // Classes 63 and 40: min (3 sqrt (0.1 x 0.2), 0.3) / 6.
    EXPECT_NEAR(s[0]->volume, kEv116 + Db(0.05f / 0.75f), 1e-4f);
    m_emitter->ClearScrapes();
    EXPECT_EQ(m_emitter->recordCount, 0);
    EXPECT_TRUE(Sounds().empty());
}

// A scrape keeps the pair it started with: a vehicle scraping a wall sounds by the vehicle's speed and the two
// hardnesses however later contacts of the pair report their order and surfaces.
TEST_F(CollisionSoundTest, AScrapeFollowsThePairItStartedWith)
{
    CVehicleEntity* car = Vehicle(0, CVec3(0.1f, 0.0f, 0.0f));
    CBuildingEntity* wall = Building();
    Collide(car, wall, 0, 34, 1.0f);
    Collide(car, wall, 0, 34, 1.0f);
    std::vector<CSoundInstance*> s = Sounds();
    ASSERT_EQ(s.size(), 3u);
    CSoundInstance* scrape = s[2];
    // Classes 63 and 34 at v = 0.1: d = 0.3, the level the loop started at.
    const float level = kEv116 + Db(0.3f / 0.75f);
    ASSERT_NEAR(scrape->volume, level, 1e-4f);
    const struct {
        const char* what;
        bool reversed;
        uint8_t wallSurface;
    } cases[] = {{"the other order", true, 34}, {"a softer surface", false, 31}, {"both", true, 31}};
    for (const auto& c : cases) {
        // The loop can move 1 dB per contact, so three repeats let a wrong target show well
        // outside the tolerance.
        for (int32_t i = 0; i < 3; ++i) {
            if (c.reversed)
                Collide(wall, car, c.wallSurface, 0, 1.0f);
            else
                Collide(car, wall, 0, c.wallSurface, 1.0f);
        }
        EXPECT_NEAR(scrape->volume, level, 1e-4f) << c.what;
        EXPECT_NEAR(scrape->speed, 0.6f, 1e-5f) << c.what;
    }
    // The vehicle speeding up raises the loop, reported either way round.
    car->moveSpeed = CVec3(1.0f, 0.0f, 0.0f);
    // The car's new speed is picked up at this contact even though the wall is reported first, and
    // one contact again gives one step.
    Collide(wall, car, 34, 0, 1.0f);
    EXPECT_NEAR(scrape->volume, level + 1.0f, 1e-4f);
    EXPECT_NEAR(scrape->speed, 0.7f, 1e-5f);
    EXPECT_EQ(Sounds().size(), 3u);
}

// Each row expects one of three sounds from its first index, and not the one played just before. A
// vehicle overrides the surface: its row uses surface 30, which has column 6, yet expects sounds 1
// to 3.
TEST_F(CollisionSoundTest, BulletsSoundByTheSurfaceColumns)
{
    SetColumn(30, 6);
    SetColumn(31, 5);
    SetColumn(32, 7);
    SetColumn(33, 4);
    SetColumn(34, 1);
    SetColumn(34, 6);   // the first match holds
    // Surface 32 appears twice with opposite angles: 90 gives sounds 4 to 6 and -90 gives 10 to
    // 12. Surface 35 is given no column and ends in the same group as a vehicle.
    const struct {
        const char* what;
        const CWorldEntity* entity;
        int32_t surface;
        float angle;
        int32_t first;
        float db;
        float distanceScale;
    } cases[] = {
        {"a ped's body", nullptr, 62, 0.0f, 7, 0.0f, 1.5f},
        {"a vehicle", Vehicle(), 30, 0.0f, 1, 0.0f, 1.5f},
        {"column 6", nullptr, 30, 0.0f, 16, 6.0f, 2.0f},
        {"column 5", nullptr, 31, 0.0f, 19, 0.0f, 1.5f},
        {"column 7, a grazing shot", nullptr, 32, 90.0f, 4, 0.0f, 1.5f},
        {"column 7, a shot from behind", nullptr, 32, -90.0f, 10, 0.0f, 1.5f},
        {"column 4", nullptr, 33, 0.0f, 13, 0.0f, 1.5f},
        {"columns 1 and 6", nullptr, 34, 0.0f, 16, 6.0f, 2.0f},
        {"nothing", nullptr, 35, 0.0f, 1, 0.0f, 1.5f},
    };
    for (const auto& c : cases) {
        int16_t previous = -1;
        for (int32_t i = 0; i < 6; ++i) {
            m_emitter->ReportBulletHit(c.entity, c.surface, CVec3(0.0f, 5.0f, 0.0f), c.angle);
            const std::vector<CSoundInstance*> s = Sounds();
            ASSERT_EQ(s.size(), 1u) << c.what;
            EXPECT_EQ(s[0]->bankSlot, 3);
            EXPECT_GE(s[0]->soundIndex, c.first) << c.what;
            EXPECT_LE(s[0]->soundIndex, c.first + 2) << c.what;
            EXPECT_NE(s[0]->soundIndex, previous) << c.what;
            EXPECT_NEAR(s[0]->volume, kEv117 + c.db, 1e-4f) << c.what;
            EXPECT_FLOAT_EQ(s[0]->distanceScale, c.distanceScale) << c.what;
            previous = s[0]->soundIndex;
            EndAll();
        }
    }
    EmptySlot(3);
    m_emitter->ReportBulletHit(nullptr, 30, CVec3(0.0f, 5.0f, 0.0f), 0.0f);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(CollisionSoundTest, GlassAndBreakingObjects)
{
    // Each event has its own volume from SetUp, so a wrong lookup shows even where events share
    // sounds: 125 and 126 both play 56, and 127 and 128 both pick from 15 to 18, at different
    // speeds.
    const struct {
        int32_t event;
        int16_t low, high;
        float speed;
        float db;
    } glass[] = {{123, 51, 51, 1.0f, -6.0f},  {124, 68, 68, 1.0f, -7.0f},  {125, 56, 56, 0.75f, -8.0f},
                 {126, 56, 56, 1.0f, -9.0f},  {127, 15, 18, 1.0f, -10.0f}, {128, 15, 18, 0.56f, -11.0f}};
    for (const auto& g : glass) {
        m_emitter->PlayGlassSound(g.event, CVec3(1.0f, 5.0f, 0.0f));
        const std::vector<CSoundInstance*> s = Sounds();
        ASSERT_EQ(s.size(), 1u) << g.event;
        EXPECT_GE(s[0]->soundIndex, g.low) << g.event;
        EXPECT_LE(s[0]->soundIndex, g.high) << g.event;
        EXPECT_FLOAT_EQ(s[0]->speed, g.speed) << g.event;
        EXPECT_FLOAT_EQ(s[0]->volume, g.db) << g.event;
        EXPECT_FLOAT_EQ(s[0]->distanceScale, 1.5f) << g.event;
        EndAll();
    }
    m_emitter->PlayGlassSound(129, CVec3(1.0f, 5.0f, 0.0f));
    EXPECT_TRUE(Sounds().empty());

    m_emitter->ReportObjectDamaged(Object(344));
    std::vector<CSoundInstance*> s = Sounds();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->soundIndex, 11);
    EXPECT_FLOAT_EQ(s[0]->volume, kEv116);
    EXPECT_FLOAT_EQ(s[0]->speedVariance, 0.0588f);
    EndAll();

    // The grass house: its break, then a shatter that starts 600 ms later at 0.56.
    CModelIdTable::ids[CModelIdTable::GrassHouse] = 502;
    m_emitter->ReportObjectDamaged(Object(502));
    s = Sounds();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->soundIndex, 56);
    EXPECT_FLOAT_EQ(s[0]->speed, 0.75f);
    // The delayed sound exists from the start and counts among the sounds, but it is held at speed
    // 0 until its delay has passed and its real speed is set.
    CSoundInstance* shatter = s[1];
    EXPECT_GE(shatter->soundIndex, 15);
    EXPECT_LE(shatter->soundIndex, 18);
    EXPECT_EQ(shatter->eventId, 128);
    EXPECT_FLOAT_EQ(shatter->speed, 0.0f);
    for (int32_t f = 0; f < 29; ++f)
        Frame(20);
    EXPECT_FLOAT_EQ(shatter->speed, 0.0f) << "580 ms";
    Frame(20);
    EXPECT_FLOAT_EQ(shatter->speed, 0.56f);

    // An object without a collision shape has no surface to break by.
    EndAll();
    m_emitter->ReportObjectDamaged(Object(100));
    EXPECT_TRUE(Sounds().empty());

    // Others break by the surface of their first sphere, else of their first box.
    CAtomicModelDef def;
    // The global model table will point to def, and def to this shape, yet both are locals. The
    // links must therefore be cut before the test returns; the crate lives on until TearDown.
    CCollisionShape shape;
    shape.AllocateData(1, 1, 0, 0, 0, false);
    shape.data->spheres[0].Set(CVec3(0.0f, 0.0f, 0.0f), 1.0f, 42, 0, 0);
    shape.data->boxes[0].surface = 45;
    def.SetCollision(&shape, false);
    CModelDefStore::ms_models[600] = &def;
    CObjectEntity* crate = Object(600);
    // The shape has a sphere and a box, so sounds 41 to 44 show that the sphere's surface 42 is
    // taken before the box's 45.
    m_emitter->ReportObjectDamaged(crate);
    s = Sounds();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_GE(s[0]->soundIndex, 41);
    EXPECT_LE(s[0]->soundIndex, 44);
    EndAll();
    shape.data->numSpheres = 0;
    m_emitter->ReportObjectDamaged(crate);
    s = Sounds();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->soundIndex, 11);
    EndAll();
    shape.data->boxes[0].surface = 9;
    m_emitter->ReportObjectDamaged(crate);
    EXPECT_TRUE(Sounds().empty());
    // The sphere count is put back, then the links are cut from the outside in: table entry,
    // shape, and last the shape's data, so nothing is left pointing at released data.
    shape.data->numSpheres = 1;
    CModelDefStore::ms_models[600] = nullptr;
    def.SetCollision(nullptr, false);
    shape.RemoveData();
}

// A fall's level is its downward speed against 0.6, in decibels, on top of event 118. Cars lose
// nothing more, peds 6 dB and objects 12 dB. With -100 the fall decides the level, while the
// scripted -6 is itself the level.
TEST_F(CollisionSoundTest, SplashesByWhatFallsIn)
{
    // A car falling at 0.3: half of the full-speed level, the second sound 248 ms later at 0.94.
    CVehicleEntity* car = Vehicle(0, CVec3(0.0f, 0.0f, -0.3f));
    m_emitter->ReportSplash(car, false, -100.0f);
    std::vector<CSoundInstance*> s = Sounds();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->soundIndex, 67);
    EXPECT_EQ(s[0]->eventId, 1);
    EXPECT_FLOAT_EQ(s[0]->speed, 0.94f);
    EXPECT_EQ(s[0]->flags, 0x0084);
    EXPECT_EQ(s[0]->entity, car);
    EXPECT_NEAR(s[0]->volume, kEv118 + Db(0.5f), 1e-4f);
    CSoundInstance* second = s[1];
    EXPECT_EQ(second->soundIndex, 66);
    EXPECT_EQ(second->eventId, 3);
    EXPECT_FLOAT_EQ(second->speed, 0.0f);
    // Not again while it plays.
    m_emitter->ReportSplash(car, false, -100.0f);
    EXPECT_EQ(Sounds().size(), 2u);
    // Twelve frames end at 240 ms, short of the 248 ms delay; the thirteenth ends at 260 ms, and
    // by then the second sound must run.
    for (int32_t f = 0; f < 12; ++f)
        Frame(20);
    EXPECT_FLOAT_EQ(second->speed, 0.0f);
    Frame(20);
    EXPECT_FLOAT_EQ(second->speed, 0.94f);
    EndAll();

    // A car that does not fall, or a ped without force, makes none.
    m_emitter->ReportSplash(Vehicle(0, CVec3(1.0f, 0.0f, -0.05f)), false, -100.0f);
    CPedEntity* ped = Ped();
    ped->moveSpeed = CVec3(0.0f, 0.0f, -0.5f);
    m_emitter->ReportSplash(ped, false, -100.0f);
    EXPECT_TRUE(Sounds().empty());

    // A ped falling in at 0.5 (forced): 6 dB down, eventId 2 at 1.26; none while it swims.
    m_emitter->ReportSplash(ped, true, -100.0f);
    s = Sounds();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_FLOAT_EQ(s[0]->speed, 1.26f);
    EXPECT_EQ(s[1]->eventId, 2);
    EXPECT_NEAR(s[0]->volume, kEv118 - 6.0f + Db(0.5f / 0.6f), 1e-4f);
    EndAll();
    ASSERT_NE(ped->mind, nullptr);
    ped->mind->taskManager.AssignPrimary(new CTaskSimpleSwim(nullptr, nullptr), 3, 0);
    // Makes sure the ped really counts as swimming, otherwise the silence that follows would prove
    // nothing.
    ASSERT_NE(ped->mind->SwimTask(), nullptr);
    m_emitter->ReportSplash(ped, true, -100.0f);
    EXPECT_TRUE(Sounds().empty());
    ped->mind->taskManager.Clear();
    // A ped that barely moves splashes no quieter than 18 dB down.
    ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    m_emitter->ReportSplash(ped, true, -100.0f);
    s = Sounds();
    ASSERT_EQ(s.size(), 2u);
    // Speed 0 has no decibel value, so the floor applies: -5 - 6 - 18 = -29 dB.
    EXPECT_NEAR(s[0]->volume, kEv118 - 6.0f - 18.0f, 1e-4f);
    EndAll();

    // The script's splashes: an object at -6 dB (12 dB down) and one at a point.
    m_emitter->ReportSplash(Object(100), false, -6.0f);
    s = Sounds();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0]->volume, kEv118 - 12.0f - 6.0f, 1e-4f);
    EndAll();
    // A point has no entity and so no reduction by kind: -5 - 6 = -11 dB, against -23 dB for the
    // object above.
    m_emitter->ReportSplashAt(3.0f, 4.0f, 0.0f, -6.0f);
    s = Sounds();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->flags, SOUND_EMITTER_UPDATES);
    EXPECT_NEAR(s[0]->volume, kEv118 - 6.0f, 1e-4f);
    EXPECT_EQ(s[1]->eventId, 2);
    EXPECT_EQ(s[1]->position, CVec3(3.0f, 4.0f, 0.0f));
    EndAll();

    // Without the bank nothing plays.
    EmptySlot(2);
    m_emitter->ReportSplashAt(3.0f, 4.0f, 0.0f, -6.0f);
    EXPECT_TRUE(Sounds().empty());
}

} // namespace
