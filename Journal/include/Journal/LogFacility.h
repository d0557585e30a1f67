#pragma once
// The logging facility under the module loggers: one process-wide root logger
// with a level and an ordered list of outputs (handlers), console and plain
// file outputs, and formatters driven by a format text such as
// "%(asctime)s %(levelname)-8s %(message)s".
//
// Every output serialises its own writes, so each record comes out as one
// whole line even when many threads log at once.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Journal {

// The five write levels; NotSet (0) lets everything through when used as the
// level of a logger or an output.
enum class Level { NotSet = 0, Debug = 10, Info = 20, Warning = 30, Error = 40, Critical = 50 };

// "DEBUG", "INFO", ... or "Level N" for any other number.
std::string LevelName(Level level);
// The level that a name such as "DEBUG" stands for; nullopt for other texts.
std::optional<Level> LevelFromName(const std::string& name);

struct LogRecord {
    Level level = Level::Info;
    std::string message;
    std::string loggerName;
    std::chrono::system_clock::time_point created;
    long process = 0;
    std::string excText; // rendered failure, written on the lines after the message
};

// Renders records by a format text. The placeholders are %(name)s with an
// optional '-' (left align), width and .precision, and %(name)d for numbers;
// names: asctime, levelname, levelno, message, process, name. "%%" is a
// percent sign. An unknown name or a bad conversion throws
// std::invalid_argument when the text is set.
class Formatter {
public:
    // No text: renders "%(message)s" but reports no format text.
    Formatter();
    explicit Formatter(const std::string& fmt);
    virtual ~Formatter();

    virtual std::string format(const LogRecord& record) const;
    // The format text, or nullopt when made without one.
    virtual std::optional<std::string> formatText() const;

protected:
    // Replaces the format text in force for the next record. Callable while
    // rendering, hence const; the text sits behind the formatter's own lock.
    void setFormatText(const std::string& fmt) const;

private:
    struct Template;
    mutable std::mutex mu_;
    mutable std::shared_ptr<const Template> tpl_;
    mutable std::optional<std::string> text_;
};

// One output. Records below its level are dropped; the rest are formatted by
// its formatter (message only when it has none) and written whole.
class Handler {
public:
    virtual ~Handler();

    void setLevel(Level level);
    Level level() const;
    void setFormatter(std::shared_ptr<Formatter> formatter);
    std::shared_ptr<Formatter> formatter() const;

    void handle(const LogRecord& record);
    virtual void close() {}

protected:
    // Writes one record rendered as text; called with mu_ held.
    virtual void emit(const LogRecord& record, const std::string& text) = 0;
    mutable std::mutex mu_;

private:
    std::atomic<int> level_{0};
    std::shared_ptr<Formatter> formatter_;
};

// Console output: standard error unless another stream is given.
class StreamHandler : public Handler {
public:
    explicit StreamHandler(std::FILE* stream = stderr);

protected:
    void emit(const LogRecord& record, const std::string& text) override;
    std::FILE* stream_;
};

struct OpenedLog; // a file just opened for an output (internal)

// Plain file output. Modes "w", "w+", "a" and "a+"; any other mode throws
// std::invalid_argument. Without delay the file opens at once (a failure
// throws std::runtime_error); with delay it opens, under the name held then,
// when the first record arrives. Replacing the name of an output that has
// already opened its file keeps writing to that file.
//
// A run never empties or shares another run's log: "w" and "w+" empty a file
// only while no other output, of this process or another, holds it, and an
// output told to claimNewFile creates a file of its own. When the name is
// taken the output opens the first free name with "-1", "-2", ... before the
// extension, and baseFilename tells it. Only a regular file is opened: a
// FIFO or device in its place fails the open in every mode and never holds
// the run. A file that cannot be opened or written (a full disk, the
// file-size limit, a removed folder) is said on standard error with its name
// and the cause, once for each stretch of failures; the record is lost, the
// run goes on, and each later record is tried again.
//
// No output writes into a file of the run (SharedDefs/RunFiles.h: the tool's
// own files, the configuration in use, the inputs of the command): the name
// is checked before the file opens, and an open file again before the next
// record whenever the run's files have changed. A refused output is said on
// standard error once, with its path, and writes nothing more; the other
// outputs go on. A "w" or "w+" file is emptied just before its first line,
// and a file the output's open created is removed again when the output is
// refused while that file is still empty, so an output refused before it
// writes leaves the file as it was, or leaves none. A file the output writes
// into is noted first (SharedDefs/LogOutputFiles.h): no run reads it as an
// input afterwards.
class FileHandler : public StreamHandler {
public:
    FileHandler(std::string filename, std::string mode = "a", bool delay = false);
    ~FileHandler() override;

    std::string baseFilename() const;
    void setBaseFilename(const std::string& filename);
    const std::string& mode() const { return mode_; }
    bool delay() const { return delay_; }
    // The file, when it opens, is created new: one run, one file.
    void claimNewFile();
    void close() override;
    // Writes the records kept while file outputs were held (HoldFileOutputs).
    void writeHeld();
    // Forgets them (ShutFileOutputs).
    void dropHeld();

protected:
    void emit(const LogRecord& record, const std::string& text) override;

private:
    void adopt(OpenedLog log);
    void openLocked();
    // Whether the output may write to its file: refuses it (said once) when
    // its name is a file of the run. A refusal only until a load lists the
    // run's files lifts at the first check after such a load (said once).
    bool allowedLocked();
    void writeLocked(const std::string& lines);
    void sayFailure(const std::string& what);
    // The kept records, then a line with the count of those dropped past the
    // bound (said on standard error too); nothing is kept afterwards.
    std::string heldLines();
    std::string filename_;
    std::string mode_;
    bool delay_;
    bool newFile_ = false;
    bool failing_ = false;     // the last open or write failed and was said
    bool writeFailed_ = false; // the last write failed, perhaps after a part
    bool emptyFirst_ = false;  // the file is emptied before the first line
    bool refused_ = false;     // its name is a file of the run: it writes nothing
    bool untilListed_ = false; // refused only while the run's files are not all listed
    bool created_ = false;     // the open made the file
    bool changed_ = false;     // the output has emptied or written the open file
    bool checked_ = false;     // checkedVersion_ holds the version last checked against
    std::uint64_t checkedVersion_ = 0;
    std::string held_;       // records kept while file outputs are held
    std::uint64_t droppedHeld_ = 0; // records past the bound while held
    std::string openedPath_; // the name the open file was opened under
    int fd_ = -1;
};

// While file outputs are held, the records a file output takes wait in
// memory (up to 4 MB an output; records past it are dropped and their count
// is said once, on standard error and in the file, when released) and no
// file opens for them; ReleaseFileOutputs lets every file output of the root
// logger write what it kept, in order, and later records as they come. The
// main component holds its outputs from its start until its first
// configuration load has noted the files its run reads, so that not even its
// first lines land in one of them.
void HoldFileOutputs();
void ReleaseFileOutputs();
// For a run that ends before it could name its files (a command line whose
// configuration cannot be set): what the file outputs kept is dropped, and
// they write nothing for the rest of the process; the console has had every
// line.
void ShutFileOutputs();

// Exact kind tests: an output of a derived kind passes neither.
bool IsConsoleKind(const Handler& handler);
bool IsPlainFileKind(const Handler& handler);

class Logger {
public:
    explicit Logger(std::string name);

    const std::string& name() const { return name_; }
    void setLevel(Level level);
    Level level() const;
    // Whether a record of this level passes the logger's own level; one
    // atomic read.
    bool isEnabledFor(Level level) const { return static_cast<int>(level) >= level_.load(std::memory_order_relaxed); }

    void addHandler(std::shared_ptr<Handler> handler);
    void removeHandler(const std::shared_ptr<Handler>& handler);
    // The outputs in their order, as a snapshot.
    std::vector<std::shared_ptr<Handler>> handlers() const;
    std::size_t handlerCount() const;

    void log(Level level, const std::string& message, std::exception_ptr failure = nullptr);
    void debug(const std::string& message) { log(Level::Debug, message); }
    void info(const std::string& message) { log(Level::Info, message); }
    void warning(const std::string& message) { log(Level::Warning, message); }
    void error(const std::string& message) { log(Level::Error, message); }
    // Error-level record with the failure's type and what() after the message.
    void error(const std::string& message, std::exception_ptr failure) {
        log(Level::Error, message, std::move(failure));
    }
    void critical(const std::string& message) { log(Level::Critical, message); }

private:
    std::string name_;
    mutable std::mutex mu_;
    std::atomic<int> level_;
    std::vector<std::shared_ptr<Handler>> handlers_;
};

// The process-wide root logger (the logger of the empty name). It starts at
// warning level without outputs; while it has none, warnings and worse still
// reach standard error, message only.
Logger& RootLogger();

// Configures the root logger from an ini-style logging configuration file
// (layout in Journal/README.md). Everything is built first and attached only
// when the whole file is good; any fault throws std::runtime_error with the
// reason and leaves the root logger as it was.
void ConfigureFromFile(const std::string& path);

} // namespace Journal
