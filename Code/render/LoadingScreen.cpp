#include "Code/render/LoadingScreen.h"

// INTERIM: loading-screen redraw of the render queue; draws nothing until the render side is built.
void KeepLoadingScreenAlive() {}
