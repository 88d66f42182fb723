/*
 * Checks what pickups leave behind and show: money and weapons dropped by peds, drop points,
 * prices and texts, hiding, spinning, prizes for collectable series, and photographed targets. The
 * fixture sets up a flat world and a camera at a known place, so distances, fades and projections
 * can be worked out by hand. Most tests create pickups, call one step of CPickupManager directly,
 * and read its static slots or its text list. Other results appear in the statistics, the player's
 * money, the garage message or the corona recorder, which are reset where a test depends on them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/Code/hud/FixedTextScreen.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "testkit/CoronaRecorder.h"
#include "Code/gameplay/AccidentList.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/TextRenderer.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgCamera.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/FrontEndSoundLog.h"

namespace {

constexpr int32_t kDisplayMoneyModel = 1250;
constexpr int32_t kDisplayPistolModel = 1251;
constexpr int32_t kDisplayKnifeModel = 1252;
constexpr int32_t kDisplayShotgunModel = 1253;
constexpr int32_t kDisplayPlainModel = 1254;
constexpr int32_t kDisplayCameraModel = 1255;
constexpr int32_t kDisplayForSaleModel = 1256;
constexpr int32_t kDisplayFrenzyModel = 1257;
constexpr int32_t kDisplayFrenzy2Model = 1258;
// Unlike the other three weapon models, this one gets no weapon record from SetUp; its model
// definition alone carries type 33, which is what the two-player hiding row needs.
constexpr int32_t kDisplayRifleModel = 1259;   // a weapon model of type 33
constexpr int32_t kDisplayPackageModel = 1260;

// Two-player mode runs while both player records have a ped; one ped in both does for the display rules.
void PdBothPlayers(CPedEntity* ped)
{
    // Both records point to a ped owned by the test world. TearDown clears them before the world
    // goes, so no record outlives the ped.
    CPlayerRecord::ms_players[0].ped = ped;
    CPlayerRecord::ms_players[1].ped = ped;
}

std::vector<int32_t> DisplaySlotsOfKind(uint8_t kind)
{
    // Slots come out in ascending order. The weapon test relies on this to tell the first pickup
    // created from the second.
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < CPickupManager::kCount; ++i)
        if (CPickupManager::ms_pickups[i].kind == kind)
            slots.push_back(i);
    return slots;
}

// The lines waiting in the glyph queue that are not shadow or outline copies.
std::vector<std::u16string> DisplayQueuedLines()
{
    std::vector<std::u16string> lines;
    // Walks the queue as it lies in memory: a header, then the text with its closing zero, then
    // padding to a multiple of 4. If the writer's layout changes, this walk has to change with it.
    for (int32_t pos = 0; pos < CTextRenderer::queueWrite;) {
        CQueuedLine head;
        // The header is copied out, since the queue is a plain byte buffer and its contents are
        // not an object of this type.
        std::memcpy(&head, CTextRenderer::glyphQueue + pos, sizeof(head));
        const auto* t = reinterpret_cast<const char16_t*>(CTextRenderer::glyphQueue + pos + sizeof(CQueuedLine));
        const std::u16string text = t;
        if (!head.copy)
            lines.push_back(text);
        // Five characters take 12 bytes with their closing zero and need no padding after a header
        // whose size is a multiple of 4; four characters take 10 and are rounded up to 12.
        pos = (pos + static_cast<int32_t>(sizeof(CQueuedLine) + (text.size() + 1) * 2) + 3) & ~3;
    }
    return lines;
}

// A world with a flat ground slab (top at z 0), pickup and weapon models, the camera at (0, -4, 1) looking along +y,
// and a scene camera that projects what lies in front of it.
class PickupDisplayTest : public ::testing::Test {
protected:
    std::unique_ptr<testkit::TaskTestWorld> world;
    CWeaponData savedWeapons[CWeaponData::kRecordCount];
    CCameraView savedView;
    // Together with savedView, savedSceneCamera and savedWeapons this keeps the static state that
    // the tests overwrite. TearDown writes it back, so tests elsewhere see the old camera and
    // weapons.
    CPlacementMatrix savedCamera;
    SgCamera* savedSceneCamera = nullptr;
    SgCamera sceneCamera{};

    void SetUp() override
    {
        // The world is built first and the test stops if it fails, because the models, pickups and
        // peds below depend on it.
        world = std::make_unique<testkit::TaskTestWorld>();
        ASSERT_TRUE(world->Ok());
        ASSERT_NE(world->AddGround(0.0f), nullptr);
        for (int32_t model : {kDisplayMoneyModel, kDisplayPlainModel, kDisplayCameraModel, kDisplayForSaleModel,
                              kDisplayFrenzyModel, kDisplayFrenzy2Model, kDisplayPackageModel})
            CModelDefStore::AddAtomic(model);
        for (auto [model, type] : {std::pair{kDisplayPistolModel, 22}, std::pair{kDisplayKnifeModel, 4},
                                   std::pair{kDisplayShotgunModel, 25}, std::pair{kDisplayRifleModel, 33}})
            CModelDefStore::AddWeapon(model)->weaponType = static_cast<uint32_t>(type);
        CPickupManager::ms_models.money = kDisplayMoneyModel;
        CPickupManager::ms_models.camerapickup = kDisplayCameraModel;
        CPickupManager::ms_models.propertyForSale = kDisplayForSaleModel;
        CPickupManager::ms_models.killfrenzy = kDisplayFrenzyModel;
        CPickupManager::ms_models.killfrenzy2plyr = kDisplayFrenzy2Model;

        // Copied before the calls of Weapon below, which overwrite three of the records.
        for (int32_t i = 0; i < CWeaponData::kRecordCount; ++i)
            savedWeapons[i] = CWeaponData::ms_records[i];
        Weapon(22, 2, kDisplayPistolModel, WEAPON_FIRE_INSTANT_HIT);
        Weapon(4, 1, kDisplayKnifeModel, WEAPON_FIRE_MELEE);
        Weapon(25, 3, kDisplayShotgunModel, WEAPON_FIRE_INSTANT_HIT);

        savedView = CGameCamera::views[0];
        savedCamera = CGameCamera::cameraMatrix;
        CGameCamera::activeView = 0;
        CGameCamera::views[0].mode = 4;
        CGameCamera::views[0].fov = 70.0f;
        CGameCamera::cameraMatrix.right = CVec3(1, 0, 0);
        CGameCamera::cameraMatrix.forward = CVec3(0, 1, 0);
        CGameCamera::cameraMatrix.up = CVec3(0, 0, 1);
        CGameCamera::cameraMatrix.position = CVec3(0, -4, 1);
        savedSceneCamera = CGameCamera::sceneCamera;
        // Each vector is the image of one world axis in view space: world x stays x, world y
        // becomes depth, and world z becomes height. A pickup at (0, 4, 0.5) gives (0, 0.5, 4)
        // and, with pos added, (0, -0.5, 8), so it is 8 ahead and 0.5 below. This has to agree
        // with cameraMatrix above, whose position maps to zero.
        sceneCamera.viewMatrix.right = {1, 0, 0};
        sceneCamera.viewMatrix.up = {0, 0, 1};
        sceneCamera.viewMatrix.at = {0, 1, 0};
        sceneCamera.viewMatrix.pos = {0, -1, 4};
        sceneCamera.nearPlane = 0.1f;
        sceneCamera.farPlane = 1000.0f;
        CGameCamera::sceneCamera = &sceneCamera;

        CStatTracker::Init();
        CPickupManager::Init();
        // Texts wait in a static list until they are drawn, and several tests never draw, so the
        // count is cleared both here and in TearDown.
        CPickupManager::ms_textCount = 0;
        CPlayerRecord::ms_players[0].money = 0;
        CGarageManager::messageKey[0] = 0;
        CGarageManager::messageStart = CGarageManager::messageEnd = 0;
    }
    void TearDown() override
    {
        // The pickups go first and the models last, so the pickup objects and the world's peds are
        // gone before the definitions they were made from.
        CPickupManager::Shutdown();
        CPickupManager::ms_models = {};
        CPickupManager::ms_textCount = 0;
        for (int32_t i = 0; i < CWeaponData::kRecordCount; ++i)
            CWeaponData::ms_records[i] = savedWeapons[i];
        CGameCamera::views[0] = savedView;
        CGameCamera::cameraMatrix = savedCamera;
        CGameCamera::sceneCamera = savedSceneCamera;
        CGameCamera::SetSphereTestRadius(0.0f);
        CGameCamera::cinemaBorders = false;
        CCutscenePlayer::cutsceneRunning = 0;
        CKillFrenzy::state = CKillFrenzy::STATE_IDLE;
        CContentOptions::Init();
        CPlayerRecord::ms_players[0].money = 0;
        // Tests may have put a ped of the world in these records; the pointers go before
        // world.reset() frees it.
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::ms_players[1].ped = nullptr;
        CGarageManager::messageKey[0] = 0;
        CGarageManager::messageStart = CGarageManager::messageEnd = 0;
        CStatTracker::Init();
        world.reset();
        CModelDefStore::Clear();
    }
    static void Weapon(int32_t type, int32_t slot, int32_t model, int32_t fireType)
    {
        // Sets just the fields these tests depend on; the rest of the record keeps what it had.
        // The -1 leaves the weapon without a second model.
        CWeaponData::ms_records[type].slot = slot;
        CWeaponData::ms_records[type].modelId1 = model;
        CWeaponData::ms_records[type].modelId2 = -1;
        CWeaponData::ms_records[type].fireType = fireType;
    }
    CPedEntity* DeadPed(const CVec3& at)
    {
        // The ped belongs to the test world, so no test deletes it. Nothing here marks it as dead
        // either: the tests call the drop functions on it directly.
        CPedEntity* ped = world->AddPed(4);
        ped->SetPosition(at);
        return ped;
    }
    static CObjectEntity* ObjectOf(int32_t handle)
    {
        // The handle has to be valid, because the resolved value is used as an index without a
        // check. The result can be null when the pickup has no object.
        return CPickupManager::ms_pickups[CPickupManager::ResolveHandle(handle)].object;
    }
    // The cast is not checked, so the entity passed in must really be an object entity.
    static uint32_t FlagsOf(const CWorldEntity* object) { return static_cast<const CObjectEntity*>(object)->objectFlags; }
};

TEST_F(PickupDisplayTest, DeadPedMoneySplitsIntoPickups)
{
    struct Row {
        uint16_t money;
        size_t pickups;
        uint32_t least, most;
    };
    // The bounds are the money divided by the number of pickups in whole numbers, and up to 3
    // more: 100 over 6 pickups gives 16 to 19, and 1000 over 7 gives 142 to 145.
    const Row rows[] = {{19, 1, 19, 22}, {100, 6, 16, 19}, {1000, 7, 142, 145}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.money);
        CPedEntity* ped = DeadPed(CVec3(0, 0, 1));
        ped->money = r.money;
        CPickupManager::DropMoneyOnDeath(ped);
        const std::vector<int32_t> slots = DisplaySlotsOfKind(8);
        ASSERT_EQ(slots.size(), r.pickups);
        for (int32_t slot : slots) {
            const CPickup& p = CPickupManager::ms_pickups[slot];
            EXPECT_GE(p.amount, r.least);
            EXPECT_LE(p.amount, r.most);
            EXPECT_EQ(p.model, kDisplayMoneyModel);
            // The height is stored in steps of 0.125, so it may be one step off the 0.5 expected
            // above the ground at 0.
            EXPECT_NEAR(p.GetPosition().z, 0.5f, 0.125f);   // on the ground, in eighths
        }
        EXPECT_EQ(ped->money, 0);
        // Empties the slots, so the next row counts its own pickups.
        CPickupManager::Shutdown();
    }
}

TEST_F(PickupDisplayTest, MoneyStaysWithPedsThatMayNotDropIt)
{
    struct Row {
        const char* what;
        void (*set)(CPedEntity*);
        bool drops;
    };
    // The captureless lambdas convert to plain function pointers. Each row starts from 50 units of
    // money and changes one thing, so the result can be put down to that change.
    const Row rows[] = {
        {"nine", [](CPedEntity* p) { p->money = 9; }, false},
        {"police officer", [](CPedEntity* p) { p->pedType = 6; }, false},
        {"medic", [](CPedEntity* p) { p->pedType = 18; }, false},
        {"firefighter", [](CPedEntity* p) { p->pedType = 19; }, false},
        {"state 18, a civilian", [](CPedEntity* p) { p->pedState = 18; }, true},
        {"no-drop flag", [](CPedEntity* p) { p->noMoneyDrop = 1; }, false},
        {"mission ped", [](CPedEntity* p) { p->creatorKind = PED_CREATOR_MISSION; }, false},
        {"mission ped allowed",
         [](CPedEntity* p) {
             p->creatorKind = PED_CREATOR_MISSION;
             p->moneyDropAllowed = 1;
         },
         true},
        {"content switch off", [](CPedEntity*) { CContentOptions::goreAllowed = 0; }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CPedEntity* ped = DeadPed(CVec3(0, 0, 1));
        ped->money = 50;
        r.set(ped);
        // Read after the row's change, because the first row lowers the money to 9 and that is
        // then the amount which must stay.
        const uint16_t before = ped->money;
        CPickupManager::DropMoneyOnDeath(ped);
        EXPECT_EQ(DisplaySlotsOfKind(8).empty(), !r.drops);
        EXPECT_EQ(ped->money, r.drops ? 0 : before);
        CPickupManager::Shutdown();
        // Init puts the content switch back; without it the last row would also affect whatever is
        // added after it.
        CContentOptions::Init();
    }
}

TEST_F(PickupDisplayTest, DroppedWeaponsMergeWithAnEarlierDropNearby)
{
    CPedEntity* first = DeadPed(CVec3(0, 0, 1));
    first->ReceiveWeapon(22, 50);
    first->ReceiveWeapon(4, 0);    // melee: dropped without ammunition
    first->ReceiveWeapon(25, 0);   // a gun without ammunition stays
    CPickupManager::DropWeaponsOnDeath(first);
    std::vector<int32_t> dropped = DisplaySlotsOfKind(4);
    ASSERT_EQ(dropped.size(), 2u);
    // Slot by slot: the knife (slot 1) before the pistol (slot 2).
    const CPickup& knife = CPickupManager::ms_pickups[dropped[0]];
    const CPickup& pistol = CPickupManager::ms_pickups[dropped[1]];
    EXPECT_EQ(pistol.model, kDisplayPistolModel);
    // A drop holds the smaller of the ped's ammunition and half the default: 50 is cut to 15,
    // while the 4 of the second ped below stay 4.
    EXPECT_EQ(pistol.amount, 15u);   // half the default 30
    EXPECT_EQ(knife.model, kDisplayKnifeModel);
    EXPECT_EQ(knife.amount, 0u);
    EXPECT_FALSE(first->HasWeapon(22));
    EXPECT_FALSE(first->HasWeapon(4));
    // Dropped 1.5 from the ped, 0.8 above the ground.
    const CVec3 at = pistol.GetPosition();
    // The tolerance allows for the rounding of both coordinates to eighths.
    EXPECT_NEAR(std::hypot(at.x, at.y), 1.5f, 0.15f);
    EXPECT_NEAR(at.z, 0.8f, 0.125f);

    // A second pistol within 5.5 units adds to the first; a little ammunition gives less than half the default.
    CPedEntity* second = DeadPed(CVec3(1, 0, 1));
    second->ReceiveWeapon(22, 4);
    CPickupManager::DropWeaponsOnDeath(second);
    EXPECT_EQ(DisplaySlotsOfKind(4).size(), 2u);
    // 15 + 4. The reference made earlier points at the slot itself and therefore shows the added
    // amount.
    EXPECT_EQ(pistol.amount, 19u);

    // Far away it is a pickup of its own; a mission drop is kind 22 and never merged; the no-drop flags keep all.
    CPedEntity* far = DeadPed(CVec3(20, 0, 1));
    far->ReceiveWeapon(22, 50);
    CPickupManager::DropWeaponsOnDeath(far);
    // Twenty units away the pistol gets a slot of its own, so there are now a knife and two
    // pistols of kind 4.
    EXPECT_EQ(DisplaySlotsOfKind(4).size(), 3u);
    CPedEntity* mission = DeadPed(CVec3(-20, 0, 1));
    mission->missionWeaponDrop = 1;
    mission->ReceiveWeapon(22, 50);
    CPickupManager::DropWeaponsOnDeath(mission);
    ASSERT_EQ(DisplaySlotsOfKind(22).size(), 1u);
    EXPECT_EQ(CPickupManager::ms_pickups[DisplaySlotsOfKind(22)[0]].amount, 15u);
    EXPECT_EQ(pistol.amount, 19u);
    CPedEntity* keeper = DeadPed(CVec3(0, 0, 1));
    keeper->noWeaponDrop[1] = 1;
    keeper->ReceiveWeapon(22, 50);
    CPickupManager::DropWeaponsOnDeath(keeper);
    EXPECT_TRUE(keeper->HasWeapon(22));
    // Three of kind 4 and one of kind 22 as before: the last ped has added nothing and still has
    // its pistol.
    EXPECT_EQ(DisplaySlotsOfKind(4).size() + DisplaySlotsOfKind(22).size(), 4u);
}

TEST_F(PickupDisplayTest, DropPointLiesOnTheGroundAwayFromOtherPickups)
{
    float x = 0, y = 0, z = 0;
    // Without ground below the result is just above the point.
    CPickupManager::FindDropPoint(100, 100, 5, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 100.0f);
    EXPECT_FLOAT_EQ(y, 100.0f);
    EXPECT_FLOAT_EQ(z, 5.4f);
    // Every drop round a point keeps 1.3 from the pickups already there.
    for (int32_t i = 0; i < 4; ++i) {
        CPickupManager::FindDropPoint(0, 0, 1, &x, &y, &z);
        // The point lies on a circle of radius 1.5 round the origin. Four points fit there easily:
        // at right angles to each other they are about 2.1 apart.
        EXPECT_NEAR(std::hypot(x, y), 1.5f, 1e-3f);
        EXPECT_FLOAT_EQ(z, 0.5f);
        for (const CPickup& p : CPickupManager::ms_pickups) {
            if (p.kind != 0) {
                // The points found are exact but the stored pickups are rounded to eighths, so 0.2
                // is taken off the required distance.
                EXPECT_GE(std::hypot(p.GetPosition().x - x, p.GetPosition().y - y), 1.3f - 0.2f);
            }
        }
        // Puts a pickup on the point just found, so the next round has one more to keep clear of.
        CPickupManager::CreatePickup(kDisplayPlainModel, 3, 0, 0, 0, nullptr, x, y, z);
    }
}

TEST_F(PickupDisplayTest, DeathTaskLeavesMoneyAndWeapons)
{
    CPedEntity* ped = DeadPed(CVec3(0, 0, 1));
    ped->money = 100;
    ped->ReceiveWeapon(22, 50);
    CTaskSimpleDead task(static_cast<int32_t>(CFrameClock::gameTimeMs), false);
    // A single call of Perform is enough to leave both kinds of drop. The six money pickups match
    // the split of 100 in DeadPedMoneySplitsIntoPickups.
    task.Perform(ped);
    EXPECT_EQ(DisplaySlotsOfKind(8).size(), 6u);
    EXPECT_EQ(DisplaySlotsOfKind(4).size(), 1u);
    EXPECT_EQ(ped->money, 0);
    // The task can leave entries in these two global lists, and TearDown does not clear them.
    CGlobalEventQueue::Flush();
    CAccidentList::Get().Clear();
}

TEST_F(PickupDisplayTest, AtMostSixteenTextsWithinFourteenUnits)
{
    // Property for sale at 100: the object shows 20 (times 5) and carries the price bit.
    std::vector<CObjectEntity*> objects;
    // The objects run from x -10 to 9 at y 4, which is 8 ahead of the camera. The farthest is
    // about 12.8 away, so all 20 are within 14 units and only the limit on the number of texts can
    // leave some out.
    for (int32_t i = 0; i < 20; ++i) {
        const int32_t h = CPickupManager::CreatePickup(kDisplayPlainModel, 18, 100, 0, 0, nullptr,
                                                       static_cast<float>(i - 10), 4.0f, 0.5f);
        objects.push_back(ObjectOf(h));
        ASSERT_NE(objects.back(), nullptr);
    }
    EXPECT_EQ(objects[0]->pickupValue, 20);
    EXPECT_TRUE(FlagsOf(objects[0]) & CPickupManager::kObjectShowsPrice);
    // One beyond 14 units of the camera in the ground plane, one plain pickup with nothing to show.
    const int32_t far = CPickupManager::CreatePickup(kDisplayPlainModel, 18, 100, 0, 0, nullptr, 0.0f, 10.5f, 0.5f);
    const int32_t plain = CPickupManager::CreatePickup(kDisplayPlainModel, 3, 100, 0, 0, nullptr, 1.0f, 2.0f, 0.5f);
    CPickupManager::PrepareObjectDraw(ObjectOf(far));
    CPickupManager::PrepareObjectDraw(ObjectOf(plain));
    EXPECT_EQ(CPickupManager::ms_textCount, 0);

    for (CObjectEntity* object : objects)
        CPickupManager::PrepareObjectDraw(object);
    // Twenty objects asked for a text. The list stops at its maximum and the rest are dropped
    // without writing past the end.
    ASSERT_EQ(CPickupManager::ms_textCount, CPickupManager::kMaxTexts);
    const CPickupText& first = CPickupManager::ms_texts[0];
    // The object holds 20, a fifth of the price, and the text multiplies it back to 100.
    EXPECT_EQ(first.price, 100);
    EXPECT_EQ(first.text, nullptr);
    // Camera at (0, -4): the first object at (-10, 4) is sqrt(164) away.
    EXPECT_EQ(first.alpha, static_cast<uint8_t>((1.0f - std::sqrt(164.0f) / 14.0f) * 255.0f));
    EXPECT_EQ(first.r, 128);   // a model without an icon of its own: colour 0
    EXPECT_GT(first.sizeY, 0.0f);
}

TEST_F(PickupDisplayTest, TextsDrawPricesAndPropertyKeys)
{
    FixedTextScreen screen;
    screen.Set();
    // The queue is emptied before and after the test, so the lines read below are the ones drawn
    // here and none are left for other tests.
    CTextRenderer::queueWrite = 0;
    // The text entry keeps a pointer to these characters, so the string must stay alive and
    // unchanged until DrawTexts has run.
    const std::u16string sale = u"BUY ~1~";
    // The last three values are the number-token switch, the price and the text. Without a text
    // the price is drawn with a dollar sign, and with neither price nor text nothing is drawn.
    // With a text and the switch on, the price replaces the token, even when it is 0.
    CPickupManager::ms_texts[0] = CPickupText{100, 100, 30, 255, 0, 0, 255, false, 1500, nullptr};
    CPickupManager::ms_texts[1] = CPickupText{100, 200, 30, 255, 0, 0, 255, false, 0, nullptr};   // nothing
    CPickupManager::ms_texts[2] = CPickupText{100, 300, 30, 255, 0, 0, 255, true, 0,
                                              reinterpret_cast<const uint16_t*>(sale.c_str())};
    CPickupManager::ms_textCount = 3;
    CPickupManager::DrawTexts();
    EXPECT_EQ(DisplayQueuedLines(), (std::vector<std::u16string>{u"$1500", u"BUY 0"}));
    // Drawing uses up the list, so each frame has to collect its texts again.
    EXPECT_EQ(CPickupManager::ms_textCount, 0);
    EXPECT_EQ(CTextRenderer::current.fontSlot, 1);   // typeface 3
    CTextRenderer::queueWrite = 0;
    screen.Restore();
}

TEST_F(PickupDisplayTest, PropertyForSaleTextTakesItsHelpKey)
{
    const int32_t h =
        CPickupManager::CreatePickup(kDisplayForSaleModel, 18, 500, 0, 0, "PROP_3", 0.0f, 4.0f, 0.5f);
    CPickupManager::PrepareObjectDraw(ObjectOf(h));
    ASSERT_EQ(CPickupManager::ms_textCount, 1);
    // The key given at creation makes this a text with number tokens, where the property without a
    // key in the test above showed a bare price.
    EXPECT_TRUE(CPickupManager::ms_texts[0].numberTokens);
    EXPECT_EQ(CPickupManager::ms_texts[0].r, 255);   // icon 47
    EXPECT_EQ(CPickupManager::ms_texts[0].g, 100);
    EXPECT_STREQ(CPickupManager::HelpKeyOf(CPickupManager::ms_pickups[h & 0xFFFF]), "PROP_3");
}

TEST_F(PickupDisplayTest, CameraPickupShowsOnlyThroughThePhotoView)
{
    const int32_t h = CPickupManager::CreatePickup(kDisplayCameraModel, 20, 0, 0, 0, nullptr, 0.0f, 4.0f, 0.5f);
    CObjectEntity* object = ObjectOf(h);
    CCoronaRecorder coronas;
    // SetUp left the view in mode 4, where the object is hidden and a corona marks its place
    // instead.
    CPickupManager::PrepareObjectDraw(object);
    EXPECT_TRUE(FlagsOf(object) & CPickupManager::kObjectHidden);
    std::vector<CCoronaRecorder::CRequest> seen = coronas.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].texture, 1);
    EXPECT_GE(seen[0].colour.r, 100);
    EXPECT_FLOAT_EQ(seen[0].range, 100.0f);
    EXPECT_FLOAT_EQ(seen[0].fadeSpeed, 15.0f);
    // Drops the request of the first draw, so the count below covers the second draw alone.
    CCoronaRecorder::Clear();
    CGameCamera::views[0].mode = 46;
    CPickupManager::PrepareObjectDraw(object);
    // The same object was hidden a moment ago, so the bit is cleared again in mode 46 and not
    // merely left unset.
    EXPECT_FALSE(FlagsOf(object) & CPickupManager::kObjectHidden);
    EXPECT_EQ(coronas.Count(), 0);
}

TEST_F(PickupDisplayTest, HidingRules)
{
    struct Row {
        const char* what;
        int32_t model;
        uint8_t kind;
        float x, y;
        void (*set)();
        bool hidden;
    };
    // Static because the rows hold plain function pointers: a lambda that captured a local could
    // not be stored there, while a static variable needs no capture.
    static CPedEntity* secondPlayer = nullptr;
    secondPlayer = DeadPed(CVec3(50, 50, 1));
    // The pairs show how narrow each rule is. Cinema borders hide kind 3 but not kind 16,
    // two-player mode hides weapon type 33 but not type 22, and the restricted edition hides the
    // frenzy at (1485, -1658) but not one about 12.5 units away.
    const Row rows[] = {
        {"plain", kDisplayPlainModel, 3, 0, 0, [] {}, false},
        {"cutscene", kDisplayPlainModel, 3, 0, 0, [] { CCutscenePlayer::cutsceneRunning = 1; }, true},
        {"frenzy", kDisplayFrenzyModel, 3, 0, 0, [] {}, false},
        {"frenzy running", kDisplayFrenzyModel, 3, 0, 0, [] { CKillFrenzy::state = CKillFrenzy::STATE_RUNNING; }, true},
        {"frenzy without content", kDisplayFrenzyModel, 3, 0, 0, [] { CContentOptions::goreAllowed = 0; }, true},
        {"kind 21 with two players", kDisplayPlainModel, 21, 0, 0,
         [] { CPlayerRecord::ms_players[1].ped = secondPlayer; }, true},
        {"restricted frenzy near", kDisplayFrenzy2Model, 3, 1485, -1658,
         [] { CContentOptions::restrictedEdition = 1; }, true},
        {"restricted frenzy away", kDisplayFrenzy2Model, 3, 1479, -1647,
         [] { CContentOptions::restrictedEdition = 1; }, false},
        {"cinematic", kDisplayPlainModel, 3, 0, 0, [] { CGameCamera::StartCinemaBorders(); }, true},
        {"cinematic asset", kDisplayPlainModel, 16, 0, 0, [] { CGameCamera::StartCinemaBorders(); }, false},
        {"two players rifle", kDisplayRifleModel, 3, 0, 0, [] { PdBothPlayers(secondPlayer); }, true},
        {"two players pistol", kDisplayPistolModel, 3, 0, 0, [] { PdBothPlayers(secondPlayer); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A loose pickup that never enters a slot: the decision needs nothing but its model, kind
        // and position.
        CPickup pickup;
        pickup.model = static_cast<uint16_t>(r.model);
        pickup.kind = r.kind;
        // Turned into eighths as in a real slot: 1485 becomes 11880. A 16-bit value limits
        // coordinates to just under 4096 either way, which these rows respect.
        pickup.position[0] = static_cast<int16_t>(r.x * 8);
        pickup.position[1] = static_cast<int16_t>(r.y * 8);
        r.set();
        EXPECT_EQ(CPickup::IsHidden(pickup), r.hidden);
        // Each switch a row may have set is put back here, after the check; a row that uses a new
        // one needs its reset added.
        CCutscenePlayer::cutsceneRunning = 0;
        CKillFrenzy::state = CKillFrenzy::STATE_IDLE;
        CContentOptions::Init();
        CPlayerRecord::ms_players[1].ped = nullptr;
        CGameCamera::cinemaBorders = false;
        CPlayerRecord::ms_players[0].ped = nullptr;
    }
}

TEST_F(PickupDisplayTest, PickupObjectsSpinAndScaleBySize)
{
    // The spin repeats every 2048 ms, so ten full periods drop out and 512 remain. A quarter of
    // the period gives about 1.565 radians, close to a quarter turn.
    CFrameClock::gameTimeMs = 2048 * 10 + 512;
    const float angle = 512 * 0.0030566407f;
    struct Row {
        float size;   // the box model's largest extent
        float scale;
    };
    // Small models are enlarged: an extent of 0.6 is scaled by 1.6, while from 1.2 upwards the
    // scale is 1 and large models are not shrunk.
    const Row rows[] = {{0.6f, 1.6f}, {1.2f, 1.0f}, {3.0f, 1.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.size);
        const int32_t model = world->BoxModel(CVec3(0, 0, 0), CVec3(0.1f, 0.1f, r.size));
        const int32_t h = CPickupManager::CreatePickup(model, 3, 0, 0, 0, nullptr, 0.0f, 4.0f, 0.5f);
        CObjectEntity* object = ObjectOf(h);
        // Through the entity's own pre-draw step, which a pickup object takes part in.
        object->PrepareDraw();
        const CPlacementMatrix& m = object->GetFullMatrix();
        // The four checks describe a turn about the vertical axis with the same scale on each
        // axis. The position check below makes sure the scale does not move the object.
        EXPECT_NEAR(m.right.x, r.scale * std::cos(angle), 1e-4f);
        EXPECT_NEAR(m.right.y, r.scale * std::sin(angle), 1e-4f);
        EXPECT_NEAR(m.forward.x, -r.scale * std::sin(angle), 1e-4f);
        EXPECT_NEAR(m.up.z, r.scale, 1e-4f);
        EXPECT_NEAR(m.position.y, 4.0f, 1e-4f);
        // All rows use the same point, so each takes its pickup away again.
        CPickupManager::RemovePickup(h);
    }
}

TEST_F(PickupDisplayTest, MoneyAndPackageObjectsSpinWithoutBeingPickups)
{
    // These objects are recognised by model number through this table, so the test's own numbers
    // are entered here and the table is reset at the end.
    CModelIdTable::ids[CModelIdTable::Money] = static_cast<int16_t>(kDisplayMoneyModel);
    CModelIdTable::ids[CModelIdTable::Package1] = static_cast<int16_t>(kDisplayPackageModel);
    // 13288 ms leaves 1000 both modulo 4096 and modulo 2048. Money turns once in 2048 ms and the
    // package at half that speed, so the same 1000 ms give about 3.06 and 1.53 radians.
    CFrameClock::gameTimeMs = 4096 * 3 + 1000;
    struct Row {
        int32_t model;
        float angle;
    };
    const Row rows[] = {{kDisplayMoneyModel, (1000 % 2048) * 0.0030566407f},
                        {kDisplayPackageModel, 1000 * 0.0015283204f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.model);
        CObjectEntity* object = CObjectEntity::Create(r.model);
        ASSERT_NE(object, nullptr);
        object->SetPosition(CVec3(0, 2, 0.5f));
        // Asks for the pre-draw step by hand, as this object does not come from a pickup.
        object->m_flags |= ENTITY_FLAG_PREPARE_DRAW;
        // Without the pickup bit, the spin checked below can come from nothing but the model.
        ASSERT_FALSE(FlagsOf(object) & CPickupManager::kObjectIsPickup);
        object->PrepareDraw();
        const CPlacementMatrix& m = object->GetFullMatrix();
        EXPECT_NEAR(m.right.x, std::cos(r.angle), 1e-4f);
        EXPECT_NEAR(m.right.y, std::sin(r.angle), 1e-4f);
        EXPECT_NEAR(m.up.z, 1.0f, 1e-4f);
        delete object;
    }
    CModelIdTable::Reset();
}

TEST_F(PickupDisplayTest, CollectableSeriesCountPayAndComplete)
{
    struct Row {
        const char* what;
        void (*collect)();
        int32_t countStat, totalStat;
        int32_t before, total;
        const char* message;
        int32_t paid;
    };
    // The prize is 100 for each item, and the one that reaches the total adds 100000 more. A total
    // of 0 never completes the series: the count becomes 1 and the single-item message appears.
    const Row rows[] = {
        {"oyster", CPickupManager::CollectOyster, 243, 244, 2, 5, "OY_ONE", 100},
        {"last oyster", CPickupManager::CollectOyster, 243, 244, 4, 5, "OY_ALL", 100100},
        {"horseshoe", CPickupManager::CollectHorseshoe, 241, 242, 0, 50, "HO_ONE", 100},
        {"last horseshoe", CPickupManager::CollectHorseshoe, 241, 242, 49, 50, "HO_ALL", 100100},
        {"horseshoe without total", CPickupManager::CollectHorseshoe, 241, 242, 0, 0, "HO_ONE", 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CStatTracker::Init();
        CStatTracker::WriteValue(r.countStat, static_cast<float>(r.before));
        CStatTracker::WriteValue(r.totalStat, static_cast<float>(r.total));
        // Starting from 7 shows that the prize is added to the account instead of replacing it.
        CPlayerRecord::ms_players[0].money = 7;
        FrontEndSoundLog::Clear();
        CGarageManager::messageKey[0] = 0;
        r.collect();
        EXPECT_EQ(CStatTracker::ReadValue(r.countStat), static_cast<float>(r.before + 1));
        EXPECT_EQ(CPlayerRecord::ms_players[0].money, 7 + r.paid);
        EXPECT_STREQ(CGarageManager::messageKey, r.message);
        EXPECT_EQ(CGarageManager::messageEnd - CGarageManager::messageStart, 5000u);
        // The closing message has no numbers to show, so both are -1; the others carry the new
        // count and the total.
        const bool last = r.paid > 100;
        EXPECT_EQ(CGarageManager::messageNumber1, last ? -1 : r.before + 1);
        EXPECT_EQ(CGarageManager::messageNumber2, last ? -1 : r.total);
        EXPECT_EQ(FrontEndSoundLog::Last(), 13);
    }
    // Each horseshoe adds 1000 / total to the progress statistic; a zero total adds nothing.
    CStatTracker::Init();
    // 1000 / 50 gives 20. With the total at 0 the next call must skip the division, and the
    // progress stays at 20.
    CStatTracker::WriteValue(242, 50);
    CPickupManager::CollectHorseshoe();
    EXPECT_EQ(CStatTracker::ReadValue(233), 20.0f);
    CStatTracker::WriteValue(242, 0);
    CPickupManager::CollectHorseshoe();
    EXPECT_EQ(CStatTracker::ReadValue(233), 20.0f);
    // The prize saturates at the top of the account.
    CStatTracker::WriteValue(244, 1);
    CStatTracker::WriteValue(243, 0);
    // Just 50 below the largest value, so even the 100 for a single item would overflow. The sum
    // stops at INT32_MAX and does not turn negative.
    CPlayerRecord::ms_players[0].money = INT32_MAX - 50;
    CPickupManager::CollectOyster();
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, INT32_MAX);
}

TEST_F(PickupDisplayTest, SnapshotTakesTheNearestPhotoTargetInReach)
{
    // Everything within 30 units of the camera counts as in view; the reach at field of view 70 is 25.7.
    CGameCamera::SetSphereTestRadius(30.0f);
    CStatTracker::WriteValue(232, 3);
    // From the camera at y -4 the four lie 10, 6, 4 and 27 units away. The nearer target is
    // created second, so slot order can't explain the choice, and the closest of all is of kind 3
    // and must be ignored.
    const int32_t farther = CPickupManager::CreatePickup(kDisplayCameraModel, 20, 0, 0, 0, nullptr, 0, 6, 1);
    const int32_t nearest = CPickupManager::CreatePickup(kDisplayCameraModel, 20, 0, 0, 0, nullptr, 0, 2, 1);
    const int32_t other = CPickupManager::CreatePickup(kDisplayPlainModel, 3, 0, 0, 0, nullptr, 0, 0, 1);
    // At 27 units it is inside the 30 that count as in view but beyond the 25.7 of reach, so the
    // reach alone keeps it out.
    const int32_t outOfReach = CPickupManager::CreatePickup(kDisplayCameraModel, 20, 0, 0, 0, nullptr, 0, 23, 1);
    CPickupManager::PhotographSnapshot();
    // One photograph takes one target and empties its slot and object, while the other pickups
    // stay as they were.
    EXPECT_EQ(CPickupManager::ms_pickups[nearest & 0xFFFF].kind, 0);
    EXPECT_EQ(CPickupManager::ms_pickups[nearest & 0xFFFF].object, nullptr);
    EXPECT_EQ(CPickupManager::ms_pickups[farther & 0xFFFF].kind, 20);
    EXPECT_EQ(CPickupManager::ms_pickups[other & 0xFFFF].kind, 3);
    EXPECT_EQ(CStatTracker::ReadValue(231), 1.0f);
    EXPECT_STREQ(CGarageManager::messageKey, "SN_ONE");
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 100);
    CPickupManager::PhotographSnapshot();
    EXPECT_EQ(CPickupManager::ms_pickups[farther & 0xFFFF].kind, 0);
    // The last target lies beyond the reach: nothing more is taken.
    CPickupManager::PhotographSnapshot();
    // A photograph that takes nothing leaves the target in place, and the count of 2 below shows
    // that it adds nothing to the statistic.
    EXPECT_EQ(CPickupManager::ms_pickups[outOfReach & 0xFFFF].kind, 20);
    EXPECT_EQ(CStatTracker::ReadValue(231), 2.0f);
}

}   // namespace
