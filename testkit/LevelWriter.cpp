/*
 * Turns typed calls into the lines of the level's text files. Each builder method formats one line
 * and stores it, and only Text() joins the stored lines, adding the line ends. The IDE, IPL,
 * colour and upgrade writers store through SectionTextWriter, which groups lines by section, while
 * the level list and handling writers keep a flat list filled through Raw(). Output follows call
 * order, so the order of calls decides both the line order and where sections open and close.
 * Values are written as given, without range or count checks.
 */
#include "testkit/LevelWriter.h"

#include <cstdarg>
#include <cstdio>

namespace testkit {
namespace {

constexpr std::string_view kEol = "\r\n";

// The attribute has the compiler check the arguments against the format, which is parameter 1 with
// its arguments from parameter 2 on. Class objects cannot go through the variable arguments, so
// callers pass c_str() or a length and pointer.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...)
{
    // One call yields at most 1023 characters and vsnprintf cuts the rest. Lines with lists of
    // open length are therefore built by appending, one call per value, so the limit applies to
    // each piece and not to the whole line.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

std::string Join(std::string_view first, const std::vector<std::string>& rest)
{
    std::string line(first);
    for (const std::string& s : rest) {
        line += ' ';
        line += s;
    }
    return line;
}

// %g keeps six significant digits and drops trailing zeros: 0.70 becomes "0.7", 1234567 becomes
// "1.23457e+06". The first part is copied as plain text and is not used as a format, so it may
// hold a percent sign.
std::string JoinFloats(std::string_view first, const std::vector<float>& values)
{
    std::string line(first);
    for (float v : values)
        line += Fmt(" %g", v);
    return line;
}

std::string Str(std::string_view s) { return std::string(s); }

} // namespace

// Only the last block is compared, so returning to an earlier section opens a second block of that
// name instead of extending the first. Adding to "objs", "tobj" and "objs" gives three blocks.
void SectionTextWriter::Add(std::string_view section, std::string line)
{
    // The test for no blocks must come first, as back() needs an element. An empty section name
    // gets a new block each time.
    if (m_blocks.empty() || m_blocks.back().section != section || section.empty())
        m_blocks.push_back({std::string(section), {}});
    m_blocks.back().lines.push_back(std::move(line));
}

// A comment is a block of its own, so one placed between two lines of the same section closes that
// section and the next line opens it again.
void SectionTextWriter::Comment(std::string_view text) { Add("", "# " + std::string(text)); }

std::string SectionTextWriter::Text() const
{
    std::string text;
    for (const Block& block : m_blocks) {
        // Loose lines have no section name, so they get neither the opening name nor the closing
        // "end".
        if (!block.section.empty()) {
            text += block.section;
            text += kEol;
        }
        for (const std::string& line : block.lines) {
            text += line;
            text += kEol;
        }
        if (!block.section.empty()) {
            text += "end";
            text += kEol;
        }
    }
    return text;
}

LevelFileWriter& LevelFileWriter::TexDictionary(std::string_view name) { return Raw("TEXDICTION " + Str(name)); }
LevelFileWriter& LevelFileWriter::Archive(std::string_view name) { return Raw("IMG " + Str(name)); }
LevelFileWriter& LevelFileWriter::CollisionFile(std::string_view name) { return Raw("COLFILE 0 " + Str(name)); }
LevelFileWriter& LevelFileWriter::ModelFile(std::string_view name) { return Raw("MODELFILE " + Str(name)); }
LevelFileWriter& LevelFileWriter::HierarchyFile(std::string_view name) { return Raw("HIERFILE " + Str(name)); }
LevelFileWriter& LevelFileWriter::Ide(std::string_view name) { return Raw("IDE " + Str(name)); }
LevelFileWriter& LevelFileWriter::Ipl(std::string_view name) { return Raw("IPL " + Str(name)); }
LevelFileWriter& LevelFileWriter::Exit() { return Raw("EXIT"); }
LevelFileWriter& LevelFileWriter::Comment(std::string_view text) { return Raw("# " + Str(text)); }

// The line is copied, so the caller's view need not outlive the call. Returning the writer itself
// lets calls be chained.
LevelFileWriter& LevelFileWriter::Raw(std::string_view line)
{
    m_lines.emplace_back(line);
    return *this;
}

std::string LevelFileWriter::Text() const
{
    std::string text;
    for (const std::string& line : m_lines) {
        text += line;
        text += kEol;
    }
    return text;
}

IdeWriter& IdeWriter::Object(int32_t id, std::string_view name, std::string_view txd, float drawDistance,
                             uint32_t flags)
{
    // A string_view need not end in a zero, so "%.*s" takes its length first, and that length must
    // be an int. The other formats with views follow the same pattern.
    m_text.Add("objs", Fmt("%d, %.*s, %.*s, %g, %u", id, int(name.size()), name.data(), int(txd.size()), txd.data(),
                           drawDistance, flags));
    return *this;
}

// The count is taken from the list, so it matches the distances that follow. Distances {50, 100}
// with flags 0 give "..., 2, 50, 100, 0"; an empty list gives "..., 0, 0", the count followed
// directly by the flags.
IdeWriter& IdeWriter::ObjectMeshes(int32_t id, std::string_view name, std::string_view txd,
                                   const std::vector<float>& distances, uint32_t flags)
{
    std::string line = Fmt("%d, %.*s, %.*s, %d", id, int(name.size()), name.data(), int(txd.size()), txd.data(),
                           int(distances.size()));
    for (float d : distances)
        line += Fmt(", %g", d);
    line += Fmt(", %u", flags);
    m_text.Add("objs", line);
    return *this;
}

IdeWriter& IdeWriter::TimedObject(int32_t id, std::string_view name, std::string_view txd, float drawDistance,
                                  uint32_t flags, int32_t hourOn, int32_t hourOff)
{
    m_text.Add("tobj", Fmt("%d, %.*s, %.*s, %g, %u, %d, %d", id, int(name.size()), name.data(), int(txd.size()),
                           txd.data(), drawDistance, flags, hourOn, hourOff));
    return *this;
}

IdeWriter& IdeWriter::Weapon(int32_t id, std::string_view name, std::string_view txd, std::string_view anim,
                             float drawDistance)
{
    // The fifth field is fixed at 1, between the animation name and the single draw distance.
    m_text.Add("weap", Fmt("%d, %.*s, %.*s, %.*s, 1, %g", id, int(name.size()), name.data(), int(txd.size()),
                           txd.data(), int(anim.size()), anim.data(), drawDistance));
    return *this;
}

IdeWriter& IdeWriter::Hierarchy(int32_t id, std::string_view name, std::string_view txd)
{
    m_text.Add("hier", Fmt("%d, %.*s, %.*s", id, int(name.size()), name.data(), int(txd.size()), txd.data()));
    return *this;
}

IdeWriter& IdeWriter::Animated(int32_t id, std::string_view name, std::string_view txd, std::string_view anim,
                               float drawDistance, uint32_t flags)
{
    m_text.Add("anim", Fmt("%d, %.*s, %.*s, %.*s, %g, %u", id, int(name.size()), name.data(), int(txd.size()),
                           txd.data(), int(anim.size()), anim.data(), drawDistance, flags));
    return *this;
}

IdeWriter& IdeWriter::Car(const IdeCar& c)
{
    // extraRules is written in hexadecimal without a prefix, the other whole numbers in decimal.
    // An IdeCar left at its defaults ends in "normal, 10, 0, 0, -1, 0.7, 0.7, -1".
    m_text.Add("cars", Fmt("%d, %s, %s, %s, %s, %s, %s, %s, %d, %d, %x, %d, %g, %g, %d", c.id, c.name.c_str(),
                           c.txd.c_str(), c.type.c_str(), c.handling.c_str(), c.gameName.c_str(), c.anim.c_str(),
                           c.vehicleClass.c_str(), c.frequency, c.level, c.extraRules, c.wheelModel,
                           c.frontWheelScale, c.rearWheelScale, c.wheelUpgradeClass));
    return *this;
}

IdeWriter& IdeWriter::Ped(const IdePed& p)
{
    // Both masks are hexadecimal without a prefix, so the default carMask 0x1FFF is written as
    // "1fff".
    m_text.Add("peds", Fmt("%d, %s, %s, %s, %s, %s, %x, %x, %s, %d, %d, %s, %s, %s", p.id, p.name.c_str(),
                           p.txd.c_str(), p.pedType.c_str(), p.stats.c_str(), p.animGroup.c_str(), p.carMask,
                           p.secondMask, p.anim.c_str(), p.radio1, p.radio2, p.voiceType.c_str(),
                           p.voiceFirst.c_str(), p.voiceLast.c_str()));
    return *this;
}

IdeWriter& IdeWriter::Effect(int32_t modelId, float x, float y, float z, int32_t type, std::string_view rest)
{
    // The caller supplies the type's own fields already separated by commas; they are appended
    // unchanged after the five common ones.
    m_text.Add("2dfx", Fmt("%d, %g, %g, %g, %d, %.*s", modelId, x, y, z, type, int(rest.size()), rest.data()));
    return *this;
}

IdeWriter& IdeWriter::TexParent(std::string_view child, std::string_view parent)
{
    m_text.Add("txdp", Str(child) + ", " + Str(parent));
    return *this;
}

IdeWriter& IdeWriter::Line(std::string_view section, std::string_view line)
{
    // Takes a finished line for any section, and it joins the open block if the section name
    // matches. An empty name makes it a loose line.
    m_text.Add(section, Str(line));
    return *this;
}

IdeWriter& IdeWriter::Comment(std::string_view text)
{
    m_text.Comment(text);
    return *this;
}

IplWriter& IplWriter::Instance(const IplInstance& i)
{
    m_text.Add("inst", Fmt("%d, %s, %d, %g, %g, %g, %g, %g, %g, %g, %d", i.id, i.name.c_str(), i.areaFlags, i.x, i.y,
                           i.z, i.qx, i.qy, i.qz, i.qw, i.lod));
    return *this;
}

IplWriter& IplWriter::Zone(std::string_view name, int32_t type, float x1, float y1, float z1, float x2, float y2,
                           float z2, int32_t level, std::string_view textKey)
{
    m_text.Add("zone", Fmt("%.*s, %d, %g, %g, %g, %g, %g, %g, %d, %.*s", int(name.size()), name.data(), type, x1, y1,
                           z1, x2, y2, z2, level, int(textKey.size()), textKey.data()));
    return *this;
}

IplWriter& IplWriter::Pickup(int32_t weaponType, float x, float y, float z)
{
    m_text.Add("pick", Fmt("%d, %g, %g, %g", weaponType, x, y, z));
    return *this;
}

IplWriter& IplWriter::ParkedCar(float x, float y, float z, float heading, int32_t model, int32_t c1, int32_t c2,
                                int32_t flags, int32_t chance1, int32_t chance2, int32_t timer1, int32_t timer2)
{
    // This "cars" section belongs to the placement file and has 12 numeric fields, unlike the
    // "cars" section that IdeWriter writes.
    m_text.Add("cars", Fmt("%g, %g, %g, %g, %d, %d, %d, %d, %d, %d, %d, %d", x, y, z, heading, model, c1, c2, flags,
                           chance1, chance2, timer1, timer2));
    return *this;
}

namespace {

// The array size is part of the type, so a call with the wrong number of values does not compile.
// A separator goes before each value but the first, so callers must add their own before whatever
// follows the list.
template <size_t N>
std::string FloatList(const std::array<float, N>& values)
{
    std::string text;
    for (size_t i = 0; i < N; ++i)
        text += Fmt(i ? ", %g" : "%g", values[i]);
    return text;
}

} // namespace

IplWriter& IplWriter::CullZone(const std::array<float, 9>& box, int32_t flags, int32_t value)
{
    // Nine box values and two integers make 11 fields. Mirror zones go to the same section with
    // 14, so the two kinds can share a block and differ by their field count.
    m_text.Add("cull", FloatList(box) + Fmt(", %d, %d", flags, value));
    return *this;
}

IplWriter& IplWriter::MirrorZone(const std::array<float, 9>& box, int32_t flags, float nx, float ny, float nz,
                                 float offset)
{
    m_text.Add("cull", FloatList(box) + Fmt(", %d, %g, %g, %g, %g", flags, nx, ny, nz, offset));
    return *this;
}

IplWriter& IplWriter::Occluder(const std::array<float, 9>& values, int32_t flags)
{
    m_text.Add("occl", FloatList(values) + Fmt(", %d", flags));
    return *this;
}

IplWriter& IplWriter::Garage(const std::array<float, 8>& coords, int32_t flags, int32_t type, std::string_view name)
{
    m_text.Add("grge", FloatList(coords) + Fmt(", %d, %d, %.*s", flags, type, int(name.size()), name.data()));
    return *this;
}

IplWriter& IplWriter::EntryExit(const std::array<float, 11>& values, int32_t area, int32_t flags,
                                std::string_view name, int32_t extraColours, int32_t populationKind,
                                int32_t openHour, int32_t closeHour)
{
    // The name is put in double quotes and copied without escaping. In all the line has 18 fields:
    // eleven floats, two integers, the name and four more integers.
    m_text.Add("enex", FloatList(values) + Fmt(", %d, %d, \"%.*s\", %d, %d, %d, %d", area, flags, int(name.size()),
                                               name.data(), extraColours, populationKind, openHour, closeHour));
    return *this;
}

IplWriter& IplWriter::StuntJump(const std::array<float, 15>& values, int32_t reward)
{
    m_text.Add("jump", FloatList(values) + Fmt(", %d", reward));
    return *this;
}

IplWriter& IplWriter::ColourBox(const std::array<float, 6>& corners, int32_t farClip, int32_t extraColourSet,
                                const std::array<float, 4>& values)
{
    // The middle format ends in a separator because the second list starts without one: 6 corners,
    // 2 integers and 4 floats give 12 fields.
    m_text.Add("tcyc", FloatList(corners) + Fmt(", %d, %d, ", farClip, extraColourSet) + FloatList(values));
    return *this;
}

IplWriter& IplWriter::AudioBox(std::string_view name, int32_t id, int32_t active, const std::array<float, 6>& corners)
{
    m_text.Add("auzo", Fmt("%.*s, %d, %d, ", int(name.size()), name.data(), id, active) + FloatList(corners));
    return *this;
}

IplWriter& IplWriter::AudioSphere(std::string_view name, int32_t id, int32_t active, float x, float y, float z,
                                  float radius)
{
    m_text.Add("auzo", Fmt("%.*s, %d, %d, %g, %g, %g, %g", int(name.size()), name.data(), id, active, x, y, z, radius));
    return *this;
}

IplWriter& IplWriter::Line(std::string_view section, std::string_view line)
{
    m_text.Add(section, Str(line));
    return *this;
}

IplWriter& IplWriter::Comment(std::string_view text)
{
    m_text.Comment(text);
    return *this;
}

std::string ObjectDataText(const std::vector<ObjectDataLine>& lines)
{
    // The opening comment line and the closing "*" are written even for an empty list.
    std::string text = "; model values\r\n";
    for (const ObjectDataLine& l : lines) {
        // Fields are separated by spaces alone, so a model or blueprint name containing a space
        // would shift the fields after it. The groups add up to 24: 1 name, 7 floats, 5 integers,
        // 3 offsets, 1 blueprint, 5 floats and 2 integers.
        text += Fmt("%s %g %g %g %g %g %g %g %d %d %d %d %d %g %g %g %s %g %g %g %g %g %d %d", l.model.c_str(), l.v[0],
                    l.v[1], l.v[2], l.v[3], l.v[4], l.v[5], l.v[6], l.b[0], l.b[1], l.b[2], l.b[3], l.b[4],
                    l.offset[0], l.offset[1], l.offset[2], l.blueprint.c_str(), l.w[0], l.w[1], l.w[2], l.w[3],
                    l.w[4], l.value16, l.byte5);
        text += kEol;
    }
    text += "*\r\n";
    return text;
}

CarColsWriter& CarColsWriter::Colour(int32_t r, int32_t g, int32_t b)
{
    m_text.Add("col", Fmt("%d,%d,%d", r, g, b));
    return *this;
}

// The pairs are one flat list: {1, 2, 3, 4} stands for the pairs 1, 2 and 3, 4. The length is not
// checked, and an empty list leaves the model name alone on the line.
CarColsWriter& CarColsWriter::Car(std::string_view model, const std::vector<int32_t>& pairs)
{
    std::string line(model);
    for (int32_t v : pairs)
        line += Fmt(", %d", v);
    m_text.Add("car", line);
    return *this;
}

CarColsWriter& CarColsWriter::Car4(std::string_view model, const std::vector<int32_t>& quads)
{
    std::string line(model);
    for (int32_t v : quads)
        line += Fmt(", %d", v);
    // Four-colour cars have a section of their own, so mixing them with Car() calls opens a new
    // block at each change.
    m_text.Add("car4", line);
    return *this;
}

CarModsWriter& CarModsWriter::Link(std::string_view a, std::string_view b)
{
    m_text.Add("link", Str(a) + ", " + Str(b));
    return *this;
}

CarModsWriter& CarModsWriter::Mods(std::string_view vehicle, const std::vector<std::string>& upgrades)
{
    std::string line(vehicle);
    for (const std::string& u : upgrades)
        line += ", " + u;
    m_text.Add("mods", line);
    return *this;
}

CarModsWriter& CarModsWriter::Wheels(int32_t set, const std::vector<std::string>& wheels)
{
    // The set number leads the line, so set 0 with wheels "a" and "b" gives "0, a, b".
    std::string line = Fmt("%d", set);
    for (const std::string& w : wheels)
        line += ", " + w;
    m_text.Add("wheel", line);
    return *this;
}

HandlingWriter& HandlingWriter::Car(std::string_view name, const std::vector<std::string>& values)
{
    // Values are text and pass unchanged, which lets letters and hexadecimal words stand beside
    // decimals.
    return Raw(Join(name, values));
}

HandlingWriter& HandlingWriter::Bike(std::string_view name, const std::vector<float>& values)
{
    // The marker and the name are separate words: name "BIKE" with values {1, 0.5} gives "! BIKE 1
    // 0.5".
    return Raw(JoinFloats("! " + Str(name), values));
}

HandlingWriter& HandlingWriter::Flying(std::string_view name, const std::vector<float>& values)
{
    return Raw(JoinFloats("$ " + Str(name), values));
}

HandlingWriter& HandlingWriter::Boat(std::string_view name, const std::vector<float>& values)
{
    return Raw(JoinFloats("% " + Str(name), values));
}

HandlingWriter& HandlingWriter::Animation(int32_t number, const std::vector<std::string>& values)
{
    return Raw(Join(Fmt("^ %d", number), values));
}

HandlingWriter& HandlingWriter::Comment(std::string_view text) { return Raw("; " + Str(text)); }
// This is an ordinary stored line. Text() does not add it, and lines added later still follow it.
HandlingWriter& HandlingWriter::End() { return Raw(";the end"); }

HandlingWriter& HandlingWriter::Raw(std::string_view line)
{
    m_lines.emplace_back(line);
    return *this;
}

std::string HandlingWriter::Text() const
{
    std::string text;
    for (const std::string& line : m_lines) {
        text += line;
        text += kEol;
    }
    return text;
}

// Returns a fresh list on each call, so a test can change one entry and pass the result to Car().
// Counting from zero, entries 14 and 15 are letters and entries 30 and 31 the hexadecimal words,
// written without a prefix.
std::vector<std::string> HandlingWriter::DefaultCarValues()
{
    return {"1400.0", "3000.0", "2.0",  "0.0", "0.0", "-0.1", "75",  "0.75", "0.85", "0.5", "5",   "160.0",
            "24.0",   "10.0",   "F",    "P",   "8.0", "0.6",  "0",   "30.0", "1.4",  "0.1", "0.0", "0.28",
            "-0.15",  "0.5",    "0.0",  "0.2", "0.25", "35000", "40000000", "10008000", "1", "1", "0"};
}

} // namespace testkit
