#pragma once

// The ped intelligence's per-frame step after the peds: the script task status table follows its tasks.
struct PedIntelligence {
    static void Update();
};
