#pragma once

// INTERIM: the frame clock's time step (1/50-second units) for the entity animation step; one step per frame.
inline float FrameClockTimeStepInterim() { return 1.0f; }
