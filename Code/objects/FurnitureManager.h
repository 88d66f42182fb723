#pragma once

class CFurnitureManager {
public:
    static void Load();
};
