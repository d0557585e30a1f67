// Outputs: the handler base, the console output and the plain file output.
#include "Journal/LogFacility.h"

#include "ConsoleText.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

namespace Journal {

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
        std::fprintf(stderr, "--- Logging error --- %s\n", e.what());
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
        openLocked();
        if (!stream_)
            throw std::system_error(errno, std::generic_category(), "cannot open log file " + filename_);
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

void FileHandler::close() {
    std::lock_guard<std::mutex> lk(mu_);
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
}

void FileHandler::openLocked() {
    // 'e': the descriptor is not handed on to child programs.
    const std::string m = mode_ + "e";
    stream_ = std::fopen(filename_.c_str(), m.c_str());
}

void FileHandler::emit(const LogRecord& record, const std::string& text) {
    if (!stream_ && !openFailed_) {
        openLocked();
        if (!stream_) {
            // Said once; later records for this output are dropped.
            openFailed_ = true;
            std::fprintf(stderr, "--- Logging error --- cannot open log file %s\n", filename_.c_str());
        }
    }
    StreamHandler::emit(record, text);
}

bool IsConsoleKind(const Handler& handler) { return typeid(handler) == typeid(StreamHandler); }

bool IsPlainFileKind(const Handler& handler) { return typeid(handler) == typeid(FileHandler); }

} // namespace Journal
