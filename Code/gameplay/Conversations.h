#pragma once
#include <cstdint>

class CPedEntity;

class CConversations {
public:
    static void Init();
    static void Update();
    // INTERIM: drops a destroyed ped from the conversation slots; no conversations exist yet.
    static void RemovePed(const CPedEntity*) {}
    // INTERIM: the set-up of a ped's conversation; only the building flag is kept, no conversation is built.
    inline static uint8_t building = 0;
    static void StartSettingUp(CPedEntity*) { building = 1; }
    static void FinishSettingUp(bool /*silent*/) { building = 0; }
    // INTERIM: whether the ped's conversation stands at the named node; no ped has a conversation yet.
    static bool IsAtNode(char* /*name*/, const CPedEntity* /*ped*/) { return false; }
};
