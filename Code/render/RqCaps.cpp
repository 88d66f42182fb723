#include "Code/render/RqCaps.h"

// INTERIM: nothing probes the driver yet, so every flag reads 0.
RqCaps g_rqCaps;
