// The eFuse XML walk over documents that pass the shipped schema. The element
// tree is fixed; the input gives the texts of its value elements, one a line,
// in the order of kTree (lines left out keep a valid value, so each input
// varies a few fields of a document the schema takes). Texts are spliced as
// written: character references, CDATA and comments inside a value reach
// the walk too. A document the schema refuses, or that is no XML, stops
// before the walk, as in the generator. A walk either refuses a value with
// ValueError or writes a 148-byte image whose last 32 bytes are the SHA-256
// of its first 116.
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
#include <string>
#include <string_view>
#include <vector>

using Fuzz::Require;

namespace {

struct Leaf {
    const char* name;
    const char* value; // valid, and every area set, so each byte of the image is reached
};
struct Group {
    const char* name; // empty: the leaf stands alone
    std::vector<Leaf> leaves;
};
struct Part {
    const char* name;
    std::vector<Group> groups;
};

const std::vector<Part>& Tree() {
    static const std::vector<Part> tree = {
        {"efuse-config",
         {{"ctrl-flags",
           {{"ctrlflag-test", "1"}, {"ctrlflag-trim", "1"}, {"ctrlflag-dcxo", "0"}, {"ctrlflag-plat", "1"},
            {"ctrlflag-aes", "0"}, {"ctrlflag-app", "1"}, {"ctrlflag-rsv0", "0"}, {"ctrlflag-rsv1", "1"}}},
          {"ctrl-disable",
           {{"burn-dis-all", "0"}, {"burn-dis-trim", "1"}, {"burn-dis-dcxo", "0"}, {"burn-dis-plat", "1"},
            {"burn-dis-aes", "0"}, {"burn-dis-app", "1"}, {"burn-dis-rsv0", "0"}, {"burn-dis-rsv1", "1"}}},
          {"hw-trim",
           {{"trim_ldo_io33", "11111111"}, {"trim_dcdc_lv15", "101010"}, {"trim_ldo_dig11", "1001111"},
            {"trim_dcdc_hv20", "1110100"}, {"trim_ldo_flash", "10011001"}, {"trim_ldo_tcxo", "10111110"},
            {"trim_ldo_rf18", "11100011"}, {"trim_aptadc_scale", "1000"}, {"trim_dcdc_pa", "101101"},
            {"trim_ldo_fem", "1010010"}, {"trim_rf_bg", "1110111"}, {"trim_auxadc_dcofst", "10011100"},
            {"trim_auxadc_ratio", "11000001"}, {"trim_tsensor", "11100110"}, {"trim_ldo_sim", "1011"}}},
          {"hw-dcxo", {{"trim_dcxo", "01111111"}}},
          {"hw-platbits",
           {{"jtag_disable", "1"}, {"security_booten", "1"}, {"uartdbg_disable", "0"}, {"download_disable", "1"},
            {"rom_resetflash", "0"}, {"rsv1", "1"}, {"rsv2", "0"}, {"rsv0", "1"}}},
          {"", {{"hw-platspare", "0a0B0c0D0e"}}},
          {"", {{"sw-appspare", "00112233445566778899aabbccddeeff"}}},
          {"",
           {{"sw-ecdsa", "03080D12171C21262B30353A3F44494E53585D62676C71767B80858A8F94999E"
                         "A3A8ADB2B7BCC1C6CBD0D5DADFE4E9EEF3F8FD02070C11161B20252A2F34393E"}}}}},
        {"efuse-burnlist",
         {{"",
           {{"burn-ctrlflags", "1"}, {"burn-ctrldis", "1"}, {"burn-hwtrim", "1"}, {"burn-hwdcxo", "1"},
            {"burn-platbits", "1"}, {"burn-platspare", "1"}, {"burn-hwaes", "0"}, {"burn-swappspare", "1"},
            {"burn-swecdsa", "1"}}}}},
    };
    return tree;
}

// The document with the input's lines as the value texts, in tree order.
std::string Document(std::string_view input) {
    std::vector<std::string_view> texts;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        texts.push_back(input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<efuse>\n";
    std::size_t next = 0;
    for (const Part& part : Tree()) {
        xml += std::string("<") + part.name + ">\n";
        for (const Group& group : part.groups) {
            if (*group.name) xml += std::string("<") + group.name + ">\n";
            for (const Leaf& leaf : group.leaves) {
                const std::string_view text = next < texts.size() ? texts[next] : std::string_view(leaf.value);
                ++next;
                xml += std::string("<") + leaf.name + ">";
                xml += text;
                xml += std::string("</") + leaf.name + ">\n";
            }
            if (*group.name) xml += std::string("</") + group.name + ">\n";
        }
        xml += std::string("</") + part.name + ">\n";
    }
    return xml + "</efuse>\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Fuzz::QuietLogs(), true);
    (void)quiet;
    static OtpBuilder::Validator validator(BURN_EFUSE_SCHEMA);
    const std::string doc = Document(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string xml =
        Fuzz::ScratchDir::Write("in.xml", reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size());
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
