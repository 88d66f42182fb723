#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Faults injected into the system calls that make user files durable (OsFileReplace, OsFileSync, OsFileRename),
// so that tests can fail or stop a write at any point.

enum class OsFileStep : int32_t {
    Open,         // the temporary file is created
    Write,        // one write to it
    SyncFile,     // its data are flushed to the disk
    Rename,       // it takes the file's name
    SyncFolder,   // the folder holding the name is flushed
};

struct OsFileFault {
    int error = 0;               // not 0: the call fails with this errno and does nothing
    size_t limit = SIZE_MAX;     // Write: the call writes at most this many bytes (a short write)
};

// Asked before each call: the step, the host path it acts on (the new name for Rename, the folder for SyncFolder),
// and for Write the bytes already written to the file and the bytes this call would write.
using OsFileFaultHook =
    std::function<OsFileFault(OsFileStep step, const std::string& path, uint64_t written, size_t length)>;

// Installs the hook for every thread; an empty hook removes it.
void OsFileSetFaultHook(OsFileFaultHook hook);
