#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/WorldEntity.h"

// Static map geometry placed by the placement files. Buildings live in the building pool and the world grid's
// building lists.
class CBuildingEntity : public CWorldEntity {
public:
    CBuildingEntity();

    static void* operator new(size_t) noexcept;
    static void operator delete(void* p);

    // True for a live slot of the building pool.
    static bool IsValidPointer(const void* pointer);

    // Drops the drawable (unloading the old model when nothing else uses it) and takes the new model index; no new
    // drawable is made and the model-derived flags stay as they were.
    void ReplaceModel(int32_t modelIndex);
};

// A building whose model is an animated clump; it updates its own skeleton when drawn.
class CAnimatedBuildingEntity : public CBuildingEntity {
public:
    void CollisionStep() override;
    void PrepareDraw() override;
};

static_assert(sizeof(CBuildingEntity) == sizeof(CWorldEntity));
static_assert(sizeof(CAnimatedBuildingEntity) == sizeof(CWorldEntity));
