#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <vector>

#include "Code/ai/EventTypes.h"
#include "Code/Core/MobileSettings.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/hud/TextRenderer.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/scene/SgCamera.h"
#include "Code/peds/PlayerPedEntity.h"
#include "OS/OsDevice.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SpeechLog.h"

namespace {

constexpr float kTargetingDeg = 3.14159265f / 180.0f;
constexpr int32_t kTargetingGun = 33;   // a gun whose data has one skill row

// The screen point of a world point through the test's camera; false when it does not project.
bool ScreenPoint(const CVec3& p, CVec3& out) { return ProjectWorldToScreen(p, &out, nullptr, nullptr, 1, 1); }

// An input handler of a chosen kind that answers nothing.
class TargetingDevice : public CInputDevice {
public:
    explicit TargetingDevice(int32_t kind) : kind(kind) {}
    int32_t kind;
    bool IsActionBound(int32_t) const override { return false; }
    bool IsActionAvailable(int32_t) const override { return false; }
    bool IsActionDoubleTapped(int32_t) const override { return false; }
    bool IsActionJustPressed(int32_t) const override { return false; }
    bool IsActionDown(int32_t, float*) const override { return false; }
    bool IsActionJustReleased(int32_t) const override { return false; }
    int32_t GetDeviceKind() const override { return kind; }
    void Update(int32_t) override {}
};

// A ped at `distance` along a heading measured from +y (counter-clockwise, degrees).
CVec3 Bearing(float distance, float degrees, float z = 0.0f)
{
    return CVec3(-std::sin(degrees * kTargetingDeg) * distance, std::cos(degrees * kTargetingDeg) * distance, z);
}

class PlayerTargetingTest : public ::testing::Test, public PedTestWorld {
protected:
    CWeaponData saved[CWeaponData::kRecordCount];
    CPlayerPedEntity* player = nullptr;
    CInputDevice* savedHandler = nullptr;
    CPlacementMatrix savedCamera;
    CCameraView savedView;
    SgCamera sceneCamera{};
    SgCamera* savedSceneCamera = nullptr;

    void SetUp() override
    {
        SetUpWorld();
        CStatTracker::Init();
        CControlPad::ResetAll();
        for (int32_t i = 0; i < CWeaponData::kRecordCount; ++i) {
            saved[i] = CWeaponData::ms_records[i];
            CWeaponData& r = CWeaponData::ms_records[i];
            r.slot = -1, r.modelId1 = r.modelId2 = -1, r.clipSize = 0, r.flags = 0;
            r.fireType = WEAPON_FIRE_MELEE;
            r.targetRange = 30.0f;
            r.weaponRange = 30.0f;
            r.accuracy = 1.0f;
        }
        CWeaponData::ms_records[kTargetingGun].fireType = WEAPON_FIRE_INSTANT_HIT;
        CWeaponData::ms_records[kTargetingGun].slot = 2;
        savedCamera = CGameCamera::cameraMatrix;
        savedView = CGameCamera::views[0];
        // The camera stands behind the player looking along +y.
        CGameCamera::views[0].mode = 4;
        CGameCamera::activeView = 0;
        CGameCamera::cameraMatrix.right = CVec3(1.0f, 0.0f, 0.0f);
        CGameCamera::cameraMatrix.forward = CVec3(0.0f, 1.0f, 0.0f);
        CGameCamera::cameraMatrix.up = CVec3(0.0f, 0.0f, 1.0f);
        CGameCamera::cameraMatrix.position = CVec3(0.0f, -4.0f, 1.0f);
        // The scene camera stands at (0, -4, 1) looking along +y, with z up; points nearer than 1.1 in front of it
        // do not project.
        savedSceneCamera = CGameCamera::sceneCamera;
        sceneCamera = SgCamera{};
        sceneCamera.viewMatrix.right = {1, 0, 0};
        sceneCamera.viewMatrix.up = {0, 0, 1};
        sceneCamera.viewMatrix.at = {0, 1, 0};
        sceneCamera.viewMatrix.pos = {0, -1, 4};
        sceneCamera.nearPlane = 0.1f;
        sceneCamera.farPlane = 1000.0f;
        CGameCamera::sceneCamera = &sceneCamera;
        savedHandler = CInputDevices::handler[0];
        CInputDevices::currentSlot = 0;
        player = CPlayerPedEntity::CreatePlayer(0);
        ASSERT_NE(player, nullptr);
        player->SetModelIndexOnly(kPedModel);
        player->GetFullMatrix().MakeRotationZ(0.0f);
        Arm(kTargetingGun);
    }
    void TearDown() override
    {
        CInputDevices::handler[0] = savedHandler;
        CGameCamera::cameraMatrix = savedCamera;
        CGameCamera::views[0] = savedView;
        CGameCamera::sceneCamera = savedSceneCamera;
        CPlayerPedEntity::noPlayerTargeting = 0;
        CVehicleEntity::SetSpecialVehicle(nullptr);
        if (player) {
            CWorldGrid::RemoveEntity(player);
            delete player;
        }
        CPlayerRecord::ms_players[0].ped = nullptr;
        testkit::ResetPedSquads();
        TearDownWorld();
        for (int32_t i = 0; i < CWeaponData::kRecordCount; ++i)
            CWeaponData::ms_records[i] = saved[i];
    }
    void Arm(int32_t type)
    {
        for (CWeaponInstance& w : player->weapons)
            w.weaponType = 0;
        const int32_t slot = type == kTargetingGun ? 2 : 0;
        player->weapons[slot].weaponType = static_cast<uint32_t>(type);
        player->weapons[slot].ammoTotal = 50;
        player->currentSlot = static_cast<uint8_t>(slot);
    }
    void UseDevice(TargetingDevice* device) { CInputDevices::handler[0] = device; }
    // A wall (building) between y = 4 and y = 5 across the line ahead.
    void Wall() { Building(BoxModel(CVec3(-3.0f, 4.0f, -1.0f), CVec3(3.0f, 5.0f, 3.0f)), CVec3(0, 0, 0)); }
};

TEST_F(PlayerTargetingTest, CandidateScoreByAngleDistancePriorityAndLine)
{
    const float camera = 90.0f * kTargetingDeg;   // the heading of +y
    struct Case {
        const char* what;
        CVec3 at;
        bool onScreen;
        float expected;   // the best score afterwards; 0 when refused
    };
    const Case cases[] = {
        {"straight ahead at 16: 1 x 1/2 x 0.1", Bearing(16.0f, 0.0f), true, 0.05f},
        {"at 1 or nearer the distance factor is 1", Bearing(0.8f, 0.0f), true, 0.1f},
        {"73 degrees off scores 0", Bearing(4.0f, 73.0f), true, 0.0f},
        {"half of 45 degrees off", Bearing(1.0f, 45.0f * 0.5f), true, 0.1f * (1.0f - 22.5f * kTargetingDeg * 0.7853982f)},
        {"beyond the range", Bearing(31.0f, 0.0f), true, 0.0f},
        {"behind the camera is not on screen", Bearing(6.0f, 180.0f), true, 0.0f},
        {"behind the camera counts without the screen test", Bearing(1.0f, 170.0f), false, 0.0f},
        {"more than its horizontal distance below", CVec3(0.0f, 2.0f, -3.0f), true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedEntity* ped = Ped(4, c.at);
        CWorldEntity* best = nullptr;
        float score = 0.0f;
        player->ScoreLockOnCandidate(ped, best, score, c.onScreen, 30.0f, camera);
        EXPECT_NEAR(score, c.expected, 1e-5f);
        EXPECT_EQ(best, c.expected > 0.0f ? ped : nullptr);
        CWorldGrid::RemoveEntity(ped);
    }

    // A wall on the line keeps a better score from winning.
    Wall();
    CPedEntity* hidden = Ped(4, Bearing(8.0f, 0.0f));
    CWorldEntity* best = nullptr;
    float score = 0.01f;
    player->ScoreLockOnCandidate(hidden, best, score, true, 30.0f, camera);
    EXPECT_EQ(best, nullptr);
    EXPECT_FLOAT_EQ(score, 0.01f);
}

TEST_F(PlayerTargetingTest, PriorityByKind)
{
    CPedEntity* street = Ped(4, Bearing(5.0f, 0.0f));
    CPedEntity* mission = Ped(4, Bearing(5.0f, 0.0f));
    mission->creatorKind = PED_CREATOR_MISSION;
    CPedEntity* gang = Ped(8, Bearing(5.0f, 0.0f));
    CPedEntity* preferred = Ped(8, Bearing(5.0f, 0.0f));
    preferred->SetPedFlag(61, true);
    CPedEntity* follower = Ped(4, Bearing(5.0f, 0.0f));
    player->Squad()->members.slots[0] = follower;
    CVehicleEntity* train = Vehicle(BoxModel(CVec3(-1, -1, -1), CVec3(1, 1, 1)), Bearing(10.0f, 0.0f));
    train->vehicleKind = 6;
    CPedEntity* rider = Ped(4, Bearing(10.0f, 0.0f));
    rider->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    rider->SetVehicle(train);
    CObjectEntity barrel, crate;
    barrel.ownerKind = 2;

    EXPECT_FLOAT_EQ(player->GetLockOnPriority(street), 0.1f);
    EXPECT_FLOAT_EQ(player->GetLockOnPriority(mission), 0.25f);
    EXPECT_FLOAT_EQ(player->GetLockOnPriority(gang), 0.06f);
    EXPECT_FLOAT_EQ(player->GetLockOnPriority(preferred), 1.0f);
    EXPECT_FLOAT_EQ(player->GetLockOnPriority(follower), 0.0f);
    EXPECT_FLOAT_EQ(player->GetLockOnPriority(rider), 0.01f);
    train->vehicleKind = 0;
    EXPECT_FLOAT_EQ(player->GetLockOnPriority(rider), 0.03f);
    EXPECT_FLOAT_EQ(player->GetLockOnPriority(train), 0.03f);
    EXPECT_FLOAT_EQ(player->GetLockOnPriority(&barrel), 0.1f);
    EXPECT_FLOAT_EQ(player->GetLockOnPriority(&crate), 0.03f);
    rider->SetVehicle(nullptr);
    player->Squad()->members.slots[0] = nullptr;

    // Vehicles and peds in or on them have three times the range; so do the drive-by view's targets.
    EXPECT_FLOAT_EQ(CWeaponInstance::GetRangeFactor(train, player), 3.0f);
    train->physicsClass = 9;
    EXPECT_FLOAT_EQ(CWeaponInstance::GetRangeFactor(train, player), 1.0f);
    CGameCamera::views[0].mode = 49;
    EXPECT_FLOAT_EQ(CWeaponInstance::GetRangeFactor(street, player), 2.0f);
    EXPECT_FLOAT_EQ(CWeaponInstance::GetRangeFactor(street, street), 1.0f);
    CGameCamera::views[0].mode = 45;
    EXPECT_FLOAT_EQ(CWeaponInstance::GetRangeFactor(street, player), 3.0f);
}

TEST_F(PlayerTargetingTest, FindKeepsAValidTargetAndDropsADeadOrDistantOne)
{
    CPedEntity* near = Ped(4, Bearing(6.0f, 10.0f));
    CPedEntity* far = Ped(4, Bearing(20.0f, 0.0f));
    EXPECT_TRUE(player->FindLockOnTarget());
    EXPECT_EQ(player->target, near);   // nearer and still well inside the angle
    EXPECT_EQ(player->playerData->lockOnManual, 1);

    // A kept target stays even when another would score better now.
    player->SetTargetEntity(far);
    EXPECT_TRUE(player->FindLockOnTarget());
    EXPECT_EQ(player->target, far);

    // Beyond target range x range factor it is dropped and the best is chosen afresh.
    far->GetFullMatrix().position = Bearing(31.0f, 0.0f);
    EXPECT_TRUE(player->FindLockOnTarget());
    EXPECT_EQ(player->target, near);

    // A dead target is dropped; the only one left is 73 degrees off both headings and is never chosen.
    near->pedState = PED_DEAD;
    far->GetFullMatrix().position = Bearing(5.0f, 73.0f);
    EXPECT_FALSE(player->FindLockOnTarget());
    EXPECT_EQ(player->target, nullptr);

    // Excluded peds: script-untargetable, squad members, players while the flag is set.
    far->GetFullMatrix().position = Bearing(5.0f, 0.0f);
    far->SetPedFlag(60, true);
    EXPECT_FALSE(player->FindLockOnTarget());
    far->SetPedFlag(60, false);
    player->Squad()->members.slots[0] = far;
    EXPECT_FALSE(player->FindLockOnTarget());
    player->Squad()->members.slots[0] = nullptr;
    far->pedType = 1;
    CPlayerPedEntity::noPlayerTargeting = 1;
    EXPECT_FALSE(player->FindLockOnTarget());
    CPlayerPedEntity::noPlayerTargeting = 0;
    EXPECT_TRUE(player->FindLockOnTarget());

    // Manual targeting away from a game controller leaves the choice to the player.
    player->SetTargetEntity(nullptr);
    TargetingDevice keyboard(2);
    UseDevice(&keyboard);
    const int32_t savedRow = CMobileSettings::rows[6].value;
    CMobileSettings::rows[6].value = 1;
    EXPECT_FALSE(player->FindLockOnTarget());
    TargetingDevice controller(1);
    UseDevice(&controller);
    EXPECT_TRUE(player->FindLockOnTarget());
    CMobileSettings::rows[6].value = savedRow;
}

TEST_F(PlayerTargetingTest, CyclingPicksTheNearestOnTheAskedSide)
{
    CPedEntity* ahead = Ped(4, Bearing(8.0f, 0.0f));
    CPedEntity* left = Ped(4, Bearing(8.0f, 20.0f));
    CPedEntity* farLeft = Ped(4, Bearing(8.0f, 35.0f));
    CPedEntity* right = Ped(4, Bearing(8.0f, -30.0f));
    CPedEntity* wide = Ped(4, Bearing(8.0f, 80.0f));   // 56 degrees off as seen from the camera
    (void)farLeft, (void)wide;
    player->SetTargetEntity(ahead);
    // Turned to face the player, so that it sees the gun aimed at it.
    const CVec3 leftAt = left->GetPosition();
    left->GetFullMatrix().SetHeadingRotation((180.0f + 20.0f) * kTargetingDeg);
    left->GetFullMatrix().position = leftAt;

    // Bearings are taken from the camera at (0, -4): left of the reference, the smaller angle wins.
    EXPECT_TRUE(player->CycleLockOnTarget(ahead, true));
    EXPECT_EQ(player->target, left);
    EXPECT_EQ(player->playerData->lockOnManual, 1);
    // With a gun the chosen ped hears that it is aimed at.
    ASSERT_NE(left->mind, nullptr);
    EXPECT_EQ(left->mind->topEventTypeSinceScript, 31);

    player->SetTargetEntity(ahead);
    EXPECT_TRUE(player->CycleLockOnTarget(ahead, false));
    EXPECT_EQ(player->target, right);

    // From the rightmost ped nothing lies further right: the old target stays and the answer is false.
    EXPECT_FALSE(player->CycleLockOnTarget(right, false));
    EXPECT_EQ(player->target, right);

    // A candidate 50 degrees or more off the reference is never reached; nor one on the wrong side.
    CWorldEntity* best = nullptr;
    float score = -10000.0f;
    const float bearing = 90.0f * kTargetingDeg;
    for (CPedEntity* p : {wide, right}) {
        player->ScoreCycleCandidate(p, best, score, true, 30.0f, bearing);
        EXPECT_EQ(best, nullptr);
    }
    player->ScoreCycleCandidate(right, best, score, false, 30.0f, bearing);
    EXPECT_EQ(best, right);
}

TEST_F(PlayerTargetingTest, TapLockOnBoxesTiesAndDisplayOnly)
{
    const float m = static_cast<float>(OsScreenWidth()) * 0.05f * 0.5f;
    // Two peds at one spot: equal scores, the later one of the pool wins.
    CPedEntity* first = Ped(4, CVec3(0.0f, 10.0f, 0.0f));
    CPedEntity* second = Ped(4, CVec3(0.0f, 10.0f, 0.0f));
    ASSERT_LT(CEntityPools::ms_pedPool->IndexOf(first), CEntityPools::ms_pedPool->IndexOf(second));
    // The box runs from the hands (0.5 left, 0.2 down: the second corner) to the head (0.5 right, 0.2 up: the
    // first corner), widened by the margin.
    CVec3 head, hands;
    ASSERT_TRUE(ScreenPoint(CVec3(0.5f, 10.0f, 0.2f), head));
    ASSERT_TRUE(ScreenPoint(CVec3(-0.5f, 10.0f, -0.2f), hands));
    const float left = hands.x - m;
    const float top = head.y + m;
    const float midX = (head.x + hands.x) * 0.5f;
    const float midY = (head.y + hands.y) * 0.5f;

    player->LockOnAtScreenPoint(true, midX, midY);
    EXPECT_EQ(player->target, nullptr);

    player->LockOnAtScreenPoint(false, left, midY);   // exactly on the edge: a miss
    EXPECT_EQ(player->target, nullptr);
    player->LockOnAtScreenPoint(false, left + 0.5f, top - 0.5f);
    EXPECT_EQ(player->target, second);
    EXPECT_EQ(player->playerData->lockOnManual, 1);
    EXPECT_EQ(player->playerData->headAimSwitch, 0);   // the tap lies by the first corner

    // Tapping the same target again lets it go.
    CLockOnReticles::reticles[0].expiry = 0;
    player->LockOnAtScreenPoint(false, left + 0.5f, top - 0.5f);
    EXPECT_EQ(player->target, nullptr);
    EXPECT_EQ(CLockOnReticles::reticles[0].expiry, CFrameClock::gameTimeMs + 400);

    // A tap by the second corner asks for the head-aim.
    player->LockOnAtScreenPoint(false, midX, hands.y);
    EXPECT_EQ(player->target, second);
    EXPECT_EQ(player->playerData->headAimSwitch, 1);

    // With the display-only flag a miss changes nothing either.
    player->LockOnAtScreenPoint(true, 500.0f, 500.0f);
    EXPECT_EQ(player->target, second);
    // A real miss drops the target.
    player->LockOnAtScreenPoint(false, 500.0f, 500.0f);
    EXPECT_EQ(player->target, nullptr);

    // With a melee weapon only the player's gang is picked.
    Arm(0);
    player->LockOnAtScreenPoint(false, midX, midY);
    EXPECT_EQ(player->target, nullptr);
    second->pedType = 8;
    player->LockOnAtScreenPoint(false, midX, midY);
    EXPECT_EQ(player->target, second);
}

TEST_F(PlayerTargetingTest, FreeAimTargetLapsesASecondAfterTheCrosshairLeaves)
{
    TargetingDevice keyboard(2);
    UseDevice(&keyboard);
    SpeechLog speech;
    SpeechLog::Voice(player);
    CCameraView& view = CGameCamera::ActiveView();
    view.source = CVec3(0.0f, -4.0f, 0.3f);
    view.front = CVec3(0.0f, 1.0f, 0.0f);
    CPedEntity* aimed = Ped(4, CVec3(0.0f, 8.0f, 0.0f));
    aimed->GetFullMatrix().MakeRotationZ(180.0f * kTargetingDeg);
    aimed->GetFullMatrix().position = CVec3(0.0f, 8.0f, 0.0f);
    aimed->heading = 180.0f * kTargetingDeg;
    CWeaponData::ms_records[kTargetingGun].flags = 1;

    // The weapon camera's crosshair line finds it too.
    CFrameClock::gameTimeMs = 4000;
    EXPECT_EQ(player->UpdateFreeAimTarget(true), aimed);
    EXPECT_EQ(player->freeAimExpiry, 5000u);
    CFrameClock::gameTimeMs = 5000;
    EXPECT_EQ(player->UpdateFreeAimTarget(false), aimed);
    EXPECT_EQ(player->freeAimExpiry, 6000u);
    // The ped faces the player, who aims a gun: it is told, and the player speaks.
    EXPECT_EQ(aimed->mind->topEventTypeSinceScript, 31);
    EXPECT_EQ(SpeechLog::Said(player), 176);

    aimed->GetFullMatrix().position = CVec3(6.0f, 8.0f, 0.0f);
    CFrameClock::gameTimeMs = 6000;
    EXPECT_EQ(player->UpdateFreeAimTarget(false), aimed);
    CFrameClock::gameTimeMs = 6001;
    EXPECT_EQ(player->UpdateFreeAimTarget(false), nullptr);

    // Without the keyboard the target is only kept until it lapses.
    aimed->GetFullMatrix().position = CVec3(0.0f, 8.0f, 0.0f);
    EXPECT_EQ(player->UpdateFreeAimTarget(false), aimed);
    TargetingDevice controller(1);
    UseDevice(&controller);
    CFrameClock::gameTimeMs = 7500;
    EXPECT_EQ(player->UpdateFreeAimTarget(false), nullptr);

    // A destroyed target leaves no dangling pointer.
    UseDevice(&keyboard);
    EXPECT_EQ(player->UpdateFreeAimTarget(false), aimed);
    entities.erase(std::find(entities.begin(), entities.end(), aimed));
    CWorldGrid::RemoveEntity(aimed);
    delete aimed;
    EXPECT_EQ(player->freeAimTarget, nullptr);
}

TEST_F(PlayerTargetingTest, ReticleSpreadAndFreeAimMarker)
{
    CWeaponData& gun = CWeaponData::ms_records[kTargetingGun];
    gun.accuracy = 1.0f;
    gun.weaponRange = 30.0f;
    EXPECT_FLOAT_EQ(player->GetReticleSpread(), 0.25f);   // 0.5 x 15/30
    player->playerData->aimBuildUp = 2.0f;
    EXPECT_FLOAT_EQ(player->GetReticleSpread(), 0.5f);
    player->SetPedFlag(PED_FLAG_CROUCHING, true);
    EXPECT_FLOAT_EQ(player->GetReticleSpread(), 0.25f);
    gun.accuracy = 10.0f;
    EXPECT_FLOAT_EQ(player->GetReticleSpread(), 0.2f);   // never below 0.2
    Arm(0);
    EXPECT_FLOAT_EQ(player->GetReticleSpread(), 0.0f);

    // The marker: an upward triangle above a ped 25 units away, pulled a unit toward the camera; green at full health.
    CPedEntity* aimed = Ped(4, CVec3(0.0f, 25.0f, 0.0f));
    player->freeAimTarget = aimed->TrackPointer(&player->freeAimTarget);
    CVec3 corners[3];
    uint8_t rgba[4];
    ASSERT_TRUE(player->FreeAimMarker(corners, rgba));
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[1], 255);
    const float s = 15.0f * 0.02f * 0.825f + 0.175f;
    EXPECT_GT(corners[0].z, corners[1].z);
    // The base corners are s to either side, then pulled a unit toward the camera 29 units away.
    EXPECT_NEAR(corners[1].x - corners[2].x, 2.0f * s * (1.0f - 1.0f / 29.0f), 1e-3f);
    EXPECT_LT(corners[0].y, 25.0f);
    aimed->pedType = 7;
    ASSERT_TRUE(player->FreeAimMarker(corners, rgba));
    EXPECT_LT(corners[0].z, corners[1].z);
    player->ClearFreeAimTarget();
    EXPECT_FALSE(player->FreeAimMarker(corners, rgba));
}

TEST_F(PlayerTargetingTest, NearestPedForFightingAndTheScoreDisplay)
{
    Arm(0);
    CPedEntity* driver = Ped(4, CVec3(0.5f, 0.0f, 0.0f));
    driver->pedState = PED_DRIVING;
    CPedEntity* near = Ped(4, CVec3(3.0f, 0.0f, 0.0f));
    CPedEntity* beyond = Ped(4, CVec3(10.5f, 0.0f, 0.0f));
    player->LockOnNearestPed();
    EXPECT_EQ(player->target, near);
    EXPECT_EQ(player->playerData->lockOnManual, 1);

    // Nothing while armed with a gun, or while pad 0 is disabled; the secondary target is not taken again.
    player->SetTargetEntity(nullptr);
    Arm(kTargetingGun);
    player->LockOnNearestPed();
    EXPECT_EQ(player->target, nullptr);
    Arm(0);
    CControlPad::ForPlayer(0)->disableFlags = 1;
    player->LockOnNearestPed();
    EXPECT_EQ(player->target, nullptr);
    CControlPad::ForPlayer(0)->disableFlags = 0;
    player->secondTarget = near;
    player->LockOnNearestPed();
    EXPECT_EQ(player->target, nullptr);
    player->secondTarget = nullptr;

    // The debug display labels every candidate on screen with its state; a dead ped is no candidate.
    beyond->pedState = PED_DEAD;
    CTextRenderer::queueWrite = 0;
    CPlayerPedEntity::lockOnScoresDisplay = 1;
    CPlayerPedEntity::RenderTargeting(player);
    CPlayerPedEntity::lockOnScoresDisplay = 0;
    // The labels wait in the glyph queue: count its lines that are not shadow or outline copies.
    int32_t labels = 0;
    for (int32_t pos = 0; pos < CTextRenderer::queueWrite;) {
        CQueuedLine line;
        std::memcpy(&line, CTextRenderer::glyphQueue + pos, sizeof(line));
        labels += line.copy == 0;
        const auto* chars = reinterpret_cast<const uint16_t*>(CTextRenderer::glyphQueue + pos + sizeof(line));
        int32_t n = 0;
        while (chars[n])
            ++n;
        pos = (pos + static_cast<int32_t>(sizeof(line)) + (n + 1) * 2 + 3) & ~3;
    }
    CTextRenderer::queueWrite = 0;
    EXPECT_EQ(labels, 2);
}

} // namespace
