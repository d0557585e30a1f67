// Outputs: the handler base, the console output and the plain file output.
#include "Journal/LogFacility.h"

#include "ConsoleText.h"
#include "LogFileOpen.h"
#include "SharedDefs/LogOutputFiles.h"
#include "SharedDefs/RunFiles.h"
#include "SharedDefs/UniqueFd.h"

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>
#include <typeinfo>
#include <utility>

namespace Journal {

namespace {

// One line on standard error, whatever the outputs are.
void SayLoggingError(const std::string& what) { WriteLine(stderr, "--- Logging error --- " + what); }
void SayLogging(const std::string& what) { WriteLine(stderr, "--- Logging --- " + what); }

} // namespace

Handler::~Handler() = default;

void Handler::setLevel(Level level) { level_.store(static_cast<int>(level)); }

Level Handler::level() const { return static_cast<Level>(level_.load()); }

void Handler::setFormatter(std::shared_ptr<Formatter> formatter) {
    std::lock_guard<std::mutex> lk(mu_);
    formatter_ = std::move(formatter);
}

std::shared_ptr<Formatter> Handler::formatter() const {
    std::lock_guard<std::mutex> lk(mu_);
    return formatter_;
}

void Handler::handle(const LogRecord& record) {
    if (static_cast<int>(record.level) < level_.load()) return;
    // Rendered before the output's lock: threads logging at once queue only
    // for the write itself. Formatters are safe to share between threads.
    static const Formatter* plain = new Formatter(); // outlives exit-time logging
    const std::shared_ptr<Formatter> own = formatter();
    std::string text;
    try {
        text = (own ? *own : *plain).format(record);
    } catch (const std::exception& e) {
        // A formatter that fails must not take the caller down with it.
        SayLoggingError(e.what());
        return;
    }
    std::lock_guard<std::mutex> lk(mu_);
    emit(record, text);
}

StreamHandler::StreamHandler(std::FILE* stream) : stream_(stream) {}

void StreamHandler::emit(const LogRecord&, const std::string& text) {
    if (stream_) WriteLine(stream_, text);
}

namespace {

bool KnownMode(const std::string& mode) { return mode == "w" || mode == "w+" || mode == "a" || mode == "a+"; }

std::atomic<bool> gHeld{false};
std::atomic<bool> gShut{false};

// What one output keeps while held: records past it are dropped and counted
// (never written before the output was checked), so a run that never
// releases cannot grow without end.
constexpr std::size_t kHeldCap = std::size_t{4} << 20;

// "is the input x" from "<path> is the input x".
std::string WhatItIs(const std::string& path, std::string clash) {
    if (clash.starts_with(path + " ")) clash.erase(0, path.size() + 1);
    return clash;
}

} // namespace

void HoldFileOutputs() { gHeld.store(true); }

void ReleaseFileOutputs() {
    gHeld.store(false);
    for (const auto& h : RootLogger().handlers())
        if (auto* file = dynamic_cast<FileHandler*>(h.get())) file->writeHeld();
}

void ShutFileOutputs() {
    gShut.store(true);
    gHeld.store(false);
    for (const auto& h : RootLogger().handlers())
        if (auto* file = dynamic_cast<FileHandler*>(h.get())) file->dropHeld();
}

FileHandler::FileHandler(std::string filename, std::string mode, bool delay)
    : StreamHandler(nullptr), filename_(std::move(filename)), mode_(std::move(mode)), delay_(delay) {
    if (!KnownMode(mode_)) throw std::invalid_argument("unsupported open mode \"" + mode_ + "\"");
    if (!delay_) {
        std::lock_guard<std::mutex> lk(mu_);
        if (!allowedLocked()) return;
        adopt(OpenLogFile(filename_, mode_, newFile_));
    }
}

FileHandler::~FileHandler() { close(); }

std::string FileHandler::baseFilename() const {
    std::lock_guard<std::mutex> lk(mu_);
    return filename_;
}

void FileHandler::setBaseFilename(const std::string& filename) {
    std::lock_guard<std::mutex> lk(mu_);
    filename_ = filename;
    checked_ = false; // another name, checked afresh before it opens
}

void FileHandler::claimNewFile() {
    std::lock_guard<std::mutex> lk(mu_);
    newFile_ = true;
}

void FileHandler::close() {
    std::lock_guard<std::mutex> lk(mu_);
    SharedDefs::UniqueFd(fd_).Close();
    fd_ = -1;
}

bool FileHandler::allowedLocked() {
    if (refused_ && !untilListed_) return false;
    const std::uint64_t version = SharedDefs::RunFilesVersion();
    if (checked_ && version == checkedVersion_) return !refused_;
    checked_ = true;
    checkedVersion_ = version;
    // An open file is the one opened, whatever name the output holds since.
    const bool open = fd_ >= 0;
    const std::string path = open ? openedPath_ : filename_;
    const std::string clash = SharedDefs::OutputRefusal({path, SharedDefs::OutputRole::LogOutput});
    // A full list holds for the process; an unlisted one until a load lists it.
    const bool untilListed = !clash.empty() && SharedDefs::RunFilesAwaitListing();
    if (clash.empty()) {
        if (refused_) {
            refused_ = untilListed_ = false;
            SayLogging("log file " + path + " written again: a load got through and its files are listed");
        }
        return true;
    }
    if (refused_ && untilListed) return false; // said when it began
    refused_ = true;
    untilListed_ = untilListed;
    // A file the output has written stays open while the refusal may lift:
    // nothing goes into it meanwhile, and the run's lines go on there after.
    const bool keep = untilListed && open && changed_;
    if (!keep) {
        if (open && created_ && !changed_) RemoveUnwrittenLog(path, fd_);
        SharedDefs::UniqueFd(fd_).Close();
        fd_ = -1;
    }
    // Held until a load lists the configuration's names: a notice of why,
    // not an error of the output's own.
    if (untilListed) {
        const std::string file = SharedDefs::RunFilesUnlistedFile();
        SayLogging("log file " + path + " held back until a load of " + (file.empty() ? "the configuration" : file) +
                   " gets through: it may be a file that configuration names, which are not all listed (" +
                   SharedDefs::RunFilesUnlisted() + ")");
        return false;
    }
    const std::string head = !open ? "cannot open log file " + path : "log file " + path + " closed";
    SayLoggingError(head + ": it " + WhatItIs(path, clash) + "; nothing is written there");
    return false;
}

void FileHandler::adopt(OpenedLog log) {
    filename_ = log.path;
    openedPath_ = std::move(log.path);
    emptyFirst_ = log.emptyFirst;
    created_ = log.created;
    changed_ = false;
    fd_ = log.fd.release();
}

void FileHandler::openLocked() {
    try {
        adopt(OpenLogFile(filename_, mode_, newFile_));
    } catch (const std::runtime_error& e) {
        sayFailure(e.what());
    }
}

void FileHandler::sayFailure(const std::string& what) {
    if (!failing_) SayLoggingError(what);
    failing_ = true;
}

void FileHandler::emit(const LogRecord&, const std::string& text) {
    // An output refused until a load lists the run's files keeps the lines
    // of that load while held: they go out once it has got through.
    if ((refused_ && !untilListed_) || gShut.load()) return;
    if (gHeld.load()) {
        if (held_.size() + text.size() + 1 <= kHeldCap) {
            held_ += text;
            held_ += '\n';
        } else {
            ++droppedHeld_;
        }
        return;
    }
    // What was kept goes first, in one write with this record.
    writeLocked(heldLines() + text + '\n');
}

std::string FileHandler::heldLines() {
    std::string lines = std::exchange(held_, std::string());
    if (droppedHeld_ == 0) return lines;
    // A refused output drops the count with the rest.
    if (!allowedLocked()) {
        droppedHeld_ = 0;
        return lines;
    }
    const std::string note = std::to_string(droppedHeld_) + " log records dropped: past the " +
                             std::to_string(kHeldCap >> 20) + " MB kept while the run did not yet know its files";
    droppedHeld_ = 0;
    SayLoggingError("log file " + filename_ + ": " + note);
    return lines + "--- " + note + " ---\n";
}

void FileHandler::writeHeld() {
    std::lock_guard<std::mutex> lk(mu_);
    if (gShut.load()) return;
    if (!held_.empty() || droppedHeld_ != 0) writeLocked(heldLines());
    // An output that opened its file at start-up and kept nothing is checked
    // against the run's files all the same, so a file its open made for a
    // name the command writes is taken back before the command runs.
    else if (fd_ >= 0) allowedLocked();
}

void FileHandler::dropHeld() {
    std::lock_guard<std::mutex> lk(mu_);
    held_.clear();
    droppedHeld_ = 0;
}

// A file that cannot be opened or written is tried again with each record:
// a disk that fills up in a long-running host may have room again later.
void FileHandler::writeLocked(const std::string& lines) {
    if (!allowedLocked()) return;
    if (fd_ < 0) openLocked();
    if (fd_ < 0) return;
    // Noted before its first change: from then on no run reads it as an input.
    if (!changed_) {
        SharedDefs::NoteLogOutputFile(fd_);
        changed_ = true;
    }
    if (emptyFirst_) {
        try {
            EmptyLog(fd_);
            emptyFirst_ = false;
        } catch (const std::system_error& e) {
            sayFailure("cannot empty log file " + filename_ + ": " + e.code().message());
            return;
        }
    }
    // One write a record: lines of runs appending to one file stay whole.
    // After a failure the record starts a line of its own, since the failed
    // one may have left a part.
    const std::string out = (writeFailed_ ? "\n" : "") + lines;
    if (SharedDefs::WriteAll(fd_, {reinterpret_cast<const std::uint8_t*>(out.data()), out.size()})) {
        failing_ = writeFailed_ = false;
        return;
    }
    const int cause = errno;
    writeFailed_ = true;
    sayFailure("cannot write log file " + filename_ + ": " + std::generic_category().message(cause) +
               "; later lines are tried again");
}

bool IsConsoleKind(const Handler& handler) { return typeid(handler) == typeid(StreamHandler); }

bool IsPlainFileKind(const Handler& handler) { return typeid(handler) == typeid(FileHandler); }

} // namespace Journal
