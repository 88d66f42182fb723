#pragma once

class CStuntJumps {
public:
    static void Update();
    static void ResetFound();
    static void ResetState();
    static void Shutdown();
};
