#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/MathHelper.h"
#include "appsengine/appsengine/ui/AlertBox.h"

// One tutorial step: a localised text placed on screen with an arrow, timed (type 0) or waiting for the owner.
class TutorialData {
public:
    TutorialData() = default;
    TutorialData(std::string text, Point2d position, Point2d size, int32_t arrowType, int32_t arrowOffset)
        : mText(std::move(text)), mPosition(position), mSize(size), mArrowType(arrowType), mArrowOffset(arrowOffset)
    {
    }

    std::string mText;
    Point2d mPosition;
    Point2d mSize;
    int32_t mType = 0;
    int32_t mArrowType = 0;
    int32_t mArrowOffset = 0;
    bool mPause = false;
    int64_t mTextAlignment = 0;
};

// Told when the step view is tapped.
class TutorialViewDelegate {
public:
    virtual ~TutorialViewDelegate() = default;
    virtual void viewClosed() = 0;
};

// The view of one step: a text label; a tap goes to the delegate and no further.
class TutorialView : public AlertBox {
public:
    explicit TutorialView(const UiRect& frame = {});
    void touchesBegan();

    const std::shared_ptr<UiLabel>& mTextLabel() const { return m_textLabel; }
    void setMTextLabel(std::shared_ptr<UiLabel> label) { m_textLabel = std::move(label); }
    // The delegate is the sequencer that holds this view: not owned, to keep the two from holding each other.
    TutorialViewDelegate* mTutorialDelegate() const { return m_tutorialDelegate; }
    void setMTutorialDelegate(TutorialViewDelegate* delegate) { m_tutorialDelegate = delegate; }

private:
    std::shared_ptr<UiLabel> m_textLabel;
    TutorialViewDelegate* m_tutorialDelegate = nullptr;
};

class TutorialHelper;

// The reader of a tutorial file: elements by name wherever they stand; a value is the first run of character data
// inside its element.
class TutorialParser {
public:
    explicit TutorialParser(TutorialHelper* helper) : mTutorialHelper(helper) {}

    // Reads "<fileName>.xml" of the data folder into the sequencer's step list; false for a missing or malformed
    // file (steps read before the fault stay).
    static bool loadTutorial(const std::string& fileName, TutorialHelper* helper);

    void didStartElement(const std::string& name);
    void foundCharacters(const std::string& text);
    void didEndElement(const std::string& name);

private:
    int32_t mCurrentState = 0;
    TutorialHelper* mTutorialHelper = nullptr;
    std::shared_ptr<TutorialData> mCurrentData;
};

// The step sequencer: walks the steps, times the timed ones (10 s or a tap) and waits on the others until the owner
// moves on. Showing a step's view and saving progress are hooks for a specialisation. UI thread only.
class TutorialHelper : public AlertBox, public TutorialViewDelegate {
public:
    static constexpr double kStepSeconds = 10.0;

    explicit TutorialHelper(const UiRect& frame = {}) : AlertBox(frame) {}
    ~TutorialHelper() override;

    void loadTutorial(const std::string& fileName);
    void restartTutorial();
    void startTutorial() { mTimerPaused = false; }
    // Moves to the next step; false when the tutorial ended or the new step pauses.
    bool setNextText();
    // Moves to the previous step; nothing on the first step.
    void stepBack();
    void messageTutorialExpired();
    void viewClosed() override;
    void pauseTutorialTimer();
    void resumeTutorialTimer();
    void resumeTutorial();
    void stopTutorial();
    void stopTutorialAndClear();
    virtual void tutorialFinished() { m_active = false; }
    virtual void showTutorial() {}
    virtual void saveTutorialData() {}
    void cleanUp() { m_tutorialData.clear(); }

    std::vector<std::shared_ptr<TutorialData>>& mTutorialData() { return m_tutorialData; }
    void setMTutorialData(std::vector<std::shared_ptr<TutorialData>> data) { m_tutorialData = std::move(data); }
    bool mActive() const { return m_active; }
    void setMActive(bool active) { m_active = active; }
    int32_t mCurrentText() const { return mCurrentTextNumber; }
    const std::shared_ptr<UiTimer>& mTimer() const { return m_timer; }
    int32_t mTimerPauseRefCount() const { return m_timerPauseRefCount; }

protected:
    // The step view a specialisation shows; dropped whenever the step changes.
    std::shared_ptr<TutorialView> mTutorialView;

private:
    void dropStepViewAndTimer();
    void startStepTimer();
    bool currentStepValid() const;

    std::vector<std::shared_ptr<TutorialData>> m_tutorialData;
    std::shared_ptr<UiTimer> m_timer;
    int32_t mCurrentTextNumber = -1;
    bool m_active = false;
    bool mPause = false;
    bool mTimerPaused = false;
    int32_t m_timerPauseRefCount = 0;
};
