#pragma once

#include "Code/paths/RoadNetwork.h"

// INTERIM: the vehicle's driving state record; only the road nodes the road network reads, all none.
struct CVehicleDriveState {
    CNodeAddress currentNode;
    CNodeAddress nextNode;
    CNodeAddress previousNode;
};
