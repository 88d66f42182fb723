#pragma once

// INTERIM: the basic task family's 64 scratch tasks.
class CTaskPool {
public:
    static void ReleaseScratch();
};
