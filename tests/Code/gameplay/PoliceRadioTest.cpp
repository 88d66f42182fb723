// The police radio: a crime that raised the wanted level is reported in two phrases (the crime and where; the
// suspect), their words loaded into slots 33..37 and played one after the other between the framing sounds.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/PoliceRadio.h"
#include "Code/audio/SoundBankLoader.h"
#include "Code/audio/SoundList.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/WantedState.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/DevicelessBanks.h"
#include "testkit/FrontEndSoundLog.h"
#include "testkit/PlayerPools.h"

namespace {

using PoliceRadio = CPoliceRadioEmitter;
using RadioWords = std::vector<std::pair<int32_t, int32_t>>;

// Copies the kParts parts into a vector, so a phrase compares with == against a literal and a copy
// taken earlier still holds when the radio's static phrase changes.
RadioWords RadioPhraseOf(const CPoliceRadioPart* phrase)
{
    RadioWords out;
    for (int32_t i = 0; i < PoliceRadio::kParts; ++i)
        out.push_back({phrase[i].bank, phrase[i].sound});
    return out;
}

// Keeps the order of play but drops the volumes; a check on db has to read
// FrontEndSoundLog::Calls() itself.
std::vector<int32_t> RadioEvents()
{
    std::vector<int32_t> out;
    for (const FrontEndSoundLog::Call& c : FrontEndSoundLog::Calls())
        out.push_back(c.event);
    return out;
}

// Bank and sound both -1 mark a part without a word. Such a part still takes its place in the
// phrase, but Service gives it state 1 instead of asking for a load (state 2).
constexpr std::pair<int32_t, int32_t> kNoRadioWord = {-1, -1};

// Player 0 on foot with its own wanted state (whose radio reports), a large unflagged zone ("COPPERB", word 0)
// holding a flagged one ("STONEFI", word 2, 0..400 on x and y), and sound banks without a device.
class PoliceRadioTest : public ::testing::Test {
protected:
    // The player's data only points to this one, so TearDown clears that pointer before the
    // fixture and its radio go away.
    CWantedState wanted;
    CPedEntity* player = nullptr;
    // Made by the first InCar call and reused by later ones; stays null in tests on foot.
    CVehicleEntity* car = nullptr;
    DevicelessBanks* banks = nullptr;

    void SetUp() override
    {
        // The pools start before the ped is made and stop after it is deleted; keep both ends of
        // that order.
        testkit::StartPlayerPools();
        banks = new DevicelessBanks;
        player = new CPedEntity(0);
        CPlayerRecord::ms_players[0].ped = player;
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        CZoneMap::Init();
        // The zones overlap on purpose: (200, 200) lies in COPPERB and STONEFI, (-850, -850) in
        // COPPERB and NOWHERE. The inner zone must decide, while (-500, -500) lies in COPPERB
        // alone.
        CZoneMap::AddZone("COPPERB", 0, 0, "CB", -1000, -1000, -100, 1000, 1000, 100);
        CZoneMap::AddZone("STONEFI", 0, 0, "SF", 0, 0, -100, 400, 400, 100);
        CZoneMap::AddZone("NOWHERE", 0, 0, "NW", -900, -900, -100, -800, -800, 100);
        CGameCamera::cinemaBorders = false;
        CFrameClock::gameTimeMs = 100000;
        // The radio's state is static and outlives a test. The log is cleared after the reset, so
        // a test counts only sounds from its own report.
        PoliceRadio::Reset();
        PoliceRadio::cooldownUntil = 0;
        FrontEndSoundLog::Clear();
    }
    void TearDown() override
    {
        PoliceRadio::Reset();
        PoliceRadio::cooldownUntil = 0;
        // The list is shared between tests. One test marks every entry active, so without this
        // loop the next test would find no room for a word.
        for (CSoundInstance& e : CSoundList::Get().entries)
            if (e.active) {
                e.StopAndDetach();
                e.active = 0;
            }
        // The ped lets go of the car before the car is deleted, and below, of its player data
        // before it is deleted itself.
        player->vehicle = nullptr;
        delete car;
        player->playerData = nullptr;
        CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete player;
        delete banks;
        testkit::StopPlayerPools();
        CZoneMap::Init();
        CGameCamera::cinemaBorders = false;
        CFrameClock::gameTimeMs = 0;
    }

    // Starts from an idle radio without a cool-down, so the report is judged by its place, kind
    // and suspect alone. Checks on the cool-down or on a running report must call ReportCrime
    // directly, as this would wipe what they test.
    void Report(const CVec3& at, int32_t kind = 4)
    {
        PoliceRadio::Reset();
        PoliceRadio::cooldownUntil = 0;
        FrontEndSoundLog::Clear();
        wanted.radio.ReportCrime(PoliceRadio::kCrimeEvent, kind, at);
    }
    // The words asked for are in their slots from now on.
    static void WordsArrive()
    {
        // Stands in for the loader. A frame must have run first, since only parts in state 2 have
        // been asked for. Part i goes to slot kFirstSlot + i: the zone word 147/2 in part 4 lands
        // in slot 37.
        for (int32_t i = 0; i < PoliceRadio::kParts; ++i) {
            if (PoliceRadio::partStates[i] != 2)
                continue;
            BankSlotState& s = CAudioDevice::bankLoader->slots[PoliceRadio::kFirstSlot + i];
            s.Clear();
            s.bank = PoliceRadio::currentPhrase[i].bank;
            s.singleSound = static_cast<uint16_t>(PoliceRadio::currentPhrase[i].sound);
        }
    }
    static void Frame(uint32_t ms = 20)
    {
        // The clock moves before Service runs, so 250 default frames put the last Service exactly
        // 5000 ms after the report.
        CFrameClock::gameTimeMs += ms;
        PoliceRadio::Service();
    }
    // Loads the current phrase and runs the frames up to its first word.
    static void ToFirstWord()
    {
        // The first frame asks for the words, the second finds them loaded and moves to state 4.
        // The loops then wait out states 4 and 5 by moving the clock. A failed ASSERT here leaves
        // only this helper, not the calling test.
        Frame();
        WordsArrive();
        Frame();
        ASSERT_EQ(PoliceRadio::reportState, 4);
        while (PoliceRadio::reportState == 4)
            Frame();
        ASSERT_EQ(PoliceRadio::reportState, 5);
        while (PoliceRadio::reportState == 5)
            Frame();
        ASSERT_EQ(PoliceRadio::reportState, 7);
    }
    // Sets both the vehicle flag and the pointer, as the radio looks at both. The player stays in
    // the car for later reports until a test undoes this.
    void InCar(int32_t speechClass, uint8_t colour)
    {
        if (!car)
            car = new CVehicleEntity;
        car->soundEmitter.settings.speechClass = static_cast<uint8_t>(speechClass);
        car->colours[0] = colour;
        player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        player->vehicle = car;
    }
};

// The first phrase: the opening, the crime's word, the part of a flagged zone (none in the middle but 149/0, both
// words in a corner) and the zone's word; the second: the suspect on foot.
TEST_F(PoliceRadioTest, PhrasesNameTheCrimeThePartOfTheZoneAndTheSuspect)
{
    // y stands before x because part 2 carries the north or south word and part 3 the east or west
    // one. In the zone 0..400, (390, 10) gives 149/3 for south and 149/1 for east. The centre's
    // single word 149/0 takes the x part.
    struct Case {
        const char* what;
        CVec3 at;
        std::pair<int32_t, int32_t> y, x, zone;
    } cases[] = {
        {"centre of a flagged zone", {200, 200, 0}, kNoRadioWord, {149, 0}, {147, 2}},
        {"south-east corner", {390, 10, 0}, {149, 3}, {149, 1}, {147, 2}},
        {"north-west corner", {10, 390, 0}, {149, 2}, {149, 4}, {147, 2}},
        {"north edge, middle column", {200, 350, 0}, {149, 2}, kNoRadioWord, {147, 2}},
        {"a zone without its parts", {-500, -500, 0}, kNoRadioWord, kNoRadioWord, {147, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Report(c.at, 4);
        // ReportCrime fills both phrases at once, so they can be read before any frame has run.
        ASSERT_EQ(PoliceRadio::reportState, 2);
        const RadioWords first = RadioPhraseOf(PoliceRadio::firstPhrase);
        EXPECT_EQ(first[0].first, 150);
        // The opening is one of three sounds, so any of them passes.
        EXPECT_TRUE(first[0].second == 0 || first[0].second == 5 || first[0].second == 8);
        EXPECT_EQ(first[1], std::make_pair(151, 5));
        EXPECT_EQ(first[2], c.y);
        EXPECT_EQ(first[3], c.x);
        EXPECT_EQ(first[4], c.zone);
        EXPECT_EQ(RadioPhraseOf(PoliceRadio::secondPhrase), (RadioWords{{150, 7}, kNoRadioWord, kNoRadioWord, kNoRadioWord, {150, 4}}));
        EXPECT_EQ(PoliceRadio::startTime, CFrameClock::gameTimeMs + 2000);
        EXPECT_EQ(PoliceRadio::loadDeadline, CFrameClock::gameTimeMs + 5000);
        EXPECT_EQ(PoliceRadio::reportingEmitter, &wanted.radio);
    }
    // A swimming suspect; one on a jetpack gives no words.
    ASSERT_NE(player->mind, nullptr);
    // Swimming changes only the last word, 150/2 in place of 150/4. The task is cleared afterwards
    // so that it cannot colour the next report.
    player->mind->taskManager.AssignPrimary(new CTaskSimpleSwim(nullptr, nullptr), 2, 0);
    Report(CVec3(200, 200, 0));
    EXPECT_EQ(RadioPhraseOf(PoliceRadio::secondPhrase),
              (RadioWords{{150, 7}, kNoRadioWord, kNoRadioWord, kNoRadioWord, {150, 2}}));
    player->mind->taskManager.Clear();
    player->mind->taskManager.AssignPrimary(new CTaskSimpleJetpackFlight(nullptr, 0, nullptr, 0.0f), 2, 0);
    Report(CVec3(200, 200, 0));
    EXPECT_EQ(RadioPhraseOf(PoliceRadio::secondPhrase),
              (RadioWords{kNoRadioWord, kNoRadioWord, kNoRadioWord, kNoRadioWord, kNoRadioWord}));
    player->mind->taskManager.Clear();
    // Not reported: another event, kinds outside 2..22, a zone the table does not name.
    for (auto [event, kind, at] : {std::tuple{163, 4, CVec3(200, 200, 0)}, std::tuple{164, 1, CVec3(200, 200, 0)},
                                   std::tuple{164, 23, CVec3(200, 200, 0)}, std::tuple{164, 4, CVec3(-850, -850, 0)}}) {
        // With no report running and no cool-down, a refusal can only come from the event, kind or
        // place.
        PoliceRadio::Reset();
        PoliceRadio::cooldownUntil = 0;
        wanted.radio.ReportCrime(event, kind, at);
        EXPECT_EQ(PoliceRadio::reportState, 0) << event << " " << kind;
    }
}

// In a vehicle the suspect is its lead-in, colour and kind by the vehicle's speech class.
TEST_F(PoliceRadioTest, TheSuspectsVehicleBySpeechClassAndColour)
{
    // The second phrase holds the opening 150/7, the lead-in, an empty part, the colour from bank
    // 148 and the kind from bank 152. A missing colour leaves only its own part empty; classes 5,
    // 46 and 255 empty the whole phrase, opening included.
    struct Case {
        const char* what;
        int32_t speechClass;
        uint8_t colour;
        RadioWords second;
    } cases[] = {
        {"class 0, colour 3", 0, 3, {{150, 7}, {150, 1}, kNoRadioWord, {148, 12}, {152, 34}}},
        {"class 25 takes the second lead-in", 25, 1, {{150, 7}, {150, 3}, kNoRadioWord, {148, 14}, {152, 32}}},
        {"class 7 speaks no colour", 7, 1, {{150, 7}, {150, 1}, kNoRadioWord, kNoRadioWord, {152, 17}}},
        {"colour 6 has no word", 0, 6, {{150, 7}, {150, 1}, kNoRadioWord, kNoRadioWord, {152, 34}}},
        {"colour 0 is not spoken", 0, 0, {{150, 7}, {150, 1}, kNoRadioWord, kNoRadioWord, {152, 34}}},
        {"class 5", 5, 1, {kNoRadioWord, kNoRadioWord, kNoRadioWord, kNoRadioWord, kNoRadioWord}},
        {"class 255", 255, 1, {kNoRadioWord, kNoRadioWord, kNoRadioWord, kNoRadioWord, kNoRadioWord}},
        {"class 46", 46, 1, {kNoRadioWord, kNoRadioWord, kNoRadioWord, kNoRadioWord, kNoRadioWord}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InCar(c.speechClass, c.colour);
        Report(CVec3(200, 200, 0));
        EXPECT_EQ(RadioPhraseOf(PoliceRadio::secondPhrase), c.second);
    }
    // In-vehicle flag without a vehicle.
    player->vehicle = nullptr;
    // The flag is still set, so the phrase stays empty and does not fall back to the words for a
    // suspect on foot.
    Report(CVec3(200, 200, 0));
    EXPECT_EQ(RadioPhraseOf(PoliceRadio::secondPhrase), (RadioWords{kNoRadioWord, kNoRadioWord, kNoRadioWord, kNoRadioWord, kNoRadioWord}));
    // An emitter that is no player's has no suspect.
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    {
        // The inner block ends this emitter's life while its report is running, which the checks
        // after the block rely on. The report is accepted even though its second phrase is empty.
        CPoliceRadioEmitter other;
        PoliceRadio::Reset();
        PoliceRadio::cooldownUntil = 0;
        other.ReportCrime(PoliceRadio::kCrimeEvent, 4, CVec3(200, 200, 0));
        EXPECT_EQ(RadioPhraseOf(PoliceRadio::secondPhrase), (RadioWords{kNoRadioWord, kNoRadioWord, kNoRadioWord, kNoRadioWord, kNoRadioWord}));
        EXPECT_EQ(PoliceRadio::reportingEmitter, &other);
    }
    EXPECT_EQ(PoliceRadio::reportState, 0) << "the reporting emitter's end ends the report";
    EXPECT_EQ(FrontEndSoundLog::Last(), 48);
}

// A whole report: load, framing sounds, words overlapping by 40 ms (the last part waits for its end), the second
// phrase, the end and its cool-down.
TEST_F(PoliceRadioTest, AReportRunsThroughBothPhrasesThenCoolsDown)
{
    Report(CVec3(200, 200, 0));   // first phrase: parts 0, 1, 3, 4
    const uint32_t reported = CFrameClock::gameTimeMs;
    // Only asks for the words. They have not arrived, so ToFirstWord still finds these parts in
    // state 2 and can fill them.
    Frame();
    EXPECT_EQ(PoliceRadio::partStates[0], 2);
    EXPECT_EQ(PoliceRadio::partStates[2], 1) << "no y word";
    ToFirstWord();
    // 2000 ms up to startTime and at least 300 ms more before the first word.
    EXPECT_GE(CFrameClock::gameTimeMs, reported + 2300);
    const std::vector<FrontEndSoundLog::Call> framing = FrontEndSoundLog::Calls();
    ASSERT_EQ(framing.size(), 2u);
    EXPECT_EQ(framing[0].event, 49);
    EXPECT_FLOAT_EQ(framing[0].db, -8.0f) << "no vehicle radio plays";
    EXPECT_EQ(framing[1].event, 47);
    EXPECT_FLOAT_EQ(framing[1].db, -14.0f);

    std::vector<int32_t> slots;
    // Each pass plays one word by hand. With length 500, time 450 leaves 50 ms and nothing
    // changes; 461 leaves 39 ms, under the 40 ms overlap, and the next word starts. That moves
    // currentSound, so it is read anew each pass. The guard bounds the loop if the phrase never
    // ends.
    for (int32_t guard = 0; guard < 10 && PoliceRadio::reportState == 7 && !PoliceRadio::inSecondPhrase; ++guard) {
        CSoundInstance* s = PoliceRadio::currentSound;
        ASSERT_NE(s, nullptr);
        slots.push_back(s->bankSlot);
        EXPECT_EQ(s->flags & 0x0107, 0x0107);
        EXPECT_EQ(s->eventId, 164);
        // The word carries its part number: slot 36 gives 3.
        EXPECT_FLOAT_EQ(s->userValue, static_cast<float>(s->bankSlot - PoliceRadio::kFirstSlot));
        s->length = 500;
        wanted.radio.UpdateSound(s, 450);
        EXPECT_EQ(PoliceRadio::currentSound, s) << "more than 40 ms left";
        wanted.radio.UpdateSound(s, 461);
        if (s->bankSlot == PoliceRadio::kFirstSlot + 4) {
            EXPECT_EQ(PoliceRadio::currentSound, s) << "the last part ends its phrase only at its end";
            wanted.radio.UpdateSound(s, -1);
        } else {
            // The word that handed over no longer reports to the emitter, though its last 39 ms
            // are still to play.
            EXPECT_FALSE(s->flags & SOUND_EMITTER_UPDATES);
        }
    }
    // Slot 35 is skipped because the centre of a zone has no y word.
    EXPECT_EQ(slots, (std::vector<int32_t>{33, 34, 36, 37}));
    EXPECT_EQ(PoliceRadio::inSecondPhrase, 1);
    // Back to state 2: the second phrase is loaded into the same slots and needs its own
    // WordsArrive, which ToFirstWord does.
    EXPECT_EQ(PoliceRadio::reportState, 2);
    EXPECT_EQ(RadioEvents(), (std::vector<int32_t>{49, 47, 49, 48}));

    FrontEndSoundLog::Clear();
    ToFirstWord();
    EXPECT_EQ(RadioEvents(), (std::vector<int32_t>{49, 47}));
    EXPECT_EQ(PoliceRadio::currentSound->bankSlot, 33);
    // A word that ends without passing the overlap point also starts the next one. On foot only
    // parts 0 and 4 have words, so slot 37 follows 33.
    wanted.radio.UpdateSound(PoliceRadio::currentSound, -1);
    ASSERT_NE(PoliceRadio::currentSound, nullptr);
    EXPECT_EQ(PoliceRadio::currentSound->bankSlot, 37);
    wanted.radio.UpdateSound(PoliceRadio::currentSound, -1);
    EXPECT_EQ(PoliceRadio::reportState, 0);
    // A phrase closes with 49 and 48; the end of the whole report adds another 48.
    EXPECT_EQ(RadioEvents(), (std::vector<int32_t>{49, 47, 49, 48, 48}));
    EXPECT_EQ(PoliceRadio::cooldownUntil, CFrameClock::gameTimeMs + 10000);

    // Within the cool-down a crime is dropped; after it, reported.
    CFrameClock::gameTimeMs += 9990;
    // 10 ms of the cool-down are left here. The next step lands exactly on cooldownUntil, and that
    // moment already accepts a report.
    wanted.radio.ReportCrime(PoliceRadio::kCrimeEvent, 4, CVec3(200, 200, 0));
    EXPECT_EQ(PoliceRadio::reportState, 0);
    CFrameClock::gameTimeMs += 10;
    wanted.radio.ReportCrime(PoliceRadio::kCrimeEvent, 4, CVec3(200, 200, 0));
    EXPECT_EQ(PoliceRadio::reportState, 2);
    // A running report refuses another.
    const RadioWords first = RadioPhraseOf(PoliceRadio::firstPhrase);
    // Kind and place both differ from the running report, so a phrase that was overwritten would
    // show.
    wanted.radio.ReportCrime(PoliceRadio::kCrimeEvent, 5, CVec3(-500, -500, 0));
    EXPECT_EQ(RadioPhraseOf(PoliceRadio::firstPhrase), first);
}

// RadioWords that do not arrive within 5 s end the report; cinema borders refuse a report and fade a playing word until
// it ends the report; Stop (true) cuts the word at once; a word the full list refuses ends the report.
TEST_F(PoliceRadioTest, DeadlinesBordersStopAndAFullListEndTheReport)
{
    Report(CVec3(200, 200, 0));
    // WordsArrive is not called, so nothing loads. 250 frames of 20 ms reach exactly loadDeadline,
    // which still counts as in time; the frame after it, at 5020 ms, ends the report.
    for (int32_t i = 0; i < 250; ++i)
        Frame();
    EXPECT_EQ(PoliceRadio::reportState, 2);
    Frame(20);
    EXPECT_EQ(PoliceRadio::reportState, 0) << "past the load deadline";
    EXPECT_EQ(FrontEndSoundLog::Last(), 48);

    // Cleared so that the borders alone can refuse the report.
    PoliceRadio::cooldownUntil = 0;
    CGameCamera::cinemaBorders = true;
    wanted.radio.ReportCrime(PoliceRadio::kCrimeEvent, 4, CVec3(200, 200, 0));
    EXPECT_EQ(PoliceRadio::reportState, 0);
    CGameCamera::cinemaBorders = false;

    Report(CVec3(200, 200, 0));
    ToFirstWord();
    CSoundInstance* word = PoliceRadio::currentSound;
    const float volume = word->volume;
    CGameCamera::cinemaBorders = true;
    // The frame only requests the end. The fading is done by the UpdateSound calls that follow, 12
    // off the volume over the two of them, and the state stays 7 until the word ends.
    Frame();
    EXPECT_EQ(PoliceRadio::endRequested, 1);
    wanted.radio.UpdateSound(word, 100);
    wanted.radio.UpdateSound(word, 120);
    EXPECT_FLOAT_EQ(word->volume, volume - 12.0f);
    EXPECT_EQ(PoliceRadio::reportState, 7);
    wanted.radio.UpdateSound(word, -1);
    EXPECT_EQ(PoliceRadio::reportState, 0) << "no later word starts";
    CGameCamera::cinemaBorders = false;

    Report(CVec3(200, 200, 0));
    ToFirstWord();
    word = PoliceRadio::currentSound;
    PoliceRadio::Stop(false);
    EXPECT_EQ(PoliceRadio::reportState, 7) << "asked to end, the word plays on";
    PoliceRadio::Stop(true);
    EXPECT_EQ(PoliceRadio::reportState, 0);
    // The entry belongs to the sound list, so it can still be read after the report has let go of
    // it.
    EXPECT_EQ(word->stopRequested, 1);
    EXPECT_EQ(word->emitter, nullptr);

    Report(CVec3(200, 200, 0));
    // Fills the list without playing anything. Loading still works, so the refusal comes only when
    // the first word is to start.
    for (CSoundInstance& e : CSoundList::Get().entries)
        e.active = 1;
    Frame();
    WordsArrive();
    // Leaves on state 7 as well, so a word that did start fails the check below instead of looping
    // on.
    while (PoliceRadio::reportState != 0 && PoliceRadio::reportState != 7)
        Frame();
    EXPECT_EQ(PoliceRadio::reportState, 0) << "the list refused the first word";
    EXPECT_EQ(FrontEndSoundLog::Last(), 48);
}

} // namespace
