#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CCollisionShape;

// One streamed collision file: its area, the range of model ids whose collision it holds and its state.
struct CCollisionFileSlot {
    float minX, maxY, maxX, minY;
    int16_t firstModel; // 32767 and -32768 (last < first) while unknown
    int16_t lastModel;
    int16_t refCount; // live objects whose model's collision lies in the file
    uint8_t loaded;
    uint8_t wanted;
    uint8_t procedural; // always requested
    uint8_t interior;
};

// The collision-file store: collision files are streamer resources 25000 + slot, requested around the focus.
class CCollisionFiles {
public:
    enum { NUM_SLOTS = 255, FIRST_RESOURCE_ID = 25000, NUM_STATIC_SHAPES = 32 };

    static void Init();
    static void Shutdown();
    static int32_t AddSlot(const char* name);
    static int32_t FindSlot(const char* name);
    static void RemoveSlot(int32_t slot);
    static CCollisionFileSlot* GetSlot(int32_t slot);
    // The name the slot was added with (empty for an unused slot).
    static const char* GetSlotName(int32_t slot);
    static void ExtendModelRange(int32_t slot, int32_t modelId);
    static void AddRef(int32_t slot);
    static void RemoveRef(int32_t slot);
    static bool LoadFile(int32_t slot, const uint8_t* buffer, uint32_t length);
    static void UnloadFile(int32_t slot);
    static void SetExtraPosition(const CVec3& position);
    static void RequestAround(bool exact, float x, float y);
    static void EnsureLoadedAtPlayer(const CVec3& position);
    static void RequestAt(const CVec3& position, int32_t areaCode);
    static bool IsLoadedAt(const CVec3& position, int32_t areaCode);
    static void RemoveUnheld();
    // Reads every collision file and drops it again: the first read gives the file's models their shapes and the
    // file its model range; a later call gives shapes to models defined since, and extends the range by them.
    static void LoadAllOnce();
    static void BuildAreaTree();
    static void LoadAroundFocus();
    static void ReleaseStaticShapes();

    static CCollisionShape& GetStaticShape(int32_t index);
};
