// The two set-up operations of the log manager: loading the logging
// configuration once per process, and the command-line formats.
#include "Formatters.h"
#include "Journal/LogMgr.h"
#include "Journal/Paths.h"

#include "ConsoleText.h"
#include "PathText.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/LocalTime.h"

#include <ctime>
#include <filesystem>
#include <mutex>

namespace Journal {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStampEnding = ".strftime.log"; // 13 characters
constexpr std::size_t kStampEndingLen = 13;
constexpr const char* kDefaultFormat = "%(asctime)s %(levelname)-8s %(message)s";
constexpr const char* kFileProcessFormat = "%(asctime)s [Process-%(process)s] %(levelname)-8s %(message)s";

std::string LocalStamp() {
    const std::string stamp = SharedDefs::LocalTimeText(std::time(nullptr), "%Y-%m-%d-%H_%M_%S");
    if (stamp.empty()) throw std::runtime_error("local time unavailable");
    return stamp;
}

// Gives a configured file output its final name: a name ending in
// ".strftime.log" with mode "w+" and delayed opening gets the start time in
// place of ".strftime"; any other name is looked for in the tool folder.
void SettleFileName(FileHandler& out) {
    const std::string configured = out.baseFilename();
    PrintLine("logger.handlers[Idx].baseFilename " + configured);

    auto [folder, base] = PathText::Split(configured);
    folder = PathText::Norm(folder);
    bool stamped = false;
    try {
        const bool marked = base.size() >= kStampEndingLen &&
                            base.compare(base.size() - kStampEndingLen, kStampEndingLen, kStampEnding) == 0;
        if (marked && out.mode() == "w+" && out.delay()) {
            const std::string stamp = LocalStamp();
            base = base.substr(0, base.size() - kStampEndingLen) + stamp + ".log";
            stamped = true;
            if (!SharedDefs::PathExists(folder)) fs::create_directories(folder);
        }
    } catch (const std::exception&) {
        PrintLine("rename logout file  fail, " + base + " ");
        stamped = false;
    }

    const std::string chosen = stamped ? PathText::Join(folder, base) : GetAbsFile(base);
    // The stamp alone does not part two runs started in the same second.
    if (stamped) out.claimNewFile();
    if (stamped || SharedDefs::PathExists(chosen)) out.setBaseFilename(chosen);
    else PrintLine("set logout file  fail, " + chosen + " ");
}

// Console on standard error and "logging_output.log", both at debug. The
// file opens (and is emptied) with the first record: a run that logs nothing,
// such as a help text or a usage error, leaves no file.
void AttachDefaultOutputs() {
    Logger& root = RootLogger();
    auto console = std::make_shared<StreamHandler>(stderr);
    console->setLevel(Level::Debug);
    console->setFormatter(std::make_shared<Formatter>(kDefaultFormat));
    root.addHandler(console);
    auto file = std::make_shared<FileHandler>(GetAbsFile("logging_output.log"), "w", true);
    file->setLevel(Level::Debug);
    file->setFormatter(std::make_shared<Formatter>(kDefaultFormat));
    root.addHandler(file);
    root.setLevel(Level::Debug);
}

} // namespace

void LogMgr::loadconfig() {
    // Two components loading at once must not both configure.
    static std::mutex onlyOne;
    std::lock_guard<std::mutex> lk(onlyOne);

    Logger& root = RootLogger();
    if (root.handlerCount() > 0) return;

    const std::string cfgFile = GetDefaultLogCfgFile();
    if (!SharedDefs::PathExists(cfgFile)) {
        PrintLine("logging config fail, " + cfgFile + " does not exist, set default log");
        AttachDefaultOutputs();
        return;
    }
    try {
        ConfigureFromFile(cfgFile);
    } catch (const std::exception& e) {
        // A broken configuration file must not stop the components from
        // loading: say why and log the default way.
        PrintLine("logging config fail, " + cfgFile + ": " + e.what() + ", set default log");
        AttachDefaultOutputs();
        return;
    }
    for (const auto& h : root.handlers())
        if (IsPlainFileKind(*h)) SettleFileName(static_cast<FileHandler&>(*h));
}

void LogMgr::SetEmbedExeFormat(std::optional<long long> verbose) {
    const bool quiet = verbose && *verbose == 0;
    for (const auto& h : RootLogger().handlers()) {
        if (IsConsoleKind(*h)) {
            h->setFormatter(std::make_shared<EmbedExeFormatter>());
            if (quiet) h->setLevel(Level::Info);
        } else if (IsPlainFileKind(*h)) {
            try {
                const auto f = h->formatter();
                if (f) {
                    const auto text = f->formatText();
                    if (text && text->find("process") == std::string::npos)
                        h->setFormatter(std::make_shared<Formatter>(kFileProcessFormat));
                }
            } catch (const std::exception&) {
                PrintLine("update file formmater error");
            }
            if (quiet) h->setLevel(Level::Info);
        }
    }
}

} // namespace Journal
