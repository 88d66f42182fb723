#pragma once

// INTERIM: the race checkpoints; none are placed yet.
class CCheckpoints {
public:
    static void Init() {}
};
