#pragma once

// INTERIM: the shared AI scanner state.
class CPedIntelligence {
public:
    static unsigned char scannersEnabled;
    static int scannerFrameCounter;   // the ped event scanner's frame counter
    static void InitStatics();
    static void UpdateScanners();
};

// INTERIM: the ped intelligence's per-frame step.
struct PedIntelligence {
    static void Update() {}
};
