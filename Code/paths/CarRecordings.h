#pragma once

// INTERIM: the car recordings and their playback slots.
class CCarRecordings {
public:
    static void Init();
    static void FreeAll();
};

// INTERIM: the car recordings' playback step.
struct CarRecordings {
    static void Update() {}
};
