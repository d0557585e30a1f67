#pragma once
// Walks an eFuse configuration document into the eFuse image record and
// writes the record as the 148-byte eFuse image file.
//
// Root children: "efuse-config" (groups ctrl-flags, ctrl-disable, hw-trim,
// hw-dcxo, hw-platbits, hw-platspare, sw-appspare, sw-ecdsa) and
// "efuse-burnlist"; any order, each optional and repeatable, a later
// element overwriting an earlier one. Values: decimal integers (flags, burn
// list), bit strings of at most 255 (trim, DCXO), and hex texts of exactly
// twice the area's byte count (spares, key).
//
// A value that does not convert throws OtpBuilder::ValueError; nothing is
// caught here.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "OtpAccess/LPCEFuseRWCell.h"
#include "OtpBuilder/XmlDocument.h"

namespace OtpBuilder {

class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A base-2 text (blanks around, optional sign, digits 0 and 1) as an
// integer; above 255 throws ValueError "<text> large than int32", any other
// text ValueError too. Negative values pass.
std::int64_t BitStringToByteInt(std::string_view strVar);

class EFuseXMLClass {
public:
    EFuseXMLClass();

    // The record the walk fills; logs under "EFuse".
    OtpAccess::LPCEFuseRWCell EFuseBurnCell;

    // Walks the document's root children, then dumps the record (no digest).
    void LoadXML(const XmlDocument& xmlroot);
    // Computes the digest and writes the image to outfile through the atomic
    // file write: a failure leaves whatever file was there. A burn-list value
    // that is no byte throws std::out_of_range before anything is written.
    void OtpBuilderBin(const std::string& outfile);

    void LoadConfig(const _xmlNode* node);
    void LoadBurnList(const _xmlNode* node);
    void LoadCtrlFlags(const _xmlNode* node);
    void LoadCtrlBurnDis(const _xmlNode* node);
    void LoadHwTrim(const _xmlNode* node);
    void LoadHwDCXO(const _xmlNode* node);
    void LoadHwPlatBits(const _xmlNode* node);
    void LoadHwPlatSpare(const _xmlNode* node);
    void LoadSwAppSpare(const _xmlNode* node);
    void LoadSwECDSA(const _xmlNode* node);
};

} // namespace OtpBuilder
