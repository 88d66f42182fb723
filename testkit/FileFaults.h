#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "OS/OsFileFaults.h"

namespace testkit {

// A point at which a write of a user file fails, or the process dies.
struct FileFault {
    std::string name;           // for the trace
    OsFileStep step = OsFileStep::Write;
    uint64_t atByte = 0;        // Write: the bytes the file holds when it strikes
    int error = 0;              // the errno the call fails with
    bool kill = false;          // the process is killed there instead (SIGKILL: nothing is cleaned up)
    size_t writeLimit = 0;      // not 0: every write takes at most this many bytes, and nothing fails
    bool keepsOld = true;       // what the file holds afterwards: the old content, else the new
};

// The points every user file is tried at, for a new content of `size` bytes: killed after 0, 10, 40 and half of
// the bytes, on entering the data flush and the rename (old content), and after the rename (new content); no
// space left after 0, 10 and half of the bytes, an I/O error at the open, the data flush and the rename (old
// content); an I/O error at the folder flush after the rename, and writes of 7 bytes at a time (new content).
std::vector<FileFault> FileFaultPoints(size_t size);

// Runs write() with the fault striking the first file whose host path ends in `fileName`. A kill runs write() in
// a child process that dies at that point; true when it did (a child that got through, or died otherwise, is a
// failure of the test). Other faults run in this process; true.
bool RunWithFault(const FileFault& fault, const std::string& fileName, const std::function<void()>& write);

// The durable-write calls made while it lives, in order: "<step> <path>" per call (one line per file for all its
// writes).
class FileStepLog {
public:
    FileStepLog();
    ~FileStepLog();
    FileStepLog(const FileStepLog&) = delete;
    FileStepLog& operator=(const FileStepLog&) = delete;
    const std::vector<std::string>& Steps() const { return m_steps; }

private:
    std::vector<std::string> m_steps;
};

} // namespace testkit
