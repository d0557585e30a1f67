#pragma once
// A seam of this test program alone: it defines the C library's open, which
// the library's calls reach first, so that a test can stand in for a folder
// that takes no new file and act at that moment, between the door's first
// look at a name and the open of the write that follows. The shipped library
// carries nothing of it.
#include <functional>
#include <string>

namespace CreateSeam {

// While it lives, the next open that would create a new file in `folder`
// (O_CREAT with O_EXCL, as a staged write's temporary file) runs `act` on
// the opening thread and fails with EACCES, as a folder without write
// permission refuses it.
class RefuseNextCreate {
public:
    RefuseNextCreate(std::string folder, std::function<void()> act);
    ~RefuseNextCreate();
    RefuseNextCreate(const RefuseNextCreate&) = delete;
    RefuseNextCreate& operator=(const RefuseNextCreate&) = delete;

    // Whether a create was refused.
    bool Done() const;
};

// While it lives, `act` runs once on the opening thread right before the
// next open of `path` (that text, any flags) goes on as asked: the moment
// between a door's look at a name and the open that follows.
class BeforeNextOpen {
public:
    BeforeNextOpen(std::string path, std::function<void()> act);
    ~BeforeNextOpen();
    BeforeNextOpen(const BeforeNextOpen&) = delete;
    BeforeNextOpen& operator=(const BeforeNextOpen&) = delete;

    // Whether `act` has run.
    bool Done() const;
};

} // namespace CreateSeam
