/*
 * Replaces the touch controls' function table with functions that read static fields, which a test
 * sets directly or through Down, Up and Advance. The constructor saves the table and resets the
 * fields before installing its own; the destructor puts the saved table back. The fields are
 * static, so a second live object resets and shares those of the first.
 */
#include "testkit/TouchFakes.h"

namespace testkit {

namespace {

int32_t SlotCount() { return 4; }
int32_t State(int32_t slot, int32_t index)
{
    return slot >= 0 && slot < 4 && index == 0 ? FakeTouchPlatform::states[slot] : -1;
}
int32_t Position(int32_t slot, int32_t* x, int32_t* y, int32_t*)
{
    // A slot out of range returns 0 and leaves x and y unwritten.
    if (slot < 0 || slot >= 4)
        return 0;
    *x = FakeTouchPlatform::xs[slot];
    *y = FakeTouchPlatform::ys[slot];
    return 1;
}
int32_t Key(int32_t key)
{
    if (key == 0)
        return FakeTouchPlatform::key0;
    // Numbers outside 0-127 read as up.
    return key > 0 && key < 128 ? FakeTouchPlatform::keys[key] : 1;
}
double Time() { return FakeTouchPlatform::time; }
int32_t Phone() { return FakeTouchPlatform::phone; }
int32_t Width() { return FakeTouchPlatform::width; }
int32_t Height() { return FakeTouchPlatform::height; }

} // namespace

FakeTouchPlatform::FakeTouchPlatform() : m_saved(CTouchControls::platform)
{
    for (int32_t i = 0; i < 4; ++i) {
        states[i] = 1;
        xs[i] = ys[i] = 0;
    }
    key0 = 1;
    for (int32_t& k : keys)
        k = 1;
    time = 1.0;
    phone = 0;
    width = 1024;
    height = 768;
    CTouchControls::platform = {SlotCount, State, Position, Key, Time, Phone, Width, Height};
}

FakeTouchPlatform::~FakeTouchPlatform() { CTouchControls::platform = m_saved; }

void FakeTouchPlatform::Down(int32_t slot, int32_t x, int32_t y)
{
    states[slot] = states[slot] == 2 || states[slot] == 3 ? 3 : 2;
    xs[slot] = x;
    ys[slot] = y;
}

void FakeTouchPlatform::Up(int32_t slot) { states[slot] = states[slot] == 2 || states[slot] == 3 ? 0 : 1; }

void FakeTouchPlatform::Advance()
{
    // One pass moves each slot one step at most: 2 becomes 3 and 0 becomes 1, while 1 and 3 stay.
    // Keys are not advanced.
    for (int32_t& s : states)
        s = s == 2 ? 3 : s == 0 ? 1 : s;
}

} // namespace testkit
