/*
 * Holds the traffic cap and passes the player's vehicle on to the traffic control.
 */
#include "Code/paths/CarPopulation.h"

#include "Code/paths/TrafficControl.h"

int32_t carPopulationMax = 0;

void CCarPopulation::NotePlayerVehicle(CVehicleEntity* vehicle) { CTrafficControl::RememberVehicle(vehicle); }
