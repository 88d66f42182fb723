/*
 * Builds the XML text of animation and tutorial files by appending to one string, with no XML
 * library and no file access. Both writers put down the declaration and document element, walk
 * their input in order and close what they opened. Attribute values and field texts pass through
 * Escape; element and attribute names go out as given, so callers must pass valid XML names.
 */
#include "testkit/FrameAnimationWriter.h"

namespace testkit {

namespace {

// Works in one pass over the input, so the ampersands it adds are not escaped again: a<b&c becomes
// a&lt;b&amp;c. Apostrophes stay as they are, which is valid because attributes are written in
// double quotes.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

void WriteElement(std::string& out, const AnimationFileElement& element, const char* indent)
{
    out += indent;
    out += "<" + element.name;
    for (const auto& [key, value] : element.attributes)
        out += " " + key + "=\"" + Escape(value) + "\"";
    out += "/>\n";
}

} // namespace

std::string WriteAnimationFile(const std::vector<AnimationFileRecord>& animations,
                               const std::vector<AnimationFileElement>& leading)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Animations>\n";
    for (const AnimationFileElement& element : leading)
        WriteElement(out, element, "  ");
    for (const AnimationFileRecord& record : animations) {
        out += "  <Animation>\n";
        for (const AnimationFileElement& element : record)
            WriteElement(out, element, "    ");
        out += "  </Animation>\n";
    }
    out += "</Animations>\n";
    return out;
}

std::string WriteTutorialFile(const std::vector<TutorialFileStep>& steps)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tutorial>\n";
    // Captures the output by reference, so the order of the calls below is the order of the
    // elements in each step.
    auto field = [&out](const char* name, const std::string& value) {
        out += std::string("    <") + name + ">" + Escape(value) + "</" + name + ">\n";
    };
    for (const TutorialFileStep& step : steps) {
        out += "  <TutorialData>\n";
        field("Text", step.text);
        field("Position", step.position);
        field("Size", step.size);
        field("Type", std::to_string(step.type));
        field("Direction", std::to_string(step.direction));
        field("ArrowOffset", std::to_string(step.arrowOffset));
        field("Pause", step.pause);
        field("TextAlignment", std::to_string(step.textAlignment));
        out += "  </TutorialData>\n";
    }
    out += "</Tutorial>\n";
    return out;
}

} // namespace testkit
