#pragma once

class CWorldEntity;

// INTERIM: moving-step chains; no chain is owned by an entity.
struct CMovingSteps {
    static void ReleaseOwner(CWorldEntity*) {}
};
