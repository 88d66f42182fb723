/*
 * Turns the text of a layout file into a list of top-level views, where each box carries its
 * panel, background, labels and buttons in file order. The loader checks the name, reads the file
 * and hands the text to the parser, which can also be called directly. The parser goes line by
 * line, and the helpers eat words off the front of the current line, so fields must be read in the
 * order they are written. One bad record gives nullopt for the whole text, while a text without
 * records gives an empty list.
 */
#include "appsengine/appsengine/ui/AlertLayoutFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <cctype>

#include "OS/OsHostPaths.h"
#include "OS/OsLog.h"

namespace {

constexpr size_t kMaxBytes = 1u << 20, kMaxRecords = 4096;
constexpr float kMaxCoordinate = 100000.0f;

// Neither a slash nor ".." passes, so an accepted name stays a plain file name within its folder.
bool IsName(std::string_view s)
{
    if (s.empty() || s.size() > 128)
        return false;
    // The cast is needed because isalnum is undefined for negative char values.
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '@' || c == '.'))
            return false;
    return s.find("..") == std::string_view::npos;
}

// Splits off the next space-separated word; empty at the end.
std::string_view Word(std::string_view& line)
{
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const size_t end = line.find(' ');
    const std::string_view word = line.substr(0, end);
    // find gives npos for the last word; substr accepts that, but remove_prefix needs the real
    // size.
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return word;
}

// The whole word must be a number, so "12px" fails, and out is written only on success.
bool Number(std::string_view& line, float& out)
{
    const std::string word(Word(line));
    if (word.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // NaN compares false with everything, so the range test alone would let it through.
    if (end != word.c_str() + word.size() || !std::isfinite(v) || std::fabs(v) > double(kMaxCoordinate))
        return false;
    out = float(v);
    return true;
}

// On failure r may be half filled; the callers then give up the whole parse. Zero sizes and
// negative positions pass.
bool Rect(std::string_view& line, UiRect& r)
{
    return Number(line, r.x) && Number(line, r.y) && Number(line, r.width) && Number(line, r.height) &&
           r.width >= 0.0f && r.height >= 0.0f;
}

// The rest of the line without its leading spaces.
std::string Rest(std::string_view line)
{
    const size_t start = line.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string() : std::string(line.substr(start));
}

bool OneOf(std::string_view s, std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names)
        if (s == n)
            return true;
    return false;
}

} // namespace

std::optional<std::vector<AlertLayoutObject>> ParseAlertLayout(std::string_view text)
{
    if (text.size() > kMaxBytes)
        return std::nullopt;
    std::vector<AlertLayoutObject> objects;
    size_t records = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A '#' marks a comment only in the first column; after a space it is read as an unknown
        // record and fails.
        if (line.find_first_not_of(' ') == std::string_view::npos || line.front() == '#')
            continue;
        if (++records > kMaxRecords)
            return std::nullopt;
        const std::string_view kind = Word(line);
        if (kind == "box" || kind == "view") {
            AlertLayoutObject object;
            object.isBox = kind == "box";
            if (!Rect(line, object.frame) || !Word(line).empty())
                return std::nullopt;
            objects.push_back(std::move(object));
            continue;
        }
        // Items belong to the latest object, so a "view" line ends the box before it.
        if (objects.empty() || !objects.back().isBox)
            return std::nullopt;
        AlertLayoutObject& box = objects.back();
        AlertLayoutItem item;
        if (kind == "panel") {
            for (const AlertLayoutItem& earlier : box.items)
                if (earlier.kind == AlertLayoutItem::kPanel)
                    return std::nullopt;
            item.kind = AlertLayoutItem::kPanel;
            if (!Rect(line, item.frame) || !Word(line).empty())
                return std::nullopt;
        } else if (kind == "background") {
            item.kind = AlertLayoutItem::kBackground;
            if (!Rect(line, item.frame))
                return std::nullopt;
            item.text = std::string(Word(line));
            if (!IsName(item.text) || !Word(line).empty())
                return std::nullopt;
        } else if (kind == "header" || kind == "message") {
            item.kind = kind == "header" ? AlertLayoutItem::kHeader : AlertLayoutItem::kMessage;
            if (!Rect(line, item.frame))
                return std::nullopt;
            item.text = Rest(line);
        } else if (kind == "button") {
            item.kind = AlertLayoutItem::kButton;
            item.outlet = std::string(Word(line));
            // "button mAcceptBtn 10 80 100 40 acceptHandler: OK" gives outlet, frame, action and
            // the caption "OK", which may contain spaces or be empty.
            if (!OneOf(item.outlet, {"mAcceptBtn", "mCancelBtn", "mMultiBtnA", "mMultiBtnB", "mMultiBtnC"}) ||
                !Rect(line, item.frame))
                return std::nullopt;
            item.action = std::string(Word(line));
            if (!OneOf(item.action, {"acceptHandler:", "cancelHandler:", "multiHandlerA:", "multiHandlerB:",
                                     "multiHandlerC:", "-"}))
                return std::nullopt;
            item.text = Rest(line);
        } else {
            return std::nullopt;
        }
        box.items.push_back(std::move(item));
    }
    return objects;
}

std::optional<std::vector<AlertLayoutObject>> LoadAlertLayout(const std::string& name)
{
    if (!IsName(name))
        return std::nullopt;
    const std::string path = OsHostGetFolders().dataFolder + "/" + name + ".layout";
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // Read in blocks up to one byte past the limit (so a longer file is refused), not into a buffer of the limit.
    constexpr size_t kBlock = 16384;
    std::string text;
    // A file over the limit fills 64 blocks of 16384 bytes, then want is 1; that extra byte makes
    // the parser refuse it.
    while (text.size() <= kMaxBytes) {
        const size_t at = text.size();
        const size_t want = std::min(kBlock, kMaxBytes + 1 - at);
        text.resize(at + want);
        file.read(text.data() + at, std::streamsize(want));
        // Cuts off the unfilled tail of the block, which would otherwise be parsed as zero bytes.
        text.resize(at + size_t(file.gcount()));
        if (size_t(file.gcount()) < want)
            break;
    }
    // Only a parse failure is logged; a bad name or an unopened file returns silently above.
    std::optional<std::vector<AlertLayoutObject>> objects = ParseAlertLayout(text);
    if (!objects)
        OsLogFormat("layout file %s.layout is not readable", name.c_str());
    return objects;
}
