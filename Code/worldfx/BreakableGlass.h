#pragma once

class CWorldEntity;

// INTERIM: glass entities drawn this frame (at most 31); none are kept yet.
class CBreakableGlass {
public:
    static void AddEntity(CWorldEntity*) {}
};
