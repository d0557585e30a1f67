#include "SetupArgs/ConfigNamedFiles.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "NamedFileFinder.h"
#include "RefusedRead.h"
#include "SharedDefs/Blanks.h"
#include "SharedDefs/InputFile.h"

namespace SetupArgs {

namespace {

using SharedDefs::TrimBlanks;

// What values made by references may cost, each its bytes and a share for
// its lookups: a configuration makes a few hundred of a few bytes; a text
// whose DEFAULT references are seen in many sections, or whose references
// each make 64 KiB, could ask for far more time than a load. Past it the
// names are not all listed.
constexpr std::size_t kMadeBudget = 16ULL << 20;
constexpr std::size_t kMadeValueCost = 64;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The lookups of the system a listing may make: one per so many bytes of
// its text, so that they cost less than the load of that text (a lookup
// costs what reading a hundred bytes or so does), and never fewer than a
// text of a hundred values needs, however its names lie (a value costs at
// most 18: two spellings, each in three folders, a folder's lookup and read
// among them). Names in few folders cost few lookups; only names each in a
// folder of their own reach it in a large text.
constexpr std::size_t kBytesPerLookup = 256;
constexpr std::size_t kLeastLookups = 2048;

// Looks up each value given, as written and, with a backslash in it, as the
// path it reads as on this platform.
class Lister {
public:
    Lister(std::vector<std::string> folders, Platform plat, std::size_t budget)
        : finder_(std::move(folders), plat, budget), plat_(plat) {}

    void Try(std::string_view value) {
        finder_.Try(value);
        if (value.find('\\') == std::string_view::npos) return;
        if (const std::string converted = TransPlatPath(std::string(value), plat_); converted != value)
            finder_.Try(converted);
    }

    std::vector<std::string> Files() { return finder_.TakeFiles(); }

    // Past the lookups it may make: the rest goes unlooked at.
    bool Exhausted() const { return finder_.Exhausted(); }

private:
    NamedFileFinder finder_;
    Platform plat_;
};

// The text read with the ini reader's rules as far as they go: the lines it
// refuses passed over, all in one reading. No document when the reader
// refuses the text whole (its references expand past its bound).
struct ReaderView {
    std::optional<IniFile> ini;
    bool whole = false;   // the reader takes the text as it stands
    std::string refusal;  // why there is no document
};

ReaderView ReadAsFarAsItGoes(std::string_view text, const std::string& source) {
    ReaderView view;
    try {
        IniFile ini;
        view.whole = ini.ReadStringPassingOver(text, source) == 0;
        view.ini = std::move(ini);
    } catch (const IniError& e) {
        view.refusal = e.what();
    }
    return view;
}

// The values of every key of every section, as the load would get them; a
// value the reader cannot give is left out. False when the values references
// make are past the budget, or the lister is past its own: the rest are not
// looked at.
bool AddReaderValues(const IniFile& ini, Lister& lister) {
    std::size_t spent = 0;
    const auto made = [&](const std::string& section, const std::string& key) {
        std::string value;
        try {
            value = ini.Get(section, key);
        } catch (const IniError&) {
            return true;
        }
        spent += value.size() + kMadeValueCost;
        if (spent > kMadeBudget) return false;
        lister.Try(value);
        return !lister.Exhausted();
    };
    // A stored value without "%" is the value.
    const auto own = [&](const std::string& section, const std::string& key, const std::string& raw) {
        if (raw.find('%') != std::string::npos) return made(section, key);
        lister.Try(raw);
        return !lister.Exhausted();
    };
    const std::string defaults(IniFile::DefaultSection);
    // A DEFAULT value reads otherwise in a section only through a reference
    // to a key the section may hold.
    std::vector<std::string> referring;
    for (const std::string& key : ini.OwnOptions(defaults)) {
        const std::string raw = ini.GetRaw(defaults, key);
        if (!own(defaults, key, raw)) return false;
        if (raw.find("%(") != std::string::npos) referring.push_back(key);
    }
    for (const std::string& section : ini.Sections()) {
        const std::vector<std::string> keys = ini.OwnOptions(section);
        for (const std::string& key : keys)
            if (!own(section, key, ini.GetRaw(section, key))) return false;
        if (keys.empty() || referring.empty()) continue;
        const std::unordered_set<std::string_view> owned(keys.begin(), keys.end());
        for (const std::string& key : referring)
            if (owned.count(key) == 0 && !made(section, key)) return false;
    }
    return true;
}

// Every "key = value" / "key: value" line read plainly, without the ini
// rules, so that a text the reader refuses still gives its names: the value
// as written, and without the quotes around it. A line indented deeper than
// the key line above it continues that value, as the reader reads it: it is
// taken as it stands and joined to the value. Comments, section headers and
// lines without a separator give nothing; as the reader passes them over,
// they end no value.
void AddPlainValues(std::string_view text, Lister& lister) {
    if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    bool inValue = false;  // deeper lines continue a value
    std::string continued; // that value
    std::size_t keyIndent = 0;
    const auto endValue = [&](std::size_t indent) {
        if (inValue) lister.Try(continued);
        inValue = false;
        continued.clear();
        keyIndent = indent;
    };
    while (!text.empty() && !lister.Exhausted()) {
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
        if (inValue && indent > keyIndent) {
            continued += '\n';
            continued += stripped;
            lister.Try(stripped);
        } else if (stripped.front() == '[' && close != std::string_view::npos && close > 1) {
            endValue(indent);
            continue;
        } else if (sep != std::string_view::npos) {
            endValue(indent);
            inValue = true;
            continued = TrimBlanks(stripped.substr(sep + 1));
        }
        if (sep == std::string_view::npos) continue;
        const std::string_view value = TrimBlanks(stripped.substr(sep + 1));
        lister.Try(value);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            lister.Try(value.substr(1, value.size() - 2));
    }
    endValue(0);
}

// The folder a file lies in, "." for a bare name.
std::string FolderOf(const std::string& path, Platform plat) {
    std::string folder = DirPart(path, plat);
    return folder.empty() ? "." : folder;
}

} // namespace

NamedFiles FilesNamedInConfig(const std::string& cfgfile, const std::string& topCfgFile) {
    NamedFiles out;
    std::string text;
    try {
        text = SharedDefs::ReadInputText(cfgfile, SharedDefs::kSmallFileCap);
    } catch (const SharedDefs::InputFileError& e) {
        // A text past the cap may name any file; otherwise there is no text.
        if (e.fault() == SharedDefs::InputFault::TooLarge) out.unlisted = e.what();
        return out;
    } catch (const std::exception&) {
        return out;
    }

    const Platform plat = HostPlatform();
    std::vector<std::string> folders;
    if (!topCfgFile.empty()) folders.push_back(FolderOf(topCfgFile, plat));
    folders.push_back(FolderOf(cfgfile, plat));
    try {
        folders.push_back(GetPyExeScriptDir()); // an empty one is not looked in
    } catch (const std::exception&) {
    }
    Lister lister(std::move(folders), plat, std::max(kLeastLookups, text.size() / kBytesPerLookup));

    ReaderView reader;
    if (std::optional<detail::RefusedRead> kept = detail::TakeRefusedRead(cfgfile, text)) {
        // The load read this text already and the reader refused it.
        reader.ini = std::move(kept->ini);
        reader.refusal = std::move(kept->refusal);
    } else {
        reader = ReadAsFarAsItGoes(text, cfgfile);
    }
    out.unlisted = reader.refusal;
    if (reader.ini && !AddReaderValues(*reader.ini, lister) && !lister.Exhausted())
        out.unlisted = cfgfile + ": its references make values of more than " + std::to_string(kMadeBudget) +
                       " bytes, past what is looked at";
    if (!reader.whole) AddPlainValues(text, lister);
    if (lister.Exhausted() && out.unlisted.empty())
        out.unlisted = cfgfile + ": " + kPastLookups;
    out.files = lister.Files();
    return out;
}

} // namespace SetupArgs
