/*
 * Path helpers that work on the text alone: nothing is looked up and links are not followed. Norm
 * folds ".", ".." and repeated separators, Split cuts at the last '/', and Join puts a relative
 * name under a folder.
 */
#include "PathText.h"

#include <vector>

namespace Journal::PathText {

std::string Norm(const std::string& path) {
    if (path.empty()) return ".";
    // POSIX keeps exactly two leading separators; three or more count as one.
    std::size_t lead = 0;
    while (lead < path.size() && path[lead] == '/') ++lead;
    const std::string prefix = lead == 0 ? "" : (lead == 2 ? "//" : "/");

    std::vector<std::string> parts;
    std::size_t i = lead;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string step = path.substr(i, j - i);
        // Empty steps, from "a//b" or a trailing '/', count as nothing.
        if (step.empty() || step == ".") {
        } else if (step == "..") {
            // At an absolute root ".." is dropped, so "/../a" gives "/a". A relative path keeps a
            // leading "..", so "a/../.." gives "..".
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (prefix.empty()) parts.push_back(step); // above a relative start
        } else {
            parts.push_back(step);
        }
        i = j + 1;
    }
    std::string out = prefix;
    for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? "/" : "") + parts[k];
    // "a/.." leaves no parts and becomes ".".
    return out.empty() ? "." : out;
}

std::pair<std::string, std::string> Split(const std::string& path) {
    const std::size_t cut = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    std::string head = path.substr(0, cut);
    std::string tail = path.substr(cut);
    // Trailing separators come off the head unless it is only separators: "/x" splits into
    // {"/","x"}, and "a//b" into {"a","b"}.
    if (!head.empty() && head.find_first_not_of('/') != std::string::npos)
        while (!head.empty() && head.back() == '/') head.pop_back();
    return {head, tail};
}

std::string Join(const std::string& a, const std::string& b) {
    // An absolute b wins: Join("dir","/x") is "/x".
    if (!b.empty() && b.front() == '/') return b;
    if (a.empty() || a.back() == '/') return a + b;
    return a + "/" + b;
}

} // namespace Journal::PathText
