#pragma once
#include <cstdint>

#include "Code/input/InputDevice.h"

// A game controller's action map: answers the action queries for the controller of the current slot.
class CGamepadActionMap : public CInputDevice {
public:
    explicit CGamepadActionMap(const char* imageSet);

    // INTERIM: the controller bindings; nothing is bound yet.
    bool IsActionBound(int32_t) const override { return false; }
    // INTERIM: the controller bindings; nothing is bound yet.
    bool IsActionAvailable(int32_t) const override { return false; }
    // INTERIM: the controller bindings; nothing is bound yet.
    bool IsActionDoubleTapped(int32_t) const override { return false; }
    // INTERIM: the controller bindings; nothing is bound yet.
    bool IsActionJustPressed(int32_t) const override { return false; }
    // INTERIM: the controller bindings; nothing is bound yet.
    bool IsActionDown(int32_t, float*) const override { return false; }
    // INTERIM: the controller bindings; nothing is bound yet.
    bool IsActionJustReleased(int32_t) const override { return false; }
    int32_t GetDeviceKind() const override { return 1; }
};

class CGamepadMapXbox360 : public CGamepadActionMap {
public:
    // INTERIM: the default bindings of this controller kind.
    explicit CGamepadMapXbox360(const char* imageSet) : CGamepadActionMap(imageSet) {}
};

class CGamepadMapPS3 : public CGamepadActionMap {
public:
    // INTERIM: the default bindings of this controller kind.
    explicit CGamepadMapPS3(const char* imageSet) : CGamepadActionMap(imageSet) {}
};

class CGamepadMapMogaPro : public CGamepadActionMap {
public:
    // INTERIM: the default bindings of this controller kind.
    explicit CGamepadMapMogaPro(const char* imageSet) : CGamepadActionMap(imageSet) {}
};

class CGamepadMapKind12 : public CGamepadActionMap {
public:
    // INTERIM: the default bindings of this controller kind.
    explicit CGamepadMapKind12(const char* imageSet) : CGamepadActionMap(imageSet) {}
};

class CGamepadMapKind14 : public CGamepadActionMap {
public:
    // INTERIM: the default bindings of this controller kind.
    explicit CGamepadMapKind14(const char* imageSet) : CGamepadActionMap(imageSet) {}
};

class CGamepadMapMoga : public CGamepadActionMap {
public:
    // INTERIM: the default bindings of this controller kind.
    explicit CGamepadMapMoga(const char* imageSet) : CGamepadActionMap(imageSet) {}
};

class CGamepadMapMogaPocket : public CGamepadActionMap {
public:
    // INTERIM: the default bindings of this controller kind.
    explicit CGamepadMapMogaPocket(const char* imageSet) : CGamepadActionMap(imageSet) {}
};

class CGamepadMapIOSSimple : public CGamepadActionMap {
public:
    // INTERIM: the default bindings of this controller kind.
    explicit CGamepadMapIOSSimple(const char* imageSet) : CGamepadActionMap(imageSet) {}
};
