/*
 * Checks what a vehicle gives off while it drives: wheel smoke, dirt, sand and splashes, tyre
 * marks, rim sparks, exhaust, rain drops on the body and hull spray, along with the dirt it
 * collects. The fixture replaces shared state (surface rows, a model's structure and collision
 * shape, camera, clock and weather) with known values and puts back or resets much of it
 * afterwards. A test sets the car's motion and the surroundings, clears the logs, calls one
 * emitter and reads what was added. ParticleLog finds new particles by comparing the effects' pool
 * with a snapshot, and g_marks is the list of tyre-mark points. Many emitters skip frames by a
 * counter, so the frame number and the car's random value are part of a test's input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/SkidMarks.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/vehicles/CarTestWorld.h"
#include "testkit/CollisionSoundLog.h"
#include "testkit/WaterFileWriter.h"
#include "testkit/WorldEffectsLog.h"

namespace {

constexpr int32_t kModel = 411;   // odd id: frames with an odd counter make h = counter + model even

// Surfaces of the test's own table rows.
enum : uint8_t { kPlain = 1, kTarmac, kDusty, kWater, kCleaning, kGrass, kGravel, kMud, kSand, kSand2, kPuddles };

// A particle of a pre-created effect as found in the pool: its look in factors again (bytes / 255) and its life.
struct SeenEffect {
    const char* name;
};
// A copy of the particle's values, so it stays readable whatever later happens to the pool entry;
// only the effect is a pointer, into the static name list in Now().
struct Seen {
    const SeenEffect* effect;
    CVec3 position, velocity;
    CFxParticleParams params;
};
constexpr float kByte = 1.0f / 255.0f;   // what a factor loses as a byte

// The particles the pre-created effects gained in the pool since the last clear, effect by effect, oldest first.
class ParticleLog {
public:
    // Removes nothing from the pool: it only remembers which particles exist now, so that Now()
    // can leave them out. Particles are told apart by address, which works while no entry is
    // recycled between the two calls.
    void clear() { m_before = All(); }
    std::vector<Seen> Now() const
    {
        // Static because every Seen keeps a pointer into it after the call has returned; each call
        // writes the same names again.
        static SeenEffect names[CFxSystem::FX_PRECREATED_COUNT];
        std::vector<Seen> out;
        for (int32_t i = 0; i < CFxSystem::FX_PRECREATED_COUNT; ++i) {
            names[i].name = CFxSystem::kPreCreatedNames[i];
            std::vector<const CFxParticle*> list = testkit::FxTestEffects::ParticlesOf(CFxSystem::PreCreated(i));
            // Walks the list backwards, because ParticlesOf gives the newest particle first and
            // the tests index from the oldest.
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                const CFxParticle* p = *it;
                if (m_before.count(p))
                    continue;
                // The pool keeps colour, alpha, size and rotation as bytes, so they are turned
                // back into factors; a factor of 0.5 can come back off by up to kByte, the
                // tolerance used in the checks.
                out.push_back(Seen{&names[i], p->position, p->velocity,
                                   CFxParticleParams(p->red * kByte, p->green * kByte, p->blue * kByte,
                                                     p->alpha * kByte, p->sizeFactor * kByte,
                                                     p->rotationFactor * kByte, p->life)});
            }
        }
        return out;
    }
    // This, empty() and the index operator each rebuild the whole list, so they reflect the pool
    // at the moment of the call.
    size_t size() const { return Now().size(); }
    bool empty() const { return Now().empty(); }
    // Returns a copy, and at() throws for an index past the end, which is why tests assert the
    // size before indexing.
    Seen operator[](size_t i) const { return Now().at(i); }

private:
    static std::set<const CFxParticle*> All()
    {
        std::set<const CFxParticle*> all;
        for (int32_t i = 0; i < CFxSystem::FX_PRECREATED_COUNT; ++i)
            for (const CFxParticle* p : testkit::FxTestEffects::ParticlesOf(CFxSystem::PreCreated(i)))
                all.insert(p);
        return all;
    }
    // The particles alive at the last clear(); they are only compared by address, not read
    // through.
    std::set<const CFxParticle*> m_before;
};

// Shared by all tests in the file, so the fixture takes a new snapshot at the end of its SetUp.
ParticleLog g_particles;
// The tyre-mark points the wheels add.
std::vector<SkidMarkLog::Point>& g_marks = SkidMarkLog::Points();

// Compares the text of the names, not the pointers, so a literal from a test table matches.
int32_t ParticlesOf(const char* effect)
{
    int32_t n = 0;
    for (const Seen& p : g_particles.Now())
        n += std::strcmp(p.effect->name, effect) == 0;
    return n;
}
// The pre-created effects other than the tyre smoke that gained particles since the last clear, in their order.
std::string EffectsFed()
{
    // Gives the names separated by single spaces, or an empty string when nothing was fed. Tyre
    // smoke is left out because the tests check it in a column of its own.
    std::string s;
    for (const char* name : CFxSystem::kPreCreatedNames)
        if (std::strcmp(name, "prt_smokeII_3_expand") != 0 && ParticlesOf(name) > 0)
            s += std::string(s.empty() ? "" : " ") + name;
    return s;
}
std::vector<Seen> ParticlesNamed(const char* effect)
{
    std::vector<Seen> out;
    for (const Seen& p : g_particles.Now())
        if (std::strcmp(p.effect->name, effect) == 0)
            out.push_back(p);
    return out;
}

// Provides one car at the origin, facing +y, with the camera five units ahead of it on a frame
// that lets the emitters work. The definition, surface table, weather and clock it changes outlive
// the test, so what SetUp points at its own members or overwrites has to be undone in TearDown.
class VehicleEffectsTest : public CarTestWorld {
protected:
    void SetUp() override
    {
        CarTestWorld::SetUp();
        // Copies the whole table, not only the rows used here, so that TearDown can put it back in
        // one step.
        std::memcpy(m_savedSurfaces, CSurfaceTable::ms_table.records, sizeof(m_savedSurfaces));
        auto set = [](uint8_t id, std::initializer_list<int32_t> bits, uint64_t extra = 0) {
            CSurfaceTable::Record& r = CSurfaceTable::ms_table.records[id];
            // Clears the row first, leaving only the properties named here. The list holds bit
            // numbers, while extra is a ready mask: {15, 31} sets those two bits, and 1ull is
            // needed because numbers such as 38 do not fit a 32-bit shift.
            r.bits = extra;
            for (int32_t b : bits)
                r.bits |= 1ull << b;
        };
        set(kPlain, {});
        set(kTarmac, {}, 1ull << 5);   // sparks
        set(kDusty, {14});
        set(kWater, {15, 31});
        set(kCleaning, {38});
        set(kGrass, {31, 32});
        set(kGravel, {31, 33});
        set(kMud, {31, 34});
        set(kSand, {31, 35});
        set(kSand2, {31, 36});
        set(kPuddles, {31, 37});

        FrameListCarDef& def = Model(kModel);
        structure = CVehicleStructure{};
        structure.dummies[6] = CVec3(0.5f, -2.0f, -0.3f);   // exhaust
        // The shared definition now points at members of this fixture, as it does below for the
        // collision shape; both pointers are set back to null in TearDown before the members are
        // destroyed.
        def.structure = &structure;
        // The hull spray test depends on this box: its splashes start at 0.7 of the half width
        // (0.7) and half of the front length (1.25).
        shape.box.Set(CVec3(-1.0f, -2.5f, -0.6f), CVec3(1.0f, 2.5f, 1.0f));
        // Makes room for three vertices and one triangle, and has to come before they are written
        // through shape.data.
        shape.AllocateData(0, 0, 0, 3, 1, false);
        shape.data->vertices[0] = CVec3(0.0f, 0.0f, 1.0f);
        shape.data->vertices[1] = CVec3(1.0f, 0.0f, 1.0f);
        shape.data->vertices[2] = CVec3(0.0f, 2.0f, 1.0f);
        // A right triangle at height 1 with legs of 1 along x and 2 along y, the only body surface
        // the rain drops can land on.
        shape.data->triangles[0] = CCollisionTriangle{0, 1, 2, 0, 0};
        def.colShape = &shape;
        m_def = &def;

        car = Car(kModel);
        car->GetFullMatrix().MakeIdentity();
        car->dirtLevel = 5.0f;
        CameraAt(CVec3(0.0f, 5.0f, 0.0f));
        CGameCamera::ActiveView().mode = 4;
        CFrameClock::frameCounter = 1;   // h = 412: every thinning rule lets this frame emit
        CWeatherSystem::rain = 0.0f;
        CAttributeZones::cameraZoneFlags = 0;
        testkit::ClearWater();
        LoadEffects({}, true);
        car->m_random = 7;   // h = 8 on frame 1: the front end's thinning lets it emit too
        // Both logs are cleared last, so nothing created during the setup counts as a test's
        // result.
        g_particles.clear();
        g_marks.clear();
    }
    void TearDown() override
    {
        CSkidMarks::Clear();
        CWeatherSystem::rain = 0.0f;
        CAttributeZones::cameraZoneFlags = 0;
        testkit::ClearWater();
        CFrameClock::frameCounter = 0;
        CameraAt(CVec3(0.0f, 0.0f, 0.0f));
        // Restores the surface rows, which the next test would otherwise inherit.
        std::memcpy(CSurfaceTable::ms_table.records, m_savedSurfaces, sizeof(m_savedSurfaces));
        m_def->colShape = nullptr;
        m_def->structure = nullptr;
        delete car;
        CarTestWorld::TearDown();
    }

    // Resets the rotation as well, so the distance to the car is the only thing a test varies.
    static void CameraAt(const CVec3& at)
    {
        CGameCamera::cameraMatrix.MakeIdentity();
        CGameCamera::cameraMatrix.position = at;
    }
    // Flat ground: the normal points straight up, the surface id is in surfaceB, and every other
    // field is zero.
    static CCollisionContact Ground(uint8_t surface)
    {
        CCollisionContact c{};
        c.normal = CVec3(0.0f, 0.0f, 1.0f);
        c.surfaceB = surface;
        return c;
    }
    // One call for the rear-left wheel touching the ground at (0, -1.5, 0).
    void Wheel(int32_t state, uint8_t surface, float slip, uint32_t options = 0, bool rim = false,
               float compression = 0.5f, uint8_t* blood = nullptr, int32_t wheel = 1)
    {
        // Stands in for the blood flag when the caller passes none, so the wheel has no blood on
        // it.
        uint8_t none = 0;
        car->ProcessWheelEffects(state, rim, Ground(surface), CVec3(0.0f, -1.5f, 0.0f), wheel, 0, blood ? *blood : none,
                                 compression, slip, options);
    }

    CSurfaceTable::Record m_savedSurfaces[CSurfaceTable::kSurfaceCount];
    CVehicleStructure structure{};
    CCollisionShape shape;
    FrameListCarDef* m_def = nullptr;
    CVehicleEntity* car = nullptr;
};

// The rows run long enough to reach the limits as well as to show the rates. At 0.1 dusty ground
// adds 0.003 a step, so 1000 steps take 2 to 5 but 14 only to 15, not 17; water takes off 0.01 a
// step, so 100 steps take 5 to 4.
TEST_F(VehicleEffectsTest, DirtBuildsOnDustyGroundUpToFifteenAndComesOffOnCleanOrWetGround)
{
    struct Case {
        const char* what;
        uint8_t surface;
        float speed, wetness, start;
        int32_t steps;
        float expected;
    } cases[] = {
        {"dusty drive at 0.1", kDusty, 0.1f, 0.0f, 2.0f, 1000, 5.0f},
        {"never above 15", kDusty, 0.1f, 0.0f, 14.0f, 1000, 15.0f},
        {"too slow to raise dust", kDusty, 0.06f, 0.0f, 2.0f, 1000, 2.0f},
        {"dust does not stick in the wet", kDusty, 0.1f, 0.2f, 5.0f, 100, 4.0f},
        {"cleaning ground, down to 4", kCleaning, 0.1f, 0.0f, 10.0f, 1000, 4.0f},
        {"cleaning ground leaves 4 and less alone", kCleaning, 0.1f, 0.0f, 3.5f, 100, 3.5f},
        {"water washes", kWater, 0.0f, 0.0f, 5.0f, 100, 4.0f},
        {"water leaves a clean car", kWater, 0.0f, 0.0f, 1.0f, 100, 1.0f},
        {"plain ground", kPlain, 0.3f, 0.0f, 5.0f, 100, 5.0f},
    };
    for (const Case& c : cases) {
        car->moveSpeed = CVec3(0.0f, c.speed, 0.5f);   // the vertical part does not count
        // The wetness column is fed in through the rain value.
        CWeatherSystem::rain = c.wetness;
        car->dirtLevel = c.start;
        for (int32_t i = 0; i < c.steps; ++i)
            car->UpdateDirtLevel(Ground(c.surface));
        // The tolerance leaves room for the rounding of up to 1000 float additions.
        EXPECT_NEAR(car->dirtLevel, c.expected, 1e-3f) << c.what;
    }
}

TEST_F(VehicleEffectsTest, WheelEffectsFollowTheSkidState)
{
    car->moveSpeed = CVec3(0.0f, 0.3f, 0.0f);
    car->gasPedal = 1.0f;
    // Wheel dirt flies for the players' own cars only.
    CPedEntity* player = Player();
    car->driver = player;
    // By the row names, state 0 is gripping, 1 spinning, 2 sliding and 3 locked. Option 4 goes
    // with a sliding front wheel, which leaves neither smoke nor mark, and option 2 with soft
    // ground, where even a gripping wheel leaves a mark. Full compression (1.0) means the wheel is
    // off the ground, which silences everything, even for a locked wheel with blood on it.
    struct Case {
        const char* what;
        int32_t state;
        uint8_t surface;
        float slip;
        uint32_t options;
        bool rim;
        float compression;
        uint8_t blood;
        int32_t smoke;
        bool mark, sparks;
        const char* calls;
        float dirt;
    } cases[] = {
        {"in the air", 3, kDusty, 0.3f, 0, false, 1.0f, 1, 0, false, false, "", 5.0f},
        {"locked", 3, kTarmac, 0.3f, 0, false, 0.5f, 0, 1, true, false, "", 5.0f},
        {"sliding rear", 2, kPlain, 0.3f, 0, false, 0.5f, 0, 1, true, false, "", 5.0f},
        {"sliding front", 2, kPlain, 0.3f, 4, false, 0.5f, 0, 0, false, false, "", 5.0f},
        {"locked, barely slipping", 3, kPlain, 0.02f, 0, false, 0.5f, 0, 0, true, false, "", 5.0f},
        {"spinning", 1, kPlain, 0.3f, 0, false, 0.5f, 0, 1, true, false, "", 5.0f},
        {"spinning on grass", 1, kGrass, 0.3f, 0, false, 0.5f, 0, 0, true, false, "prt_wheeldirt", 5.0f},
        {"spinning on gravel", 1, kGravel, 0.3f, 0, false, 0.5f, 0, 1, true, false, "prt_wheeldirt", 5.0f},
        {"gripping", 0, kTarmac, 0.3f, 0, false, 0.5f, 0, 0, false, false, "", 5.0f},
        {"gripping on grass", 0, kGrass, 0.3f, 0, false, 0.5f, 0, 0, false, false, "prt_wheeldirt", 5.0f},
        {"gripping with a blood trail", 0, kTarmac, 0.3f, 0, false, 0.5f, 1, 0, true, false, "", 5.0f},
        {"gripping on soft ground", 0, kPlain, 0.3f, 2, false, 0.5f, 0, 0, true, false, "", 5.0f},
        {"soft ground on the rim", 0, kPlain, 0.3f, 2, true, 0.5f, 0, 0, false, false, "", 5.0f},
        {"burst rim sliding on hard ground", 2, kTarmac, 0.3f, 0, true, 0.5f, 0, 1, false, true, "prt_spark", 5.0f},
        {"burst rim sliding on dust", 2, kDusty, 0.3f, 0, true, 0.5f, 0, 1, false, false, "", 5.003f},
        {"locked in water", 3, kWater, 0.3f, 0, false, 0.5f, 0, 0, false, false, "prt_boatsplash", 4.99f},
        {"dusty drive", 0, kDusty, 0.3f, 0, false, 0.5f, 0, 0, false, false, "", 5.003f},
    };
    CollisionSoundLog sounds;
    for (const Case& c : cases) {
        g_particles.clear();
        g_marks.clear();
        // Dusty and water rows change the dirt, so each row starts again from 5.
        car->dirtLevel = 5.0f;
        sounds.Clear();
        // A local copy, since the helper takes a pointer to a value it may write and the rows are
        // const.
        uint8_t blood = c.blood;
        Wheel(c.state, c.surface, c.slip, c.options, c.rim, c.compression, &blood);
        EXPECT_EQ(ParticlesOf("prt_smokeII_3_expand"), c.smoke) << c.what;
        EXPECT_EQ(g_marks.size(), c.mark ? 1u : 0u) << c.what;
        // The rim's sparks come with a scrape loop (slot 2, sounds 0..3, no event).
        const std::vector<CollisionSoundLog::Sound> heard = sounds.Sounds();
        // Has to stop the test on a wrong count, because the lines below read the first sound.
        ASSERT_EQ(heard.size(), c.sparks ? 1u : 0u) << c.what;
        if (c.sparks) {
            EXPECT_EQ(heard[0].bankSlot, 2) << c.what;
            EXPECT_LE(heard[0].soundIndex, 3) << c.what;
            EXPECT_EQ(heard[0].eventId, -1) << c.what;
        }
        EXPECT_EQ(EffectsFed(), c.calls) << c.what;
        // Fine enough to tell a single step of dirt (0.003 on dust, 0.01 in water) from none.
        EXPECT_NEAR(car->dirtLevel, c.dirt, 1e-5f) << c.what;
    }

    // The mark: owner vehicle + wheel, the surface kind and blood flag, the forward direction and the rear width.
    g_marks.clear();
    uint8_t blood = 1;
    // Called directly because the helper fixes the position and surface kind: here wheel 3 touches
    // at (1, 2, 0) with kind 2 and blood on the tyre.
    car->ProcessWheelEffects(3, false, Ground(kPlain), CVec3(1.0f, 2.0f, 0.0f), 3, 2, blood, 0.5f, 0.3f, 0);
    ASSERT_EQ(g_marks.size(), 1u);
    // The id is the low 32 bits of the car's address plus the wheel number, which keeps the trails
    // of one car's wheels apart.
    EXPECT_EQ(g_marks[0].ownerId, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(car)) + 3u);
    EXPECT_EQ(g_marks[0].surfaceKind, 2u);
    EXPECT_EQ(g_marks[0].bloodFlag, 1);
    EXPECT_EQ(g_marks[0].position, CVec3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(g_marks[0].directionY, 1.0f);
    EXPECT_EQ(g_marks[0].width, 0.25f);

    // A spinning wheel's puff blows back against the motion; the sparks of a burst rim fly back from it.
    g_particles.clear();
    Wheel(1, kPlain, 0.3f);
    ASSERT_EQ(g_particles.size(), 1u);
    EXPECT_LE(g_particles[0].velocity.y, 0.0f);
    // The puff gets at most 30 times the motion backwards, here 30 x 0.3 = 9.
    EXPECT_GE(g_particles[0].velocity.y, -30.0f * 0.3f);
    EXPECT_NEAR(g_particles[0].params.alpha, 0.5f, kByte);
    EXPECT_EQ(g_particles[0].params.sizeFactor, 1.0f);   // faster than 0.15
    // Sparks: slip x 32 of them along -50 x the motion + 2.5 up, spread by up to 0.1 per axis.
    auto sparksFly = [](size_t count, const CVec3& along) {
        const std::vector<Seen> sparks = ParticlesNamed("prt_spark");
        ASSERT_EQ(sparks.size(), count);
        for (const Seen& p : sparks)
            EXPECT_LE((p.velocity - along).Length(), 0.18f);
    };
    g_particles.clear();
    Wheel(2, kTarmac, 0.5f, 0, true);
    // 0.5 x 32 = 16 sparks, and -50 x 0.3 = -15 along y.
    sparksFly(16, CVec3(0.0f, -15.0f, 2.5f));
    // A spinning rim barely slipping throws ten back from the gas.
    g_particles.clear();
    Wheel(1, kTarmac, 0.1f, 0, true);
    // The slip rule would give only 0.1 x 32 = 3 sparks here, so the count of ten shows that a
    // spinning rim follows a rule of its own.
    sparksFly(10, CVec3(0.0f, -12.0f, 0.0f));
    // Takes the player out of the car and out of the player slot before deleting him, so neither
    // is left with a pointer to a freed ped.
    car->driver = nullptr;
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}

// Calls WheelSurfaceParticles directly, without the skid logic around it.
TEST_F(VehicleEffectsTest, SurfaceParticlesByClassRainAndWater)
{
    // The last column is the return value, which says whether tyre smoke may still be made: grass,
    // mud and sand replace it, while gravel throws dirt and allows it too. Sand in heavy rain
    // makes no particle and still rules smoke out, whereas puddles that do not splash leave it
    // allowed. Zone flag 8 is the roof that keeps the rain off the puddles.
    struct Case {
        const char* what;
        uint8_t surface;
        bool forced, water;
        float rain;
        uint32_t zone;
        const char* calls;
        bool smoke;
    } cases[] = {
        {"no particle column", kPlain, false, false, 0.0f, 0, "", true},
        {"grass", kGrass, false, false, 0.0f, 0, "prt_wheeldirt", false},
        {"gravel", kGravel, false, false, 0.0f, 0, "prt_wheeldirt", true},
        {"mud", kMud, false, false, 0.0f, 0, "prt_wheeldirt", false},
        {"sand", kSand, false, false, 0.0f, 0, "prt_sand", false},
        {"sand kept down by heavy rain", kSand, false, false, 1.0f, 0, "", false},
        {"dust", kSand2, true, false, 0.0f, 0, "prt_sand", false},
        {"puddles, dry", kPuddles, false, false, 0.3f, 0, "", true},
        {"puddles in rain", kPuddles, false, false, 0.5f, 0, "prt_boatsplash", false},
        {"puddles in rain under a roof", kPuddles, false, false, 0.5f, 8, "", true},
        {"in water", kGrass, false, true, 0.0f, 0, "prt_boatsplash", false},
    };
    // Moving slowly (speed 0.1); the player drives, so the wheel dirt flies.
    car->moveSpeed = CVec3(0.0f, 0.1f, 0.0f);
    CPedEntity* player = Player();
    car->driver = player;
    for (const Case& c : cases) {
        g_particles.clear();
        CWeatherSystem::rain = c.rain;
        CAttributeZones::cameraZoneFlags = c.zone;
        // Away from the origin, so that a particle placed without regard to the contact point
        // would miss the 0.5 limit below.
        const CVec3 at(1.0f, 2.0f, 3.0f);
        EXPECT_EQ(car->WheelSurfaceParticles(Ground(c.surface), c.forced, at, c.water), c.smoke) << c.what;
        EXPECT_EQ(EffectsFed(), c.calls) << c.what;
        for (const Seen& p : g_particles.Now())
            EXPECT_LE((p.position - at).Length(), 0.5f) << c.what;
    }
    // The splash of a wheel in water carries its spray; the rain's does not; a spinning wheel counts as moving:
    // k = 1 gives alpha and size 0.4, the rain's k = 2 x 0.1 alpha 0.18 and size 0.24.
    CWeatherSystem::rain = 0.5f;
    CAttributeZones::cameraZoneFlags = 0;
    // The first pass is the wheel in water with forced set, on plain ground so that the surface
    // adds nothing; the second is a puddle wetted by rain, not forced, at the car's speed of 0.1.
    for (const bool spray : {true, false}) {
        g_particles.clear();
        if (spray)
            car->WheelSurfaceParticles(Ground(kPlain), true, CVec3(0.0f, 0.0f, 0.0f), true);
        else
            car->WheelSurfaceParticles(Ground(kPuddles), false, CVec3(0.0f, 0.0f, 0.0f), false);
        const std::vector<Seen> splash = ParticlesNamed("prt_boatsplash");
        // Also guards the index, since the lines below read the only splash.
        ASSERT_EQ(splash.size(), 1u) << spray;
        EXPECT_NEAR(splash[0].params.alpha, spray ? 0.4f : 0.18f, kByte) << spray;
        EXPECT_NEAR(splash[0].params.sizeFactor, spray ? 0.4f : 0.24f, kByte) << spray;
        EXPECT_NEAR(splash[0].position.z, 0.25f, 1e-5f) << "raised by a quarter";
    }
    // Standing still and not spinning: no splash.
    car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    g_particles.clear();
    car->WheelSurfaceParticles(Ground(kPuddles), false, CVec3(0.0f, 0.0f, 0.0f), false);
    EXPECT_EQ(EffectsFed(), "");
    car->driver = nullptr;
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}

// Wheel sand over sixteen frames (h = frame + the car's random value 0): at quality 0 on one frame in four near the
// player's vehicle and one in eight elsewhere, above 0 on every second and every fourth frame.
TEST_F(VehicleEffectsTest, WheelSandThinsOutByTheEffectsQuality)
{
    car->moveSpeed = CVec3(0.0f, 20.0f, 0.0f);   // thirty grains a frame: never all dropped at a low quality
    // With 0 here h equals the frame number, so the sixteen frames cover every remainder the
    // thinning rules use.
    car->m_random = 0;
    CPedEntity* player = Player();
    const int32_t savedQuality = CFxSystem::effectsQuality;
    // Expected frames out of sixteen: one in four gives 4, one in eight 2, every second 8.
    struct Case {
        int32_t quality;
        bool near;
        int32_t frames;
    } cases[] = {{0, true, 4}, {0, false, 2}, {2, true, 8}, {2, false, 4}};
    for (const Case& c : cases) {
        CFxSystem::effectsQuality = c.quality;
        // Near means that this car is the one the player sits in; the pointer and the ped flag are
        // set together.
        player->vehicle = c.near ? car : nullptr;
        player->SetPedFlag(PED_FLAG_IN_VEHICLE, c.near);
        int32_t frames = 0;
        for (uint32_t frame = 0; frame < 16; ++frame) {
            CFrameClock::frameCounter = frame;
            g_particles.clear();
            car->WheelSurfaceParticles(Ground(kSand), false, CVec3(0.0f, 0.0f, 0.0f), false);
            // Counts the frames with sand, not the grains, whose number varies.
            frames += ParticlesOf("prt_sand") > 0;
        }
        EXPECT_EQ(frames, c.frames) << c.quality << (c.near ? " near" : " elsewhere");
    }
    // The quality is a global setting, so it is put back for the tests that follow.
    CFxSystem::effectsQuality = savedQuality;
    player->vehicle = nullptr;
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}

// Smoke thins out with the frame but tyre marks do not: they appear on every frame up to 25 units
// and stop beyond that unless the flag is set.
TEST_F(VehicleEffectsTest, WheelParticlesThinOutWithDistanceAndFrame)
{
    car->moveSpeed = CVec3(0.0f, 0.3f, 0.0f);
    CPedEntity* player = Player();
    struct Case {
        const char* what;
        float distance;
        bool playerDriving;
        // The frames give h = 411 (odd), 412 (divisible by 4), 413 (odd) and 414 (even but not
        // divisible by 4). This is why frame 3 makes smoke at 18 units but not at 22, where every
        // fourth frame is needed.
        uint32_t frame;   // h = frame + 411
        bool farFlag, smoke, mark;
    } cases[] = {
        {"near the player's vehicle: every frame", 6.0f, true, 0, false, true, true},
        {"near, no player vehicle, odd frame", 6.0f, false, 0, false, false, true},
        {"near, even frame", 6.0f, false, 1, false, true, true},
        {"up to 20, odd frame", 18.0f, true, 2, false, false, true},
        {"up to 20, even frame", 18.0f, true, 3, false, true, true},
        {"beyond 20, even frame", 22.0f, false, 3, false, false, true},
        {"beyond 20, fourth frame", 22.0f, false, 1, false, true, true},
        {"beyond 25", 26.0f, false, 1, false, false, false},
        {"beyond 25 with the script's flag", 26.0f, false, 1, true, true, true},
    };
    for (const Case& c : cases) {
        g_particles.clear();
        g_marks.clear();
        // The wheel touches the ground at y = -1.5, so the camera's y is the distance from the
        // car, not from the contact.
        CameraAt(CVec3(0.0f, c.distance, 0.0f));
        player->vehicle = c.playerDriving ? car : nullptr;
        player->SetPedFlag(PED_FLAG_IN_VEHICLE, c.playerDriving);
        // Bit 40 is the flag in the last row that lifts the limit of 25 units.
        car->SetVehicleFlag(1ull << 40, c.farFlag);
        CFrameClock::frameCounter = c.frame;
        Wheel(3, kPlain, 0.3f);
        EXPECT_EQ(!g_particles.empty(), c.smoke) << c.what;
        EXPECT_EQ(!g_marks.empty(), c.mark) << c.what;
    }
    player->vehicle = nullptr;
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;

    // A vehicle that is not drawn makes nothing.
    g_marks.clear();
    CameraAt(CVec3(0.0f, 5.0f, 0.0f));
    // At 5 units a locked wheel would otherwise leave a mark, so only the cleared flag can be the
    // reason for none.
    car->m_flags &= ~ENTITY_FLAG_VISIBLE;
    Wheel(3, kPlain, 0.3f);
    EXPECT_TRUE(g_marks.empty());
}

TEST_F(VehicleEffectsTest, ExhaustPuffsDriftByOneFactorForEveryIdleCar)
{
    // Fixes the random draws of the puffs, so the run can be repeated.
    GameRandomSeed(99);
    car->gasPedal = 1.5f;   // (1.5 + 1.1) x (1 + 2 rand) is always above 2.5
    car->gear = 3;
    CVehicleEntity* other = Car(kModel);
    // The second car is turned a quarter to the left, so its forward is -x. The same drift factor
    // must then show up along x, which proves that the drift follows the car and not the world
    // axes.
    CPlacementMatrix& turned = other->GetFullMatrix();
    turned.MakeIdentity();
    turned.right = CVec3(0.0f, 1.0f, 0.0f);
    turned.forward = CVec3(-1.0f, 0.0f, 0.0f);
    turned.position = CVec3(2.0f, 5.0f, 0.0f);
    other->gasPedal = 1.5f;
    other->gear = 3;

    car->EmitExhaust();
    other->EmitExhaust();
    ASSERT_EQ(g_particles.size(), 4u);   // two rounds, one exhaust, no extra puff in gear 3
    // Idle cars share this one factor: along +y it gives (0, f, 0), and for the turned car, facing
    // -x, it gives (-f, 0, 0).
    const float f = CVehicleEntity::IdleExhaustDrift();
    EXPECT_GE(f, -1.8f);
    EXPECT_LE(f, -0.9f);
    for (int32_t i = 0; i < 4; ++i) {
        const CVec3 expected = i < 2 ? CVec3(0.0f, f, 0.0f) : CVec3(-f, 0.0f, 0.0f);
        EXPECT_EQ(g_particles[i].velocity, expected) << i;
        EXPECT_STREQ(g_particles[i].effect->name, "prt_smokeII_3_expand");
        EXPECT_NEAR(g_particles[i].params.alpha, 0.25f, kByte);
        EXPECT_NEAR(g_particles[i].params.sizeFactor, 0.2f, kByte);
    }
    EXPECT_EQ(g_particles[0].position, CVec3(0.5f, -2.0f, -0.3f));
    // The exhaust point turned with the car: from (2, 5, 0), 0.5 along its right (+y) and 2 back
    // (+x) give (4, 5.5, -0.3).
    EXPECT_EQ(g_particles[2].position, CVec3(4.0f, 5.5f, -0.3f));
    delete other;

    // Under way the smoke is carried along 30 times the motion, flat, and thinner.
    g_particles.clear();
    car->moveSpeed = CVec3(0.0f, 0.2f, 0.1f);
    car->EmitExhaust();
    ASSERT_EQ(g_particles.size(), 2u);
    EXPECT_EQ(g_particles[0].velocity, CVec3(0.0f, 6.0f, 0.0f));
    // The smoke's velocity ignores the vertical motion, but its fading uses the full speed: the
    // length of (0, 0.2, 0.1) is 0.224, so alpha falls from 0.25 to about 0.138 and size from 0.2
    // to about 0.088.
    const float speed = car->moveSpeed.Length();
    EXPECT_NEAR(g_particles[0].params.alpha, 0.25f - speed * 0.5f, kByte);
    EXPECT_NEAR(g_particles[0].params.sizeFactor, 0.2f - speed * 0.5f, kByte);
    car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);

    // Twin exhausts puff at both points; in a low gear with the gas down one more puff per round.
    Handling().modelFlags = 1u << 13;
    car->handling = &Handling();
    // Two rounds at two exhausts make 4 puffs, and first gear adds one per round for 6. With the
    // gas at -1.1 the sum -1.1 + 1.1 is 0, which no random factor lifts above 2.5, so there are
    // none.
    struct Case {
        uint8_t gear;
        float gas;
        size_t puffs;
    } cases[] = {{3, 1.5f, 4}, {1, 1.5f, 6}, {3, -1.1f, 0}};
    for (const Case& c : cases) {
        g_particles.clear();
        car->gear = c.gear;
        car->gasPedal = c.gas;
        car->EmitExhaust();
        EXPECT_EQ(g_particles.size(), c.puffs) << int(c.gear);
    }
    g_particles.clear();
    car->gear = 3;
    car->gasPedal = 1.5f;
    car->EmitExhaust();
    ASSERT_EQ(g_particles.size(), 4u);
    // The second exhaust mirrors the first across the car's middle, and the two alternate within a
    // round.
    EXPECT_EQ(g_particles[1].position, CVec3(-0.5f, -2.0f, -0.3f));

    // Under the waves of nearby water the exhaust bubbles.
    g_particles.clear();
    car->m_physicalFlags |= 1u << 27;
    // The water lies at 0.5, above the exhaust at -0.3, so all four puffs come out as bubbles.
    testkit::SetFlatWater(0.5f);
    car->EmitExhaust();
    EXPECT_EQ(ParticlesOf("prt_bubble"), 4);
    // Drops the pointer to the handling data, which does not belong to the car.
    car->handling = nullptr;
}

TEST_F(VehicleEffectsTest, ExhaustAndSplashesKeepToTheirRanges)
{
    car->gasPedal = 1.5f;
    car->gear = 3;
    CWeatherSystem::rain = 0.6f;   // two drops per triangle
    // The car stands at the origin, so the distance is simply the camera's y. Exhaust and rain are
    // emitted separately for each row because their limits differ: the frame matters for the
    // exhaust between 8 and 10 units, while the rain looks only at the distance.
    struct Case {
        float distance;
        uint32_t frame;
        size_t puffs, drops;
    } cases[] = {
        {7.9f, 1, 2, 2},    // same parity as the model: near enough for every frame
        {9.9f, 0, 2, 2},    // parity differs
        {9.9f, 1, 0, 2},    // same parity beyond 8
        {10.5f, 0, 2, 0},   // splashes only within 10
        {16.5f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CameraAt(CVec3(0.0f, c.distance, 0.0f));
        CFrameClock::frameCounter = c.frame;
        g_particles.clear();
        car->EmitExhaust();
        EXPECT_EQ(g_particles.size(), c.puffs) << c.distance << " " << c.frame;
        g_particles.clear();
        car->EmitRainOnBody();
        EXPECT_EQ(g_particles.size(), c.drops) << c.distance;
    }

    // The drops land inside the body's triangle.
    CameraAt(CVec3(0.0f, 5.0f, 0.0f));
    g_particles.clear();
    // Lifts the car by 2, so the triangle at height 1 must catch its drops at 3; without the shift
    // a drop left in the car's own space would pass.
    car->GetFullMatrix().position = CVec3(0.0f, 0.0f, 2.0f);
    car->EmitRainOnBody();
    ASSERT_EQ(g_particles.size(), 2u);
    for (const Seen& p : g_particles.Now()) {
        EXPECT_STREQ(p.effect->name, "prt_splash");
        EXPECT_FLOAT_EQ(p.position.z, 3.0f);
        EXPECT_GE(p.position.x, 0.0f);
        EXPECT_GE(p.position.y, 0.0f);
        // The slanted side of the triangle runs from (1, 0) to (0, 2), so points inside it keep x
        // + y / 2 at or below 1.
        EXPECT_LE(p.position.x + p.position.y / 2.0f, 1.0f + 1e-5f);
        EXPECT_NEAR(p.params.alpha, 0.35f, kByte);
        // The slack is on the lower side because a byte loses a little: 0.02 x 255 = 5.1 kept as 5
        // reads back as 0.0196.
        EXPECT_GE(p.params.sizeFactor, 0.02f - kByte);
        EXPECT_LE(p.params.sizeFactor, 0.03f);
    }
}

TEST_F(VehicleEffectsTest, HullSprayThrowsTwoSplashesFromTheBowOnEveryThirdFrame)
{
    car->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
    // Spray is made only on frames divisible by three, so 3 is a frame that lets it through.
    CFrameClock::frameCounter = 3;
    // s = 0.5 x 0.075 x 10 = 0.375, then x 0.75.
    car->EmitHullSpray(10.0f);
    ASSERT_EQ(g_particles.size(), 2u);
    // Comes to 0.28125, which puts the alpha near 0.141 and the backward speed between 2.25 and
    // 3.375.
    const float s = 0.375f * 0.75f;
    for (int32_t i = 0; i < 2; ++i) {
        const Seen p = g_particles[i];
        EXPECT_STREQ(p.effect->name, "prt_boatsplash");
        EXPECT_EQ(p.position, CVec3(i == 0 ? -0.7f : 0.7f, 1.25f, 0.0f));
        EXPECT_NEAR(p.params.alpha, 128.0f * s / 255.0f, kByte);
        // Backwards, upwards and across by the random factors.
        EXPECT_LE(p.velocity.y, -0.8f * 10.0f * s + 1e-4f);
        EXPECT_GE(p.velocity.y, -1.2f * 10.0f * s - 1e-4f);
        EXPECT_GE(p.velocity.z, 0.8f * 10.0f * s - 1e-4f);
        // The two splashes start on opposite sides, so only the size of the sideways speed is
        // checked.
        EXPECT_GE(std::fabs(p.velocity.x), 0.3f * 10.0f * s - 1e-4f);
        EXPECT_LE(std::fabs(p.velocity.x), 0.7f * 10.0f * s + 1e-4f);
    }

    // Each row that gives no spray fails on a condition of its own: the slow one has strength
    // 1000, so weakness cannot be the cause. Frames 6 and 9 are both divisible by three, but 6 is
    // binary 110 with bit 1 set and 9 is 1001 with it clear.
    struct Case {
        const char* what;
        float speed, strength;
        uint32_t frame;
        int8_t mission;
        int16_t model;
        float distance;
        size_t splashes;
    } cases[] = {
        {"between the third frames", 0.5f, 10.0f, 4, 0, kModel, 5.0f, 0},
        {"too weak", 0.5f, 3.0f, 3, 0, kModel, 5.0f, 0},
        {"too slow", 0.05f, 1000.0f, 3, 0, kModel, 5.0f, 0},
        {"far off", 0.5f, 10.0f, 3, 0, kModel, 80.0f, 0},
        {"mission 1 on a frame with bit 1 set", 0.5f, 10.0f, 6, 1, kModel, 5.0f, 0},
        {"mission 1 on a frame with bit 1 clear", 0.5f, 10.0f, 9, 1, kModel, 5.0f, 2},
    };
    for (const Case& c : cases) {
        g_particles.clear();
        car->moveSpeed = CVec3(0.0f, c.speed, 0.0f);
        CFrameClock::frameCounter = c.frame;
        car->driveState.driveMission = c.mission;
        CameraAt(CVec3(0.0f, c.distance, 0.0f));
        car->EmitHullSpray(c.strength);
        EXPECT_EQ(g_particles.size(), c.splashes) << c.what;
    }
    // Mission 1 doubles the strength, capped at 1.
    ASSERT_EQ(g_particles.size(), 2u);
    EXPECT_NEAR(g_particles[0].params.alpha, 64.0f / 255.0f, kByte);

    // Beyond 50 units the splashes fade out towards 80.
    car->driveState.driveMission = 0;
    // Mission, frame and speed go back to the first case, so the alpha can be compared with the
    // same s.
    CFrameClock::frameCounter = 3;
    CameraAt(CVec3(0.0f, 65.0f, 0.0f));
    g_particles.clear();
    car->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
    car->EmitHullSpray(10.0f);
    ASSERT_EQ(g_particles.size(), 2u);
    // 65 is halfway between 50 and 80, so half of the near alpha is left.
    EXPECT_NEAR(g_particles[0].params.alpha, 128.0f * s / 255.0f * 0.5f, kByte);

    // Upside down, or in the in-vehicle aiming view, there is no spray.
    CameraAt(CVec3(0.0f, 5.0f, 0.0f));
    g_particles.clear();
    CGameCamera::ActiveView().mode = 16;
    car->EmitHullSpray(10.0f);
    // The normal view returns before the car is turned over, so the second call is stopped by the
    // up vector alone. Both calls share one log, and finding it empty covers them both.
    CGameCamera::ActiveView().mode = 4;
    car->GetFullMatrix().up = CVec3(0.0f, 0.0f, -1.0f);
    car->EmitHullSpray(10.0f);
    EXPECT_TRUE(g_particles.empty());
}

} // namespace
