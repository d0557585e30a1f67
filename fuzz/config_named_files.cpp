// The files a configuration text names, for a load that stopped early: any
// text gives a list without fault; every name on it is an existing file and
// appears once; reading the same text again gives the same answer.
//
// The configuration is read from a folder of its own, the top configuration
// file lies in another and the tool folder in a third; the folder above them
// holds a decoy that only a value leading up there may reach.
//
// The first two bytes of the input plant a line naming a known file into the
// rest: which file and in what form (plain, quoted, with "\", absolute, through
// ".."), with "=" or ":", on the key line or on a line continuing its value,
// and at which line start. Wherever it lands in a text the reader refuses
// (for the planted line or any other), that file is listed, unless the
// answer says the names are not all listed. Nothing here reads lines as the
// function does: the promise stands on the planted line alone. (In a text
// the reader takes whole, the value is what the reader gives: the line after
// the plant may continue it, quotes stay; the next promise holds there.)
//
// For a text the ini reader takes whole, the list is exactly the files its
// values name (every key of every section, DEFAULT's included, as Get gives
// it), with and without "\" turned to "/", taken as written when absolute and
// otherwise against each of the three folders, however much its references
// make: a text whose values are past what the function looks at says so,
// and never lists fewer (the seed made_past_budget makes some 18 MB of
// values from 5 KB through DEFAULT references seen in every section, and
// names two files after the first 16 MiB, one as written and one made; a
// run of it takes most of a second, so config_named_files.options has the
// fuzzer weigh inputs by their run time, lest its relatives crowd out the
// rest). A small text of that kind is always listed whole, as is any whole
// text of a few dozen values, however its names lie.
//
// The lookups of the system a listing makes are counted here, not taken from
// the function: a path looked up (stat, fstatat) counts one, and so does a
// folder opened to be read. A text of n bytes may cost at most one lookup per
// 256 bytes, never fewer than 2048, give or take one value's lookups; a text
// not listed for its lookups has made them all, unless it read a folder
// (which stands for more lookups than the one counted here). The seed
// own_folders names 800 files each in a folder of its own, some 2,400
// lookups in 15 KB: a budget never enforced, or enforced at a tenth, fails
// on it.
//
// Files: cfg/bl.bin, cfg/keys/priv.key, cfg/config.ini (the text),
// top/top.key, top/config.ini, tool/tool.bin, and decoy.bin above them.
#include "Journal/Paths.h"
#include "Require.h"
#include "ScratchDir.h"
#include "SetupArgs/ConfigNamedFiles.h"
#include "SetupArgs/IniFile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdarg>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using Fuzz::Require;

namespace {

namespace fs = std::filesystem;

// The oracle's own bound on the values it compares, far under any the
// function has; a whole text with more is checked for the other properties.
constexpr std::size_t kValuesCompared = 4096;
// A whole text of at most kFewValues values, which make fewer bytes than
// kSmallValues, is listed whole.
constexpr std::size_t kSmallValues = 1 << 20;
constexpr std::size_t kFewValues = 64;
// The lookups a listing may make: one per kBytesPerLookup bytes of its text,
// never fewer than kLeastLookups; a listing looks for the budget before each
// value, whose spellings and folders may cost up to kOneValue more.
constexpr std::size_t kBytesPerLookup = 256;
constexpr std::size_t kLeastLookups = 2048;
constexpr std::size_t kOneValue = 64;

// The lookups counted while a listing runs (this target runs one at a time).
struct LookupCount {
    std::size_t paths = 0;   // stat, fstatat
    std::size_t folders = 0; // folders opened to be read
};
bool gCounting = false;
LookupCount gCount;

template <typename Fn>
Fn Next(const char* name) {
    auto* fn = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
    if (!fn) std::abort();
    return fn;
}

// The lookups listing makes while it runs.
template <typename Listing>
LookupCount Counted(Listing listing) {
    gCount = {};
    gCounting = true;
    listing();
    gCounting = false;
    return gCount;
}

struct Folders {
    fs::path cfg, top, tool;
};

bool IsFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa{}, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// dir joined with a relative name, lexically normalised, no separator at the end.
std::string Joined(const fs::path& dir, const std::string& name) {
    std::string out = (dir / name).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// The existing files value names, as it is and with "\" turned to "/",
// absolute or against each folder. A value of one part longer than a file
// name can be names none (a budget seed makes many such values).
void AddFilesNamed(const std::string& value, const Folders& at, std::set<std::string>& files) {
    if (value.size() > NAME_MAX && value.find('/') == std::string::npos && value.find('\\') == std::string::npos)
        return;
    std::string slashed = value;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    for (const std::string& form : {value, slashed}) {
        if (form.empty()) continue;
        const std::vector<std::string> candidates =
            form.front() == '/' ? std::vector<std::string>{form}
                                : std::vector<std::string>{Joined(at.cfg, form), Joined(at.top, form),
                                                           Joined(at.tool, form)};
        for (const std::string& c : candidates)
            if (IsFile(c)) files.insert(c);
    }
}

struct ExpectedFiles {
    std::set<std::string> files;
    std::size_t bytes = 0;  // of the values read
    std::size_t values = 0; // read
};

// The files the values of a whole text name, or nothing when the reader
// refuses the text or it has too many values to compare.
std::optional<ExpectedFiles> Expected(std::string_view text, const Folders& at) {
    SetupArgs::IniFile ini;
    try {
        ini.ReadString(text);
    } catch (const SetupArgs::IniError&) {
        return std::nullopt;
    }
    std::vector<std::string> sections = ini.Sections();
    sections.insert(sections.begin(), std::string(SetupArgs::IniFile::DefaultSection));
    ExpectedFiles expected;
    std::size_t values = 0;
    for (const std::string& section : sections) {
        for (const std::string& key : ini.Options(section)) {
            if (++values > kValuesCompared) return std::nullopt;
            std::string value;
            try {
                value = ini.Get(section, key);
            } catch (const SetupArgs::IniError&) {
                continue;
            }
            expected.bytes += value.size();
            ++expected.values;
            AddFilesNamed(value, at, expected.files);
        }
    }
    return expected;
}

// A planted line: the key line (with the line it continues into, for a
// value on a continuation line) and the file its value names.
struct Plant {
    std::string lines;
    std::string file;
};

Plant PlantOf(std::uint8_t how, const Folders& at, const fs::path& above) {
    const std::string decoy = (above / "decoy.bin").string();
    const std::array<std::pair<std::string, std::string>, 8> names{{
        {"bl.bin", (at.cfg / "bl.bin").string()},
        {"keys/priv.key", (at.cfg / "keys" / "priv.key").string()},
        {"keys\\priv.key", (at.cfg / "keys" / "priv.key").string()},
        {"top.key", (at.top / "top.key").string()},
        {"tool.bin", (at.tool / "tool.bin").string()},
        {decoy, decoy},
        {"./keys/../bl.bin", (at.cfg / "bl.bin").string()},
        {"../decoy.bin", decoy},
    }};
    const auto& [name, file] = names[how & 7];
    const std::string sep = (how & 8) ? ":" : "=";
    const std::string key = (how & 128) ? "PlantedKey" : "plantedkey";
    const std::string around = (how & 64) ? " " : "";
    Plant plant{key + around + sep + around, file};
    switch ((how >> 4) & 3) {
    case 0: plant.lines += name; break;
    case 1: plant.lines += '"' + name + '"'; break;
    case 2: plant.lines += '\'' + name + '\''; break;
    default: plant.lines += "see\n\t" + name;
    }
    plant.lines += '\n';
    return plant;
}

// The offsets where a line starts: 0 and after each line end ("\n", "\r\n",
// a lone "\r").
std::vector<std::size_t> LineStarts(std::string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            starts.push_back(i + 1);
    }
    return starts;
}

void WriteText(const fs::path& path, std::string_view text) {
    Fuzz::ScratchDir::Write(fs::relative(path, Fuzz::ScratchDir::Path()).string(),
                            reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool ReadWhole(std::string_view text) {
    SetupArgs::IniFile strict;
    try {
        strict.ReadString(text);
        return true;
    } catch (const SetupArgs::IniError&) {
        return false;
    }
}

} // namespace

// This program's own definitions stand in front of the C library's, which
// they call, for the calls made from the libraries too.
extern "C" int stat(const char* __restrict path, struct stat* __restrict buf) noexcept {
    static const auto next = Next<int (*)(const char*, struct stat*)>("stat");
    if (gCounting) ++gCount.paths;
    return next(path, buf);
}

extern "C" int fstatat(int dirfd, const char* __restrict path, struct stat* __restrict buf, int flags) noexcept {
    static const auto next = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    if (gCounting) ++gCount.paths;
    return next(dirfd, path, buf, flags);
}

extern "C" int open(const char* path, int flags, ...) {
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (gCounting && (flags & O_DIRECTORY) != 0) ++gCount.folders;
    return next(path, flags, mode);
}

// Freed memory is held back so that a use after free is caught; what one
// input frees fits in 16 MB many times over but for a budget seed, whose
// values of 60 KB each would otherwise have it fault in fresh pages for
// most of its time.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path above = Fuzz::ScratchDir::Path();
    static const Folders at{above / "cfg", above / "top", above / "tool"};
    static const bool ready = [] {
        fs::create_directories(at.cfg / "keys");
        fs::create_directories(at.top);
        fs::create_directories(at.tool);
        Journal::SetToolDir(at.tool.string());
        WriteText(at.cfg / "bl.bin", "b");
        WriteText(at.cfg / "keys" / "priv.key", "k");
        WriteText(at.top / "top.key", "t");
        WriteText(at.top / "config.ini", "[config]\nlinenum = 1\n");
        WriteText(at.tool / "tool.bin", "t");
        WriteText(Fuzz::ScratchDir::Path() / "decoy.bin", "d");
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const Plant plant = PlantOf(data[0], at, above);
    const std::vector<std::size_t> starts = LineStarts(text);
    text.insert(starts[data[1] % starts.size()], plant.lines);

    const std::string cfg = (at.cfg / "config.ini").string();
    const std::string top = (at.top / "config.ini").string();
    WriteText(cfg, text);
    SetupArgs::NamedFiles named;
    const LookupCount count = Counted([&] { named = SetupArgs::FilesNamedInConfig(cfg, top); });
    const std::size_t budget = std::max(kLeastLookups, text.size() / kBytesPerLookup);
    Require(count.paths + count.folders <= budget + kOneValue, "a listing makes no more lookups than its text allows");
    if (named.unlisted == cfg + ": " + SetupArgs::kPastLookups && count.folders == 0)
        Require(count.paths >= budget, "a listing given up for its lookups has made those its text allows");
    for (const std::string& path : named.files) {
        Require(IsFile(path), "a named file exists");
        Require(std::count(named.files.begin(), named.files.end(), path) == 1, "a named file appears once");
    }
    const SetupArgs::NamedFiles again = SetupArgs::FilesNamedInConfig(cfg, top);
    Require(again.files == named.files && again.unlisted == named.unlisted, "the same text gives the same answer");
    Require(named.unlisted.empty() || named.unlisted.starts_with(cfg + ": "), "a text not listed whole is named");

    if (named.unlisted.empty() && !ReadWhole(text)) {
        const bool found = std::any_of(named.files.begin(), named.files.end(),
                                       [&](const std::string& path) { return SameFile(path, plant.file); });
        Require(found, "the file a planted line names is listed");
    }
    if (const auto expected = Expected(text, at)) {
        if (expected->bytes < kSmallValues && expected->values <= kFewValues)
            Require(named.unlisted.empty(), "a small whole text is listed whole");
        if (named.unlisted.empty()) {
            const std::set<std::string> listed(named.files.begin(), named.files.end());
            for (const std::string& path : expected->files)
                Require(listed.count(path) == 1, "a file a value names in one of the folders is listed");
            for (const std::string& path : listed)
                Require(expected->files.count(path) == 1, "a listed name was resolved in one of the folders");
        }
    }
    return 0;
}
