#pragma once

// INTERIM: the group intelligence; nothing is read into it yet.
struct CGroupIntelligence {
    static void Init() {}
};
