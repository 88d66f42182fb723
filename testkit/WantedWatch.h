#pragma once
#include <cstdint>

#include "Code/gameplay/WantedState.h"

namespace testkit {

// What a wanted state's crime queue holds: the entries in use, those whose points were added, and the kind of the
// last entry filled (-1 when the queue is empty).
inline int32_t QueuedCrimeCount(const CWantedState& w)
{
    int32_t n = 0;
    for (const CQueuedCrime& c : w.crimes)
        n += c.kind != 0 ? 1 : 0;
    return n;
}

inline int32_t RegisteredCrimeCount(const CWantedState& w)
{
    int32_t n = 0;
    for (const CQueuedCrime& c : w.crimes)
        n += c.kind != 0 && c.registered ? 1 : 0;
    return n;
}

inline int32_t LastQueuedKind(const CWantedState& w)
{
    int32_t kind = -1;
    for (const CQueuedCrime& c : w.crimes)
        if (c.kind != 0)
            kind = c.kind;
    return kind;
}

} // namespace testkit
