/*
 * Checks cheat codes from key press to effect. Most tests put the hash of a code into a private
 * table at the cheat's index, then type letters as SDL events; each frame passes the events to the
 * key record and lets the cheats read it. Others call an action directly, which skips the
 * matching. Results are read from the cheat flags, the statistics, the remembered briefs and the
 * game state that the actions change. Much of that state is static, so the fixture resets it
 * around each test.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/IOSViewController.h"
#include "OS/OsApplication.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/PlayerPools.h"
#include "testkit/TempFolders.h"
#include "tests/Code/hud/KeyedTexts.h"

namespace {

// The hash the matcher compares for a code typed on the keyboard: newest key first, each letter as its upper-case
// and then its lower-case character.
uint32_t TypedHash(const char* code)
{
    // For "CD" this builds "dDcC": the last letter comes first, and each lower-case character
    // stands before its upper-case one because it was fed later.
    std::string newestFirst;
    for (int32_t i = static_cast<int32_t>(std::strlen(code)) - 1; i >= 0; --i) {
        newestFirst.push_back(static_cast<char>(std::tolower(code[i])));
        newestFirst.push_back(static_cast<char>(std::toupper(code[i])));
    }
    return NameKey(newestFirst.c_str());
}

class CheatCodesTest : public ::testing::Test {
protected:
    testkit::TempFolders folders;
    IOSViewController view;
    // Stands in for the game's own code table while a test runs. The index of an entry is the
    // cheat's number and also its index in the flags.
    std::array<uint32_t, CCheatCodes::kCheatCount> table{};
    CPedEntity* ped = nullptr;
    KeyedTexts texts{{{"CHEAT1", "on"}, {"CHEAT8", "off"}, {"YOUCHTD", "cheated"}}};

    static void SetUpTestSuite()
    {
        // SDL picks the video driver during initialisation, so the hint has to come first; the
        // offscreen driver needs no display.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override
    {
        testkit::StartPlayerPools();
        folders.Install();
        OsTimeInit();
        OsInputReset();
        OsInputFrameAdvance(1);
        // Created after the pools are started and deleted in TearDown before they are stopped.
        ped = new CPedEntity(0);
        CPlayerRecord::ms_players[0].ped = ped;
        CStatTracker::Init();
        CCheatCodes::Reset();
        // Resetting the cheats leaves this as it is, so without clearing it here the notice would
        // appear only in the first test that triggers it.
        CCheatCodes::noticeShown = 0;
        CCheatCodes::codeHashes = table.data();
        std::memset(CScreenMessages::rememberedBriefs, 0, sizeof CScreenMessages::rememberedBriefs);
    }
    void TearDown() override
    {
        // The table belongs to this fixture object and dies with it, so the static pointer must go
        // back to the game's table.
        CCheatCodes::codeHashes = saved;
        CCheatCodes::Reset();
        // The weapon set test leaves this at 1.
        CCheatCodes::weaponSet4Variant = 0;
        CCutscenePlayer::cutsceneRunning = 0;
        std::memset(CScreenMessages::rememberedBriefs, 0, sizeof CScreenMessages::rememberedBriefs);
        // The record lets go of the ped before it is deleted, so it never holds a dangling
        // pointer.
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete ped;
        CStatTracker::Init();
        OsInputReset();
        testkit::StopPlayerPools();
    }

    // One game frame: the host's queued events reach the key record, then the cheats read the keys.
    void Frame()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
                OsDispatchKeyEvent(view, e);
        OsInputFrameAdvance(1);
        CCheatCodes::Update();
    }
    static void Push(SDL_Scancode key, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key;
        e.key.keysym.sym = SDL_GetKeyFromScancode(key);
        // SDL copies the event into its queue, so the local one may go out of scope.
        SDL_PushEvent(&e);
    }
    // Types letters, one press and release per two frames.
    void Type(const char* letters)
    {
        for (const char* c = letters; *c; ++c) {
            // SDL numbers the letter scancodes in a row from A, so 'C' becomes SDL_SCANCODE_A + 2.
            // Only letters may be passed in.
            const auto key = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (std::toupper(*c) - 'A'));
            // Press and release go into separate frames, so an update sees the key down before it
            // comes up, and a repeated letter counts as a new press.
            Push(key, true);
            Frame();
            Push(key, false);
            Frame();
        }
    }
    // The keys of the help texts remembered as briefs, newest first.
    static std::vector<std::string> Shown()
    {
        std::vector<std::string> keys;
        // Records without text are skipped. Reading a key stops at eight characters, so one that
        // fills its field with no terminator is not overrun.
        for (const CRememberedBrief& b : CScreenMessages::rememberedBriefs)
            if (b.text)
                keys.emplace_back(b.key, strnlen(b.key, 8));
        return keys;
    }

    // Initialised when the fixture is constructed, which is before SetUp points the codes at the
    // test table.
    const uint32_t* saved = CCheatCodes::codeHashes;
};

TEST_F(CheatCodesTest, TypedLettersMatchByTheirNewestTails)
{
    table[35] = TypedHash("XYZ");
    table[37] = TypedHash("WXYZ");   // the longer tail wins over cheat 35
    table[38] = TypedHash("QRS");
    table[41] = TypedHash("QRS");    // one tail: the lower index wins
    table[42] = NameKey("dDcC");     // two letters are only four characters
    // At the final Z the buffer reads "zZyYxXwW", so both the six-character tail of cheat 35 and
    // the eight-character tail of cheat 37 match.
    Type("WXYZ");
    EXPECT_EQ(CCheatCodes::flags[37], 1);
    EXPECT_EQ(CCheatCodes::flags[35], 0);
    EXPECT_EQ(CCheatCodes::typed[0], 0);   // a match empties the buffer
    Type("QRS");
    EXPECT_EQ(CCheatCodes::flags[38], 1);
    EXPECT_EQ(CCheatCodes::flags[41], 0);
    // The QRS match emptied the buffer, so it now holds just these two letters. Four characters do
    // not match even though the table has their hash, while the six of QRS did.
    Type("CD");
    EXPECT_EQ(CCheatCodes::flags[42], 0);
    // A letter feeds its upper-case and then its lower-case character, newest first.
    EXPECT_EQ(std::string(CCheatCodes::typed), "dDcC");
    EXPECT_EQ(CCheatCodes::flags[CCheatCodes::kCheatUsed], 1);
    // Two codes matched, WXYZ and QRS, and the statistic counts each once.
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(137), 2.0f);
}

TEST_F(CheatCodesTest, TheBufferKeepsTwentyNineCharacters)
{
    table[56] = TypedHash("ABCDEFGHIJKLMN");    // 28 characters
    table[57] = TypedHash("OPQRSTUVWXYZAB");    // 28 characters
    table[60] = TypedHash("COPQRSTUVWXYZAB");   // 30 characters: never
    Type("ABCDEFGHIJKLMN");
    EXPECT_EQ(CCheatCodes::flags[56], 1);
    // Fifteen letters feed 30 characters, one more than the buffer keeps, so the oldest one drops
    // out and cheat 60 cannot match. The newest 28 are still whole and match cheat 57.
    Type("COPQRSTUVWXYZAB");
    EXPECT_EQ(CCheatCodes::flags[60], 0);
    EXPECT_EQ(CCheatCodes::flags[57], 1);
    EXPECT_EQ(CCheatCodes::typed[CCheatCodes::kBufferSize - 1], 0);
}

TEST_F(CheatCodesTest, OneCodeCannotCompleteAnother)
{
    table[61] = TypedHash("KLM");
    table[62] = TypedHash("LMN");
    // KLM matches at the M and empties the buffer, so the N stands alone and LMN is never
    // complete, although its letters were typed in order.
    Type("KLMN");
    EXPECT_EQ(CCheatCodes::flags[61], 1);
    EXPECT_EQ(CCheatCodes::flags[62], 0);
}

TEST_F(CheatCodesTest, SwitchTextsAndTheNoticeOncePerProcess)
{
    table[68] = TypedHash("JUMP");
    Type("JUMP");
    Type("JUMP");
    EXPECT_EQ(CCheatCodes::flags[68], 0);
    // Newest first: the second JUMP switched the cheat off, while the first one switched it on and
    // then brought up the notice.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"CHEAT8", "YOUCHTD", "CHEAT1"}));
    // The notice survives a reset of the cheats.
    CCheatCodes::Reset();
    std::memset(CScreenMessages::rememberedBriefs, 0, sizeof CScreenMessages::rememberedBriefs);
    Type("JUMP");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"CHEAT1"}));
}

TEST_F(CheatCodesTest, NoKeyCountsDuringACutscene)
{
    table[70] = TypedHash("SWIM");
    // Letters typed during the cutscene are dropped rather than stored for later, so the code has
    // to be typed again in full afterwards.
    CCutscenePlayer::cutsceneRunning = 1;
    Type("SWIM");
    EXPECT_EQ(CCheatCodes::typed[0], 0);
    CCutscenePlayer::cutsceneRunning = 0;
    Type("SWIM");
    EXPECT_EQ(CCheatCodes::flags[70], 1);
}

TEST_F(CheatCodesTest, GameSpeedStepsStopAtTheirLimits)
{
    // Each row lists the scale after three runs of one cheat, starting from 1. Cheat 19 doubles it
    // up to 4 and cheat 20 halves it down to 0.25; the third run shows the limit holding.
    const struct {
        int32_t cheat;
        float scales[3];
    } cases[] = {{19, {2.0f, 4.0f, 4.0f}}, {20, {0.5f, 0.25f, 0.25f}}};
    for (const auto& c : cases) {
        CCheatCodes::Reset();
        EXPECT_FLOAT_EQ(CFrameClock::timeScale, 1.0f);
        for (float expected : c.scales) {
            CCheatCodes::RunAction(c.cheat);
            EXPECT_FLOAT_EQ(CFrameClock::timeScale, expected) << c.cheat;
        }
    }
    CCheatCodes::Reset();
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 1.0f);
}

TEST_F(CheatCodesTest, AVehicleCheatInsideStillCounts)
{
    table[24] = TypedHash("CARONE");
    // A non-zero area puts the player inside, where no vehicle is created. The code still matches,
    // so the used flag, the statistic and both messages appear as usual.
    ped->m_area = 3;
    Type("CARONE");
    EXPECT_EQ(CCheatCodes::flags[CCheatCodes::kCheatUsed], 1);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(137), 1.0f);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"YOUCHTD", "CHEAT1"}));
    EXPECT_EQ(CEntityPools::ms_vehiclePool->CountInUse(), 0);
    EXPECT_EQ(CCheatCodes::SpawnVehicle(400), nullptr);
}

TEST_F(CheatCodesTest, ExclusiveCheatsSwitchEachOtherOff)
{
    for (int32_t f : {49, 55, 78, 83})
        CCheatCodes::flags[f] = 1;
    // Set by hand so that the check below can tell a cheat ended through its action from one whose
    // flag was merely cleared.
    CPostProcessing::spareEffectFlag = 1;
    CCheatCodes::CancelExclusiveCheats(54);
    for (int32_t f : {49, 55, 78, 83})
        EXPECT_EQ(CCheatCodes::flags[f], 0) << f;
    // Switched off through its action, which clears the effect it set.
    EXPECT_EQ(CPostProcessing::spareEffectFlag, 0);
    // A reset clears the flags and releases a forced weather.
    CCheatCodes::flags[18] = 1;
    CWeatherSystem::forcedWeatherType = 9;
    CCheatCodes::Reset();
    EXPECT_EQ(CCheatCodes::flags[18], 0);
    // The value -1 means that no weather is forced.
    EXPECT_EQ(CWeatherSystem::forcedWeatherType, -1);
}

// A weapon set gives only the weapons whose models have loaded.
TEST_F(CheatCodesTest, AWeaponSetGivesOnlyLoadedWeapons)
{
    CResourceStreamer::Init();
    const int32_t types[] = {45, 38, 11};
    const int32_t models[] = {369, 362, 322};
    CWeaponData saved3[3];
    for (int32_t i = 0; i < 3; ++i) {
        CWeaponData& d = CWeaponData::ms_records[types[i]];
        saved3[i] = d;
        // Slots 9, 10 and 11 keep the three weapons apart, so none can take another's place on the
        // ped.
        d.slot = static_cast<decltype(d.slot)>(9 + i);
        d.modelId1 = models[i];
        d.modelId2 = -1;
    }
    // The record is reachable only as const, so the cast marks model 362 as loaded without
    // streaming anything. It belongs to weapon 38, the one weapon the ped should get.
    const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(362)).state = RESSTATE_LOADED;
    CCheatCodes::RunAction(3);
    EXPECT_TRUE(ped->HasWeapon(38));
    EXPECT_FALSE(ped->HasWeapon(45));
    EXPECT_FALSE(ped->HasWeapon(11));
    EXPECT_EQ(CCheatCodes::weaponSet4Variant, 1);
    // The weapon records are shared by the whole process, so the changed ones are put back. The
    // checks above do not stop the test when they fail, so this still runs.
    for (int32_t i = 0; i < 3; ++i)
        CWeaponData::ms_records[types[i]] = saved3[i];
    CResourceStreamer::Shutdown();
}

} // namespace
