#include "SharedDefs/SameFile.h"

#include <filesystem>

namespace SharedDefs {

bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec) && !ec;
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    if (ec) return false;
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !ec && ca == cb;
}

std::string OutputOverInput(const std::string& output, std::initializer_list<std::string> inputs) {
    for (const std::string& input : inputs)
        if (SameFile(output, input)) return output + " is the input " + input;
    return "";
}

} // namespace SharedDefs
