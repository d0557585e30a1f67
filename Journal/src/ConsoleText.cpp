/*
 * Writes each line whole under the stream's lock and flushes it at once; PrintLine writes to
 * standard output.
 */
#include "ConsoleText.h"

namespace Journal {

void WriteLine(std::FILE* stream, const std::string& text) {
    const std::string line = text + '\n';
    flockfile(stream);
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
    funlockfile(stream);
}

void PrintLine(const std::string& text) { WriteLine(stdout, text); }

} // namespace Journal
