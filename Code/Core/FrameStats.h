#pragma once

// INTERIM: the frame statistics of the world update; nothing is measured yet.
class CFrameStats {
public:
    static void Begin();
    static void End();
};
