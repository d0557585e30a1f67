#pragma once
// Shared pieces of the Journal tests: a fixture that starts every test from a
// facility without outputs, with the tool folder in a fresh temporary folder.
#include "Journal/Paths.h"
#include "TestSupport/Logging.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/ToolDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace JournalTest {

namespace fs = std::filesystem;

using TestSupport::ReadString;
using TestSupport::TempDir;
using TestSupport::WriteFile;

class JournalFixture : public ::testing::Test {
protected:
    void SetUp() override { TestSupport::ResetLogging(); }
    void TearDown() override { TestSupport::ResetLogging(); }

    TempDir dir;
    TestSupport::ToolDirScope toolDir{dir.Path()};
};

// Runs body in a child process and returns what it wrote on standard error;
// the child must end normally: a log that fails does not end a run.
inline std::string StderrOfChild(const std::function<void()>& body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        body();
        _exit(0);
    }
    close(pipeFds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not end normally";
    return text;
}

} // namespace JournalTest
