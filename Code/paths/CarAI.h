#pragma once
#include <cstdint>

class CVehicleEntity;

// The car AI's answers to the police tasks.
struct CCarAI {
    // INTERIM: the pursuit speed for the vehicle and the pursuit mission for the current wanted level; a fixed chase
    // until the police car AI is built.
    static void GetPursuitSettings(const CVehicleEntity* vehicle, int32_t* speed, int32_t* mission)
    {
        (void)vehicle;
        *speed = 30;
        *mission = 2;
    }
};
