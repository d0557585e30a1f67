#pragma once
// The board's process id in a file beside its port, so that an outside reset
// command can find the board of a port and signal it. Removed when the board
// stops, unless another board has taken the file over meanwhile.
#include <string>

namespace SimBoard {

class PidFile {
public:
    // Throws std::runtime_error when the file cannot be written.
    explicit PidFile(std::string path);
    ~PidFile();
    PidFile(const PidFile&) = delete;
    PidFile& operator=(const PidFile&) = delete;

private:
    std::string path_;
    std::string content_;
};

} // namespace SimBoard
