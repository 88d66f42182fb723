#pragma once

class CWorldEntity;

// INTERIM: the projectiles of the weapons code; none exist yet.
class CProjectileManager {
public:
    static void ClearAll() {}
    static void DetonateRemoteCharges(const CWorldEntity*) {}
    // INTERIM: true when the object is a live projectile's (which is then retired); none is.
    static bool RemoveForObject(const CWorldEntity*) { return false; }
};
