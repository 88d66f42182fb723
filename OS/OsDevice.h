#pragma once

// The machine name from the system's identification.
const char* OsGetMachineName();
