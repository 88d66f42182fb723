/*
 * Loads tutorial steps from XML and walks through them one at a time. Expat's callbacks gather
 * text and pass it to the parser, which fills one step and appends it to the sequencer's list when
 * its element closes. From then on setNextText is the way forward, reached from a restart, a step
 * timer running out or a tap; it drops what belonged to the old step before it sets up the new
 * one. Running past the last step finishes the tutorial, calls the save hook and takes the
 * sequencer out of its parent view.
 */
#include "appsengine/appsengine/TutorialHelper.h"

#include <expat.h>

#include <cctype>
#include <fstream>
#include <iterator>

#include "OS/OsHostPaths.h"
#include "OS/OsLog.h"
#include "appsengine/AppsEngine.h"
#include "appsengine/appsengine/DataText.h"
#include "appsengine/appsengine/audio/ZVAudio.h"

namespace {

// True when the text (after leading white space) begins with Y, y, T, t or a digit 1 to 9.
bool TutorialTextFlag(const std::string& text)
{
    size_t i = 0;
    // The cast matters because isspace is undefined for negative char values, which bytes of
    // non-ASCII text can have.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        i++;
    if (i >= text.size())
        return false;
    const char c = text[i];
    // Only this one character decides: " yes" and "1" are true, while "0", "01" and "-1" are
    // false.
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Expat may hand one run of character data over in pieces: they are joined and given to the reader at the next
// element start or end.
struct TutorialParserContext {
    TutorialParser* reader;
    std::string text;

    void flush()
    {
        if (text.empty())
            return;
        std::string run = std::move(text);
        // A moved-from string has no guaranteed content, so it is cleared to let the next run
        // start empty.
        text.clear();
        reader->foundCharacters(run);
    }
};

void XMLCALL TutorialOnStart(void* user, const XML_Char* name, const XML_Char**)
{
    auto* context = static_cast<TutorialParserContext*>(user);
    // Text gathered so far belongs before this element, so it must be delivered before the new
    // name changes the parser's state.
    context->flush();
    context->reader->didStartElement(name);
}

void XMLCALL TutorialOnEnd(void* user, const XML_Char* name)
{
    auto* context = static_cast<TutorialParserContext*>(user);
    // This is where a plain value arrives: for a Type element holding 1, the start sets the state
    // and the flush here hands over the "1".
    context->flush();
    context->reader->didEndElement(name);
}

void XMLCALL TutorialOnText(void* user, const XML_Char* s, int length)
{
    // Expat's text is not null-terminated, so the length must be used.
    static_cast<TutorialParserContext*>(user)->text.append(s, size_t(length));
}

} // namespace

// ---- TutorialView ----

TutorialView::TutorialView(const UiRect& frame) : AlertBox(frame)
{
    setTapAction([this] { touchesBegan(); });
}

void TutorialView::touchesBegan()
{
    // The delegate may release this view during the call, as setNextText does with the step view,
    // so no member may be used after it.
    if (m_tutorialDelegate)
        m_tutorialDelegate->viewClosed();
}

// ---- TutorialParser ----

bool TutorialParser::loadTutorial(const std::string& fileName, TutorialHelper* helper)
{
    std::string bytes;
    if (!ReadDataXml(fileName, bytes))
        return false;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return false;
    TutorialParser reader(helper);
    // Both objects can live on the stack because the callbacks run only inside XML_Parse, which
    // gets the whole document in one call.
    TutorialParserContext context{&reader, {}};
    XML_SetUserData(parser, &context);
    XML_SetElementHandler(parser, TutorialOnStart, TutorialOnEnd);
    XML_SetCharacterDataHandler(parser, TutorialOnText);
    const XML_Status status = XML_Parse(parser, bytes.data(), int(bytes.size()), XML_TRUE);
    XML_ParserFree(parser);
    return status == XML_STATUS_OK;
}

void TutorialParser::didStartElement(const std::string& name)
{
    if (name == "TutorialData") {
        mCurrentData = std::make_shared<TutorialData>();
        return;
    }
    // The position in this table plus one is the case number in foundCharacters, so the two must
    // change together: Size is at index 2 and is stored by case 3. State 0 means that no value is
    // expected.
    static const char* const kStates[] = {"Text",        "Position", "Size",  "Type",
                                          "Direction",   "ArrowOffset", "Pause", "TextAlignment"};
    for (int32_t i = 0; i < 8; i++)
        if (name == kStates[i])
            mCurrentState = i + 1;
}

void TutorialParser::foundCharacters(const std::string& text)
{
    const int32_t state = mCurrentState;
    // Cleared by the first run, so that the white space between elements, which arrives as a run
    // of its own, falls to the default case and does not overwrite the value just read.
    mCurrentState = 0;
    if (!mCurrentData)
        return;
    TutorialData& step = *mCurrentData;
    switch (state) {
    case 1: step.mText = Localization::getStringWithKey(text); break;
    case 2: step.mPosition = Vector2::cgPointFromNSString(text, ','); break;
    case 3: step.mSize = Vector2::cgPointFromNSString(text, ','); break;
    case 4: step.mType = MathHelper::stringToInt(text); break;
    case 5: step.mArrowType = MathHelper::stringToInt(text); break;
    case 6: step.mArrowOffset = MathHelper::stringToInt(text); break;
    case 7: step.mPause = TutorialTextFlag(text); break;
    case 8: step.mTextAlignment = MathHelper::stringToInt(text); break;
    default: break;
    }
}

void TutorialParser::didEndElement(const std::string& name)
{
    // The list shares the object with the parser; the next TutorialData start makes a new one, so
    // steps do not overwrite each other. A step whose element never closes is not added.
    if (name == "TutorialData" && mCurrentData && mTutorialHelper)
        mTutorialHelper->mTutorialData().push_back(mCurrentData);
}

// ---- TutorialHelper ----

TutorialHelper::~TutorialHelper()
{
    if (m_timer)
        m_timer->invalidate();
}

void TutorialHelper::loadTutorial(const std::string& fileName)
{
    setClipsToBounds(false);
    // The parser appends, so the old steps must go first. Loading does not move to a step;
    // restartTutorial does that.
    m_tutorialData.clear();
    if (!TutorialParser::loadTutorial(fileName, this))
        OsLogString("*** Assertion failure in loadTutorial: Cant load tutorial");
}

void TutorialHelper::restartTutorial()
{
    m_active = true;
    mPause = false;
    // setNextText raises the number before using it, so -1 leads to step 0. With an empty list the
    // tutorial ends at once.
    mCurrentTextNumber = -1;
    setNextText();
}

// Both belong to the step being left: a timer kept from it would cut the next step short.
void TutorialHelper::dropStepViewAndTimer()
{
    if (mTutorialView) {
        mTutorialView->removeFromSuperview();
        mTutorialView.reset();
    }
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void TutorialHelper::startStepTimer()
{
    if (m_timer)
        m_timer->invalidate();
    // The timer goes with the sequencer (its destructor cancels it).
    m_timer = UiScheduleTimer(kStepSeconds, false, [this] { messageTutorialExpired(); });
}

bool TutorialHelper::setNextText()
{
    mCurrentTextNumber++;
    dropStepViewAndTimer();
    if (mCurrentTextNumber >= 0 && size_t(mCurrentTextNumber) < m_tutorialData.size()) {
        const TutorialData& step = *m_tutorialData[size_t(mCurrentTextNumber)];
        if (step.mType == 0)
            startStepTimer();
        // False tells the caller that this step pauses, though the step is already current and its
        // timer, if it is a timed one, is running.
        return !step.mPause;
    }
    // The number stays one past the last step: with three steps it is 3, and stepBack would then
    // go to 2.
    m_active = false;
    tutorialFinished();
    saveTutorialData();
    // The view removal may drop the last owner of this sequencer: keep it for the call.
    const std::shared_ptr<UiView> keep = weak_from_this().lock();
    removeFromSuperview();
    return false;
}

void TutorialHelper::stepBack()
{
    // There is no step before the first.
    if (mCurrentTextNumber <= 0)
        return;
    mCurrentTextNumber--;
    dropStepViewAndTimer();
    // The bounds are checked again because the list can be cleared or replaced while the number
    // stays.
    if (size_t(mCurrentTextNumber) < m_tutorialData.size() && m_tutorialData[size_t(mCurrentTextNumber)]->mType == 0)
        startStepTimer();
}

void TutorialHelper::messageTutorialExpired()
{
    // The one-shot timer has already fired, so its handle is dropped before the move, which may
    // start a new one.
    m_timer.reset();
    setNextText();
}

void TutorialHelper::viewClosed()
{
    // A waiting step ignores taps; -1 counts as outside the list.
    if (uint32_t(mCurrentTextNumber) < m_tutorialData.size() &&
        m_tutorialData[size_t(mCurrentTextNumber)]->mType != 0)
        return;
    // Without a free player the tap is silent, but the step still changes.
    if (ZVAudio* player = AudioManager::instance().getFreeInstance())
        player->playSoundInSeqence("FRONT_END", "NAV_UP");
    setNextText();
}

bool TutorialHelper::currentStepValid() const
{
    // The active flag is part of the test, so pausing and resuming do nothing once the tutorial
    // has ended, even with a number inside the list.
    return mCurrentTextNumber >= 0 && size_t(mCurrentTextNumber) < m_tutorialData.size() && m_active;
}

void TutorialHelper::pauseTutorialTimer()
{
    if (!currentStepValid())
        return;
    OsLogString("Pause Tutorial");
    if (m_tutorialData[size_t(mCurrentTextNumber)]->mType != 0)
        return;
    // Pauses are counted: the first one cancels the timer and later ones only raise the count.
    if (m_timerPauseRefCount == 0 && m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    m_timerPauseRefCount++;
}

void TutorialHelper::resumeTutorialTimer()
{
    if (!currentStepValid())
        return;
    OsLogString("Resume Tutorial");
    if (m_tutorialData[size_t(mCurrentTextNumber)]->mType != 0)
        return;
    // Tests the count before lowering it, so after two pauses the first resume (2 to 1) starts
    // nothing and the second (1 to 0) does. The step then gets its full time again: one paused
    // after 4 seconds runs another 10.
    if (m_timerPauseRefCount-- == 1)
        startStepTimer();
}

void TutorialHelper::resumeTutorial()
{
    mPause = false;
    resumeTutorialTimer();
    // Runs even when the timer stays paused or the step has none.
    showTutorial();
}

void TutorialHelper::stopTutorial()
{
    mCurrentTextNumber = -1;
    pauseTutorialTimer();
    // A running step timer would start the stopped tutorial again when it fires.
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    // As in setNextText, the removal may release the last owner, so the object is held until the
    // method returns.
    const std::shared_ptr<UiView> keep = weak_from_this().lock();
    removeFromSuperview();
}

void TutorialHelper::stopTutorialAndClear()
{
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    // The step list, the number and the sequencer's place in its parent view are kept; only the
    // timer, the step view and the active flag go.
    m_active = false;
    if (mTutorialView) {
        mTutorialView->removeFromSuperview();
        mTutorialView.reset();
    }
}
