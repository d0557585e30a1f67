#pragma once
// What the child reaper (reaper/ChildReaper.cpp) tells the child runner
// (ChildProcess.cpp): one report, written in one piece (far below PIPE_BUF)
// to its descriptor 3.

namespace SharedDefs::detail {

constexpr int kReaperReportFd = 3;

struct ReaperReport {
    int kind;
    int value; // kReaperEnded: a wait status; kReaperStartFailed: an errno
};
constexpr int kReaperEnded = 1;
constexpr int kReaperStartFailed = 2;

} // namespace SharedDefs::detail
