#pragma once

class CPedToPlayerConversation {
public:
    static void Update();
    static void End();
};
