#pragma once

// INTERIM: the clouds; none are drawn yet.
class CClouds {
public:
    static void Init() {}
};
