#pragma once
// A seam of this test program alone: it defines the C library's read and
// pread, which the library's calls reach first, so that a test can act on a
// file at the moment a reader has some of its bytes and has not yet looked
// at the file again. The shipped library carries nothing of it.
#include <functional>
#include <string>

namespace ReadSeam {

// While it lives, `act` runs once on the reading thread right after the next
// read of the file now at `path` (the same inode) returns.
class AfterNextRead {
public:
    AfterNextRead(const std::string& path, std::function<void()> act);
    ~AfterNextRead();
    AfterNextRead(const AfterNextRead&) = delete;
    AfterNextRead& operator=(const AfterNextRead&) = delete;

    // Whether `act` has run.
    bool Done() const;
};

} // namespace ReadSeam
