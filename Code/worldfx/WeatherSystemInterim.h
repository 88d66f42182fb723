#pragma once

// INTERIM: the weather values the game core reads; dry and still until the weather runs.
struct CWeatherSystem {
    inline static float roadWetness = 0.0f;
};
