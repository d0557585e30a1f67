#include "SetupArgs/ConfigNamedFiles.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "NamedFileFinder.h"
#include "SharedDefs/Blanks.h"
#include "SharedDefs/InputFile.h"

namespace SetupArgs {

namespace {

using SharedDefs::TrimBlanks;

// DEFAULT keys expanded in each section: a configuration has a few hundred
// values; a text that makes every DEFAULT key seen in thousands of sections
// is cut here. Each section's own keys and DEFAULT's are always looked at.
constexpr std::size_t kMaxDefaultsSeen = 16384;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The text read with the ini reader's rules as far as they go: the lines it
// refuses passed over, all in one reading. No document when its references
// expand past the reader's bound.
struct ReaderView {
    std::optional<IniFile> ini;
    bool whole = false; // the reader takes the text as it stands
};

ReaderView ReadAsFarAsItGoes(std::string_view text, const std::string& source) {
    ReaderView view;
    try {
        IniFile ini;
        view.whole = ini.ReadStringPassingOver(text, source) == 0;
        view.ini = std::move(ini);
    } catch (const IniError&) {
    }
    return view;
}

// The values found, as views into the text where they stand in it as written
// and into strings of their own where they were made (expanded, joined).
struct Values {
    std::deque<std::string> made;
    std::vector<std::string_view> all;

    void AddView(std::string_view asWritten) { all.push_back(asWritten); }
    void AddMade(std::string value) { all.emplace_back(made.emplace_back(std::move(value))); }
};

// The values of every key of every section, as the load would get them; a
// value the reader cannot give is left out.
void AddReaderValues(const IniFile& ini, Values& values) {
    const auto add = [&](const std::string& section, const std::string& key) {
        try {
            values.AddMade(ini.Get(section, key));
        } catch (const IniError&) {
        }
    };
    const std::string defaults(IniFile::DefaultSection);
    // A DEFAULT value reads otherwise in a section only through a reference
    // to a key the section may hold.
    std::vector<std::string> referring;
    for (const std::string& key : ini.OwnOptions(defaults)) {
        add(defaults, key);
        if (ini.GetRaw(defaults, key).find("%(") != std::string::npos) referring.push_back(key);
    }
    std::size_t defaultsSeen = 0;
    for (const std::string& section : ini.Sections()) {
        const std::vector<std::string> own = ini.OwnOptions(section);
        for (const std::string& key : own) add(section, key);
        if (own.empty()) continue;
        for (const std::string& key : referring)
            if (std::find(own.begin(), own.end(), key) == own.end() && ++defaultsSeen <= kMaxDefaultsSeen)
                add(section, key);
    }
}

// Every "key = value" / "key: value" line read plainly, without the ini
// rules, so that a text the reader refuses still gives its names: the value
// as written, and without the quotes around it. A line indented deeper than
// the key line above it continues that value, as the reader reads it: it is
// taken as it stands and joined to the value. Comments, section headers and
// lines without a separator give nothing; as the reader passes them over,
// they end no value.
void AddPlainValues(std::string_view text, Values& values) {
    if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    std::optional<std::string> continued; // the value deeper lines continue
    std::size_t keyIndent = 0;
    const auto endValue = [&](std::size_t indent) {
        if (continued) values.AddMade(std::move(*continued));
        continued.reset();
        keyIndent = indent;
    };
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
        text.remove_prefix(next);

        const std::string_view stripped = TrimBlanks(line);
        if (stripped.empty() || stripped.front() == '#' || stripped.front() == ';') continue;
        const std::size_t indent = line.find_first_not_of(SharedDefs::kBlanks);
        const std::size_t sep = stripped.find_first_of("=:");
        const std::size_t close = stripped.rfind(']');
        if (continued && indent > keyIndent) {
            *continued += '\n';
            *continued += stripped;
            values.AddView(stripped);
        } else if (stripped.front() == '[' && close != std::string_view::npos && close > 1) {
            endValue(indent);
            continue;
        } else if (sep != std::string_view::npos) {
            endValue(indent);
            continued.emplace(TrimBlanks(stripped.substr(sep + 1)));
        }
        if (sep == std::string_view::npos) continue;
        const std::string_view value = TrimBlanks(stripped.substr(sep + 1));
        values.AddView(value);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            values.AddView(value.substr(1, value.size() - 2));
    }
    endValue(0);
}

} // namespace

std::vector<std::string> FilesNamedInConfig(const std::string& cfgfile) {
    std::string text;
    try {
        text = SharedDefs::ReadInputText(cfgfile, SharedDefs::kSmallFileCap);
    } catch (const std::exception&) {
        return {};
    }
    Values values;
    const ReaderView reader = ReadAsFarAsItGoes(text, cfgfile);
    if (reader.ini) AddReaderValues(*reader.ini, values);
    if (!reader.whole) AddPlainValues(text, values);

    std::string toolDir;
    try {
        toolDir = GetPyExeScriptDir();
    } catch (const std::exception&) {
    }
    const Platform plat = HostPlatform();
    NamedFileFinder finder(DirPart(cfgfile, plat), std::move(toolDir), plat);
    for (const std::string_view value : values.all) {
        finder.Try(value);
        // Only a backslash reads otherwise as a path of this platform.
        if (value.find('\\') == std::string_view::npos) continue;
        if (const std::string converted = TransPlatPath(std::string(value), plat); converted != value) finder.Try(converted);
    }
    return finder.Files();
}

} // namespace SetupArgs
