#pragma once

// INTERIM: the two script-created menu boxes.
class CScriptMenus {
public:
    static void Init();
    // INTERIM: whether a script menu box is shown; none is yet.
    static bool AnyShown() { return false; }
    // INTERIM: draws the shown menu boxes; none is shown yet.
    static void Draw() {}
};
