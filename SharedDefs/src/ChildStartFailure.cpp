#include "ChildStartFailure.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "SharedDefs/FileCause.h"
#include "SharedDefs/StrFormat.h"

namespace SharedDefs::detail {

namespace {

using How = ChildEnd::How;

std::string Folder(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// Processes, memory or the system's open files ran out: any start may fail
// so, and another try later may not.
bool Shortage(int err) { return err == EAGAIN || err == ENOMEM || err == ENFILE; }

ChildEnd SystemShort(int err) {
    return {How::SystemFailed, err, StrFormat("the system could not start a program now (%s)", std::strerror(err)),
            "try again"};
}

// EMFILE is the limit of this process (inherited by the reaper and the
// program), not a shortage of the system's: the cure is the limit.
ChildEnd DescriptorLimit(int err) {
    return {How::SystemFailed, err, StrFormat("%s (%s)", kOwnFileLimit, std::strerror(err)), kOwnFileLimitAdvice};
}

ChildEnd SystemRefused(int err, const std::string& what, const std::string& advice) {
    return {How::SystemFailed, err, StrFormat("the system refused to start %s (%s)", what.c_str(), std::strerror(err)),
            advice};
}

} // namespace

ChildEnd ReaperFault(const std::string& reaper, int err, const std::string& what) {
    return {How::ReaperFailed, err, StrFormat("the tool's reaper %s %s", reaper.c_str(), what.c_str()),
            StrFormat("reinstall the tool folder %s (its programs and libraries together)", Folder(reaper).c_str())};
}

ChildEnd StartFailure(int err, StartStage stage, const std::string& reaper, const std::string& program) {
    if (err == EMFILE) return DescriptorLimit(err);
    if (Shortage(err)) return SystemShort(err);
    if (stage == StartStage::Program) {
        // A sandbox or security policy; the program's own faults (missing,
        // not executable, too long a command line) blame the program.
        if (err == EPERM)
            return SystemRefused(err, program, "check the sandbox or security policy the tool runs under");
        return {How::StartFailed, err};
    }
    // The program's arguments ride on the reaper's command line.
    if (err == E2BIG) return {How::StartFailed, err};
    // The reaper was found to be an executable file before its start: a
    // refusal now is the system's.
    if (err == EPERM || err == EACCES)
        return SystemRefused(err, "the tool's reaper " + reaper,
                             StrFormat("check the sandbox or security policy the tool runs under, and that %s is "
                                       "not on a file system mounted noexec",
                                       Folder(reaper).c_str()));
    return ReaperFault(reaper, err, StrFormat("could not start: %s", std::strerror(err)));
}

} // namespace SharedDefs::detail
