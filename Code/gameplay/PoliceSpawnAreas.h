#pragma once

class CPoliceSpawnAreas {
public:
    static void Update();
    static void Reset();
};
