#pragma once
#include <cstdint>

// The application's active flag: 0 while the application is resigned or in the background.
uint8_t OsIsAppActive();
