/*
 * Checks where a ped is put while an enter or exit anim plays: how far it stands between door and
 * seat, how high, and which way it faces. Each test builds a placement, hands it an anim at a
 * chosen progress and compares the ped's position and direction with the vehicle's door or seat
 * point. The placement works from the game clock and from the ped's current heading, so calls made
 * in sequence build on each other.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "tests/Code/paths/CarDoorFixture.h"

namespace {

using CarPedPlacementTest = CarDoorFixture;

// An association of an enter/exit anim one second long, at a progress.
struct FakeAnim {
    CAnimClip clip;
    CAnimBlendAssociation association;
    // The clip is one second long, so the current time is also the progress from 0 to 1. The
    // association points at the clip inside the same object; a copy would still point at the clip
    // of the object it was copied from.
    FakeAnim(int32_t id, float progress)
    {
        clip.length = 1.0f;
        association.clip = &clip;
        association.animId = static_cast<int16_t>(id);
        association.currentTime = progress;
    }
};

TEST_F(CarPedPlacementTest, SideAndHeightFactorsFollowTheRamps)
{
    PartsVehicle* v = MakeVehicle();
    // A reference into the shared anim group table, so writing to it changes what the placement
    // reads for this vehicle on the next call.
    CCarAnimGroupRecord& r = CCarAnimGroupRecord::Get(0);
    struct Case {
        int32_t anim;
        float rampEnter, rampGetOut;
        int32_t options;
        float p;
        // The expected side factor h runs from 1 at the door to 0 at the seat; e is the height
        // factor, from 0 to 1.
        float h, e;
    };
    // How the signs of a ramp r work: a positive r changes the height over (0, r), a negative one
    // holds it until |r|. With -0.3 at progress 0.65 the get-in gives (0.65 - 0.3) / 0.7 = 0.5.
    // For aligning, 11 is first taken off: -11.4 holds until 0.4, and at 0.7 gives 0.3 / 0.6 =
    // 0.5. Getting out mirrors this: r = 0.5 at 0.25 leaves 1 - 0.25 / 0.5 = 0.5.
    const Case cases[] = {
        // Get in with the height held back until 0.3 (ramp -0.3).
        {359, -0.3f, 0, 0, 0.0f, 1.0f, 0.0f},
        {359, -0.3f, 0, 0, 0.3f, 0.7f, 0.0f},
        {359, -0.3f, 0, 0, 0.65f, 0.35f, 0.5f},
        {359, -0.3f, 0, 0, 1.0f, 0.0f, 1.0f},
        {361, 0.5f, 0, 0, 0.25f, 0.75f, 0.5f},   // rising over (0, 0.5)
        {362, 0.5f, 0, 0, 0.75f, 0.25f, 1.0f},
        {363, 12.0f, 0, 0, 0.25f, 0.75f, 1.0f},  // |r| >= 10: at full height
        // Align: only ramps of 10 and above lift the ped, over (0, |r| - 11) or (|r| - 11, 1).
        {351, 0.5f, 0, 0, 0.5f, 1.0f, 0.0f},
        {352, 11.5f, 0, 0, 0.25f, 1.0f, 0.5f},
        {353, -11.4f, 0, 0, 0.2f, 1.0f, 0.0f},
        {354, -11.4f, 0, 0, 0.7f, 1.0f, 0.5f},
        {355, 0.5f, 0, 0, 0.5f, 1.0f, 0.0f},
        {356, 10.0f, 0, 0, 0.5f, 1.0f, 1.0f},
        {365, 0.0f, 0, 0, 0.5f, 1.0f, 0.0f},
        {381, 0.0f, 0, 0, 0.5f, 1.0f, 0.0f},
        {368, 0.0f, 0, 0, 0.5f, 0.0f, 1.0f},
        {386, 0.0f, 0, 0, 0.5f, 0.0f, 1.0f},
        // Get out: the height falls over (0, r) or (|r|, 1).
        {373, 0.0f, 0.5f, 0, 0.25f, 0.25f, 0.5f},
        {374, 0.0f, 0.5f, 0, 0.6f, 0.6f, 0.0f},
        {375, 0.0f, -0.5f, 0, 0.25f, 0.25f, 1.0f},
        {376, 0.0f, -0.5f, 0, 0.75f, 0.75f, 0.5f},
        {389, 0.0f, 0, 0x20, 0.5f, 1.0f, 1.0f},
        {390, 0.0f, 0, 0, 0.5f, 1.0f, 0.0f},
        {108, 0.0f, 0, 0, 0.4f, 0.4f, 0.0f},
        {377, 0.0f, 0, 0, 0.4f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        r.rampEnter = c.rampEnter;
        r.rampGetOut = c.rampGetOut;
        r.options = c.options;
        // Both start at -1, which no row expects, so a factor that is never written fails the row.
        float h = -1.0f, e = -1.0f;
        CCarPedPlacement::AnimFactors(v, c.anim, c.p, &h, &e);
        EXPECT_NEAR(h, c.h, 1e-5f) << c.anim << " at " << c.p;
        EXPECT_NEAR(e, c.e, 1e-5f) << c.anim << " at " << c.p;
    }
    r.rampEnter = 0.5f;
    // The ramp of 0.5 would give a height of 0.2 at progress 0.1. This model number overrides the
    // ramp and gives 1.
    v->SetModelIndexOnly(577);   // lifted at once
    float h = 0.0f, e = 0.0f;
    CCarPedPlacement::AnimFactors(v, 359, 0.1f, &h, &e);
    EXPECT_EQ(e, 1.0f);
    v->SetModelIndexOnly(kCarModel);
}

TEST_F(CarPedPlacementTest, GetInTurnsFromThePedsRotationToTheVehicles)
{
    PartsVehicle* v = MakeVehicle();
    v->GetFullMatrix().SetHeadingRotation(0.5f);
    CPedEntity* ped = Ped();
    ped->EnsureMatrix();
    ped->GetFullMatrix().SetHeadingRotation(-1.0f);
    const CVec3 ownForward = ped->GetFullMatrix().forward;
    CCarPedPlacement placement(CVec3(0.0f, 0.0f, 0.0f), 0, 0, 10);
    // The blend lasts 0 ms here; moving the clock on makes sure it is over, so only the anim's
    // progress steers the ped.
    CFrameClock::gameTimeMs += 10;

    FakeAnim start(359, 0.0f);
    // At progress 0 the ped has to keep its own direction exactly, or it would snap round in the
    // first frame of getting in.
    placement.PlacePedByAnimProgress(ped, v, &start.association);
    const CVec3 f0 = ped->GetFullMatrix().forward;
    EXPECT_NEAR(f0.x, ownForward.x, 1e-4f);
    EXPECT_NEAR(f0.y, ownForward.y, 1e-4f);

    // An intermediate frame with no check of its own. It shows that the turn still ends on the
    // vehicle's direction when it is made in several steps.
    FakeAnim middle(359, 0.5f);
    placement.PlacePedByAnimProgress(ped, v, &middle.association);
    FakeAnim end(359, 1.0f);
    placement.PlacePedByAnimProgress(ped, v, &end.association);
    const CVec3 f1 = ped->GetFullMatrix().forward;
    EXPECT_NEAR(f1.x, v->GetFullMatrix().forward.x, 1e-4f);
    EXPECT_NEAR(f1.y, v->GetFullMatrix().forward.y, 1e-4f);
    // At the end of the get-in the ped stands at the seat side of the driver's door.
    const CVec3 seat = placement.SeatPointWorld(v, &end.association, 0.0f);
    EXPECT_NEAR(ped->GetPosition().x, seat.x, 1e-4f);
    EXPECT_NEAR(ped->GetPosition().y, seat.y, 1e-4f);
}

TEST_F(CarPedPlacementTest, StartOffsetBlendsOutLinearlyOver600Ms)
{
    PartsVehicle* v = MakeVehicle();
    CPedEntity* ped = Ped();
    ped->heading = 1.0f;
    // Taken before the placement is built, so the 600 ms of the blend count from here.
    const uint32_t t0 = CFrameClock::gameTimeMs;
    CCarPedPlacement placement(CVec3(1.0f, 0.0f, 0.7f), 600, 0, 8);
    FakeAnim pull(364, 0.5f);   // at the door point
    // A side factor of 1 asks for the door point, which is where this anim keeps the ped once the
    // offset has gone.
    const CVec3 door = placement.SeatPointWorld(v, &pull.association, 1.0f);
    const struct {
        uint32_t at;
        float offset;
        float heading;
    } steps[] = {{0, 1.0f, 1.0f}, {300, 0.5f, 0.5f}, {450, 0.25f, 0.125f}, {600, 0.0f, 0.0f}, {900, 0.0f, 0.0f}};
    for (const auto& s : steps) {
        // The offset follows the clock alone: at 300 ms half of it is left, at 450 ms a quarter.
        // The heading depends on earlier frames as well, since each call multiplies what remains:
        // 1, then 0.5, then 0.5 x 0.25 = 0.125. The steps therefore have to run in this order.
        CFrameClock::gameTimeMs = t0 + s.at;
        placement.PlacePedByAnimProgress(ped, v, &pull.association);
        EXPECT_NEAR(ped->GetPosition().x, door.x - s.offset, 1e-4f) << s.at;
        EXPECT_NEAR(ped->GetPosition().y, door.y, 1e-4f) << s.at;
        // Each frame turns the heading the blended share of the way left towards the car's heading 0.
        EXPECT_NEAR(ped->heading, s.heading, 1e-4f) << s.at;
    }
    // The 0.7 given as height is not kept; only the horizontal part of the offset is blended.
    EXPECT_EQ(placement.startOffset.z, 0.0f);
    EXPECT_NEAR(placement.groundZ, door.z, 1e-4f);   // no ground under the door: its own height
}

TEST_F(CarPedPlacementTest, PerFramePlacementReadsNoKeyframeOnceCached)
{
    s_clipTranslation = CVec3(0.1f, 0.2f, 0.05f);
    PartsVehicle* v = MakeVehicle();
    CPedEntity* ped = Ped();
    CCarPedPlacement placement(CVec3(0.0f, 0.0f, 0.0f), 0, 0, 10);
    FakeAnim getIn(359, 0.2f);
    FakeAnim getOut(373, 0.2f);
    placement.PlacePedByAnimProgress(ped, v, &getIn.association);
    placement.PlacePedByAnimProgress(ped, v, &getOut.association);
    const int reads = s_clipReads;
    // Without at least one read, the comparison after the loop would hold even if the clip were
    // never used.
    EXPECT_GE(reads, 1);
    // Twenty frames with progress 0 to 0.95. The clip's displacement has to come from the cache in
    // each of them, for both anims.
    for (int frame = 0; frame < 20; ++frame) {
        getIn.association.currentTime = 0.05f * float(frame);
        placement.PlacePedByAnimProgress(ped, v, &getIn.association);
        placement.PlacePedByAnimProgress(ped, v, &getOut.association);
    }
    EXPECT_EQ(s_clipReads, reads);
    // The driver's door point carries the mirrored displacement.
    const CVec3 p = placement.SeatPointLocal(v, &getIn.association, 1.0f);
    // The left door lies on the negative side: -1 for the door, then 0.1 further out for the
    // clip's x. Forward and height are the door point less the clip's values, 0.6 - 0.2 = 0.4 and
    // 0.1 - 0.05 = 0.05.
    EXPECT_NEAR(p.x, -(0.5f + 0.5f) - 0.1f, 1e-5f);
    EXPECT_NEAR(p.y, 0.6f - 0.2f, 1e-5f);
    EXPECT_NEAR(p.z, 0.1f - 0.05f, 1e-5f);
}

TEST_F(CarPedPlacementTest, WithoutAnAnimThePedSitsAtTheSeatOfAnUprightCar)
{
    PartsVehicle* v = MakeVehicle();
    v->GetFullMatrix().SetHeadingRotation(0.3f);
    // The car is turned and moved away from the origin, so a seat point left in the car's own
    // coordinates would not match.
    v->GetFullMatrix().SetPositionRow(5.0f, 6.0f, 0.0f);
    CPedEntity* ped = Ped();
    CCarPedPlacement placement(CVec3(0.0f, 0.0f, 0.0f), 0, 0, 8);
    CFrameClock::gameTimeMs += 1;
    placement.PlacePedByAnimProgress(ped, v, nullptr);
    const CVec3 seat = MultiplyPoint(v->GetFullMatrix(), kFrontSeat);
    EXPECT_NEAR(ped->GetPosition().x, seat.x, 1e-4f);
    EXPECT_NEAR(ped->GetPosition().y, seat.y, 1e-4f);
    EXPECT_NEAR(ped->GetPosition().z, seat.z, 1e-4f);
    EXPECT_NEAR(ped->GetFullMatrix().forward.x, v->GetFullMatrix().forward.x, 1e-5f);
}

} // namespace
