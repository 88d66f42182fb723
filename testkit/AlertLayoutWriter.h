#pragma once
#include <string>
#include <vector>

#include "OS/ui/UiTypes.h"

namespace testkit {

// Writes layout files ("<name>.layout") of alert boxes: objects in order, each a box or a plain view with its records.
class AlertLayoutWriter {
public:
    AlertLayoutWriter& Box(const UiRect& frame);
    AlertLayoutWriter& View(const UiRect& frame);
    AlertLayoutWriter& Panel(const UiRect& frame);
    AlertLayoutWriter& Background(const UiRect& frame, const std::string& image);
    AlertLayoutWriter& Header(const UiRect& frame, const std::string& text);
    AlertLayoutWriter& Message(const UiRect& frame, const std::string& text);
    // Outlet "mAcceptBtn" ... "mMultiBtnC"; action "acceptHandler:" ... or "-".
    AlertLayoutWriter& Button(const std::string& outlet, const UiRect& frame, const std::string& action,
                              const std::string& title);
    // Any line as it is (comments, broken records).
    AlertLayoutWriter& Line(const std::string& line);
    const std::string& Text() const { return m_text; }

    // A box of 480 x 320 with a panel, background, header, a message 40 high, and accept, cancel and three choice
    // buttons tied to their handlers, after a plain view and an earlier box.
    static std::string SampleBoxes();

private:
    AlertLayoutWriter& Record(const std::string& word, const UiRect& frame, const std::string& rest);
    std::string m_text;
};

} // namespace testkit
