/*
 * Keeps a fixed table that ties ranges of animation groups and ids to a phrase saying what the
 * player loses without the clip. Lost searches it for one group and id, while Rows and RowCount
 * give the whole table to callers that list it. The table is constant, so calls share no changing
 * state and may come in any order.
 */
#include "Code/scene/AnimClipUses.h"

namespace {

// Groups 54 to 70 are the player's walking styles; 11 to 31 the guns (28 the thrown ones), 33 to 45 the fighting
// styles, 88 to 117 the vehicles' ways in and out.
constexpr CAnimClipUse kRows[] = {
    {54, 70, 0, 0, "walk"},
    {54, 70, 1, 1, "run"},
    {54, 70, 2, 2, "sprint"},
    {54, 70, 3, 3, "stand in his idle pose"},
    {0, 0, 6, 7, "stop from a run"},
    {0, 0, 10, 10, "get his breath back after a sprint"},
    {76, 76, 10, 10, "get his breath back after a sprint while fat"},
    {0, 0, 14, 14, "tread water"},
    {0, 0, 15, 27, "fall when he is shot or knocked down"},
    {0, 0, 28, 40, "flinch when he is shot or hit"},
    {0, 0, 41, 44, "shuffle in a fight stance (he leaves the fight and walks instead)"},
    {0, 0, 49, 49, "hold a gun at the ready"},
    {0, 0, 50, 53, "move while aiming a gun"},
    {0, 0, 54, 54, "lower a gun"},
    {0, 0, 55, 55, "crouch"},
    {0, 0, 56, 59, "shuffle or roll while crouched"},
    {0, 0, 60, 65, "sit in a vehicle's seat"},
    {0, 0, 66, 98, "steer or look round while driving"},
    {0, 0, 105, 106, "fall off a bike"},
    {0, 0, 108, 111, "crawl out of an upturned vehicle or roll out of a moving one"},
    {0, 0, 112, 115, "get up after a fall"},
    {0, 0, 116, 119, "jump"},
    {0, 0, 120, 125, "fall and land"},
    {0, 0, 128, 134, "climb"},
    {0, 0, 137, 138, "turn on the spot"},
    {0, 0, 140, 140, "drown"},
    {0, 0, 187, 188, "slump in his seat when killed in a vehicle"},
    {0, 0, 189, 189, "reach for the radio while driving"},
    {2, 10, 194, 208, "ride bikes and quads of this kind"},
    {11, 27, 224, 224, "fire the guns of this group"},
    {11, 26, 225, 225, "fire the guns of this group crouched"},
    {11, 26, 226, 226, "reload the guns of this group"},
    {11, 26, 227, 227, "reload the guns of this group crouched"},
    {28, 28, 228, 230, "throw"},
    {29, 31, 224, 224, "fire the weapons of this group"},
    {29, 31, 225, 225, "fire the weapons of this group crouched"},
    {30, 30, 226, 226, "reload the weapons of this group"},
    {30, 30, 227, 227, "reload the weapons of this group crouched"},
    {32, 32, 224, 224, "put on or take off goggles"},
    {33, 45, 214, 218, "strike in this fighting style"},
    {33, 45, 219, 221, "reel from a blow in this fighting style"},
    {33, 45, 222, 222, "block in this fighting style"},
    {33, 45, 223, 223, "hold a fight stance in this style (he leaves the fight once a move ends)"},
    {49, 49, 261, 264, "fidget when left standing"},
    {71, 71, 311, 312, "swim"},
    {71, 71, 313, 315, "dive and swim under water"},
    {71, 71, 316, 316, "climb out of the water"},
    {72, 75, 231, 238, "shoot from a vehicle"},
    {87, 87, 347, 350, "creep up and kill with a knife"},
    {88, 117, 351, 354, "line up with a vehicle's door"},
    {88, 117, 355, 358, "open a vehicle's door"},
    {88, 117, 359, 363, "get into a vehicle"},
    {88, 117, 364, 366, "pull a driver out"},
    {88, 117, 367, 370, "close the door from the seat"},
    {88, 117, 371, 372, "slide across to the driver's seat"},
    {88, 117, 373, 377, "get out of a vehicle"},
    {88, 117, 378, 379, "be pulled out of a vehicle"},
    {88, 117, 380, 383, "close the door from outside"},
    {88, 117, 384, 386, "roll out of a moving vehicle"},
    {88, 117, 387, 388, "fall out of a vehicle"},
    {88, 117, 389, 390, "try a locked door"},
};

} // namespace

// The pointer is to the constant table itself, so it stays valid for the whole run and must not be
// freed. Read it together with RowCount, as no end marker closes the table.
const CAnimClipUse* CAnimClipUses::Rows() { return kRows; }

// Worked out from the array's size, so a row added to or taken from kRows needs no other edit.
int32_t CAnimClipUses::RowCount() { return static_cast<int32_t>(sizeof kRows / sizeof kRows[0]); }

// The answer is a phrase that completes "the player cannot ...", so a new row must read well after
// those words. TellIfClipMissing in the animation library builds its log line that way.
const char* CAnimClipUses::Lost(int32_t group, int32_t animId)
{
    // Both ends of both ranges count as inside. Group 27 with id 224 matches the row for groups 11
    // to 27, but group 27 with id 225 matches nothing, since that row stops at group 26. The first
    // matching row wins, so order would matter if two rows overlapped.
    for (const CAnimClipUse& row : kRows)
        if (group >= row.firstGroup && group <= row.lastGroup && animId >= row.firstId && animId <= row.lastId)
            return row.lost;
    // Null is an ordinary answer, and the caller must test for it before building text from it.
    return nullptr;
}
