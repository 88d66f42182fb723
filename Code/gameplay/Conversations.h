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
    // INTERIM: the pending nodes, the player-position query, the on/off byte and the removal of a ped's
    // conversations; no conversation exists yet.
    static void AddNode(const char* /*name*/, const char* /*yes*/, const char* /*no*/, int32_t /*pedLine*/,
                        int32_t /*yesLine*/, int32_t /*noLine*/) {}
    static bool CanConverseWithPed(const CPedEntity* /*ped*/, bool /*strict*/) { return false; }
    static void SetEnabled(const CPedEntity* /*ped*/, bool /*enabled*/) {}
    static void RemoveForPed(const CPedEntity* /*ped*/) {}
};
