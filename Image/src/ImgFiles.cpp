#include "ImgFiles.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "ImageLog.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/InputFile.h"

namespace Image::files {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// The file open for reading, or nothing with a line that says why.
std::optional<SharedDefs::InputFile> OpenLogged(const std::string& path) {
    try {
        return SharedDefs::OpenInputFile(path);
    } catch (const SharedDefs::InputFileError& e) {
        ImgLog().logError(e.what());
        return std::nullopt;
    }
}

} // namespace

using SharedDefs::StatOf;

bool IsDir(const std::string& path) {
    const auto st = StatOf(path);
    return st && S_ISDIR(st->st_mode);
}

bool IsFile(const std::string& path) {
    const auto st = StatOf(path);
    return st && !S_ISDIR(st->st_mode);
}

std::optional<std::uint64_t> Size(const std::string& path) {
    const auto st = StatOf(path);
    if (!st) return std::nullopt;
    return static_cast<std::uint64_t>(st->st_size);
}

bool AppendAll(const std::string& path, Bytes& out) {
    const std::optional<SharedDefs::InputFile> in = OpenLogged(path);
    if (!in) return false;
    const std::size_t start = out.size();
    const auto fail = [&] {
        const int err = errno;
        out.resize(start);
        return std::runtime_error("read failed: " + path + ": " + std::strerror(err));
    };
    try {
        // The whole file straight into its place, then on to the end in case
        // it grew since its size was taken.
        const auto expected = static_cast<std::size_t>(in->size);
        out.resize(start + expected);
        const long long n = SharedDefs::ReadInput(*in, std::span(out).subspan(start));
        if (n < 0) throw fail();
        out.resize(start + static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < expected) return true;
        Bytes more(kReadChunk);
        for (;;) {
            const long long m = SharedDefs::ReadInput(*in, more);
            if (m < 0) throw fail();
            out.insert(out.end(), more.begin(), more.begin() + m);
            if (static_cast<std::size_t>(m) < more.size()) return true;
        }
    } catch (const SharedDefs::InputFileError& e) {
        // A log output wrote into it while it was read: as at its open.
        out.resize(start);
        ImgLog().logError(e.what());
        return false;
    }
}

std::optional<Bytes> ReadAll(const std::string& path) {
    Bytes out;
    if (!AppendAll(path, out)) return std::nullopt;
    return out;
}

bool CanRead(const std::string& path) { return OpenLogged(path).has_value(); }

bool UsableOrLogged(const char* lead, const std::string& path) {
    const std::string why = SharedDefs::InputProblem(path);
    if (why.empty()) return true;
    SharedDefs::NoteInputProblem(path, why);
    // c_str(): a path holding a NUL byte is shown up to it.
    ImgLog().logError(std::string(lead) + " " + path.c_str() + " " + why);
    return false;
}

std::string WriteAtomic(const SharedDefs::OutputClaim& out, const Bytes& bytes, bool& refused) {
    refused = false;
    const std::string& path = out.path;
    if (path.empty()) return "no file name";
    if (IsDir(path)) return path + " is a folder";
    try {
        SharedDefs::WriteOutput(out, bytes);
    } catch (const SharedDefs::FileWriteError& e) {
        refused = e.step() == SharedDefs::FileWriteError::Step::Refused;
        return e.what();
    }
    return "";
}

} // namespace Image::files
