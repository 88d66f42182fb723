#pragma once
#include <cstddef>

#include "Code/Core/WorldEntity.h"

// A placeholder for a dynamic object, turned into a real object by the object code when needed. Dummies live in the
// dummy pool and the world grid's dummy lists.
class CDummyEntity : public CWorldEntity {
public:
    CDummyEntity();

    static void* operator new(size_t) noexcept;
    static void operator delete(void* p);

    // True for a live slot of the dummy pool.
    static bool IsValidPointer(const void* pointer);
};

static_assert(sizeof(CDummyEntity) == sizeof(CWorldEntity));
