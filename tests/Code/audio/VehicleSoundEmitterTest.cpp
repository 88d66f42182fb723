/*
 * Checks the sounds that vehicles make on a loopback audio device, comparing each emitter's slots,
 * sound entries, volumes in dB and playback speeds with values worked out by hand. A test builds a
 * vehicle, loads the sound banks it needs, sets the vehicle's state directly, runs the emitter's
 * Update and then a Frame, and reads the results. The fixtures build on each other: a common
 * vehicle base, then the traffic and player engines, horns, aircraft and tyres. Banks, engine
 * slots, the radio, the clock and the player records are state shared by the whole process, so
 * set-up and tear-down put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

#include "AudioEmitterFixture.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/Radio.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/audio/WeatherSoundEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/BicycleEntity.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/InputFakes.h"

namespace {

// The volume that SetUp loads for event 77, from which most expected engine volumes are built. A
// car's base volume, for example, is -2 - 1.5 = -3.5 dB.
constexpr float kEv77 = -2.0f;

// The audio device on loopback with the vehicle pool, the player records and a vehicle model's emitter bound by
// hand (the base vehicle's constructor leaves that to the vehicle classes).
class VehicleSoundTest : public AudioEmitterTest {
protected:
    // The pools and player records must stand before a test makes its first vehicle or ped;
    // TearDown takes them down in the reverse order.
    void SetUp() override
    {
        AudioEmitterTest::SetUp();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        // The tests put their ped into record 0, so that record has to be the current one for the
        // ped to count as the player.
        CPlayerRecord::currentPlayer = 0;
        CControlPad::ResetAll();
        CVehicleSoundEmitter::ResetClassState();
        CRadio::Reset();
        // Tests that listen from under water raise this to 0.5; the others count on starting above
        // water.
        cameraUnderwaterFactor = 0.0f;
        // Pairs of an event and its volume in dB. The expectations further down repeat these
        // numbers, so a change here must be carried into them.
        LoadEventVolumes({{77, -2}, {78, -3}, {84, -4}, {90, 1}, {93, -5}, {99, 4}, {103, -6}, {113, 2}, {114, 3},
                          {119, -1}, {121, -2}, {122, -7}});
        std::memset(&m_handling, 0, sizeof m_handling);
        // With a top speed of 1 the speed given to Drive is also the ratio to the top speed:
        // Drive(v, 0.17f) means r = 0.17.
        m_handling.transmission.topSpeed = 1.0f;
    }
    // The vehicles go first, while the pools and the audio device they were made with still exist.
    void TearDown() override
    {
        for (CVehicleEntity* v : m_vehicles) {
            // The emitter is ended before its vehicle is deleted, because its sounds and its share
            // of an engine bank slot outlive neither.
            v->soundEmitter.Terminate();
            delete v;
        }
        m_vehicles.clear();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        AudioEmitterTest::TearDown();
    }

    // Makes a bare vehicle of a model and keeps it in m_vehicles, which owns it: a test must not
    // delete it directly but through Destroy or by leaving it to TearDown.
    CVehicleEntity* Vehicle(int32_t model, bool initialise = true)
    {
        CVehicleEntity* v = new CVehicleEntity(1);
        // The model has to be set before the emitter is initialised, since the emitter picks its
        // settings by model.
        v->SetModelIndexOnly(model);
        // All vehicles of a test point at the same handling record, so changing m_handling in
        // mid-test changes every one of them.
        v->handling = &m_handling;
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
        // Engine off and handbrake released; the tests switch what they need.
        v->vehicleFlags &= ~(VehicleFlag::engineOn | VehicleFlag::handbrake);
        if (initialise)
            v->soundEmitter.Initialise(v);
        m_vehicles.push_back(v);
        return v;
    }
    // Ends one vehicle early, for tests that need its bank slot or its sounds gone. Taking it out
    // of m_vehicles keeps TearDown from deleting it a second time.
    void Destroy(CVehicleEntity* v)
    {
        v->soundEmitter.Terminate();
        std::erase(m_vehicles, v);
        delete v;
    }
    // The caller owns the ped. It must leave the wheel with SetDriver(nullptr) before it is
    // deleted, because the vehicle lives on until TearDown.
    static CPedEntity* Ped(int32_t type)
    {
        CPedEntity* p = new CPedEntity(type);
        p->pedType = type;
        return p;
    }
    // The banks the vehicle events need.
    static void PlaceEventBanks()
    {
        // The arguments are the bank slot, the bank and its number of sounds. The counts leave
        // room for the highest sound looked up: 43 in slot 19, 66 in slot 2 and 0 in slot 3.
        PlaceBank(19, 138, 50);
        PlaceBank(2, 39, 70);
        PlaceBank(3, 27, 4);
    }
    // Returns the first sound of the emitter with this bank slot and index, or null. A second
    // sound of the same kind goes unnoticed, so tests that care about duplicates count the list
    // themselves.
    static CSoundInstance* FindSound(const CSoundEmitter* e, int16_t bankSlot, int16_t sound)
    {
        for (CSoundInstance* s : SoundsOf(e))
            if (s->bankSlot == bankSlot && s->soundIndex == sound)
                return s;
        return nullptr;
    }
    // A vehicle moving forward at a speed (the heading is 0, so forward is +y).
    static void Drive(CVehicleEntity* v, float speed) { v->moveSpeed = CVec3(0.0f, speed, 0.0f); }

    // Zeroed in SetUp; a field that a test does not set is 0.
    CCarHandling m_handling;
    // Owning raw pointers, released by Destroy or TearDown.
    std::vector<CVehicleEntity*> m_vehicles;
};

// Checks the table in three passes: limits that hold for every record, a full comparison of six
// chosen models, and the run of identical records at the end.
TEST(VehicleAudioSettingsTableTest, RecordsKeepTheirLayoutTypesAndQuotedValues)
{
    // The offsets are checked at compile time, so moving or resizing a field breaks the build
    // before any value is compared.
    static_assert(offsetof(CVehicleAudioSettings, extraBank) == 2);
    static_assert(offsetof(CVehicleAudioSettings, radioLevel) == 8);
    static_assert(offsetof(CVehicleAudioSettings, hornSound) == 16);
    static_assert(offsetof(CVehicleAudioSettings, hornSpeed) == 20);
    static_assert(offsetof(CVehicleAudioSettings, doorSoundClass) == 24);
    static_assert(offsetof(CVehicleAudioSettings, radioStation) == 26);
    static_assert(offsetof(CVehicleAudioSettings, speechClass) == 28);
    static_assert(offsetof(CVehicleAudioSettings, engineVolumeOffset) == 32);
    // One record for each model from 400 to 630: 630 - 400 + 1 = 231. The index is the model less
    // 400.
    ASSERT_EQ(VehicleAudioSettingsTable.size(), 231u);

    int32_t perType[11] = {};
    for (const CVehicleAudioSettings& s : VehicleAudioSettingsTable) {
        // A fatal check, because the type indexes perType on the next line and the array ends at
        // 10.
        ASSERT_LE(s.audioType, 10);
        ++perType[s.audioType];
        const float h = s.hornSpeed;
        EXPECT_GT(h, 0.0f);
        EXPECT_TRUE(s.engineVolumeOffset == 0.0f || s.engineVolumeOffset == 3.0f || s.engineVolumeOffset == 5.0f ||
                    s.engineVolumeOffset == 6.0f);
        EXPECT_TRUE(s.hornSound <= 9 || s.hornSound == 255);
        // The value 255 is valid here; the event test below shows that it plays the same door
        // sounds as class 2.
        EXPECT_TRUE(s.doorSoundClass <= 4 || s.doorSoundClass == 255);
        EXPECT_NE(s.engineBank, 129);
        EXPECT_EQ(s.pad1, 0);
    }
    // The nine counts add up to 231, the size of the table, so no record has a type outside these
    // nine.
    EXPECT_EQ(perType[AUDIO_CAR], 146);
    EXPECT_EQ(perType[AUDIO_MOTORBIKE], 10);
    EXPECT_EQ(perType[AUDIO_BICYCLE], 3);
    EXPECT_EQ(perType[AUDIO_BOAT], 10);
    EXPECT_EQ(perType[AUDIO_HELI], 9);
    EXPECT_EQ(perType[AUDIO_PLANE], 11);
    EXPECT_EQ(perType[AUDIO_TRAIN], 6);
    EXPECT_EQ(perType[AUDIO_SPECIAL], 11);
    EXPECT_EQ(perType[AUDIO_SILENT], 25);

    struct Quoted {
        int32_t model;
        uint8_t type;
        int16_t extra, engine;
        uint8_t horn;
        float hornSpeed;
        uint8_t door, station;
        int8_t radioType;
        uint8_t speech;
        float offset;
    } quoted[] = {
        {400, 0, 99, 98, 7, 1.0f, 2, 8, 0, 0, 0.0f},        {407, 0, 84, 83, 4, 0.8909f, 3, 13, 3, 7, 5.0f},
        {417, 4, 12, -1, 255, 1.0f, 0, 3, 0, 13, 0.0f},     {449, 8, 132, 133, 255, 1.0f, 255, 13, -1, 26, 0.0f},
        {481, 2, 19, 18, 0, 1.0f, 255, 13, 1, 41, 0.0f},    {430, 3, 22, 21, 255, 1.0f, 255, 7, 0, 19, 0.0f},
    };
    for (const Quoted& q : quoted) {
        // Model 417, for instance, is entry 17.
        const CVehicleAudioSettings& s = VehicleAudioSettingsTable[static_cast<size_t>(q.model - 400)];
        EXPECT_EQ(s.audioType, q.type) << q.model;
        EXPECT_EQ(s.extraBank, q.extra) << q.model;
        EXPECT_EQ(s.engineBank, q.engine) << q.model;
        EXPECT_EQ(s.hornSound, q.horn) << q.model;
        EXPECT_EQ(s.hornSpeed, q.hornSpeed) << q.model;
        EXPECT_EQ(s.doorSoundClass, q.door) << q.model;
        EXPECT_EQ(s.radioStation, q.station) << q.model;
        EXPECT_EQ(s.radioType, q.radioType) << q.model;
        EXPECT_EQ(s.speechClass, q.speech) << q.model;
        EXPECT_EQ(s.engineVolumeOffset, q.offset) << q.model;
    }
    // Model 611, entry 211, serves as the pattern for the rest of the table.
    const CVehicleAudioSettings& d = VehicleAudioSettingsTable[611 - 400];
    EXPECT_EQ(d.audioType, AUDIO_SILENT);
    EXPECT_EQ(d.engineBank, -1);
    EXPECT_EQ(d.extraBank, -1);
    EXPECT_EQ(d.radioType, -1);
    EXPECT_EQ(d.radioStation, 13);
    // Models 612 to 630 must equal it byte for byte, which takes in the padding fields as well as
    // the named ones.
    for (int32_t m = 612; m <= 630; ++m)
        EXPECT_EQ(std::memcmp(&d, &VehicleAudioSettingsTable[static_cast<size_t>(m - 400)], sizeof d), 0) << m;
}

// Initialise decides by audio type whether the emitter works at all, whether it takes an engine
// bank slot, and whether the base volume is event 77's or 1.5 dB below it.
TEST_F(VehicleSoundTest, InitialiseByTypeAndTheSoundClass)
{
    struct Case {
        int32_t model;
        bool initialised;
        bool engineSlot;
        float baseVolume;
    } cases[] = {
        {400, true, true, kEv77 - 1.5f},   // car
        {461, true, true, kEv77 - 1.5f},   // motorbike
        {481, true, true, kEv77},          // bicycle
        {430, true, true, kEv77},          // boat
        {417, true, false, kEv77},         // helicopter: banks copied only
        {460, true, true, kEv77},          // plane
        {449, true, true, kEv77},          // train
        {457, true, true, kEv77 - 1.5f},   // special
        {594, false, false, kEv77},        // silent
        {620, false, false, kEv77},
    };
    // Each vehicle is destroyed before the next is made, so no case depends on an engine slot held
    // by an earlier one.
    for (const Case& c : cases) {
        CVehicleEntity* v = Vehicle(c.model);
        CVehicleSoundEmitter& e = v->soundEmitter;
        EXPECT_EQ(e.initialised, c.initialised) << c.model;
        EXPECT_EQ(e.engineBankSlot != -1, c.engineSlot) << c.model;
        EXPECT_EQ(e.baseVolume, c.baseVolume) << c.model;
        if (!c.initialised) {
            // The sound class can be asked of an emitter that was not initialised; it then answers
            // 2.
            EXPECT_EQ(e.GetSoundClass(), 2) << c.model;
        }
        Destroy(v);
    }
    // A radio with a random station draws 1..11; the model list of fixed-gear engines.
    CVehicleEntity* car = Vehicle(400);
    // Only the range can be checked: the table gives model 400 station 8, but the emitter's
    // settings hold the drawn one.
    EXPECT_GE(car->soundEmitter.settings.radioStation, 1);
    EXPECT_LE(car->soundEmitter.settings.radioStation, 11);
    EXPECT_FALSE(car->soundEmitter.noGearChanges);
    EXPECT_TRUE(Vehicle(457)->soundEmitter.noGearChanges);
    EXPECT_TRUE(Vehicle(407)->soundEmitter.hasSiren);

    // The sound class by speech class.
    const struct {
        uint8_t speech;
        int32_t soundClass;
    } classes[] = {{0, 0}, {5, 0}, {14, 0}, {38, 0}, {25, 1}, {29, 1}, {30, 1}, {3, 2}, {13, 2}, {39, 2}, {255, 2}};
    for (const auto& c : classes) {
        // GetSoundClass reads the settings at each call, so writing the speech class is enough and
        // the emitter needs no second Initialise.
        car->soundEmitter.settings.speechClass = c.speech;
        EXPECT_EQ(car->soundEmitter.GetSoundClass(), c.soundClass) << int(c.speech);
    }
}

// A silent model with the player at the wheel and the engine on has every reason to sound, so the
// empty sound list shows that the type alone keeps it quiet. Its events take a separate path
// through OnEvent and are heard.
TEST_F(VehicleSoundTest, SilentModelsMakeNoFrameSoundsNorRadioButTheirEventsPlay)
{
    PlaceEventBanks();
    CVehicleEntity* v = Vehicle(594);
    CPedEntity* player = Ped(0);
    // The emitter knows the player by this record, not by the ped's type alone.
    CPlayerRecord::ms_players[0].ped = player;
    v->SetDriver(player);
    v->vehicleFlags |= VehicleFlag::engineOn;
    for (int i = 0; i < 3; ++i) {
        v->soundEmitter.Update();
        Frame();
    }
    EXPECT_FALSE(v->soundEmitter.playerDriving);
    EXPECT_EQ(CRadio::radioSettings, nullptr);
    EXPECT_TRUE(SoundsOf(&v->soundEmitter).empty());
    v->soundEmitter.OnEvent(90, 0.0f);
    EXPECT_NE(FindSound(&v->soundEmitter, 3, 0), nullptr);
    v->soundEmitter.Terminate();
    EXPECT_EQ(v->soundEmitter.vehicle, v) << "Terminate does nothing for a silent model";
    // The ped is deleted before the vehicle, so the vehicle has to let go of it first.
    v->SetDriver(nullptr);
    delete player;
}

// Follows the table of engine bank slots through its life: sharing with a user count, release,
// filling up, eviction in favour of the player, and what the evicted car does afterwards.
TEST_F(VehicleSoundTest, EngineBanksAreSharedLimitedToTenAndEvictedForThePlayer)
{
    // Two cars of one bank share a slot.
    CVehicleEntity* a = Vehicle(400);
    CVehicleEntity* b = Vehicle(400);
    const int16_t slot = a->soundEmitter.engineBankSlot;
    // Engine banks live in bank slots from 7 on, so table entry i stands for bank slot 7 + i. The
    // ten entries cover slots 7 to 16.
    ASSERT_GE(slot, 7);
    EXPECT_EQ(b->soundEmitter.engineBankSlot, slot);
    EXPECT_EQ(CVehicleSoundEmitter::EngineBankSlotTable[slot - 7].users, 2);
    EXPECT_EQ(CVehicleSoundEmitter::EngineBankSlotTable[slot - 7].bank, 98);
    Destroy(b);
    EXPECT_EQ(CVehicleSoundEmitter::EngineBankSlotTable[slot - 7].users, 1);
    EXPECT_EQ(CVehicleSoundEmitter::EngineBankSlotTable[slot - 7].bank, 98) << "the bank stays loaded";
    Destroy(a);
    // With no users left the entry may be taken by another bank.
    EXPECT_EQ(CVehicleSoundEmitter::EngineBankSlotTable[slot - 7].users, 0);

    // Ten different banks fill the table; the eleventh car gets no slot and stays silent.
    std::vector<CVehicleEntity*> cars;
    for (int32_t i = 0; i < 11; ++i)
        cars.push_back(Vehicle(400));
    // The eleven cars share model 400's bank after their creation. Emptying the table lets the
    // loop below hand out entries from 0 again, each car with a bank of its own.
    CVehicleSoundEmitter::ResetClassState();
    for (size_t i = 0; i < cars.size(); ++i) {
        CVehicleSoundEmitter& e = cars[i]->soundEmitter;
        // Made-up banks 200, 202 up to 220, with the odd number after each as the extra bank, so
        // that no two cars can share an entry.
        e.engineBank = static_cast<int16_t>(200 + 2 * i);
        e.extraBank = static_cast<int16_t>(e.engineBank + 1);
        e.engineBankSlot = e.AcquireEngineBankSlot(e.engineBank);
        // Cars 0 to 9 get bank slots 7 to 16; car 10 finds no entry without a user and gets -1.
        EXPECT_EQ(e.engineBankSlot, i < 10 ? static_cast<int16_t>(7 + i) : -1) << i;
    }
    for (int32_t i = 0; i < 10; ++i)
        PlaceBank(7 + i, 200 + 2 * i, 4);
    CVehicleEntity* last = cars[10];
    for (CVehicleEntity* v : cars)
        v->vehicleFlags |= VehicleFlag::engineOn;
    // Several frames give a refused car the chance to try again; car 10 must still be without a
    // slot and without sounds at the end.
    for (int f = 0; f < 3; ++f) {
        for (CVehicleEntity* v : cars)
            v->soundEmitter.Update();
        Frame();
    }
    EXPECT_TRUE(SoundsOf(&last->soundEmitter).empty());
    EXPECT_EQ(last->soundEmitter.engineBankSlot, -1);
    CVehicleEntity* first = cars[0];
    // The pointer to the list entry is kept on purpose: the test later watches what becomes of
    // this very entry.
    CSoundInstance* firstIdle = first->soundEmitter.LiveSlot(2);
    ASSERT_NE(firstIdle, nullptr) << "the first car idles in its bank slot";
    EXPECT_EQ(firstIdle->bankSlot, 7);

    // The player takes the eleventh car: entry 0 is evicted (the others have no fewer users) and its bank
    // requested; the first car's idle is stopped without its emitter hearing of it.
    CPedEntity* player = Ped(0);
    CPlayerRecord::ms_players[0].ped = player;
    last->SetDriver(player);
    last->soundEmitter.Update();
    // One Update is enough: the player's car may push out a slot that is in use, which the same
    // car could not do before.
    EXPECT_EQ(last->soundEmitter.engineBankSlot, 7);
    // The eleventh bank: 200 + 2 * 10 = 220.
    EXPECT_EQ(CVehicleSoundEmitter::EngineBankSlotTable[0].bank, 220);
    // The count starts afresh at 1; the evicted car no longer counts as a user.
    EXPECT_EQ(CVehicleSoundEmitter::EngineBankSlotTable[0].users, 1);
    EXPECT_EQ(first->soundEmitter.slots[2].sound, nullptr) << "the evicted car lets go of its entry";
    PlaceBank(7, 220, 4);   // the requested bank arrives
    // The frames let the list finish the stopped idle, so that its entry becomes free for reuse.
    Frame();
    Frame();

    // Another sound takes the freed entry: the evicted car's frame leaves it alone and finds its bank gone.
    PlaceEventBanks();
    CVehicleEntity* other = Vehicle(594);
    // New sounds are started until one lands in the freed entry. Twenty tries bound the loop, and
    // the two assertions after it make sure that the entry really changed hands.
    for (int i = 0; i < 20 && !firstIdle->active; ++i)
        other->soundEmitter.OnEvent(90, 0.0f);
    ASSERT_TRUE(firstIdle->active);
    ASSERT_EQ(firstIdle->emitter, &other->soundEmitter);
    // Volume and speed are noted before the evicted car's Update. Had the car kept its old
    // pointer, it would now write its idle values into a sound that belongs to another vehicle.
    const float volume = firstIdle->volume;
    const float speed = firstIdle->speed;
    first->soundEmitter.Update();
    EXPECT_EQ(firstIdle->volume, volume);
    EXPECT_EQ(firstIdle->speed, speed);
    EXPECT_EQ(firstIdle->emitter, &other->soundEmitter);
    // Without a bank the engine falls back to state 0, off, although the engine flag is still set.
    EXPECT_EQ(first->soundEmitter.engineState, 0);
    EXPECT_EQ(first->soundEmitter.engineBankSlot, -1) << "no slot is free for it now";
    last->SetDriver(nullptr);
    delete player;
}

// The radio takes the vehicle's settings when the player gets in and hands the station back when he is out.
TEST_F(VehicleSoundTest, TheRadioStartsAndStopsForDriverAndPassenger)
{
    CVehicleEntity* v = Vehicle(400);
    CPedEntity* player = Ped(0);
    CPlayerRecord::ms_players[0].ped = player;
    // The radio is given the address of the emitter's own settings, so comparing pointers tells
    // which vehicle it plays for.
    CVehicleAudioSettings* const settings = &v->soundEmitter.settings;
    // True when the radio holds this vehicle's settings, a start is pending and the next station
    // is the one from those settings.
    const auto started = [&] {
        return CRadio::radioSettings == settings && CRadio::startPending &&
               CRadio::nextSequence.station == settings->radioStation;
    };

    // Driver: starts, stops when the player is out.
    v->SetDriver(player);
    // Only Update is run here: starting and stopping the radio is the emitter's work and needs no
    // audio frame.
    for (int i = 0; i < 3; ++i)
        v->soundEmitter.Update();
    EXPECT_TRUE(started());
    EXPECT_EQ(CVehicleSoundEmitter::RadioVehicleSettings, settings);
    EXPECT_EQ(CVehicleSoundEmitter::PlayerVehicleDriver, player);
    v->SetDriver(nullptr);
    for (int i = 0; i < 3; ++i)
        v->soundEmitter.Update();
    EXPECT_EQ(CRadio::radioSettings, nullptr);
    EXPECT_FALSE(CRadio::startPending);
    EXPECT_EQ(CVehicleSoundEmitter::RadioVehicleSettings, nullptr);
    EXPECT_EQ(CVehicleSoundEmitter::PlayerVehicleDriver, nullptr);

    // Passenger: the player's vehicle without the player at the wheel.
    player->vehicle = v;
    for (int i = 0; i < 3; ++i)
        v->soundEmitter.Update();
    // No ped is at the wheel; the emitter recognises the passenger by the vehicle stored in the
    // player's ped.
    EXPECT_TRUE(v->soundEmitter.playerPassenger);
    EXPECT_TRUE(started());
    player->vehicle = nullptr;
    for (int i = 0; i < 3; ++i)
        v->soundEmitter.Update();
    EXPECT_EQ(CRadio::radioSettings, nullptr);

    // Arrest and death at the wheel stop it.
    for (int32_t state : {int32_t{PED_ARRESTED}, int32_t{PED_DEAD}}) {
        v->SetDriver(player);
        v->soundEmitter.Update();
        EXPECT_TRUE(started()) << int(state);
        player->pedState = state;
        for (int i = 0; i < 3; ++i)
            v->soundEmitter.Update();
        EXPECT_EQ(CRadio::radioSettings, nullptr) << int(state);
        EXPECT_TRUE(v->soundEmitter.radioStopped);
        // The ped is made idle again and the emitter sees one update with an empty seat, so the
        // second round starts like the first.
        player->pedState = PED_IDLE;
        v->SetDriver(nullptr);
        v->soundEmitter.Update();
    }
    // Getting out stops it at once.
    v->SetDriver(player);
    v->soundEmitter.Update();
    EXPECT_TRUE(started());
    // No Update follows: the call itself must stop the radio.
    v->soundEmitter.OnPlayerExiting();
    EXPECT_EQ(CRadio::radioSettings, nullptr);
    EXPECT_TRUE(v->soundEmitter.radioStopped);
    v->SetDriver(nullptr);
    delete player;
}

// Wrecking a car must stop its running sounds one time only. If each later frame of the wreck
// stopped everything again, the event played after the wreck would be cut off.
TEST_F(VehicleSoundTest, AWreckStopsItsSoundsOnceAndStillPlaysEvents)
{
    CVehicleEntity* v = Vehicle(400);
    // The idle needs the engine bank in the slot that the emitter was given; 98 is model 400's
    // engine bank.
    PlaceBank(v->soundEmitter.engineBankSlot, 98, 4);
    v->vehicleFlags |= VehicleFlag::engineOn;
    v->soundEmitter.Update();
    Frame();
    ASSERT_NE(v->soundEmitter.LiveSlot(2), nullptr);
    v->SetStatus(VEHICLE_STATUS_WRECKED);
    v->soundEmitter.Update();
    EXPECT_TRUE(v->soundEmitter.wreckSeen);
    // The slot is let go in the same Update, while the entry leaves the list only with the Frame
    // that follows.
    EXPECT_EQ(v->soundEmitter.LiveSlot(2), nullptr);
    Frame();
    EXPECT_TRUE(SoundsOf(&v->soundEmitter).empty());
    PlaceEventBanks();
    v->soundEmitter.OnEvent(90, 0.0f);
    // The wreck's frames neither stop the event again nor start engine sounds.
    for (int i = 0; i < 3; ++i) {
        v->soundEmitter.Update();
        Frame();
    }
    const auto sounds = SoundsOf(&v->soundEmitter);
    // Exactly one sound: the event of slot 3 has survived three frames and the engine, still
    // switched on, has added nothing.
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->bankSlot, 3);
}

// Takes the events one by one and checks the sound, volume, speed and start position that each
// picks, clearing the list in between so that an old sound is not mistaken for a new one.
TEST_F(VehicleSoundTest, EventsNeedTheirBanksAndPickTheirSounds)
{
    CVehicleEntity* v = Vehicle(400);
    CVehicleSoundEmitter& e = v->soundEmitter;
    // Without the three shared banks nothing plays.
    PlaceBank(19, 138, 50);
    // Two of the three banks are loaded now and the third is still missing, so the event must stay
    // silent.
    PlaceBank(2, 39, 70);
    e.OnEvent(78, 0.0f);
    EXPECT_TRUE(SoundsOf(&e).empty());
    PlaceBank(3, 27, 4);

    // Doors by door sound class.
    const struct {
        // In every row the shutting sound lies seven below the opening one, such as 39 and 32.
        // Class 255 falls back to the sounds of class 2.
        uint8_t doorClass;
        int16_t open, shut;
    } doors[] = {{0, 39, 32}, {1, 41, 34}, {2, 40, 33}, {3, 43, 36}, {4, 42, 35}, {255, 40, 33}};
    for (const auto& d : doors) {
        e.settings.doorSoundClass = d.doorClass;
        e.OnEvent(80, 0.0f);
        e.OnEvent(86, 0.0f);
        CSoundInstance* open = FindSound(&e, 19, d.open);
        CSoundInstance* shut = FindSound(&e, 19, d.shut);
        ASSERT_NE(open, nullptr) << int(d.doorClass);
        ASSERT_NE(shut, nullptr) << int(d.doorClass);
        // Events 80 and 86 were given no volume of their own in SetUp. The -3 and -4 dB are those
        // loaded for events 78 and 84.
        EXPECT_EQ(open->volume, -3.0f);
        EXPECT_EQ(shut->volume, -4.0f);
        EXPECT_FLOAT_EQ(open->speedVariance, 0.02f);
        // Stopping only marks the sounds; the Frame removes them, so the next door class starts
        // with an empty list.
        List().StopAll();
        Frame();
    }

    // The crash thump: nothing below 450, full volume from 800, once within 1500 ms.
    e.OnEvent(99, 449.0f);
    EXPECT_EQ(FindSound(&e, 2, 66), nullptr);
    e.OnEvent(99, 800.0f);
    CSoundInstance* thump = FindSound(&e, 2, 66);
    ASSERT_NE(thump, nullptr);
    // At an impulse of 800 the level is 1, which leaves the event's own 4 dB.
    EXPECT_FLOAT_EQ(thump->volume, 4.0f);
    // The first thump is removed, so that finding none after the next impulse proves that none was
    // started.
    thump->Stop();
    Frame();
    CFrameClock::gameTimeMs += 1000;
    e.OnEvent(99, 2000.0f);
    EXPECT_EQ(FindSound(&e, 2, 66), nullptr) << "a second impulse 1 s later";
    // Now 1500 ms after the first thump. The refused impulse in between did not restart the wait,
    // or this one would be refused as well.
    CFrameClock::gameTimeMs += 500;
    e.OnEvent(99, 600.0f);
    thump = FindSound(&e, 2, 66);
    ASSERT_NE(thump, nullptr);
    // 600 is three quarters of 800, so the level is 0.75: 20 * log10(0.75) is about -2.5 dB, and
    // with the event's 4 dB about 1.5 dB remain.
    EXPECT_NEAR(thump->volume, 20.0f * std::log10(0.75f) + 4.0f, 1e-4f);
    List().StopAll();
    Frame();

    // A ped hit twice: the second sound starts slower from 40 %.
    e.OnEvent(119, 0.0f);
    e.OnEvent(119, 0.0f);
    std::vector<CSoundInstance*> hits;
    // Both hits are collected by event rather than by sound index, so the check does not depend on
    // which sounds were picked.
    for (CSoundInstance* s : SoundsOf(&e))
        if (s->eventId == 119)
            hits.push_back(s);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_FLOAT_EQ(hits[0]->speed, 0.94f);
    EXPECT_EQ(hits[0]->playPosition, 0);
    EXPECT_FLOAT_EQ(hits[1]->speed, 0.8f);
    EXPECT_EQ(hits[1]->playPosition, 40);
    // The start position of 40 counts as a percentage only together with this flag.
    EXPECT_EQ(hits[1]->flags, SOUND_START_PERCENT);
    EXPECT_EQ(hits[1]->volume, -1.0f);

    // Trailer attach and detach exclude each other.
    PlaceBank(5, 143, 90);
    e.OnEvent(113, 0.0f);
    e.OnEvent(114, 0.0f);
    // Attach, detach, attach: each call has to end the sound of the one before, so a single attach
    // sound is left at the end.
    e.OnEvent(113, 0.0f);
    int32_t towing = 0;
    for (CSoundInstance* s : SoundsOf(&e))
        if (s->eventId == 113 || s->eventId == 114) {
            ++towing;
            EXPECT_EQ(s->eventId, 113);
            EXPECT_FLOAT_EQ(s->speed, 0.56f);
            EXPECT_EQ(s->entity, v);
            // The sound is tied to the vehicle and moves along with it instead of staying where
            // the event happened.
            EXPECT_TRUE(s->flags & SOUND_FOLLOWS_ENTITY);
        }
    EXPECT_EQ(towing, 1);

    // A motorbike's run-over sounds are 3 dB quieter: two sounds, the second from 25 %.
    List().StopAll();
    Frame();
    CVehicleEntity* bike = Vehicle(461);
    bike->soundEmitter.OnEvent(122, 0.0f);
    const auto run = SoundsOf(&bike->soundEmitter);
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0]->soundIndex, 31);
    // Event 122 is loaded at -7 dB; the bike takes off 3 and the first sound another 2, which
    // makes -12 dB. The second sound lacks the last step and plays at -10.
    EXPECT_EQ(run[0]->volume, -7.0f - 3.0f - 2.0f);
    EXPECT_GE(run[1]->soundIndex, 20);
    EXPECT_LE(run[1]->soundIndex, 28);
    EXPECT_EQ(run[1]->playPosition, 25);
    EXPECT_EQ(run[1]->volume, -10.0f);
}

// The volume of this sound follows the part's turn speed for as long as it plays, so the test
// changes the speed and looks at the same entry again.
TEST_F(VehicleSoundTest, ADetachedPartSoundFollowsThePartWithItsTurnSpeed)
{
    PlaceEventBanks();
    CVehicleEntity* v = Vehicle(400);
    CObjectEntity* part = new CObjectEntity();
    part->SetPosition(CVec3(3.0f, 4.0f, 0.0f));
    part->turnSpeed = CVec3(0.0f, 0.0f, 0.375f);   // level 0.25
    v->soundEmitter.PlayDetachedPartSound(93, part);
    CSoundInstance* s = FindSound(&v->soundEmitter, 19, 12);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->eventId, 93);
    EXPECT_EQ(s->entity, part);
    // One flag ties the position to the part; the other has the emitter asked for new values while
    // the sound plays.
    EXPECT_EQ(s->flags, SOUND_FOLLOWS_ENTITY | SOUND_EMITTER_UPDATES);
    EXPECT_FLOAT_EQ(s->distanceScale, 0.85f);
    // The factor is 10 here and not 20: a level of 0.25 gives about -6 dB, with event 93's -5 dB
    // about -11.
    EXPECT_NEAR(s->volume, 10.0f * std::log10(0.25f) - 5.0f, 1e-4f);
    part->turnSpeed = CVec3(0.0f, 0.0f, 2.0f);
    // No Update of the emitter is called: the volume changes within the sound list's own frame.
    Frame();
    // The level stops at 1, so a faster spin adds nothing and the event's -5 dB remain.
    EXPECT_NEAR(s->volume, -5.0f, 1e-4f);
    part->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    Frame();
    // A level of 0 has no logarithm; it counts as -100 dB, and the sound plays on silently until
    // the part turns again.
    EXPECT_NEAR(s->volume, -105.0f, 1e-4f);
    // No part, or another event: nothing.
    List().StopAll();
    Frame();
    v->soundEmitter.PlayDetachedPartSound(93, nullptr);
    v->soundEmitter.PlayDetachedPartSound(92, part);
    EXPECT_TRUE(SoundsOf(&v->soundEmitter).empty());
    // The entry holds a pointer to the part, which is why all sounds were stopped and a frame run
    // before this.
    delete part;
}

// Two loops tell of a damaged engine: the hiss in slot 9 depends on health alone, the knock in
// slot 10 on low health or the fault flag, and on a running engine.
TEST_F(VehicleSoundTest, EngineDamageLoopsByHealthAndFault)
{
    PlaceEventBanks();
    PlaceBank(5, 143, 40);
    const float base = kEv77 - 1.5f;
    const struct {
        float health;
        bool fault;
        bool slot9, slot10;
    } cases[] = {
        {1000.0f, false, false, false},
        {640.0f, false, true, false},
        {380.0f, false, true, true},
        {900.0f, true, false, true},
    };
    for (const auto& c : cases) {
        CVehicleEntity* v = Vehicle(400);
        CVehicleSoundEmitter& e = v->soundEmitter;
        v->vehicleFlags |= VehicleFlag::engineOn;
        if (c.fault)
            v->vehicleFlags |= 1ull << 30;
        v->health = c.health;
        // Half the top speed, so both formulas below are checked at r = 0.5.
        Drive(v, 0.5f);
        e.Update();
        CSoundInstance* hiss = e.LiveSlot(9);
        CSoundInstance* knock = e.LiveSlot(10);
        EXPECT_EQ(hiss != nullptr, c.slot9) << c.health;
        EXPECT_EQ(knock != nullptr, c.slot10) << c.health;
        if (hiss) {
            EXPECT_EQ(hiss->bankSlot, 5);
            EXPECT_EQ(hiss->soundIndex, 28);
            // 0.5 * 0.2 + 0.9 = 1.0 for the speed, and -3.5 + 1.5 - 24 = -26 dB for the volume.
            EXPECT_FLOAT_EQ(hiss->speed, 0.5f * 0.20000005f + 0.9f);
            EXPECT_FLOAT_EQ(hiss->volume, base + 0.5f * 3.0f - 24.0f);
        }
        if (knock) {
            EXPECT_EQ(knock->bankSlot, 19);
            EXPECT_EQ(knock->soundIndex, 2);
            // A fault slows the knock to 70 %: 1.05 becomes 0.735. It also takes off 6 dB, from
            // -24.5 to -30.5.
            const float k = c.fault ? 0.7f : 1.0f;
            EXPECT_FLOAT_EQ(knock->speed, (0.5f * 0.30000007f + 0.9f) * k);
            EXPECT_FLOAT_EQ(knock->volume, base + 0.5f * 6.0f - 24.0f - (c.fault ? 6.0f : 0.0f));
        }
        // Engine off: the knock stops, the hiss stays.
        v->vehicleFlags &= ~VehicleFlag::engineOn;
        e.Update();
        EXPECT_EQ(e.LiveSlot(10), nullptr);
        EXPECT_EQ(e.LiveSlot(9) != nullptr, c.slot9);
        Destroy(v);
        // The list is emptied between the cases, so the next car's loops find it as the first did.
        List().StopAll();
        Frame();
    }
}

// Uses a real car class, as nitro and the moving part are fields of the car. Its constructor has
// already initialised the emitter.
TEST_F(VehicleSoundTest, NitroAndTheMovingPartMotor)
{
    PlaceEventBanks();
    PlaceBank(5, 143, 90);
    CCarEntity* car = new CCarEntity(406, 1, false);
    // Handed to the fixture, which ends and deletes it like the vehicles made by Vehicle.
    m_vehicles.push_back(car);
    car->handling = &m_handling;
    car->SetStatus(VEHICLE_STATUS_PHYSICS);
    // Assigned and not added to: every other flag is cleared, the handbrake among them.
    car->vehicleFlags = VehicleFlag::engineOn;
    CVehicleSoundEmitter& e = car->soundEmitter;
    ASSERT_TRUE(e.initialised);
    const float base = e.baseVolume;

    // Nitro firing on a traffic car (no pedal): one start sound, the two loops at level 0.
    car->handlingFlags |= 1u << 19;
    // A negative timer means that the nitro is firing; the positive value set further down ends
    // it.
    car->nitroTimer = -1.0f;
    e.Update();
    EXPECT_TRUE(e.nitroActive);
    // Level 0 is an active nitro without any pedal. An inactive one reads -1, so the two can be
    // told apart.
    EXPECT_EQ(e.nitroLevel, 0.0f);
    ASSERT_NE(e.LiveSlot(7), nullptr);
    ASSERT_NE(e.LiveSlot(8), nullptr);
    EXPECT_FLOAT_EQ(e.LiveSlot(7)->volume, base - 6.0f);
    EXPECT_FLOAT_EQ(e.LiveSlot(8)->volume, base - 36.0f);
    EXPECT_FLOAT_EQ(e.LiveSlot(8)->speed, 0.8f);
    // A second frame with the nitro still on must leave the start sound alone; event 102 is
    // counted to prove it.
    e.Update();
    int32_t starts = 0;
    for (CSoundInstance* s : SoundsOf(&e))
        starts += s->eventId == 102;
    EXPECT_EQ(starts, 1);
    car->nitroTimer = 1.0f;
    e.Update();
    EXPECT_FALSE(e.nitroActive);
    EXPECT_EQ(e.nitroLevel, -1.0f);
    EXPECT_EQ(e.LiveSlot(7), nullptr);
    EXPECT_EQ(e.LiveSlot(8), nullptr);

    // The part motor: rising at full speed reaches L = 0 in five frames; falling uses the other column.
    car->prevPartAngle = 100;
    // The difference of the two angles is the part's speed. 30 counts as full speed, so 60 is cut
    // to 1.
    car->partAngle = 160;
    for (int i = 1; i <= 5; ++i) {
        e.Update();
        // The motion moves toward its target by 0.2 a frame: 0.2, 0.4, 0.6, 0.8, 1.0.
        EXPECT_FLOAT_EQ(e.partMotion, std::min(0.2f * static_cast<float>(i), 1.0f));
    }
    ASSERT_NE(e.LiveSlot(11), nullptr);
    EXPECT_EQ(e.LiveSlot(11)->soundIndex, 15);
    EXPECT_FLOAT_EQ(e.LiveSlot(11)->volume, base + 20.0f);
    EXPECT_FLOAT_EQ(e.LiveSlot(11)->speed, 1.1f);
    car->partAngle = 85;   // c = -0.5
    e.Update();
    // The target is now 0.5, but one frame brings the motion only from 1.0 to 0.8.
    EXPECT_FLOAT_EQ(e.partMotion, 0.8f);
    // Falling adds 14 dB where rising adds 20: 20 * log10(0.8) is about -1.9, so the sound stands
    // about 12 dB above the base.
    EXPECT_NEAR(e.LiveSlot(11)->volume, base + 20.0f * std::log10(0.8f) + 14.0f, 1e-4f);
    EXPECT_FLOAT_EQ(e.LiveSlot(11)->speed, 0.9f);
    // Equal angles mean no motion. From 0.8 the value needs four frames to reach 0, and five are
    // run.
    car->partAngle = car->prevPartAngle;
    for (int i = 0; i < 5; ++i)
        e.Update();
    ASSERT_NE(e.LiveSlot(11), nullptr);
    EXPECT_FLOAT_EQ(e.LiveSlot(11)->volume, base - 100.0f + 14.0f) << "a still part's motor idles silently";
}

// The traffic engine, one frame at a time.
class TrafficEngineTest : public VehicleSoundTest {
protected:
    // The car's engine bank is put into the slot that its emitter was given, or the engine would
    // stay silent in each of these tests.
    void SetUp() override
    {
        VehicleSoundTest::SetUp();
        PlaceEventBanks();
        car = Vehicle(400);
        PlaceBank(car->soundEmitter.engineBankSlot, 98, 4);
    }
    // Update decides on the sounds and Frame carries them out; the blends advance once per call.
    void Step()
    {
        car->soundEmitter.Update();
        Frame();
    }
    // Counts the start sound, number 37 of bank slot 19, to show that it is not repeated.
    int32_t Starts() const
    {
        int32_t n = 0;
        for (CSoundInstance* s : SoundsOf(&car->soundEmitter))
            n += s->bankSlot == 19 && s->soundIndex == 37;
        return n;
    }
    // Null when the slot has no live sound. Slot 1 is the driving sound and slot 2 the idle.
    CSoundInstance* Slot(int32_t i) { return car->soundEmitter.LiveSlot(i); }
    CVehicleEntity* car = nullptr;
};

// Walks one car through off, idle, driving, abandoned and off again. Idling and driving overlap in
// speed, and the speed 0.17 is tried from both sides to show that the state does not flicker
// there.
TEST_F(TrafficEngineTest, StartIdleAndHysteresis)
{
    CVehicleSoundEmitter& e = car->soundEmitter;
    const float base = kEv77 - 1.5f;
    // With the engine off the emitter stays in state 0 however many frames pass.
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(e.engineState, 0);
    EXPECT_TRUE(SoundsOf(&e).empty());

    // Engine on: one start sound and the idle at r = 0.
    car->vehicleFlags |= VehicleFlag::engineOn;
    Step();
    Step();
    EXPECT_EQ(e.engineState, 1);
    EXPECT_EQ(Starts(), 1);
    ASSERT_NE(Slot(2), nullptr);
    EXPECT_EQ(Slot(2)->soundIndex, 1);
    EXPECT_EQ(Slot(2)->bankSlot, e.engineBankSlot);
    EXPECT_FLOAT_EQ(Slot(2)->speed, 0.85f);
    EXPECT_FLOAT_EQ(Slot(2)->distanceScale, 2.0f);
    EXPECT_EQ(Slot(1), nullptr);

    // r = 0.17 does not move an idling car out of state 1.
    Drive(car, 0.17f);
    // Twelve frames let the smoothed speed and volume settle before they are compared.
    for (int i = 0; i < 12; ++i)
        Step();
    EXPECT_EQ(e.engineState, 1);
    EXPECT_EQ(Starts(), 1) << "the start sound plays once";
    // The idle's own ratio is 0.17 / 0.2 = 0.85, so the speed is 0.85 + 0.35 * 0.85 = 1.1475.
    EXPECT_FLOAT_EQ(Slot(2)->speed, 0.85f + 0.35f * 0.85f);
    // -3.5 + 2.55 - 3 = -3.95 dB.
    EXPECT_FLOAT_EQ(Slot(2)->volume, base + 3.0f * 0.85f - 3.0f);

    // Pulling away: state 2 at once, the driving sound from -100 dB; 20 frames of crossfade.
    Drive(car, 0.6f);
    Step();
    // The state changes in the first frame; only the volumes take time to follow.
    EXPECT_EQ(e.engineState, 2);
    ASSERT_NE(Slot(1), nullptr);
    EXPECT_LT(Slot(1)->volume, -90.0f);
    EXPECT_EQ(e.trafficBlendA, 0.0f);
    float topSpeed = 0.0f;
    bool marked = false;
    // The driving ratio starts at 0.15: (0.6 - 0.15) / 0.85 is about 0.529, which gives a speed of
    // about 1.218.
    const float drive = 0.9f + 0.6f * (0.45f / 0.85f);
    for (int i = 1; i <= 20; ++i) {
        // The emitter sets bit 29 and does not clear it, so it is cleared before each frame to see
        // in which frames it is set.
        car->vehicleFlags &= ~(1ull << 29);
        Step();
        const bool mark = (car->vehicleFlags & (1ull << 29)) != 0;
        // The mark is expected only while the blend is near 0.7, and in no other frame of the
        // crossfade.
        EXPECT_EQ(mark, e.trafficBlendB > 0.65f && e.trafficBlendB < 0.75f) << i;
        marked |= mark;
        // The highest speed is collected because the bump lasts just part of the fade; at the end
        // the speed is back at its plain value.
        if (CSoundInstance* d = Slot(1))
            topSpeed = std::max(topSpeed, d->speed);
        // The idle has to be heard for the first 19 frames and to be gone after the 20th.
        if (i < 20) {
            EXPECT_NE(Slot(2), nullptr) << i;
        }
    }
    EXPECT_TRUE(marked);
    EXPECT_NEAR(topSpeed, drive * 1.2f, 1e-4f) << "the pitch bump peaks at blend 0.7";
    EXPECT_EQ(Slot(2), nullptr) << "the idle has faded out";
    EXPECT_FLOAT_EQ(Slot(1)->speed, drive);
    // -3.5 + 4.5 * 0.529 - 4.5 is about -5.6 dB.
    EXPECT_FLOAT_EQ(Slot(1)->volume, base + 4.5f * (0.45f / 0.85f) - 4.5f);

    // r = 0.17 keeps a driving car in state 2.
    Drive(car, 0.17f);
    Step();
    // The same speed left the idling car in state 1. Which state applies between the two limits
    // depends on where the car comes from.
    EXPECT_EQ(e.engineState, 2);

    // Losing the driver: r = 0, back to the idle (its fade starts at -50 dB).
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    // The car still rolls at 0.17, but without a driver the ratio counts as 0, so the idle returns
    // at its lowest pitch.
    Step();
    EXPECT_EQ(e.engineState, 1);
    ASSERT_NE(Slot(2), nullptr);
    // -3.5 - 50 - 3 = -56.5 dB, from where the fade climbs back to -6.5 dB.
    EXPECT_FLOAT_EQ(Slot(2)->volume, base - 50.0f - 3.0f);
    EXPECT_FLOAT_EQ(Slot(2)->speed, 0.85f);
    for (int i = 0; i < 12; ++i)
        Step();
    EXPECT_EQ(Slot(1), nullptr);
    EXPECT_FLOAT_EQ(Slot(2)->volume, base - 3.0f);

    // Engine off: both stop.
    car->vehicleFlags &= ~VehicleFlag::engineOn;
    Step();
    EXPECT_EQ(e.engineState, 0);
    EXPECT_EQ(Slot(1), nullptr);
    EXPECT_EQ(Slot(2), nullptr);
}

// Three special cases of the traffic idle: a fault together with a towed trailer, a top speed that
// cannot be divided by, and a model with an idle of its own.
TEST_F(TrafficEngineTest, FaultTowingAndAZeroTopSpeed)
{
    CVehicleSoundEmitter& e = car->soundEmitter;
    const float base = kEv77 - 1.5f;
    car->vehicleFlags |= VehicleFlag::engineOn | (1ull << 30);
    CVehicleEntity* trailer = Vehicle(594);
    car->towed = trailer;
    Step();
    ASSERT_NE(Slot(2), nullptr);
    // The fault slows the idle to 70 %: 0.85 * 0.7 = 0.595.
    EXPECT_FLOAT_EQ(Slot(2)->speed, 0.85f * 0.7f);
    // The fault takes off 6 dB and the trailer adds 6, so the volume is that of a healthy car
    // without a trailer.
    EXPECT_FLOAT_EQ(Slot(2)->volume, base - 3.0f - 6.0f + 6.0f);
    car->towed = nullptr;

    // A transmission without a top speed counts as r = 0.
    m_handling.transmission.topSpeed = 0.0f;
    Drive(car, 0.5f);
    for (int i = 0; i < 3; ++i)
        Step();
    // The car moves, so a plain division by the top speed would give infinity; the state must stay
    // at idle and the volume finite.
    EXPECT_EQ(e.engineState, 1);
    EXPECT_TRUE(std::isfinite(Slot(2)->volume));
    EXPECT_FLOAT_EQ(Slot(2)->speed, 0.85f * 0.7f);

    // Model 457's idle: speed 1.0 and -33 dB.
    CVehicleEntity* cart = Vehicle(457);
    // Model 457 is of the special type, which has its own engine code. Changing the copied type
    // sends it through the traffic engine tested here.
    cart->soundEmitter.settings.audioType = AUDIO_CAR;
    PlaceBank(cart->soundEmitter.engineBankSlot, cart->soundEmitter.engineBank, 4);
    cart->vehicleFlags |= VehicleFlag::engineOn;
    cart->soundEmitter.Update();
    CSoundInstance* idle = cart->soundEmitter.LiveSlot(2);
    ASSERT_NE(idle, nullptr);
    EXPECT_FLOAT_EQ(idle->speed, 1.0f);
    EXPECT_FLOAT_EQ(idle->volume, cart->soundEmitter.baseVolume - 33.0f);
}


// The engine of the player's car, one frame at a time, with the pedals on a fake input device.
class PlayerEngineTest : public VehicleSoundTest {
protected:
    // The fake pad replaces the real input devices, so the pedals are exactly what a test sets.
    void SetUp() override
    {
        VehicleSoundTest::SetUp();
        CInputDevices::Shutdown();
        pad = new testkit::FakeInputDevice(1);
        // The handler table holds the device from here on. The fixture keeps its own pointer only
        // to set the pedals, and TearDown ends it with Shutdown.
        CInputDevices::handler[0] = pad;
        PlaceEventBanks();
        m_handling.transmission.gearCount = 5;
        m_handling.transmission.topSpeed = 1.0f;
        m_handling.transmission.reverseTopSpeed = -0.2f;
        // Setup comes last, after the gear count and both top speeds are filled in, so that it
        // works on the final values.
        m_handling.transmission.Setup();
        player = Ped(0);
        CPlayerRecord::ms_players[0].ped = player;
    }
    // The player is taken out of every vehicle before it is deleted, because the vehicles
    // themselves go only in the base TearDown.
    void TearDown() override
    {
        for (CVehicleEntity* v : m_vehicles)
            v->SetDriver(nullptr);
        delete player;
        CInputDevices::Shutdown();
        VehicleSoundTest::TearDown();
    }
    // A car of the model with the player at the wheel, its engine on and both banks in place.
    CVehicleEntity* PlayerCar(int32_t model = 400)
    {
        CVehicleEntity* v = Vehicle(model);
        // The player's engine plays from two banks: the engine bank in the slot given to the
        // emitter and the extra bank in slot 40.
        PlaceBank(v->soundEmitter.engineBankSlot, v->soundEmitter.engineBank, 4);
        PlaceBank(40, v->soundEmitter.extraBank, 4, ~1ull);   // the pulling sound (0) plays once
        v->vehicleFlags |= VehicleFlag::engineOn;
        v->SetDriver(player);
        return v;
    }
    // Both pedals are released first, so a call describes the full state: Pedals(0.0f) lets go of
    // everything pressed before.
    void Pedals(float accelerate, float brake = 0.0f)
    {
        pad->down.erase(MAPPING_ACCELERATE);
        pad->down.erase(MAPPING_BRAKE);
        if (accelerate > 0.0f)
            pad->down[MAPPING_ACCELERATE] = accelerate;
        if (brake > 0.0f)
            pad->down[MAPPING_BRAKE] = brake;
    }
    // Runs whole frames for one vehicle; the others stand still in the meantime.
    void Step(CVehicleEntity* v, int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i) {
            v->soundEmitter.Update();
            Frame();
        }
    }

    testkit::FakeInputDevice* pad = nullptr;
    CPedEntity* player = nullptr;
};

// One drive from start to finish: pulling in state 3 through the gears, steady full throttle in
// state 5, release in state 6, and the hand-over to the traffic engine when the player leaves.
TEST_F(PlayerEngineTest, FullThrottleClimbsThroughTheGearsThenRisesAndReleaseIdles)
{
    CVehicleEntity* v = PlayerCar();
    CVehicleSoundEmitter& e = v->soundEmitter;
    v->gear = 5;
    Drive(v, 0.2f);
    Pedals(1.0f);
    Step(v);
    EXPECT_TRUE(e.playerDriving);
    EXPECT_EQ(e.engineState, 3);
    // The gear of the sound is the emitter's own: the vehicle is in gear 5 while the sound starts
    // at 0.
    EXPECT_EQ(e.gear, 0);
    ASSERT_NE(e.LiveSlot(4), nullptr);
    EXPECT_EQ(e.LiveSlot(4)->bankSlot, 40);
    EXPECT_EQ(e.LiveSlot(4)->flags, SOUND_EMITTER_UPDATES | SOUND_START_PERCENT);
    EXPECT_FLOAT_EQ(e.LiveSlot(4)->speed, 1.4f);
    // Event 77's volume serves directly here, without the 1.5 dB that the car's base volume takes
    // off: -2 - 2 = -4 dB.
    EXPECT_FLOAT_EQ(e.LiveSlot(4)->volume, kEv77 - 2.0f);

    // Each time the pulling sound nears its end the model takes the next gear; from the top gear it rises.
    static constexpr float kOffsets[] = {0.4f, 0.22f, 0.13f, 0.075f, 0.0f};
    std::vector<int32_t> gears{0};
    int32_t frames = 0;
    // Runs until the emitter leaves the pulling state by itself; 2000 frames guard against a hang.
    while (e.engineState == 3 && frames++ < 2000) {
        v->vehicleFlags &= ~(1ull << 29);
        Step(v);
        // Only the frame in which the gear changes is examined; in the frames after it the pitch
        // has moved on.
        if (e.engineState == 3 && e.gear != gears.back()) {
            gears.push_back(e.gear);
            EXPECT_TRUE(v->vehicleFlags & (1ull << 29)) << "the gear-change mark";
            ASSERT_NE(e.LiveSlot(4), nullptr);
            EXPECT_FLOAT_EQ(e.LiveSlot(4)->speed, 1.0f + kOffsets[e.gear]);
            // In gear 2, for example, the speed is 1.13 and the volume -2 + 0.8 - 2 = -3.2 dB.
            EXPECT_FLOAT_EQ(e.LiveSlot(4)->volume, kEv77 + 0.4f * e.gear - 2.0f);
        }
    }
    EXPECT_EQ(gears, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(e.engineState, 5);
    // One past the last index of the offsets: the pulling gears are used up.
    EXPECT_EQ(e.gear, 5);
    EXPECT_EQ(e.LiveSlot(4), nullptr);
    ASSERT_NE(e.LiveSlot(3), nullptr);
    EXPECT_EQ(e.LiveSlot(3)->soundIndex, 1);
    Step(v, 10);
    EXPECT_EQ(e.engineState, 5);
    // The counter starts at 0 on entering state 5 and grows by one a frame. The volume rises with
    // it by about 0.0133 dB, which makes about 0.13 dB after ten frames.
    EXPECT_FLOAT_EQ(e.revCounter, 10.0f);
    EXPECT_FLOAT_EQ(e.LiveSlot(3)->volume, kEv77 + 10.0f * 0.013333334f);

    // Releasing the pedal: state 6 with the cruise and idle sounds at the idle volume.
    Pedals(0.0f);
    Step(v);
    EXPECT_EQ(e.engineState, 6);
    EXPECT_EQ(e.LiveSlot(3), nullptr);
    ASSERT_NE(e.LiveSlot(5), nullptr);
    ASSERT_NE(e.LiveSlot(2), nullptr);
    // At r = 0.2: -2 + 0.3 - 3 = -4.7 dB.
    const float idle = kEv77 + 0.2f * 1.5f - 3.0f;
    EXPECT_FLOAT_EQ(e.LiveSlot(5)->volume, idle);
    EXPECT_FLOAT_EQ(e.LiveSlot(2)->volume, idle);
    // The two sounds of this state come from different banks, the cruise sound from the extra bank
    // and the idle from the engine bank.
    EXPECT_EQ(e.LiveSlot(5)->bankSlot, 40);
    EXPECT_EQ(e.LiveSlot(2)->bankSlot, e.engineBankSlot);
    EXPECT_FLOAT_EQ(e.LiveSlot(5)->speed, 0.2f * 0.5f + 0.75f);

    // The player gets out at a crawl: the idle goes on as the traffic model's.
    Drive(v, 0.1f);
    // At a speed of 0.1 the traffic model idles too, so slot 2 can go on while the cruise sound,
    // which only the player's engine has, must end.
    v->SetDriver(nullptr);
    Step(v);
    EXPECT_FALSE(e.playerDriving);
    EXPECT_EQ(e.engineState, 1);
    EXPECT_NE(e.LiveSlot(2), nullptr);
    EXPECT_EQ(e.LiveSlot(5), nullptr);
}

// A moderate slip of the driven wheels raises the pitch; beyond a limit the engine no longer pulls
// at all.
TEST_F(PlayerEngineTest, TheDriveWheelSlipRaisesThePullAndBeyondFiveLeavesIt)
{
    CVehicleEntity* v = PlayerCar();
    CVehicleSoundEmitter& e = v->soundEmitter;
    v->gear = 5;
    Drive(v, 0.2f);
    Pedals(1.0f);
    v->driveWheelSlip = 2.0f;
    Step(v);
    ASSERT_EQ(e.engineState, 3);
    ASSERT_NE(e.LiveSlot(4), nullptr);
    // 2 / 5 * 0.25 = 0.1, so the speed rises from 1.4 to 1.5.
    EXPECT_NEAR(e.LiveSlot(4)->speed, 1.4f + 2.0f / 5.0f * 0.25f, 1e-5f);
    v->driveWheelSlip = 5.5f;
    Step(v);
    EXPECT_NE(e.engineState, 3) << "the driven wheels spin too fast to pull";
}

// Each case first brings the engine into the pulling state and then changes one thing, so the new
// state is due to that change.
TEST_F(PlayerEngineTest, BrakesAndHandbrakeLeaveThePullingSound)
{
    const struct {
        const char* what;
        float accelerate, brake;
        bool handbrake;
        // The state expected after one frame; the slot after it names the sound that must then be
        // playing.
        uint8_t state;
        int32_t slot;
    } cases[] = {
        {"braking at full throttle revs freely", 1.0f, 1.0f, false, 4, 1},
        {"the handbrake at full throttle revs freely", 1.0f, 0.0f, true, 4, 1},
        {"the handbrake at part throttle idles", 0.4f, 0.0f, true, 6, 2},
    };
    for (const auto& c : cases) {
        CVehicleEntity* v = PlayerCar();
        CVehicleSoundEmitter& e = v->soundEmitter;
        Drive(v, 0.2f);
        Pedals(1.0f);
        Step(v, 3);
        // Without this check a case could pass although the car had not been pulling in the first
        // place.
        ASSERT_EQ(e.engineState, 3) << c.what;
        Pedals(c.accelerate, c.brake);
        if (c.handbrake)
            v->vehicleFlags |= VehicleFlag::handbrake;
        Step(v);
        EXPECT_EQ(e.engineState, c.state) << c.what;
        EXPECT_EQ(e.LiveSlot(4), nullptr) << c.what;
        EXPECT_NE(e.LiveSlot(c.slot), nullptr) << c.what;
        // The car is destroyed here and not in TearDown, so the player has to be taken out here as
        // well.
        v->SetDriver(nullptr);
        Destroy(v);
        List().StopAll();
        Frame();
    }
}

// Models without gear changes hold the pulling sound at speed 1. The second half covers the memory
// of that sound: where it was stopped decides where it starts again, unless too much time has
// passed.
TEST_F(PlayerEngineTest, FixedGearModelsPullAtOnePitchAndTheRevSoundRestartsWhereItStopped)
{
    CVehicleEntity* v = PlayerCar(485);
    CVehicleSoundEmitter& e = v->soundEmitter;
    ASSERT_TRUE(e.noGearChanges);
    Drive(v, 0.2f);
    Pedals(1.0f);
    Step(v, 3);
    ASSERT_EQ(e.engineState, 3);
    EXPECT_FLOAT_EQ(e.LiveSlot(4)->speed, 1.0f);
    EXPECT_FLOAT_EQ(e.LiveSlot(4)->volume, kEv77 - 2.0f + e.settings.engineVolumeOffset);

    // The start position of a restarted pulling sound, from how much had played and how long ago.
    const struct {
        // The start fits percent * (1 - elapsed / 1000), at most 80 and 0 from one second on: 60 %
        // after 500 ms gives 30, 90 % at once gives 80, 50 % after 900 ms gives 5.
        int32_t elapsed, percentAtStop;
        int16_t start, counter;
    } restarts[] = {{500, 60, 30, 11}, {0, 90, 80, 11}, {900, 50, 5, 0}, {1500, 60, 0, 0}};
    for (const auto& r : restarts) {
        // With false the stop records nothing, so the time and percentage written by hand on the
        // next lines stay as they are.
        e.StopSlot(4, false);
        e.revStopTime = static_cast<int32_t>(CFrameClock::gameTimeMs) - r.elapsed;
        e.revPercentAtStop = static_cast<int16_t>(r.percentAtStop);
        e.SetEngineSound(4, 1.0f, 0.0f);
        ASSERT_NE(e.LiveSlot(4), nullptr);
        EXPECT_EQ(e.LiveSlot(4)->playPosition, r.start) << r.elapsed << " " << r.percentAtStop;
        EXPECT_EQ(e.revRestartCounter, r.counter) << r.elapsed << " " << r.percentAtStop;
    }
    // A stop records how far the sound had played.
    e.revPlayPosition = 600;
    // A position of 600 in a sound of length 1000 makes the 60 % expected below.
    e.LiveSlot(4)->length = 1000;
    // With true the stop stores percentage, position and time, the values from which
    // SetEngineSound works out the next start.
    e.StopSlot(4, true);
    EXPECT_EQ(e.revPercentAtStop, 60);
    EXPECT_EQ(e.revPositionAtStop, 600);
    EXPECT_EQ(e.revStopTime, static_cast<int32_t>(CFrameClock::gameTimeMs));
}

// Restarting the idle loop (kind 5) stops the one playing first: no loop is left running without its slot.
TEST_F(PlayerEngineTest, RestartingTheIdleLoopLeavesOneLoopPlaying)
{
    CVehicleEntity* v = PlayerCar();
    CVehicleSoundEmitter& e = v->soundEmitter;
    // Counts in the sound list and not in the slots, because a loop that had lost its slot could
    // be found only there. A sound that was asked to stop stays active until the next frame, so it
    // is left out.
    auto liveLoops = [&] {
        int32_t n = 0;
        for (const CSoundInstance& s : List().entries)
            n += s.active && !s.stopRequested && s.emitter == &e && s.bankSlot == 40 && s.soundIndex == 2;
        return n;
    };
    e.SetEngineSound(5, 1.0f, 0.0f);
    CSoundInstance* first = e.LiveSlot(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(liveLoops(), 1);
    e.SetEngineSound(5, 1.2f, 0.0f);
    ASSERT_NE(e.LiveSlot(5), nullptr);
    // The new speed shows that the slot holds the second loop and not the first.
    EXPECT_FLOAT_EQ(e.LiveSlot(5)->speed, 1.2f);
    EXPECT_EQ(liveLoops(), 1);
    List().StopAll();
}

// The gas pedal is set on the vehicle itself here, without the pad, because the smoothing and the
// whine read that field.
TEST_F(PlayerEngineTest, ReverseWhineAndThrottleSmoothing)
{
    CVehicleEntity* v = PlayerCar();
    CVehicleSoundEmitter& e = v->soundEmitter;
    // The smoothed throttle follows the pedal by +0.09 and -0.07 per frame.
    v->gasPedal = 1.0f;
    Step(v, 2);
    // Two frames of 0.09 make 0.18; one frame of release takes off 0.07 and leaves 0.11.
    EXPECT_FLOAT_EQ(v->smoothedThrottle, 0.18f);
    v->gasPedal = 0.0f;
    Step(v);
    EXPECT_FLOAT_EQ(v->smoothedThrottle, 0.11f);

    // Backing up at half the reverse top speed whines with sound 19; gear 0 without reverse pedal uses 20.
    v->gasPedal = -0.5f;
    // The reverse top speed is -0.2, so -0.1 is a ratio of 0.5.
    Drive(v, -0.1f);
    Step(v);
    ASSERT_NE(e.reverseSound, nullptr);
    EXPECT_EQ(e.reverseSound->soundIndex, 19);
    EXPECT_EQ(e.reverseSound->bankSlot, 19);
    EXPECT_FLOAT_EQ(e.reverseSound->speed, 0.5f * 0.2f + 0.75f);
    // 0.5 is about -6 dB: -2 - 6 - 6 makes about -14 dB.
    EXPECT_NEAR(e.reverseSound->volume, kEv77 + 20.0f * std::log10(0.5f) - 6.0f, 1e-4f);
    v->gasPedal = 0.0f;
    // The car still rolls backward; the released pedal in gear 0 is what swaps the sound from 19
    // to 20.
    v->gear = 0;
    Step(v);
    ASSERT_NE(e.reverseSound, nullptr);
    EXPECT_EQ(e.reverseSound->soundIndex, 20);
    v->gear = 1;
    Step(v);
    // A forward gear ends the whine although the car has not changed its speed.
    EXPECT_EQ(e.reverseSound, nullptr);
    EXPECT_EQ(e.reverseId, -1);
}


// The horn, alarm and siren of a vehicle, one frame at a time; the vehicle's own steps that count the horn timer
// down are played by the test.
class HornAndSirenTest : public VehicleSoundTest {
protected:
    // Loads volumes for the horn, bell and siren: event 95 is expected for horns at -4 dB, 96 for
    // bells at -6 and 97 for sirens at -1.
    void SetUp() override
    {
        VehicleSoundTest::SetUp();
        LoadEventVolumes({{77, -2}, {95, -4}, {96, -6}, {97, -1}});
        // Bank slot 17 holds horns and sirens alike: the bell is sound 0 and the two siren tones
        // are 10 and 11.
        PlaceBank(17, 74, 12);
        PlaceBank(19, 138, 50);
    }
    void Step(CVehicleEntity* v)
    {
        v->soundEmitter.Update();
        Frame();
    }
};

// While the siren runs the horn button does not sound the horn but changes the tone. Of the two
// siren pointers only one may hold a sound at a time.
TEST_F(HornAndSirenTest, TheHornSwapsTheSirenToneAndModel423KeepsItsOwn)
{
    CVehicleEntity* v = Vehicle(407);
    CVehicleSoundEmitter& e = v->soundEmitter;
    ASSERT_TRUE(e.hasSiren);
    v->vehicleFlags |= VehicleFlag::sirenOn;
    Step(v);
    CSoundInstance* main = e.sirenSound;
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->bankSlot, 17);
    EXPECT_EQ(main->soundIndex, 10);
    EXPECT_EQ(main->volume, -1.0f);
    EXPECT_FLOAT_EQ(main->distanceScale, 3.0f);
    EXPECT_FLOAT_EQ(main->dopplerScale, 0.25f);
    Step(v);
    // The same entry and not merely the same sound: a restart in each frame would be heard as
    // stutter.
    EXPECT_EQ(e.sirenSound, main) << "the main tone keeps playing";

    // Horn pressed: the second tone instead; released: the main tone afresh.
    v->hornLevel = 1;
    Step(v);
    EXPECT_EQ(e.sirenSound, nullptr);
    ASSERT_NE(e.sirenHornSound, nullptr);
    EXPECT_EQ(e.sirenHornSound->soundIndex, 11);
    EXPECT_EQ(e.hornSoundPtr, nullptr) << "no horn with the siren";
    // The old tone must be gone from the list too; a cleared pointer alone could leave it playing
    // beside the new one.
    EXPECT_EQ(FindSound(&e, 17, 10), nullptr);
    v->hornLevel = 0;
    Step(v);
    EXPECT_EQ(e.sirenHornSound, nullptr);
    EXPECT_EQ(FindSound(&e, 17, 11), nullptr);
    ASSERT_NE(e.sirenSound, nullptr);
    EXPECT_EQ(e.sirenSound->soundIndex, 10);
    // After two swaps there is still a single sound, so none was left behind.
    EXPECT_EQ(SoundsOf(&e).size(), 1u);

    // Siren off: silence.
    v->vehicleFlags &= ~VehicleFlag::sirenOn;
    Step(v);
    EXPECT_TRUE(SoundsOf(&e).empty());

    // Model 423: bank 79's sound 3 in bank slot 40, never the second tone.
    PlaceBank(40, 79, 4);
    CVehicleEntity* van = Vehicle(423);
    van->vehicleFlags |= VehicleFlag::sirenOn;
    Step(van);
    ASSERT_NE(van->soundEmitter.sirenSound, nullptr);
    EXPECT_EQ(van->soundEmitter.sirenSound->bankSlot, 40);
    EXPECT_EQ(van->soundEmitter.sirenSound->soundIndex, 3);
    // Kept to show that pressing the horn for two frames neither replaces nor restarts this
    // model's tone.
    CSoundInstance* tone = van->soundEmitter.sirenSound;
    van->hornLevel = 1;
    Step(van);
    Step(van);
    EXPECT_EQ(van->soundEmitter.sirenSound, tone);
    EXPECT_EQ(van->soundEmitter.sirenHornSound, nullptr);
}

// A bell rings out by itself: holding the button does not repeat it, letting go does not cut it
// off, and a new press starts again at full volume.
TEST_F(HornAndSirenTest, ABellRingsOncePerPressAndFades)
{
    CVehicleEntity* bike = Vehicle(481);
    CVehicleSoundEmitter& e = bike->soundEmitter;
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    for (int press = 0; press < 2; ++press) {
        bike->hornLevel = 1;
        Step(bike);
        CSoundInstance* bell = e.hornSoundPtr;
        ASSERT_NE(bell, nullptr) << press;
        EXPECT_EQ(bell->soundIndex, 0);
        EXPECT_EQ(bell->volume, -6.0f);
        for (int i = 1; i <= 4; ++i) {
            Step(bike);
            EXPECT_EQ(e.hornSoundPtr, bell) << "one ring per press";
            // 1.5 dB are lost each frame: after four frames the bell stands at -12 dB, and the
            // frame after the release brings -13.5.
            EXPECT_FLOAT_EQ(bell->volume, -6.0f - 1.5f * static_cast<float>(i));
        }
        int32_t bells = 0;
        for (CSoundInstance* s : SoundsOf(&e))
            bells += s->soundIndex == 0 && s->bankSlot == 17;
        EXPECT_EQ(bells, 1);
        bike->hornLevel = 0;
        Step(bike);
        EXPECT_FLOAT_EQ(bell->volume, -6.0f - 7.5f) << "the ring fades on after the release";
    }
    // A ring fades out to -100 dB and stops.
    for (int i = 0; i < 70; ++i)
        Step(bike);
    // From -13.5 to -100 dB takes 58 frames at 1.5 dB, so the 70 frames run are enough.
    EXPECT_EQ(e.hornSoundPtr, nullptr);
    EXPECT_EQ(e.hornVolume, -100.0f);
}

// Measures the alarm by ear: each change between sound and silence is recorded with the game time
// that passed since the last one.
TEST_F(HornAndSirenTest, AnAlarmHootsInHalvesOf750MsUntilWrecked)
{
    CVehicleEntity* v = Vehicle(400);
    CVehicleSoundEmitter& e = v->soundEmitter;
    // The test does not count the timer down, so the alarm stays on for the whole measurement.
    v->hornTimer = 500;
    std::vector<int32_t> runs;   // lengths of the on and off phases, in ms
    bool on = false;
    int32_t since = static_cast<int32_t>(CFrameClock::gameTimeMs);
    for (int i = 0; i < 150; ++i) {
        Step(v);
        const bool now = e.hornSoundPtr != nullptr;
        if (now != on) {
            runs.push_back(static_cast<int32_t>(CFrameClock::gameTimeMs) - since);
            since = static_cast<int32_t>(CFrameClock::gameTimeMs);
            on = now;
            if (now) {
                EXPECT_EQ(e.hornSoundPtr->soundIndex, e.settings.hornSound);
                EXPECT_FLOAT_EQ(e.hornSoundPtr->speed, e.settings.hornSpeed);
                EXPECT_EQ(e.hornSoundPtr->volume, -4.0f + e.settings.engineVolumeOffset);
            }
        }
    }
    ASSERT_GE(runs.size(), 6u);
    // The first run is skipped, as it began at an arbitrary point of the cycle. The others are
    // half of 750 ms, with 20 ms allowed because changes show only at whole frames.
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_NEAR(runs[i], 375, 20) << i;
    v->SetStatus(VEHICLE_STATUS_WRECKED);
    for (int i = 0; i < 60; ++i) {
        Step(v);
        // The timer still stands at 500, so only the wrecked status can keep the horn silent.
        ASSERT_EQ(e.hornSoundPtr, nullptr) << i;
    }
    EXPECT_TRUE(SoundsOf(&e).empty());
}

// Records the frames in which the horn sounds as runs and compares them with the pattern whose
// number the vehicle holds after the honk.
TEST_F(HornAndSirenTest, ATrafficHornFollowsAPatternChosenAtTheTimersTop)
{
    // Each pair is the first and the last sounding frame, both included, counted from the start of
    // the honk. {2, 4} is heard in frames 2, 3 and 4.
    static const std::vector<std::pair<int, int>> kPatterns[8] = {
        {{23, 36}},
        {{2, 4}, {9, 12}, {17, 20}, {31, 41}},
        {{2, 11}, {16, 20}, {25, 41}},
        {{2, 6}, {11, 14}, {19, 27}, {37, 41}},
        {{2, 5}, {10, 14}},
        {{10, 11}, {16, 17}, {22, 24}, {29, 32}},
        {{2, 5}, {10, 14}, {19, 21}, {26, 28}, {34, 41}},
        {{2, 5}, {10, 14}, {19, 24}, {38, 41}},
    };
    CVehicleEntity* v = Vehicle(400);
    CVehicleSoundEmitter& e = v->soundEmitter;
    std::set<int> chosen;
    for (int honk = 0; honk < 12; ++honk) {
        // One above the limit: the first step must cut it to 44, the value at which a new pattern
        // is drawn.
        v->hornLevel = 45;
        std::vector<std::pair<int, int>> heard;
        for (int frame = 0; v->hornLevel > 0; ++frame) {
            Step(v);
            if (frame == 0) {
                EXPECT_EQ(v->hornLevel, 44) << "capped at 44";
            }
            const bool on = e.hornSoundPtr != nullptr;
            // A frame that directly follows the last run extends it; any gap opens a new run.
            if (on && (heard.empty() || heard.back().second != frame - 1))
                heard.push_back({frame, frame});
            else if (on)
                heard.back().second = frame;
            // Plays the vehicle's part in the countdown. With the cap at 44 the loop covers frames
            // 0 to 43.
            --v->hornLevel;
        }
        Step(v);
        EXPECT_EQ(e.hornSoundPtr, nullptr);
        // A fatal check, since the pattern indexes the table on the next line.
        ASSERT_LT(v->hornPattern, 8);
        EXPECT_EQ(heard, kPatterns[v->hornPattern]) << honk;
        chosen.insert(v->hornPattern);
    }
    EXPECT_GT(chosen.size(), 2u) << "a pattern is drawn anew for each honk";
}

} // namespace

// Aircraft with the event bank, the camera as the listener on the y axis (the aircraft sits at the origin, its
// nose toward +y) and the player's pad.
class AircraftSoundTest : public PlayerEngineTest {
protected:
    void SetUp() override
    {
        PlayerEngineTest::SetUp();
        // The camera is shared by the whole process, so it is saved here and put back in TearDown.
        m_savedCamera = CGameCamera::cameraMatrix;
        ListenerAt(-20.0f);
    }
    void TearDown() override
    {
        CGameCamera::cameraMatrix = m_savedCamera;
        PlayerEngineTest::TearDown();
    }
    // The listener on the y axis, looking at the origin.
    static void ListenerAt(float y)
    {
        CPlacementMatrix& c = CGameCamera::cameraMatrix;
        // The camera is turned toward the origin from either side. The right axis flips together
        // with the forward one, which keeps right x forward = up.
        const float s = y < 0.0f ? 1.0f : -1.0f;
        c.right = CVec3(s, 0.0f, 0.0f);
        c.forward = CVec3(0.0f, s, 0.0f);
        c.up = CVec3(0.0f, 0.0f, 1.0f);
        c.position = CVec3(0.0f, y, 0.0f);
    }
    // Prepares an aircraft made by its own class, whose constructor has set up the emitter. From
    // here on m_vehicles owns it.
    template <class T>
    T* Aircraft(T* v, int32_t status)
    {
        m_vehicles.push_back(v);
        v->handling = &m_handling;
        v->SetStatus(status);
        v->vehicleFlags |= VehicleFlag::engineOn;
        // Full health keeps misfires out of tests that are not about damage.
        v->health = 1000.0f;
        // Slot 40 holds one bank at a time, so an aircraft with another extra bank replaces the
        // one loaded before.
        if (v->soundEmitter.extraBank != -1)
            PlaceBank(40, v->soundEmitter.extraBank, 30);
        return v;
    }
    // Turns a level into dB: 0.5 is about -6 and 0.33 about -9.6. The level must be above 0.
    static float Db(float x) { return 20.0f * std::log10(x); }
    static void ExpectLayer(CVehicleSoundEmitter& e, int32_t slot, int16_t bankSlot, int16_t sound, float volume,
                            float speed)
    {
        // A failed assertion leaves only this helper, not the test that called it; the slot number
        // in the message tells which layer it was.
        CSoundInstance* s = e.LiveSlot(slot);
        ASSERT_NE(s, nullptr) << "slot " << slot;
        EXPECT_EQ(s->bankSlot, bankSlot) << "slot " << slot;
        EXPECT_EQ(s->soundIndex, sound) << "slot " << slot;
        EXPECT_NEAR(s->volume, volume, 1e-3f) << "slot " << slot;
        EXPECT_NEAR(s->speed, speed, 1e-5f) << "slot " << slot;
    }
    // Counts the slots with a live sound over all of the emitter's slots, so an unexpected layer
    // is noticed as well.
    static int32_t LiveSlots(CVehicleSoundEmitter& e)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < CVehicleSoundEmitter::kSlots; ++i)
            n += e.LiveSlot(i) != nullptr;
        return n;
    }

    CPlacementMatrix m_savedCamera;
};

// Four layers make up the helicopter: front in slot 2, rear in slot 4, rotor in slot 3 and the
// distant one in slot 1. The listener's place shifts their volumes and the rotor speed sets their
// pitch.
TEST_F(AircraftSoundTest, HelicopterLayersFollowTheListenerTheRotorAndTheSilencing)
{
    CCarEntity* heli = Aircraft(new CCarEntity(417, 1, false), VEHICLE_STATUS_TRAFFIC);
    CVehicleSoundEmitter& e = heli->soundEmitter;
    ASSERT_EQ(e.settings.audioType, AUDIO_HELI);

    // Full rotor speed, the listener behind the tail: the rear layer (slot 4) is the louder one.
    heli->rotorSpeed = 0.22f;
    Step(heli);
    // The front layer has a level of 0.33 heard from behind: about -9.6 + 8 = -1.6 dB, against 8
    // dB for the rear one.
    ExpectLayer(e, 2, 40, 0, Db(0.33f) + 8.0f, 1.0f);
    ExpectLayer(e, 4, 40, 1, 8.0f, 1.0f);
    ExpectLayer(e, 3, 40, 3, 2.0f, 1.0f);
    ExpectLayer(e, 1, 19, 3, -100.0f, 1.0f);   // the distant layer is silent within 48 units
    // In front of the nose the front layer leads; far away the distant layer is at full level.
    ListenerAt(20.0f);
    Step(heli);
    EXPECT_NEAR(e.LiveSlot(2)->volume, 8.0f, 1e-3f);
    // From the front the rear layer drops to half, about 2 dB; the two directions are not mirror
    // images of each other.
    EXPECT_NEAR(e.LiveSlot(4)->volume, Db(0.5f) + 8.0f, 1e-3f);
    ListenerAt(-300.0f);
    Step(heli);
    EXPECT_NEAR(e.LiveSlot(1)->volume, 8.0f, 1e-3f);
    ListenerAt(-20.0f);

    // Spinning up from rest: steps of 0.03 below 63 % rotor speed, then 0.0053333323.
    CCarEntity* other = Aircraft(new CCarEntity(417, 1, false), VEHICLE_STATUS_TRAFFIC);
    CVehicleSoundEmitter& o = other->soundEmitter;
    other->rotorSpeed = 0.0f;
    Step(other);
    EXPECT_NEAR(o.LiveSlot(2)->speed, 0.0f, 1e-6f);
    // A level of 0 counts as -100 dB, to which the layer's 8 dB are added. The layer is live but
    // cannot be heard.
    EXPECT_EQ(o.LiveSlot(2)->volume, -92.0f) << "a still rotor is silent";
    // 0.11 of 0.22 is half the full rotor speed, below 63 %, so the pitch climbs in the large
    // steps.
    other->rotorSpeed = 0.11f;
    Step(other);
    EXPECT_NEAR(o.LiveSlot(2)->speed, 0.03f, 1e-6f);
    Step(other);
    EXPECT_NEAR(o.LiveSlot(2)->speed, 0.06f, 1e-6f);
    // 0.2 of 0.22 is about 91 %, which is above the limit: from 0.06 the next frame adds only the
    // small step.
    other->rotorSpeed = 0.2f;
    Step(other);
    EXPECT_NEAR(o.LiveSlot(2)->speed, 0.06f + 0.0053333323f, 1e-6f);

    // The player's helicopter pitches up 10 % with the accelerator.
    Pedals(1.0f);
    heli->SetDriver(player);
    Step(heli);
    // The extra 10 % arrive in a single frame, unlike the slow approach of the spin-up.
    EXPECT_NEAR(e.LiveSlot(2)->speed, 1.1f, 1e-5f);

    // Silenced helicopters fall quiet at once, the player's too, and sound again afterwards.
    CVehicleSoundEmitter::SilenceHelicopters();
    // Update without a Frame: the slots must be empty as soon as the emitter has run.
    heli->soundEmitter.Update();
    other->soundEmitter.Update();
    EXPECT_EQ(LiveSlots(e), 0);
    EXPECT_EQ(LiveSlots(o), 0);
    // The silencing applies to the whole class, so it has to be lifted again or later helicopters
    // would stay mute.
    CVehicleSoundEmitter::UnsilenceHelicopters();
    Step(heli);
    EXPECT_EQ(LiveSlots(e), 4);
}

// The same model as before, but with the physics status: its two layers then come from bank 13 in
// slot 18 and not from the extra bank in slot 40.
TEST_F(AircraftSoundTest, AHelicopterThePhysicsFliesUsesTheEventBankAndGoesMuffledUnderWater)
{
    CCarEntity* heli = Aircraft(new CCarEntity(417, 1, false), VEHICLE_STATUS_PHYSICS);
    CVehicleSoundEmitter& e = heli->soundEmitter;
    ASSERT_EQ(e.extraBank, 12);
    heli->rotorSpeed = 0.22f;
    Step(heli);
    // Bank 12 is loaded in slot 40 and does not stand in for the missing one.
    EXPECT_EQ(LiveSlots(e), 0) << "bank 13 is not in slot 18";
    PlaceBank(18, 13, 4);
    Step(heli);
    // 6 dB are added to both layers: 8 + 6 = 14 for the near one and -100 + 6 for the distant one.
    ExpectLayer(e, 2, 18, 1, 14.0f, 1.0f);
    ExpectLayer(e, 1, 18, 0, -100.0f + 6.0f, 1.0f);
    cameraUnderwaterFactor = 0.5f;
    Step(heli);
    // Under water the near layer ends and the distant one, silent until now, rises to 8 dB and
    // takes its place.
    EXPECT_EQ(e.LiveSlot(2), nullptr);
    ExpectLayer(e, 1, 18, 0, 8.0f, 1.0f);   // the live distant layer takes the under-water level
}

// The first part covers misfires, which depend on health and on a timer; the second covers jets,
// which away from the player take their level from the gas pedal.
TEST_F(AircraftSoundTest, ADamagedPlayerPlaneStuttersAndJetsRoarByModel)
{
    CPlaneEntity* plane = Aircraft(new CPlaneEntity(511, 1), VEHICLE_STATUS_PHYSICS);
    CVehicleSoundEmitter& e = plane->soundEmitter;
    ASSERT_EQ(e.settings.audioType, AUDIO_PLANE);
    plane->SetDriver(player);
    // Full power for the layers below; the hover test further down uses half of it, 0.17, for a
    // level of 0.5.
    plane->enginePower = 0.34f;
    plane->health = 300.0f;

    // Health 300: -12 dB while the misfire is on, at 0.85 of the speed throughout.
    Step(plane);
    ASSERT_TRUE(e.misfireOn);
    ExpectLayer(e, 3, 19, 17, 8.0f - 12.0f, 1.0f);
    // The misfire takes 12 dB off every layer: -9.6 + 8 - 12 makes about -13.6 dB.
    ExpectLayer(e, 2, 40, 0, Db(0.33f) + 8.0f - 12.0f, 0.85f);
    ExpectLayer(e, 4, 40, 1, 8.0f - 12.0f, 0.85f);
    ExpectLayer(e, 1, 19, 16, -100.0f - 12.0f, 1.0f);
    // The clock is put just past the stored time, so the next step has to switch the misfire off
    // without waiting for it.
    CFrameClock::gameTimeMs = static_cast<uint32_t>(e.misfireToggleTime + 1);
    Step(plane);
    EXPECT_FALSE(e.misfireOn);
    EXPECT_NEAR(e.LiveSlot(3)->volume, 8.0f, 1e-3f);
    // Only the volume recovers. The lower pitch belongs to the damage and stays.
    EXPECT_NEAR(e.LiveSlot(2)->speed, 0.85f, 1e-5f);
    // Switched off it falls silent.
    plane->vehicleFlags &= ~VehicleFlag::engineOn;
    Step(plane);
    EXPECT_EQ(LiveSlots(e), 0);

    // Jets away from the player play from their pedals; only 577 and 592 roar.
    for (const int32_t model : {519, 577}) {
        CPlaneEntity* jet = Aircraft(new CPlaneEntity(model, 1), VEHICLE_STATUS_TRAFFIC);
        CVehicleSoundEmitter& j = jet->soundEmitter;
        jet->gasPedal = 1.0f;
        Step(jet);
        const float loud = model == 577 ? 20.0f : 8.0f;
        const float burner = model == 577 ? 6.0f : 0.0f;
        // Model 577 gets 20 dB where model 519 gets 8; with the level of 0.33 that makes about
        // 10.4 and -1.6 dB.
        ExpectLayer(j, 2, 19, 10, loud + Db(0.33f), 1.0f);
        ExpectLayer(j, 4, 19, 11, loud, 1.0f);
        ExpectLayer(j, 5, 19, 26, burner, 1.0f);
        ExpectLayer(j, 7, 19, 14, model == 577 ? -8.0f : -100.0f, 1.0f);
        jet->gasPedal = 0.0f;
        Step(jet);
        // Off the gas the afterburner fades by 1 dB a frame and the level drops to the pedals' 0.7.
        EXPECT_NEAR(j.LiveSlot(5)->volume, burner - 1.0f + Db(0.625f), 1e-3f) << model;
    }
}

class OtherVehicleSoundTest : public AircraftSoundTest {};

// First the wheels of five linked carriages, each with its own pitch, then the lead carriage alone
// under the player's brake.
TEST_F(OtherVehicleSoundTest, TrainWheelsPitchByCarriageAndThePlayersBrakesSquealByDriveLevel)
{
    std::vector<CTrainEntity*> train;
    for (int32_t i = 0; i < 5; ++i) {
        CTrainEntity* c = new CTrainEntity(449, 1);
        m_vehicles.push_back(c);
        c->handling = &m_handling;
        c->SetStatus(VEHICLE_STATUS_RAILS);
        c->trackSpeed = 0.5f;
        // Every carriage is linked to the one ahead of it; the emitter finds its place in the
        // train through these links.
        if (i > 0)
            CVehicleEntity::Track(train.back()->carriageBehind, c);
        train.push_back(c);
    }
    CVehicleSoundEmitter& lead = train[0]->soundEmitter;
    ASSERT_EQ(lead.settings.audioType, AUDIO_TRAIN);
    ASSERT_EQ(lead.engineBank, 133);
    // All carriages are of one model and share this engine bank slot, so loading it once serves
    // the five.
    PlaceBank(lead.engineBankSlot, 133, 4);
    PlaceBank(40, lead.extraBank, 4);
    // Slightly different pitches from front to back keep the carriages from sounding as one.
    const float pitch[] = {1.08f, 1.0f, 0.92f, 1.04f, 0.96f};
    for (int32_t i = 0; i < 5; ++i) {
        train[static_cast<size_t>(i)]->soundEmitter.Update();
        CSoundInstance* wheels = train[static_cast<size_t>(i)]->soundEmitter.LiveSlot(2);
        ASSERT_NE(wheels, nullptr) << i;
        EXPECT_EQ(wheels->soundIndex, 2);
        // At a speed of 0.5 the common part is 0.2 + 0.8 = 1.0, so each carriage plays at just its
        // own factor.
        EXPECT_NEAR(wheels->speed, (0.40000004f * 0.5f + 0.8f) * pitch[i], 1e-5f) << i;
        EXPECT_NEAR(wheels->volume, kEv77 + 10.0f + Db(0.5f), 1e-3f) << i;
    }
    // The links are undone, which leaves the lead carriage on its own for the braking part.
    for (CTrainEntity* c : train)
        CVehicleEntity::Track(c->carriageBehind, static_cast<CTrainEntity*>(nullptr));

    // The player drives the lead carriage with its motor running, braking fully.
    CTrainEntity* t = train[0];
    t->trainFlags |= CTrainEntity::kFlagLead | CTrainEntity::kFlagForward;
    t->SetDriver(player);
    t->SetStatus(VEHICLE_STATUS_PLAYER);
    Pedals(0.0f, 1.0f);
    const struct {
        // The squeal's level runs from 0 at 0.001 to 1 at 0.1: (0.0505 - 0.001) / 0.099 = 0.5.
        float drive;
        float level;   // of the pedal
    } rows[] = {{0.0505f, 0.5f}, {0.1f, 1.0f}, {0.5f, 1.0f}, {0.0005f, 0.0f}};
    for (const auto& row : rows) {
        t->trackSpeed = row.drive;
        Step(t);
        ASSERT_EQ(lead.skidId, 0) << row.drive;
        ASSERT_TRUE(lead.loopPair.active) << row.drive;
        // Half a level gives about -2 - 6 + 9 = 1 dB and a full one 7. At level 0 the pair keeps
        // running at -93 dB.
        const float squeal = kEv77 + (row.level > 0.0f ? Db(row.level) : -100.0f) + 9.0f;
        bool heard = false;
        // The squeal is a pair of sounds of which one is heard at a time, so the list is searched
        // for any entry of slot 40 with the right volume.
        for (const CSoundInstance& s : CSoundList::Get().entries)
            heard |= s.active && s.bankSlot == 40 && std::fabs(s.volume - squeal) < 1e-3f;
        EXPECT_TRUE(heard) << row.drive;
        ASSERT_NE(lead.LiveSlot(1), nullptr);
        EXPECT_NEAR(lead.LiveSlot(1)->volume, kEv77 + 11.0f + Db(row.drive) - (row.drive < 0.001f ? 3.0f : 0.0f), 1e-3f)
            << "standing, the brake pedal takes 3 dB off the motor";
    }
    // Derailed: the brakes and the wheels fall silent, the motor idles.
    t->trainFlags |= CTrainEntity::kFlagDerailed;
    Step(t);
    EXPECT_EQ(lead.skidId, -1);
    EXPECT_FALSE(lead.loopPair.active);
    // The wheels are not stopped but set to a level of 0: -2 - 100 = -102 dB.
    EXPECT_NEAR(lead.LiveSlot(2)->volume, kEv77 - 100.0f, 1e-3f);
}

// The boat has one engine layer for a listener above the water and one for a listener below. Both
// stay live and trade volumes, so the change needs no new sound.
TEST_F(OtherVehicleSoundTest, ABoatSeenFromUnderWaterPlaysTheEventBanksHumLouder)
{
    CBoatEntity* boat = new CBoatEntity(430, 1);
    m_vehicles.push_back(boat);
    boat->handling = &m_handling;
    boat->SetStatus(VEHICLE_STATUS_PHYSICS);
    boat->vehicleFlags |= VehicleFlag::engineOn;
    CVehicleSoundEmitter& e = boat->soundEmitter;
    ASSERT_EQ(e.settings.audioType, AUDIO_BOAT);
    PlaceBank(e.engineBankSlot, e.engineBank, 4);
    boat->propellerSpeed = 0.2f;   // r = 0.6
    boat->boatFlags = 0;
    Step(boat);
    // With r = 0.6 the volume is 1.8 - 3 = -1.2 dB against the base and the speed 0.42 + 0.6 =
    // 1.02.
    ExpectLayer(e, 2, e.engineBankSlot, 0, e.baseVolume + 3.0f * 0.6f - 3.0f, 0.7f * 0.6f + 0.6f);
    ExpectLayer(e, 3, 19, 28, e.baseVolume - 100.0f, 1.0f);
    // The rudder in the water flattens the pitch; the smoothed pitch moves 0.02 a frame toward it.
    boat->boatFlags |= CBoatEntity::kFlagRudderInWater;
    Step(boat);
    // One frame after the rudder dips in, the speed has come down from 1.02 to 1.00.
    EXPECT_NEAR(e.LiveSlot(2)->speed, 0.7f * 0.6f + 0.6f - 0.02f, 1e-5f);
    cameraUnderwaterFactor = 0.5f;
    Step(boat);
    // The smoothing goes on in the frame that changes to the under-water layer, so the new layer
    // starts at 0.98.
    const float speed = 0.7f * 0.6f + 0.6f - 0.04f;
    ExpectLayer(e, 2, e.engineBankSlot, 0, e.baseVolume - 100.0f, 1.0f);
    // The hum is 6 dB louder than the engine above water: -1.2 + 6 = 4.8 dB over the base.
    ExpectLayer(e, 3, 19, 28, e.baseVolume + 3.0f * 0.6f - 3.0f + 6.0f, speed);
    boat->vehicleFlags &= ~VehicleFlag::engineOn;
    Step(boat);
    EXPECT_EQ(e.LiveSlot(2), nullptr);
    EXPECT_EQ(e.LiveSlot(3), nullptr);
}

// The click belongs to the change from pedalling to coasting, so it needs one frame of each and
// must not repeat while the rider goes on coasting.
TEST_F(OtherVehicleSoundTest, ARiderWhoStopsPedallingHearsOneFreeWheelClick)
{
    CBicycleEntity* bike = new CBicycleEntity(481, 1);
    m_vehicles.push_back(bike);
    bike->handling = &m_handling;
    bike->SetStatus(VEHICLE_STATUS_PHYSICS);
    CVehicleSoundEmitter& e = bike->soundEmitter;
    ASSERT_EQ(e.settings.audioType, AUDIO_BICYCLE);
    PlaceBank(e.engineBankSlot, e.engineBank, 4);
    PlaceBank(40, e.extraBank, 4);
    Drive(bike, 0.5f);
    bike->pedalRate = 4.9f;
    Step(bike);
    ASSERT_NE(e.LiveSlot(2), nullptr);
    // The level is 0.85, about -1.4 dB, which with the 15 dB taken off gives about 16.4 below the
    // base.
    EXPECT_NEAR(e.LiveSlot(2)->volume, Db(0.85f) + e.baseVolume - 15.0f, 1e-3f);
    EXPECT_EQ(e.LiveSlot(3), nullptr);
    bike->pedalRate = 0.0f;
    Step(bike);
    CSoundInstance* click = e.LiveSlot(3);
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->bankSlot, 2);
    // One of these four is picked at random, so the test accepts each of them.
    EXPECT_TRUE(std::set<int16_t>({5, 7, 8, 9}).count(click->soundIndex));
    EXPECT_NEAR(e.LiveSlot(2)->volume, -100.0f + e.baseVolume - 15.0f, 1e-3f) << "no pedalling sound";
    const size_t sounds = SoundsOf(&e).size();
    Step(bike, 3);
    // Fewer sounds are fine, as the click may have ended by now; more would mean another click.
    EXPECT_LE(SoundsOf(&e).size(), sounds) << "one click only";
}

// Needs both a burst wheel and contact of that same wheel with the ground. Volume and speed then
// grow up to 30 % of the top speed.
TEST_F(VehicleSoundTest, AFlatTyreOnTheGroundFlapsFasterWithTheSpeed)
{
    PlaceEventBanks();
    CCarEntity* car = new CCarEntity(400, 1, false);
    m_vehicles.push_back(car);
    car->handling = &m_handling;
    car->SetStatus(VEHICLE_STATUS_PHYSICS);
    CVehicleSoundEmitter& e = car->soundEmitter;
    const auto flap = [&]() -> CSoundInstance* { return FindSound(&e, 19, 4); };
    // State 1 of wheel 2 marks it as burst; state 0 at the end repairs it.
    car->damageState.SetWheelState(2, 1);
    Drive(car, 0.15f);
    e.Update();
    EXPECT_EQ(flap(), nullptr) << "the burst wheel is off the ground";
    car->wheelContactTimer[2] = 1.0f;
    e.Update();
    ASSERT_NE(flap(), nullptr);
    // 0.15 is half of the 0.3 limit: about -6 - 9 = -15 dB against the base, and a speed halfway
    // between 1.0 and 1.4.
    EXPECT_NEAR(flap()->volume, e.baseVolume + 20.0f * std::log10(0.5f) - 9.0f, 1e-3f);
    EXPECT_NEAR(flap()->speed, 1.2f, 1e-5f);
    Drive(car, 0.6f);   // beyond 30 % of the top speed
    e.Update();
    // 0.6 is beyond the limit, so the level stays at 1 and only the fixed 9 dB are taken off.
    EXPECT_NEAR(flap()->volume, e.baseVolume - 9.0f, 1e-3f);
    EXPECT_NEAR(flap()->speed, 1.4f, 1e-5f);
    // A repaired wheel stops it.
    car->damageState.SetWheelState(2, 0);
    e.Update();
    EXPECT_EQ(e.flatTyreId, -1);
    // The emitter gives up the sound at once; the entry disappears from the list in this frame.
    Frame();
    EXPECT_EQ(flap(), nullptr);
}

// Tyres on the ground and the weather on the roof, with surface 5's audio columns set by hand. The listener stands
// half a unit ahead of the camera, toward the player.
class TyreSoundTest : public AircraftSoundTest {
protected:
    static constexpr int32_t kSurface = 5;
    void SetUp() override
    {
        AircraftSoundTest::SetUp();
        // The surface table is shared by the whole process. The record is kept here and written
        // back in TearDown.
        m_savedRecord = CSurfaceTable::ms_table.records[kSurface];
        AudioColumns({});
    }
    void TearDown() override
    {
        CSurfaceTable::ms_table.records[kSurface] = m_savedRecord;
        // Back to no rain, so that later tests do not hear drops on their vehicles.
        CWeatherSoundEmitter::rainLevel = -100.0f;
        AircraftSoundTest::TearDown();
    }
    // Surface 5 with only the given audio columns (1..9) set.
    static void AudioColumns(const std::vector<int32_t>& columns)
    {
        // Replaces all nine columns at each call; the other bits of the record stay as they are.
        uint64_t& bits = CSurfaceTable::ms_table.records[kSurface].bits;
        // The columns are bits 42 to 50: column 1 is bit 42, and column 4 is bit 41 + 4 = 45.
        bits &= ~(0x1FFull << 42);
        for (int32_t c : columns)
            bits |= 1ull << (41 + c);
    }
    // A car of the model standing on surface 5 with every wheel touching it.
    CCarEntity* Car(int32_t model = 400, uint8_t driveType = 'R')
    {
        CCarEntity* car = new CCarEntity(model, 1, false);
        m_vehicles.push_back(car);
        car->handling = &m_handling;
        // This goes into the handling record shared by all vehicles of the test, so the drive type
        // of the latest car holds for the earlier ones too.
        m_handling.transmission.driveType = driveType;
        car->SetStatus(VEHICLE_STATUS_PHYSICS);
        car->health = 1000.0f;
        car->lastSurface = kSurface;
        car->wheelsOnGround = 4;
        // A timer above 0 means that the wheel touches the ground; tests set single ones to 0 to
        // lift a wheel.
        for (float& t : car->wheelContactTimer)
            t = 1.0f;
        return car;
    }
    // Without road noise the id is -1, which matches no sound, and the result is null.
    static CSoundInstance* RoadNoise(CVehicleSoundEmitter& e) { return FindSound(&e, 19, e.roadNoiseId); }
    // The audible sound of the skid pair, or null when none plays.
    static CSoundInstance* Skid(CVehicleSoundEmitter& e)
    {
        if (e.skidId == -1 || !e.loopPair.active)
            return nullptr;
        return e.loopPair.aAudible ? e.loopPair.playingA : e.loopPair.playingB;
    }

    CSurfaceTable::Record m_savedRecord{};
};

// One car is reused for every case, so each also shows that the running sound follows a change of
// speed, surface or listener.
TEST_F(TyreSoundTest, RoadNoiseFollowsSpeedSurfaceAndDistance)
{
    CCarEntity* car = Car();
    CVehicleSoundEmitter& e = car->soundEmitter;
    const float base = e.baseVolume;

    // At exactly 0 nothing is started, whereas the tiny speed in the cases below does start a
    // sound, only at -100 dB.
    Drive(car, 0.0f);
    Step(car);
    EXPECT_EQ(e.roadNoiseId, -1) << "a car standing still is silent";
    EXPECT_EQ(FindSound(&e, 19, 21), nullptr);

    struct Case {
        float speed;
        std::vector<int32_t> columns;
        // At -20 the pitch is 1 * 0.5 + 0.75 = 1.25, the least it gets. At -144.5 the listener is
        // half a unit nearer, 144 = 2 * 72 away.
        float listenerY;
        int16_t sound;
        float volume;
        float pitch;
    } cases[] = {
        {0.25f, {}, -20.0f, 21, -12.0f + Db(0.5f), 1.25f},
        {-0.75f, {}, -20.0f, 21, -12.0f, 1.25f},                      // level min(2 |speed|, 1)
        {4e-5f, {}, -20.0f, 21, -100.0f, 1.25f},                      // level 8e-5 plays silently
        {0.25f, {}, -144.5f, 21, -12.0f + Db(0.5f), 1.75f},           // 2 x 72 away: 2 x 0.5 + 0.75
        {0.25f, {2}, -20.0f, 21, -12.0f + Db(0.5f), 1.25f * 1.3f},    // class A
        {0.25f, {8}, -20.0f, 21, -12.0f + Db(0.5f), 1.25f * 1.3f},
        {0.25f, {3}, -20.0f, 22, -7.5f + Db(0.5f), 1.25f},            // class B
        {0.25f, {4}, -20.0f, 22, -7.5f + Db(0.5f), 1.25f},
        {0.25f, {6}, -20.0f, 22, -7.5f + Db(0.5f), 1.25f},
        {0.25f, {4, 8}, -20.0f, 21, -12.0f + Db(0.5f), 1.25f * 1.3f}, // A before B
        {0.25f, {1, 5, 7, 9}, -20.0f, 21, -12.0f + Db(0.5f), 1.25f},  // other columns: plain
    };
    for (const Case& c : cases) {
        AudioColumns(c.columns);
        ListenerAt(c.listenerY);
        Drive(car, c.speed);
        Step(car);
        CSoundInstance* s = RoadNoise(e);
        ASSERT_NE(s, nullptr) << c.speed << " " << c.listenerY;
        EXPECT_EQ(s->soundIndex, c.sound) << c.speed << " " << c.listenerY;
        EXPECT_NEAR(s->volume, base + c.volume, 1e-3f) << c.speed << " " << c.listenerY;
        EXPECT_NEAR(s->speed, c.pitch, 1e-5f) << c.speed << " " << c.listenerY;
        // Road noise carries three times as far as a sound with a scale of 1.
        EXPECT_EQ(s->distanceScale, 3.0f);
    }
    // A change of surface class swaps the sound: one road noise at a time.
    int32_t playing = 0;
    for (CSoundInstance* s : SoundsOf(&e))
        playing += s->bankSlot == 19 && (s->soundIndex == 21 || s->soundIndex == 22);
    EXPECT_EQ(playing, 1);

    // No wheel on the ground, or no gearbox, stops it; the trailers need only a wheel on the ground.
    ListenerAt(-20.0f);
    car->wheelsOnGround = 0;
    Step(car);
    EXPECT_EQ(RoadNoise(e), nullptr);
    // A wheel is put back on the ground, so that the missing handling record is the only reason
    // for silence.
    car->wheelsOnGround = 1;
    car->handling = nullptr;
    Step(car);
    EXPECT_EQ(RoadNoise(e), nullptr);
    CVehicleEntity* trailer = Vehicle(435);
    trailer->handling = nullptr;
    trailer->lastSurface = kSurface;
    Drive(trailer, 0.5f);
    Step(trailer);
    ASSERT_NE(RoadNoise(trailer->soundEmitter), nullptr);
    // At 0.5 the level is already 1, so only the fixed -12 dB of the plain surface remain.
    EXPECT_NEAR(RoadNoise(trailer->soundEmitter)->volume, trailer->soundEmitter.baseVolume - 12.0f, 1e-3f);
}

// Every wheel adds a share according to its state: 1 spins, 2 slides, 3 is locked. The sum sets
// volume and pitch, and the surface class picks the pair of sounds.
TEST_F(TyreSoundTest, SkidsSumTheWheelsByStateDriveAndSurface)
{
    struct Case {
        const char* name;
        uint8_t drive;
        // Entries 0 and 2 are the front wheels, 1 and 3 the rear ones.
        int32_t states[4];
        float speed;
        float throttle;
        std::vector<int32_t> columns;
        int16_t sound;   // -1: silent
        // A spinning wheel adds 0.75 * (throttle - 0.4) / 0.6: at 0.7 that is 0.375. A sliding one
        // adds 0.75 times the speed, with the speed cut at 1, and a locked one 0.6 at the speed
        // tried here.
        float sum;
    } cases[] = {
        {"4wd spinning at full throttle", '4', {1, 1, 1, 1}, 0.1f, 1.0f, {}, 24, 3.0f},
        {"half throttle spins half", '4', {1, 1, 1, 1}, 0.1f, 0.7f, {}, 24, 4 * 0.375f},
        {"throttle 0.4 spins nothing", '4', {1, 1, 1, 1}, 0.1f, 0.4f, {}, -1, 0.0f},
        {"rear drive: front wheels do not spin", 'R', {1, 0, 1, 0}, 0.1f, 1.0f, {}, -1, 0.0f},
        {"rear drive: rear wheels spin", 'R', {0, 1, 0, 1}, 0.1f, 1.0f, {}, 24, 1.5f},
        {"front slide alone is silent", 'F', {2, 0, 2, 0}, 0.5f, 0.0f, {}, -1, 0.0f},
        {"with a rear slide all count", 'F', {2, 2, 2, 0}, 0.5f, 0.0f, {}, 24, 3 * 0.375f},
        {"sliding is capped at speed 1", 'F', {0, 2, 0, 2}, -3.0f, 0.0f, {}, 24, 1.5f},
        {"locked wheels", 'R', {3, 3, 0, 0}, 0.1f, 0.0f, {}, 24, 2 * 0.6f},
        {"locked at a crawl is silent", 'R', {3, 3, 3, 3}, 0.04f, 0.0f, {}, -1, 0.0f},
        {"class A", '4', {1, 1, 1, 1}, 0.1f, 1.0f, {2}, 6, 3.0f},
        {"class B", '4', {1, 1, 1, 1}, 0.1f, 1.0f, {6}, 8, 3.0f},
    };
    for (const Case& c : cases) {
        CCarEntity* car = Car(400, c.drive);
        CVehicleSoundEmitter& e = car->soundEmitter;
        AudioColumns(c.columns);
        std::copy(std::begin(c.states), std::end(c.states), car->wheelState);
        Drive(car, c.speed);
        car->gasPedal = c.throttle;
        // Both are set to the same value, so the smoothing has nothing left to do and the first
        // frame already shows the final level.
        car->smoothedThrottle = c.throttle;
        car->vehicleFlags |= VehicleFlag::engineOn;
        Step(car);
        if (c.sound == -1) {
            EXPECT_EQ(e.skidId, -1) << c.name;
            EXPECT_EQ(Skid(e), nullptr) << c.name;
        } else {
            CSoundInstance* s = Skid(e);
            ASSERT_NE(s, nullptr) << c.name;
            EXPECT_EQ(e.loopPair.bankSlot, 19) << c.name;
            EXPECT_EQ(e.loopPair.soundA, c.sound) << c.name;
            EXPECT_EQ(e.loopPair.soundB, c.sound + 1) << c.name;
            // The plain surface plays at the base volume, class A 12 dB and class B 9 dB below it.
            const float base = c.sound == 24 ? 0.0f : c.sound == 6 ? -12.0f : -9.0f;
            const float pitch = c.sound == 24 ? c.sum * 0.125f + 0.8f : c.sum * 0.2f + 0.9f;
            // The sum is divided by four wheels: 3.0 gives 0.75, about -2.5 dB. The pitch on a
            // plain surface is then 3 * 0.125 + 0.8 = 1.175.
            EXPECT_NEAR(s->volume, e.baseVolume + base + Db(c.sum / 4.0f), 1e-3f) << c.name;
            EXPECT_NEAR(s->speed, pitch, 1e-5f) << c.name;
        }
        // Destroyed in each round, because the next car changes the shared drive type.
        Destroy(car);
        Frame();
    }
}

// Begins with conditions that silence a running skid and bring it back, then goes on to vehicles
// with two wheels, where the sum is divided by two.
TEST_F(TyreSoundTest, SkidsStopOffTheGroundAndWhileTimeStandsAndTwoWheelersCountTwo)
{
    CCarEntity* car = Car(400, '4');
    CVehicleSoundEmitter& e = car->soundEmitter;
    std::fill(std::begin(car->wheelState), std::end(car->wheelState), 2);
    Drive(car, 0.5f);
    Step(car);
    ASSERT_NE(Skid(e), nullptr);
    const float volume = Skid(e)->volume;
    Drive(car, 0.8f);
    Step(car);
    // Speeds 0.5 and 0.8 differ by a factor of 1.6, about 4.1 dB, added to the pair that is
    // already playing.
    EXPECT_NEAR(Skid(e)->volume, volume + Db(0.8f / 0.5f), 1e-3f) << "the live pair follows";
    CFrameClock::timeScale = 0.0f;
    Step(car);
    EXPECT_EQ(e.skidId, -1);
    EXPECT_EQ(Skid(e), nullptr);
    // The time scale is shared state and must go back to 1, both for the next step and for later
    // tests.
    CFrameClock::timeScale = 1.0f;
    Step(car);
    ASSERT_NE(Skid(e), nullptr);
    for (float& t : car->wheelContactTimer)
        t = 0.0f;
    Step(car);
    EXPECT_EQ(Skid(e), nullptr);
    // Only touching wheels count.
    car->wheelContactTimer[1] = 1.0f;
    Step(car);
    ASSERT_NE(Skid(e), nullptr);
    // One wheel out of four: 0.75 * 0.8 = 0.6, divided by 4 is 0.15, about -16.5 dB. The three
    // sliding wheels in the air add nothing.
    EXPECT_NEAR(Skid(e)->volume, e.baseVolume + Db(0.75f * 0.8f / 4.0f), 1e-3f);
    // A car the traffic model drives never skids.
    car->SetStatus(VEHICLE_STATUS_TRAFFIC);
    Step(car);
    // For a traffic car the skid step is not run, so the id keeps the value of the frame before.
    EXPECT_EQ(e.skidId, 24) << "left as it was";

    // A motorbike sliding its rear wheel: two wheels, plain-surface pitch x 1.2.
    CMotorbikeEntity* bike = new CMotorbikeEntity(461, 1);
    m_vehicles.push_back(bike);
    bike->handling = &m_handling;
    bike->SetStatus(VEHICLE_STATUS_PHYSICS);
    bike->lastSurface = kSurface;
    for (float& t : bike->wheelContactTimer)
        t = 1.0f;
    CVehicleSoundEmitter& b = bike->soundEmitter;
    ASSERT_EQ(b.settings.audioType, AUDIO_MOTORBIKE);
    // Wheel 0 is the front one on two-wheelers, wheel 1 the rear one.
    bike->wheelState[0] = 2;
    Drive(bike, 0.5f);
    Step(bike);
    EXPECT_EQ(Skid(b), nullptr) << "a front slide alone";
    bike->wheelState[1] = 2;
    Step(bike);
    ASSERT_NE(Skid(b), nullptr);
    EXPECT_EQ(b.skidId, 24);
    // Both wheels add 0.375, and 0.75 / 2 is about -8.5 dB.
    EXPECT_NEAR(Skid(b)->volume, b.baseVolume + Db(0.75f / 2.0f), 1e-3f);
    EXPECT_NEAR(Skid(b)->speed, (0.75f * 0.125f + 0.8f) * 1.2f, 1e-5f);

    // A bicycle: sound 0 on any surface; an undriven wheel's slide counts a fifth.
    m_handling.transmission.driveType = 'R';
    CBicycleEntity* cycle = new CBicycleEntity(481, 1);
    m_vehicles.push_back(cycle);
    cycle->handling = &m_handling;
    cycle->SetStatus(VEHICLE_STATUS_PHYSICS);
    cycle->lastSurface = kSurface;
    // Column 2 would choose the class A pair for a car; the bicycle must still play sound 0.
    AudioColumns({2});
    for (float& t : cycle->wheelContactTimer)
        t = 1.0f;
    CVehicleSoundEmitter& c = cycle->soundEmitter;
    ASSERT_EQ(c.settings.audioType, AUDIO_BICYCLE);
    cycle->wheelState[0] = cycle->wheelState[1] = 2;
    Drive(cycle, 0.5f);
    Step(cycle);
    ASSERT_NE(Skid(c), nullptr);
    EXPECT_EQ(c.skidId, 0);
    // With rear drive the front wheel is undriven: 0.375 * 0.2 = 0.075, plus the rear wheel's
    // 0.375, makes 0.45.
    const float sum = 0.375f * 0.2f + 0.375f;
    EXPECT_NEAR(Skid(c)->volume, c.baseVolume - 12.0f + Db(sum / 2.0f), 1e-3f);
    EXPECT_NEAR(Skid(c)->speed, sum * 0.25f + 0.9f, 1e-5f);
}

// A drop needs bank 105 in slot 6, rain above -100 dB and the third count of the emitter's own
// counter; each is withheld in turn.
TEST_F(TyreSoundTest, RainDrumsOnTheRoofEveryThirdFrame)
{
    CCarEntity* car = Car();
    CVehicleSoundEmitter& e = car->soundEmitter;
    const auto drops = [&] {
        std::vector<CSoundInstance*> found;
        for (CSoundInstance* s : SoundsOf(&e))
            if (s->bankSlot == 6)
                found.push_back(s);
        return found;
    };
    CWeatherSoundEmitter::rainLevel = -20.0f;
    Step(car, 3);
    EXPECT_TRUE(drops().empty()) << "bank 105 is not in slot 6";
    PlaceBank(6, 105, 16);
    CWeatherSoundEmitter::rainLevel = -100.0f;
    Step(car, 3);
    EXPECT_TRUE(drops().empty()) << "no rain";
    CWeatherSoundEmitter::rainLevel = -20.0f;
    // The counter is set by hand, so the number of frames run before does not matter to what
    // follows.
    e.rainDropCounter = 0;
    Step(car, 2);
    EXPECT_TRUE(drops().empty());
    Step(car);
    ASSERT_EQ(drops().size(), 1u);
    CSoundInstance* drop = drops()[0];
    EXPECT_GE(drop->soundIndex, 12);
    EXPECT_LE(drop->soundIndex, 15);
    EXPECT_EQ(drop->eventId, 142);
    EXPECT_EQ(drop->distanceScale, 1.0f);
    // Back at 0 after the drop, so the next one is again three frames away.
    EXPECT_EQ(e.rainDropCounter, 0);
    // At the rain's level: the vehicle's base volume is not added.
    EXPECT_NEAR(drop->volume, -20.0f, 1e-3f);

    // A helicopter hears the rain too.
    CCarEntity* heli = Aircraft(new CCarEntity(417, 1, false), VEHICLE_STATUS_TRAFFIC);
    // Three frames hold exactly one drop for an emitter that starts with a fresh counter.
    Step(heli, 3);
    int32_t heliDrops = 0;
    for (CSoundInstance* s : SoundsOf(&heli->soundEmitter))
        heliDrops += s->bankSlot == 6 && s->eventId == 142;
    EXPECT_EQ(heliDrops, 1);
}

// The pitch is a base of 0.8 plus a share for the engine power and one for the lift, which counts
// by its size and not by its sign.
TEST_F(TyreSoundTest, TheHoverPadsLiftRaisesItsEnginePitch)
{
    CPlaneEntity* pad = Aircraft(new CPlaneEntity(539, 1), VEHICLE_STATUS_PHYSICS);
    CVehicleSoundEmitter& e = pad->soundEmitter;
    ASSERT_EQ(e.settings.audioType, AUDIO_SPECIAL);
    Step(pad);
    ASSERT_NE(e.engineBankSlot, -1);
    PlaceBank(e.engineBankSlot, e.engineBank, 4);
    pad->enginePower = 0.17f;   // e = 0.5
    pad->throttleControl = -3.0f;   // |lift| capped at 1.5: + 0.15
    Step(pad);
    // 0.15 + 0.175 + 0.8 = 1.125 for the speed, at 3 - 12 = -9 dB against the base.
    ExpectLayer(e, 1, e.engineBankSlot, 0, e.baseVolume + 3.0f - 12.0f, 0.15f + 0.34999996f * 0.5f + 0.8f);
    // Without lift the target drops; the pitch follows by 0.0053333323 a frame.
    pad->throttleControl = 0.0f;
    Step(pad);
    // The target falls by 0.15 at once, but the sound gives way by only one small step.
    EXPECT_NEAR(e.LiveSlot(1)->speed, 0.15f + 0.34999996f * 0.5f + 0.8f - 0.0053333323f, 1e-5f);
}

// Both models put a sound of their own into slot 11, each from a different bank, and each must
// wait until that bank is loaded.
TEST_F(TyreSoundTest, Model530sPartMotorNeedsItsEngineBankAnd532PlaysItsExtraSound)
{
    CCarEntity* fork = Car(530);
    CVehicleSoundEmitter& e = fork->soundEmitter;
    ASSERT_EQ(e.settings.audioType, AUDIO_CAR);
    ASSERT_NE(e.engineBankSlot, -1);
    // Clears what the slot may hold, so that the first step really runs without the bank.
    EmptySlot(e.engineBankSlot);
    fork->prevPartAngle = 100;
    fork->partAngle = 130;   // rising at full speed
    Step(fork);
    EXPECT_EQ(e.LiveSlot(11), nullptr) << "its engine bank is not loaded";
    PlaceBank(e.engineBankSlot, e.engineBank, 4);
    Step(fork);
    ASSERT_NE(e.LiveSlot(11), nullptr);
    // This model takes the motor sound from its engine bank, where the part motor of model 406
    // plays from the event bank.
    EXPECT_EQ(e.LiveSlot(11)->bankSlot, e.engineBankSlot);
    EXPECT_EQ(e.LiveSlot(11)->soundIndex, 2);
    // The motion already grew in the frame without the bank, so this second frame finds 2 * 0.2 =
    // 0.4, about -8 dB, before the fixed 6 are taken off.
    EXPECT_NEAR(e.LiveSlot(11)->volume, e.baseVolume + Db(0.4f) - 6.0f, 1e-3f);
    EXPECT_FLOAT_EQ(e.LiveSlot(11)->speed, 1.0f);

    CCarEntity* harvester = Car(532);
    CVehicleSoundEmitter& h = harvester->soundEmitter;
    ASSERT_EQ(h.settings.audioType, AUDIO_CAR);
    harvester->vehicleFlags |= VehicleFlag::engineOn;
    EmptySlot(40);
    Drive(harvester, 0.1f);
    Step(harvester);
    EXPECT_EQ(h.LiveSlot(11), nullptr) << "bank 69 is not in slot 40";
    PlaceBank(40, 69, 4);
    Step(harvester);
    ASSERT_NE(h.LiveSlot(11), nullptr);
    EXPECT_EQ(h.LiveSlot(11)->bankSlot, 40);
    EXPECT_EQ(h.LiveSlot(11)->soundIndex, 3);
    // At a speed of 0.1 the level is 0.5: about -6 - 12 = -18 dB against the base.
    EXPECT_NEAR(h.LiveSlot(11)->volume, h.baseVolume + Db(0.5f) - 12.0f, 1e-3f);
    harvester->vehicleFlags &= ~VehicleFlag::engineOn;
    Step(harvester);
    // The bank is still loaded and the car still moves, so it is the engine switch that ends the
    // sound.
    EXPECT_EQ(h.LiveSlot(11), nullptr);
}
