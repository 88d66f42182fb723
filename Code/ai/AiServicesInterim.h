#pragma once

#include "Code/ai/WorldEventsInterim.h"

struct CEntityDListNode;

// INTERIM: the 100-entry AI world list.
class CAiWorldList {
public:
    static CEntityDListNode* nodes;
    static void Init();
    static void Update();
};

// INTERIM: the event handler's 8 history records.
class CEventHandlerHistory {
public:
    static void Flush();
};

// INTERIM: the ped groups' intelligence.
class CPedGroupIntelligence {
public:
    static void Shutdown();
};

// INTERIM: the shared AI scanner state.
class CPedIntelligence {
public:
    static unsigned char scannersEnabled;
    static int scannerFrameCounter;   // the ped event scanner's frame counter
    static void InitStatics();
    static void UpdateScanners();
};

// INTERIM: the ped-type table and relationship array.
class CPedTypeRelations {
public:
    static void FreeRelations();
    static void FreeTable();
};
