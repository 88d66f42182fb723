#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 2200 to 2299; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock22(int32_t) { return -1; }
