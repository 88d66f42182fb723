#pragma once
#include <cstdint>
#include <vector>

// INTERIM: the streamer's resource requests and states as the collision store uses them (S21 builds
// CResourceStreamer); it records requests and removals and reads nothing
class CResourceStreamer {
public:
    enum : uint32_t { FLAG_GAME_HOLD = 0x02, FLAG_MISSION_HOLD = 0x04, FLAG_KEEP = 0x08, FLAG_PRIORITY = 0x10 };
    enum : uint8_t { STATE_NOT_LOADED = 0, STATE_LOADED = 1, STATE_REQUESTED = 2 };
    enum { NUM_RESOURCES = 26312 };

    static void RequestResource(int32_t id, uint32_t flags)
    {
        if (id < 0 || id >= NUM_RESOURCES) return;
        s_flags[id] |= static_cast<uint8_t>(flags);
        if (s_state[id] != STATE_LOADED) s_state[id] = STATE_REQUESTED;
    }
    static void RemoveResource(int32_t id)
    {
        if (id < 0 || id >= NUM_RESOURCES) return;
        s_state[id] = STATE_NOT_LOADED;
        s_flags[id] = 0;
    }
    static uint8_t GetState(int32_t id) { return id >= 0 && id < NUM_RESOURCES ? s_state[id] : uint8_t(STATE_NOT_LOADED); }
    static uint8_t GetFlags(int32_t id) { return id >= 0 && id < NUM_RESOURCES ? s_flags[id] : 0; }
    static void SetState(int32_t id, uint8_t state) { if (id >= 0 && id < NUM_RESOURCES) s_state[id] = state; }
    static void LoadRequestedNow(bool priorityFirst) { s_loadNowCalls++; (void)priorityFirst; }
    static void Reset()
    {
        for (int32_t i = 0; i < NUM_RESOURCES; i++) { s_state[i] = 0; s_flags[i] = 0; }
        s_loadNowCalls = 0;
        s_areaStreaming = true;
    }

    static inline bool s_areaStreaming = true;
    static inline int32_t s_loadNowCalls = 0;

private:
    static inline uint8_t s_state[NUM_RESOURCES] = {};
    static inline uint8_t s_flags[NUM_RESOURCES] = {};
};
