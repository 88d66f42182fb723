#pragma once

class CPedEntity;

// Type 1309, a prostitute doing business with a client.
class CTaskComplexProzzy {
public:
    // INTERIM: whether the client can do business with the prostitute; no business is done yet.
    static bool ClientCanDoBusiness(const CPedEntity* prostitute, const CPedEntity* client)
    {
        (void)prostitute, (void)client;
        return false;
    }
};
