// The outfit's outside data: the clothes rules file and a part model of the player archive. The input's first part
// is the rules file, the second the torso's model file; the rules run over an outfit of every slot, then the player
// clump is built from the archive on a small skinned skeleton.
#include <cstdint>
#include <vector>

#include "Code/peds/OutfitBuilder.h"
#include "Code/scene/ClumpSkin.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/ArchiveDirectory.h"
#include "Code/streaming/ResourceStreamer.h"
#include "fuzz/FuzzSupport.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/ClumpWriter.h"

namespace {

// The player's skeleton, read once and kept: the builder only reads it.
SgClump* Skeleton()
{
    std::vector<uint8_t> bytes = testkit::ClumpFile({testkit::SkinnedClump("player", {1, 2, 3})});
    SgMemoryArg arg = {bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
    SgClump* clump = nullptr;
    if (stream && SgStreamFindChunk(stream, SG_CHUNK_CLUMP, nullptr, nullptr))
        clump = SgClumpStreamRead(stream);
    if (stream)
        SgStreamClose(stream, nullptr);
    if (clump)
        BindClumpSkins(clump, false);
    return clump;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SgClump* const base = fuzz::WorldStarted() ? Skeleton() : nullptr;
    if (!base)
        return 0;
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data, size, 2);
    fuzz::WriteDataFile("data/CLOTHES.DAT", parts[0].data(), parts[0].size());
    testkit::ArchiveWriter archive;
    archive.Add("torso.dff", parts[1]);
    const std::vector<uint8_t> img = archive.Build();
    fuzz::WriteDataFile("texdb/PLAYER.IMG", img.data(), img.size());

    for (int32_t slot = 0; slot < COutfit::kModelSlots; ++slot)
        CModelDefStore::AddClump(COutfitBuilder::kFirstPartModel + slot);
    CResourceStreamer::Init();
    COutfitBuilder::Init();

    // Every rule's model key in every slot, so that each record acts somewhere.
    const std::vector<uint32_t>& program = CClothesRules::Program();
    COutfit outfit;
    outfit.Clear();
    for (size_t i = 1, slot = 0; i < program.size() && slot < COutfit::kModelSlots; i += 3, ++slot)
        outfit.modelKeys[slot] = program[i];
    CClothesRules::Apply(outfit, true);
    outfit.Clear();
    outfit.fat = 700;
    CClothesRules::Apply(outfit, false);

    SgTexDictionary* dictionary = SgTexDictionaryCreate();
    outfit.Clear();
    outfit.fat = 700;
    if (SgClump* built = COutfitBuilder::BuildClump(base, dictionary, &outfit, nullptr, false))
        SgClumpDestroy(built);
    SgTexDictionaryDestroy(dictionary);
    delete COutfitBuilder::directory;
    COutfitBuilder::directory = nullptr;
    COutfitBuilder::archiveIndex = -1;
    fuzz::ResetWorld(fuzz::WORLD_MODELS);
    return 0;
}
