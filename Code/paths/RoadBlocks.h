#pragma once

// INTERIM: the police road blocks.
class CRoadBlocks {
public:
    static void Init();
    static void Update();
};
