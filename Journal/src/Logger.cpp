// The root logger: its level, its ordered outputs and the record dispatch.
#include "Journal/LogFacility.h"

#include "Journal/ExceptionHook.h"

#include <algorithm>
#include <unistd.h>

namespace Journal {

Logger::Logger(std::string name) : name_(std::move(name)), level_(static_cast<int>(Level::Warning)) {}

void Logger::setLevel(Level level) { level_.store(static_cast<int>(level)); }

Level Logger::level() const { return static_cast<Level>(level_.load()); }

void Logger::addHandler(std::shared_ptr<Handler> handler) {
    std::lock_guard<std::mutex> lk(mu_);
    if (std::find(handlers_.begin(), handlers_.end(), handler) == handlers_.end())
        handlers_.push_back(std::move(handler));
}

void Logger::removeHandler(const std::shared_ptr<Handler>& handler) {
    std::lock_guard<std::mutex> lk(mu_);
    handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), handler), handlers_.end());
}

std::vector<std::shared_ptr<Handler>> Logger::handlers() const {
    std::lock_guard<std::mutex> lk(mu_);
    return handlers_;
}

std::size_t Logger::handlerCount() const {
    std::lock_guard<std::mutex> lk(mu_);
    return handlers_.size();
}

void Logger::log(Level level, const std::string& message, std::exception_ptr failure) {
    if (static_cast<int>(level) < level_.load()) return;
    LogRecord record;
    record.level = level;
    record.message = message;
    record.loggerName = name_;
    record.created = std::chrono::system_clock::now();
    record.process = static_cast<long>(::getpid());
    if (failure) record.excText = DescribeException(failure);

    const auto outputs = handlers();
    if (outputs.empty()) {
        // Nothing configured yet: warnings and worse still reach the console.
        static StreamHandler* lastResort = new StreamHandler(stderr); // outlives exit-time logging
        if (level >= Level::Warning) lastResort->handle(record);
        return;
    }
    for (const auto& h : outputs) h->handle(record);
}

Logger& RootLogger() {
    // Never destroyed, so components may still log while the process exits.
    static Logger* root = new Logger("");
    return *root;
}

} // namespace Journal
