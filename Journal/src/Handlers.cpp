// Outputs: the handler base, the console output and the plain file output.
#include "Journal/LogFacility.h"

#include "ConsoleText.h"
#include "LogFileOpen.h"
#include "SharedDefs/UniqueFd.h"

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

namespace Journal {

namespace {

// One line on standard error, whatever the outputs are.
void SayLoggingError(const std::string& what) { WriteLine(stderr, "--- Logging error --- " + what); }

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

} // namespace

FileHandler::FileHandler(std::string filename, std::string mode, bool delay)
    : StreamHandler(nullptr), filename_(std::move(filename)), mode_(std::move(mode)), delay_(delay) {
    if (!KnownMode(mode_)) throw std::invalid_argument("unsupported open mode \"" + mode_ + "\"");
    if (!delay_) {
        std::lock_guard<std::mutex> lk(mu_);
        OpenedLog log = OpenLogFile(filename_, mode_, newFile_);
        filename_ = std::move(log.path);
        fd_ = log.fd.release();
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

void FileHandler::openLocked() {
    try {
        OpenedLog log = OpenLogFile(filename_, mode_, newFile_);
        filename_ = std::move(log.path);
        fd_ = log.fd.release();
    } catch (const std::runtime_error& e) {
        sayFailure(e.what());
    }
}

void FileHandler::sayFailure(const std::string& what) {
    if (!failing_) SayLoggingError(what);
    failing_ = true;
}

// A file that cannot be opened or written is tried again with each record:
// a disk that fills up in a long-running host may have room again later.
void FileHandler::emit(const LogRecord&, const std::string& text) {
    if (fd_ < 0) openLocked();
    if (fd_ < 0) return;
    // One write a record: lines of runs appending to one file stay whole.
    // After a failure the record starts a line of its own, since the failed
    // one may have left a part.
    const std::string line = (writeFailed_ ? "\n" : "") + text + '\n';
    if (SharedDefs::WriteAll(fd_, {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()})) {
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
