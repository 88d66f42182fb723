/*
 * Makes durable file writes fail, or the process die, at chosen steps, and records the steps
 * taken. FileFaultPoints lists the faults to try, and RunWithFault turns one into a hook that the
 * file layer asks at each step. The hook and its runner share a small state that tells whether the
 * fault has struck. Faults that kill run in a forked child, so the test itself lives on to judge
 * the result.
 */
#include "testkit/FileFaults.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>

namespace testkit {

namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const char* StepName(OsFileStep step)
{
    switch (step) {
    case OsFileStep::Open: return "open";
    case OsFileStep::Write: return "write";
    case OsFileStep::SyncFile: return "sync";
    case OsFileStep::Rename: return "rename";
    case OsFileStep::SyncFolder: return "sync-folder";
    }
    return "?";
}

struct HookState {
    bool renamed = false;   // the file took its name: the next folder flush is its own
    bool struck = false;
};

OsFileFaultHook MakeHook(const FileFault& fault, const std::string& fileName, std::shared_ptr<HookState> state)
{
    // The slash keeps "a.sav" from matching "data.sav". The temporary file counts as well, since
    // the content goes there before the rename.
    const std::string name = "/" + fileName, temporary = name + ".tmp";
    return [fault, name, temporary, state](OsFileStep step, const std::string& path, uint64_t written,
                                           size_t length) -> OsFileFault {
        OsFileFault out;
        if (state->struck)
            return out;
        // A folder flush carries the folder's path, which cannot match the file name, so it counts
        // as this file's own once the rename has been let through.
        const bool ours = step == OsFileStep::SyncFolder ? state->renamed
                                                         : EndsWith(path, name) || EndsWith(path, temporary);
        if (!ours)
            return out;
        if (fault.writeLimit > 0) {
            if (step == OsFileStep::Write) {
                out.limit = fault.writeLimit;
                state->struck = length > fault.writeLimit || state->struck;
            }
            return out;
        }
        bool strike = step == fault.step;
        if (strike && step == OsFileStep::Write) {
            // With atByte 10, a first write of 100 bytes is cut to 10; the next call finds 10
            // bytes written and strikes. The file thus holds exactly the wanted count at the
            // fault.
            strike = written >= fault.atByte;
            if (!strike && fault.atByte < written + length)
                out.limit = static_cast<size_t>(fault.atByte - written);   // up to the byte, then the fault
        }
        if (step == OsFileStep::Rename && !strike)
            state->renamed = true;
        if (!strike)
            return out;
        state->struck = true;
        // SIGKILL cannot be caught, so no destructor or exit handler gets to tidy the files.
        if (fault.kill)
            ::kill(::getpid(), SIGKILL);
        out.error = fault.error;
        return out;
    };
}

} // namespace

// A size of 100 gives the byte points 0, 10, 40 and 50. A size of 20 gives 0 and 10: half of it
// repeats the 10, and 40 lies past the end. For size 0 no byte point is left, only the fixed ones
// below.
std::vector<FileFault> FileFaultPoints(size_t size)
{
    std::vector<uint64_t> bytes = {0, 10, 40, size / 2};
    std::sort(bytes.begin(), bytes.end());
    bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
    std::vector<FileFault> out;
    for (uint64_t at : bytes) {
        if (at >= size)
            continue;
        out.push_back({"killed after " + std::to_string(at) + " bytes", OsFileStep::Write, at, 0, true});
        if (at != 40)
            out.push_back({"no space after " + std::to_string(at) + " bytes", OsFileStep::Write, at, ENOSPC});
    }
    out.push_back({"killed entering the data flush", OsFileStep::SyncFile, 0, 0, true});
    out.push_back({"killed entering the rename", OsFileStep::Rename, 0, 0, true});
    out.push_back({"killed after the rename", OsFileStep::SyncFolder, 0, 0, true, 0, false});
    out.push_back({"the temporary file cannot be made", OsFileStep::Open, 0, EACCES});
    out.push_back({"the data flush fails", OsFileStep::SyncFile, 0, EIO});
    out.push_back({"the rename fails", OsFileStep::Rename, 0, EIO});
    out.push_back({"the folder flush fails", OsFileStep::SyncFolder, 0, EIO, false, 0, false});
    out.push_back({"7 bytes a write", OsFileStep::Write, 0, 0, false, 7, false});
    return out;
}

// Without a kill the answer tells whether the fault struck, so a false means that write() never
// reached the point.
bool RunWithFault(const FileFault& fault, const std::string& fileName, const std::function<void()>& write)
{
    auto state = std::make_shared<HookState>();
    if (!fault.kill) {
        OsFileSetFaultHook(MakeHook(fault, fileName, state));
        write();
        OsFileSetFaultHook({});
        return state->struck;
    }
    // The child works on a copy of the state, so the parent cannot read the struck flag from it
    // and judges by how the child ended.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::alarm(120);   // a child that hangs dies of the alarm, not of the kill
        OsFileSetFaultHook(MakeHook(fault, fileName, state));
        write();
        ::_exit(0);
    }
    int status = 0;
    // A signal may interrupt the wait; it is then simply taken up again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The hook holds this object's address, so the destructor must take it away again; this is also
// why the log cannot be copied.
FileStepLog::FileStepLog()
{
    OsFileSetFaultHook([this](OsFileStep step, const std::string& path, uint64_t, size_t) {
        std::string line = std::string(StepName(step)) + " " + path;
        // Only writes that follow each other on the same path fold into one line; other steps are
        // listed even when repeated.
        if (m_steps.empty() || m_steps.back() != line || step != OsFileStep::Write)
            m_steps.push_back(std::move(line));
        return OsFileFault{};
    });
}

FileStepLog::~FileStepLog() { OsFileSetFaultHook({}); }

} // namespace testkit
