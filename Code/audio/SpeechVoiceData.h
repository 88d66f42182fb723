#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The voice data that goes with the speech banks: the speech context table, the line ranges of every voice type,
// the shared pain and effort lines, the special voices by model name and the voice names of each type. The context
// numbers and repeat delays are fixed; the rows, ranges, special voices and names beyond the fixed ones are filled by
// whoever installs the voice data (empty tables give no lines).
struct SpeechContextRow {
    int16_t context;
    int16_t rows[5];       // row per voice type 0..4; -1 no lines
    int16_t repeatDelay;   // ms
    int16_t pad;
};

// A range of sounds inside a voice's bank; first < 0 is none.
struct SpeechLineRange {
    int16_t first = -1;
    int16_t last = -1;
};

struct SpecialVoiceEntry {
    std::string modelName;
    int16_t voiceIndex = -1;
    int16_t voiceType = -1;
    uint8_t female = 0;
};

class CSpeechVoiceData {
public:
    static constexpr int32_t kVoiceTypes = 5;
    static constexpr int32_t kVoiceCounts[kVoiceTypes] = {209, 46, 20, 52, 18};
    static constexpr int32_t kRowCounts[kVoiceTypes] = {104, 35, 112, 113, 121};
    static constexpr int32_t kBankBases[kVoiceTypes] = {429, 365, 690, 638, 411};
    static constexpr int32_t kPainBanks[3] = {144, 145, 146};
    static constexpr int32_t kSpecialVoices = 45;
    static constexpr int32_t kContextRows = 360;   // 359 rows and the closing -1 row

    // The context table with its fixed contexts and delays, every row -1; empty line tables.
    CSpeechVoiceData();

    // The context's row, or null when the table has none.
    const SpeechContextRow* FindContext(int32_t context) const;
    // The range at (row, voice) of a voice type 0..4; none outside the table.
    SpeechLineRange Line(int32_t type, int32_t row, int32_t voice) const;
    // The pain and effort range at (row, variant 0 player, 1 female, 2 other).
    SpeechLineRange PainLine(int32_t row, int32_t variant) const;

    // Writes a range; grows a type's rows up to its row count (type 0 keeps two bytes, 255 = none).
    void SetLine(int32_t type, int32_t row, int32_t voice, int16_t first, int16_t last);
    void SetPainLine(int32_t row, int32_t variant, int16_t first, int16_t last);

    std::array<SpeechContextRow, kContextRows> contexts{};
    // Type 0: rows x 209 x {first, last} bytes; types 1..4: rows x voices x {first, last}.
    std::vector<std::array<uint8_t, 2>> generalLines;
    std::vector<SpeechLineRange> typedLines[kVoiceTypes];
    std::vector<std::array<SpeechLineRange, 3>> painLines;
    std::vector<SpecialVoiceEntry> specialVoices;
    // Voice names per type 0..4, index order.
    std::vector<std::string> voiceNames[kVoiceTypes];

    // The data in use.
    static CSpeechVoiceData& Get();
    // Puts the fixed data back (the tests install their own).
    static void Reset();

    // The repeat delay of a context as fixed by the speech context table.
    static int16_t RepeatDelayFor(int32_t context);
};
