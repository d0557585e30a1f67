// The two set-up operations of the log manager: loading the logging
// configuration once per process, and the command-line formats.
#include "Formatters.h"
#include "Journal/LogMgr.h"
#include "Journal/Paths.h"

#include "ConsoleText.h"
#include "PathText.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/LocalTime.h"
#include "SharedDefs/SameFile.h"

#include <sys/stat.h>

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

bool LogName(const std::string& path) {
    const std::string base = PathText::Split(path).second;
    return base.size() >= 4 && base.compare(base.size() - 4, 4, ".log") == 0;
}

// Why the file at chosen, which is there (links followed), is no log of an
// output's own, or "" when it is one. An output not stamped moves only onto
// such a log: a name ending in ".log" that is, links followed, a regular
// file of such a name and of no other name (a hard link may be a key). A
// key, an image or a configuration of the output's base name is never one.
std::string NotOwnLog(const std::string& chosen, const std::string& file) {
    const auto st = SharedDefs::StatOf(file);
    if (!st || !S_ISREG(st->st_mode)) return SharedDefs::InputProblem(file.empty() ? chosen : file);
    if (!LogName(chosen)) return "is not named *.log";
    if (!LogName(file)) return "leads to " + file + ", not named *.log";
    if (st->st_nlink != 1) return "has another name too (a hard link)";
    return "";
}

// The file an output not stamped moves onto from the name chosen in the tool
// folder, or "" when it keeps its configured name; then the one line said,
// if any. The file is named as it is, so that the name checked before each
// record is the file the output opens.
std::string OwnLogAt(const std::string& configured, const std::string& chosen) {
    if (!SharedDefs::PathExists(chosen)) {
        PrintLine("set logout file  fail, " + chosen + " ");
        return "";
    }
    const std::string file = SharedDefs::WillBePath(chosen);
    const std::string why = NotOwnLog(chosen, file);
    if (why.empty()) return file;
    // An output whose open reaches that very thing keeps it: the open says,
    // once, what is wrong with it (a FIFO, a folder).
    if (file.empty() || SharedDefs::WillBePath(configured) != file)
        PrintLine("log file " + configured + " keeps its name: " + chosen + " " + why);
    return "";
}

// Gives a configured file output its final name: a name ending in
// ".strftime.log" with mode "w+" and delayed opening gets the start time in
// place of ".strftime"; any other name moves onto a log of its base name in
// the tool folder (OwnLogAt), and says so when that is another file.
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

    if (stamped) {
        // The stamp alone does not part two runs started in the same second.
        out.claimNewFile();
        out.setBaseFilename(PathText::Join(folder, base));
        return;
    }
    const std::string moved = OwnLogAt(configured, GetAbsFile(base));
    if (moved.empty()) return;
    if (!SharedDefs::SameFile(configured, moved))
        PrintLine("log file " + configured + " moved to " + moved + ", the log of that name in the tool folder");
    out.setBaseFilename(moved);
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
