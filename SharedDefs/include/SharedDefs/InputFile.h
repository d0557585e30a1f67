#pragma once
// The one way this system reads a file that comes from outside: configuration
// and the files it names, product files, image-info records, key files, eFuse
// files, images and package sources. The file is opened without blocking, so
// that a FIFO or a device put in its place cannot stall a command; it must be
// a regular file, no larger than the caller's cap, and only then is it read.
// What a path names is learnt before anything is opened: a terminal or other
// device is never opened at all, and nothing becomes a controlling terminal.
// Each file opened is noted as a file of the run (RunFiles.h): no output of
// the run replaces it. A file that a log output of this process has written into is never taken
// (LogOutputFiles.h): it may hold log lines in place of the bytes it had. It
// is refused at its open and again after each read of its bytes, so that a
// log output whose first line goes into it while it is read is caught too.
// Callers keep their own result codes: the error says what went wrong and
// names the path, the caller decides what it means. A stop (UserBreak.h)
// ends a read: each read of bytes first looks whether the thread's command
// is stopped (CommandStopped: also by a stop a step took before and did not
// pass on) and throws UserBreak, and a whole file is read in pieces, so a
// large one is given up between them.
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/UniqueFd.h"

namespace SharedDefs {

enum class InputFault {
    Open,       // it cannot be opened: missing, no permission, a dangling link
    NotRegular, // a folder, FIFO, device or socket
    TooLarge,   // more bytes than the caller's cap
    Read,       // a read failed after the open
    LogOutput,  // a log output of this process has written into it
};

class InputFileError : public std::runtime_error {
public:
    InputFileError(InputFault fault, int err, const std::string& what)
        : std::runtime_error(what), fault_(fault), err_(err) {}
    InputFault fault() const { return fault_; }
    int err() const { return err_; }

private:
    InputFault fault_;
    int err_;
};

inline constexpr std::uint64_t kNoSizeCap = std::numeric_limits<std::uint64_t>::max();
// Configuration, product, record, description, key and header files: far
// larger than any real one, small enough to hold in memory. Images and data
// files have no cap of their own.
inline constexpr std::uint64_t kSmallFileCap = 64ULL << 20;

// An outside file open for reading (blocking again), with its size and
// status at the open. Its bytes are read with ReadInput or ReadInputAt, never
// through fd: only they check the file again once the bytes are in.
struct InputFile {
    UniqueFd fd;
    std::uint64_t size = 0;
    struct stat status{};
    std::string path; // as the caller named it, for the errors
};

// Why a file a log output wrote into is not read, said after its path.
inline constexpr const char* kLogOutputProblem =
    "is a log file of this run (logging.conf names it): it may hold log lines and is not used";

// Opens path for reading as above; throws InputFileError.
InputFile OpenInputFile(const std::string& path, std::uint64_t cap = kNoSizeCap);

// Fills buf from the file's current offset, short only at its end; the
// count read, or -1 (errno set). Throws InputFileError (LogOutput) when a log
// output has written into the file by the time the bytes are read, and
// UserBreak, reading nothing, when this thread's command is stopped.
long long ReadInput(const InputFile& in, std::span<std::uint8_t> buf);

// The same from byte offset on, the file's offset left as it is.
long long ReadInputAt(const InputFile& in, std::span<std::uint8_t> buf, std::uint64_t offset);

// open(2) of path read-only, without blocking and without a controlling
// terminal, refused unless it is a regular file, then made blocking again:
// for a descriptor handed on (the file a child reads). Throws InputFileError
// (Open or NotRegular). A file is opened for writing only through the output
// door (OutputDoor.h).
UniqueFd OpenRegularFile(const std::string& path);

// The whole file, at most cap bytes; throws InputFileError, or UserBreak
// at a stop. A file that grows past the cap while it is read is refused too.
Bytes ReadInputFile(const std::string& path, std::uint64_t cap);
std::string ReadInputText(const std::string& path, std::uint64_t cap);

// The first count bytes of the file, fewer when it is shorter: for a format
// of fixed size, whose callers judge a longer file by the byte past it.
Bytes ReadInputHead(const std::string& path, std::size_t count);

// Why path cannot be read as an input file, or "" when it can: "does not
// exist", "is a folder", "is a FIFO", "is a character device", "cannot be
// read (Permission denied)", "holds a NUL byte", "is empty text",
// kLogOutputProblem, FileLimitProblem's words (FileCause.h). Said after
// the path in the line that refuses a file before anything is sent or
// written. A regular file is opened without blocking and not read; nothing
// else is opened.
std::string InputProblem(const std::string& path);

} // namespace SharedDefs
