/*
 * Test hooks over the root logger. ResetForTests takes every output off it and puts its level,
 * argv0 and every logger's mute switch back to their defaults. LogCapture attaches an in-memory
 * output for its own lifetime, which keeps the level and message of each record reaching the root.
 */
#include "Journal/TestHooks.h"

#include "Journal/Paths.h"
#include "LogMgrInternal.h"

namespace Journal {

void ResetForTests() {
    Logger& root = RootLogger();
    for (const auto& h : root.handlers()) {
        root.removeHandler(h);
        h->close();
    }
    root.setLevel(Level::Warning);
    SetArgv0(nullptr);
    internal::SwitchAllLoggersOn();
}

class LogCapture::Sink : public Handler {
public:
    std::vector<Line> take() const {
        std::lock_guard<std::mutex> lk(mu_);
        return lines_;
    }
    void clear() {
        std::lock_guard<std::mutex> lk(mu_);
        lines_.clear();
    }

protected:
    void emit(const LogRecord& record, const std::string&) override {
        lines_.push_back(Line{record.level, record.message});
    }

private:
    std::vector<Line> lines_;
};

// The root level is saved first and then lowered to Debug, so the logger filters nothing before
// the sink sees it; the destructor detaches the sink and restores the saved level.
LogCapture::LogCapture() : sink_(std::make_shared<Sink>()), savedLevel_(RootLogger().level()) {
    RootLogger().setLevel(Level::Debug);
    RootLogger().addHandler(sink_);
}

LogCapture::~LogCapture() {
    RootLogger().removeHandler(sink_);
    RootLogger().setLevel(savedLevel_);
}

std::vector<LogCapture::Line> LogCapture::lines() const { return sink_->take(); }

// A line counts once however often the text occurs in it; each call works on a fresh copy from
// lines().
int LogCapture::Count(const std::string& text) const {
    int n = 0;
    for (const auto& line : lines())
        if (line.text.find(text) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() { sink_->clear(); }

} // namespace Journal
