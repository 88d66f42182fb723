#include "Code/scene/SgSkinSplit.h"

#include <cstring>

#include "Code/scene/SgMemory.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgStream.h"

namespace {

int64_t BlockSize(int32_t bones, int32_t meshes, int32_t runs)
{
    return static_cast<int64_t>(bones) + 2 * static_cast<int64_t>(meshes) + 2 * static_cast<int64_t>(runs);
}

} // namespace

void SgSkinSplitDataRelease(SgSkin* skin)
{
    if (skin->splitBlock)
        SgFree(skin->splitBlock);
    skin->boneLimit = 0;
    skin->numMeshes = 0;
    skin->numRuns = 0;
    skin->splitBlock = nullptr;
    skin->meshTable = nullptr;
    skin->runTable = nullptr;
}

SgStream* SgSkinSplitDataStreamWrite(SgStream* stream, const SgSkin* skin)
{
    const int32_t header[3] = {static_cast<int32_t>(skin->boneLimit), skin->numMeshes, skin->numRuns};
    if (!SgStreamWriteInt32(stream, header, sizeof(header)))
        return nullptr;
    if (skin->numMeshes != 0 && skin->splitBlock) {
        const int64_t size = BlockSize(static_cast<int32_t>(skin->numBones), skin->numMeshes, skin->numRuns);
        if (size > 0 && !SgStreamWrite(stream, skin->splitBlock, static_cast<uint32_t>(size)))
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
    if (meshes <= 0)
        return stream;
    if (runs < 0 || skin->numBones > static_cast<uint32_t>(kSgSkinMaxBones))
        return nullptr;
    const int64_t size = BlockSize(static_cast<int32_t>(skin->numBones), meshes, runs);
    // The block must be in the stream: refuse counts that cannot fit before allocating.
    if (size > SgStreamBytesLeft(stream))
        return nullptr;
    SgSkinSplitDataRelease(skin);
    auto* block = static_cast<uint8_t*>(SgMalloc(static_cast<size_t>(size)));
    if (!block)
        return nullptr;
    memset(block, 0, static_cast<size_t>(size));
    skin->boneLimit = static_cast<uint32_t>(header[0]);
    skin->numMeshes = meshes;
    skin->numRuns = runs;
    skin->splitBlock = block;
    skin->meshTable = block + skin->numBones;
    skin->runTable = skin->meshTable + 2 * static_cast<size_t>(meshes);
    if (SgStreamRead(stream, block, static_cast<uint32_t>(size)) != static_cast<uint32_t>(size)) {
        SgSkinSplitDataRelease(skin);
        return nullptr;
    }
    return stream;
}

int32_t SgSkinSplitDataStreamSize(const SgSkin* skin)
{
    if (skin->numMeshes == 0)
        return 12;
    return 12 + static_cast<int32_t>(BlockSize(static_cast<int32_t>(skin->numBones), skin->numMeshes, skin->numRuns));
}
