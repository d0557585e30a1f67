#pragma once
// Whether a file can be made where an output is named, as far as a look
// that writes nothing tells: checked for every output of a command before
// the first is written, so that one that cannot be made stops the command
// with nothing written (never a key pair made half).
#include <string>

namespace SharedDefs {

// Why no output can be made at a path, for the closing line, and what to
// write instead; empty when it may be tried.
struct OutputPlaceRefusal {
    std::string text; // "<what> <path> is a FIFO, not a regular file"
    std::string hint;
    explicit operator bool() const { return !text.empty(); }
};

// what names the output ("private key file"). Refused: something other
// than a regular file stands at path (links followed: a FIFO, a device, a
// socket, a folder), or its folder is not there or is no folder. A relative
// path's folder is told with the current folder it was looked up from.
OutputPlaceRefusal CheckOutputPlace(const std::string& what, const std::string& path);

} // namespace SharedDefs
