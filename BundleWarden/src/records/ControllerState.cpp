// The package controller's run flags, check-result logs and hash texts.
#include <stdexcept>

#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

// The value is stored as given. PkgPostExtRegenMode treats any nonzero value as updated.
void CBundleWarden::SetExtUpdated(int64_t val) {
    extract_update = val;
    ModLog().logDebug(StrFormat("SetExtUpdated %lld", static_cast<long long>(val)));
}

// PkgPostExtRegenMode reads only the value 1 as checked, and sets 0 after a failed copy or a
// failed verification.
void CBundleWarden::SetRgMdExtTgtChked(int64_t val) {
    ext_tgt_chked = val;
    ModLog().logDebug(StrFormat("SetRgMdExtTgtChked %lld", static_cast<long long>(val)));
}

// Joins the pieces with no separator into a single debug line. An empty list logs an empty line.
void CBundleWarden::LogChkRstSyncBins() const {
    std::string line;
    for (const std::string& piece : pkg_chkresult.chk_sync_bins_str_list) line += piece;
    ModLog().logDebug(line);
}

// Logs one debug line per entry and nothing for an empty list.
void CBundleWarden::LogChkRstTgtBins() const {
    for (const std::string& text : pkg_chkresult.chk_loc_target_str_list)
        ModLog().logDebug("LogChkRstTgtBins " + text + " ");
}

namespace {
// Characters of a UTF-8 text: bytes that do not continue a sequence.
std::size_t CharCount(const std::string& text) {
    // Counts the bytes whose top two bits are not 10. For example, "é" (0xC3 0xA9) counts as 1.
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
} // namespace

// A text is accepted only if it is 64 single-byte characters forming hexadecimal pairs. For
// example, 63 ASCII digits plus one "é" passes the character count (64) but fails the byte count
// (65).
SharedDefs::Bytes CBundleWarden::HashStrToByte(const std::string& strval) const {
    const std::size_t len = CharCount(strval);
    if (len != 64) {
        ModLog().logError(StrFormat("Input hash str len %zu not match 64", len));
        throw std::invalid_argument(strval + " too tong");
    }
    // 64 characters but more bytes: some are not hexadecimal digits.
    if (strval.size() != 64) throw std::invalid_argument("not hexadecimal: " + strval);
    std::size_t bad = 0;
    auto out = SharedDefs::HexPairsToBytes(strval, &bad);
    // bad receives the offset of the refused pair, and the message quotes the two characters found
    // there.
    if (!out) throw std::invalid_argument("not a hexadecimal digit pair: " + strval.substr(bad, 2));
    return std::move(*out);
}

} // namespace BundleWarden
