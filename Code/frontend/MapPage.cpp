#include "Code/frontend/MapPage.h"

// INTERIM: the view is left as it is; the map page's view fitting is not built yet.
void MapPage::Open() {}

// INTERIM: no cursor, zoom, pan or tile streaming yet.
void MapPage::Update(float) {}

// INTERIM: draws nothing yet.
void MapPage::Draw() {}
