#pragma once

class CShops {
public:
    // INTERIM: the shops start; none are loaded yet.
    static void Init() {}
    static void Reset();
};
