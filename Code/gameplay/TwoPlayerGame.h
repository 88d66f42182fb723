#pragma once

// INTERIM: two-player mode; only the query the game core makes.
class CTwoPlayerGame {
public:
    static bool IsActive();
};
