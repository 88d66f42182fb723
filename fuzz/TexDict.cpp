// Texture dictionaries (the TXD chunk of a scene stream) with their native texture records, read through the GL
// device with the render queue running, as a level file's TEXDICTION line or a streamed dictionary reads them.
#include <cstdint>
#include <vector>

#include "Code/render/SceneUtils.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::SceneStarted(true))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    if (SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg)) {
        if (SgStreamFindChunk(stream, SG_CHUNK_TEX_DICTIONARY, nullptr, nullptr))
            if (SgTexDictionary* dictionary = ReadTextureDictionary(stream))
                SgTexDictionaryDestroy(dictionary);
        SgStreamClose(stream, nullptr);
    }
    fuzz::FinishRenderQueue();
    return 0;
}
