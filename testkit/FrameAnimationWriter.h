#pragma once
#include <string>
#include <utility>
#include <vector>

namespace testkit {

// One element of an animation file, written empty (<name a="v" .../>): the reader goes by the order of element
// starts, not by nesting.
struct AnimationFileElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// The elements of one "Animation" in file order: the definition element, then "Transforms" and its points, then
// "AudioData" and its cues.
using AnimationFileRecord = std::vector<AnimationFileElement>;

// The XML text of an animation file: the document element "Animations" holding the leading elements (outside every
// animation) and then one "Animation" per record.
std::string WriteAnimationFile(const std::vector<AnimationFileRecord>& animations,
                               const std::vector<AnimationFileElement>& leading = {});

// One step of a tutorial file; empty texts and zero values are written too.
struct TutorialFileStep {
    std::string text;
    std::string position = "0,0";
    std::string size = "0,0";
    int type = 0;
    int direction = 0;
    int arrowOffset = 0;
    std::string pause = "NO";
    int textAlignment = 0;
};

// The XML text of a tutorial file holding the steps in order.
std::string WriteTutorialFile(const std::vector<TutorialFileStep>& steps);

} // namespace testkit
