#include <cstdio>
#include <cstring>
#include <string>

#include "Code/scene/AnimLibrary.h"
#include "Code/vehicles/HandlingData.h"
#include "testkit/AlertBoxImages.h"
#include "testkit/SampleWorld.h"

namespace {

// The names the game looks up where the data formats leave them to the data: the clips of the built-in anim
// groups and the handling names. Written beside the data as a note for whoever prepares a data set.
std::string GameNamesNote()
{
    std::string text =
        "Names the game looks up in the data\r\n"
        "\r\n"
        "Animation clips of the built-in anim groups. Each line: group number, group name, animation block (the\r\n"
        "animation file of that name), then the clip names the group's templates look up in that block. A clip\r\n"
        "that is missing plays nothing; the game tells which, once, when a ped is given the group.\r\n"
        "\r\n";
    CAnimLibrary::ResetGroupDefinitions();
    for (int32_t g = 0; g < CAnimLibrary::kBuiltInGroupCount; ++g) {
        const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(g);
        if (!def)
            continue;
        text += std::to_string(g) + " " + def->name + " " + def->blockName + ":";
        for (int32_t k = 0; k < def->animCount && def->names; ++k) {
            if (def->names[k][0])
                text += std::string(" ") + def->names[k];
        }
        text += "\r\n";
    }
    text += "\r\n"
            "Handling names. A HANDLING.CFG line and a vehicle definition name a handling record by one of these;\r\n"
            "the number is the record's handling id. Cars 0-161, two-wheelers 162-174, boats 175-185, 186 the\r\n"
            "amphibious plane, flying kinds 187-209. A line of another name is dropped, and a vehicle naming a record\r\n"
            "no line filled drives on an all-zero record: the game tells both.\r\n"
            "\r\n";
    CHandlingData::RestoreNames();
    for (int32_t i = 0; i < HANDLING_COUNT; ++i)
        text += std::to_string(i) + " " + std::string(CHandlingData::ms_names[i], strnlen(CHandlingData::ms_names[i],
                                                                                       HANDLING_NAME_SIZE)) + "\r\n";
    return text;
}

} // namespace

// Writes the sample world into the folder given: make_sample_data <data folder>.
int main(int argc, char** argv)
{
    const char* usage = "usage: make_sample_data <data folder>\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    // An option is never taken for the folder: "--help" would otherwise fill a folder of that name.
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        if (argc == 2 && argv[1][0] == '-')
            std::fprintf(stderr, "make_sample_data: unknown option %s\n", argv[1]);
        std::fputs(usage, stderr);
        return 2;
    }
    std::string error;
    if (!testkit::WriteSampleWorld(argv[1], testkit::kSampleSeed, &error)) {
        std::fprintf(stderr, "make_sample_data: cannot write %s into %s\n", error.c_str(), argv[1]);
        return 1;
    }
    if (!testkit::AlertBoxImages::WriteRootViewImages(argv[1])) {
        std::fprintf(stderr, "make_sample_data: cannot write the alert box images into %s\n", argv[1]);
        return 1;
    }
    const std::string notePath = std::string(argv[1]) + "/GAME-NAMES.TXT";
    std::FILE* note = std::fopen(notePath.c_str(), "wb");
    const std::string text = GameNamesNote();
    if (!note || std::fwrite(text.data(), 1, text.size(), note) != text.size() || std::fclose(note) != 0) {
        std::fprintf(stderr, "make_sample_data: cannot write %s\n", notePath.c_str());
        return 1;
    }
    return 0;
}
