#include "Code/worldfx/WeatherFlash.h"

// INTERIM: nothing loaded or drawn yet.
void CWeatherFlash::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CWeatherFlash::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CWeatherFlash::Reset() {}
