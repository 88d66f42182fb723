#pragma once

// INTERIM: the train service; no trains are generated yet.
class CTrainService {
public:
    static void Update() {}
};
