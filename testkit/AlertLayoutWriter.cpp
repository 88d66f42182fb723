/*
 * Builds the text of a layout file one line at a time. Each record method appends to the same
 * string and returns the writer, so calls chain and their order is the order of the lines. Nothing
 * is checked on the way, which lets a caller write incomplete or odd files as well.
 */
#include "testkit/AlertLayoutWriter.h"

#include <cstdio>

namespace testkit {

namespace {

std::string Number(float v)
{
    char text[32];
    // %g drops trailing zeros, so 480 is written as "480" and 0.5 as "0.5". It keeps six
    // significant digits, so larger or finer values are rounded.
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

std::string Rect(const UiRect& r)
{
    return Number(r.x) + " " + Number(r.y) + " " + Number(r.width) + " " + Number(r.height);
}

} // namespace

AlertLayoutWriter& AlertLayoutWriter::Record(const std::string& word, const UiRect& frame, const std::string& rest)
{
    // The separating space belongs to the optional tail, so a record without one has no trailing
    // blank: "box 0 0 480 320".
    m_text += word + " " + Rect(frame) + (rest.empty() ? "" : " " + rest) + "\n";
    return *this;
}

AlertLayoutWriter& AlertLayoutWriter::Box(const UiRect& frame) { return Record("box", frame, ""); }
AlertLayoutWriter& AlertLayoutWriter::View(const UiRect& frame) { return Record("view", frame, ""); }
AlertLayoutWriter& AlertLayoutWriter::Panel(const UiRect& frame) { return Record("panel", frame, ""); }
AlertLayoutWriter& AlertLayoutWriter::Background(const UiRect& frame, const std::string& image)
{
    return Record("background", frame, image);
}
AlertLayoutWriter& AlertLayoutWriter::Header(const UiRect& frame, const std::string& text)
{
    return Record("header", frame, text);
}
AlertLayoutWriter& AlertLayoutWriter::Message(const UiRect& frame, const std::string& text)
{
    return Record("message", frame, text);
}
AlertLayoutWriter& AlertLayoutWriter::Button(const std::string& outlet, const UiRect& frame, const std::string& action,
                                             const std::string& title)
{
    // Record cannot be used here because the outlet comes before the rectangle: "button mAcceptBtn
    // 20 150 100 30 acceptHandler: OK".
    m_text += "button " + outlet + " " + Rect(frame) + " " + action + (title.empty() ? "" : " " + title) + "\n";
    return *this;
}
AlertLayoutWriter& AlertLayoutWriter::Line(const std::string& line)
{
    m_text += line + "\n";
    return *this;
}

std::string AlertLayoutWriter::SampleBoxes()
{
    AlertLayoutWriter w;
    w.Line("# an earlier box, a plain view, then the box in use")
        .Box({0, 0, 100, 100})
        .Panel({0, 0, 100, 100})
        .View({0, 0, 10, 10})
        .Box({0, 0, 480, 320})
        .Panel({90, 50, 300, 200})
        .Background({0, 0, 300, 200}, "AlertFill")
        .Header({10, 5, 280, 20}, "Title")
        .Message({10, 25, 280, 40}, "Message")
        .Button("mAcceptBtn", {20, 150, 100, 30}, "acceptHandler:", "OK")
        .Button("mCancelBtn", {180, 150, 100, 30}, "cancelHandler:", "Cancel")
        .Button("mMultiBtnA", {10, 150, 80, 30}, "multiHandlerA:", "A")
        .Button("mMultiBtnB", {110, 150, 80, 30}, "multiHandlerB:", "B")
        .Button("mMultiBtnC", {210, 150, 80, 30}, "multiHandlerC:", "C");
    return w.Text();
}

} // namespace testkit
