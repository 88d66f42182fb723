#pragma once

class COnscreenCounters {
public:
    static void Draw();
};
