#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// The police radio emitter a player's wanted state carries: crimes that raise the wanted level are announced on it.
struct CPoliceRadioEmitter {
    // INTERIM: the radio's crime report (event, crime kind, position); no radio speaks yet, so the reports are
    // counted with the last kind.
    int32_t reports = 0;
    int32_t lastKind = -1;
    void ReportCrime(int32_t event, int32_t kind, const CVec3& position)
    {
        (void)event, (void)position;
        ++reports;
        lastKind = kind;
    }
    // INTERIM: ends the emitter's sounds; none play yet.
    void Terminate() {}
};
