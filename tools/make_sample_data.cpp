#include <cstdio>
#include <string>

#include "testkit/SampleWorld.h"

// Writes the sample world into the folder given: make_sample_data <data folder>.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_data <data folder>\n");
        return 2;
    }
    std::string error;
    if (!testkit::WriteSampleWorld(argv[1], testkit::kSampleSeed, &error)) {
        std::fprintf(stderr, "make_sample_data: cannot write %s into %s\n", error.c_str(), argv[1]);
        return 1;
    }
    return 0;
}
