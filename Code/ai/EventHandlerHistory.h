#pragma once

// INTERIM: the event handler's 8 history records.
class CEventHandlerHistory {
public:
    static void Flush();
};
