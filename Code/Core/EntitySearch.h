#pragma once

class CPedEntity;
class CVehicleEntity;

// Searches over the entity pools for things to single out near a point, facing toward a player.

// The random-traffic car (vehicle kind 0, creation source 1, status 2) nearest to (x, y) horizontally, within
// 9999.9, whose forward direction points toward the player; null when none.
CVehicleEntity* FindNearestTrafficCarFacing(float x, float y, float playerX, float playerY, float playerZ);
// The live ped of ped type 4 or 7-16, not in a roam task, nearest to (x, y) horizontally and facing toward the
// player; null when none.
CPedEntity* FindNearestStreetPedFacing(float x, float y, float playerX, float playerY, float playerZ);
