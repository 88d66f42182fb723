#pragma once

class CConversations {
public:
    static void Init();
    static void Update();
};
