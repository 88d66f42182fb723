#pragma once
#include <cstdint>

// The animations the player's own moves start by group and id, each with what he cannot do when the data lacks its
// clip. The missing-clip report and the data author's checklist read it.
struct CAnimClipUse {
    int16_t firstGroup, lastGroup;   // the groups the row holds for
    int16_t firstId, lastId;         // the animation ids, within each group's own ids
    const char* lost;                // what the player cannot do without the clip: "... the player cannot <lost>"
};

class CAnimClipUses {
public:
    static const CAnimClipUse* Rows();
    static int32_t RowCount();
    // What the player cannot do without the clip of (group, id); null when his moves do not start it.
    static const char* Lost(int32_t group, int32_t animId);
};
