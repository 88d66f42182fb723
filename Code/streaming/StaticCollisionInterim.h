#pragma once
#include <cstdint>

class CCollisionShape;

// INTERIM: the static collision shapes built at start-up (fixed models 374 to 381); none are built yet.
inline CCollisionShape* StaticCollisionShapeOfModel(int32_t) { return nullptr; }
