#pragma once

// The roll-off in dB at a listener distance (already divided by the sound's distance scale): 0 up to 4.9 units,
// falling to -84.29 at 127.9, -100 from 128 on.
float AudioDistanceRolloff(float distance);
