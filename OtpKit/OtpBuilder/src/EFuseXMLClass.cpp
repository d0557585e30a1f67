// The eFuse XML walk: element names to record fields, texts to values.
#include "OtpBuilder/EFuseXMLClass.h"

#include <functional>
#include <optional>
#include <utility>

#include "BuilderLog.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/Blanks.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/NumberText.h"
#include "SharedDefs/StrFormat.h"

namespace OtpBuilder {

using OtpAccess::FieldInt;
using SharedDefs::StrFormat;

namespace {

using SharedDefs::TrimBlanks;

// A namespaced element yields "", which equals no group or element name in the tables here, so
// such children are passed over or reported as unsupported.
std::string Name(const _xmlNode* node) { return ElementName(node).value_or(""); }

// The element's text; a value element without one cannot be converted.
std::string NeedText(const _xmlNode* node) {
    auto text = ElementText(node);
    // Covers both <x/> and an element whose first child node is not character data.
    if (!text) throw ValueError("element " + Name(node) + " has no text");
    return *text;
}

FieldInt DecimalOf(const _xmlNode* node) {
    const std::string text = NeedText(node);
    const auto n = SharedDefs::ParseNumberText(text, SharedDefs::kDecimalText);
    // Either a text the decimal parser refuses or a number outside int64 ends here as one
    // ValueError.
    const auto v = n ? n->Int64() : std::nullopt;
    if (!v) throw ValueError(StrFormat("element %s: '%s' is no decimal integer", Name(node).c_str(), text.c_str()));
    return *v;
}

// Blanks are trimmed here and again inside BitStringToByteInt, so "  101 " gives 5.
FieldInt BitStringOf(const _xmlNode* node) { return BitStringToByteInt(TrimBlanks(NeedText(node))); }

// The line each child of a group gets before anything else.
void LogChild(const _xmlNode* child, const std::string& name) {
    const auto text = ElementText(child);
    // "None" stands for an element without text, so the line appears even for children that later
    // fail to convert.
    Log().log(StrFormat("child.tag:%s, child.text:%s", name.c_str(), text ? text->c_str() : "None"));
}

// Element name to field name, in the group's table order; none: each
// element carries its field's own name.
using NameMap = std::initializer_list<std::pair<const char*, const char*>>;

// The group walk: one info line per child, then the child's value into the
// field its name maps to; children of other names are passed over.
template <class Record>
void LoadGroup(const _xmlNode* node, Record& record, FieldInt (*convert)(const _xmlNode*), NameMap names = {}) {
    // Children are handled in document order, so a repeated name overwrites the earlier value. For
    // example, <ctrlflag-aes>1</ctrlflag-aes> under ctrl-flags maps to "aesflag" and stores 1.
    for (const _xmlNode* child : ChildElements(node)) {
        const std::string name = Name(child);
        LogChild(child, name);
        // With no map, a child is taken only if the record has a field of its own name. field
        // points into name, which lives until the end of this iteration.
        const char* field = names.size() == 0 && record.Field(name) ? name.c_str() : nullptr;
        for (const auto& [element, target] : names)
            if (name == element) {
                field = target;
                break;
            }
        // Unmapped children are skipped before conversion, so a bad text there throws nothing.
        if (!field) continue;
        // Conversion comes before the field lookup, so a mapped name the record lacks must still
        // hold a convertible text.
        const FieldInt value = convert(child);
        // A name the record lacks is read and dropped (the platform group's
        // rsv0: that byte has no field of the name).
        if (FieldInt* target = record.Field(field)) *target = value;
    }
}

// The hex area: exactly 2*size digits, no separators, first pair first.
void LoadHexArea(const _xmlNode* node, OtpAccess::Bytes& area, std::size_t size, const char* who) {
    // The length is checked on the trimmed text. For a size of 4, "0A1B2C3D" passes and gives the
    // bytes 0A 1B 2C 3D in that order.
    const std::string s(TrimBlanks(NeedText(node)));
    // The area is cleared before any check, so a refused text leaves it empty rather than holding
    // an earlier element's bytes.
    area.clear();
    if (s.size() != 2 * size) {
        Log().logError(StrFormat("%s:Input str len %zu not match real size(%zu)*2", who, s.size(), size));
        throw ValueError(StrFormat("%s too tong", s.c_str()));
    }
    std::size_t bad = 0;
    auto bytes = SharedDefs::HexPairsToBytes(s, &bad);
    // bad is the offset of the first pair that fails, so the message quotes just that pair.
    if (!bytes) throw ValueError(StrFormat("%s: '%s' is no hex byte", who, s.substr(bad, 2).c_str()));
    area = std::move(*bytes);
}

} // namespace

// Worked values: "101" gives 5; "100000000" (256) throws. For "1000000000" (512), the nine-bit
// mask brings value back to 0, but large stays set from 256 onward, so it still throws.
std::int64_t BitStringToByteInt(std::string_view strVar) {
    std::string_view s = TrimBlanks(strVar);
    const bool negative = !s.empty() && s.front() == '-';
    // Only one leading sign is removed; "" and "-" fail on the next line, and "--1" fails in the
    // digit loop.
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    if (s.empty()) throw ValueError(StrFormat("'%.*s' is no bit string", static_cast<int>(strVar.size()), strVar.data()));
    std::int64_t value = 0;
    bool large = false;
    for (char c : s) {
        if (c != '0' && c != '1')
            throw ValueError(StrFormat("'%.*s' is no bit string", static_cast<int>(strVar.size()), strVar.data()));
        // Past 9 bits the value no longer matters: too large either way, or
        // (negative) kept only for its low 8 bits.
        value = ((value << 1) | (c - '0')) & 0x1FF;
        large = large || value > 0xFF;
    }
    // Negative texts skip the range check, e.g. "-101" gives -5.
    if (negative) return -value;
    if (large) throw ValueError(StrFormat("%.*s large than int32", static_cast<int>(strVar.size()), strVar.data()));
    return value;
}

// The module name makes the record log under "EFuse".
EFuseXMLClass::EFuseXMLClass() : EFuseBurnCell(ModName) {}

void EFuseXMLClass::LoadXML(const XmlDocument& xmlroot) {
    const _xmlNode* root = xmlroot.Root();
    // Without a root the record is not dumped either.
    if (!root) return;
    for (const _xmlNode* child : ChildElements(root)) {
        const std::string name = Name(child);
        Log().log(name);
        if (name == "efuse-config")
            LoadConfig(child);
        else if (name == "efuse-burnlist")
            LoadBurnList(child);
        else
            Log().logError(StrFormat("chidl.tag %s not support", name.c_str()));
    }
    // The digest is made only when the file is written.
    EFuseBurnCell.DumpValue(OtpAccess::HashLine::Omit);
}

void EFuseXMLClass::LoadConfig(const _xmlNode* node) {
    using Loader = void (EFuseXMLClass::*)(const _xmlNode*);
    // Group names dispatch to member loaders through these pointers; a name absent here gets only
    // its LogChild line.
    static constexpr std::pair<const char*, Loader> groups[] = {
        {"ctrl-flags", &EFuseXMLClass::LoadCtrlFlags},     {"ctrl-disable", &EFuseXMLClass::LoadCtrlBurnDis},
        {"hw-trim", &EFuseXMLClass::LoadHwTrim},           {"hw-dcxo", &EFuseXMLClass::LoadHwDCXO},
        {"hw-platbits", &EFuseXMLClass::LoadHwPlatBits},   {"hw-platspare", &EFuseXMLClass::LoadHwPlatSpare},
        {"sw-appspare", &EFuseXMLClass::LoadSwAppSpare},   {"sw-ecdsa", &EFuseXMLClass::LoadSwECDSA},
    };
    for (const _xmlNode* child : ChildElements(node)) {
        const std::string name = Name(child);
        LogChild(child, name);
        for (const auto& [group, load] : groups)
            if (name == group) {
                (this->*load)(child);
                break;
            }
    }
}

void EFuseXMLClass::LoadCtrlFlags(const _xmlNode* node) {
    // Each XML name maps to a differently named flag field, e.g. ctrlflag-test to testflag.
    LoadGroup(node, EFuseBurnCell.tCtrlFlagBits, DecimalOf,
              {{"ctrlflag-test", "testflag"}, {"ctrlflag-trim", "trimflag"}, {"ctrlflag-dcxo", "dcxoflag"},
               {"ctrlflag-plat", "platflag"}, {"ctrlflag-aes", "aesflag"}, {"ctrlflag-app", "appflag"},
               {"ctrlflag-rsv0", "rsv0"}, {"ctrlflag-rsv1", "rsv1"}});
}

void EFuseXMLClass::LoadCtrlBurnDis(const _xmlNode* node) {
    LoadGroup(node, EFuseBurnCell.tCtrlDisBits, DecimalOf,
              {{"burn-dis-all", "alldis"}, {"burn-dis-trim", "trimdis"}, {"burn-dis-dcxo", "dcxodis"},
               {"burn-dis-plat", "platdis"}, {"burn-dis-aes", "aesdis"}, {"burn-dis-app", "appdis"},
               {"burn-dis-rsv0", "rsv0"}, {"burn-dis-rsv1", "rsv1"}});
}

// Without a map, each child must be named exactly after a tHwTrim field or it is ignored; the same
// holds for hw-dcxo below.
void EFuseXMLClass::LoadHwTrim(const _xmlNode* node) { LoadGroup(node, EFuseBurnCell.tHwTrim, BitStringOf); }

void EFuseXMLClass::LoadHwDCXO(const _xmlNode* node) { LoadGroup(node, EFuseBurnCell.tDCXO, BitStringOf); }

void EFuseXMLClass::LoadHwPlatBits(const _xmlNode* node) {
    // The names map to themselves, so a name outside this list is skipped even if the record has
    // such a field.
    LoadGroup(node, EFuseBurnCell.tHWPlatBits, DecimalOf,
              {{"jtag_disable", "jtag_disable"}, {"security_booten", "security_booten"},
               {"uartdbg_disable", "uartdbg_disable"}, {"download_disable", "download_disable"},
               {"rom_resetflash", "rom_resetflash"}, {"rsv0", "rsv0"}, {"rsv1", "rsv1"}, {"rsv2", "rsv2"}});
}

void EFuseXMLClass::LoadBurnList(const _xmlNode* node) {
    // Each value is stored as parsed; whether it fits a byte is not checked here.
    LoadGroup(node, EFuseBurnCell.tEFuseBurnExist, DecimalOf,
              {{"burn-ctrlflags", "bCtrlFlagBits"}, {"burn-ctrldis", "bCtrlDisBits"}, {"burn-hwtrim", "bHwTrimBytes"},
               {"burn-hwdcxo", "bDCXO"}, {"burn-platbits", "bHWPlatBits"}, {"burn-platspare", "bHWPlatSpare"},
               {"burn-hwaes", "bAES"}, {"burn-swappspare", "bSwAppSpare"}, {"burn-swecdsa", "bECDSAPubkey"}});
}

void EFuseXMLClass::LoadHwPlatSpare(const _xmlNode* node) {
    // The length line is written only when there is text; LoadHexArea then throws for a missing
    // one.
    if (const auto text = ElementText(node))
        Log().log(StrFormat("LoadHwPlatSpare:Input str len %zu,  real size(%zu)*2", TrimBlanks(*text).size(),
                            OtpAccess::HwPlatSpareByteMaxSize));
    LoadHexArea(node, EFuseBurnCell.aHWPlatSpare, OtpAccess::HwPlatSpareByteMaxSize, "LoadHwPlatSpare");
}

void EFuseXMLClass::LoadSwAppSpare(const _xmlNode* node) {
    LoadHexArea(node, EFuseBurnCell.aSwAppSpare, OtpAccess::SwAppSpareByteMaxSize, "LoadSwAppSpare");
}

void EFuseXMLClass::LoadSwECDSA(const _xmlNode* node) {
    LoadHexArea(node, EFuseBurnCell.aECDSAPubkey, OtpAccess::SwEcdsaByteMaxSize, "LoadSwECDSA");
}

void EFuseXMLClass::OtpBuilderBin(const std::string& outfile) {
    // The digest is computed over the fields just before serialising, so the image carries the
    // digest of exactly what is written.
    EFuseBurnCell.UpdateHash();
    SharedDefs::WriteOutput({outfile, SharedDefs::OutputRole::EfuseImage, ""}, EFuseBurnCell.to_bytes());
    // Reached only when WriteOutput returns; a failed write throws past this line.
    Log().log(StrFormat("\nOtpBuilderBin: %s success", outfile.c_str()));
}

} // namespace OtpBuilder
