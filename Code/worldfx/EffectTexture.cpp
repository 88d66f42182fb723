#include "Code/worldfx/EffectTexture.h"

// INTERIM: the world effects' render texture.
void CEffectTexture::Init() {}
