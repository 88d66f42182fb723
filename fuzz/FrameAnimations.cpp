// The library's frame-animation files: the input is loaded as an animation file, once for a view without image
// prefixes and once for one with two, and every animation read is played for a while and asked for its points.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "appsengine/appsengine/AnimationView.h"
#include "fuzz/FuzzSupport.h"

namespace {

void SilentCue(const std::string&) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteDataFile("anims.xml", data, size);
    AnimationView::setCuePlayer(SilentCue);
    for (bool prefixes : {false, true}) {
        auto view = std::make_shared<AnimationView>(UiRect{0.0f, 0.0f, 100.0f, 100.0f});
        view->initialize();
        if (prefixes) {
            view->setMPrefixes(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"a", "b"}));
            view->setMCurrentPrefix(1);
        }
        Animation::loadAnimations("anims", view.get());
        std::vector<std::string> names;
        for (const auto& [name, animation] : AnimationView::getAnimations())
            names.push_back(name);
        for (const std::string& name : names) {
            view->playAnimation(name, nullptr);
            for (int i = 0; i < 64; i++) {
                view->updateAnimation(0.05f);
                view->renderFrame();
            }
            view->getTransform(name);
        }
        view->cleanUp();
        AnimationView::cleanUpAllAnimations();
    }
    return 0;
}
