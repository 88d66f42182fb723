#pragma once
#include <cstdint>

// INTERIM: a furnished room of a procedural interior; only its entry node into the route network so far.
class CInterior {
public:
    uint32_t entryNode = 0xFFFFFFFFu;   // a footpath node address; area 0xFFFF none
};
