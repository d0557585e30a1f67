// The package controller's run flags, check-result logs and hash texts.
#include <stdexcept>

#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

void CBundleWarden::SetExtUpdated(int64_t val) {
    extract_update = val;
    ModLog().logDebug(StrFormat("SetExtUpdated %lld", static_cast<long long>(val)));
}

void CBundleWarden::SetRgMdExtTgtChked(int64_t val) {
    ext_tgt_chked = val;
    ModLog().logDebug(StrFormat("SetRgMdExtTgtChked %lld", static_cast<long long>(val)));
}

void CBundleWarden::LogChkRstSyncBins() const {
    std::string line;
    for (const std::string& piece : pkg_chkresult.chk_sync_bins_str_list) line += piece;
    ModLog().logDebug(line);
}

void CBundleWarden::LogChkRstTgtBins() const {
    for (const std::string& text : pkg_chkresult.chk_loc_target_str_list)
        ModLog().logDebug("LogChkRstTgtBins " + text + " ");
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Characters of a UTF-8 text: bytes that do not continue a sequence.
std::size_t CharCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
} // namespace

SharedDefs::Bytes CBundleWarden::HashStrToByte(const std::string& strval) const {
    const std::size_t len = CharCount(strval);
    if (len != 64) {
        ModLog().logError(StrFormat("Input hash str len %zu not match 64", len));
        throw std::invalid_argument(strval + " too tong");
    }
    // 64 characters but more bytes: some are not hexadecimal digits.
    if (strval.size() != 64) throw std::invalid_argument("not hexadecimal: " + strval);
    SharedDefs::Bytes out;
    out.reserve(32);
    for (std::size_t i = 0; i < 64; i += 2) {
        const int hi = HexDigit(strval[i]);
        const int lo = HexDigit(strval[i + 1]);
        if (hi < 0 || lo < 0) throw std::invalid_argument("not a hexadecimal digit pair: " + strval.substr(i, 2));
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

} // namespace BundleWarden
