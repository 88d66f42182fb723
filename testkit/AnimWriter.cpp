/*
 * Serialises animation data into byte vectors, in two families: keyframes wrapped in nested
 * chunks, and whole clip files in a packed or a tagged form. The results of the smaller functions
 * feed the larger ones: keyframe data goes into a payload, the payload into a chunk, and finished
 * chunks into a dictionary. Several counts and sizes can be overridden by the caller, and then
 * they need not agree with the bytes that follow.
 */
#include "testkit/AnimWriter.h"

#include <algorithm>

#include "testkit/ByteWriter.h"

namespace testkit {

namespace {

// A fixed-point key value, saturated at the 16-bit range (a quaternion part of 1 times 4096 fits; 8 would not).
int16_t Fixed16(float v) { return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f)); }

} // namespace

std::vector<uint8_t> StdKeyFrameData(const std::vector<StdKeyFrameRecord>& frames)
{
    ByteWriter w;
    for (const StdKeyFrameRecord& f : frames) {
        w.F32(f.time);
        for (float v : f.q)
            w.F32(v);
        for (float v : f.t)
            w.F32(v);
        // The index becomes a byte offset, a keyframe being 4 + 16 + 12 + 4 = 36 bytes: index 2 is
        // written as 72, and -1 as -36.
        w.I32(f.prev * 36);
    }
    return w.Take();
}

std::vector<uint8_t> UVKeyFrameData(std::string_view name, const std::array<int32_t, 8>& nodeMap,
                                    const std::vector<UVKeyFrameRecord>& frames)
{
    ByteWriter w;
    w.I32(0).FixedString(name, 32);
    for (int32_t m : nodeMap)
        w.I32(m);
    for (const UVKeyFrameRecord& f : frames) {
        w.F32(f.time);
        for (float v : f.values)
            w.F32(v);
        // Stays an index here, unlike in the standard scheme.
        w.I32(f.prev);
    }
    return w.Take();
}

std::vector<uint8_t> AnimationPayload(int32_t typeId, int32_t numFrames, int32_t flags, float duration,
                                      const std::vector<uint8_t>& keyFrameData, int32_t version)
{
    ByteWriter w;
    w.I32(version).I32(typeId).I32(numFrames).I32(flags).F32(duration).Bytes(keyFrameData);
    return w.Take();
}

void AnimationChunk(ChunkWriter& w, int32_t typeId, int32_t numFrames, int32_t flags, float duration,
                    const std::vector<uint8_t>& keyFrameData, int32_t version)
{
    w.Chunk(kChunkAnimation, AnimationPayload(typeId, numFrames, flags, duration, keyFrameData, version));
}

std::vector<uint8_t> UVAnimationChunk(std::string_view name, int32_t typeId, const std::array<int32_t, 8>& nodeMap,
                                      const std::vector<UVKeyFrameRecord>& frames, float duration)
{
    ChunkWriter w;
    AnimationChunk(w, typeId, static_cast<int32_t>(frames.size()), 0, duration, UVKeyFrameData(name, nodeMap, frames));
    return w.Take();
}

std::vector<uint8_t> UVAnimDictionaryChunk(const std::vector<std::vector<uint8_t>>& entries)
{
    ChunkWriter w;
    // The struct is closed before the entries are added, so they follow it as its siblings inside
    // the dictionary.
    w.Begin(kChunkUVAnimDictionary).Begin(kChunkStruct).I32(static_cast<int32_t>(entries.size())).End();
    for (const auto& e : entries)
        w.Bytes(e);
    w.End();
    return w.Take();
}

std::vector<uint8_t> UVAnimMaterialExtension(uint32_t mask, const std::vector<std::string_view>& names)
{
    ChunkWriter w;
    // Three chunks stay open while the names are written, and the three End calls after the loop
    // close them.
    w.Begin(kChunkExtension).Begin(0x135).Begin(kChunkStruct).U32(mask);
    size_t next = 0;
    for (int bit = 0; bit < 32; bit++) {
        if (!(mask & (1u << bit)))
            continue;
        ByteWriter name;
        // Names are taken by the order of the set bits, not by bit number: with mask 0x5, names[0]
        // serves bit 0 and names[1] serves bit 2.
        name.FixedString(next < names.size() ? names[next] : std::string_view(), 32);
        next++;
        w.Bytes(name.Data());
    }
    w.End().End().End();
    return w.Take();
}

std::vector<uint8_t> ClipKeyData(const std::vector<ClipKeyRecord>& keys, bool translation, bool compressed)
{
    ByteWriter w;
    for (const ClipKeyRecord& k : keys) {
        if (compressed) {
            for (float v : k.q)
                w.I16(Fixed16(v * 4096.0f));
            // Time is in sixtieths of a second; the half makes the truncation round to nearest for
            // times from zero up. 0.33 s gives 19.8 + 0.5, stored as 20.
            w.I16(Fixed16(k.time * 60.0f + 0.5f));
            if (translation)
                for (float v : k.t)
                    w.I16(Fixed16(v * 1024.0f));
        } else {
            for (float v : k.q)
                w.F32(v);
            w.F32(k.time);
            if (translation)
                for (float v : k.t)
                    w.F32(v);
        }
    }
    return w.Take();
}

std::vector<uint8_t> PackedAnimFile(bool anp3, std::string_view block, const std::vector<AnimFileClip>& clips,
                                    int32_t count)
{
    ByteWriter w;
    w.Chars(anp3 ? "ANP3" : "ANP2").U32(0).FixedString(block, 24);
    // Only a negative count means the real number of clips; 0 is written as 0 even when clips
    // follow.
    w.I32(count >= 0 ? count : static_cast<int32_t>(clips.size()));
    for (const AnimFileClip& clip : clips) {
        w.FixedString(clip.name, 24).I32(static_cast<int32_t>(clip.sequences.size()));
        if (anp3) {
            int32_t size = 0;
            for (const AnimFileSequence& s : clip.sequences)
                size += static_cast<int32_t>(s.rawKeys.size());
            // The real size sums the raw key bytes alone, without the sequence headers.
            w.I32(clip.dataSize >= 0 ? clip.dataSize : size).I32(clip.flags);
        }
        for (const AnimFileSequence& s : clip.sequences) {
            // Types 2 and 4 carry translation, 3 and 4 are compressed. That gives key sizes of 20,
            // 32, 10 and 16 bytes for types 1 to 4, so 64 raw bytes of type 4 count as 4 keys.
            // Another type has no known key size and counts as 0, though its raw bytes are still
            // written.
            const bool translation = s.keyType == 2 || s.keyType == 4;
            const bool compressed = s.keyType == 3 || s.keyType == 4;
            const int32_t realCount = s.keyType >= 1 && s.keyType <= 4
                ? static_cast<int32_t>(s.rawKeys.size() / (compressed ? (translation ? 16 : 10) : (translation ? 32 : 20)))
                : 0;
            w.FixedString(s.bone, 24).I32(s.keyType).I32(s.numKeys != -1 ? s.numKeys : realCount).I32(s.boneId);
            w.Bytes(s.rawKeys);
        }
    }
    return w.Take();
}

namespace {

void Section(ByteWriter& w, std::string_view tag, const std::vector<uint8_t>& content)
{
    // The size field leaves out the padding: 5 bytes of content store 5, and the next tag starts 8
    // bytes after the content began.
    w.Chars(tag).I32(static_cast<int32_t>(content.size())).Bytes(content).Align(4);
}

} // namespace

std::vector<uint8_t> TaggedAnimFile(std::string_view block, const std::vector<AnimFileClip>& clips, int32_t count)
{
    ByteWriter w;
    w.Chars("ANPK").U32(0);
    ByteWriter info;
    info.I32(count >= 0 ? count : static_cast<int32_t>(clips.size())).CString(block);
    Section(w, "INFO", info.Take());
    for (const AnimFileClip& clip : clips) {
        ByteWriter name;
        name.CString(clip.name);
        Section(w, "NAME", name.Take());
        w.Chars("DGAN").U32(0);
        ByteWriter seqInfo;
        seqInfo.I32(static_cast<int32_t>(clip.sequences.size())).I32(0);
        Section(w, "INFO", seqInfo.Take());
        for (const AnimFileSequence& s : clip.sequences) {
            w.Chars("CPAN").U32(0);
            ByteWriter anim;
            anim.FixedString(s.bone, 28).I32(s.numKeys != -1 ? s.numKeys : static_cast<int32_t>(s.keys.size()));
            // The section is 28 + 4 + 4 + 4 = 40 bytes so far; a bone id makes it 44.
            anim.I32(0).I32(0);
            if (s.boneId != -1)
                anim.I32(s.boneId);
            Section(w, "ANIM", anim.Take());
            // A sequence without keys gets no key section, unless it claims a positive count: then
            // an empty section follows.
            if (s.keys.empty() && s.numKeys <= 0)
                continue;
            ByteWriter k;
            for (const ClipKeyRecord& key : s.keys) {
                for (float v : key.q)
                    k.F32(v);
                // Key size depends on the tag: "KR00" holds rotation and time, 20 bytes; "KRTS"
                // adds translation and a scale of 1, 44 bytes; "KRT0" and unknown tags have
                // translation but no scale, 32 bytes.
                if (s.keyTag != "KR00")
                    for (float v : key.t)
                        k.F32(v);
                if (s.keyTag == "KRTS")
                    k.F32(1.0f).F32(1.0f).F32(1.0f);
                k.F32(key.time);
            }
            Section(w, s.keyTag, k.Take());
        }
    }
    return w.Take();
}

} // namespace testkit
