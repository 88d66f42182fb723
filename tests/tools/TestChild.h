#pragma once
// Runs this test binary again as a child process for the current test suite, with its standard output on a pipe:
// the given variables set, sound on the null device, SIGINT and SIGTERM at their defaults (or SIGINT ignored). In
// the child, an entry environment runs the child's part instead of the tests.

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TestChild {
    pid_t pid = -1;     // -1 when the child could not be started
    int output = -1;    // the read end of the child's standard output
};

struct TestChildOptions {
    std::vector<std::pair<std::string, std::string>> variables;
    bool leakCheck = true;           // false: the child's own leak check is off
    bool ignoreInterrupt = false;
};

inline TestChild StartTestChild(const char* name, const TestChildOptions& options)
{
    TestChild child;
    int out[2];
    if (pipe(out) != 0)
        return child;
    const std::string filter =
        "--gtest_filter=" + std::string(::testing::UnitTest::GetInstance()->current_test_suite()->name()) + ".*";
    child.pid = fork();
    if (child.pid < 0) {
        close(out[0]);
        close(out[1]);
        return child;
    }
    if (child.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        for (const auto& [key, value] : options.variables)
            setenv(key.c_str(), value.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        // The child runs its one suite whole, whatever shard of the suite list the parent runs.
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        if (!options.leakCheck) {
            std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
            setenv("ASAN_OPTIONS", (asan.empty() ? "" : asan + ":").append("detect_leaks=0").c_str(), 1);
        }
        signal(SIGINT, options.ignoreInterrupt ? SIG_IGN : SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        execl("/proc/self/exe", name, filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    child.output = out[0];
    return child;
}

// In the child, the run of the test binary goes no further than its part: once `variable` is set, the process ends
// with what `run` answers, given the variable's value.
class TestChildEntry : public ::testing::Environment {
public:
    TestChildEntry(const char* variable, std::function<int(const char* value)> run)
        : m_variable(variable), m_run(std::move(run))
    {
    }
    void SetUp() override
    {
        if (const char* value = std::getenv(m_variable))
            std::exit(m_run(value));
    }

private:
    const char* m_variable;
    std::function<int(const char*)> m_run;
};

inline const ::testing::Environment* AddTestChildEntry(const char* variable, std::function<int(const char* value)> run)
{
    return ::testing::AddGlobalTestEnvironment(new TestChildEntry(variable, std::move(run)));
}
