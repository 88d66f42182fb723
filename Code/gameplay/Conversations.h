#pragma once

class CPedEntity;

class CConversations {
public:
    static void Init();
    static void Update();
    // INTERIM: drops a destroyed ped from the conversation slots; no conversations exist yet.
    static void RemovePed(const CPedEntity*) {}
};
