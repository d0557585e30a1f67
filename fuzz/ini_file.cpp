// The ini reader on any text. Its one reading that passes over refused lines
// and gives a verdict agrees with a plain read. A document it accepts expands each value
// within the bound and must write out as a text that reads back to the same
// document. Then the writer's side: the input cut
// at NUL bytes gives a section name, a key and a value; whatever the setters
// accept must also survive a write and a read.
#include "Require.h"
#include "SetupArgs/IniFile.h"
#include "TestSupport/IniContents.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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

// One reading that passes over the refused lines gives the verdict a plain
// read gives (the same fault, line and words), and where there is none, the
// same document.
void ReadText(std::string_view text) {
    IniFile doc;
    std::optional<IniError> thrown;
    try {
        doc.ReadString(text, "f.ini");
    } catch (const IniError& e) {
        thrown = e;
    }
    IniFile once;
    std::optional<IniError> verdict;
    try {
        once.ReadStringPassingOver(text, "f.ini", verdict);
    } catch (const IniError&) {
        Require(verdict.has_value(), "a read that throws gives a verdict");
    }
    Require(verdict.has_value() == thrown.has_value(), "a verdict where a plain read throws, and only there");
    if (thrown) {
        Require(verdict->kind() == thrown->kind() && verdict->line() == thrown->line() &&
                    std::string_view(verdict->what()) == thrown->what(),
                "the verdict is what a plain read throws");
        return;
    }
    Require(TestSupport::IniContents(once) == TestSupport::IniContents(doc) && once.WriteString() == doc.WriteString(),
            "without a verdict, the document a plain read gives");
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
