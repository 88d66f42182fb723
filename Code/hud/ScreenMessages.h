#pragma once
#include <cstdint>

// One timed on-screen text: a brief or a big message. The text points into the text table; null marks a free record.
struct CScreenMessage {
    char key[8];
    const uint16_t* text;
    uint16_t callerValue;
    int32_t duration;    // ms
    int32_t startTime;   // game ms when the record became current
    int32_t numbers[6];  // for the "~1~" placeholders, -1 when unused
    const uint16_t* string;  // for the ~a~ placeholder, or null
    uint8_t remember;
};

struct CRememberedBrief {
    char key[8];
    const uint16_t* text;
    int32_t numbers[6];
    const uint16_t* string;
};

// The briefs (shown one after another), the big messages (eight style slots with a short queue each) and the last
// twenty briefs. Records only point into the text table, which clears them all before it frees any text.
class CScreenMessages {
public:
    static constexpr int32_t kStyles = 8;
    static constexpr int32_t kBigQueue = 4;
    static constexpr int32_t kBriefs = 8;
    static constexpr int32_t kRemembered = 20;
    static constexpr int32_t kBufferChars = 400;

    inline static CScreenMessage bigMessages[kStyles][kBigQueue] = {};
    inline static CScreenMessage briefs[kBriefs] = {};
    inline static CRememberedBrief rememberedBriefs[kRemembered] = {};

    // Briefs.
    static void QueueBrief(const char* key, const uint16_t* text, int32_t duration, int32_t callerValue,
                           bool remember);
    static void QueueBriefWithNumbers(const char* key, const uint16_t* text, int32_t duration, int32_t callerValue,
                                      int32_t n1, int32_t n2, int32_t n3, int32_t n4, int32_t n5, int32_t n6,
                                      bool remember);
    static void ShowBriefNow(const char* key, const uint16_t* text, int32_t duration, int32_t callerValue,
                             bool remember);
    static void ShowBriefNowWithNumbers(const uint16_t* text, int32_t duration, int32_t callerValue, int32_t n1,
                                        int32_t n2, int32_t n3, int32_t n4, int32_t n5, int32_t n6, bool remember);
    static void ShowBriefNowWithString(const uint16_t* text, int32_t duration, int32_t callerValue,
                                       const uint16_t* string, bool remember);
    // Queues a brief with a string for the ~a~ placeholder, numbers -1.
    static void AddMessageWithString(const char* key, const uint16_t* text, int32_t duration, int32_t callerValue,
                                     const uint16_t* string, bool remember);
    static void RemoveBrief(const uint16_t* text);
    static void ClearBriefs();

    // Big messages; a style outside 0..7 is ignored.
    static void ShowBigMessage(const uint16_t* text, int32_t duration, int32_t style);
    static void ShowBigMessageWithNumbers(const uint16_t* text, int32_t duration, int32_t style, int32_t n1,
                                          int32_t n2, int32_t n3, int32_t n4, int32_t n5, int32_t n6);
    static void QueueBigMessage(const uint16_t* text, int32_t duration, int32_t style);
    static void RemoveBigMessage(const uint16_t* text);
    static void ClearBigMessageStyle(int32_t style);

    // Remembered briefs, most recent first.
    static void RememberBrief(const char* key, const uint16_t* text, int32_t n1, int32_t n2, int32_t n3, int32_t n4,
                              int32_t n5, int32_t n6, const uint16_t* string);
    static void RelinkRememberedBriefs();

    static void Init();
    // Expires messages by the frame clock's game time; once per game frame.
    static void Process();
    // Fills placeholders and hands the current texts to the HUD: pass 1 in the 2D pass, 0 after the fades.
    static void BuildTexts(int32_t pass);
    // Frees the brief queue and the big-message slots, all but slots 1 and 4 when keep is set.
    static void Clear(bool keep);
    static void ClearAll(bool keep);

    // The help-text lines are the help box's ten records: clearing line 0 ends the one on show with its closing
    // fade, clearing a queued one takes it out of the queue. Nothing without a help box.
    static constexpr int32_t kHelpLines = 10;
    static void ClearLine(int32_t line);

    // Copies text into output (kBufferChars characters), replacing each "~1~" by the next number in decimal; the
    // seventh and later take number 6. A null text gives an empty output; a longer result is cut at 399 characters.
    static void FillNumberTokens(const uint16_t* text, int32_t n1, int32_t n2, int32_t n3, int32_t n4, int32_t n5,
                                 int32_t n6, uint16_t* output);
    // Replaces ~a~ in a kBufferChars-character buffer by string and zero-fills the rest; null leaves it unchanged.
    static void InsertString(uint16_t* buffer, const uint16_t* string);
    // The number of texts on show: the current brief and the current big message of each style.
    static int32_t CountShownTexts();
};
