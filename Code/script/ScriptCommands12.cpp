#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 1200 to 1299; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock12(int32_t) { return -1; }
