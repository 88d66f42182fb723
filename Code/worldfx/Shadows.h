#pragma once

// INTERIM: the shadow code's stored marks; none are kept yet.
struct CShadows {
    static void ResetStoredMarks() {}
};
