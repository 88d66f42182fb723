/*
 * Checks trailers with legs and legless dollies: how they find and take a tower, how the legs
 * move, carry and brake, and how they are drawn. Both are the same class, told apart by a leg
 * extension of -1000 on dollies. Hitching links the two vehicles both ways, through the tower of
 * one and the towed of the other, and the status follows the link. Towed or standing then decides
 * whether the legs rise or come down and whether they brake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/paths/CarRecordings.h"
#include "Code/scene/SgStream.h"
#include "Code/vehicles/TrailerEntity.h"
#include "testkit/CarRecordingWriter.h"
#include "testkit/VehicleSoundLog.h"
#include "tests/Code/vehicles/CarKindTestWorld.h"

namespace {

constexpr int32_t kTrailer = 435;
constexpr int32_t kDolly = 606;
constexpr int32_t kOtherDolly = 607;
constexpr int32_t kHitchDummy = 9;

class TrailerEntityTest : public CarKindTestWorld {
protected:
    void TearDown() override
    {
        sounds.Clear();
        CarKindTestWorld::TearDown();
    }
    // A trailer model whose hitch dummy lies 3 ahead of its centre and 0.2 up.
    CTrailerEntity* Trailer()
    {
        // The hitch dummy is what makes this model a trailer with a hitch of its own; the dolly
        // models below are registered without one.
        if (!CModelDefStore::ms_models[kTrailer])
            KindModel(kTrailer, 11).structure->dummies[kHitchDummy] = CVec3(0.0f, 3.0f, 0.2f);
        return NewKind<CTrailerEntity>(kTrailer);
    }
    CTrailerEntity* Dolly(int32_t model = kDolly)
    {
        if (!CModelDefStore::ms_models[model])
            KindModel(model, 11);
        return NewKind<CTrailerEntity>(model);
    }

    VehicleSoundLog sounds;
};

TEST_F(TrailerEntityTest, LegLinesReachTheGroundWithTheBodyLevelAndDolliesHaveNone)
{
    CTrailerEntity* trailer = Trailer();
    EXPECT_EQ(trailer->vehicleKind, 11);
    EXPECT_EQ(trailer->GetStatus(), VEHICLE_STATUS_ABANDONED);
    const CCollisionShapeData* d = trailer->GetCollisionShape()->data;
    ASSERT_EQ(d->numLines, 6);
    // The left wheels' mean y is 0, so u = 1: ride height v = 0.5 + 0.5 x (1 - 1 / 2) - 0.2, and the legs reach down
    // to -v, where the wheels put the ground.
    const float v = 0.5f + 0.5f * 0.5f - 0.2f;
    EXPECT_FLOAT_EQ(trailer->rideHeightFront, v);
    EXPECT_FLOAT_EQ(trailer->rideHeightRear, v);
    const CCollisionLine& left = d->Lines()[4];
    const CCollisionLine& right = d->Lines()[5];
    EXPECT_EQ(left.start, CVec3(-1.0f, 2.5f, 1.0f));
    EXPECT_EQ(right.start, CVec3(1.0f, 2.5f, 1.0f));
    EXPECT_NEAR(left.end.z, -v, 1e-5f);
    EXPECT_FLOAT_EQ(right.end.z, left.end.z);
    // The hub lies at 0.5 - 0.55 = -0.05, just below the trailer's centre.
    EXPECT_FLOAT_EQ(trailer->wheelHubHeight[3], 0.5f - v);

    CTrailerEntity* dolly = Dolly();
    EXPECT_EQ(dolly->legExtension, CTrailerEntity::kNoLegs);
    // The pivot reported to other cars is the leg extension itself: -1000 for a dolly, 1 for a new
    // trailer with its legs down.
    EXPECT_EQ(CCarEntity::TrailerPivot(dolly), -1000.0f);
    EXPECT_EQ(CCarEntity::TrailerPivot(trailer), 1.0f);

    // Contacts cleared: the dolly stays legless, a towed trailer's legs are up, a standing one's down.
    dolly->ClearWheelContacts();
    EXPECT_EQ(dolly->legExtension, -1000.0f);
    trailer->legCompression[0] = 0.3f;
    trailer->SetStatus(VEHICLE_STATUS_TOWED);
    trailer->ClearWheelContacts();
    EXPECT_EQ(trailer->legExtension, 0.0f);
    // A compression of 1 means that the leg touches nothing, so the old 0.3 has been wiped.
    EXPECT_EQ(trailer->legCompression[0], 1.0f);
    trailer->SetStatus(VEHICLE_STATUS_ABANDONED);
    trailer->ClearWheelContacts();
    EXPECT_EQ(trailer->legExtension, 1.0f);
}

TEST_F(TrailerEntityTest, LegsRiseWhileTowedAndComeDownSlowlyFirstWhileStanding)
{
    // Raising takes 0.002 a step. Lowering takes 0.0005 up to 0.1 and 0.002 beyond it. A step does
    // not cross its limit: 0.0999 + 0.0005 stops at 0.1, 0.9995 + 0.002 stops at 1, and 0.001 -
    // 0.002 stops at 0. While towed, the effective value is 0.9 whatever the extension.
    struct Case {
        const char* what;
        uint8_t status;
        float extension;
        float extensionAfter;
        float effectiveAfter;
    } cases[] = {
        {"towed legs rise", VEHICLE_STATUS_TOWED, 0.5f, 0.498f, 0.9f},
        {"towed legs stop at 0", VEHICLE_STATUS_TOWED, 0.001f, 0.0f, 0.9f},
        {"standing legs start slowly", VEHICLE_STATUS_ABANDONED, 0.05f, 0.0505f, 0.0505f},
        {"slow part ends at 0.1", VEHICLE_STATUS_ABANDONED, 0.0999f, 0.1f, 0.1f},
        {"then faster", VEHICLE_STATUS_ABANDONED, 0.5f, 0.502f, 0.502f},
        {"down at 1", VEHICLE_STATUS_ABANDONED, 0.9995f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        CTrailerEntity* trailer = Trailer();
        if (c.status == VEHICLE_STATUS_TOWED) {
            ASSERT_TRUE(trailer->AttachToTower(Dolly(), true)) << c.what;
        }
        // The extension is set after attaching, because attaching itself moves the legs to 0.
        trailer->legExtension = c.extension;
        trailer->m_counterByte = 5;
        trailer->ControlStep();
        EXPECT_NEAR(trailer->legExtension, c.extensionAfter, 1e-6f) << c.what;
        EXPECT_NEAR(trailer->legEffective, c.effectiveAfter, 1e-6f) << c.what;
        EXPECT_EQ(trailer->legCompression[0], trailer->legEffective) << c.what;
        EXPECT_EQ(trailer->legCompression[1], trailer->legEffective) << c.what;
        if (c.status == VEHICLE_STATUS_ABANDONED) {
            // Standing legs zero the counter, and with it the resting state that would keep the
            // drawn legs from following them.
            EXPECT_EQ(trailer->m_counterByte, 0) << c.what;
        }
    }
}

TEST_F(TrailerEntityTest, ATowerWhoseCouplingComesUpToTheHitchTakesTheTrailer)
{
    // The dolly's coupling lies at (0, -2.45, 0.5 - ride height) in its frame; the trailer's hitch at (0, 3, 0.2).
    struct Case {
        const char* what;
        CVec3 offset;   // of the coupling from the hitch
        bool recorded;
        bool hitches;
    } cases[] = {
        {"at the hitch", {0.0f, 0.0f, 0.0f}, false, true},
        {"0.47 to the side", {0.47f, 0.0f, 0.0f}, false, true},
        {"0.49 ahead", {0.0f, 0.49f, 0.0f}, false, false},
        {"0.99 above", {0.0f, 0.0f, 0.99f}, false, true},
        {"1.01 below", {0.0f, 0.0f, -1.01f}, false, false},
        {"played by a recording", {0.0f, 0.0f, 0.0f}, true, false},
    };
    for (const Case& c : cases) {
        CTrailerEntity* trailer = Trailer();
        if (c.recorded) {
            // The recording is written to memory and loaded through a memory stream, so the bytes
            // have to outlive the load. The file name carries the number 1 under which playback is
            // then started.
            std::vector<uint8_t> bytes = testkit::CarRecordingFile(testkit::StraightCarDrive(2, 100, 0, 0, 0, 0.0f));
            SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
            SgStream stream;
            ASSERT_TRUE(SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg));
            CCarRecordings::LoadRecording(&stream, CCarRecordings::RegisterRecording("carrec1.rrr"),
                                          static_cast<int32_t>(bytes.size()));
            CCarRecordings::StartPlayback(trailer, 1, false, false);
        }
        InGrid(trailer, CVec3(0.0f, 0.0f, 0.0f));
        CTrailerEntity* tower = Dolly();
        const CVec3 coupling(0.0f, -2.45f, 0.5f - tower->RideHeight());
        // The tower's origin is the wanted coupling point less the coupling's offset. With no
        // offset that gives y = 3 + 2.45 = 5.45.
        InGrid(tower, CVec3(0.0f, 3.0f, 0.2f) + c.offset - coupling);
        // The log is emptied after the vehicles are set up, so only the sound of the hitch, event
        // 113, can remain.
        sounds.Clear();
        uint32_t bits = 0;
        trailer->ProcessDriverControl(&bits);
        EXPECT_EQ(trailer->tower == tower, c.hitches) << c.what;
        EXPECT_EQ(tower->towed == trailer, c.hitches) << c.what;
        EXPECT_EQ(trailer->GetStatus(), c.hitches ? VEHICLE_STATUS_TOWED : VEHICLE_STATUS_ABANDONED) << c.what;
        EXPECT_EQ(sounds.Events(), c.hitches ? std::vector<int32_t>{113} : std::vector<int32_t>{}) << c.what;
        // On a trailer that did not hitch this only returns false, so every case can share the
        // same clean-up.
        trailer->DetachFromTower(false);
        // Both vehicles leave the grid, or the next trailer could find this case's tower still
        // standing at its hitch.
        CWorldGrid::RemoveEntity(trailer);
        CWorldGrid::RemoveEntity(tower);
        m_inGrid.clear();
        CCarRecordings::FreeAll();
        CCarRecordings::Init();
    }
}

TEST_F(TrailerEntityTest, RaisedLegsAndTheHitchDummyGateTheHitch)
{
    CTrailerEntity* trailer = Trailer();
    // An extension of exactly 0.5 is still too little. The tower below stands right at the hitch,
    // so only the legs can refuse it.
    trailer->legExtension = 0.5f;
    InGrid(trailer, CVec3(0.0f, 0.0f, 0.0f));
    CTrailerEntity* tower = Dolly();
    InGrid(tower, CVec3(0.0f, 3.0f, 0.2f) - CVec3(0.0f, -2.45f, 0.5f - tower->RideHeight()));
    uint32_t bits = 0;
    trailer->ProcessDriverControl(&bits);
    EXPECT_EQ(trailer->tower, nullptr) << "legs not down past half way";

    // Model 525 gets no hitch point; without a hitch dummy there is one only by default.
    CCarEntity* wrecker = NewCar(525);
    CVec3 at;
    // The refusal for model 525 wins even though the default is allowed here and the trailer has a
    // hitch dummy.
    EXPECT_FALSE(trailer->TowHookPosition(at, true, wrecker));
    EXPECT_TRUE(trailer->TowHookPosition(at, false, tower));
    EXPECT_EQ(at, CVec3(0.0f, 3.0f, 0.2f));
    CTrailerEntity* dolly = Dolly(kOtherDolly);
    // The second argument allows the default point. Without it a dolly has no hook at all; with it
    // the hook lies at the front, y = 3.5, at the height of the hub.
    EXPECT_FALSE(dolly->TowHookPosition(at, false, tower));
    ASSERT_TRUE(dolly->TowHookPosition(at, true, tower));
    EXPECT_NEAR(at.y, 3.5f, 1e-5f);
    EXPECT_NEAR(at.z, 0.5f - dolly->RideHeight(), 1e-5f);
    // Only dollies offer their coupling without the default.
    EXPECT_FALSE(trailer->TowCouplingPosition(at, false, nullptr));
    EXPECT_TRUE(dolly->TowCouplingPosition(at, false, nullptr));
}

TEST_F(TrailerEntityTest, DolliesSteerToTheTowerAndChain)
{
    // Two dollies on separate models, the first towing the second. The first is turned and moving
    // before the attachment, so the checks can show that heading and speed are taken over.
    CTrailerEntity* first = Dolly();
    CTrailerEntity* second = Dolly(kOtherDolly);
    first->GetFullMatrix().SetHeadingRotation(0.3f);
    first->moveSpeed = CVec3(0.0f, 0.1f, 0.0f);
    ASSERT_TRUE(second->AttachToTower(first, true));
    EXPECT_EQ(second->GetStatus(), VEHICLE_STATUS_TOWED);
    EXPECT_EQ(first->towed, second);
    EXPECT_NEAR(second->GetHeading(), 0.3f, 1e-5f);
    EXPECT_EQ(second->moveSpeed, first->moveSpeed);
    CVec3 hook, coupling;
    ASSERT_TRUE(second->TowHookPosition(hook, true));
    ASSERT_TRUE(first->TowCouplingPosition(coupling, false, second));
    // The hook is put on the coupling, then the dolly settles: over no ground it keeps its height and takes its ride
    // height on top.
    EXPECT_NEAR(hook.x - coupling.x, 0.0f, 1e-4f);
    EXPECT_NEAR(hook.y - coupling.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hook.z - coupling.z, second->RideHeight(), 1e-4f);

    struct Case {
        // The steer is the tower's heading less the dolly's own, wrapped into half a turn either
        // way. For 3 and -3 the plain difference is 6, which becomes 6 - 2 pi, about -0.283: the
        // short way round.
        float towerHeading, heading, steer;
    } cases[] = {{0.3f, -0.2f, 0.5f}, {3.0f, -3.0f, 6.0f - 2.0f * 3.14159265f}, {-3.0f, 3.0f, 2.0f * 3.14159265f - 6.0f}};
    for (const Case& c : cases) {
        first->GetFullMatrix().SetHeadingRotation(c.towerHeading);
        second->GetFullMatrix().SetHeadingRotation(c.heading);
        uint32_t bits = 0;
        second->ProcessDriverControl(&bits);
        EXPECT_NEAR(second->steerAngle, c.steer, 1e-4f) << c.towerHeading << " " << c.heading;
    }

    EXPECT_TRUE(second->DetachFromTower(false));
    EXPECT_EQ(second->GetStatus(), VEHICLE_STATUS_ABANDONED);
    // Detaching clears the link on both vehicles. A second call finds no tower and returns false.
    EXPECT_EQ(first->towed, nullptr);
    EXPECT_EQ(second->tower, nullptr);
    EXPECT_FALSE(second->DetachFromTower(false));
}

TEST_F(TrailerEntityTest, ATowedTrailerBrakesWithItsTowerAndAttachingNeedsAMovableStatus)
{
    CTrailerEntity* tower = Dolly();
    CTrailerEntity* trailer = Trailer();
    trailer->SetStatus(VEHICLE_STATUS_TRAFFIC);
    // Traffic status and a missing tower each make attaching fail with false and leave the trailer
    // free to be attached later.
    EXPECT_FALSE(trailer->AttachToTower(tower, false));
    EXPECT_FALSE(trailer->AttachToTower(nullptr, false));
    trailer->SetStatus(VEHICLE_STATUS_ABANDONED);
    ASSERT_TRUE(trailer->AttachToTower(tower, true));
    // Attached with true, the trailer has its legs at 0 at once instead of raising them step by
    // step.
    EXPECT_EQ(trailer->legExtension, 0.0f);
    tower->brakePedal = 0.7f;
    uint32_t bits = 0;
    trailer->ProcessDriverControl(&bits);
    EXPECT_FLOAT_EQ(trailer->brakePedal, 0.7f);
    trailer->DetachFromTower(false);
}

TEST_F(TrailerEntityTest, LegLinesTakeGroundContactsButNeverAPed)
{
    CTrailerEntity* trailer = Trailer();
    Ground(-0.5f);
    CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
    trailer->CollideWith(m_ground, contacts);
    const CCollisionLine& leg = trailer->GetCollisionShape()->data->Lines()[4];
    // The compression is the fraction of the line above the contact, measured from its top: (1 +
    // 0.5) / (1 + 0.55), about 0.968.
    const float legAt = (leg.start.z + 0.5f) / (leg.start.z - leg.end.z);
    for (int32_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(trailer->legCompression[k], legAt, 1e-5f) << k;
        EXPECT_NEAR(trailer->legContacts[k].point.z, -0.5f, 1e-5f) << k;
    }
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(trailer->wheelCompression[i], 0.7f, 1e-5f) << i;
    EXPECT_EQ(trailer->GetCollisionShape()->data->numLines, 6);
    // Gives up the tracked reference to what lies under the trailer, so it does not reach beyond
    // this test's ground.
    trailer->Track(trailer->buildingUnder, static_cast<CWorldEntity*>(nullptr));

    CTrailerEntity* other = Trailer();
    CPedEntity* ped = Ped();
    ped->EnsureMatrix();
    // The ped borrows the ground's model and so has a shape the lines could hit. Compressions that
    // stay at 1 therefore come from its being a ped.
    ped->SetModelIndexOnly(kGroundModel);
    other->CollideWith(ped, contacts);
    EXPECT_EQ(other->legCompression[0], 1.0f);
    EXPECT_EQ(other->wheelCompression[0], 1.0f);
    delete ped;
}

TEST_F(TrailerEntityTest, StandingLegsPushUpAndBrakeButTowedLegsDoNotBrake)
{
    struct Case {
        const char* what;
        uint8_t status;
        bool brakes;
    } cases[] = {{"standing", VEHICLE_STATUS_ABANDONED, true}, {"towed", VEHICLE_STATUS_TOWED, false}};
    for (const Case& c : cases) {
        CTrailerEntity* trailer = Trailer();
        trailer->SetStatus(c.status);
        // The effective extension and the contacts are written by hand, as ProcessWheels reads
        // what the control and collision steps would have left. The wheels keep their 1.0 without
        // contact, so the push comes from the legs alone.
        trailer->legEffective = 1.0f;
        for (int32_t k = 0; k < 2; ++k) {
            trailer->legCompression[k] = 0.5f;
            trailer->legContacts[k] = CCollisionContact{};
            trailer->legContacts[k].point = CVec3(k == 0 ? -1.0f : 1.0f, 2.5f, -0.5f);
            trailer->legContacts[k].normal = CVec3(0.0f, 0.0f, 1.0f);
        }
        trailer->moveSpeed = CVec3(0.0f, 0.05f, 0.0f);
        trailer->ProcessWheels();
        EXPECT_GT(trailer->moveSpeed.z, 0.0f) << c.what;
        if (c.brakes) {
            // The upward push appears in both cases; only the standing trailer also loses forward
            // speed.
            EXPECT_LT(trailer->moveSpeed.y, 0.05f) << c.what;
        } else {
            EXPECT_FLOAT_EQ(trailer->moveSpeed.y, 0.05f) << c.what;
        }
        EXPECT_EQ(trailer->wheelState[0], 0) << c.what;
    }
}

TEST_F(TrailerEntityTest, TheDrawnLegsFollowTheirExtensionUpToTheRestHeight)
{
    KindModel(436, 11, {{CTrailerEntity::kLegFramePart, CVec3(-0.5f, 2.0f, 0.3f)}});
    CTrailerEntity* trailer = NewKind<CTrailerEntity>(436);
    EXPECT_FLOAT_EQ(trailer->legFrameRestHeight, 0.3f);
    SgFrame* leg = trailer->partFrames[CTrailerEntity::kLegFramePart];
    ASSERT_NE(leg, nullptr);
    // r = 2 / 2.5 of the way along the leg line from the top (1) to the bottom (-0.55), less 0.2 x ride height.
    const float r = 0.8f, v = 0.55f;
    struct Case {
        const char* what;
        float extension;
        bool moving;
        uint8_t restCounter;
        float height;
    } cases[] = {
        {"legs down", 1.0f, true, 0, r * (1.0f - 1.55f) - (1.0f - r) * v},
        {"half down", 0.5f, true, 0, r * (1.0f - 0.5f * 1.55f) - (1.0f - r) * v},
        {"raised: held at the rest height", 0.0f, true, 0, 0.3f},
        {"still and resting: left as it was", 1.0f, false, 3, 0.3f},
    };
    for (const Case& c : cases) {
        // Every case starts from the rest height. In the last one the legs are fully down, so an
        // update would move the frame to -0.55, and 0.3 shows that it was skipped.
        SgFrameGetMatrix(leg)->pos.z = 0.3f;
        trailer->legExtension = c.extension;
        trailer->moveSpeed = c.moving ? CVec3(0.0f, 0.01f, 0.0f) : CVec3(0.0f, 0.0f, 0.0f);
        trailer->m_counterByte = c.restCounter;
        trailer->PrepareDraw();
        EXPECT_NEAR(SgFrameGetMatrix(leg)->pos.z, c.height, 1e-5f) << c.what;
    }
}

} // namespace
