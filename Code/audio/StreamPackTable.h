#pragma once

// INTERIM: the stream pack tables; they load as an empty configuration, so no track is ever found.
class CStreamPackTable {
public:
    bool Load() { return true; }
};
