#pragma once

// INTERIM: the end credits; they never run yet.
class CCreditsRoll {
public:
    static void Draw();
    // INTERIM: the flag that starts the roll; cleared at game start.
    inline static bool rollRequested = false;
};
