/*
 * Start forks the server and waits for the display number it writes down a pipe, so Name and
 * SocketPath are meaningful only after Start returns true. The object owns the process: Stop,
 * which the destructor also runs, ends and reaps it.
 */
#pragma once
// An X server of the test's own (Xvfb), on the first free display.

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

class VirtualDisplay {
public:
    bool Start(std::string* error)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            *error = "no pipe";
            return false;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // With the parent's copy closed, a child that exits early hangs up the pipe, so a failed
        // exec ends the wait below at once rather than after 20 seconds.
        close(fds[1]);
        std::string number;
        char c;
        pollfd p = {fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && poll(&p, 1, 100) >= 0) {
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            // The bytes 9, 9 and a newline give the name ":99"; end of file ends the loop too.
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            *error = "the X server Xvfb did not start (is it installed?)";
            return false;
        }
        m_number = number;
        m_name = ":" + number;
        return true;
    }
    ~VirtualDisplay() { Stop(); }
    void Stop()
    {
        // Without this test, kill on -1 would signal every process the user may signal.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    const std::string& Name() const { return m_name; }
    // The server's local socket.
    std::string SocketPath() const { return "/tmp/.X11-unix/X" + m_number; }

private:
    pid_t m_pid = -1;
    std::string m_name, m_number;
};
