#pragma once
#include <cstdint>

#include "Code/gameplay/PickupsInterim.h"
#include "Code/gameplay/WantedStateInterim.h"

struct SgCamera;

// INTERIM: the gameplay systems the game application starts, updates, draws and shuts down. None keeps any state yet:
// the operations do nothing.

class CRespawnPoints {
public:
    static void Reset();
};

class CGarageManager {
public:
    static void Init(SgCamera* camera);
    static void Update();
    static void DrawMessages();
    static void Shutdown();
};

class CRopeManager {
public:
    static void Init();
    static void Update();
    static void Render();
    static void Shutdown();
};

class CFireRegistry {
public:
    static void Init();
    static void Update();
    static void UpdateGrid();
    static void ExtinguishAll();
};

class CInteriorLinkMarkers {
public:
    static void Update();
    static void Reset();
    static void Shutdown();
};

class CStuntJumps {
public:
    static void Update();
    static void ResetFound();
    static void ResetState();
    static void Shutdown();
};

class CPoliceSpawnAreas {
public:
    static void Update();
    static void Reset();
};

class CConversations {
public:
    static void Init();
    static void Update();
};

class CPedToPlayerConversation {
public:
    static void Update();
    static void End();
};

class CShops {
public:
    static void Reset();
};

class COnscreenCounters {
public:
    static void Draw();
};
