#pragma once
#include <cstdint>
#include <map>
#include <set>

#include "Code/input/InputDevice.h"

namespace testkit {

// A device handler of a chosen kind whose answers a test sets by mapping id: the actions held down (with their
// value), bound and just released. Nothing is double-tapped or just pressed.
class FakeInputDevice : public CInputDevice {
public:
    explicit FakeInputDevice(int32_t kind = 1) : kind(kind) {}
    int32_t kind;
    std::map<int32_t, float> down;
    std::set<int32_t> bound;
    std::set<int32_t> released;
    bool IsActionBound(int32_t a) const override { return bound.count(a) || down.count(a); }
    bool IsActionAvailable(int32_t a) const override { return IsActionBound(a); }
    bool IsActionDoubleTapped(int32_t) const override { return false; }
    bool IsActionJustPressed(int32_t) const override { return false; }
    bool IsActionDown(int32_t a, float* value) const override
    {
        const auto it = down.find(a);
        if (it == down.end())
            return false;
        if (value)
            *value = it->second;
        return true;
    }
    bool IsActionJustReleased(int32_t a) const override { return released.count(a) != 0; }
    int32_t GetDeviceKind() const override { return kind; }
    void Update(int32_t) override {}
};

} // namespace testkit
