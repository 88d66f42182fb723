#pragma once

// Bridges from the engine to the shell's stat-event hook.

// The name text is not used by the hook; the value is a JSON text.
void OsSendStatEvent(const char* event, const char* name, const char* value);
void OsFlushStatEvents();
