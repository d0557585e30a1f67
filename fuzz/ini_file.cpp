// The ini reader on any text. A document it accepts expands each value
// within the bound and must write out as a text that reads back to the same
// document. Then the writer's side: the input cut
// at NUL bytes gives a section name, a key and a value; whatever the setters
// accept must also survive a write and a read.
#include "Require.h"
#include "SetupArgs/IniFile.h"
#include "TestSupport/IniContents.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Fuzz::Require;
using SetupArgs::IniError;
using SetupArgs::IniFile;

namespace {

// A read of the written text must succeed and give the same document back.
void RequireWriteReadsBack(const IniFile& doc) {
    const std::string written = doc.WriteString();
    IniFile again;
    again.ReadString(written);
    Require(TestSupport::IniContents(again) == TestSupport::IniContents(doc),
            "written document reads back the same");
    Require(again.WriteString() == written, "writing the read-back document gives the same text");
}

// Every value a read accepts expands within the bound or is refused.
void RequireExpansionsBounded(const IniFile& doc) {
    std::vector<std::string> sections = doc.Sections();
    sections.insert(sections.begin(), std::string(IniFile::DefaultSection));
    for (const std::string& s : sections) {
        for (const std::string& k : doc.Options(s)) {
            try {
                Require(doc.Get(s, k).size() <= IniFile::MaxExpansion || doc.GetRaw(s, k).find('%') == std::string::npos,
                        "references expand within the bound");
            } catch (const IniError&) {
            }
        }
    }
}

void ReadText(std::string_view text) {
    IniFile doc;
    try {
        doc.ReadString(text);
    } catch (const IniError&) {
        return;
    }
    RequireExpansionsBounded(doc);
    RequireWriteReadsBack(doc);
}

std::vector<std::string> SplitAtNul(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t nul; (nul = text.find('\0', start)) != std::string_view::npos; start = nul + 1)
        parts.emplace_back(text.substr(start, nul - start));
    parts.emplace_back(text.substr(start));
    return parts;
}

void SetParts(std::string_view text) {
    const std::vector<std::string> parts = SplitAtNul(text);
    if (parts.size() < 3) return;
    const std::string& section = parts[0];
    const std::string& key = parts[1];
    const std::string& value = parts[2];
    IniFile doc;
    try {
        if (section != IniFile::DefaultSection) doc.AddSection(section);
        doc.Set(section, key, value);
    } catch (const IniError&) {
        return;
    }
    doc.Get(section, key); // a plain value has no reference that could fail
    try {
        doc.SetRaw(section, key + "_raw", value);
    } catch (const IniError&) {
    }
    RequireWriteReadsBack(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadText(text);
    SetParts(text);
    return 0;
}
