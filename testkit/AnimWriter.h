#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "testkit/ChunkWriter.h"

namespace testkit {

constexpr uint32_t kChunkAnimation = 27;
constexpr uint32_t kChunkUVAnimDictionary = 0x2B;

// One keyframe of the standard scheme: time, rotation x y z w, translation, index of the previous keyframe of the node.
struct StdKeyFrameRecord {
    float time;
    std::array<float, 4> q;
    std::array<float, 3> t;
    int32_t prev;
};

// One keyframe of either UV scheme: time, the six values, index of the previous keyframe of the node.
struct UVKeyFrameRecord {
    float time;
    std::array<float, 6> values;
    int32_t prev;
};

// Keyframe data of the standard scheme (36 bytes each; the previous keyframe as a byte offset).
std::vector<uint8_t> StdKeyFrameData(const std::vector<StdKeyFrameRecord>& frames);
// Keyframe data of the UV schemes: reserved word, 32-byte name, node map, 32-byte keyframes.
std::vector<uint8_t> UVKeyFrameData(std::string_view name, const std::array<int32_t, 8>& nodeMap,
                                    const std::vector<UVKeyFrameRecord>& frames);

// An animation chunk (type 27) around keyframe data.
void AnimationChunk(ChunkWriter& w, int32_t typeId, int32_t numFrames, int32_t flags, float duration,
                    const std::vector<uint8_t>& keyFrameData, int32_t version = 0x100);
// Just the payload (for readers that are handed the stream after the chunk header).
std::vector<uint8_t> AnimationPayload(int32_t typeId, int32_t numFrames, int32_t flags, float duration,
                                      const std::vector<uint8_t>& keyFrameData, int32_t version = 0x100);

// A whole UV animation chunk.
std::vector<uint8_t> UVAnimationChunk(std::string_view name, int32_t typeId, const std::array<int32_t, 8>& nodeMap,
                                      const std::vector<UVKeyFrameRecord>& frames, float duration);
// A UV animation dictionary chunk (0x2B): the struct with the count, then the given entry chunks.
std::vector<uint8_t> UVAnimDictionaryChunk(const std::vector<std::vector<uint8_t>>& entries);

// A material's extension chunk (type 3) holding the UV animation data (plug-in 0x135): a struct with the slot mask
// and one 32-byte name per set bit. Bits set without a name are written with an empty name.
std::vector<uint8_t> UVAnimMaterialExtension(uint32_t mask, const std::vector<std::string_view>& names);

// Keys of a clip sequence in one of the four layouts. Compressed keys are quantised as the format says: rotation
// x 4096 and translation x 1024 truncated, time x 60 + 0.5 truncated.
struct ClipKeyRecord {
    std::array<float, 4> q;
    float time;
    std::array<float, 3> t;
};
std::vector<uint8_t> ClipKeyData(const std::vector<ClipKeyRecord>& keys, bool translation, bool compressed);

// Animation files. A packed sequence carries its key type (1..4, or any other value) and raw key bytes; a tagged
// sequence its key tag ("KRTS", "KRT0", "KR00" or another) and float keys, quaternions written as given.
struct AnimFileSequence {
    std::string_view bone;
    int32_t keyType = 1;            // packed forms
    std::string_view keyTag = "KR00";   // tagged form
    int32_t boneId = -1;            // tagged: written (44-byte section) unless -1
    int32_t numKeys = -1;           // -1: the real key count
    std::vector<ClipKeyRecord> keys;
    std::vector<uint8_t> rawKeys;   // packed: written as they are
};
struct AnimFileClip {
    std::string_view name;
    std::vector<AnimFileSequence> sequences;
    int32_t dataSize = -1;   // "ANP3": -1 for the real size of the raw keys
    int32_t flags = 0;       // "ANP3"
};
// "ANP2" (anp3 false) or "ANP3".
std::vector<uint8_t> PackedAnimFile(bool anp3, std::string_view block, const std::vector<AnimFileClip>& clips,
                                    int32_t count = -1);
// The tagged form.
std::vector<uint8_t> TaggedAnimFile(std::string_view block, const std::vector<AnimFileClip>& clips, int32_t count = -1);

} // namespace testkit
