#include "Code/frontend/DataPackages.h"

// INTERIM: every package is present.
bool CDataPackages::NeedsDownload() { return false; }

// INTERIM: no download is ever pending.
bool CDataPackages::Update() { return false; }
