// The reader of animation files over files written by the testkit writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OS/OsLog.h"
#include "appsengine/appsengine/Animation.h"
#include "appsengine/appsengine/AnimationView.h"
#include "testkit/FrameAnimationWriter.h"
#include "testkit/TempFolders.h"

namespace {

using testkit::AnimationFileElement;

// The cast holds only if the user pointer registered with the sink is a std::vector<std::string>*,
// as SetUp passes. Each call adds one entry, so entry counts equal sink calls.
void AnimReaderLogSink(const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); }

class AnimationFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        // The animation registry is static and outlives the fixture. It is emptied here and again
        // in TearDown so that names loaded by one test can't satisfy Find in another.
        AnimationView::cleanUpAllAnimations();
        OsLogSetSink(AnimReaderLogSink, &m_log);
    }
    void TearDown() override
    {
        // The sink holds the address of m_log, a member of this fixture, so it is detached before
        // the fixture is destroyed. Otherwise a later log call would write through a dangling
        // pointer.
        OsLogSetSink(nullptr, nullptr);
        AnimationView::cleanUpAllAnimations();
    }
    // Writes the animations as "anims.xml" and loads them into the view.
    bool Load(const std::vector<testkit::AnimationFileRecord>& records,
              const std::vector<AnimationFileElement>& leading = {})
    {
        // Every call uses the same file name, while the registry keeps what earlier calls loaded.
        // A test that reuses an animation name has to clear the registry between calls.
        m_folders.WriteData("anims.xml", testkit::WriteAnimationFile(records, leading));
        return Animation::loadAnimations("anims", &m_view);
    }
    // Looks up with find rather than operator[], which would insert an empty entry for an unknown
    // name. The result shares ownership with the registry, so comparing two results tells whether
    // two names lead to the same object.
    static std::shared_ptr<Animation> Find(const std::string& name)
    {
        auto& registry = AnimationView::getAnimations();
        auto it = registry.find(name);
        return it == registry.end() ? nullptr : it->second;
    }
    // Gives one name per member of the entry: a single name for a plain frame, one per prefix for
    // a group.
    static std::vector<std::string> Names(const AnimationFrameEntry& entry)
    {
        std::vector<std::string> names;
        for (const AnimationFrame& frame : entry.frames)
            names.push_back(frame.getFileLocation(false));
        return names;
    }
    // Matches a whole entry exactly; a line with extra text around the message doesn't count.
    bool Logged(const std::string& line) const
    {
        for (const std::string& l : m_log)
            if (l == line)
                return true;
        return false;
    }

    testkit::TempFolders m_folders;
    AnimationView m_view;
    std::vector<std::string> m_log;
};

// Three frames, with the extra attributes appended after the base ones. A repeated name is added a
// second time rather than replacing the first.
AnimationFileElement Spin(std::vector<std::pair<std::string, std::string>> extra = {})
{
    AnimationFileElement e{"spin", {{"numberOfFrames", "3"}, {"fileName", "spin"}, {"path", "anim/"}}};
    e.attributes.insert(e.attributes.end(), extra.begin(), extra.end());
    return e;
}

TEST_F(AnimationFileTest, FrameNamesAndFields)
{
    // The values are uneven on purpose: " 1.5s" must read as 1.5 despite the space and the suffix,
    // "yes" and "T" must count as true and "0" as false.
    ASSERT_TRUE(Load({{Spin({{"speed", " 1.5s"}, {"minSpeed", "0.5"}, {"maxSpeed", "2"}, {"repeatCount", "-1"},
                             {"startLoopFrame", "1"}, {"endLoopFrame", "2"}, {"orientation", "4"},
                             {"layerOffset", "101,40"}, {"reverseEnding", "yes"}, {"multiDurectionLoop", "0"},
                             {"usingLowRes", "T"}, {"fileType", "png"}})},
                      {{"big", {{"numberOfFrames", "12346"}, {"fileName", "a"}}}}}));
    const auto spin = Find("spin");
    ASSERT_NE(spin, nullptr);
    ASSERT_EQ(spin->mFrames.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_FALSE(spin->mFrames[i].isGroup);
        // A location is path, fileName and padded number joined, so i = 2 gives "anim/spin0002".
        // The literal zeros are right only for single-digit frames.
        EXPECT_EQ(Names(spin->mFrames[i]), std::vector<std::string>{"anim/spin000" + std::to_string(i)});
        EXPECT_EQ(spin->mFrames[i].frames[0].mPath, "");
    }
    EXPECT_FLOAT_EQ(spin->mSpeed, 1.5f);
    EXPECT_FLOAT_EQ(spin->mMinSpeed, 0.5f);
    EXPECT_FLOAT_EQ(spin->mMaxSpeed, 2.0f);
    EXPECT_EQ(spin->mRepeatCount, -1);
    EXPECT_EQ(spin->mStartLoopFrame, 1);
    EXPECT_EQ(spin->mEndLoopFrame, 2);
    EXPECT_EQ(spin->mOrientation, 4);
    EXPECT_EQ(spin->baseLayerPosition, (Point2d{101.0, 40.0}));
    EXPECT_TRUE(spin->mReverseEnd);
    EXPECT_FALSE(spin->mMultiDurectionLoop);
    EXPECT_TRUE(spin->mUsingLowRez);
    EXPECT_EQ(spin->mType, "png");
    // Without a Transforms or AudioData element the tables stay null instead of empty, so code
    // using them has to check first.
    EXPECT_EQ(spin->mTransforms, nullptr);
    EXPECT_EQ(spin->mAudioData, nullptr);

    // Frame numbers have at least four digits.
    const auto big = Find("big");
    ASSERT_NE(big, nullptr);
    // Stops the test before the loop below indexes frame 12345, the last of 12346.
    ASSERT_EQ(big->mFrames.size(), 12346u);
    const std::pair<size_t, const char*> widths[] = {{12, "a0012"}, {999, "a0999"}, {1234, "a1234"}, {12345, "a12345"}};
    for (const auto& [i, name] : widths)
        EXPECT_EQ(Names(big->mFrames[i]), std::vector<std::string>{name}) << i;
}

TEST_F(AnimationFileTest, PrefixGroups)
{
    // Set before Load, because the reader takes the view as an argument and builds one group
    // member per prefix.
    m_view.setMPrefixes(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"base", "alt"}));
    ASSERT_TRUE(Load({{{"spin",
                        {{"numberOfFrames", "6"}, {"fileName", "spin"}, {"path", "anim/"}, {"defaultLayer", "b"},
                         {"defaultPath", "alt/"}}}},
                      {{"plain", {{"numberOfFrames", "2"}, {"fileName", "p"}, {"path", "x/"}}}}}));
    const auto spin = Find("spin");
    ASSERT_NE(spin, nullptr);
    ASSERT_EQ(spin->mFrames.size(), 6u);
    EXPECT_TRUE(spin->mFrames[5].isGroup);
    // The first member uses path and fileName, the second defaultPath and defaultLayer: "alt/" +
    // "b" + "0005".
    EXPECT_EQ(Names(spin->mFrames[5]), (std::vector<std::string>{"anim/spin0005", "alt/b0005"}));
    // Without the two layer attributes every member shares one name.
    const auto plain = Find("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Names(plain->mFrames[1]), (std::vector<std::string>{"x/p0001", "x/p0001"}));
}

TEST_F(AnimationFileTest, LoopFrameChecks)
{
    struct Case {
        const char* repeat;
        const char* start;
        const char* end;
        const char* fault; // null: loads
    };
    // With a repeat count of 0 or -1 the loop bounds aren't checked, so even 5 to 1 loads. With a
    // positive count the start must be below the end, equal bounds being refused too, and the end
    // may equal the frame count: 8 of 8 loads, 9 doesn't.
    const Case cases[] = {
        {"0", "2", "2", nullptr},
        {"-1", "5", "1", nullptr},
        {"1", "2", "2", "Start frame cannot be more than the end frame in animation loop"},
        {"3", "4", "2", "Start frame cannot be more than the end frame in animation loop"},
        {"2", "2", "9", "The end frame is higher than the amount of frames in animation loop"},
        {"2", "2", "8", nullptr},
    };
    for (const Case& c : cases) {
        // All cases share the name "loop", so an animation left from a passing case would break
        // the null check of a refused one.
        AnimationView::cleanUpAllAnimations();
        // Two cases in a row expect the same message; without this the second could pass on the
        // first one's entry.
        m_log.clear();
        const bool loaded = Load({{{"loop",
                                    {{"numberOfFrames", "8"}, {"fileName", "l"}, {"repeatCount", c.repeat},
                                     {"startLoopFrame", c.start}, {"endLoopFrame", c.end}}}}});
        EXPECT_EQ(loaded, c.fault == nullptr) << c.repeat << " " << c.start << " " << c.end;
        if (c.fault) {
            EXPECT_TRUE(Logged(c.fault)) << c.fault;
            EXPECT_EQ(Find("loop"), nullptr);
        } else {
            EXPECT_NE(Find("loop"), nullptr);
        }
    }
}

TEST_F(AnimationFileTest, ElementOrderDecidesMeaning)
{
    ASSERT_TRUE(Load(
        {{{"walk", {{"numberOfFrames", "4"}, {"fileName", "w"}}},
          {"Transforms", {}},
          {"hand", {{"position", "12,34"}}},
          {"cue", {{"frame", "1"}, {"type", "EARLY"}, {"position", "5,6"}}},
          {"AudioData", {}},
          {"step", {{"frame", "2"}, {"type", "STEP"}, {"path", "p"}}},
          {"foot", {{"frame", "3"}, {"type", "FOOT"}}}},
         // Two definition elements: one animation, two runs of frames, both names.
         {{"first", {{"numberOfFrames", "2"}, {"fileName", "f"}}}, {"second", {{"numberOfFrames", "3"}, {"fileName", "s"}}}}},
        // Outside every animation: nothing.
        {{"stray", {{"numberOfFrames", "5"}, {"fileName", "x"}}}, {"Transforms", {}}, {"AudioData", {}}}));
    EXPECT_EQ(Find("stray"), nullptr);

    const auto walk = Find("walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(walk->mTransforms, nullptr);
    // "cue" has frame and type like an audio cue, yet counts as a point because only the section
    // marker before it decides.
    ASSERT_EQ(walk->mTransforms->size(), 2u);
    EXPECT_EQ(walk->mTransforms->at("hand").getPosition(), (Point2d{12.0, 34.0}));
    EXPECT_EQ(walk->mTransforms->at("cue").getPosition(), (Point2d{5.0, 6.0})); // before AudioData: a point
    ASSERT_NE(walk->mAudioData, nullptr);
    ASSERT_EQ(walk->mAudioData->size(), 2u);
    // Cues keep their file order, so "step" is at index 0 and "foot" at 1.
    EXPECT_EQ((*walk->mAudioData)[0].mFrame, 2);
    EXPECT_EQ((*walk->mAudioData)[0].mType, "STEP");
    EXPECT_EQ((*walk->mAudioData)[0].mPath, "p");
    EXPECT_EQ((*walk->mAudioData)[1].mType, "FOOT");

    const auto first = Find("first");
    ASSERT_NE(first, nullptr);
    // Compares pointers: both names are registered for one shared object, whose mName is that of
    // the later element.
    EXPECT_EQ(first, Find("second"));
    EXPECT_EQ(first->mName, "second");
    // 2 + 3 frames. Numbering restarts with each run, so index 2 is "s0000", not "s0002".
    ASSERT_EQ(first->mFrames.size(), 5u);
    EXPECT_EQ(Names(first->mFrames[1]), std::vector<std::string>{"f0001"});
    EXPECT_EQ(Names(first->mFrames[2]), std::vector<std::string>{"s0000"});
}

TEST_F(AnimationFileTest, BrokenFiles)
{
    EXPECT_FALSE(Animation::loadAnimations("missing", &m_view));
    // Malformed XML: what came before the fault stays registered.
    m_folders.WriteData("bad.xml", "<Animations><Animation><ok numberOfFrames=\"1\" fileName=\"o\"/></Animation>"
                                   "<Animation><broken numberOfFrames=\"1\"></Animation>");
    EXPECT_FALSE(Animation::loadAnimations("bad", &m_view));
    // A false result therefore doesn't mean that the registry is unchanged.
    EXPECT_NE(Find("ok"), nullptr);
    // The view turns a failed load into an assertion failure.
    m_log.clear();
    m_view.addAnimations("missing");
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("Animation missing failed to load "), std::string::npos);
    // A frame count beyond the reader's limit is refused.
    EXPECT_FALSE(Load({{{"huge", {{"numberOfFrames", "2000000000"}, {"fileName", "h"}}}}}));
    // 2000000000 still fits a signed 32-bit integer, so the refusal doesn't depend on the number
    // overflowing that type. Nothing is registered under the name.
    EXPECT_EQ(Find("huge"), nullptr);
}

} // namespace
