#pragma once
#include <cstdint>

struct RqTarget;
struct EmuProgramEntry;

// The scaled 3-D view target: the scene is drawn into an off-screen target of the frame's chosen size and reaches the
// screen as one full-screen quad through a contrast or colour-grade program. Game thread only.

enum Emu3DProgram : uint32_t {
    EMU3D_PROGRAM_CONTRAST = 0,
    EMU3D_PROGRAM_GRADE,
    EMU3D_PROGRAM_BLURRED_GRADE,
    EMU3D_PROGRAM_MASK,
    EMU3D_PROGRAM_COUNT
};

struct Emu3DTargetState {
    RqTarget* target;
    uint32_t width;
    uint32_t height;
    RqTarget* maskTarget;  // same size, shares the target's depth
    RqTarget* dummyTarget; // 32 x 32, only with the driver workarounds
    uint8_t shown;
    uint8_t grading;
    float contrastMult[3];
    float contrastAdd[3];
    float redGrade[4];
    float greenGrade[4];
    float blueGrade[4];
    float blur;
    EmuProgramEntry* programs[EMU3D_PROGRAM_COUNT];
    float clearColour[4];
    // The depth and stencil values EmuClear clears with (the GL device sets them).
    float clearDepth;
    uint32_t clearStencil;
    // The mask pass: asked for, its target not yet selected (that waits for the first draw or clear into it); or
    // selected and cleared, with the part of it the draws since can have reached, in target pixels from the bottom
    // left (x0, y0 inclusive, x1, y1 exclusive), or all of it.
    uint8_t maskPending;
    uint8_t maskOpen;
    uint8_t maskReachesAll;
    int32_t maskReach[4];
};

// The positions of a draw's vertices: `count` of them, `components` (2 or 3) floats each, `stride` bytes apart.
struct Emu3DTargetPositions {
    const uint8_t* data;
    uint32_t count;
    uint32_t components;
    uint32_t stride;
};

extern Emu3DTargetState gEmu3DTarget;

// Fixed sources of the full-screen programs.
extern const char* const kEmu3DVertexSource;
extern const char* const kEmu3DFragmentSources[EMU3D_PROGRAM_COUNT];

void Emu3DTargetSetSize(uint32_t width, uint32_t height);
// A target exists.
int32_t Emu3DTargetIsActive();
// A target exists and has not been shown in this frame.
int32_t Emu3DTargetIsPending();
// Draws the target to the screen once per frame.
void Emu3DTargetShow();
// Present: shows the target if the frame did not, then clears the shown flag.
void Emu3DTargetEndFrame();
// After the swap: clears the dummy target when there is one, then selects the 3-D target for the next frame.
void Emu3DTargetBegin();
// Loading screens: counts as shown, selects the screen and clears its depth.
void Emu3DTargetMarkShown();
void Emu3DTargetSetContrast(float mr, float mg, float mb, float ar, float ag, float ab);
void Emu3DTargetSetGrade(const float* red, const float* green, const float* blue);
void Emu3DTargetSetBlur(float z);
// Creates the mask target when missing; it is selected and cleared to white before the first draw or clear that
// follows.
void Emu3DTargetBeginMask();
// Darkens the 3-D target by the mask: alpha (1 - mask.r) x strength, over the part of the target the mask's draws
// reached; nothing when nothing was drawn into the mask (a white mask changes nothing).
void Emu3DTargetApplyMask(float strength);
// Before each draw of the emulation through the standard transform: a mask asked for becomes the current target,
// and a draw into it widens the part the mask pass covers (`positions` null: a draw that can reach all of it).
void Emu3DTargetBeforeDraw(const Emu3DTargetPositions* positions);
// Shut-down (and between tests): deletes the targets and the programs and returns to the start state.
void Emu3DTargetShutdown();

// Viewport in screen pixels, scaled to the target.
void EmuViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// Clears the current target: GL bits 0x4000 colour, 0x0100 depth, 0x0400 stencil.
void EmuClear(uint32_t glMask);
void EmuClearColour(float r, float g, float b, float a);
// The emulation has no scissor of its own.
const void* EmuNoOp(const void* value);

// The game frame's names for the operations above.
void EmuSetRenderSize(int32_t width, int32_t height);
int32_t EmuIsRenderTargetActive();
void EmuResolveRenderTarget(int32_t flag);
void EmuBeginShadowPass();
void EmuEndShadowPass(float strength);
