#pragma once

// INTERIM: the pickup table reset at a restart; no pickups exist.
struct CPickups {
    static void Reset() {}
};
