#pragma once

// INTERIM: the player's clothes; none are dressed yet.
class CPlayerClothes {
public:
    static void Init() {}
};
