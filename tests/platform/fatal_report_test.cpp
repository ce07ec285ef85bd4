// A program that ends fatally says why on standard error.
#include "platform/fatal_report.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace tolv {
namespace {

// One row of the suite: `name` becomes the test's name, `end` runs in a child process to end it,
// and `firstLine` is compared with standard error up to its first newline.
struct FatalEnd {
    const char* name;
    std::function<void()> end;
    std::string firstLine;  // what standard error starts with
};

struct ChildResult {
    std::string errors;
    int signal = 0;  // the signal that ended the child, 0 when it exited
};

// Runs `end` in a forked child whose standard error goes into a pipe, reads that pipe to its end,
// then waits for the child. A failed pipe gives an empty result with signal 0, which fails every
// row.
ChildResult RunFatally(const std::function<void()>& end)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's standard error now writes into the pipe, so the report that
        // InstallFatalReport arranges reaches the parent.
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        InstallFatalReport("probe");
        // As from inside the event loop: nothing above may catch what `end` throws.
        [&]() noexcept { end(); }();
        // Reached only if `end` returned; an exit with status 0 and no signal fails the SIGABRT
        // expectation.
        _exit(0);
    }
    // The parent closes its write end so that read returns 0 once the child, the last writer, has
    // exited; with it open the loop would block.
    close(pipeFds[1]);
    ChildResult result;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.errors.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Zero for a normal exit, so a child that exits instead of being signalled fails the test.
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

class FatalReportTest : public ::testing::TestWithParam<FatalEnd> {};

TEST_P(FatalReportTest, LeavesItsReasonOnStandardError)
{
    const ChildResult result = RunFatally(GetParam().end);
    EXPECT_EQ(result.signal, SIGABRT);
    // Without a newline in standard error, find gives npos and substr compares the whole text; the
    // full text is printed on failure.
    EXPECT_EQ(result.errors.substr(0, result.errors.find('\n')), GetParam().firstLine) << result.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FatalReportTest,
    ::testing::Values(FatalEnd{"UncaughtException",
                               [] { throw std::runtime_error("the table folder vanished"); },
                               "probe: uncaught exception std::runtime_error: the table folder vanished"},
                      FatalEnd{"UncaughtNonStandardException", [] { throw 42; },
                               "probe: uncaught exception of an unknown type"},
                      FatalEnd{"TerminateWithoutException", [] { std::terminate(); },
                               "probe: std::terminate without an active exception"},
                      FatalEnd{"Abort", [] { std::abort(); }, "probe: ended by SIGABRT; stack:"}),
    [](const ::testing::TestParamInfo<FatalEnd>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tolv
