// The eFuse XML walk over any document that passes the shipped schema: it
// either refuses a value with ValueError or writes a 148-byte image whose
// last 32 bytes are the SHA-256 of its first 116. A document the schema
// refuses, or that is no XML, stops before the walk, as in the generator.
#include "QuietLogs.h"
#include "Require.h"
#include "ScratchDir.h"
#include "OtpBuilder/EFuseXMLClass.h"
#include "OtpBuilder/Validator.h"
#include "SharedDefs/ShaDigest.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>

using Fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Fuzz::QuietLogs(), true);
    (void)quiet;
    static OtpBuilder::Validator validator(BURN_EFUSE_SCHEMA);
    const std::string xml = Fuzz::ScratchDir::Write("in.xml", data, size);
    try {
        if (!validator.validate(xml)) return 0;
    } catch (const OtpBuilder::XmlParseError&) {
        return 0;
    }
    const std::string out = (Fuzz::ScratchDir::Path() / "out.bin").string();
    try {
        OtpBuilder::EFuseXMLClass loader;
        loader.LoadXML(OtpBuilder::XmlDocument::Read(xml));
        loader.OtpBuilderBin(out);
    } catch (const OtpBuilder::ValueError&) {
        return 0;
    }
    std::ifstream in(out, std::ios::binary);
    const SharedDefs::Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Require(image.size() == 148, "the image file holds 148 bytes");
    Require(SharedDefs::ShaDigest(std::span(image).first(116)) ==
                SharedDefs::Bytes(image.begin() + 116, image.end()),
            "the image ends with the digest of its first 116 bytes");
    return 0;
}
