#pragma once
// The one way this system rewrites a file, behind the output door
// (OutputDoor.h), which alone calls these writes: the bytes go to a temporary file
// in the target's folder, are flushed to disk and the temporary file is then
// renamed over the target, so that a crash or a failed write never leaves it
// half written and a reader sees either the old or the new content.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <sys/stat.h>
#include <sys/types.h>

#include "SharedDefs/UniqueFd.h"

namespace SharedDefs {

// What becomes of a file already at the target.
enum class Existing { Replace, Refuse };

class FileWriteError : public std::runtime_error {
public:
    // Where the write stopped: the temporary file could not be made, the
    // bytes could not be written and flushed, or it could not take the
    // target's place (EEXIST: Existing::Refuse met a file), or the output
    // door refused it as a file of the run (OutputDoor.h), nothing opened.
    enum class Step { Create, Write, Rename, Refused };

    FileWriteError(Step step, int err, const std::string& what)
        : std::runtime_error(what), step_(step), err_(err) {}
    Step step() const { return step_; }
    int err() const { return err_; }

private:
    Step step_;
    int err_;
};

// Whether a file found beside a target under the name of a crashed write's
// leftover (its status, as opened) is to be kept: no clean-up removes it.
// Where none is given, the run's own files are kept (the output door's list).
using KeepFile = std::function<bool(const struct stat&)>;

// Every replace below goes through the target's symlinks: the links stay and
// the file they end at gets the new content (a temporary file beside that
// file takes its place). A target that exists but is not a regular file (a
// folder, a FIFO, a device) is refused with Step::Create before anything is
// written. Unless a mode is given, the new file has the replaced file's
// permission bits, and a new file the usual 0666 less the process umask.

// New content in a temporary file beside the file it is to replace, put in
// place by Commit(). Several of them let a caller check every new content
// before any target changes. Dropped uncommitted, the temporary file goes.
class StagedFile {
public:
    static StagedFile Write(const std::string& path, std::span<const std::uint8_t> data,
                            std::optional<mode_t> mode = std::nullopt, const KeepFile& keep = {});
    // The bytes of the file at src (read in chunks, never held whole). A
    // source that is not a regular file, or cannot be opened or read, fails
    // with Step::Create or Step::Write; a FIFO is never waited on.
    static StagedFile Copy(const std::string& src, const std::string& dst, const KeepFile& keep = {});

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    // Where the new content is until Commit().
    const std::string& StagedPath() const { return tmp_; }
    // The file that Commit() replaces: the target with its symlinks followed.
    const std::string& Target() const { return target_; }
    // The status of that file when it was staged, none when it was not there.
    const std::optional<struct stat>& TargetStatus() const { return targetStatus_; }
    // Renames the new content over the target, only while the target is
    // still the file it was when staged (none, or the same file); throws
    // Step::Rename.
    void Commit();

private:
    friend void CommitAll(std::span<StagedFile> files);
    // The target's content as it is, under a second name beside it, so that
    // a rename over it can be undone: a hard link, or where the file system
    // has none, a copy.
    static StagedFile OldContentOf(const std::string& target);
    StagedFile(std::string target, std::string tmp, UniqueFd lock)
        : target_(std::move(target)), tmp_(std::move(tmp)), lock_(std::move(lock)) {}
    // Step::Rename unless the target is still the file it was when staged.
    void CheckTargetUnchanged() const;
    std::string target_;
    std::string tmp_;
    UniqueFd lock_; // marks tmp_ as in use while it waits
    bool staged_ = false; // made by Write or Copy, whose target was looked at
    std::optional<struct stat> targetStatus_;
};

// Puts every staged file in place, in order, or none of them: when one
// cannot take its target's place, the targets already replaced get their
// old content back (a target that was new goes again), and that file's
// Step::Rename error is thrown.
void CommitAll(std::span<StagedFile> files);

// Writes data as the file at path. mode, when given, is the file's exact
// permission set, held from the temporary file's creation on, so a 0600
// file is never readable by others, not even while it is written. With
// Existing::Refuse an existing target (a symlink included) is left untouched
// and the write fails (EEXIST).
//
// A replace whose folder takes no new file (no permission) while the file
// itself may be written rewrites the file in place instead, a plain
// overwrite that a crash can leave half done; never a file with other hard
// links, whose other names would change with it.
//
// Every write first removes the leftovers of earlier writes of the same
// target that crashed (temporary files beside it that no writer holds, with
// no other name, and that keep does not keep).
//
// Throws FileWriteError "<what> <path>: <reason>"; the temporary file is
// removed whatever happens.
void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data,
                     std::optional<mode_t> mode = std::nullopt, Existing existing = Existing::Replace,
                     const KeepFile& keep = {});
void WriteFileAtomic(const std::string& path, std::string_view data, std::optional<mode_t> mode = std::nullopt,
                     Existing existing = Existing::Replace, const KeepFile& keep = {});

// Copies the bytes of the file at src as the file at dst (StagedFile::Copy,
// then Commit): dst holds either its old content or all of src, never a
// part. src's times and bits are not carried over.
void CopyFileAtomic(const std::string& src, const std::string& dst);

// A secret (a private key): mode 0600 throughout, never over an existing file.
void WriteSecretFile(const std::string& path, std::string_view data);

} // namespace SharedDefs
