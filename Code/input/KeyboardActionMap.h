#pragma once
#include <cstdint>

#include "Code/input/InputDevice.h"

// A keyboard (and pointer) action map: answers the action queries from key and pointer bindings.
class CKeyboardActionMap : public CInputDevice {
public:
    explicit CKeyboardActionMap(const char* imageSet);

    // INTERIM: the key bindings; nothing is bound yet.
    bool IsActionBound(int32_t) const override { return false; }
    // INTERIM: the key bindings; nothing is bound yet.
    bool IsActionAvailable(int32_t) const override { return false; }
    // INTERIM: the key bindings; nothing is bound yet.
    bool IsActionDoubleTapped(int32_t) const override { return false; }
    // INTERIM: the key bindings; nothing is bound yet.
    bool IsActionJustPressed(int32_t) const override { return false; }
    // INTERIM: the key bindings; nothing is bound yet.
    bool IsActionDown(int32_t, float*) const override { return false; }
    // INTERIM: the key bindings; nothing is bound yet.
    bool IsActionJustReleased(int32_t) const override { return false; }
    int32_t GetDeviceKind() const override { return 2; }
};

// The keyboard handler the device registry creates.
class CKeyboardDefaultMap : public CKeyboardActionMap {
public:
    // INTERIM: the default key bindings and the mapping file.
    explicit CKeyboardDefaultMap(const char* imageSet) : CKeyboardActionMap(imageSet) {}
};
