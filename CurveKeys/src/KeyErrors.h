#pragma once
// Exceptions of the key component. Key file failures carry a result code
// (SharedDefs::FileNotExistErr, SharedDefs::FileCheckErr) so that callers can
// answer with it.
#include <stdexcept>
#include <string>

namespace CurveKeys {

class KeyFileError : public std::runtime_error {
public:
    KeyFileError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// The sign-and-verify self-test of a key load failed.
class TestFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace CurveKeys
