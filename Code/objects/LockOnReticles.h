#pragma once

class CLockOnReticles {
public:
    static void Init();
};
