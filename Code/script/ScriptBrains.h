#pragma once
#include <cstdint>

class CWorldEntity;
class CObjectEntity;
class CPedEntity;
struct CVec3;

// One script brain: a streamed script bound to a model (peds or objects, with a chance) or to a name.
struct CScriptBrain {
    int16_t script = -1;   // streamed-script slot; -1 marks a free entry
    uint8_t kind = 0;      // 0 ped by model, 1 object by model, 3 ped by name, 5 ped by attractor name
    uint8_t group = 0;     // 255 for named brains
    uint8_t enabled = 1;
    float radius = 5.0f;   // object brains start within it
    int16_t model = 0;
    int16_t percent = 0;
    char name[8] = {};
};

// An entity waiting for or running a brain.
struct CRunningBrain {
    CWorldEntity* entity = nullptr;   // tracked
    int16_t brain = -1;
};

// The brain table, the entities waiting for their brains and the scan that starts them.
class CScriptBrains {
public:
    static constexpr int32_t kBrainCount = 70;
    static constexpr int32_t kRunningCount = 150;
    // A brain's streamed script is resource 26230 + its streamed-script slot.
    static constexpr int32_t kScriptResourceBase = 26230;
    // Object brain states, bits 20-21 of the object flags.
    static constexpr uint32_t kObjectStateShift = 20;
    static constexpr uint32_t kObjectStateMask = 3u << kObjectStateShift;

    inline static CScriptBrain brains[kBrainCount] = {};
    inline static CRunningBrain running[kRunningCount] = {};
    // Set by the save reader while it restores a save.
    inline static bool restoringSave = false;

    static void Init();
    static void AddModelBrain(int32_t script, int32_t model, int32_t percent, int32_t kind, int32_t group,
                              float radius);
    static void AddNamedBrain(int32_t script, const char* name, int32_t kind);
    static void EnableGroup(int32_t group, bool on);
    static void TryStartForEntity(CWorldEntity* entity, int32_t kind);
    static void RequestBrain(int32_t brain, CWorldEntity* entity, int32_t kind, bool check);
    static void StartBrain(int32_t brain, CWorldEntity* entity, int32_t argument);
    static void StartBrainByName(const char* name, CWorldEntity* entity, int32_t kind);
    static void AddNamedBrainUse(const char* name);
    static void RemoveNamedBrainUse(const char* name);
    static bool IsNamedBrainLoaded(const char* name);
    static void StartNamedBrainNow(const char* name, CPedEntity* ped, int32_t argument);
    static void ForgetEntity(const CWorldEntity* entity, int32_t brain);
    static bool IsObjectInBrainRange(const CObjectEntity* object, const CVec3& point);
    static void ScanAroundPlayer();
    // The streamed-script slot of a brain, -1 for none.
    static int32_t StreamedScriptOf(int32_t brain);
    static uint32_t ObjectState(const CObjectEntity* object);
    static void SetObjectState(CObjectEntity* object, uint32_t state);
};
