#pragma once

// INTERIM: the kill frenzy's end when the player dies or is arrested; none runs yet.
struct CKillFrenzy {
    // INTERIM: no kill frenzies yet.
    static void Init() {}
    static void Update() {}
    static void Draw() {}
    static void EndOnDeath() {}
};
