#pragma once

// INTERIM: the end credits; they never run yet.
class CCreditsRoll {
public:
    static void Draw();
};
