#pragma once

// INTERIM: the shop texture data; none is read yet.
class CShopTextures {
public:
    static void Load() {}
};
