#pragma once
// Guard against CJK ideographs in configured paths. Such paths are refused
// unless the marker file "flhtool_chinese_test.cfg" lies in the tool folder;
// whether it does is decided once, at the first question, for the life of the
// process. Texts are UTF-8; a character counts when it decodes to a code point
// from U+4E00 to U+9FA5 (bytes that are not UTF-8 never count).
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace SetupArgs {

constexpr const char* ChineseMarkerFile = "flhtool_chinese_test.cfg";

// The once-only decision; markerPath names the file whose existence allows
// CJK paths. The process uses one guard on the tool folder's marker file.
class CjkGuard {
public:
    static constexpr int Undecided = 0;
    static constexpr int Allowed = 1;
    static constexpr int Forbidden = 2;

    explicit CjkGuard(std::function<std::string()> markerPath);

    // Decides the state if it is still undecided.
    void tryupd_chinese_stat_once();
    // 1 when CJK characters in paths are forbidden, 0 when allowed.
    int chk_chinese_forbid();
    int State() const { return chinese_legal_stat.load(); }

private:
    std::function<std::string()> markerPath_;
    std::atomic<int> chinese_legal_stat{Undecided};
};

// The process's guard (marker file resolved in the tool folder).
CjkGuard& ProcessCjkGuard();
void tryupd_chinese_stat_once();
int chk_chinese_forbid();

// True when the text holds a character from U+4E00 to U+9FA5.
bool find_chinese_bytes(std::string_view char_src);

} // namespace SetupArgs
