#pragma once
// The logging facility as tests need it, built on Journal's public API: back
// to its state when a process starts, and a capture of what reaches it.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Journal/LogFacility.h"
#include "Journal/LogMgr.h"

namespace TestSupport {

// Closes and removes every output of the root logger, puts its level back to
// warning and switches the dummy logger back on. Named loggers keep their
// switch: a test that mutes one switches it back itself.
inline void ResetLogging() {
    Journal::Logger& root = Journal::RootLogger();
    for (const auto& h : root.handlers()) {
        root.removeHandler(h);
        h->close();
    }
    root.setLevel(Journal::Level::Warning);
    Journal::LogMgr::Instance().DummyModLog().setOn();
}

// For its lifetime attaches an output to the root logger that keeps every
// record (message text with the logger prefix) and lowers the root level to
// debug; the level in force before comes back afterwards.
class LogCapture {
public:
    struct Line {
        Journal::Level level;
        std::string text;
    };

    LogCapture() : sink_(std::make_shared<Sink>()), savedLevel_(Journal::RootLogger().level()) {
        Journal::RootLogger().setLevel(Journal::Level::Debug);
        Journal::RootLogger().addHandler(sink_);
    }
    ~LogCapture() {
        Journal::RootLogger().removeHandler(sink_);
        Journal::RootLogger().setLevel(savedLevel_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const { return sink_->Take(); }
    // The texts of the kept lines of one level.
    std::vector<std::string> At(Journal::Level level) const {
        std::vector<std::string> out;
        for (const auto& line : lines())
            if (line.level == level) out.push_back(line.text);
        return out;
    }
    // How many kept lines contain text anywhere.
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& line : lines())
            if (line.text.find(text) != std::string::npos) ++n;
        return n;
    }
    bool Contains(const std::string& text) const { return Count(text) > 0; }
    // Every kept line, each ended by a line break.
    std::string Text() const {
        std::string all;
        for (const auto& line : lines()) all += line.text + "\n";
        return all;
    }
    void clear() { sink_->Clear(); }

private:
    class Sink : public Journal::Handler {
    public:
        std::vector<Line> Take() const {
            std::lock_guard<std::mutex> lk(mu_);
            return lines_;
        }
        void Clear() {
            std::lock_guard<std::mutex> lk(mu_);
            lines_.clear();
        }

    protected:
        void emit(const Journal::LogRecord& record, const std::string&) override {
            lines_.push_back(Line{record.level, record.message});
        }

    private:
        std::vector<Line> lines_;
    };

    std::shared_ptr<Sink> sink_;
    Journal::Level savedLevel_;
};

} // namespace TestSupport
