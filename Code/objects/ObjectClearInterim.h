#pragma once

// INTERIM: the restart clearing of projectiles and script, temporary and random objects; nothing is cleared.
struct CObjectClearInterim {
    static void ClearProjectiles() {}
    static void RemoveObjectsOfOwnerKind(int) {}
    static void RestoreRandomObjects() {}
};
