#pragma once

// INTERIM: a HUD widget; none is ever shown yet.
class CHudWidget {
public:
    static bool IsShown(const CHudWidget* widget);
};
