#pragma once

class CWorldEntity;

// INTERIM: the projectiles of the weapons code; none exist yet.
class CProjectileManager {
public:
    static void ClearAll() {}
    static void DetonateRemoteCharges(const CWorldEntity*) {}
};
