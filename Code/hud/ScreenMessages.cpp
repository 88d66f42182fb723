/*
 * Keeps timed on-screen texts in queues, one for briefs and one per style of big message, plus a
 * list of past briefs. A record with null text is free, and only record 0 of a queue is on show
 * while those behind it wait. Process retires a head whose time is up and moves the next one
 * forward; BuildTexts fills in the tokens of the heads and passes the results to the HUD. Records
 * store the caller's text and string pointers, so those texts must outlive them.
 */
#include "Code/hud/ScreenMessages.h"

#include <cstdio>

#include "Code/Core/FrameClock.h"
#include "Code/frontend/SaveGame.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextTable.h"
#include "Code/script/ScriptEngine.h"

namespace {

int32_t Now() { return static_cast<int32_t>(CFrameClock::gameTimeMs); }

bool ValidStyle(int32_t style) { return style >= 0 && style < CScreenMessages::kStyles; }

void FreeRecord(CScreenMessage& record)
{
    record.text = nullptr;
    record.string = nullptr;
}

// Keeps at most 7 characters plus the terminator, so the target needs room for 8. A null key gives
// an empty one.
void CopyKey(char* to, const char* key)
{
    int32_t i = 0;
    for (; key && key[i] && i < 7; ++i)
        to[i] = key[i];
    to[i] = 0;
}

void SetRecord(CScreenMessage& record, const char* key, const uint16_t* text, int32_t duration, int32_t callerValue,
               const int32_t* numbers, const uint16_t* string, bool remember)
{
    // A null key leaves the stored key in place, which is why the queueing functions empty it
    // beforehand.
    if (key)
        CopyKey(record.key, key);
    record.text = text;
    record.callerValue = static_cast<uint16_t>(callerValue);
    record.duration = duration;
    record.startTime = Now();
    for (int32_t i = 0; i < 6; ++i)
        record.numbers[i] = numbers ? numbers[i] : -1;
    record.string = string;
    record.remember = remember ? 1 : 0;
}

void Remember(const CScreenMessage& record)
{
    const int32_t* n = record.numbers;
    CScreenMessages::RememberBrief(record.key, record.text, n[0], n[1], n[2], n[3], n[4], n[5], record.string);
}

bool SameText(const uint16_t* a, const uint16_t* b)
{
    if (!a || !b)
        return a == b;
    // Stops at the first difference or at the end of a; the comparison after it is true only when
    // both texts end together.
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// Frees record index of a queue and moves the later ones down; a new head becomes current now.
void RemoveAt(CScreenMessage* queue, int32_t count, int32_t index, bool rememberNewHead)
{
    for (int32_t i = index; i + 1 < count; ++i)
        queue[i] = queue[i + 1];
    // Emptying the last record after the shift keeps the used ones packed at the front, so the
    // first free record is also the end of the queue.
    FreeRecord(queue[count - 1]);
    if (index == 0) {
        // Time spent waiting does not count: a message queued at 1000 for 5000 ms and promoted at
        // 4000 runs until 9000.
        queue[0].startTime = Now();
        if (rememberNewHead && queue[0].text && queue[0].remember)
            Remember(queue[0]);
    }
}

void ClearRemembered()
{
    // RelinkRememberedBriefs finds the texts again by these keys, so they must survive while
    // restoringMissionText is set.
    const bool keepKeys = CSaveGame::restoringMissionText != 0;
    for (CRememberedBrief& entry : CScreenMessages::rememberedBriefs) {
        entry.text = nullptr;
        entry.string = nullptr;
        if (!keepKeys)
            entry.key[0] = 0;
    }
}

int32_t Length(const uint16_t* text)
{
    int32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

void HandOver(const CScreenMessage& record, uint16_t* buffer)
{
    const int32_t* n = record.numbers;
    // The numbers go in first because this call fills the buffer that InsertString then reads. A
    // ~1~ inside the inserted string is therefore left as it is.
    CScreenMessages::FillNumberTokens(record.text, n[0], n[1], n[2], n[3], n[4], n[5], buffer);
    CScreenMessages::InsertString(buffer, record.string);
}

} // namespace

void CScreenMessages::QueueBrief(const char* key, const uint16_t* text, int32_t duration, int32_t callerValue,
                                 bool remember)
{
    QueueBriefWithNumbers(key, text, duration, callerValue, -1, -1, -1, -1, -1, -1, remember);
}

// A full queue drops the new brief. Only one that lands at the head is remembered at once; a
// waiting one is remembered when RemoveAt promotes it.
void CScreenMessages::QueueBriefWithNumbers(const char* key, const uint16_t* text, int32_t duration,
                                            int32_t callerValue, int32_t n1, int32_t n2, int32_t n3, int32_t n4,
                                            int32_t n5, int32_t n6, bool remember)
{
    const int32_t numbers[6] = {n1, n2, n3, n4, n5, n6};
    for (int32_t i = 0; i < kBriefs; ++i) {
        if (briefs[i].text)
            continue;
        briefs[i].key[0] = 0;
        SetRecord(briefs[i], key, text, duration, callerValue, numbers, nullptr, remember);
        if (i == 0 && remember)
            Remember(briefs[0]);
        return;
    }
}

void CScreenMessages::AddMessageWithString(const char* key, const uint16_t* text, int32_t duration,
                                           int32_t callerValue, const uint16_t* string, bool remember)
{
    const int32_t numbers[6] = {-1, -1, -1, -1, -1, -1};
    for (int32_t i = 0; i < kBriefs; ++i) {
        if (briefs[i].text)
            continue;
        briefs[i].key[0] = 0;
        SetRecord(briefs[i], key, text, duration, callerValue, numbers, string, remember);
        if (i == 0 && remember)
            Remember(briefs[0]);
        return;
    }
}

// Overwrites the head only, so briefs waiting behind it stay and follow when this one ends.
void CScreenMessages::ShowBriefNow(const char* key, const uint16_t* text, int32_t duration, int32_t callerValue,
                                   bool remember)
{
    briefs[0].key[0] = 0;
    SetRecord(briefs[0], key, text, duration, callerValue, nullptr, nullptr, remember);
    if (remember)
        Remember(briefs[0]);
}

void CScreenMessages::ShowBriefNowWithNumbers(const uint16_t* text, int32_t duration, int32_t callerValue, int32_t n1,
                                              int32_t n2, int32_t n3, int32_t n4, int32_t n5, int32_t n6,
                                              bool remember)
{
    const int32_t numbers[6] = {n1, n2, n3, n4, n5, n6};
    SetRecord(briefs[0], nullptr, text, duration, callerValue, numbers, nullptr, remember);
    if (remember)
        Remember(briefs[0]);
}

void CScreenMessages::ShowBriefNowWithString(const uint16_t* text, int32_t duration, int32_t callerValue,
                                             const uint16_t* string, bool remember)
{
    SetRecord(briefs[0], nullptr, text, duration, callerValue, nullptr, string, remember);
    if (remember)
        Remember(briefs[0]);
}

void CScreenMessages::RemoveBrief(const uint16_t* text)
{
    for (int32_t i = 0; i < kBriefs;) {
        if (briefs[i].text && SameText(briefs[i].text, text)) {
            RemoveAt(briefs, kBriefs, i, true);
            // The later records have moved down, so the scan starts over; that way repeats of the
            // text go as well.
            i = 0;
        } else {
            ++i;
        }
    }
}

void CScreenMessages::ClearBriefs()
{
    for (CScreenMessage& record : briefs)
        FreeRecord(record);
}

// Replaces the message on show in this style and leaves those queued behind it.
void CScreenMessages::ShowBigMessage(const uint16_t* text, int32_t duration, int32_t style)
{
    if (!ValidStyle(style))
        return;
    CScreenMessage& record = bigMessages[style][0];
    record.key[0] = 0;
    SetRecord(record, nullptr, text, duration, 0, nullptr, nullptr, false);
}

void CScreenMessages::ShowBigMessageWithNumbers(const uint16_t* text, int32_t duration, int32_t style, int32_t n1,
                                                int32_t n2, int32_t n3, int32_t n4, int32_t n5, int32_t n6)
{
    if (!ValidStyle(style))
        return;
    const int32_t numbers[6] = {n1, n2, n3, n4, n5, n6};
    CScreenMessage& record = bigMessages[style][0];
    record.key[0] = 0;
    SetRecord(record, nullptr, text, duration, 0, numbers, nullptr, false);
}

void CScreenMessages::QueueBigMessage(const uint16_t* text, int32_t duration, int32_t style)
{
    if (!ValidStyle(style))
        return;
    for (CScreenMessage& record : bigMessages[style]) {
        if (record.text)
            continue;
        record.key[0] = 0;
        SetRecord(record, nullptr, text, duration, 0, nullptr, nullptr, false);
        return;
    }
}

void CScreenMessages::RemoveBigMessage(const uint16_t* text)
{
    for (int32_t style = 0; style < kStyles;) {
        bool removed = false;
        for (int32_t i = 0; i < kBigQueue; ++i) {
            if (bigMessages[style][i].text && SameText(bigMessages[style][i].text, text)) {
                RemoveAt(bigMessages[style], kBigQueue, i, false);
                removed = true;
                break;
            }
        }
        // Starting again after a removal means the loop ends only when a pass over the styles
        // finds no match.
        style = removed ? 0 : style + 1;
    }
}

void CScreenMessages::ClearBigMessageStyle(int32_t style)
{
    if (!ValidStyle(style))
        return;
    // Matching is by characters, so the same text goes from other styles too. The passed pointer
    // stays usable because freeing a record only nulls the record's own fields.
    if (bigMessages[style][0].text)
        RemoveBigMessage(bigMessages[style][0].text);
    CHudDisplay::bigMessages[style][0] = 0;
    CHudDisplay::bigMessageBusy[style] = 0.0f;
}

// The newest brief goes to entry 0 and older ones move down to the first empty entry, or the last
// one drops out when none is empty. A, B, empty plus C becomes C, A, B.
void CScreenMessages::RememberBrief(const char* key, const uint16_t* text, int32_t n1, int32_t n2, int32_t n3,
                                   int32_t n4, int32_t n5, int32_t n6, const uint16_t* string)
{
    const int32_t numbers[6] = {n1, n2, n3, n4, n5, n6};
    int32_t slot = kRemembered - 1;
    for (int32_t i = 0; i < kRemembered; ++i) {
        const CRememberedBrief& entry = rememberedBriefs[i];
        if (!entry.text) {
            slot = i;
            break;
        }
        // Texts and strings are compared by pointer, not by characters. A repeat is ignored and
        // keeps its old place.
        bool same = entry.text == text && entry.string == string;
        for (int32_t n = 0; same && n < 6; ++n)
            same = entry.numbers[n] == numbers[n];
        if (same)
            return;
    }
    for (int32_t i = slot; i > 0; --i)
        rememberedBriefs[i] = rememberedBriefs[i - 1];
    CRememberedBrief& entry = rememberedBriefs[0];
    CopyKey(entry.key, key);
    entry.text = text;
    for (int32_t n = 0; n < 6; ++n)
        entry.numbers[n] = numbers[n];
    entry.string = string;
}

void CScreenMessages::RelinkRememberedBriefs()
{
    for (CRememberedBrief& entry : rememberedBriefs) {
        if (!entry.key[0])
            continue;
        // Only the text can be found by key. The inserted string has no key of its own, so its old
        // pointer is dropped.
        entry.text = CTextTable::Lookup(entry.key);
        entry.string = nullptr;
    }
}

void CScreenMessages::ClearLine(int32_t line)
{
    if (CHelpWidget* help = CHelpWidget::InSlot())
        help->ClearRecord(line);
}

void CScreenMessages::Init()
{
    for (auto& slot : bigMessages)
        for (CScreenMessage& record : slot)
            FreeRecord(record);
    ClearBriefs();
    ClearRemembered();
    for (CRememberedBrief& entry : rememberedBriefs)
        for (int32_t& n : entry.numbers)
            n = -1;
}

void CScreenMessages::Process()
{
    const int32_t now = Now();
    // Only heads expire, at most one per queue in a call, and strictly after their time: start
    // 1000 with duration 500 lasts through 1500 and goes at 1501.
    for (auto& slot : bigMessages) {
        if (slot[0].text && slot[0].startTime + slot[0].duration < now)
            RemoveAt(slot, kBigQueue, 0, false);
    }
    if (briefs[0].text && briefs[0].startTime + briefs[0].duration < now)
        RemoveAt(briefs, kBriefs, 0, true);
}

void CScreenMessages::BuildTexts(int32_t pass)
{
    uint16_t buffer[kBufferChars];
    if (pass == 1) {
        for (int32_t style = 0; style < kStyles; ++style) {
            // An empty head still hands over a text, an empty one, because FillNumberTokens turns
            // null into an empty string.
            HandOver(bigMessages[style][0], buffer);
            CHudDisplay::SetBigMessage(buffer, style);
        }
        // The HUD's style 2 refuses new text once it has shown its text and never empties itself; its slot goes
        // once no message supplies it any more.
        if (!bigMessages[2][0].text && CHudDisplay::bigMessages[2][0] != 0)
            ClearBigMessageStyle(2);
    }
    if (pass == CScriptEngine::briefPass) {
        HandOver(briefs[0], buffer);
        CHudDisplay::SetMessage(buffer);
    }
}

void CScreenMessages::Clear(bool keep)
{
    for (int32_t style = 0; style < kStyles; ++style) {
        // With keep set, styles 1 and 4 stay whole, waiting records included.
        if (keep && (style == 1 || style == 4))
            continue;
        for (CScreenMessage& record : bigMessages[style])
            FreeRecord(record);
    }
    ClearBriefs();
}

void CScreenMessages::ClearAll(bool keep)
{
    Clear(keep);
    ClearRemembered();
    CHudDisplay::ClearMessages(keep);
}

// Each ~1~ takes the next number: "~1~ of ~1~" with 3 and 10 gives "3 of 10". After six tokens n6
// is repeated. Null text gives an empty output, which needs room for kBufferChars characters.
void CScreenMessages::FillNumberTokens(const uint16_t* text, int32_t n1, int32_t n2, int32_t n3, int32_t n4,
                                       int32_t n5, int32_t n6, uint16_t* output)
{
    const int32_t numbers[6] = {n1, n2, n3, n4, n5, n6};
    int32_t out = 0;
    int32_t next = 0;
    constexpr int32_t kLast = kBufferChars - 1;
    for (int32_t i = 0; text && text[i] && out < kLast;) {
        // The tests run left to right and stop at the terminator, so looking two characters ahead
        // cannot pass the end.
        if (text[i] == '~' && text[i + 1] == '1' && text[i + 2] == '~') {
            char digits[16];
            std::snprintf(digits, sizeof(digits), "%d", numbers[next]);
            for (int32_t d = 0; digits[d] && out < kLast; ++d)
                output[out++] = static_cast<uint16_t>(digits[d]);
            if (next < 5)
                ++next;
            i += 3;
        } else {
            output[out++] = text[i++];
        }
    }
    output[out] = 0;
}

void CScreenMessages::InsertString(uint16_t* buffer, const uint16_t* string)
{
    if (!string)
        return;
    const int32_t stringLength = Length(string);
    // One replacement fits within the sum of the lengths: "~a~ wins" with "Player" allows 8 + 6 =
    // 14 and needs 11. The cap below leaves room for the terminator.
    int32_t limit = Length(buffer) + stringLength;
    if (limit > kBufferChars - 1)
        limit = kBufferChars - 1;
    // A string longer than its token would overwrite characters not yet read, so the result is
    // built apart.
    uint16_t work[kBufferChars];
    int32_t out = 0;
    for (int32_t i = 0; buffer[i] && out < limit;) {
        if (buffer[i] == '~' && buffer[i + 1] == 'a' && buffer[i + 2] == '~') {
            for (int32_t s = 0; s < stringLength && out < limit; ++s)
                work[out++] = string[s];
            i += 3;
        } else {
            work[out++] = buffer[i++];
        }
    }
    work[out] = 0;
    // Writes the whole buffer, with zeros after the text, so the caller's buffer must hold
    // kBufferChars characters.
    for (int32_t i = 0; i < kBufferChars; ++i)
        buffer[i] = i <= out ? work[i] : 0;
}

// Looks at the heads only; messages still waiting in a queue do not count.
int32_t CScreenMessages::CountShownTexts()
{
    int32_t count = briefs[0].text != nullptr ? 1 : 0;
    for (int32_t style = 0; style < kStyles; ++style)
        if (bigMessages[style][0].text != nullptr)
            ++count;
    return count;
}
