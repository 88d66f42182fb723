#pragma once

// INTERIM: the content options read at pre-initialisation; none are kept yet.
class CContentOptions {
public:
    static void Init();
};
