#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writers of the level's text files: level lists ("DATA\\DEFAULT.DAT", "DATA\\VRX.DAT"), model definition files
// (IDE), placement text files (IPL), "DATA\\OBJECT.DAT", "DATA\\CARCOLS.DAT", "DATA\\CARMODS.DAT" and
// "HANDLING.CFG". Each builder collects lines and gives the file's text (CR LF line ends) with Text().
namespace testkit {

// Lines grouped into sections: "name" ... "end". Lines added to the section used last join its block; another
// section name opens a new block.
class SectionTextWriter {
public:
    void Add(std::string_view section, std::string line);
    void Comment(std::string_view text);
    std::string Text() const;

private:
    struct Block {
        std::string section;    // empty for loose lines (comments)
        std::vector<std::string> lines;
    };
    std::vector<Block> m_blocks;
};

// A level list: one command per line, in the order added.
class LevelFileWriter {
public:
    LevelFileWriter& TexDictionary(std::string_view name);   // "TEXDICTION name"
    LevelFileWriter& Archive(std::string_view name);         // "IMG name"
    LevelFileWriter& CollisionFile(std::string_view name);   // "COLFILE 0 name"
    LevelFileWriter& ModelFile(std::string_view name);       // "MODELFILE name"
    LevelFileWriter& HierarchyFile(std::string_view name);   // "HIERFILE name"
    LevelFileWriter& Ide(std::string_view name);             // "IDE name"
    LevelFileWriter& Ipl(std::string_view name);             // "IPL name"
    LevelFileWriter& Exit();                                 // "EXIT"
    LevelFileWriter& Comment(std::string_view text);         // "# text"
    LevelFileWriter& Raw(std::string_view line);
    std::string Text() const;

private:
    std::vector<std::string> m_lines;
};

struct IdeCar {
    int32_t id = 400;
    std::string name = "car", txd = "car", type = "car", handling = "CAR", gameName = "CAR", anim = "null";
    std::string vehicleClass = "normal";
    int32_t frequency = 10, level = 0;
    uint32_t extraRules = 0;
    int32_t wheelModel = -1;
    float frontWheelScale = 0.7f, rearWheelScale = 0.7f;
    int32_t wheelUpgradeClass = -1;
};

struct IdePed {
    int32_t id = 7;
    std::string name = "ped", txd = "ped", pedType = "CIVMALE", stats = "STAT_COWARD", animGroup = "man";
    uint32_t carMask = 0x1FFF, secondMask = 0;
    std::string anim = "null";
    int32_t radio1 = 1, radio2 = 9;
    std::string voiceType = "PED_TYPE_GEN", voiceFirst = "VOICE_GEN_1", voiceLast = "VOICE_GEN_2";
};

// A model definition file.
class IdeWriter {
public:
    IdeWriter& Object(int32_t id, std::string_view name, std::string_view txd, float drawDistance, uint32_t flags);
    // The mesh-count form: "id name txd count d1 [d2 [d3]] flags".
    IdeWriter& ObjectMeshes(int32_t id, std::string_view name, std::string_view txd,
                            const std::vector<float>& distances, uint32_t flags);
    IdeWriter& TimedObject(int32_t id, std::string_view name, std::string_view txd, float drawDistance, uint32_t flags,
                           int32_t hourOn, int32_t hourOff);
    IdeWriter& Weapon(int32_t id, std::string_view name, std::string_view txd, std::string_view anim, float drawDistance);
    IdeWriter& Hierarchy(int32_t id, std::string_view name, std::string_view txd);
    IdeWriter& Animated(int32_t id, std::string_view name, std::string_view txd, std::string_view anim,
                        float drawDistance, uint32_t flags);
    IdeWriter& Car(const IdeCar& car);
    IdeWriter& Ped(const IdePed& ped);
    // "2dfx": the common fields then the type's own text.
    IdeWriter& Effect(int32_t modelId, float x, float y, float z, int32_t type, std::string_view rest);
    IdeWriter& TexParent(std::string_view child, std::string_view parent);
    IdeWriter& Line(std::string_view section, std::string_view line);
    IdeWriter& Comment(std::string_view text);
    std::string Text() const { return m_text.Text(); }

private:
    SectionTextWriter m_text;
};

struct IplInstance {
    int32_t id = 0;
    std::string name = "obj";
    int32_t areaFlags = 0;
    float x = 0, y = 0, z = 0;
    float qx = 0, qy = 0, qz = 0, qw = 1;
    int32_t lod = -1;
};

// A placement text file.
class IplWriter {
public:
    IplWriter& Instance(const IplInstance& inst);
    IplWriter& Zone(std::string_view name, int32_t type, float x1, float y1, float z1, float x2, float y2, float z2,
                    int32_t level, std::string_view textKey);
    IplWriter& Pickup(int32_t weaponType, float x, float y, float z);
    // Parked car: x, y, z, heading, model, colour 1, colour 2, flags, chance, chance, timer, timer.
    IplWriter& ParkedCar(float x, float y, float z, float heading, int32_t model, int32_t c1, int32_t c2,
                         int32_t flags, int32_t chance1, int32_t chance2, int32_t timer1, int32_t timer2);
    // "cull", 11 values: centre x y z, axis 1 x y, bottom, axis 2 x y, top; flags; one more integer.
    IplWriter& CullZone(const std::array<float, 9>& box, int32_t flags, int32_t value);
    // "cull", 14 values: the box and flags as above, then the mirror normal x y z and plane offset.
    IplWriter& MirrorZone(const std::array<float, 9>& box, int32_t flags, float nx, float ny, float nz, float offset);
    // "occl": x y z, six size and angle values, flags.
    IplWriter& Occluder(const std::array<float, 9>& values, int32_t flags);
    // "grge": x1 y1 z1 x2 y2 x3 y3 z2, flags, type, name.
    IplWriter& Garage(const std::array<float, 8>& coords, int32_t flags, int32_t type, std::string_view name);
    // "enex": eleven values, area, flags, the name in double quotes, extra colours, population kind, two hours.
    IplWriter& EntryExit(const std::array<float, 11>& values, int32_t area, int32_t flags, std::string_view name,
                         int32_t extraColours, int32_t populationKind, int32_t openHour, int32_t closeHour);
    // "jump": take-off box, landing box (min and max each), camera position, reward.
    IplWriter& StuntJump(const std::array<float, 15>& values, int32_t reward);
    // "tcyc": two corners, far clip, extra colour set, then four floats.
    IplWriter& ColourBox(const std::array<float, 6>& corners, int32_t farClip, int32_t extraColourSet,
                         const std::array<float, 4>& values);
    // "auzo": a box (name, id, active, two corners) or a sphere (name, id, active, centre, radius).
    IplWriter& AudioBox(std::string_view name, int32_t id, int32_t active, const std::array<float, 6>& corners);
    IplWriter& AudioSphere(std::string_view name, int32_t id, int32_t active, float x, float y, float z,
                           float radius);
    IplWriter& Line(std::string_view section, std::string_view line);
    IplWriter& Comment(std::string_view text);
    std::string Text() const { return m_text.Text(); }

private:
    SectionTextWriter m_text;
};

// "DATA\\OBJECT.DAT": one line of 24 fields per model; ";" comments; "*" ends the file.
struct ObjectDataLine {
    std::string model;
    float v[7] = {99999.0f, 99999.0f, 0.99f, 0.1f, 50.0f, 0.0f, 1.0f};   // fields 2..8
    int32_t b[5] = {0, 0, 2, 0, 0};                                       // fields 9..13
    float offset[3] = {0, 0, 0};                                          // fields 14..16
    std::string blueprint = "none";                                       // field 17
    float w[5] = {0, 0, 0, 0, 0};                                         // fields 18..22
    int32_t value16 = 0, byte5 = 0;                                       // fields 23, 24
};
std::string ObjectDataText(const std::vector<ObjectDataLine>& lines);

// "DATA\\CARCOLS.DAT".
class CarColsWriter {
public:
    CarColsWriter& Colour(int32_t r, int32_t g, int32_t b);
    CarColsWriter& Car(std::string_view model, const std::vector<int32_t>& colourPairs);
    CarColsWriter& Car4(std::string_view model, const std::vector<int32_t>& colourQuads);
    std::string Text() const { return m_text.Text(); }

private:
    SectionTextWriter m_text;
};

// "DATA\\CARMODS.DAT".
class CarModsWriter {
public:
    CarModsWriter& Link(std::string_view a, std::string_view b);
    CarModsWriter& Mods(std::string_view vehicle, const std::vector<std::string>& upgrades);
    CarModsWriter& Wheels(int32_t set, const std::vector<std::string>& wheels);
    std::string Text() const { return m_text.Text(); }

private:
    SectionTextWriter m_text;
};

// "HANDLING.CFG": car lines (name and 35 values as text), "!" bike, "$" flying, "%" boat, "^" animation lines.
class HandlingWriter {
public:
    HandlingWriter& Car(std::string_view name, const std::vector<std::string>& values);
    HandlingWriter& Bike(std::string_view name, const std::vector<float>& values);
    HandlingWriter& Flying(std::string_view name, const std::vector<float>& values);
    HandlingWriter& Boat(std::string_view name, const std::vector<float>& values);
    HandlingWriter& Animation(int32_t number, const std::vector<std::string>& values);
    HandlingWriter& Comment(std::string_view text);
    HandlingWriter& End();   // ";the end"
    HandlingWriter& Raw(std::string_view line);
    std::string Text() const;

    // 35 plausible car values (value 31 and 32 hexadecimal words, 33..35 whole numbers).
    static std::vector<std::string> DefaultCarValues();

private:
    std::vector<std::string> m_lines;
};

} // namespace testkit
