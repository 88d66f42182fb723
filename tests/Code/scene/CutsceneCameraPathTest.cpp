/*
 * Feeds text camera paths to the cutscene player's parser and steps a camera view along them. A
 * path holds four tracks in fixed order: field of view, roll, position and target. Parsing fills
 * static tables that the game camera shares, and each update then advances the view and writes its
 * source, target, up and field of view. As tables, offset, progress and stop flag are all static,
 * the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "Code/camera/GameCamera.h"
#include "Code/scene/CutscenePlayer.h"

namespace {

// Field of view and roll: time, value, in, out. Position and target: time, xyz, in xyz, out xyz.
const char* kCameraPath =
    "# cutscene camera\n"
    "2\n"
    "0, 70, 70, 70\n"
    "2, 50, 50, 50\n"
    ";\n"
    "2\n"
    "0 0 0 0\n"
    "2 0 0 0\n"
    ";\n"
    "2\n"
    "0, 0,0,0, 0,0,0, 0,0,0\n"
    "2, 10,0,0, 10,0,0, 10,0,0\n"
    "; bezier target\n"
    "2\n"
    "0, 0,10,0, 0,10,0, 0,10,1\n"
    "2, 0,10,8, 0,10,4, 0,10,8\n";

class CutsceneCameraPathTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CCutscenePlayer::FreeCameraPath();
        CGameCamera::cutsceneOffset = CVec3(0, 0, 0);
        CGameCamera::cutsceneCameraStopped = false;
        CGameCamera::cutsceneProgress = 0.0f;
    }
    CCameraView m_view;
    static bool Parse(const std::string& s) { return CCutscenePlayer::ParseCameraPath(s.data(), s.size()); }
};

} // namespace

TEST_F(CutsceneCameraPathTest, ParseAcceptsWellFormedAndRefusesBadPaths)
{
    EXPECT_TRUE(Parse(kCameraPath));
    // A table starts with its key count as a float, and the keys follow it.
    EXPECT_EQ(CCutscenePlayer::cameraTracks[2][0], 2.0f);
    // Skips the count (1) and the first key (10 floats), then time, x and y of the second key,
    // which lands on its z: 8.
    EXPECT_EQ(CCutscenePlayer::cameraTracks[3][1 + 10 + 3], 8.0f);
    // The camera reads the same tables.
    for (int32_t k = 0; k < CCutscenePlayer::NUM_TRACKS; ++k)
        EXPECT_EQ(CGameCamera::cutsceneSplines[k], CCutscenePlayer::cameraTracks[k]) << k;
    struct Case {
        const char* what;
        std::string text;
    } bad[] = {
        {"only three tracks", std::string(kCameraPath).substr(0, std::string(kCameraPath).find("; bezier"))},
        {"short key line", "1\n0 70 70\n;\n1\n0 0 0 0\n;\n1\n0 0 0 0 0 0 0 0 0 0\n;\n1\n0 0 0 0 0 0 0 0 0 0\n"},
        {"long key line", "1\n0 70 70 70" + std::string(300, ' ') + "\n"},
        {"too many values", "1\n0 70 70 70 70\n"},
        {"a value that does not read", "1\n0 70 x 70\n"},
        {"zero keys", "0\n"},
        {"empty", ""},
    };
    // A good path was loaded above, so the null checks also show that a refused path drops the
    // earlier tables on both sides instead of leaving the camera on old ones.
    for (const Case& c : bad) {
        EXPECT_FALSE(Parse(c.text)) << c.what;
        EXPECT_EQ(CCutscenePlayer::cameraTracks[0], nullptr) << c.what;
        EXPECT_EQ(CGameCamera::cutsceneSplines[0], nullptr) << c.what;
    }
}

TEST_F(CutsceneCameraPathTest, PathFollowsLinearAndBezierTracks)
{
    ASSERT_TRUE(Parse(kCameraPath));
    CGameCamera::cutsceneOffset = CVec3(100, 0, 0);
    // The first update only starts the shot: it takes the duration from the last key, 2 s or 2000
    // ms, and leaves the elapsed time at 0.
    CCutscenePlayer::UpdateCamera(m_view, 1.0f);
    EXPECT_TRUE(CGameCamera::cutsceneCameraStarted);
    EXPECT_EQ(m_view.cutsceneDuration, 2000u);
    EXPECT_EQ(m_view.cutsceneElapsed, 0.0f);
    EXPECT_FLOAT_EQ(m_view.source.x, 100.0f);
    // 50 steps of one fiftieth of a second: one second, half way.
    for (int i = 0; i < 50; ++i)
        CCutscenePlayer::UpdateCamera(m_view, 1.0f);
    const CCameraView& p = m_view;
    EXPECT_NEAR(CGameCamera::cutsceneProgress, 0.5f, 1e-3f);
    // Half way between x = 0 and 10 is 5, plus the offset of 100. The field of view likewise lies
    // midway between 70 and 50.
    EXPECT_NEAR(p.source.x, 105.0f, 1e-2f) << "linear position";
    EXPECT_NEAR(p.fov, 60.0f, 1e-2f);
    // Bezier 0, 1 (out), 4 (in), 8 at one half: 3/8 x 1 + 3/8 x 4 + 1/8 x 8 = 2.875.
    EXPECT_NEAR(p.target.z, 2.875f, 1e-2f) << "bezier target";
    // The target lies higher than the camera, so up leans away from the z axis even without roll;
    // hence the wide tolerance.
    EXPECT_NEAR(p.up.z, 1.0f, 0.2f);
    // Sixty more steps make 2.2 s in all, past the 2 s path. Progress stops at exactly 1 and the
    // values hold at the last key.
    for (int i = 0; i < 60; ++i)
        CCutscenePlayer::UpdateCamera(m_view, 1.0f);
    EXPECT_EQ(CGameCamera::cutsceneProgress, 1.0f);
    EXPECT_NEAR(p.source.x, 110.0f, 1e-4f);
    EXPECT_NEAR(p.target.z, 8.0f, 1e-4f);
    EXPECT_NEAR(p.fov, 50.0f, 1e-4f);
}

TEST_F(CutsceneCameraPathTest, OneKeyTracksHoldStillAndFinishAtOnce)
{
    // The only key is at time 0, so the path has no length, and progress must come out as 1 rather
    // than as a division by zero.
    ASSERT_TRUE(Parse("1\n0 40 40 40\n;\n1\n0 0 0 0\n;\n1\n0 1 2 3 1 2 3 1 2 3\n;\n1\n0 1 5 3 1 5 3 1 5 3\n"));
    CCutscenePlayer::UpdateCamera(m_view, 1.0f);
    EXPECT_EQ(CGameCamera::cutsceneProgress, 1.0f);
    EXPECT_FLOAT_EQ(m_view.source.y, 2.0f);
    // From (1, 2, 3) to (1, 5, 3) is 3 along y, which normalises to 1.
    EXPECT_FLOAT_EQ(m_view.front.y, 1.0f);
    EXPECT_FLOAT_EQ(m_view.fov, 40.0f);
    CGameCamera::cutsceneCameraStopped = true;
    // Moved off the path's y = 2, so an update that still wrote the view would show.
    m_view.source = CVec3(0, 0, 0);
    CCutscenePlayer::UpdateCamera(m_view, 1.0f);
    EXPECT_EQ(m_view.source.y, 0.0f) << "a stopped camera does not move";
}
