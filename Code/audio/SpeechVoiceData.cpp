/*
 * Holds one shared set of speech tables that lead from a context number and a voice to a range of
 * sounds. The constructor lays down the fixed contexts with their repeat delays and some voice
 * names; the line ranges come later through the setters. A reader finds a context's row, takes the
 * row number stored there for the voice type and passes it to Line, where a row of -1 yields an
 * empty range.
 */
#include "Code/audio/SpeechVoiceData.h"

namespace {

bool SpeechIn(int32_t c, int32_t lo, int32_t hi) { return c >= lo && c <= hi; }

CSpeechVoiceData& SpeechDataInUse()
{
    // Built on the first call and a single object from then on; Reset assigns into it, so a
    // reference from Get stays valid while pointers into its vectors do not.
    static CSpeechVoiceData data;
    return data;
}

// The position in this list is the voice index of type 2, so its 20 entries match kVoiceCounts[2]
// and their order matters.
const char* const kPlayerVoices[20] = {
    "VOICE_PLY_AG", "VOICE_PLY_AG2", "VOICE_PLY_AR", "VOICE_PLY_AR2", "VOICE_PLY_CD", "VOICE_PLY_CD2", "VOICE_PLY_CF",
    "VOICE_PLY_CF2", "VOICE_PLY_CG", "VOICE_PLY_CG2", "VOICE_PLY_CR", "VOICE_PLY_CR2", "VOICE_PLY_PG", "VOICE_PLY_PG2",
    "VOICE_PLY_PR", "VOICE_PLY_PR2", "VOICE_PLY_WG", "VOICE_PLY_WG2", "VOICE_PLY_WR", "VOICE_PLY_WR2"};

} // namespace

int16_t CSpeechVoiceData::RepeatDelayFor(int32_t c)
{
    if (c == 346)
        return 100;
    if (c == 118 || SpeechIn(c, 120, 124) || c == 127 || c == 351 || c == 352)
        return 1000;
    if (c == 125 || c == 126)
        return 1500;
    if (SpeechIn(c, 322, 324) || c == 333 || SpeechIn(c, 342, 345) || c == 348 || c == 357)
        return 2000;
    if (c == 116 || c == 117)
        return 2500;
    if (c == 128 || c == 166 || SpeechIn(c, 208, 219) || c == 321 || c == 326 || c == 328 || c == 340 || c == 349 ||
        SpeechIn(c, 353, 355) || c == 358)
        return 3000;
    if (c == 227)
        return 3500;
    if (c == 334 || c == 335 || c == 338)
        return 4000;
    if (c == 16 || c == 337)
        return 5000;
    if (c == 347)
        return 8000;
    if (SpeechIn(c, 173, 175) || c == 356)
        return 10000;
    if (c == 38 || c == 45 || c == 90 || c == 329)
        return 15000;
    if (c == 21 || c == 42 || c == 81 || c == 103 || c == 176)
        return 20000;
    if (c == 336)
        return 30000;
    return 7000;
}

CSpeechVoiceData::CSpeechVoiceData()
{
    size_t n = 0;
    for (int16_t c = 0; c <= 360; ++c) {
        // The 361 numbers less these two leave 359 rows, so n ends at 359, the last slot of the
        // array, which takes the closing row.
        if (c == 339 || c == 359)
            continue;
        contexts[n++] = {c, {-1, -1, -1, -1, -1}, RepeatDelayFor(c), 0};
    }
    contexts[n] = {-1, {-1, -1, -1, -1, -1}, 0, 0};
    voiceNames[0].push_back("VOICE_GEN_BBDYG1");
    for (const char* name : kPlayerVoices)
        voiceNames[2].push_back(name);
}

CSpeechVoiceData& CSpeechVoiceData::Get() { return SpeechDataInUse(); }

void CSpeechVoiceData::Reset() { SpeechDataInUse() = CSpeechVoiceData(); }

const SpeechContextRow* CSpeechVoiceData::FindContext(int32_t context) const
{
    for (const SpeechContextRow& row : contexts) {
        // The closing row ends the search, so asking for context -1 gives null and not that row.
        if (row.context == -1)
            return nullptr;
        if (row.context == context)
            return &row;
    }
    return nullptr;
}

SpeechLineRange CSpeechVoiceData::Line(int32_t type, int32_t row, int32_t voice) const
{
    if (type < 0 || type >= kVoiceTypes || row < 0 || voice < 0 || voice >= kVoiceCounts[type])
        return {};
    // Rows lie end to end: type 2 has 20 voices, so row 3, voice 5 is entry 3 * 20 + 5 = 65. The
    // voice test above matters because voice 20 of row 3 would otherwise read voice 0 of row 4.
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(kVoiceCounts[type]) + static_cast<size_t>(voice);
    if (type == 0) {
        if (at >= generalLines.size() || generalLines[at][0] == 255)
            return {};
        return {generalLines[at][0], generalLines[at][1]};
    }
    if (at >= typedLines[type].size() || typedLines[type][at].first < 0)
        return {};
    return typedLines[type][at];
}

SpeechLineRange CSpeechVoiceData::PainLine(int32_t row, int32_t variant) const
{
    if (row < 0 || variant < 0 || variant > 2 || static_cast<size_t>(row) >= painLines.size())
        return {};
    const SpeechLineRange r = painLines[static_cast<size_t>(row)][static_cast<size_t>(variant)];
    return r.first < 0 ? SpeechLineRange{} : r;
}

void CSpeechVoiceData::SetLine(int32_t type, int32_t row, int32_t voice, int16_t first, int16_t last)
{
    if (type < 0 || type >= kVoiceTypes || row < 0 || row >= kRowCounts[type] || voice < 0 ||
        voice >= kVoiceCounts[type])
        return;
    const size_t size = static_cast<size_t>(row + 1) * static_cast<size_t>(kVoiceCounts[type]);
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(kVoiceCounts[type]) + static_cast<size_t>(voice);
    if (type == 0) {
        // The table grows just to the row being written. Gaps are filled with 255 so that they
        // read as none; typed ranges get the same from their -1 defaults.
        if (generalLines.size() < size)
            generalLines.resize(size, {255, 255});
        generalLines[at] = {static_cast<uint8_t>(first < 0 ? 255 : first), static_cast<uint8_t>(last)};
        return;
    }
    if (typedLines[type].size() < size)
        typedLines[type].resize(size);
    typedLines[type][at] = {first, last};
}

void CSpeechVoiceData::SetPainLine(int32_t row, int32_t variant, int16_t first, int16_t last)
{
    if (row < 0 || variant < 0 || variant > 2)
        return;
    if (painLines.size() <= static_cast<size_t>(row))
        painLines.resize(static_cast<size_t>(row) + 1);
    painLines[static_cast<size_t>(row)][static_cast<size_t>(variant)] = {first, last};
}
