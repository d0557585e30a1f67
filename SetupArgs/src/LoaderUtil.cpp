/*
 * Implements the loader helpers. File size comes from std::filesystem, with any error turned into
 * no value. Splitting and counting work on text views. The load-step name comes from the call
 * record's two step checks. There is escaping of bytes for log lines and hexadecimal text for a
 * digest and an address. The functions share no state, so they may be called in any order.
 */
#include "LoaderUtil.h"

#include <filesystem>

#include "ProductDeck/FileDigest.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/LdCallPara.h"
#include "SharedDefs/StrFormat.h"

namespace SetupArgs::loaders {

std::optional<int64_t> FileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A missing path or one whose size cannot be read gives no value instead of throwing.
    if (ec) return std::nullopt;
    return static_cast<int64_t>(size);
}

std::vector<std::string> SplitEvery(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Each separator closes one piece and the tail after the last one is the final piece, so "a
    // b" gives "a", "" and "b", and "" gives one empty piece.
    for (;;) {
        const std::size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::vector<std::string> SplitAtBlank(const std::string& text) { return SplitEvery(text, ' '); }

int CountOccurrences(std::string_view text, std::string_view what) {
    if (what.empty()) return 0;
    int n = 0;
    // Searching resumes after the whole match, so "aaa" holds "aa" once, not twice.
    for (std::size_t pos = text.find(what); pos != std::string_view::npos; pos = text.find(what, pos + what.size()))
        ++n;
    return n;
}

int InPrSelGenStep(const SharedDefs::ParaArgs& args) {
    // A null call record counts as not in the step; only a check result of exactly 1 counts as in
    // it.
    return args.tLdCallPara && args.tLdCallPara->ChkP2IPrSelGenLdStep() == 1 ? 1 : 0;
}

int InPkgRgStep(const SharedDefs::ParaArgs& args) {
    return args.tLdCallPara && args.tLdCallPara->ChkP2IPkgRgLdStep() == 1 ? 1 : 0;
}

std::string LoadStepText(const SharedDefs::ParaArgs& args) {
    // The product-selection generation step is checked first, so it wins if both checks report 1.
    if (InPrSelGenStep(args)) return "P2IPrSelGenLdStep";
    if (InPkgRgStep(args)) return "P2IPkgRgLdStep";
    return "NormalLdStep";
}

std::string BytesLiteral(std::string_view bytes) {
    std::string out = "b'";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            // Only bytes 0x20 to 0x7E print as themselves; for example 0x07 becomes \x07 and 0xFF
            // becomes \xff.
            if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
            else out += SharedDefs::StrFormat("\\x%02x", c);
        }
    }
    out += "'";
    return out;
}

std::string FileDigestHex(const std::string& path) {
    return SharedDefs::HexLower(ProductDeck::GetCmnFileCfgDigest(path));
}

std::string AddrText(const std::optional<int64_t>& addr) {
    if (!addr) return "None";
    // Printed as unsigned, so a negative address shows its 64-bit two's complement: -1 gives
    // 0xffffffffffffffff.
    return SharedDefs::StrFormat("0x%llx", static_cast<unsigned long long>(*addr));
}

} // namespace SetupArgs::loaders
