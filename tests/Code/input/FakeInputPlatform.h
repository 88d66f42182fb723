#pragma once
#include <cstdint>
#include <cstring>

#include "Code/input/InputDevices.h"

// A platform input state and clock that a test sets frame by frame, installed as the device registry's platform
// for the life of the object.
struct FakeInputPlatform {
    int32_t touch[4][3];   // per touch slot: its state and two further button states
    int32_t key[100];
    float scroll;
    int32_t padKind[4];    // -1 not connected
    float axis[4][6];      // axes 64..69
    int32_t padKey[4][16];
    double now;

    FakeInputPlatform()
    {
        Quiet();
        for (int32_t& kind : padKind)
            kind = -1;
        now = 100.0;
        saved = CInputDevices::platform;
        current = this;
        CInputDevices::platform = Table();
    }
    ~FakeInputPlatform()
    {
        CInputDevices::platform = saved;
        current = nullptr;
    }
    FakeInputPlatform(const FakeInputPlatform&) = delete;
    FakeInputPlatform& operator=(const FakeInputPlatform&) = delete;

    // Everything up and centred; connections and the clock stay.
    void Quiet()
    {
        for (auto& slot : touch)
            for (int32_t& s : slot)
                s = 1;
        for (int32_t& k : key)
            k = 1;
        scroll = 0.0f;
        std::memset(axis, 0, sizeof axis);
        for (auto& pad : padKey)
            for (int32_t& k : pad)
                k = 1;
    }

    inline static FakeInputPlatform* current = nullptr;

private:
    CInputPlatform saved{};

    static CInputPlatform Table()
    {
        return CInputPlatform{
            [] { return 4; },
            [](int32_t slot, int32_t word) {
                return slot >= 0 && slot < 4 && word >= 0 && word < 3 ? current->touch[slot][word] : -1;
            },
            [](int32_t slot) { return slot >= 0 && slot < 4 ? 2 : -1; },
            [](int32_t k) { return k >= 0 && k < 100 && current->key[k] == 2; },
            [](int32_t pad, int32_t* kind) {
                if (pad < 0 || pad > 3 || current->padKind[pad] < 0)
                    return 0;
                *kind = current->padKind[pad];
                return 1;
            },
            [](int32_t pad, int32_t a) {
                return pad >= 0 && pad < 4 && a >= 64 && a <= 69 ? current->axis[pad][a - 64] : 0.0f;
            },
            [](int32_t pad, int32_t k) { return pad >= 0 && pad < 4 && k >= 0 && k < 16 ? current->padKey[pad][k] : 1; },
            [](int32_t k) { return k >= 0 && k < 100 ? current->key[k] : 1; },
            [](int32_t slot) { return slot == 0 ? current->scroll : 0.0f; },
            [] { return current->now; },
        };
    }
};
