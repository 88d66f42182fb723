// Texture databases: a description, thumbnail file, pack and pack index in one of the six formats (the input's
// first byte), loaded through the GL device with the render queue running. Every entry is then looked up by name
// (thumbnail textures, aliases followed) and the queues are streamed in from the pack, as the game does.
#include <cstdint>
#include <string>
#include <vector>

#include "Code/render/TextureDatabase.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kExtensions[] = {"unc", "dxt", "360", "ps3", "pvr", "etc"};
    if (size < 1)
        return 0;
    const int32_t format = data[0] % 6;
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data + 1, size - 1, 4);
    const std::string base = std::string("texdb/fz/fz.") + kExtensions[format];
    fuzz::WriteDataFile("texdb/fz/fz.txt", parts[0].data(), parts[0].size());
    fuzz::WriteDataFile(base + ".tmb", parts[1].data(), parts[1].size());
    fuzz::WriteDataFile(base + ".dat", parts[2].data(), parts[2].size());
    if (parts[3].empty())
        fuzz::RemoveDataFile(base + ".toc");
    else
        fuzz::WriteDataFile(base + ".toc", parts[3].data(), parts[3].size());
    if (!fuzz::SceneStarted(true))
        return 0;
    if (TextureDatabase* db = TextureDatabase::Load("fz", format)) {
        TextureDatabase::Activate(db);
        std::vector<std::string> names;
        for (size_t i = 0; i < db->entries.size() && i < 64; i++)
            names.push_back(db->entries[i].name);
        for (const std::string& name : names)
            TextureDatabase::LookupTexture(name.c_str());
        for (int32_t list = 0; list < 3; list++)
            db->ProcessQueue(TextureDatabase::budget, list);
        TextureDatabase::UpdateResidency(true, 1.0f);
    }
    TextureDatabaseShutdown();
    fuzz::FinishRenderQueue();
    return 0;
}
