/*
 * Keeps a three-state atomic flag that the first question settles from whether the marker file
 * exists, and answers every later question from that flag. The free functions all go through one
 * function-local static guard. find_chinese_bytes stands apart from the flag and only scans text.
 */
#include "CjkGuard.h"

#include <filesystem>

#include "CfgLoadLog.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/Utf8.h"

namespace SetupArgs {

CjkGuard::CjkGuard(std::function<std::string()> markerPath) : markerPath_(std::move(markerPath)) {}

void CjkGuard::tryupd_chinese_stat_once() {
    // Once decided, the state never changes, so later calls skip the file lookup.
    if (chinese_legal_stat.load() != Undecided) return;
    std::error_code ec;
    const bool present = std::filesystem::exists(markerPath_(), ec);
    int expected = Undecided;
    // Two first callers look at the same file; the first answer stands.
    if (chinese_legal_stat.compare_exchange_strong(expected, present ? Allowed : Forbidden) && present)
        ParaLog().log("tryupd_chinese_stat_once, legal now");
}

int CjkGuard::chk_chinese_forbid() {
    tryupd_chinese_stat_once();
    return chinese_legal_stat.load() == Allowed ? 0 : 1;
}

CjkGuard& ProcessCjkGuard() {
    // A function-local static is built once, even when first reached from several threads.
    static CjkGuard guard([] { return GetDefaultAbsFile(ChineseMarkerFile); });
    return guard;
}

void tryupd_chinese_stat_once() { ProcessCjkGuard().tryupd_chinese_stat_once(); }

int chk_chinese_forbid() { return ProcessCjkGuard().chk_chinese_forbid(); }

bool find_chinese_bytes(std::string_view char_src) {
    std::size_t pos = 0;
    while (pos < char_src.size()) {
        // The loop ends only because NextCodePoint moves pos forward, also past bytes that decode
        // to nothing.
        const auto cp = SharedDefs::NextCodePoint(char_src, pos);
        if (cp && *cp >= 0x4E00 && *cp <= 0x9FA5) return true;
    }
    return false;
}

} // namespace SetupArgs
