#pragma once

// INTERIM: the shared AI scanner state.
class CPedIntelligence {
public:
    static unsigned char scannersEnabled;
    static int scannerFrameCounter;   // the ped event scanner's frame counter
    static void InitStatics();
    static void UpdateScanners();
};

// The ped intelligence's per-frame step after the peds: the script task status table follows its tasks.
struct PedIntelligence {
    static void Update();
};
