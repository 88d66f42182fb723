/*
 * Collects the cases of a multi-way jump from one or more script commands and finds the label by
 * binary search. Open clears the state and sets how many values are due; Collect takes pairs until
 * none are due, then asks Choose and resets. The state is static, so only one switch can be in
 * progress at a time.
 */
#include "Code/script/ScriptSwitch.h"

#include "Code/script/ScriptEngine.h"

void CScriptEngine::ResetSwitchState() { CScriptSwitch::Reset(); }

void CScriptSwitch::Reset()
{
    value = 0;
    valuesToCollect = 0;
    hasDefault = 0;
    defaultLabel = 0;
    caseCount = 0;
}

bool CScriptSwitch::Open(int32_t switchValue, int32_t count, int32_t withDefault, int32_t defaultAt)
{
    Reset();
    if (count < 1 || count > kMaxCases)
        return false;
    value = switchValue;
    valuesToCollect = static_cast<uint16_t>(2 * count);
    hasDefault = static_cast<uint8_t>(withDefault);
    defaultLabel = defaultAt;
    return true;
}

bool CScriptSwitch::Collect(const int32_t* pairs, int32_t pairCount, int32_t* label)
{
    // Ten cases make 20 values due. A command with 7 pairs leaves 6; the next one with 7 is the
    // last, and only its first 3 pairs are taken.
    const bool last = valuesToCollect <= 2 * pairCount;
    const int32_t take = last ? valuesToCollect / 2 : pairCount;
    for (int32_t i = 0; i < take && caseCount < kMaxCases; ++i)
        cases[caseCount++] = Case{pairs[2 * i], pairs[2 * i + 1]};
    if (!last) {
        valuesToCollect = static_cast<uint16_t>(valuesToCollect - 2 * pairCount);
        return false;
    }
    *label = Choose();
    Reset();
    return true;
}

int32_t CScriptSwitch::Choose()
{
    if (caseCount == 0)
        return defaultLabel;
    uint8_t low = 0;
    uint8_t high = static_cast<uint8_t>(caseCount - 1);
    // Needs the cases in ascending order. The loop stops with low and high next to each other or
    // equal, so both are tested afterwards.
    while (high - low > 1) {
        const uint8_t middle = static_cast<uint8_t>((low + high) / 2);
        if (cases[middle].value == value)
            return cases[middle].label;
        if (cases[middle].value < value)
            low = middle;
        else
            high = middle;
    }
    if (cases[high].value == value)
        return cases[high].label;
    if (cases[low].value == value)
        return cases[low].label;
    return defaultLabel;
}
