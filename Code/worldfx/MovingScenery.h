#pragma once

// The moving scenery that needs no mission or traffic logic: the escalators and the distant aircraft.
class CMovingScenery {
public:
    // Clears the aircraft trails, then removes every escalator.
    static void Init();
    // The aircraft, then every escalator in use.
    static void Update();
};
