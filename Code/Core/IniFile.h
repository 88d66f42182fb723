#pragma once

// The small start-up ini file "vrx3.ini" in the data root: two values, one per line.
extern float iniValue1;
extern float iniValue2;

// Reads the ini file (each value clamped to [0.5, 3.0]) and sets the initial population limits.
void ReadIniFile();
