#include "Code/streaming/StartupSteps.h"

#include "Code/Core/FrameClock.h"

// INTERIM: of the boot data only the frame clock is initialised.
int32_t InitialiseBootData()
{
    CFrameClock::Init();
    return 1;
}

// INTERIM: no data files are read yet.
void LoadGameDataOnce() {}
