#pragma once

// INTERIM: the world effects' 64 x 64 render texture; nothing is created until the effects that draw into it exist.
class CEffectTexture {
public:
    static void Init();
};
