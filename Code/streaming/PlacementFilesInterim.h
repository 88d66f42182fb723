#pragma once

// INTERIM: the placement-file store created at world initialisation and released first at world shutdown.
struct CPlacementFiles {
    static void Init() {}
    static void ReleaseAll() {}
};
