// The library's tutorial step files: the input is loaded as a tutorial file and its steps are walked with the
// owner's advances, taps, timer pauses and steps back.
#include <cstdint>
#include <memory>

#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/TutorialHelper.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteDataFile("tutorial.xml", data, size);
    auto parent = std::make_shared<UiView>();
    auto tutorial = std::make_shared<TutorialHelper>();
    parent->addSubview(tutorial);
    tutorial->loadTutorial("tutorial");
    tutorial->restartTutorial();
    for (size_t i = 0; i < tutorial->mTutorialData().size() + 2 && i < 64; i++) {
        tutorial->pauseTutorialTimer();
        tutorial->resumeTutorial();
        tutorial->viewClosed();
        tutorial->stepBack();
        tutorial->setNextText();
    }
    tutorial->stopTutorial();
    tutorial->cleanUp();
    UiRunLoopReset();
    return 0;
}
