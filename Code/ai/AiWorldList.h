#pragma once

struct CEntityDListNode;

// INTERIM: the 100-entry AI world list.
class CAiWorldList {
public:
    static CEntityDListNode* nodes;
    static void Init();
    static void Update();
};
