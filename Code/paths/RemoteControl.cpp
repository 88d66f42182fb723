#include "Code/paths/RemoteControl.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/vehicles/VehicleEntity.h"

// INTERIM: clears the remote vehicle's flag 8 and marks the current player's remote control as ending.
void CRemoteControl::BeginEnd(int32_t blowUp)
{
    CPlayerRecord& record = CPlayerRecord::ms_players[CPlayerRecord::currentPlayer];
    if (record.remoteVehicle)
        record.remoteVehicle->vehicleFlags &= ~8u;
    record.remoteEndPending = 1;
    record.remoteEndBlownUp = static_cast<uint8_t>(blowUp);
    record.remoteEndFade = 1;
    record.remoteEndTime = CFrameClock::gameTimeMs;
}
