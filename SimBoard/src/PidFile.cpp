/*
 * Writes the process id and a newline atomically on construction; on destruction, removes the file
 * only if it still holds exactly that text.
 */
#include "PidFile.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "SharedDefs/AtomicFile.h"

namespace SimBoard {

PidFile::PidFile(std::string path) : path_(std::move(path)), content_(std::to_string(getpid()) + "\n") {
    SharedDefs::WriteFileAtomic(path_, std::string_view(content_));
}

PidFile::~PidFile() {
    std::ifstream in(path_);
    std::stringstream now;
    now << in.rdbuf();
    if (now.str() == content_) ::unlink(path_.c_str());
}

} // namespace SimBoard
