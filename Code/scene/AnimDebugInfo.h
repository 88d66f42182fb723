#pragma once

// The front-end frame's animation debug text ("Trigger: %d", "Trap: %d"). The counters it shows belong to a debugging
// build; this one keeps none, so nothing is drawn.
void DrawAnimDebugInfo();
