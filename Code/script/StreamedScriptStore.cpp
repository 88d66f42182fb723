#include "Code/script/StreamedScriptStore.h"

// INTERIM: no streamed script is registered yet, so the directory segment is only counted.
void CStreamedScriptStore::ReadDirectory() { ++directoryReads; }
