// The tutorial sequencer over testkit-written step files, its step timer on a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OS/OsLog.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/TutorialHelper.h"
#include "appsengine/appsengine/audio/ZVAudio.h"
#include "testkit/FrameAnimationWriter.h"
#include "testkit/TempFolders.h"

namespace {

double g_tutorialClock = 0.0;
double TutorialClock() { return g_tutorialClock; }

void TutorialLogSink(const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); }

class CountingTutorial : public TutorialHelper {
public:
    void tutorialFinished() override
    {
        finished++;
        TutorialHelper::tutorialFinished();
    }
    void saveTutorialData() override { saved++; }
    int finished = 0, saved = 0;
};

class TutorialHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        UiRunLoopReset();
        g_tutorialClock = 50.0;
        UiSetClock(TutorialClock);
        ZVAudio::resetForTests();
        OsLogSetSink(TutorialLogSink, &m_log);
        m_parent = std::make_shared<UiView>();
        m_tutorial = std::make_shared<CountingTutorial>();
        m_parent->addSubview(m_tutorial);
    }
    void TearDown() override
    {
        OsLogSetSink(nullptr, nullptr);
        m_tutorial.reset();
        m_parent.reset();
        UiRunLoopReset();
        UiSetClock(nullptr);
        ZVAudio::resetForTests();
    }
    void Load(const std::vector<testkit::TutorialFileStep>& steps)
    {
        m_folders.WriteData("tut.xml", testkit::WriteTutorialFile(steps));
        m_tutorial->loadTutorial("tut");
    }
    // The 0, 1, 0 walk.
    void LoadTimedWaitingTimed()
    {
        Load({{"STEP_A", "10,20", "300,40", 0, 2, 15, "NO", 1}, {"STEP_B", "0,0", "0,0", 1}, {"STEP_C"}});
    }
    static void Advance(double seconds)
    {
        g_tutorialClock += seconds;
        UiRunLoopRunDue();
    }
    int SoundsRequested() const
    {
        return int(std::count(m_log.begin(), m_log.end(), "WARNING: Audio sequence FRONT_END doesnt exists"));
    }

    testkit::TempFolders m_folders;
    std::vector<std::string> m_log;
    std::shared_ptr<UiView> m_parent;
    std::shared_ptr<CountingTutorial> m_tutorial;
};

TEST_F(TutorialHelperTest, TimedWaitingTimedWalk)
{
    LoadTimedWaitingTimed();
    ASSERT_EQ(m_tutorial->mTutorialData().size(), 3u);
    const TutorialData& first = *m_tutorial->mTutorialData()[0];
    EXPECT_EQ(first.mText, "STEP_A"); // a key without a localised text
    EXPECT_EQ(first.mPosition, (Point2d{10.0, 20.0}));
    EXPECT_EQ(first.mSize, (Point2d{300.0, 40.0}));
    EXPECT_EQ(first.mArrowType, 2);
    EXPECT_EQ(first.mArrowOffset, 15);
    EXPECT_EQ(first.mTextAlignment, 1);
    EXPECT_EQ(m_tutorial->mTutorialData()[1]->mType, 1);

    m_tutorial->restartTutorial();
    EXPECT_TRUE(m_tutorial->mActive());
    EXPECT_EQ(m_tutorial->mCurrentText(), 0);
    Advance(9.9);
    EXPECT_EQ(m_tutorial->mCurrentText(), 0);
    Advance(0.2); // step 0 times out
    EXPECT_EQ(m_tutorial->mCurrentText(), 1);
    EXPECT_EQ(m_tutorial->mTimer(), nullptr);
    m_tutorial->viewClosed(); // a waiting step ignores taps
    Advance(30.0);
    EXPECT_EQ(m_tutorial->mCurrentText(), 1);
    EXPECT_EQ(SoundsRequested(), 0);
    EXPECT_TRUE(m_tutorial->setNextText());
    EXPECT_EQ(m_tutorial->mCurrentText(), 2);
    Advance(10.1); // step 2 times out: the end
    EXPECT_EQ(m_tutorial->mCurrentText(), 3);
    EXPECT_FALSE(m_tutorial->mActive());
    EXPECT_EQ(m_tutorial->finished, 1);
    EXPECT_EQ(m_tutorial->saved, 1);
    EXPECT_EQ(m_tutorial->superview(), nullptr);
    EXPECT_FALSE(m_tutorial->setNextText());
    EXPECT_EQ(m_tutorial->finished, 2);
    // A tap after the end plays the sound and ends the tutorial again.
    m_tutorial->viewClosed();
    EXPECT_EQ(SoundsRequested(), 1);
    EXPECT_EQ(m_tutorial->finished, 3);

    // A tap on the step view moves a timed step on, with the sound.
    m_parent->addSubview(m_tutorial);
    m_tutorial->restartTutorial();
    auto view = std::make_shared<TutorialView>(UiRect{0.0f, 0.0f, 10.0f, 10.0f});
    view->setMTutorialDelegate(m_tutorial.get());
    EXPECT_TRUE(view->performTap());
    EXPECT_EQ(m_tutorial->mCurrentText(), 1);
    EXPECT_EQ(SoundsRequested(), 2);
}

TEST_F(TutorialHelperTest, PauseFlagAndBrokenFiles)
{
    Load({{"ONE", "0,0", "0,0", 1}, {"TWO", "0,0", "0,0", 1, 0, 0, "YES"}});
    m_tutorial->restartTutorial();
    EXPECT_FALSE(m_tutorial->setNextText()); // the new step pauses
    EXPECT_EQ(m_tutorial->mCurrentText(), 1);
    EXPECT_TRUE(m_tutorial->mActive());

    m_log.clear();
    m_tutorial->loadTutorial("missing");
    EXPECT_TRUE(m_tutorial->mTutorialData().empty());
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("Cant load tutorial"), std::string::npos);
    // Steps read before a fault stay.
    m_folders.WriteData("bad.xml", "<T><TutorialData><Type>1</Type></TutorialData><TutorialData><Text>x</Tx>");
    m_tutorial->loadTutorial("bad");
    EXPECT_EQ(m_tutorial->mTutorialData().size(), 1u);
}

TEST_F(TutorialHelperTest, CountedPauses)
{
    LoadTimedWaitingTimed();
    m_tutorial->restartTutorial();
    Advance(4.0);
    m_tutorial->pauseTutorialTimer();
    m_tutorial->pauseTutorialTimer();
    EXPECT_EQ(m_tutorial->mTimer(), nullptr);
    EXPECT_EQ(m_tutorial->mTimerPauseRefCount(), 2);
    Advance(20.0);
    m_tutorial->resumeTutorialTimer();
    EXPECT_EQ(m_tutorial->mTimer(), nullptr); // still one pause outstanding
    Advance(20.0);
    EXPECT_EQ(m_tutorial->mCurrentText(), 0);
    m_tutorial->resumeTutorial();
    ASSERT_NE(m_tutorial->mTimer(), nullptr);
    Advance(9.9); // a full 10 s again
    EXPECT_EQ(m_tutorial->mCurrentText(), 0);
    Advance(0.2);
    EXPECT_EQ(m_tutorial->mCurrentText(), 1);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "Pause Tutorial"), 2);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "Resume Tutorial"), 2);

    // On a waiting step a pause only logs.
    m_log.clear();
    m_tutorial->pauseTutorialTimer();
    EXPECT_EQ(m_log, std::vector<std::string>{"Pause Tutorial"});
    EXPECT_EQ(m_tutorial->mTimerPauseRefCount(), 0);
    // On an inactive tutorial it does nothing at all.
    m_tutorial->setNextText();
    m_tutorial->stopTutorialAndClear();
    EXPECT_FALSE(m_tutorial->mActive());
    EXPECT_EQ(m_tutorial->mTimer(), nullptr);
    m_log.clear();
    m_tutorial->pauseTutorialTimer();
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(m_tutorial->mTimerPauseRefCount(), 0);
}

TEST_F(TutorialHelperTest, StopAndStepBack)
{
    LoadTimedWaitingTimed();
    // Stopping cancels a running step timer: the tutorial does not start again by itself.
    m_tutorial->restartTutorial();
    ASSERT_NE(m_tutorial->mTimer(), nullptr);
    m_tutorial->stopTutorial();
    EXPECT_EQ(m_tutorial->mCurrentText(), -1);
    EXPECT_EQ(m_tutorial->mTimer(), nullptr);
    EXPECT_EQ(m_tutorial->superview(), nullptr);
    Advance(30.0);
    EXPECT_EQ(m_tutorial->mCurrentText(), -1);

    // stepBack on the first step does nothing; the running timer keeps its time.
    m_parent->addSubview(m_tutorial);
    m_tutorial->restartTutorial();
    Advance(6.0);
    m_tutorial->stepBack();
    EXPECT_EQ(m_tutorial->mCurrentText(), 0);
    Advance(4.1);
    EXPECT_EQ(m_tutorial->mCurrentText(), 1);
    // Back from the waiting step to the timed one: a fresh 10 s.
    m_tutorial->stepBack();
    EXPECT_EQ(m_tutorial->mCurrentText(), 0);
    Advance(9.9);
    EXPECT_EQ(m_tutorial->mCurrentText(), 0);
    Advance(0.2);
    EXPECT_EQ(m_tutorial->mCurrentText(), 1);
}

} // namespace
