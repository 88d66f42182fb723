// Animation files (packed "ANP2"/"ANP3" and tagged), read into a block as the streamer reads an animation block
// (with compression on and off), then every clip played on a clump whose bones carry the seeds' bone names: through
// the blend associations (float keys) and, for 16-bit clips, straight from the 16-bit keys as cutscenes play them.
#include <cstdint>

#include "Code/render/GamePlugins.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgStream.h"
#include "fuzz/FuzzSupport.h"

namespace {

SgClump* BonesClump()
{
    SgClump* clump = SgClumpCreate();
    SgFrame* root = SgFrameCreate();
    SgClumpSetFrame(clump, root);
    SetFrameNodeName(root, "root");
    SgFrame* parent = root;
    for (const char* name : {"spine", "head", "foot"}) {
        SgFrame* frame = SgFrameCreate();
        SetFrameNodeName(frame, name);
        SgFrameAddChild(parent, frame);
        parent = frame;
    }
    return AnimClumpInitialise(clump) ? clump : (SgClumpDestroy(clump), nullptr);
}

void Play(CAnimClip* clip, bool direct)
{
    SgClump* clump = BonesClump();
    if (!clump)
        return;
    if (direct) {
        clip->directCompressed = 1;
        clip->Prepare();
        for (int32_t s = 0; s < clip->numSequences; s++) {
            CAnimChannel channel;
            channel.sequence = &clip->sequences[s];
            channel.SeekCompressed();
            for (int i = 0; i < 8 && channel.NextKeyCompressed(true); i++)
                channel.GetFactorCompressed();
        }
        clip->directCompressed = 0;
    } else if (CAnimBlendAssociation* a = AnimClumpAddClip(clump, clip, ANIM_ASSOC_PLAYING | ANIM_ASSOC_LOOPING)) {
        a->SetCurrentTime(0.1f);
        for (int i = 0; i < 6; i++)
            AnimClumpUpdate(clump, true, 0.3f);
    }
    AnimClumpDestroyAssociations(clump);
    SgClumpDestroy(clump);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::SceneStarted(false))
        return 0;
    CAnimLibrary::StaticInit();
    CAnimLibrary::Initialise();
    std::vector<uint8_t> bytes(data, data + size);
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    if (SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg)) {
        CAnimLibrary::ReadAnimFile(stream, size % 2 == 0, nullptr);
        SgStreamClose(stream, nullptr);
    }
    for (int32_t i = 0; i < CAnimLibrary::NextFreeClip() && i < 16; i++) {
        CAnimClip* clip = CAnimLibrary::GetClip(i);
        if (!clip || !clip->sequences)
            continue;
        if (clip->compressed)
            Play(clip, true);
        Play(clip, false);
    }
    CAnimLibrary::Shutdown();
    CAnimLibrary::StaticInit();
    return 0;
}
