#pragma once
// The file-size limit (RLIMIT_FSIZE) lowered for one test, with SIGXFSZ
// ignored as the command-line program ignores it, so that a write past the
// limit fails with EFBIG, as on a full disk, instead of ending the process.
// Both are put back when the object goes.
#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>

namespace TestSupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) throw std::runtime_error("getrlimit failed");
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("setrlimit failed");
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_ {};
    sighandler_t oldHandler_ = SIG_DFL;
};

} // namespace TestSupport
