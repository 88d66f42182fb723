#pragma once

// INTERIM: the ped groups' intelligence.
class CPedGroupIntelligence {
public:
    static void Shutdown();
};
