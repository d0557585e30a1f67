#pragma once
// The one way this system rewrites a file: the bytes go to a temporary file
// in the target's folder, are flushed to disk and the temporary file is then
// renamed over the target, so that a crash or a failed write never leaves it
// half written and a reader sees either the old or the new content.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace SharedDefs {

// What becomes of a file already at the target.
enum class Existing { Replace, Refuse };

class FileWriteError : public std::runtime_error {
public:
    // Where the write stopped: the temporary file could not be made, the
    // bytes could not be written and flushed, or it could not take the
    // target's place (EEXIST: Existing::Refuse met a file).
    enum class Step { Create, Write, Rename };

    FileWriteError(Step step, int err, const std::string& what)
        : std::runtime_error(what), step_(step), err_(err) {}
    Step step() const { return step_; }
    int err() const { return err_; }

private:
    Step step_;
    int err_;
};

// Writes data as the file at path. mode, when given, is the file's exact
// permission set, held from the temporary file's creation on, so a 0600
// file is never readable by others, not even while it is written. Without
// it the file keeps the bits of the file it replaces, and a new file gets
// the usual 0666 less the process umask. With Existing::Refuse an existing
// target is left untouched and the write fails (EEXIST).
//
// Throws FileWriteError "<what> <path>: <reason>"; the temporary file is
// removed whatever happens.
void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data,
                     std::optional<mode_t> mode = std::nullopt, Existing existing = Existing::Replace);
void WriteFileAtomic(const std::string& path, std::string_view data, std::optional<mode_t> mode = std::nullopt,
                     Existing existing = Existing::Replace);

// Copies the bytes of the file at src (read in chunks, never held whole) as
// the file at dst, through a temporary file beside dst: dst holds either its
// old content or all of src, never a part. The copy is a new file: neither
// src's times and bits nor the old target's bits are carried over. Throws
// FileWriteError as above; a source that cannot be opened or read fails with
// Step::Create or Step::Write before dst is touched.
void CopyFileAtomic(const std::string& src, const std::string& dst);

// A secret (a private key): mode 0600 throughout, never over an existing file.
void WriteSecretFile(const std::string& path, std::string_view data);

} // namespace SharedDefs
