#include <cstdio>
#include <cstring>
#include <string>

#include "testkit/AlertBoxImages.h"
#include "testkit/DataChecklist.h"
#include "testkit/SampleWorld.h"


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
    // The checklist of what a data set must hold, written from the game's own tables.
    const std::string text = testkit::DataChecklist();
    if (!note || std::fwrite(text.data(), 1, text.size(), note) != text.size() || std::fclose(note) != 0) {
        std::fprintf(stderr, "make_sample_data: cannot write %s\n", notePath.c_str());
        return 1;
    }
    return 0;
}
