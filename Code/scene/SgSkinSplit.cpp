#include "Code/scene/SgSkinSplit.h"

#include <cstring>

#include "Code/scene/SgMemory.h"
#include "Code/scene/SgSkinInterim.h"
#include "Code/scene/SgStream.h"

namespace {

int64_t BlockSize(int32_t bones, int32_t meshes, int32_t runs)
{
    return static_cast<int64_t>(bones) + 2 * static_cast<int64_t>(meshes) + 2 * static_cast<int64_t>(runs);
}

} // namespace

void SgSkinSplitDataRelease(SgSkin* skin)
{
    if (skin->split.block)
        SgFree(skin->split.block);
    skin->split = SgSkinSplitData{};
}

SgStream* SgSkinSplitDataStreamWrite(SgStream* stream, const SgSkin* skin)
{
    const int32_t header[3] = {skin->split.boneLimit, skin->split.numMeshes, skin->split.numRuns};
    if (!SgStreamWriteInt32(stream, header, sizeof(header)))
        return nullptr;
    if (skin->split.numMeshes != 0 && skin->split.block) {
        const int64_t size = BlockSize(skin->numBones, skin->split.numMeshes, skin->split.numRuns);
        if (size > 0 && !SgStreamWrite(stream, skin->split.block, static_cast<uint32_t>(size)))
            return nullptr;
    }
    return stream;
}

SgStream* SgSkinSplitDataStreamRead(SgStream* stream, SgSkin* skin)
{
    int32_t header[3];
    if (!SgStreamReadInt32(stream, header, sizeof(header)))
        return nullptr;
    const int32_t meshes = header[1];
    const int32_t runs = header[2];
    if (meshes == 0)
        return stream;
    if (meshes < 0 || runs < 0 || skin->numBones < 0)
        return nullptr;
    const int64_t size = BlockSize(skin->numBones, meshes, runs);
    // The block must be in the stream: refuse counts that cannot fit before allocating.
    if (size > SgStreamBytesLeft(stream))
        return nullptr;
    SgSkinSplitDataRelease(skin);
    auto* block = static_cast<uint8_t*>(SgMalloc(static_cast<size_t>(size)));
    if (!block)
        return nullptr;
    memset(block, 0, static_cast<size_t>(size));
    skin->split.boneLimit = header[0];
    skin->split.numMeshes = meshes;
    skin->split.numRuns = runs;
    skin->split.block = block;
    skin->split.boneMap = block;
    skin->split.meshTable = block + skin->numBones;
    skin->split.runTable = skin->split.meshTable + 2 * static_cast<size_t>(meshes);
    if (SgStreamRead(stream, block, static_cast<uint32_t>(size)) != static_cast<uint32_t>(size)) {
        SgSkinSplitDataRelease(skin);
        return nullptr;
    }
    return stream;
}

int32_t SgSkinSplitDataStreamSize(const SgSkin* skin)
{
    if (skin->split.numMeshes == 0)
        return 12;
    return 12 + static_cast<int32_t>(BlockSize(skin->numBones, skin->split.numMeshes, skin->split.numRuns));
}
