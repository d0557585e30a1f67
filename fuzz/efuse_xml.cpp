// The eFuse XML walk over documents that pass the shipped schema. The element
// tree is fixed; the input gives the texts of its value elements, one a line,
// in the order of kTree (lines left out keep a valid value, so each input
// varies a few fields of a document the schema takes). Texts are spliced as
// written: character references, CDATA and comments inside a value reach
// the walk too. A document the schema refuses, or that is no XML, stops
// before the walk, as in the generator. A walk either refuses a value with
// ValueError or writes a 148-byte image whose last 32 bytes are the SHA-256
// of its first 116, and whose fields, decoded here from the image layout,
// are what the document's texts say: each flag at its bit (bit 0 of the
// first field lowest), each trim byte, the hex areas in text order, the
// burn requests in list order, the reserved bytes zero. Where an element
// repeats, the last one counts; a field no element names is zero.
#include "QuietLogs.h"
#include "Require.h"
#include "ScratchDir.h"
#include "OtpBuilder/EFuseXMLClass.h"
#include "OtpBuilder/Validator.h"
#include "SharedDefs/ShaDigest.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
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

// The image layout: offsets of the fields in the 116 bytes the digest covers.
constexpr std::size_t kCtrlFlags = 0, kCtrlDis = 1, kTrim = 2, kDcxo = 17, kPlatBits = 18, kPlatSpare = 19,
                      kAppSpare = 24, kEcdsa = 40, kBurnList = 104, kRaw = 116;

constexpr std::string_view kXmlBlanks = " \t\r\n";

std::string_view Trimmed(std::string_view s) {
    const std::size_t b = s.find_first_not_of(kXmlBlanks);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(kXmlBlanks) + 1 - b);
}

// A decimal integer with an optional sign, or a bit string of at most eight
// digits with an optional sign, as the schema lets them through; nothing
// for any other text.
std::optional<long long> Integer(std::string_view text, int base) {
    std::string_view s = Trimmed(text);
    const bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    s.remove_prefix(std::min(s.find_first_not_of('0'), s.size() - 1)); // leading zeros, as many as there are
    if (s.size() > 18) return std::nullopt;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c >= '0' + base) return std::nullopt;
        v = v * base + (c - '0');
    }
    return negative ? -v : v;
}

std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view text) {
    const std::string_view s = Trimmed(text);
    if (s.size() % 2) return std::nullopt;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const std::string_view digits = "0123456789abcdef0123456789ABCDEF";
        const std::size_t hi = digits.find(s[i]), lo = digits.find(s[i + 1]);
        if (hi == std::string_view::npos || lo == std::string_view::npos) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>((hi % 16) << 4 | (lo % 16)));
    }
    return out;
}

std::size_t IndexOf(const std::vector<const char*>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] && name == names[i]) return i;
    return names.size();
}

std::string TextOf(const _xmlNode* e) {
    const std::optional<std::string> t = OtpBuilder::ElementText(e);
    Require(t.has_value(), "every value the walk took has a text");
    return *t;
}

// Sets or clears the bit of each named child in the byte at, from bit 0 of
// the decimal value; children of other names are passed over.
void FlagByte(const _xmlNode* group, const std::vector<const char*>& bits, std::array<std::uint8_t, kRaw>& raw,
              std::size_t at) {
    for (const _xmlNode* leaf : OtpBuilder::ChildElements(group)) {
        const std::string name = OtpBuilder::ElementName(leaf).value_or("");
        const std::optional<long long> v = Integer(TextOf(leaf), 10);
        const std::size_t bit = IndexOf(bits, name);
        if (bit == bits.size()) continue;
        Require(v.has_value(), "every flag the walk took is a decimal integer");
        raw[at] = static_cast<std::uint8_t>((raw[at] & ~(1u << bit)) | ((*v & 1) << bit));
    }
}

// Each named child's value into the byte at its position from at.
void ByteList(const _xmlNode* group, const std::vector<const char*>& names, int base,
              std::array<std::uint8_t, kRaw>& raw, std::size_t at) {
    for (const _xmlNode* leaf : OtpBuilder::ChildElements(group)) {
        const std::size_t i = IndexOf(names, OtpBuilder::ElementName(leaf).value_or(""));
        if (i == names.size()) continue;
        const std::optional<long long> v = Integer(TextOf(leaf), base);
        Require(v.has_value(), "every byte value the walk took is a number of its form");
        raw[at + i] = static_cast<std::uint8_t>(*v & 0xFF);
    }
}

void HexArea(const _xmlNode* e, std::size_t size, std::array<std::uint8_t, kRaw>& raw, std::size_t at) {
    const std::optional<std::vector<std::uint8_t>> bytes = HexBytes(TextOf(e));
    Require(bytes && bytes->size() == size, "every hex area the walk took holds its bytes");
    std::copy(bytes->begin(), bytes->end(), raw.begin() + static_cast<std::ptrdiff_t>(at));
}

// The 116 raw bytes the document describes.
std::array<std::uint8_t, kRaw> Expected(const OtpBuilder::XmlDocument& doc) {
    std::array<std::uint8_t, kRaw> raw{};
    for (const _xmlNode* part : OtpBuilder::ChildElements(doc.Root())) {
        const std::string partName = OtpBuilder::ElementName(part).value_or("");
        if (partName == "efuse-burnlist") {
            ByteList(part,
                     {"burn-ctrlflags", "burn-ctrldis", "burn-hwtrim", "burn-hwdcxo", "burn-platbits",
                      "burn-platspare", "burn-hwaes", "burn-swappspare", "burn-swecdsa"},
                     10, raw, kBurnList);
            continue;
        }
        if (partName != "efuse-config") continue;
        for (const _xmlNode* group : OtpBuilder::ChildElements(part)) {
            const std::string name = OtpBuilder::ElementName(group).value_or("");
            if (name == "ctrl-flags")
                FlagByte(group,
                         {"ctrlflag-test", "ctrlflag-trim", "ctrlflag-dcxo", "ctrlflag-plat", "ctrlflag-aes",
                          "ctrlflag-app", "ctrlflag-rsv0", "ctrlflag-rsv1"},
                         raw, kCtrlFlags);
            else if (name == "ctrl-disable")
                FlagByte(group,
                         {"burn-dis-all", "burn-dis-trim", "burn-dis-dcxo", "burn-dis-plat", "burn-dis-aes",
                          "burn-dis-app", "burn-dis-rsv0", "burn-dis-rsv1"},
                         raw, kCtrlDis);
            else if (name == "hw-platbits")
                // Bit 5 has no element of its own; "rsv0" is read and dropped.
                FlagByte(group,
                         {"jtag_disable", "security_booten", "uartdbg_disable", "download_disable", "rom_resetflash",
                          nullptr, "rsv1", "rsv2"},
                         raw, kPlatBits);
            else if (name == "hw-trim")
                ByteList(group,
                         {"trim_ldo_io33", "trim_dcdc_lv15", "trim_ldo_dig11", "trim_dcdc_hv20", "trim_ldo_flash",
                          "trim_ldo_tcxo", "trim_ldo_rf18", "trim_aptadc_scale", "trim_dcdc_pa", "trim_ldo_fem",
                          "trim_rf_bg", "trim_auxadc_dcofst", "trim_auxadc_ratio", "trim_tsensor", "trim_ldo_sim"},
                         2, raw, kTrim);
            else if (name == "hw-dcxo")
                ByteList(group, {"trim_dcxo"}, 2, raw, kDcxo);
            else if (name == "hw-platspare")
                HexArea(group, 5, raw, kPlatSpare);
            else if (name == "sw-appspare")
                HexArea(group, 16, raw, kAppSpare);
            else if (name == "sw-ecdsa")
                HexArea(group, 64, raw, kEcdsa);
        }
    }
    return raw;
}

// What differs between the image and the document, by field, for the
// property's message.
const char* FieldAt(std::size_t i) {
    if (i == kCtrlFlags) return "the control flags match the document";
    if (i == kCtrlDis) return "the burn-disable flags match the document";
    if (i < kDcxo) return "the trim bytes match the document";
    if (i == kDcxo) return "the DCXO trim matches the document";
    if (i == kPlatBits) return "the platform bits match the document";
    if (i < kAppSpare) return "the platform spare bytes match the document";
    if (i < kEcdsa) return "the application spare bytes match the document";
    if (i < kBurnList) return "the public key matches the document";
    return "the burn requests match the document";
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
    const OtpBuilder::XmlDocument parsed = OtpBuilder::XmlDocument::Read(xml);
    try {
        OtpBuilder::EFuseXMLClass loader;
        loader.LoadXML(parsed);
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
    const std::array<std::uint8_t, kRaw> expected = Expected(parsed);
    for (std::size_t i = 0; i < kRaw; ++i) Require(image[i] == expected[i], FieldAt(i));
    return 0;
}
