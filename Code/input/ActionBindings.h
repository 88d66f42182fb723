#pragma once
#include <cstdint>

// Five-field pointer option record.
struct CPointerOptions {
    int32_t invert = 0;
    int32_t buttons[4] = {};
    static CPointerOptions Clear() { return CPointerOptions{}; }
};

// INTERIM: the controller configuration record; only the set-up calls of the first frame.
class CActionBindings {
public:
    static CActionBindings* Get();
    static void ResetAll(CActionBindings* bindings);
    static void InstallDefaultKeys(CActionBindings* bindings, int32_t scheme);
    static void ApplyPointerOptions(CActionBindings* bindings, const CPointerOptions* options);
    static void InstallDefaultGamepadButtons(CActionBindings* bindings, int32_t buttonCount);
};
