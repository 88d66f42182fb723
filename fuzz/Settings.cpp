// Settings files: the stored mobile settings (user folder), "vrx3.ini", "stream.ini" and the fight-move file, each
// read from one part of the input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/IniFile.h"
#include "Code/Core/MobileSettings.h"
#include "Code/streaming/ResourceStreamer.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct Reader {
    const std::vector<uint8_t>* bytes;
    // Never passes bytes->size(), since Read advances it by no more than what is left; the
    // unsigned subtraction there relies on this.
    size_t at;
};

int32_t Read(void* context, void* buffer, int32_t size)
{
    auto* r = static_cast<Reader*>(context);
    const size_t left = r->bytes->size() - r->at;
    // A negative size counts as zero, and a request past the end is cut short: with 10 bytes, at 8
    // and size 4, n is 2, and the next call returns 0.
    const size_t n = size < 0 ? 0 : static_cast<size_t>(size) < left ? static_cast<size_t>(size) : left;
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (n)
        std::memcpy(buffer, r->bytes->data() + r->at, n);
    r->at += n;
    return static_cast<int32_t>(n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Parts 0 to 3 are indexed unchecked below, so the split must yield four even for empty input.
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data, size, 4);
    CMobileSettings::Init();
    Reader reader{&parts[0], 0};
    CMobileSettings::Load(Read, &reader);
    fuzz::WriteDataFile("vrx3.ini", parts[1].data(), parts[1].size());
    ReadIniFile();
    fuzz::WriteDataFile("stream.ini", parts[2].data(), parts[2].size());
    CDataFileLoader::LoadStreamingSettings();
    fuzz::WriteDataFile("data/melee.dat", parts[3].data(), parts[3].size());
    CDataFileLoader::LoadMeleeData();
    return 0;
}
