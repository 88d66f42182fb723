// Writes the seed corpus of every fuzz target under a root folder: <root>/<Target>/<n>, made by the testkit writers
// and taken from the sample world. Usage: fuzz_seeds ROOT
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WaypointList.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/frontend/SerialStream.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/CrossingTasks.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/WeaponReactionTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "fuzz/FuzzSupport.h"
#include "testkit/AlertLayoutWriter.h"
#include "testkit/AnimWriter.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/ClumpWriter.h"
#include "testkit/CollisionWriter.h"
#include "testkit/CutsceneArchiveWriter.h"
#include "testkit/DecisionFileWriter.h"
#include "testkit/FontWriter.h"
#include "testkit/FrameAnimationWriter.h"
#include "testkit/FurnitureFileWriter.h"
#include "testkit/KeyboardMappingsWriter.h"
#include "testkit/KtfWriter.h"
#include "testkit/LevelWriter.h"
#include "testkit/MpegAudioWriter.h"
#include "testkit/NativeTextureWriter.h"
#include "testkit/OutfitWriter.h"
#include "testkit/PackWriter.h"
#include "testkit/PlacementWriter.h"
#include "testkit/RoadAreaWriter.h"
#include "testkit/SampleWorld.h"
#include "testkit/RoadBlockFileWriter.h"
#include "testkit/ScriptFileWriter.h"
#include "testkit/ShopIconWriter.h"
#include "testkit/EffectsFileWriter.h"
#include "testkit/SoundBankWriter.h"
#include "testkit/StreamTableWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"
#include "testkit/TouchLayoutWriter.h"
#include "testkit/TrackFileWriter.h"
#include "testkit/WaterFileWriter.h"
#include "testkit/SaveStream.h"
#include "testkit/SaveFileWriter.h"
#include "testkit/SaveWorldStateWriter.h"
#include "testkit/SaveProgressBlocks.h"
#include "testkit/CarRecordingWriter.h"
#include "testkit/CloudSaveDataWriter.h"
#include "testkit/MovieWriter.h"
#include "testkit/ShaderKeyListWriter.h"
#include "testkit/TelemetryWriter.h"
#include "Code/streaming/LevelCache.h"
#include "Code/streaming/StreamingSettings.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Main sets this once from its argument before the first writer runs. Seed and PngSeeds build
// their paths from it, so while it is empty a path would start at the root of the file system.
std::string g_root;

// The folder below the root must carry the fuzz target's own name, since that name is the only
// link between a seed and the program that reads it.
void Seed(const char* target, const Bytes& bytes)
{
    // One counter serves the whole process, so a number is not used twice even in different
    // folders, and the numbers follow the order of the calls in main. The four built collision
    // files come first and take seed0 to seed3; a seed added there shifts the name of each one
    // written later.
    static int counter = 0;
    testkit::WriteFile(g_root + "/" + target + "/seed" + std::to_string(counter++), bytes.data(), bytes.size());
}

// The text goes over by its length, not up to a terminator, so zero bytes inside it reach the
// file. The water files and one vendor id rely on that.
void Seed(const char* target, const std::string& text) { Seed(target, Bytes(text.begin(), text.end())); }

// Joins the parts end to end with nothing between them, for formats whose chunks carry their own
// sizes, such as collision chunks and movie boxes. Inputs that a target has to split into parts go
// through fuzz::JoinParts instead, which keeps the lengths.
Bytes Cat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The files of the sample world, by data-folder-relative path.
struct SampleFiles {
    // Main fills this from its TempFolders object, which is declared before the SampleFiles object
    // and so outlives it.
    std::string folder;
    // Callers have to cope with a short or empty result: ArchiveEntries turns away anything under
    // 8 bytes and ScriptSeeds skips empty files.
    Bytes Read(const std::string& rel) const { return testkit::ReadFile(folder + "/" + rel); }
};

// The entries of an archive, by name.
std::vector<std::pair<std::string, Bytes>> ArchiveEntries(const Bytes& img)
{
    // Each entry comes back as a copy, so a caller may pass an archive read only for the call and
    // let it go while the list is still in use.
    std::vector<std::pair<std::string, Bytes>> out;
    // The entry count sits in bytes 4 to 7, so anything shorter than 8 bytes has no count to read
    // and gives an empty list.
    if (img.size() < 8)
        return out;
    // The top byte is widened to unsigned before the shift: as a plain int, a value of 0x80 or
    // more moved up by 24 bits would run into the sign.
    const uint32_t count = img[4] | img[5] << 8 | img[6] << 16 | static_cast<uint32_t>(img[7]) << 24;
    // The loop is bounded by the stated count and by the directory that is really there. An image
    // of 72 bytes has room for two records: the second ends at 8 + 32 * 2 = 72 and is taken, a
    // third would end at 104 and stops the loop whatever the count says.
    for (uint32_t i = 0; i < count && 8 + 32 * (i + 1) <= img.size(); i++) {
        const uint8_t* e = &img[8 + 32 * i];
        const uint32_t offset = e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24;
        // The size is read from two bytes only; the two bytes between it and the name are not
        // looked at.
        const uint32_t sectors = e[4] | e[5] << 8;
        // One byte more than the name field, zeroed, so that a name filling all 24 characters is
        // still terminated when it is turned into a string.
        char name[25] = {};
        std::memcpy(name, e + 8, 24);
        // Offsets and sizes count sectors of 2048 bytes: offset 3 with 2 sectors spans bytes 6144
        // to 10240. The sum is done in 64 bits because a large 32-bit offset times 2048 would wrap
        // and could pass the check below.
        const uint64_t start = uint64_t{offset} * 2048, end = start + uint64_t{sectors} * 2048;
        // An entry that reaches past the end of the image is dropped without ending the walk, so
        // the entries after it are still found.
        if (end <= img.size())
            out.push_back({name, Bytes(img.begin() + static_cast<std::ptrdiff_t>(start),
                                       img.begin() + static_cast<std::ptrdiff_t>(end))});
    }
    return out;
}

// Only the text is lowered, not the suffix, so the suffix must be given in lower case: ".col"
// matches both "a.col" and "A.COL", while ".COL" would match neither.
bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The lengths are compared first because s.size() - n below is unsigned and would wrap to a
    // huge index for a text shorter than the suffix.
    if (s.size() < n)
        return false;
    // The characters go through unsigned char since tolower is defined only for that range and
    // EOF; a plain negative char would be outside it.
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
            return false;
    return true;
}

void CollisionSeeds(const SampleFiles& sample)
{
    testkit::ColModel m;
    m.name = "alpha";
    m.modelId = 100;
    m.spheres.push_back({0, 0, 1, 0.5f, 3, 4, 5});
    m.boxes.push_back({-1, -1, 0, 1, 1, 2, 6, 7, 8});
    // The coordinates are flat triples, so these 12 numbers are vertices 0 to 3, and the faces
    // below may use no higher index. The shadow mesh has a list of its own with three vertices, 0
    // to 2.
    m.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5f};
    m.faces = {{0, 1, 2, 9, 10}, {1, 3, 2, 11, 12}};
    m.faceGroups = {{-1, -1, -1, 1, 1, 1, 0, 1}};
    m.shadowVertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    m.shadowFaces = {{0, 1, 2, 0, 0}};
    // Beta starts as a full copy, so it has the same spheres, boxes and meshes and differs in its
    // name, its id and one line. Changes made to the first model after this point would not reach
    // it.
    testkit::ColModel beta = m;
    beta.name = "beta";
    beta.modelId = 20000;
    beta.lines = {{0, 0, 0, 1, 1, 1}};
    // Both models are written one after the other into each file, so a reader has to find the
    // second chunk by getting the length of the first one right.
    for (int version = 0; version < 4; version++)
        Seed("Collision", Cat({testkit::WriteCollisionChunk(m, version), testkit::WriteCollisionChunk(beta, version)}));
    // The archive read here lasts only until the list is made; the loop runs over the copies in
    // the list.
    for (const auto& [name, bytes] : ArchiveEntries(sample.Read("texdb/VRX3.IMG")))
        if (EndsWith(name, ".col"))
            Seed("Collision", bytes);
}

void ArchiveSeeds(const SampleFiles& sample)
{
    Seed("Archive", sample.Read("texdb/VRX3.IMG"));
    // A small archive with three kinds of entry: a real model, a block of patterned bytes that is
    // no valid collision file despite its name, and an entry added without content.
    testkit::ArchiveWriter w;
    w.Add("crate.dff", testkit::ClumpFile({testkit::NamedClump({"crate"})}));
    w.AddPattern("other.col", 1, 7);
    w.Add("empty.txd", {}, 2);
    Seed("Archive", w.Build());
}

void IdeSeeds(const SampleFiles& sample)
{
    Seed("Ide", sample.Read("data/maps/SAMPLE.IDE"));
    Seed("Ide", sample.Read("data/DEFAULT.IDE"));
    // A text made by hand to cover row kinds beside those of the sample files. The effect row
    // names model 100 again and the parent row names the dictionary "generic", so both refer to
    // things the same text defines.
    testkit::IdeWriter w;
    w.Object(100, "lamp", "generic", 150, 0).Object(101, "glass", "generic", 150, 4096);
    w.TimedObject(110, "sign_nt", "generic", 120, 0, 20, 6).Weapon(120, "bat", "weapons", "null", 50);
    w.Hierarchy(130, "cutobj", "cuttxd").Car(testkit::IdeCar{}).Ped(testkit::IdePed{});
    w.Effect(100, 0, 0, 1, 0, "255 255 255 0 \"coronastar\" \"shad_exp\" 100 0 2 1 3 0 0 0 0");
    w.TexParent("cuttxd", "generic").Line("anim", "140 door doors doorani 90 8");
    Seed("Ide", w.Text());
}

void IplSeeds(const SampleFiles& sample)
{
    Seed("Ipl", sample.Read("data/maps/SAMPLE.IPL"));
    testkit::PlacementWriter p;
    testkit::PlacementInstance a;
    a.modelId = 100;
    a.modelName = "near";
    a.x = 10;
    // The index refers to the order of the Add calls below: "near" is instance 0 and points at
    // instance 1, which is "far". Swapping the two calls would make "near" point at itself.
    a.lodIndex = 1;
    testkit::PlacementInstance b = a;
    b.modelId = 101;
    b.modelName = "far";
    // Overwrites the 1 copied from the first instance; -1 is no valid index, so the chain of
    // references ends here.
    b.lodIndex = -1;
    p.Add(a).Add(b).AddCar({}).AddCar({});
    // The same placements are written in both forms, so the binary and the text reader meet equal
    // content.
    Seed("Ipl", p.BuildBinary());
    // The zone and path sections are appended by hand. The path row ends in a letter where the
    // other fields are numbers.
    Seed("Ipl", p.BuildText() + "zone\nz1, 0, -10, -10, -10, 10, 10, 10, 1, Z1\nend\npath\n0 0 x\nend\n");
}

void LevelSeeds(const SampleFiles& sample)
{
    Seed("Level", sample.Read("data/DEFAULT.DAT"));
    Seed("Level", sample.Read("data/VRX.DAT"));
    // One row for each of several loader keywords, with the paths in backslash form, closed by
    // EXIT.
    Seed("Level", std::string("TEXDICTION MODELS\\GENERIC.TXD\n"
                              "IMG MODELS\\VRX3.IMG\n"
                              "COLFILE 0 MODELS\\COLL\\GENERIC.COL\n"
                              "MODELFILE MODELS\\GENERIC\\AIR_VLO.DFF\n"
                              "HIERFILE MODELS\\GENERIC\\HIER.DFF\n"
                              "IDE DATA\\MAPS\\SAMPLE.IDE\n"
                              "IPL DATA\\MAPS\\SAMPLE.IPL\n"
                              "EXIT\n"));
}

void TexDbSeeds(const SampleFiles& sample)
{
    // The list is indexed by the format number, so "360" and "ps3" keep places 2 and 3 although
    // the loop below uses formats 0, 1, 4 and 5 only. Removing them would give format 4 the wrong
    // file extension.
    static const char* const kExtensions[] = {"unc", "dxt", "360", "ps3", "pvr", "etc"};
    for (const char* db : {"vrx3", "menu"}) {
        const std::string base = std::string("texdb/") + db + "/" + db;
        for (uint8_t format : {0, 1, 4, 5}) {
            const std::string f = base + "." + kExtensions[format];
            // The format number leads the input, ahead of the joined parts, and has to agree with
            // the files that follow it.
            Bytes seed = {format};
            // The order of the parts is fixed: the text list, then the three files of the chosen
            // format, ".tmb", ".dat" and ".toc". Two databases in four formats make eight seeds.
            const Bytes parts = fuzz::JoinParts(
                {sample.Read(base + ".txt"), sample.Read(f + ".tmb"), sample.Read(f + ".dat"), sample.Read(f + ".toc")});
            seed.insert(seed.end(), parts.begin(), parts.end());
            Seed("TexDb", seed);
        }
    }
}

void PngSeeds()
{
    // A scratch folder inside the corpus root. It belongs to no target, which is why it is removed
    // again at the end.
    const std::string folder = g_root + "/.png";
    struct Image {
        int type, depth;
        Bytes rows;
        Bytes palette, trns;
    };
    // The row bytes must fill the picture for its type and depth. The palette picture is 4 by 2 at
    // 2 bits, one byte a row: 0x1B holds the indices 0, 1, 2, 3 and 0xE4 the same backwards, so
    // all four palette colours are used. Its two alpha values cover entries 0 and 1; PNG takes the
    // remaining entries as opaque. The others are 2 by 2, for example 2 * 2 * 3 bytes for RGB.
    const Image images[] = {
        {3, 2, {0x1B, 0xE4}, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}, {0, 128}},
        {0, 8, {0x40, 0xC0, 0x10, 0x20}, {}, {}},
        {2, 8, Bytes(2 * 2 * 3, 0x7F), {}, {}},
        {6, 8, Bytes(2 * 2 * 4, 0x3C), {}, {}},
        {4, 8, Bytes(2 * 2 * 2, 0x55), {}, {}},
        {0, 16, Bytes(2 * 2 * 2, 0x11), {}, {}},
    };
    int n = 0;
    for (const Image& image : images) {
        const std::string path = folder + "/" + std::to_string(n++) + ".png";
        // Four pixels at 2 bits fill exactly one byte, which is what the palette picture supplies
        // for a row; the other pictures are 2 wide.
        const uint32_t width = image.type == 3 ? 4 : 2;
        // A picture that could not be written gives no seed, and the run goes on with the next
        // one.
        if (testkit::WritePng(path, width, image.type == 3 ? 2 : 2, image.type, image.depth, image.rows, image.palette,
                              image.trns)) {
            // Three targets read PNG data, so each picture goes into all three folders, as three
            // files with different numbers.
            Seed("Png", testkit::ReadFile(path));
            Seed("UiImages", testkit::ReadFile(path));
            Seed("Emblems", testkit::ReadFile(path));
        }
    }
    // An emblem as the title-files host serves it: 64 pixels across, RGBA.
    const std::string emblem = folder + "/emblem.png";
    Bytes pixels(64 * 64 * 4);
    // A row is 64 * 4 = 256 bytes and 256 * 7 is a multiple of 256, so i * 7 alone would make all
    // rows alike. Adding i / 256, the row number, sets them apart: byte 0 is 0 and byte 256, the
    // start of the next row, is 1.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + i / 256);
    if (testkit::WritePng(emblem, 64, 64, 6, 8, pixels))
        Seed("Emblems", testkit::ReadFile(emblem));
    testkit::RemoveTree(folder);
}

// Two downloads of the cloud copy of the settings: texts, numbers and booleans, an older and a newer save time.
void CloudSaveDataSeeds()
{
    const auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
    // Values are raw JSON unless they pass through JsonText. The save time is a text here and a
    // bare number in the newer file, so both ways of giving it are met.
    const std::string older = testkit::CloudSaveDataFile(
        "Player", {{"saveTime", testkit::JsonText("1700000000")}, {"radio", testkit::JsonText("5")},
                   {"volume", "0.75"}, {"subtitles", "true"}, {"count", "12"}});
    // This save time is 500 above the older one. The other values are awkward ones: escaped quotes
    // and a line break, a word for a boolean, a very large number and a list.
    const std::string newer = testkit::CloudSaveDataFile(
        "Player", {{"saveTime", "1700000500"}, {"name", testkit::JsonText("a \"quoted\" name\n")},
                   {"lefty", testkit::JsonText("Yes")}, {"big", "1e30"}, {"list", "[1, 2]"}});
    // Both orders are written, so the newer copy comes once as the second download and once as the
    // first.
    Seed("CloudSaveData", fuzz::JoinParts({text(older), text(newer)}));
    Seed("CloudSaveData", fuzz::JoinParts({text(newer), text(older)}));
    // Neither of these carries any setting: one file is made from an empty list of values, and the
    // other holds an empty array.
    Seed("CloudSaveData", fuzz::JoinParts({text(testkit::CloudSaveDataFile("", {}, 2)), text("{\"saveData\":[]}")}));
}

void SettingsSeeds()
{
    // Init comes before Save so that the rows written out are those of a freshly set up table.
    CMobileSettings::Init();
    Bytes stored;
    // The writer takes a plain function and a context pointer, so the lambda captures nothing and
    // gets its buffer through the context. It returns the full size to report the whole block as
    // written.
    CMobileSettings::Save(
        [](void* context, const void* data, int32_t size) {
            auto* out = static_cast<Bytes*>(context);
            out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            return size;
        },
        &stored);
    const std::string ini = "1.5\n2.0\n";
    const std::string stream = "memory 51200\ndevkit_memory 65536\nvehicles 12\ndontbuildpaths\npe_lightchangerate 0.5\n";
    const std::string melee = "START_FIGHT_COMBO\nFightIdle\nABS_FIGHT_TYPE 1\n0.5 0.5 1.0\nEND_FIGHT_COMBO\n";
    auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // The target splits its input by position, so the order counts: the stored rows, the ini text,
    // the streaming settings, then the melee text.
    Seed("Settings", fuzz::JoinParts({stored, bytes(ini), bytes(stream), bytes(melee)}));
}

// Task records and the task-list table's block, written by the tasks themselves in both stream modes.
void TaskRecordSeeds()
{
    // The pools and the task-list table are set up before the first task is made, and both are
    // torn down after the last record is written.
    CEntityPools::Create();
    CScriptTaskListTable::Init();
    // The lists are filled through the table, so the same steps serve twice: as single task
    // records and as part of the table's own block. The steps made here are handed to the table
    // and are not deleted in this function.
    CScriptTaskListTable::entries[2].AddStep(new CTaskSimpleHoldStill(2000, 0, 0, 8.0f));
    CScriptTaskListTable::entries[2].AddStep(new CTaskSimpleCrouch(4, 500, -1));
    // A step of list 33 uses list 2, so a saved list refers to another list in the same block.
    CScriptTaskListTable::entries[33].AddStep(new CTaskComplexUseScriptTaskList(2));
    CScriptTaskListTable::entries[33].AddStep(new CTaskComplexFollowGroupOrders(1, 1));
    const CVec3 point(1.0f, 2.0f, 3.0f);
    const CTaskComplexSeekEntityFixed seek(CSeekTargetPointFixed(point), nullptr, 50000, 1000, 1.0f, 2.0f, 0.0f, 2.0f,
                                           6, 3);
    const CTaskSimpleAimAndFire aim(nullptr, &point, &point, 3, 5, 1000);
    const CTaskSimpleChoke choke(nullptr, 1);
    const CTaskComplexReachPointAndWait wait(6, point, false, true, 0.5f, 2.0f);
    const CTaskComplexReachPointAndTurn turn(4, point, 1.5f, 0.5f, 0.5f, 0.2f);
    const CTaskComplexWaitForLights lights;
    const CTaskComplexFaceAndWaitForLights faceLights(2000, 1.0f);
    const CTaskComplexLookBeforeCrossing look(2000, -1.0f);
    const CTaskComplexAvoidOthPed avoid(nullptr, point, 4);
    const CTaskComplexFaceTarget face(point, 0.5f, 0.2f);
    const CTaskComplexStandUp standUp;
    const CTaskComplexKnockedDown knockedDown(2, 3000);
    const CTaskComplexLieDown lieDown(24, 0);
    const CTaskComplexDying dying(53, 0, 140, 0, 1, 2, 1, 4.0f, 0.0f);
    const CTaskSimpleDead dead(12345, true);
    const CTaskSimpleDieInCar dieInCar(0, 187);
    const CTaskComplexHitByGunResponse shot(3);
    // The route is cleared before points are added, and it must hold its two corners before the
    // route task below is built from it.
    CWaypointList corners;
    corners.Clear();
    corners.Add(point);
    corners.Add(CVec3(5.0f, 2.0f, 3.0f));
    const CTaskComplexPointRoute route(6, &corners, 1, false, true, true, 0.5f, 2.0f);
    const CTaskSimplePlayNamedAnim named("handsCOWER", "ped", 0x8, 900, false, true, false, 4.0f, false);
    const CTaskSimplePlayAnimTimed timed(0, 3, 1000, false, 4.0f, -4.0f);
    const CTaskComplexReachPointOrWarp warp(6, point, 1, 5000, 0, 0.5f, 2.0f, 2.0f);
    // All the tasks built above, 25 in all, in the order their records are written. A new task has
    // to be added here as well, or it reaches no seed.
    const CTask* records[] = {CScriptTaskListTable::entries[2].steps[0], CScriptTaskListTable::entries[2].steps[1],
                              CScriptTaskListTable::entries[33].steps[0], CScriptTaskListTable::entries[33].steps[1],
                              &seek, &aim, &choke, &wait, &turn, &lights, &faceLights, &look, &avoid, &face, &standUp, &knockedDown, &lieDown,
                              &route, &named, &timed, &warp, &dying, &dead, &dieInCar, &shot};
    // The whole set is written twice, once for each value of the stream's sync flag, which gives
    // two seeds.
    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        for (const CTask* task : records)
            task->WriteSave();
        // The run of records is copied out before the stream is started again for the table's
        // block; the two then become the two parts of the input.
        const Bytes run = testkit::savestream::Bytes();
        testkit::savestream::StartWriting();
        CScriptTaskListTable::Save();
        Seed("TaskRecords", fuzz::JoinParts({run, testkit::savestream::Bytes()}));
    }
    testkit::savestream::Finish();
    // The table lets go of its steps while the pools still exist; the pools are destroyed last.
    CScriptTaskListTable::Reset();
    CEntityPools::Destroy();
}

void CarRecordSeeds()
{
    // The pools, the matrix links and the tracked references are set up before the car is made,
    // since it is built on top of them.
    CEntityPools::Create();
    CMatrixLinkPool::Init();
    CTrackedRefStore::Init();
    CCarEntity* car = new CCarEntity(400, 1, false);
    car->EnsureMatrix();
    // One door and one panel get a state other than the fresh one, so the damage part of the
    // record is not uniform.
    car->damageState.SetDoorState(3, 4);
    car->damageState.SetPanelState(1, 2);
    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        car->SaveRecord();
        Seed("CarRecord", testkit::savestream::Bytes());
    }
    // The car goes first, while the pools it was made in still stand; they are taken down after
    // it.
    delete car;
    testkit::savestream::Finish();
    CMatrixLinkPool::Shutdown();
    CEntityPools::Destroy();
}

void TouchLayoutSeeds()
{
    Seed("TouchLayout", testkit::TouchLayoutText(testkit::SampleTouchLayout()));
    // The widget names come once in upper and once in lower case, and the second row leaves its
    // scale name empty but gives two more numbers.
    Seed("TouchLayout", testkit::TouchLayoutText({{"WIDGET_POSITION_RADAR", 100, 50, "SCALE_LARGEST_PHONE"},
                                                  {"widget_position_horn", 500, 20, "", 12.5f, 30}}));
}

void KeyboardMappingsSeeds()
{
    const std::string text = testkit::KeyboardMappingsText(testkit::DefaultKeyboardMappings());
    Seed("KeyboardMappings", Bytes(text.begin(), text.end()));
}

void ShellSettingsSeeds()
{
    // Three keys with plain line feeds; the other seed ends its only line with a carriage return
    // and a line feed, so both line endings are covered.
    Seed("ShellSettings", std::string("TitleKeySalt=") + std::string(88, 'A') +
                              "\nServiceDomain=localhost:8443\nServiceCaFile=/tmp/ca.pem\n");
    Seed("ShellSettings", std::string("ServiceDomain=svc.example.test\r\n"));
}

void FontSeeds()
{
    // The Fonts target takes its first byte modulo 3: 0 reads the widths file, 1 an atlas by the
    // Russian rules with size 512, 2 one by the Japanese rules with size 1024. The prefix must
    // match the kind of text behind it.
    auto prefixed = [](uint8_t choice, const std::string& text) {
        Bytes bytes{choice};
        bytes.insert(bytes.end(), text.begin(), text.end());
        return bytes;
    };
    testkit::FontWidthsRecord zero{0, testkit::LatinFontWidths(), 10, 20};
    testkit::FontWidthsRecord one{1, testkit::LatinFontWidths(), 12, 22};
    Seed("Fonts", prefixed(0, testkit::FontsDatText({zero, one})));
    // Both atlas files share these lines. The codes mix wide East Asian marks (0x3000 and 0x3002),
    // a Latin letter (0x41) and a Cyrillic one (0x0416), so lookups under either rule find some of
    // their own and some foreign codes.
    const std::vector<testkit::AtlasGlyphLine> glyphs = {
        {0x3000, 0, 0, 15, 16}, {0x3002, 16, 0, 30, 16}, {0x41, 32, 0, 44, 16}, {0x0416, 48, 0, 62, 16}};
    Seed("Fonts", prefixed(1, testkit::AtlasMetricsText({"METRICS1", "RussianFont"}, glyphs)));
    Seed("Fonts", prefixed(2, testkit::AtlasMetricsText({"METRICS1", "JapaneseFont"}, glyphs)));
}

void TextTableSeeds(const SampleFiles& sample)
{
    Seed("TextTable", sample.Read("TEXT/AMERICAN.KTF"));
    testkit::KtfFile f;
    f.main = {{"HELLO", u"Hello"}, {"FEM_OK", u"OK"}};
    f.missions = {{"INTRO", {{"M1", u"one"}}}, {"OUTRO", {{"M2", u"two"}}}};
    // Both layout switches of the writer are turned on for this file, so that it differs from the
    // sample table in form as well as in content.
    f.dataFirst = true;
    f.extraBlocks = true;
    Seed("TextTable", f.Bytes());
}

void ModelSeeds(const SampleFiles& sample)
{
    // The four built models differ in their part names: a single part, a part with its damaged
    // twin, a lamp with a suffix and two more parts, and a car with its wheel, door and bonnet
    // dummies.
    Seed("Model", testkit::ClumpFile({testkit::NamedClump({"crate"})}));
    Seed("Model", testkit::ClumpFile({testkit::NamedClump({"door", "door_dam"})}));
    Seed("Model", testkit::ClumpFile({testkit::NamedClump({"lamp_L0", "bulb", "pole"})}));
    Seed("Model", testkit::ClumpFile({testkit::NamedClump({"car", "chassis_dummy", "chassis", "wheel_lf_dummy",
                                                            "wheel_rf_dummy", "wheel_lb_dummy", "wheel_rb_dummy",
                                                            "door_lf_dummy", "bonnet_dummy"})}));
    for (const auto& [name, bytes] : ArchiveEntries(sample.Read("texdb/VRX3.IMG")))
        if (EndsWith(name, ".dff"))
            Seed("Model", bytes);
}

void OutfitSeeds()
{
    const auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // Two rules. The first opens a span with "exclusive" and the second with "ignore", both in
    // lower case, and each is closed by its END word in upper case with further commands in
    // between.
    const std::string rules = testkit::ClothesRulesFile(
        {{"cuts torso torso_c", "exclusive torso", "setc torso hands - -", "ENDEXCLUSIVE torso", "hide torso legs"},
         {"ignore head", "tex torso vest", "x legs jeans", "ENDIGNORE head", "setc torso legs jeans -"}});
    testkit::PlayerPartRecord part = testkit::TrianglePart({1, 2, 3}, 0, 1, 2);
    part.normal.bones = {0x0100, 0x0201, 0x0002};
    // One row for each of the triangle's three vertices, and each row sums to 1: 0.5 + 0.5, 0.7 +
    // 0.3 and 0.2 + 0.8.
    part.normal.weights = {{0.5f, 0.5f, 0, 0}, {0.7f, 0.3f, 0, 0}, {0.2f, 0.8f, 0, 0}};
    Seed("Outfit", fuzz::JoinParts({bytes(rules), testkit::ClumpFile({testkit::PlayerPartClump(part)})}));
    // The first file is already built, so this change affects only the second seed, which has the
    // same part without the fat shape.
    part.withFat = false;
    Seed("Outfit", fuzz::JoinParts({bytes("rule\nhide torso\nend\n"),
                                    testkit::ClumpFile({testkit::PlayerPartClump(part)})}));
}

void TexDictSeeds()
{
    // In these textures the byte count of a level has to follow from its size and format. An 8 by
    // 8 picture at 4 bits a pixel takes 32 bytes.
    testkit::NativeTexture dxt;
    dxt.width = dxt.height = 8;
    dxt.compression = 12;
    dxt.levels = {Bytes(32, 0x11)};
    testkit::NativeTexture p8;
    p8.format = 0x1500;
    p8.width = p8.height = 2;
    // Two levels of 4 bytes a pixel: 2 * 2 * 4 = 16 bytes, then a single pixel of 4.
    p8.levels = {Bytes(16, 0x40), Bytes(4, 0x80)};
    testkit::NativeTexture p8converted;
    p8converted.format = 0x0200;
    p8converted.depth = 16;
    p8converted.width = p8converted.height = 2;
    // Four 16-bit pixels, low byte first, so each pair is 0xF800.
    p8converted.levels = {{0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8}};
    testkit::NativeTexture p9;
    p9.width = p9.height = 2;
    p9.levels = {Bytes(16, 0x20), Bytes(4, 0x30)};
    testkit::NativeTexture p9dxt;
    // The four bytes spell "DXT1" when read from the low end. A 4 by 4 picture is then a single
    // block of 8 bytes.
    p9dxt.texelCode = 0x31545844;
    p9dxt.width = p9dxt.height = 4;
    p9dxt.levels = {Bytes(8, 0x33)};
    testkit::NativeTexture p13;
    p13.width = 4;
    p13.height = 2;
    // Here a pixel takes 2 bytes: 4 * 2 * 2 = 16, then 2 * 1 * 2 = 4, then 1 * 1 * 2 = 2. The
    // height stays at 1 once it can no longer be halved.
    p13.levels = {Bytes(16, 0x55), Bytes(4, 0x66), Bytes(2, 0x77)};
    testkit::NativeTexture p13table = p13;
    p13table.sizeTable = 1;
    // The number beside a texture selects the layout it is written in, so one dictionary mixes the
    // layouts 5, 8, 9 and 13. The second seed holds a single texture.
    Seed("TexDict", testkit::WriteTexDictionary({{dxt, 5}, {p8, 8}, {p8converted, 8}, {p9, 9}, {p9dxt, 9},
                                                 {p13, 13}, {p13table, 13}}));
    Seed("TexDict", testkit::WriteTexDictionary({{p9, 9}}));
}

void AnimSeeds()
{
    using testkit::AnimFileSequence;
    using testkit::ClipKeyRecord;
    // Three keys at rising times 0, 0.5 and 1. The rotations are unit quaternions, as 0.6 * 0.6 +
    // 0.8 * 0.8 = 1.
    const std::vector<ClipKeyRecord> keys = {{{0.0f, 0.0f, 0.6f, 0.8f}, 0.0f, {0.0f, 0.0f, 0.0f}},
                                             {{0.0f, 0.6f, 0.0f, 0.8f}, 0.5f, {1.0f, 0.0f, 0.0f}},
                                             {{0.6f, 0.0f, 0.0f, 0.8f}, 1.0f, {1.0f, 2.0f, 0.0f}}};
    // The four kinds of key data come from two switches, translation and packing: kind 1 has
    // neither, 2 has translation, 3 is packed, 4 has both. The kind number must agree with the
    // switches given to ClipKeyData.
    AnimFileSequence rot{"root", 1, "", -1, -1, {}, testkit::ClipKeyData(keys, false, false)};
    AnimFileSequence rotTrans{"spine", 2, "", 3, -1, {}, testkit::ClipKeyData(keys, true, false)};
    AnimFileSequence packed{"head", 3, "", -1, -1, {}, testkit::ClipKeyData(keys, false, true)};
    AnimFileSequence packedTrans{"foot", 4, "", -1, -1, {}, testkit::ClipKeyData(keys, true, true)};
    for (bool anp3 : {false, true}) {
        Seed("Anim", testkit::PackedAnimFile(anp3, "ped", {{"walk", {rot, rotTrans}}, {"run", {packed, packedTrans}}}));
    }
    // In the tagged form the sequence carries the plain keys and names its layout with a tag, so
    // the key data field stays empty.
    AnimFileSequence kr00{"root", 0, "KR00", -1, -1, keys, {}};
    AnimFileSequence krt0{"spine", 0, "KRT0", 2, -1, keys, {}};
    AnimFileSequence krts{"foot", 0, "KRTS", -1, -1, keys, {}};
    Seed("Anim", testkit::TaggedAnimFile("tagged", {{"a", {kr00, krts}}, {"b", {krt0}}}));
}

// One seed per start-up data file: the reader's index byte, then the file.
void DataFileSeeds(const SampleFiles& sample)
{
    // The index byte tells the target which reader gets the file. The numbers 0 to 17 below
    // therefore have to stay in step with the target's list of readers; a shifted number would
    // feed a file to the wrong one.
    auto seed = [](uint8_t reader, const Bytes& file) {
        Bytes bytes = {reader};
        bytes.insert(bytes.end(), file.begin(), file.end());
        Seed("DataFiles", bytes);
    };
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    seed(0, sample.Read("data/TIMECYC.DAT"));
    seed(1, sample.Read("data/colorcycle.dat"));
    seed(2, sample.Read("data/POPCYCLE.DAT"));
    testkit::HandlingWriter handling;
    handling.Car("CAR", testkit::HandlingWriter::DefaultCarValues()).Animation(0, {"0", "0", "0.5", "0.5"}).End();
    seed(3, text(handling.Text()));
    seed(4, text("# ped stats\nSTAT_COWARD 15.0 50.0 20 20 0 100 50 0.5 1.0\n"));
    seed(5, text("man ped man 2\nwalk\nrun\nend\n"));
    seed(6, text("# weapons\n$ PISTOL 30.0 30.0 0 0 0 0 0 0.0 0.5 0.0 0.05 1.0 0 0 17 25 0 1.0 0.1 0.2 0.3 0 0\n"
                 "ENDWEAPONDATA\n"));
    seed(7, text("ped, smp_ground\n"));
    seed(8, text("car, car\n"));
    testkit::ObjectDataLine object;
    object.model = "smp_ground";
    seed(9, text(testkit::ObjectDataText({object})));
    testkit::CarColsWriter colours;
    colours.Colour(10, 20, 30).Colour(200, 100, 50).Car("car", {0, 1, 1, 0});
    seed(10, text(colours.Text()));
    testkit::CarModsWriter mods;
    mods.Link("car", "car").Mods("car", {"smp_ground"}).Wheels(0, {"smp_ground"});
    seed(11, text(mods.Text()));
    seed(12, sample.Read("data/surface.dat"));
    seed(13, sample.Read("data/surfinfo.dat"));
    seed(14, sample.Read("data/surfaud.dat"));
    // Pairs of numbers with an empty line between the second and the third.
    seed(15, text("0 1\n2 3\n\n4 5\n"));
    seed(16, sample.Read("data/shopping.dat"));
    // SHOP_CHECKOUTS is opened twice in one group with different numbers, one item names the model
    // "missing", and the last subgroup leaves its numbers out.
    testkit::FurnitureFileWriter furniture;
    furniture.Comment("furniture")
        .Group("IT_SHOP")
        .Subgroup("SHOP_CHECKOUTS", 1, 0, 1)
        .Subgroup("SHOP_CHECKOUTS", 0, 1, 0)
        .Item("smp_ground", 0, 0, 100, 10)
        .Item("missing", 1, 0, 255, 0)
        .Group("IT_MISC")
        .Item("smp_ground", 2, 0, 255, 0)
        .Subgroup("MISC_PLANTS")
        .Item("smp_ground", 3, 40, 255, 5);
    seed(17, text(furniture.Text()));
}

// The ped AI's files, each behind its reader's index byte: the event rows, a decision file, the ped types and the
// decision-table store's saved blocks.
void DecisionFileSeeds(const SampleFiles& sample)
{
    // As with the start-up data files, the first byte picks the reader: 0 the event rows, 1 a
    // decision file, 2 the ped types, 3 the saved store.
    auto seed = [](uint8_t reader, const Bytes& input) {
        Bytes bytes = {reader};
        bytes.insert(bytes.end(), input.begin(), input.end());
        Seed("DecisionFiles", bytes);
    };
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    seed(0, text(testkit::EventRowsText({{"EVENT_NONE", 0}, {"EVENT_HURT", 9}, {"EVENT_GUN_AIMED_AT", 31}})));
    seed(0, sample.Read("data/decision/PedEvent.txt"));
    seed(1, text(testkit::DecisionFileText({{9, {{1000, 10, 20, 30, 40, 1, 0}, {909, 300, 300, 0, 0, 0, 1}}},
                                            {31, {{412, 0, 0, 50, 0, 1, 1}}}})));
    seed(1, sample.Read("data/decision/allowed/RANDOM.ped"));
    seed(2, text(testkit::PedTypesText({{"COP", {{"Hate", {"GANG1", "GANG2"}}, {"Like", {"MEDIC"}}}},
                                        {"GANG1", {{"Respect", {"GANG1"}}, {"Dislike", {"COP"}}}}})));
    seed(2, sample.Read("data/PED.DAT"));
    // The store is a process-wide object, so it is set up afresh and then given two copied tables,
    // which makes its saved block hold more than the starting state.
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    store.Init();
    store.CopyIntoFreeSlot(-1, 0, 0);
    store.CopyIntoFreeSlot(-1, 1, 1);
    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        CDecisionTableStore::WriteSave();
        seed(3, testkit::savestream::Bytes());
    }
    testkit::savestream::Finish();
    // Set up once more, so the two copies made above do not stay behind for the writers that
    // follow.
    store.Init();
}

// Four areas around the middle of the world with car roads, footpaths, crossings and navigation links that cross
// area borders; and the sample world's own areas.
void RoadAreaSeeds(const SampleFiles& sample)
{
    testkit::RoadNetworkWriter w;
    std::vector<int32_t> cars, peds;
    // Six car nodes run from (-500, -100) to (500, 100) in steps of 200 and 40, and six ped nodes
    // run beside them along y = 120.
    for (int i = 0; i < 6; i++) {
        cars.push_back(w.AddCarNode(-500.0f + 200.0f * i, -100.0f + 40.0f * i, 0.0f));
        peds.push_back(w.AddPedNode(-500.0f + 200.0f * i, 120.0f, 0.0f));
    }
    for (int i = 1; i < 6; i++) {
        // The navigation link is made first because its number goes into the connection of the two
        // car nodes.
        const int32_t nav = w.AddNavLink(cars[i - 1], cars[i], 1, 1);
        // Step 3 joins car node 2 at (-100, -20) to car node 3 at (100, 20), so the link with the
        // light crossing is also the one that passes from one side of the world's middle to the
        // other on both axes.
        w.Connect(cars[i - 1], cars[i], 20, i == 3 ? testkit::kRoadLinkLightCrossing : 0, nav);
        w.Connect(peds[i - 1], peds[i], 20, i == 2 ? testkit::kRoadLinkCrossing : 0);
    }
    // Joins the two ends of the car road without a navigation link, which closes it into a ring.
    w.Connect(cars[0], cars[5], 90);
    // The four areas around the middle: with eight areas to a row, 27 and 28 are neighbours in one
    // row, and 35 and 36 lie next to them in the following row.
    const int32_t areas[4] = {27, 28, 35, 36};
    std::vector<Bytes> parts;
    for (int32_t area : areas)
        parts.push_back(w.BuildArea(area));
    Seed("RoadAreas", fuzz::JoinParts(parts));
    // The input always has four parts, so a sample area is repeated to fill them. The name test is
    // a prefix test and, unlike EndsWith, it heeds case.
    for (const auto& [name, bytes] : ArchiveEntries(sample.Read("texdb/VRX3.IMG")))
        if (name.rfind("nodes", 0) == 0)
            Seed("RoadAreas", fuzz::JoinParts({bytes, bytes, bytes, bytes}));
}

// Script files: main code exercising the flow commands and every operand type, a mission and a streamed-script
// directory; and the sample world's main script.
void ScriptSeeds(const SampleFiles& sample)
{
    // The global offsets used below, 8, 12 and 16, lie inside the 64 bytes declared here. The
    // labels "sub" and "skip" are used before they are defined, so the code cannot be laid out in
    // a single pass without going back to the jumps.
    testkit::ScriptFile f;
    f.globalBytes = 64;
    f.modelNames = {"", "smp_ground"};
    testkit::ScriptCode& c = f.main;
    c.Label("start").Wait(0).Call("sub").If(0).Op(0).Global(8).Int(3).JumpIfFalse("skip");
    c.Op(4).Global(12).Float(1.5f).Op(6).Local(2).Int8(4).Op(7).Local(3).Int16(-2);
    c.Label("skip").Wait(40).Jump("start");
    c.Label("sub").Op(5).GlobalArray(16, 8, true).Int(1).Return();
    f.streamed = {{"streamed", 0, 0}};
    testkit::ScriptCode mission;
    mission.Label("m").Wait(10).Op(5).LocalArray(0, 1, false).Int(2).EndThread();
    f.missions = {mission};
    Seed("Script", testkit::WriteScriptFile(f));
    // A second file for the text operands: a short, a normal and a long text, followed by an
    // orderly end of the thread.
    testkit::ScriptFile names;
    names.globalBytes = 16;
    names.modelNames = {""};
    names.main.Op(0x3A4).ShortText("MAIN").Op(0x5B6).Text("text").Op(0x5B7).LongText("long text").Wait(0).EndThread();
    Seed("Script", testkit::WriteScriptFile(names));
    // Either name may be absent from the sample world; an empty read gives no seed.
    for (const char* rel : {"data/script/mainV1.scm", "data/script/main.scm"}) {
        const Bytes bytes = sample.Read(rel);
        if (!bytes.empty())
            Seed("Script", bytes);
    }
}

void FrameAnimationSeeds()
{
    // The target advances each animation 64 times by 0.05, which is 3.2 in all. "spin" has a loop
    // over frames 1 to 3, a point and a cue on frame 1; "back" sits in a second group with speed
    // 0, a range of speeds instead, and a repeat count of -1.
    Seed("FrameAnimations",
         testkit::WriteAnimationFile(
             {{{"spin",
                {{"numberOfFrames", "4"}, {"fileName", "s"}, {"path", "a/"}, {"speed", "0.4"}, {"repeatCount", "2"},
                 {"startLoopFrame", "1"}, {"endLoopFrame", "3"}, {"multiDurectionLoop", "YES"},
                 {"layerOffset", "10,20"}, {"defaultLayer", "l"}, {"defaultPath", "b/"}}},
               {"Transforms", {}},
               {"hand", {{"position", "3,4"}}},
               {"AudioData", {}},
               {"cue", {{"frame", "1"}, {"type", "TICK"}, {"path", "p"}}}},
              {{"back", {{"numberOfFrames", "3"}, {"fileName", "b"}, {"speed", "0"}, {"minSpeed", "0.1"},
                         {"maxSpeed", "0.3"}, {"repeatCount", "-1"}, {"reverseEnding", "1"}, {"orientation", "4"}}}}}));
}

// Water files: quads with and without flags, both triangle shapes, shallow and hidden polygons, overlapping bodies
// that make cell lists, a polygon at the world's edge, comments and a short line; read as either file.
void WaterLevelSeeds()
{
    using testkit::WaterCorner;
    testkit::WaterFileWriter w;
    w.Quad({WaterCorner{-100, -100, 4, 0.5f, -0.25f, 1, 0.5f}, WaterCorner{100, -100, 6},
            WaterCorner{-100, 100, 8}, WaterCorner{100, 100, 10}});
    // Both comment signs, and a row of three numbers, too short for any polygon.
    w.Line("* comment").Line("; comment").Line("1 2 3");
    // Two rectangles that share the edge x = 300 at the same height.
    w.Rectangle(200, 0, 300, 100, 2, -1).Rectangle(300, 0, 400, 100, 2, -1);
    w.Rectangle(-400, -400, -300, -300, 0, testkit::kWaterFileVisible | testkit::kWaterFileShallow);
    w.Rectangle(400, 400, 900, 900, 1, 0);
    // Its right side lies exactly on x = 3000, the border case of the world's extent.
    w.Rectangle(2900, 0, 3000, 100, 7, testkit::kWaterFileVisible, 0.5f, 0.25f);
    // This one spans nearly the whole world at height -20, so it overlaps the bodies written
    // before it and makes their cells hold more than one polygon.
    w.Rectangle(-2990, -2990, 2990, 2990, -20, testkit::kWaterFileVisible, 1, 1);
    w.Triangle({WaterCorner{1000, 1000, 3}, WaterCorner{1100, 1000, 3}, WaterCorner{1000, 1100, 3}});
    w.Triangle({WaterCorner{1300, 1100, 3}, WaterCorner{1300, 1000, 3}, WaterCorner{1200, 1000, 3}}, -1);
    const std::string text = w.Text();
    // The first byte picks the file. It is made with a count and a character because the literal
    // "\0" would turn into an empty string and lose the byte.
    Seed("WaterLevels", std::string(1, '\0') + text);
    Seed("WaterLevels", std::string(1, '\1') + text);
}

void EffectsFileSeeds()
{
    // The oldest form in use here, version 100, with its single emitter changed only in its
    // modifiers.
    testkit::FxSystemDef old;
    old.version = 100;
    old.name = "old";
    old.emitters[0].modifiers = {testkit::FxConstantModifier("FX_INFO_EMRATE_DATA:", 1, 5.0f),
                                 testkit::FxConstantModifier("FX_INFO_SIZE_DATA:", 2, 0.5f)};
    testkit::FxSystemDef full;
    full.version = 109;
    full.sphere[3] = 2.0f;
    full.loopPauseMax = 1.0f;
    testkit::FxEmitterDef e;
    e.matrix[9] = 0.5f;
    e.textures[1] = "smoke";
    testkit::FxModifierDef colour = testkit::FxConstantModifier("FX_INFO_COLOUR_DATA:", 4, 200.0f);
    // The keys are changed before the modifier is copied into the emitter, and the emitter before
    // it is copied into the system; a later change would not be written. The target evaluates
    // tracks from -1 to 300, so these looping keys from 0 to 1 are asked for times on both sides
    // of their span.
    for (testkit::FxChannelDef& c : colour.channels) {
        c.loop = true;
        c.keys = {{0.0f, 0.0f}, {0.5f, 255.0f}, {1.0f, 10.0f}};
    }
    // The self-lit modifier is given no channels. The target's walk passes over tracks without
    // channels, so this exercises that branch.
    e.modifiers = {testkit::FxConstantModifier("FX_INFO_EMDIR_DATA:", 3, 1.0f),
                   testkit::FxConstantModifier("FX_INFO_NOISE_DATA:", 1, 0.2f), colour,
                   testkit::FxConstantModifier("FX_INFO_SELFLIT_DATA:", 0, 0.0f),
                   testkit::FxConstantModifier("FX_INFO_SMOKE_DATA:", 8, 1.0f)};
    // The second emitter keeps the writer's defaults, so a changed emitter and a plain one follow
    // each other in one system.
    full.emitters = {e, testkit::FxEmitterDef{}};
    Seed("EffectsFile", testkit::WriteEffectsFile({old}));
    Seed("EffectsFile", testkit::WriteEffectsFile({old, full}));
}

void TutorialSeeds()
{
    Seed("TutorialFiles", testkit::WriteTutorialFile({{"STEP_A", "10,20", "300,40", 0, 2, 15, "NO", 1},
                                                      {"STEP_B", "0,0", "0,0", 1},
                                                      {"STEP_C", "5,5", "1,1", 0, 0, 0, "YES", 2}}));
}

void SoundBankSeeds()
{
    const Bytes silent = testkit::SilentLayer3Frames(6);
    const Bytes tone = testkit::ToneLayer1Frames(6, 22050);
    const std::vector<int16_t> ramp = {0, 3000, -3000, 6000, -6000, 9000};
    const Bytes wavA = testkit::BuildWavEntry(22050, ramp), wavB = testkit::BuildWavEntry(11025, ramp);
    auto text = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
    // The last argument of BankEntryName goes with the kind of sound: true for the MPEG data,
    // false for the wave entries. Each of the two banks holds one of both.
    const testkit::IndexedPack sfx = testkit::BuildIndexedPack({{testkit::BankEntryName(1, 0, true), text(silent)},
                                                                {testkit::BankEntryName(1, 1, false), text(wavA)},
                                                                {testkit::BankEntryName(2, 0, false), text(wavB)},
                                                                {testkit::BankEntryName(2, 1, true), text(tone)}});
    // Six parts in a fixed order: slots, lookup, pack names, sound info, pack index, pack. The
    // sound info lists two sounds for each bank, which matches the entries built above.
    Seed("SoundBanks", fuzz::JoinParts({testkit::BuildBankSlots(2), testkit::BuildBankLookup({0, 0}),
                                        testkit::BuildBankPackNames({"F"}),
                                        testkit::BuildSoundInfo({{{-1, 0, 0}, {2, 11025, -300}},
                                                                 {{0, 22050, 100}, {4, 22050, 0}}}),
                                        sfx.index, sfx.pack}));
}

} // namespace

void StreamSeeds()
{
    const Bytes silent = testkit::SilentLayer3Frames(8);
    const Bytes tone = testkit::ToneLayer1Frames(8, 22050);
    const std::string a(silent.begin(), silent.end()), b(tone.begin(), tone.end());
    const testkit::IndexedPack pack = testkit::BuildIndexedPack({{"Track_001.mp3", a}, {"Track_002.mp3", b}});
    // Six beats 100 apart, from 0 to 500, with the values 1 to 5 and then 33 on the last.
    std::vector<testkit::BeatEntry> beats;
    for (int32_t i = 0; i < 6; ++i)
        beats.push_back({100 * i, i == 5 ? 33 : 1 + i});
    // The tables must agree with each other: three lookup rows go with three track headers. The
    // headers cover a full beat list, an empty one and a single beat at 0.
    Seed("StreamTables", fuzz::JoinParts({testkit::BuildStreamPackNames({"F", "G"}),
                                          testkit::BuildTrackLookup({{0, 2}, {0, 1}, {1, 1}}),
                                          testkit::BuildTrackHeaders({beats, {}, {{0, 0}}}), pack.index, pack.pack}));
    // The decoder gets bare frames without any pack around them, in two MPEG layers and at
    // different sample rates.
    Seed("Mp3Decode", silent);
    Seed("Mp3Decode", tone);
    Seed("Mp3Decode", testkit::ToneLayer1Frames(4, 44100, true));
    Seed("Mp3Decode", testkit::SilentLayer3Frames(4, 22050));
}

void AlertLayoutSeeds()
{
    Seed("AlertLayouts", testkit::AlertLayoutWriter::SampleBoxes());
    testkit::AlertLayoutWriter w;
    // A second layout with one box, one header and one button, the last with an empty final text.
    w.Box({0, 0, 320, 480}).Header({0, 0, 10, 10}, "no panel").Button("mAcceptBtn", {1, 2, 3, 4}, "-", "");
    Seed("AlertLayouts", w.Text());
}

void TrainTrackSeeds(const SampleFiles& sample)
{
    // The first byte picks the track (0 the main one, whose flagged nodes are the stations).
    auto track = [](uint8_t index, const std::string& text) {
        Bytes b{index};
        b.insert(b.end(), text.begin(), text.end());
        return b;
    };
    const Bytes main = sample.Read("data/paths/tracks.dat");
    Seed("TrainTracks", track(0, std::string(main.begin(), main.end())));
    // A generated loop as the main track, where nodes 0 and 4 carry the station flag.
    Seed("TrainTracks", track(0, testkit::TrackFile(testkit::StraightTrackLoop(0, 0, 100, 0, 5, 10, 3, {0, 4}), true)));
    // Any index other than 0 is a side track; here only the last of three nodes has a fourth
    // value.
    Seed("TrainTracks", track(2, testkit::TrackFile({{1, 2, 3}, {4, 5, 6}, {-7, 8, 9, 1}}, false, 5)));
}

void RoadBlockSeeds()
{
    Seed("RoadBlocks", testkit::RoadBlockSiteFile(3, {0x00010000, 0x00020001, 0x0003FFFF}, false));
    Seed("RoadBlocks", testkit::RoadBlockSiteFile(325, {0x00000000, 0x00050002}, true));
}

void StatFileSeeds(const SampleFiles& sample)
{
    // Two parts, the change rates first and the messages second. The handwritten pair below keeps
    // the same order and has one message for each comparison, "morethan" and "lessthan".
    Seed("StatFiles", fuzz::JoinParts({sample.Read("data/AR_STATS.DAT"), sample.Read("data/STATDISP.DAT")}));
    const std::string rates = "# rates\n0 walk 0.5\n58 last 2.25\n";
    const std::string messages = "21 stamina morethan 50.0 STAT_01\n165 fat lessthan 10 STAT_02\n";
    Seed("StatFiles", fuzz::JoinParts({Bytes(rates.begin(), rates.end()), Bytes(messages.begin(), messages.end())}));
}

void EventVolumeSeeds()
{
    // The size is written out here and not taken from CEventVolumeTable::kSize. The target expects
    // a load only from a file of at least that size, so if the table grows this has to grow with
    // it or the full seeds turn into refused ones.
    constexpr size_t kTable = 45401;
    Bytes table(kTable);
    // Since 7 and 256 share no factor, any 256 entries in a row hold all byte values, and so all
    // volumes from -128 to 127.
    for (size_t i = 0; i < kTable; i++)
        table[i] = static_cast<uint8_t>(i * 7 % 256);
    Seed("EventVolumes", table);
    Seed("EventVolumes", Bytes(kTable, 0));
    // Far too short for the table: the case in which the load is refused and the table stays
    // empty.
    Seed("EventVolumes", Bytes(16, 0xF6));
}

void ShopIconSeeds()
{
    testkit::ShopIconLine keyOnly;
    keyOnly.key = "ITEM3";
    keyOnly.texture = "tex3";
    // Only the key and the texture are written for this row; the remaining columns are missing.
    keyOnly.fields = 2;
    // "ITEM1" and "item1" differ only in case, which shows how the reader treats such keys, and
    // the flag comes as "TRUE", "true" and empty.
    const std::vector<testkit::ShopIconLine> lines = {
        {"ITEM1", "sheet", 0.5f, 0.0f, 1.0f, 0.5f, 255, 0, 0, 255, "TRUE"},
        {"item1", "other", 0.0f, 0.0f, 0.25f, 0.25f, 0, 255, 0, 255, ""},
        keyOnly,
        {"ITEM4", "tex4", 0.1f, 0.2f, 0.3f, 0.4f, 10, 20, 30, 40, "true"}};
    Seed("ShopIcons", testkit::ShopIconText(lines));
    // The added rows are split by single spaces and include a note behind a semicolon, an empty
    // line and an indented comment.
    Seed("ShopIcons", testkit::ShopIconText(lines, true) + "ITEM2 sheet 0 0 1 1 1 2 3 4 TRUE ; note\n\n  ;c\n");
}

void ModelIdCacheSeeds()
{
    // The target repeats an input to the file's size: the ids its lookups find, then a list with wrong ids.
    auto ids = [](const std::vector<uint16_t>& list) {
        Bytes b;
        // Low byte first: 300 is 0x012C and becomes 0x2C, 0x01.
        for (uint16_t id : list) {
            b.push_back(static_cast<uint8_t>(id));
            b.push_back(static_cast<uint8_t>(id >> 8));
        }
        return b;
    };
    Seed("ModelIdCache", ids({0, 2, 0xFFFF, 300, 1, 19999, 2, 0, 0xFFFF, 300, 0xFFFF, 0xFFFF}));
    Seed("ModelIdCache", ids({1, 0, 2, 0xFFFF, 20000, 300}));
}

// Save files: version 3 and 4 files with a scripts block of a main and a mission thread, resources (one a special
// model) and remembered briefs, a version-2 file with sync counters and no block 28, a file of an unknown version.
void SaveGameSeeds()
{
    namespace sf = testkit::savefile;
    testkit::ScriptFile script;
    script.globalBytes = 64;
    script.modelNames = {""};
    script.main.Label("start").Wait(0).Call("sub").Op(4).Global(12).Float(1.5f).Wait(40).Jump("start");
    script.main.Label("sub").Op(5).Global(16).Int(1).Return();
    testkit::ScriptCode mission;
    mission.Label("m").Wait(10).Op(5).LocalArray(0, 1, false).Int(2).EndThread();

    sf::ScriptsBlock scripts;
    scripts.space = testkit::WriteScriptFile(script);
    // The mission's code is stored on its own, apart from the script file, so it is taken in its
    // relocatable form.
    scripts.missionSpace = mission.RelocatableBytes();
    // The mission thread must stay last in this list, as a pop_back further down removes it to get
    // a save without a running mission.
    scripts.threads = {{0, false, -1, "MAIN", 0, {}, 0}, {7, true, -1, "MIS1", 270000, {8}, 50}};
    scripts.resources = {{74, 0, 100, 2, ""}, {70, 7, 12, 1, ""}, {60, 7, 291, 2, "special"}};

    // Blocks 3 to 12 with a garage, game-logic entries, road-switch boxes, a pickup, restart points, a blip on a
    // marker and parked-car spawners at both ends of the table.
    const auto worldState = [](bool olderThanVersion4) {
        // The list starts at block 3, so world[k] is block k + 3. The entries not replaced below,
        // blocks 7, 10 and 11, keep what the writer gives them.
        std::vector<sf::Block> world = sf::WorldStateBlocks(olderThanVersion4);
        sf::GaragesBlock garages;
        garages.garages = {sf::Value(80, 0)};
        garages.garages[0][0] = 16;
        garages.garages[0][1] = 1;
        world[0] = garages.Build();
        sf::GameLogicBlock logic;
        logic.entries = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        world[1] = logic.Build();
        sf::PathsBlock paths;
        paths.boxes = {sf::SwitchBox(-10, 10, -10, 10, -5, 5, 1, 1), sf::SwitchBox(0, 1, 0, 1, 0, 1, 0, 0)};
        world[2] = paths.Build();
        sf::PickupsBlock pickups;
        pickups.records[3][4] = 1;
        pickups.records[3][28] = 3;
        pickups.records[3][29] = 8;
        world[3] = pickups.Build();
        sf::RestartBlock restart;
        restart.hospitals = {{1, 2, 3, 90, 0}};
        restart.police = {{4, 5, 6, 180, 10}};
        world[5] = restart.Build();
        // The number of blips depends on the version: 175 before version 4 and 250 from then on. A
        // wrong count would shift all that follows in the file.
        std::vector<sf::Blip> blips(olderThanVersion4 ? 175 : 250);
        blips[0].flags = 0x1003;
        blips[0].marker = 1;
        world[6] = sf::RadarBlock(blips);
        sf::CarGeneratorsBlock spawners;
        // Spawner 0 and spawner 499, the first and last places of the table.
        spawners.spawners = {{0, sf::Value(32, 1)}, {499, sf::Value(32, 2)}};
        spawners.plateCount = 1;
        world[9] = spawners.Build();
        return world;
    };
    // Blocks 13 to 28 with a stunt jump, an entry/exit triple, a price, a tag and a user marker.
    sf::ProgressBlocks progress;
    progress.stuntJumps = {std::vector<uint8_t>(68, 0)};
    progress.markerStack = {3};
    progress.markerTriples = {3, 0x4000, 0xFFFF};
    progress.prices = {{0x10, 0x27, 0, 0, 1, 5, 0xFF, 0}};
    progress.bought = {1};
    progress.tags = {229};
    progress.userMarkers[1][0] = 1;

    // The lambda holds the blocks by reference, so changes made to scripts between two calls show
    // up in the next file.
    const auto file = [&](int32_t version, bool sync, int32_t blocks) {
        sf::File f;
        f.record = sf::Record(sf::VersionWord(version), "ITBEG");
        f.syncCounters = sync;
        // The list gets its full length before anything is copied in; the copies below write into
        // existing places and do not extend it.
        f.blocks.assign(static_cast<size_t>(blocks), {});
        f.blocks[0] = scripts.Build();
        // Blocks 3 to 12 go to the places 2 to 11, and the progress blocks start at place 12,
        // block 13. With 27 blocks the last progress block must be left out, or the second copy
        // would run past the end of the list.
        const std::vector<sf::Block> world = worldState(version < 4);
        std::copy(world.begin(), world.end(), f.blocks.begin() + 2);
        const std::vector<sf::Block> later = progress.Build(blocks == 28);
        std::copy(later.begin(), later.end(), f.blocks.begin() + 12);
        f.briefs = sf::EmptyBriefs();
        // The first value of the briefs is replaced, and the seven fields of one remembered brief,
        // its text key and six numbers, go in directly behind it.
        f.briefs[0] = sf::I32(5);
        f.briefs.insert(f.briefs.begin() + 1, {{'M', '1', '_', 'A', 0}, sf::I32(1), sf::I32(2), sf::I32(3),
                                               sf::I32(-1), sf::I32(-1), sf::I32(-1)});
        return f.Bytes();
    };
    Seed("SaveGame", file(4, false, 28));
    Seed("SaveGame", file(3, false, 28));
    // The old form differs in three ways at once: version 2, sync counters between the blocks, and
    // 27 blocks in place of 28.
    Seed("SaveGame", file(2, true, 27));
    // Takes the mission thread out, so from here on the saves hold only the main thread.
    scripts.threads.pop_back();
    scripts.reason = 6;
    Seed("SaveGame", file(4, false, 28));
    // With no mission running, a pools block: the player at its handle with a pistol, a mission car it drives, a
    // mission object.
    {
        sf::PoolsBlock pools;
        sf::PoolsPed player;
        // A handle packs two numbers, the lower one in the low 8 bits: 3 and 2 give 770. The car
        // and the object below have 1033 and 1793.
        player.handle = 3 << 8 | 2;
        player.position[2] = 5.0f;
        player.weaponType = 22;
        player.weaponSlot = 2;
        player.weaponAmmo = 40;
        pools.peds.push_back(player);
        sf::PoolsVehicle car;
        car.handle = 4 << 8 | 9;
        // The car names its driver by handle, and the camera further down names the car the same
        // way, so the ped and the car need their handles before they are referred to.
        car.driver = player.handle;
        car.position[2] = 5.0f;
        pools.vehicles.push_back(car);
        pools.cameraKind = 2;
        pools.cameraHandle = car.handle;
        sf::PoolsObject object;
        object.handle = 7 << 8 | 1;
        object.model = 1;
        pools.objects.push_back(object);
        sf::File f;
        f.record = sf::Record(sf::VersionWord(4), "ITBEG");
        // Blocks 3 to 28 stay empty in this file; only the scripts and the pools carry data.
        f.blocks.assign(28, {});
        f.blocks[0] = scripts.Build();
        f.blocks[1] = pools.Build();
        Seed("SaveGame", f.Bytes());
    }
    // The version word fits none of the versions written above, so a reader is expected to stop at
    // the record, and the blocks are left empty.
    sf::File unknown;
    unknown.record = sf::Record(0x12345678u, "ITBEG");
    unknown.blocks.assign(28, {});
    Seed("SaveGame", unknown.Bytes());
}

// Cut-scene archives holding the cut-scene "FUZZ": a script of every section with its animation block and camera
// path, a script whose objects the path and animations follow without texts, and a bare path.
void CutsceneSeeds()
{
    using testkit::ClipKeyRecord;
    const std::vector<ClipKeyRecord> keys = {{{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, {3.0f, 0.0f, 0.0f}},
                                             {{0.0f, 0.0f, 0.6f, 0.8f}, 1.0f, {4.0f, 0.0f, 0.0f}}};
    // The sequences are named after the objects of the script below, "crate" and "csplay", which
    // is how they find each other. One has plain keys with translation, the other packed
    // rotations.
    const Bytes anims = testkit::PackedAnimFile(
        false, "fuzz", {{"crate", {{"root", 2, "", -1, -1, {}, testkit::ClipKeyData(keys, true, false)}}},
                        {"csplay", {{"root", 1, "", -1, -1, {}, testkit::ClipKeyData(keys, false, true)}}}});
    // The two models listed here are what the later sections refer to: "uncompress" by name and
    // "attach" by number.
    const std::string script = "info\noffset 10.5 -2 3\nend\n"
                               "model\n1,csplay,csplay\n2,crate,crate,crate_b\nend\n"
                               "text\n100,2000,hello\n3000,500,bye\nend\n"
                               "uncompress\ncsplay\nend\n"
                               "attach\n0,1,24\nend\n"
                               "remove\n1.0,2.0,3.0,lamppost\nend\n"
                               "peffect\nsmoke,500,-1,1,head,0,0,1,0,0,1\nend\n"
                               "extracol\n4\nend\n";
    Seed("Cutscenes", testkit::CutsceneArchive({{"FUZZ", script, anims, testkit::CutsceneCameraPath(3, 2.0f)}}));
    // The second cut-scene in the archive has neither animation nor camera path, so the reader has
    // to pick the right entries for "FUZZ".
    Seed("Cutscenes", testkit::CutsceneArchive(
                          {{"FUZZ", "model\n1,crate,crate\nend\n", anims, testkit::CutsceneCameraPath(1, 0.0f)},
                           {"OTHER", "info\noffset 1 2 3\nend\n", {}, ""}}));
    Seed("Cutscenes", testkit::CutsceneArchive({{"FUZZ", "", {}, testkit::CutsceneCameraPath(5, 4.0f)}}));
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Appends the low byte first whatever the machine's own order: 8 becomes 8, 0, 0, 0.
void Le32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The parts as a target that splits its input into `count` parts reads them: missing parts are empty.
Bytes JoinedAs(std::vector<Bytes> parts, size_t count)
{
    // Pads with empty parts, and would cut off any beyond the count, so callers must not pass
    // more. For the file server the padding ends the reply, because its target stops at the first
    // empty packet after the first one.
    parts.resize(count);
    return fuzz::JoinParts(parts);
}

void GridRefSeeds(const SampleFiles& sample)
{
    Seed("GridRef", sample.Read("data/GRIDREF.DAT"));
    // Rows in different shapes: a comment, plain squares, one that is indented and ends in a
    // carriage return, and a last one without a name.
    Seed("GridRef", std::string("# squares\nA1 North_Point\nJ10 FARSIDE\n  C4 Docks\r\nK1 Beyond\nB7\n"));
}

void MovieHeaderSeeds()
{
    // 6000 units at 600 a second are 10 seconds. The second movie lasts 4500000000 / 90000 = 50000
    // seconds; its duration exceeds 4294967295, the most 32 bits can hold, and so needs the wide
    // form of the header.
    Seed("MovieHeader", testkit::Mp4Movie(600, 6000));
    Seed("MovieHeader", testkit::Mp4Movie(90000, 4500000000ull, true));
    // The movie header behind another box inside "moov", and a box of 64-bit size before it.
    Bytes trak = testkit::Mp4Box("trak", Bytes(8, 0));
    Bytes moov = testkit::Mp4Box("moov", Cat({trak, testkit::Mp4MovieHeader(1000, 2500)}));
    Bytes wide;
    // A size of 1 in the first field means that the real size follows the type as 64 bits. It is
    // written as a high half of 0 and a low half of 24: 16 bytes of header and 8 of content.
    testkit::AppendBE32(wide, 1);
    for (char c : std::string("free"))
        wide.push_back(static_cast<uint8_t>(c));
    testkit::AppendBE32(wide, 0);
    testkit::AppendBE32(wide, 24);
    wide.resize(24, 0);
    // The wide box comes first, so the movie header is found only if the 64-bit size is followed
    // to the next box.
    Seed("MovieHeader", Cat({wide, moov}));
}

void BundleInfoSeeds()
{
    // Two JSON texts, the bundle's values and the layout numbers. Among them are a number where a
    // text is usual, a rectangle of three values and one with a text in it.
    Seed("BundleInfo", fuzz::JoinParts({Text("{\"CFBundleShortVersionString\": \"1.0\", \"CFBundleIdentifier\": "
                                             "\"com.example.vrxqz\", \"UIMainStoryboardFile\": 3}"),
                                        Text("{\"signIn\": [10, 20, 300, 44.5], \"title\": [0, 0, 320], "
                                             "\"button\": [1, \"2\", 3, 4], \"nested\": {\"a\": [[1]]}}")}));
    // The first part is an array where an object is expected, and 1e39 is beyond the range of a
    // float.
    Seed("BundleInfo", fuzz::JoinParts({Text("[\"not an object\"]"), Text("{\"signIn\": [1e39, -0, 1e-5, 2]}")}));
}

void AchievementSeeds()
{
    Seed("Achievements", std::string("{\n  \"achievements\": [\n    {\n      \"identifier\": \"vrx.first\",\n"
                                     "      \"percentComplete\": 100.0\n    },\n    {\n      \"identifier\": "
                                     "\"fuzz.reported\",\n      \"percentComplete\": 75.5\n    }\n  ]\n}"));
    // Entries that lack something: an empty identifier, a negative percentage, a number as
    // identifier without a percentage, and a bare number in place of an object.
    Seed("Achievements", std::string("{\"achievements\": [{\"identifier\": \"\", \"percentComplete\": 1}, "
                                     "{\"identifier\": \"x\", \"percentComplete\": -1}, {\"identifier\": 5}, 7]}"));
}

void UserDefaultsSeeds()
{
    Seed("UserDefaults", fuzz::JoinParts({Text("{\"AppleLanguages\": [\"de\", \"en\"], \"LocalData\": {\"slot\": 1}, "
                                               "\"KinhallRemPass\": true, \"KinhallRemEmail\": \"a@b.test\"}"),
                                          Text("secret-password")}));
    // Wrong types throughout: a number among the languages and a broken text where the other seed
    // has an object. The second part is empty.
    Seed("UserDefaults", fuzz::JoinParts({Text("{\"AppleLanguages\": [1, \"../x\"], \"LocalData\": \"{\"}"), {}}));
}

void VendorIdSeeds()
{
    Seed("VendorId", std::string("1B4E28BA-2FA1-41D2-883F-0016D3CCA427"));
    // The length is passed because the text contains a zero byte and would end there otherwise. It
    // still has 36 characters, as a proper id has: 32 readable ones and 4 that do not belong in
    // one.
    Seed("VendorId", std::string("1B4E28BA-2FA1-41D2-883F-0016D3CC\n\t\0X", 36));
    Seed("VendorId", std::string("short"));
}

void TelemetrySeeds()
{
    testkit::TelemetryFileFields f;
    // The times are consistent with each other: the file was written 1000000 seconds after the
    // first use, and day slot 7 lies inside the rings of 30 filled below.
    f.lastUsageReport = 5000;
    f.writeTime = 1700000000;
    f.firstUseTime = 1699000000;
    f.daySlot = 7;
    for (int i = 0; i < 30; ++i) {
        f.playRingA[i] = 60 * i;
        f.playRingB[i] = 7 * i;
    }
    f.counters[3] = 12;
    Seed("Telemetry", testkit::BuildTelemetryFile(f));
    // The earlier file form is made by its own writer from three values.
    Seed("Telemetry", testkit::BuildOldTelemetryFile({1, 2, 3}));
}

void SettingsFileSeeds()
{
    CMobileSettings::Init();
    Bytes rows;
    CMobileSettings::Save(
        [](void* context, const void* data, int32_t size) {
            auto* out = static_cast<Bytes*>(context);
            out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            return size;
        },
        &rows);
    // Two files that differ only in the version number, so the reader's choice by version is the
    // one thing that changes.
    for (const uint32_t version : {8u, 7u}) {
        Bytes file;
        Le32(file, version);
        const float sensitivity = 0.004f;
        uint32_t bits;
        // Le32 takes an integer, so the float's bits are copied over unchanged; a conversion would
        // turn 0.004 into 0.
        std::memcpy(&bits, &sensitivity, 4);
        Le32(file, bits);
        // Three single bytes follow the two 32-bit fields, so the next number starts at byte 11
        // and the rows at byte 15, neither of them aligned.
        file.insert(file.end(), {1, 0, 0});
        Le32(file, 1);
        file.insert(file.end(), rows.begin(), rows.end());
        Seed("SettingsFile", file);
    }
}

void CloudStoreSeeds()
{
    // The first part is the index and the other three are contents: a text, an empty one and 40
    // bytes that are no text. The other seed has an array as its index.
    Seed("CloudStore", fuzz::JoinParts({Text("{\n  \"QZCloudSave0\": \"2024-01-01\",\n  \"QZCloudSave1\": \"x\",\n"
                                             "  \"number\": 5\n}"),
                                        Text("slot zero"), {}, Bytes(40, 0xA5)}));
    Seed("CloudStore", fuzz::JoinParts({Text("[1, 2]"), {}, Text("one"), {}}));
}

void ProceduralObjectSeeds()
{
    // One surface appears in two rows, ranges include a negative angle and equal ends, and the
    // last row names a model that its own name declares absent.
    Seed("ProceduralObjects",
         std::string("# surface model spacing distance rotation scale height offset align grid\n"
                     "GRASS_SHORT_LUSH rock 2.0 10 0 360 0.8 1.2 0.9 1.1 -0.1 0.1 0 0\n"
                     "GRASS_SHORT_LUSH litter 3.5 0 0 90 1 1 1 1 0 0 1 0\n"
                     "SAND_BEACH rock 4.0 100 -45 45 1 2 1 2 0 0.5 0 1\n"
                     "ROCK_DRY litter 1.5 0 0 0 1 1 1 1 0 0 1 1\n"
                     "DEFAULT no_such_model 2.0 100 0 90 1 1 1 1 0 0 0 1\n"));
}

void ShaderKeyListSeeds()
{
    auto list = [](uint8_t row, const std::string& text) {
        Bytes b{row};
        b.insert(b.end(), text.begin(), text.end());
        return b;
    };
    // The key 0x2a31 is listed twice, so the reader meets a repeated entry.
    Seed("ShaderKeyLists", list(1, testkit::ShaderKeyListText({0x4000031, 0x2a31, 0x31, 0x2a31})));
    Seed("ShaderKeyLists", list(0, testkit::ShaderKeyListText({0x10, 0x80221, 0x1e33, 0x7ffffff}, true, true)));
}

void StreamedScriptSeeds()
{
    testkit::ScriptCode brain;
    brain.Label("top").Wait(0).If(0).Op(0).Local(0).Int(3).JumpIfFalse("skip");
    brain.Op(4).Global(12).Float(1.5f).Op(6).Local(2).Int8(4);
    brain.Label("skip").Call("sub").Wait(40).Jump("top");
    brain.Label("sub").Op(5).LocalArray(0, 1, false).Int(2).Return();
    // The target gets bare script code and not a whole script file, so the relocatable bytes are
    // used without a header.
    Seed("StreamedScripts", brain.RelocatableBytes());
    testkit::ScriptCode once;
    // This script runs once to its end, while the one above loops back to its start and calls a
    // subroutine.
    once.Op(0x3A4).ShortText("BRAIN").Wait(20).Op(5).Local(1).Int(7).EndThread();
    Seed("StreamedScripts", once.RelocatableBytes());
}

void CarRecordingSeeds()
{
    Seed("CarRecordings", testkit::CarRecordingFile(testkit::StraightCarDrive(12, 100, 5.0f, -20.0f, 1.0f, 0.3f)));
    std::vector<testkit::CarRecordingFrame> frames = testkit::StraightCarDrive(6, 250, 0.0f, 0.0f, 0.0f, 1.0f);
    frames[2].handbrake = true;
    frames[3].steer = 0.5f;
    frames[4].timeMs = frames[3].timeMs;   // two frames of one time
    Bytes padded = testkit::CarRecordingFile(frames);
    // Zeros fill the file up to 2048 bytes, one archive sector, as a recording taken from an
    // archive would have behind its frames.
    padded.resize(2048, 0);
    Seed("CarRecordings", padded);
}

void FileServerSeeds()
{
    auto code = [](int32_t v) {
        Bytes b;
        Le32(b, static_cast<uint32_t>(v));
        return b;
    };
    // The reply begins with its length: 5 bytes are announced and arrive as 3 and 2, so the fetch
    // is complete at the second piece.
    Seed("FileServer", JoinedAs({code(5), Text("hel"), Text("lo")}, 8));
    // The first reply ends with "abc"; the packets after it announce 5 bytes and bring only 2.
    Seed("FileServer", JoinedAs({code(3), Text("abc"), code(5), Text("xy")}, 8));
    // A listing: the code -2, the number of entries, and then for each a 32-bit value and a
    // terminated name. The entries here have the values 7 and -3.
    Bytes listing = code(-2);
    Le32(listing, 2);
    Le32(listing, 7);
    for (char c : std::string("DATA\\A.DAT"))
        listing.push_back(static_cast<uint8_t>(c));
    listing.push_back(0);
    Le32(listing, static_cast<uint32_t>(-3));
    listing.insert(listing.end(), {'B', 0});
    Seed("FileServer", JoinedAs({listing}, 8));
    Seed("FileServer", JoinedAs({code(-1)}, 8));
    // Ten bytes are announced and three arrive before the connection is lost; the target then
    // expects that no copy is left behind.
    Seed("FileServer", JoinedAs({code(10), Text("abc")}, 8));
}

void HttpReplySeeds()
{
    // First byte: the request (0 GET, 1 POST, 2 HEAD, 3 long poll, 4 encrypted POST) and, in bits 4 and 5, the end
    // (0 complete, 1 failed, 2 timed out); then the status, the header block and the body pieces.
    auto reply = [](uint8_t how, uint16_t status, const std::string& headers, const std::vector<std::string>& body) {
        // The status goes in low byte first: 404 is 0x0194 and becomes 0x94, 0x01.
        Bytes b{how, static_cast<uint8_t>(status), static_cast<uint8_t>(status >> 8)};
        std::vector<Bytes> parts = {Text(headers)};
        for (const std::string& piece : body)
            parts.push_back(Text(piece));
        // Six parts: the headers and at most five pieces of body.
        const Bytes joined = JoinedAs(parts, 6);
        b.insert(b.end(), joined.begin(), joined.end());
        return b;
    };
    // The last header line has no colon, so the parser also meets a line it cannot split into a
    // name and a value.
    const std::string headers = "Content-Type: text/xml\r\nLocation: https://prod.gs.test/next\r\n"
                                "Last-Modified: Tue, 15 Nov 1994 12:45:26 GMT\r\nDate: Tue, 15 Nov 1994 08:12:31 GMT\r\n"
                                "X-No-Colon\r\n";
    Seed("HttpReplies", reply(0, 200, headers, {"<Result><Status>1</Status>", "</Result>"}));
    Seed("HttpReplies", reply(1, 404, "Content-Length: 0\r\n", {}));
    Seed("HttpReplies", reply(2, 304, "Last-Modified: Tue, 15 Nov 1994 12:45:26 GMT\r\n", {}));
    // The pieces break inside an object, one text contains a closing and an opening brace, and the
    // last object stays open. Counting braces without heeding quotes would split these wrongly.
    Seed("HttpReplies", reply(3, 200, "Transfer-Encoding: chunked\r\n",
                              {"{\"vos.cloud.file.changed\":\"a/b", "\"}{\"x\":\"}{\\\"\"}", " {\"y\":{}}", "{\"open"}));
    Seed("HttpReplies", reply(4, 200, headers, {"<Result><Status>1</Status><Ticket>T</Ticket></Result>"}));
    Seed("HttpReplies", reply(0x20, 200, headers, {"<Result>"}));
    Seed("HttpReplies", reply(0x11, 500, "", {"partial"}));
}

void ServiceModuleSeeds()
{
    // First byte: the request, in the order of the target's table; then the replies, each a two-byte status (100 +
    // its value) and the reply text.
    auto seed = [](uint8_t request, const std::vector<std::string>& replies) {
        std::vector<Bytes> parts;
        for (const std::string& r : replies) {
            // Only the low byte is set, since 100 + 100 makes the status 200.
            Bytes b = {100, 0};   // status 200
            b.insert(b.end(), r.begin(), r.end());
            parts.push_back(b);
        }
        Bytes input{request};
        // Always three parts, so a request that needs fewer replies finds the remaining ones
        // empty.
        const Bytes joined = JoinedAs(parts, 3);
        input.insert(input.end(), joined.begin(), joined.end());
        Seed("ServiceModules", input);
    };
    // The reply text is a header block, an empty line and the body. Without any headers it starts
    // with the empty line itself.
    const std::string ok = "\n\n<Result><Status>1</Status></Result>";
    const std::string ticket = "Content-Type: text/xml\n\n<Result><Status>1</Status><Ticket>T+1/=</Ticket>"
                               "<SecsUntilExpiration>3600</SecsUntilExpiration><VeltraxId>VX1</VeltraxId>"
                               "<AvatarUrl>http://a.test/p.png</AvatarUrl><Nickname>nick</Nickname></Result>";
    auto plate = [](const char* text, int index, int mods, int selected) {
        return "<LicensePlateInfo><PlateText>" + std::string(text) + "</PlateText><VeltraxId>42</VeltraxId>"
               "<PlateIndex>" + std::to_string(index) + "</PlateIndex><PlateData>modCount=\"" + std::to_string(mods) +
               "\",selectedPlate=\"" + std::to_string(selected) + "\"</PlateData></LicensePlateInfo>";
    };
    seed(0, {ticket});
    seed(1, {ok, ticket});
    seed(2, {"\n\n<Result><Status>0</Status><Error Code=\"-12\" /></Result>"});
    seed(3, {"\n\n<Response><Status>1</Status><Result>tok+en/1</Result></Response>"});
    // The plates come out of order, index 2 before index 0, so sorting or looking up by index gets
    // something to do. The second reply answers the request that follows.
    seed(4, {"\n\n<Result><Status>1</Status>" + plate("CCC", 2, 0, 0) + plate("AAA", 0, 3, 1) + "</Result>", ok});
    seed(5, {ok});
    seed(6, {"\n\n<Doc><Version>7</Version><Text>First page\n\nSecond page</Text></Doc>"});
    seed(7, {"Last-Modified: Tue, 15 Nov 1994 12:45:26 GMT\n\n{\"save\": 1}"});
    seed(8, {"\n\n"});
    seed(10, {"Location: https://cloud.test/vrxqz/saveData.json\n\n<Result><Status>1</Status></Result>"});
    seed(12, {"Content-Type: image/png\n\n\x89PNG\r\n\x1a\n"});
    // The middle country has a name but no code.
    seed(13, {"\n\n<Result><Status>1</Status><Countries><Country Code=\"FR\" Name=\"France\" /><Country "
              "Name=\"NoCode\" /><Country Code=\"GB\" Name=\"United Kingdom\" /></Countries></Result>"});
    seed(14, {"\n\n<Result><Status>1</Status><Clan Id=\"7\" Tag=\"ABCD\" IsSystemClan=\"1\" IsOpenClan=\"0\" />"
              "</Result>"});
    seed(15, {"\n\n<Result><Status>1</Status><FacebookAppInfo Id=\"12345678901234567890123456789012\" /></Result>"});
    seed(16, {"\n\n<Result><Status>1</Status><PlayerAccount AccountId=\"A1\" OnlineService=\"np\" UserId=\"U1\" "
              "UserName=\"n\"><AvatarUrl> http://a.test/1 </AvatarUrl></PlayerAccount></Result>"});
    seed(17, {"\n\n<Result><Status>1</Status><Values>AAECAwQF</Values></Result>"});
    seed(18, {"\n\n<Result><Status>1</Status><SecsUntilNextWrite>180</SecsUntilNextWrite></Result>"});
    seed(19, {ok});
    // Two messages follow each other with nothing between them, as a long poll can deliver them.
    seed(20, {"\n\n{\"vos.cloud.file.changed\":\"vrxqz/saveData.json\"}{\"vos.presence.kicked\":\"1\"}"});
    // The third part is no document but the address that the account linking returns to.
    seed(21, {"\n\n<Response><Status>1</Status><Result>tok+en/1</Result></Response>",
              "\n\n<Result><Status>1</Status></Result>", "appappaccountlink://?linkStatus=SUCCESS"});
}

// The level cache of the fuzz level, recorded by the game's own load.
void LevelCacheSeeds()
{
    // If the world does not start, this target simply gets no seed; main does not hear of it and
    // still reports success.
    if (!fuzz::WorldStarted())
        return;
    fuzz::WriteCacheLevel();
    CStreamingSettings::dontBuildPaths = true;
    const std::string file = fuzz::UserFolder() + "/" + CLevelCache::kFileName;
    // A cache left from an earlier run is removed first, so that the load below has to record a
    // new one and the file read afterwards belongs to this level.
    testkit::RemoveTree(file);
    fuzz::LoadCacheLevel();
    // The file is read after the load has recorded it and before the world is reset.
    Seed("LevelCache", testkit::ReadFile(file));
    fuzz::ResetWorld();
}

// Checks its argument, builds a sample world in a temporary folder and runs the seed writers one
// by one over it. It returns 0 on success or after the help text, 1 if the sample world cannot be
// written and 2 for a wrong call.
int main(int argc, char** argv)
{
    const char* usage = "usage: fuzz_seeds ROOT\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    // An argument with a leading dash counts as an unknown option, so a root folder of that name
    // needs a path such as "./-x". An empty one is turned away because the seeds would then land
    // at the root of the file system.
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        if (argc == 2 && argv[1][0] == '-')
            std::fprintf(stderr, "fuzz_seeds: unknown option %s\n", argv[1]);
        std::fputs(usage, stderr);
        return 2;
    }
    // Must be set before the first writer is called.
    g_root = argv[1];
    testkit::TempFolders temp;
    std::string error;
    // Without the sample world the writers that read it would produce empty seeds, so the run ends
    // before any seed is written.
    if (!testkit::WriteSampleWorld(temp.DataFolder(), testkit::kSampleSeed, &error)) {
        std::fprintf(stderr, "fuzz_seeds: the sample world could not be written: %s\n", error.c_str());
        return 1;
    }
    const SampleFiles sample{temp.DataFolder()};
    // The order of these calls decides the numbers in the file names, so a reordering renames
    // seeds without changing their content.
    CollisionSeeds(sample);
    ArchiveSeeds(sample);
    IdeSeeds(sample);
    IplSeeds(sample);
    LevelSeeds(sample);
    TexDbSeeds(sample);
    PngSeeds();
    SettingsSeeds();
    TaskRecordSeeds();
    CarRecordSeeds();
    KeyboardMappingsSeeds();
    TouchLayoutSeeds();
    FontSeeds();
    TextTableSeeds(sample);
    ModelSeeds(sample);
    OutfitSeeds();
    TexDictSeeds();
    AnimSeeds();
    DataFileSeeds(sample);
    DecisionFileSeeds(sample);
    RoadAreaSeeds(sample);
    ScriptSeeds(sample);
    StreamSeeds();
    SoundBankSeeds();
    AlertLayoutSeeds();
    FrameAnimationSeeds();
    TutorialSeeds();
    EffectsFileSeeds();
    WaterLevelSeeds();
    TrainTrackSeeds(sample);
    RoadBlockSeeds();
    StatFileSeeds(sample);
    EventVolumeSeeds();
    ShopIconSeeds();
    ModelIdCacheSeeds();
    SaveGameSeeds();
    CutsceneSeeds();
    ShellSettingsSeeds();
    GridRefSeeds(sample);
    MovieHeaderSeeds();
    BundleInfoSeeds();
    AchievementSeeds();
    UserDefaultsSeeds();
    VendorIdSeeds();
    TelemetrySeeds();
    SettingsFileSeeds();
    CloudStoreSeeds();
    CloudSaveDataSeeds();
    ProceduralObjectSeeds();
    ShaderKeyListSeeds();
    StreamedScriptSeeds();
    CarRecordingSeeds();
    FileServerSeeds();
    HttpReplySeeds();
    ServiceModuleSeeds();
    // Last: it starts the world of the fuzz targets, whose pools the seed writers above make and destroy.
    LevelCacheSeeds();
    return 0;
}
