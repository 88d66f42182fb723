// The world markers of the sample mission, looked at as a person sees them: from a few metres off, the red ring of
// the mission's start marker, and the diamond over the car once the mission asks for it to be destroyed. Played
// through the keyboard and the mouse on the sample world and on the same world without the markers' models; the
// frames read back show the markers only where the models are there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"
#include "OS/OsLog.h"
#include "testkit/SampleMarkers.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/ChildGame.h"
#include "tests/tools/InputPlayChild.h"
#include "tests/tools/SampleWorldSuite.h"
#include "tests/tools/ScreenPoint.h"
#include "tests/tools/ViewAim.h"

namespace sample_markers {

using namespace input_play;

constexpr const char* kChildVariable = "VRX_SAMPLE_MARKERS_CHILD";
constexpr const char* kDataVariable = "VRX_SAMPLE_MARKERS_DATA";
constexpr const char* kUserVariable = "VRX_SAMPLE_MARKERS_USER";
constexpr int32_t kWalkGuard = 600;
// He stops this far north of the start marker, looking at it.
constexpr float kRingDistance = 6.5f;
// And this far east of the parked car.
constexpr float kCarDistance = 8.0f;

// ---- the child ----

float DistanceTo(float x, float y)
{
    const CPedEntity* ped = Player();
    return ped ? std::hypot(ped->GetPosition().x - x, ped->GetPosition().y - y) : 1e9f;
}

bool OnMissionWithBrief(const char* key)
{
    return Global(Script().onMissionVar) == 1 && BriefKey() == key;
}

// Turns the view with the mouse until the point lies ahead.
Step LookAt(const std::string& name, std::function<CVec3()> point)
{
    return {name, [point](int32_t frames) {
                float heading = 0.0f, pitch = 0.0f;
                view_aim::LookError(point(), &heading, &pitch);
                if (std::fabs(heading) < 0.04f && frames > 10)
                    return true;
                MoveMouse(-view_aim::MousePixels(heading), 0);
                g_stepFailed = g_stepFailed || frames > kWalkGuard;
                return false;
            }};
}

// A world point on the picture (pixels from the top left); false behind the camera.
bool OnScreen(const Picture& p, const CVec3& w, float* x, float* y)
{
    SgCamera* camera = CGameCamera::sceneCamera;
    if (!camera || !SgCameraGetFrame(camera))
        return false;
    return ScreenPoint(*SgFrameGetWorldMatrix(SgCameraGetFrame(camera)), camera->viewWindow, camera->viewOffset,
                       p.width, p.height, w, x, y);
}

// The pixels of a picture within `half` metres (seen at the point's distance) of a world point that `counts`
// answers true for, and the pixels looked at.
std::pair<int32_t, int32_t> CountAround(const Picture& p, const CVec3& w, float halfWidth, float halfHeight,
                                        const std::function<bool(const uint8_t*)>& counts)
{
    float x = 0.0f, y = 0.0f, x1 = 0.0f, y1 = 0.0f;
    if (!OnScreen(p, w, &x, &y) || !OnScreen(p, w + CVec3(0.0f, 0.0f, halfHeight), &x1, &y1))
        return {0, 0};
    const float perMetre = std::fabs(y - y1) / halfHeight;
    const int32_t hx = static_cast<int32_t>(halfWidth * perMetre), hy = static_cast<int32_t>(halfHeight * perMetre);
    int32_t n = 0, seen = 0;
    for (int32_t py = std::max(0, static_cast<int32_t>(y) - hy); py < std::min(p.height, static_cast<int32_t>(y) + hy);
         ++py)
        for (int32_t px = std::max(0, static_cast<int32_t>(x) - hx);
             px < std::min(p.width, static_cast<int32_t>(x) + hx); ++px) {
            ++seen;
            n += counts(p.At(px, py)) ? 1 : 0;
        }
    return {n, seen};
}

// The start marker's ring: red over the grass.
bool Reddened(const uint8_t* c) { return c[0] > c[1] + 15 && c[0] > c[2] + 15; }

CVehicleEntity* Car()
{
    return CEntityPools::VehicleFromHandle(Global(Script().carVar));
}

// The diamond over the car: the colour of its marker (whatever the light), near enough in hue.
CVec3 g_diamondColour;
bool DiamondColoured(const uint8_t* c)
{
    const CVec3 p(c[0], c[1], c[2]);
    const float l = p.Length(), k = g_diamondColour.Length();
    return l > 60.0f && k > 0.0f && CVec3::Dot(p, g_diamondColour) / (l * k) > 0.97f;
}

// The diamond marker the radar asks for over a blipped thing, if one stands in the world this frame.
const CMarker3D* Diamond()
{
    for (const CMarker3D& m : CWorldMarkers::markers)
        if (m.type == 5 || m.type == 6)
            return &m;
    return nullptr;
}

std::vector<Step> Steps()
{
    const float* marker = testkit::kSampleMissionMarker;
    const float* point = testkit::kSampleMissionPoint;
    const float* pickup = testkit::kSamplePickup;
    const float* car = testkit::kSampleCarAt;
    std::vector<Step> s;
    s.push_back(Wait("start menu", [] { return g_signedIn && SettledMainMenu(false); }));
    s.push_back(SelectFlowItem("to play", "FEP_STG"));
    s.push_back(Press("play", SDL_SCANCODE_RETURN));
    s.push_back(WaitAtMost("running", kStepGuard, [] { return Running() && NoMenu(); }));
    s.push_back(Frames("fade-in", 120));
    // The start marker, from a few metres north of it.
    s.push_back(WalkTo("near the start marker", marker[0], marker[1] + kRingDistance, 0.6f,
                       [marker] { return DistanceTo(marker[0], marker[1] + kRingDistance) < 0.6f; }, kWalkGuard));
    s.push_back(LookAt("look at the start marker", [marker] { return CVec3(marker[0], marker[1], 0.0f); }));
    s.push_back(Frames("still", 20));
    s.push_back(TakePicture("picture ring", [marker](const Picture& p) {
        // The ring stands on the ground, its largest cylinder as wide as the marker's square and as tall.
        const float s = marker[2];
        const auto [n, seen] = CountAround(p, CVec3(marker[0], marker[1], s * 0.5f), s, s * 0.5f, Reddened);
        Report("ring pixels " + std::to_string(n) + " of " + std::to_string(seen));
        int32_t ringMarkers = 0;
        for (const CMarker3D& m : CWorldMarkers::markers)
            ringMarkers += m.type == 1 ? 1 : 0;
        Report("ring markers " + std::to_string(ringMarkers));
    }));
    // The mission up to its last step, whose blip is on the car.
    s.push_back(WalkTo("into the mission marker", marker[0], marker[1], 0.6f,
                       [] { return OnMissionWithBrief(testkit::kSampleMissionGoText); }, kWalkGuard));
    s.push_back(WalkTo("to the point", point[0], point[1], 1.0f,
                       [] { return OnMissionWithBrief(testkit::kSampleMissionWeaponText); }, kWalkGuard));
    s.push_back(WalkTo("onto the pickup", pickup[0], pickup[1], 0.3f,
                       [] { return OnMissionWithBrief(testkit::kSampleMissionCarText); }, kWalkGuard));
    s.push_back(WalkTo("east of the car", car[0] + kCarDistance, car[1], 0.6f,
                       [car] { return DistanceTo(car[0] + kCarDistance, car[1]) < 0.6f; }, kWalkGuard));
    s.push_back(LookAt("look at the car", [] { return Car() ? Car()->GetPosition() : CVec3(); }));
    s.push_back(Frames("still at the car", 20));
    s.push_back(TakePicture("picture diamond", [](const Picture& p) {
        const CMarker3D* diamond = Diamond();
        // Where the radar puts it: over the car (its marker, when there is one, says exactly where).
        CVec3 at = Car() ? Car()->GetPosition() + CVec3(0.0f, 0.0f, 3.0f) : CVec3();
        if (diamond) {
            at = diamond->placement.position;
            g_diamondColour = CVec3(diamond->r, diamond->g, diamond->b);
        }
        Report(std::string("diamond marker ") + (diamond ? "1" : "0"));
        const float size = diamond ? diamond->drawnSize : 1.0f;
        const auto [n, seen] =
            CountAround(p, at, testkit::kSampleDiamondHalfWidth * size * 1.5f,
                        testkit::kSampleDiamondHalfHeight * size * 1.5f, DiamondColoured);
        Report("diamond pixels " + std::to_string(n) + " of " + std::to_string(seen));
    }));
    s.push_back(Do("quit", [] { g_quitWanted = true; }));
    return s;
}

void ForwardLog(const char* text, void*) { child_game::Report(std::string("log ") + text); }

const ::testing::Environment* const g_child = AddTestChildEntry(kChildVariable, [](const char*) {
    g_reportPrefix = "markers ";
    OsLogSetSink(ForwardLog, nullptr);
    const int status = RunChild(std::getenv(kDataVariable), std::getenv(kUserVariable), Steps());
    OsLogSetSink(nullptr, nullptr);
    return status;
});

// ---- the parent ----

ChildRun Play(const std::string& data, const std::string& user)
{
    g_reportPrefix = "markers ";
    testkit::WriteFile(user + "/.keep", "", 0);
    return RunChildGame("markers-child", {{kChildVariable, "1"}, {kDataVariable, data}, {kUserVariable, user}});
}

// The log lines of a run that tell a marker model missing.
int32_t MarkerModelLines(const ChildRun& run)
{
    int32_t n = 0;
    for (const std::string& r : run.reports)
        n += r.rfind("log markers: model \"", 0) == 0 ? 1 : 0;
    return n;
}

// The count before " of " in a report.
int32_t Counted(const ChildRun& run, const std::string& key)
{
    return std::atoi(run.Find(key).c_str());
}

class SampleMarkersTest : public SampleWorldSuite<> {};

TEST_F(SampleMarkersTest, TheStartMarkersRingAndTheDiamondOverTheCarAreDrawn)
{
    ASSERT_TRUE(s_worldWritten);
    const ChildRun with = Play(s_folders->DataFolder(), s_folders->Root() + "/with");
    const std::string seen = with.All();
    ASSERT_TRUE(with.ended && with.status == 0) << seen;
    ASSERT_EQ(with.Find("stuck"), "") << seen;
    ASSERT_TRUE(with.Has("step quit")) << seen;

    // The same world without the markers' models: the same requests, nothing drawn.
    testkit::TempFolders bare;
    std::string error;
    ASSERT_TRUE(testkit::WriteSampleWorld(bare.DataFolder(), testkit::kSampleSeed, &error)) << error;
    const std::string ide = bare.DataFolder() + "/data/DEFAULT.IDE";
    const std::vector<uint8_t> bytes = testkit::ReadFile(ide);
    std::string text(bytes.begin(), bytes.end());
    const size_t section = text.find(testkit::SampleMarkerDefinitionsText());
    ASSERT_NE(section, std::string::npos);
    text.erase(section);
    testkit::WriteFile(ide, text.data(), text.size());
    const ChildRun without = Play(bare.DataFolder(), bare.Root() + "/without");
    const std::string unseen = without.All();
    ASSERT_TRUE(without.ended && without.status == 0) << unseen;
    ASSERT_TRUE(without.Has("step quit")) << unseen;

    // Only the world without them tells the three models missing.
    EXPECT_EQ(MarkerModelLines(with), 0) << seen;
    EXPECT_EQ(MarkerModelLines(without), 3) << unseen;
    // The script asks for the ring and the radar for the diamond in both worlds.
    EXPECT_GE(Counted(with, "ring markers"), 3) << seen;
    EXPECT_GE(Counted(without, "ring markers"), 3) << unseen;
    EXPECT_EQ(with.Find("diamond marker"), "1") << seen;
    EXPECT_EQ(without.Find("diamond marker"), "1") << unseen;
    const int32_t ring = Counted(with, "ring pixels"), bareRing = Counted(without, "ring pixels");
    const int32_t diamond = Counted(with, "diamond pixels"), bareDiamond = Counted(without, "diamond pixels");
    SCOPED_TRACE("ring " + with.Find("ring pixels") + " / " + without.Find("ring pixels") + ", diamond " +
                 with.Find("diamond pixels") + " / " + without.Find("diamond pixels"));
    EXPECT_GT(ring, 200) << "the start marker's ring is not drawn";
    EXPECT_GT(ring, 4 * bareRing) << "what was counted is not the ring";
    EXPECT_GT(diamond, 20) << "the diamond over the car is not drawn";
    EXPECT_GT(diamond, 4 * bareDiamond) << "what was counted is not the diamond";
}

} // namespace sample_markers
