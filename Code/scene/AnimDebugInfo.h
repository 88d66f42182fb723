#pragma once

// INTERIM: the animation debug text of the front-end frame.
void DrawAnimDebugInfo();
