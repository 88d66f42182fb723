#include "Code/worldfx/2dEffectPlugin.h"

// INTERIM: nothing loaded or drawn yet.
int32_t C2dEffectPlugin::Attach() { return 1; }
