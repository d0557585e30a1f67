// External storage bind types of image entries and the storage windows that
// the run parameters give them. Sums of addresses and sizes are formed in 64
// bits, so 32-bit values never wrap.
#include <cstdint>

#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

using Wide = __int128; // sums of two 64-bit values never wrap in it

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A signed value in lower-case hexadecimal, "-" before a negative one.
std::string Hex(Wide v) {
    const bool neg = v < 0;
    unsigned __int128 m = neg ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdef"[static_cast<int>(m % 16)]);
        m /= 16;
    } while (m != 0);
    return neg ? "-" + digits : digits;
}

// The storage of that type name in the run parameters, or null.
const SharedDefs::StorResClass* FindStor(const SharedDefs::ParaArgs& args, const std::string& stor_type) {
    if (!args.tTransPara) return nullptr;
    return args.tTransPara->GetAssoPara().GetExtStorByType(stor_type);
}

} // namespace

std::string CBundleWarden::ConvPrimBindToEFIdOnly(const std::string& prim_bindtype) const {
    const std::string& t = prim_bindtype;
    if (t == "EF") return t;
    if (t.compare(0, 4, "EFID") == 0) {
        if (t.size() < 6 || !IsDigit(t[4]) || !IsDigit(t[5])) return "";
        if (t.size() > 6 && IsDigit(t[6])) {
            ModLog().logError("ConvPrimBindToEFIdOnly fail, EFID01 is legal, but EFID001 unlegal");
            return "";
        }
        return t.substr(0, 6);
    }
    if (t.size() < 2) {
        ModLog().logError("ConvPrimBindToEFIdOnly fail, prim_bindtype too short");
        return "";
    }
    if (t.compare(0, 2, "EF") != 0) {
        ModLog().logError("ConvPrimBindToEFIdOnly fail, prim_bindtype not startwith EF");
        return "";
    }
    if (t.size() > 2 && IsDigit(t[2])) {
        ModLog().logError("ConvPrimBindToEFIdOnly fail, EFAPP0 legal is unlegal, but EF0 unlegal");
        return "";
    }
    return "EF";
}

int CBundleWarden::ChkStorTypeForExtStor(const SharedDefs::ParaArgs& args, const std::string& stor_type) const {
    const int known = FindStor(args, stor_type) ? 1 : 0;
    ModLog().logDebug(StrFormat("ChkStorTypeForExtStor %d, stor_type %s", known, stor_type.c_str()));
    return known;
}

// The window's end is excluded: an image must start and end inside it.
int CBundleWarden::ChkExtStorImgAreaLegal(const SharedDefs::ParaArgs& args, const std::string& stor_type,
                                          int64_t lna_addr, int64_t maxsz) const {
    const SharedDefs::StorResClass* stor = FindStor(args, stor_type);
    if (!stor) {
        ModLog().logError("ChkExtStorImgAreaLegal 0");
        return 0;
    }
    const Wide start = stor->base_lna;
    const Wide end = start + stor->base_size;
    if (!(start <= lna_addr && lna_addr < end)) {
        ModLog().logError(StrFormat("ChkExtStorImgAreaLegal 0,  stor %s (%s, %s), lna_addr %s out of range",
                                    stor_type.c_str(), Hex(start).c_str(), Hex(end).c_str(), Hex(lna_addr).c_str()));
        return 0;
    }
    if (maxsz != kNoSizeLimit) {
        const Wide last = Wide(lna_addr) + maxsz - 1;
        if (!(start <= last && last < end)) {
            ModLog().logError(StrFormat("ChkExtStorImgAreaLegal 0, stor %s (%s, %s), file_end %s out of range",
                                        stor_type.c_str(), Hex(start).c_str(), Hex(end).c_str(), Hex(last).c_str()));
            return 0;
        }
    }
    ModLog().logDebug("ChkExtStorImgAreaLegal 1");
    return 1;
}

// The window's end is included here: it is the offset just past the storage.
int64_t CBundleWarden::GetExtStorImgOffstFrLNA(const SharedDefs::ParaArgs& args, const std::string& stor_type,
                                               int64_t lna_addr) const {
    const SharedDefs::StorResClass* stor = FindStor(args, stor_type);
    if (!stor) {
        ModLog().logError("GetExtStorImgOffstFrLNA 0");
        return -1;
    }
    const Wide start = stor->base_lna;
    const Wide end = start + stor->base_size;
    if (lna_addr < start || lna_addr > end) {
        ModLog().logError(StrFormat("GetExtStorImgOffstFrLNA  stor %s (%s, %s), lna_addr %s out of range",
                                    stor_type.c_str(), Hex(start).c_str(), Hex(end).c_str(), Hex(lna_addr).c_str()));
        return -1;
    }
    // Within one window, so it fits: |offset| <= base_size.
    const int64_t offset = static_cast<int64_t>(Wide(lna_addr) - start);
    ModLog().logDebug("GetExtStorImgOffstFrLNA 0x" + Hex(offset));
    return offset;
}

int64_t CBundleWarden::GetExtStorImgLNAFrOffst(const SharedDefs::ParaArgs& args, const std::string& stor_type,
                                               int64_t offst) const {
    const SharedDefs::StorResClass* stor = FindStor(args, stor_type);
    if (!stor) {
        ModLog().logError("GetExtStorImgLNAFrOffst 0");
        return -1;
    }
    const Wide addr = Wide(stor->base_lna) + offst;
    if (addr > INT64_MAX || addr < INT64_MIN) {
        ModLog().logError("GetExtStorImgLNAFrOffst 0, address beyond 64 bits");
        return -1;
    }
    ModLog().logDebug("GetExtStorImgLNAFrOffst 0x" + Hex(addr));
    return static_cast<int64_t>(addr);
}

} // namespace BundleWarden
