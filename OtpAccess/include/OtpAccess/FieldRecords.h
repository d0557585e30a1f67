#pragma once
// The six field records of the eFuse image: the control-flag, burn-disable
// and platform-bit bytes, the fifteen trim bytes, the DCXO trim byte and the
// twelve-byte burn list. One family: each record names its fields in a table
// (name and member, in wire order) and says how a field becomes its bits or
// byte; encoding, decoding and the dump are written once, over that table.
//
// Failures (a burn-list field that is no byte, too few bytes to decode) throw
// std::out_of_range; the caller's operation turns that into its result code.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "SharedDefs/Bytes.h"

namespace OtpAccess {

using SharedDefs::Bytes;
using FieldInt = std::int64_t;

// A field as the dump sees it: no such field, an integer or bytes.
using FieldValue = std::variant<std::monostate, FieldInt, Bytes>;

// One dump line under the logger modName, at info level: "<indent>    name=
// 0x<hex>" for an integer, "<indent>    name=<trans of the bytes>" for bytes,
// "PrintObjVar <name> failed" for a name that holds nothing.
void PrintFieldLine(const std::string& modName, const std::string& indent, std::string_view name,
                    const FieldValue& value);

// The shared field printer: one line for the field name of a record or image.
template <class Obj>
void PrintObjVar(const Obj& classobj, std::string_view name) {
    PrintFieldLine(classobj.ModName, classobj.Indent, name, classobj.ValueOf(name));
}

// One info line under the logger modName (the dump headers).
void LogUnder(const std::string& modName, const std::string& message);

// Four blanks per depth; none for 0 or less.
std::string IndentOf(int depth);

enum class FieldCoding {
    Bits,        // eight one-bit fields in one byte, bit i from field i's lowest bit
    MaskedByte,  // one field, its low 8 bits
    MaskedBytes, // one byte per field, its low 8 bits
    PlainBytes,  // one byte per field, refused outside 0 to 255
};

template <class Rec>
struct FieldDef {
    const char* name;
    FieldInt Rec::*member;
};

// What every record shares. Rec supplies kTypeName and Fields().
template <class Rec, FieldCoding Coding>
class FieldRecord {
public:
    std::string ModName; // logger the dump writes under, copied from the owner
    std::string Indent;  // prefix of the dump's header line
    int IndDepth = 0;

    void Reset() {
        for (const auto& f : Rec::Fields()) self().*f.member = 0;
    }

    Bytes to_bytes() const {
        const auto fields = Rec::Fields();
        if constexpr (Coding == FieldCoding::Bits) {
            std::uint8_t value = 0;
            for (std::size_t i = 0; i < fields.size(); ++i)
                value |= static_cast<std::uint8_t>((self().*fields[i].member & 1) << i);
            return Bytes{value};
        } else {
            Bytes out;
            for (const auto& f : fields) {
                const FieldInt v = self().*f.member;
                if (Coding == FieldCoding::PlainBytes && (v < 0 || v > 0xFF))
                    throw std::out_of_range(std::string(Rec::kTypeName) + "." + f.name + " " + std::to_string(v) +
                                            " is not a byte");
                out.push_back(static_cast<std::uint8_t>(v & 0xFF));
            }
            return out;
        }
    }

    // The one-byte records decode from the byte's value; bits above bit 7
    // are not looked at.
    void from_bytes(FieldInt data)
        requires(Coding == FieldCoding::Bits || Coding == FieldCoding::MaskedByte)
    {
        const auto fields = Rec::Fields();
        if constexpr (Coding == FieldCoding::Bits) {
            for (std::size_t i = 0; i < fields.size(); ++i) self().*fields[i].member = (data >> i) & 1;
        } else {
            self().*fields[0].member = data & 0xFF;
        }
    }

    // The byte records decode one field per byte; bytes past the record are
    // not looked at. Too few bytes: the fields before the first missing byte
    // take their values, the rest keep theirs, and the decode throws.
    void from_bytes(std::span<const std::uint8_t> data)
        requires(Coding == FieldCoding::MaskedBytes || Coding == FieldCoding::PlainBytes)
    {
        const auto fields = Rec::Fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i >= data.size())
                throw std::out_of_range(std::string(Rec::kTypeName) + ": " + std::to_string(data.size()) +
                                        " bytes, need " + std::to_string(fields.size()));
            self().*fields[i].member = data[i];
        }
    }

    void UpdateIndent(int depth) {
        IndDepth = depth;
        Indent = IndentOf(depth);
    }

    void PrintObjVar(std::string_view name) const { OtpAccess::PrintObjVar(self(), name); }

    // The header "<Indent><type name>:" and one line per field, one level deeper.
    void DumpValue() const {
        LogUnder(ModName, Indent + Rec::kTypeName + ":");
        for (const auto& f : Rec::Fields()) PrintObjVar(f.name);
    }

    // The field called name, or nothing.
    FieldValue ValueOf(std::string_view name) const {
        if (const FieldInt* p = Field(name)) return *p;
        return std::monostate{};
    }

    // The field called name (exact spelling), or nullptr: how a loader sets
    // fields by the names its input carries.
    const FieldInt* Field(std::string_view name) const {
        for (const auto& f : Rec::Fields())
            if (name == f.name) return &(self().*f.member);
        return nullptr;
    }
    FieldInt* Field(std::string_view name) { return const_cast<FieldInt*>(std::as_const(*this).Field(name)); }

protected:
    explicit FieldRecord(std::string modName) : ModName(std::move(modName)) {}

private:
    Rec& self() { return static_cast<Rec&>(*this); }
    const Rec& self() const { return static_cast<const Rec&>(*this); }
};

// Control flags, one bit each.
struct CtrlFlagsClass : FieldRecord<CtrlFlagsClass, FieldCoding::Bits> {
    static constexpr const char* kTypeName = "CtrlFlagsClass";
    FieldInt testflag = 0, trimflag = 0, dcxoflag = 0, platflag = 0, aesflag = 0, appflag = 0, rsv0 = 0, rsv1 = 0;

    explicit CtrlFlagsClass(std::string modName = {}) : FieldRecord(std::move(modName)) {}
    static std::span<const FieldDef<CtrlFlagsClass>> Fields() {
        using R = CtrlFlagsClass;
        static constexpr FieldDef<R> f[] = {{"testflag", &R::testflag}, {"trimflag", &R::trimflag},
                                            {"dcxoflag", &R::dcxoflag}, {"platflag", &R::platflag},
                                            {"aesflag", &R::aesflag},   {"appflag", &R::appflag},
                                            {"rsv0", &R::rsv0},         {"rsv1", &R::rsv1}};
        return f;
    }
};

// Burn-disable flags, one bit each.
struct CtrlBurnDisClass : FieldRecord<CtrlBurnDisClass, FieldCoding::Bits> {
    static constexpr const char* kTypeName = "CtrlBurnDisClass";
    FieldInt alldis = 0, trimdis = 0, dcxodis = 0, platdis = 0, aesdis = 0, appdis = 0, rsv0 = 0, rsv1 = 0;

    explicit CtrlBurnDisClass(std::string modName = {}) : FieldRecord(std::move(modName)) {}
    static std::span<const FieldDef<CtrlBurnDisClass>> Fields() {
        using R = CtrlBurnDisClass;
        static constexpr FieldDef<R> f[] = {{"alldis", &R::alldis}, {"trimdis", &R::trimdis},
                                            {"dcxodis", &R::dcxodis}, {"platdis", &R::platdis},
                                            {"aesdis", &R::aesdis}, {"appdis", &R::appdis},
                                            {"rsv0", &R::rsv0},     {"rsv1", &R::rsv1}};
        return f;
    }
};

// Platform bits, one bit each; the reserved bits are rsv1 and rsv2.
struct HwPlatBitsClass : FieldRecord<HwPlatBitsClass, FieldCoding::Bits> {
    static constexpr const char* kTypeName = "HwPlatBitsClass";
    FieldInt jtag_disable = 0, security_booten = 0, uartdbg_disable = 0, download_disable = 0, rom_resetflash = 0,
             download_bootpin_dis = 0, rsv1 = 0, rsv2 = 0;

    explicit HwPlatBitsClass(std::string modName = {}) : FieldRecord(std::move(modName)) {}
    static std::span<const FieldDef<HwPlatBitsClass>> Fields() {
        using R = HwPlatBitsClass;
        static constexpr FieldDef<R> f[] = {{"jtag_disable", &R::jtag_disable},
                                            {"security_booten", &R::security_booten},
                                            {"uartdbg_disable", &R::uartdbg_disable},
                                            {"download_disable", &R::download_disable},
                                            {"rom_resetflash", &R::rom_resetflash},
                                            {"download_bootpin_dis", &R::download_bootpin_dis},
                                            {"rsv1", &R::rsv1},
                                            {"rsv2", &R::rsv2}};
        return f;
    }
};

// Hardware trim values, one byte each.
struct HwTrimClass : FieldRecord<HwTrimClass, FieldCoding::MaskedBytes> {
    static constexpr const char* kTypeName = "HwTrimClass";
    FieldInt trim_ldo_io33 = 0, trim_dcdc_lv15 = 0, trim_ldo_dig11 = 0, trim_dcdc_hv20 = 0, trim_ldo_flash = 0,
             trim_ldo_tcxo = 0, trim_ldo_rf18 = 0, trim_aptadc_scale = 0, trim_dcdc_pa = 0, trim_ldo_fem = 0,
             trim_rf_bg = 0, trim_auxadc_dcofst = 0, trim_auxadc_ratio = 0, trim_tsensor = 0, trim_ldo_sim = 0;

    explicit HwTrimClass(std::string modName = {}) : FieldRecord(std::move(modName)) {}
    static std::span<const FieldDef<HwTrimClass>> Fields() {
        using R = HwTrimClass;
        static constexpr FieldDef<R> f[] = {
            {"trim_ldo_io33", &R::trim_ldo_io33},         {"trim_dcdc_lv15", &R::trim_dcdc_lv15},
            {"trim_ldo_dig11", &R::trim_ldo_dig11},       {"trim_dcdc_hv20", &R::trim_dcdc_hv20},
            {"trim_ldo_flash", &R::trim_ldo_flash},       {"trim_ldo_tcxo", &R::trim_ldo_tcxo},
            {"trim_ldo_rf18", &R::trim_ldo_rf18},         {"trim_aptadc_scale", &R::trim_aptadc_scale},
            {"trim_dcdc_pa", &R::trim_dcdc_pa},           {"trim_ldo_fem", &R::trim_ldo_fem},
            {"trim_rf_bg", &R::trim_rf_bg},               {"trim_auxadc_dcofst", &R::trim_auxadc_dcofst},
            {"trim_auxadc_ratio", &R::trim_auxadc_ratio}, {"trim_tsensor", &R::trim_tsensor},
            {"trim_ldo_sim", &R::trim_ldo_sim}};
        return f;
    }
};

// The DCXO trim byte.
struct HwDCXOClass : FieldRecord<HwDCXOClass, FieldCoding::MaskedByte> {
    static constexpr const char* kTypeName = "HwDCXOClass";
    FieldInt trim_dcxo = 0;

    explicit HwDCXOClass(std::string modName = {}) : FieldRecord(std::move(modName)) {}
    static std::span<const FieldDef<HwDCXOClass>> Fields() {
        static constexpr FieldDef<HwDCXOClass> f[] = {{"trim_dcxo", &HwDCXOClass::trim_dcxo}};
        return f;
    }
};

// The burn list: one flag byte per eFuse area, written without masking.
struct EFuseBurnExist : FieldRecord<EFuseBurnExist, FieldCoding::PlainBytes> {
    static constexpr const char* kTypeName = "EFuseBurnExist";
    FieldInt bCtrlFlagBits = 0, bCtrlDisBits = 0, bHwTrimBytes = 0, bDCXO = 0, bHWPlatBits = 0, bHWPlatSpare = 0,
             bAES = 0, bSwAppSpare = 0, bECDSAPubkey = 0, rsv0 = 0, rsv1 = 0, rsv2 = 0;

    explicit EFuseBurnExist(std::string modName = {}) : FieldRecord(std::move(modName)) {}
    static std::span<const FieldDef<EFuseBurnExist>> Fields() {
        using R = EFuseBurnExist;
        static constexpr FieldDef<R> f[] = {
            {"bCtrlFlagBits", &R::bCtrlFlagBits}, {"bCtrlDisBits", &R::bCtrlDisBits}, {"bHwTrimBytes", &R::bHwTrimBytes},
            {"bDCXO", &R::bDCXO},                 {"bHWPlatBits", &R::bHWPlatBits},   {"bHWPlatSpare", &R::bHWPlatSpare},
            {"bAES", &R::bAES},                   {"bSwAppSpare", &R::bSwAppSpare},   {"bECDSAPubkey", &R::bECDSAPubkey},
            {"rsv0", &R::rsv0},                   {"rsv1", &R::rsv1},                 {"rsv2", &R::rsv2}};
        return f;
    }
};

} // namespace OtpAccess
