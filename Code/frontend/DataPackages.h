#pragma once

// INTERIM: on-demand data packages; nothing is ever missing yet.
class CDataPackages {
public:
    static bool NeedsDownload();
    static bool Update();
};
