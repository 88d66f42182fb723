#pragma once

class CPostProcessing {
public:
    static void Reset();
    static void Render();
};
