/*
 * Parses the ini-style logging configuration in two passes. The first pass reads every line into
 * named sections of lowercased keys, and each value keeps its line number. The second pass checks
 * [root] and turns each handler name it lists into an OutputSpec through ReadOutput. Every fault
 * goes through Fail as a LogConfigError naming a line. A handler section that [root] does not list
 * is accepted, but its keys are never checked or used.
 */
#include "LogConfigParser.h"

#include "PathText.h"
#include "SharedDefs/Blanks.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace Journal {

namespace {

std::string Trim(std::string_view s) { return std::string(SharedDefs::TrimBlanks(s)); }

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

struct Entry {
    std::string value;
    int line;
};

struct Section {
    int line = 0;
    std::map<std::string, Entry> keys;
};

[[noreturn]] void Fail(int line, const std::string& what) {
    throw LogConfigError("line " + std::to_string(line) + ": " + what);
}

// The error names the line of the level entry itself, not the section header.
Level ParseLevel(const Entry& e) {
    const auto level = LevelFromName(e.value);
    if (!level) Fail(e.line, "unknown level \"" + e.value + "\"");
    return *level;
}

// Cuts at each comma, trims each piece and drops empty ones, so "a, ,b," gives {"a","b"}. The loop
// runs while i <= size so that the last piece is visited; for "a,b", i goes 0, 2, then 4 and
// stops.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t j = text.find(',', i);
        if (j == std::string::npos) j = text.size();
        const std::string item = Trim(text.substr(i, j - i));
        if (!item.empty()) items.push_back(item);
        i = j + 1;
    }
    return items;
}

// Each unknown key is reported at its own line; the map order decides which one is reported first.
void CheckKeys(const std::string& section, const Section& s, const std::set<std::string>& allowed) {
    for (const auto& [key, e] : s.keys)
        if (!allowed.count(key)) Fail(e.line, "unknown key \"" + key + "\" in [" + section + "]");
}

OutputSpec ReadOutput(const std::string& name, const Section& s, const std::string& baseDir) {
    OutputSpec out;
    out.name = name;
    // The pointer points into s.keys, so it is good only while the section lives.
    const auto get = [&](const char* key) -> const Entry* {
        const auto it = s.keys.find(key);
        return it == s.keys.end() ? nullptr : &it->second;
    };
    const Entry* kind = get("kind");
    if (!kind) Fail(s.line, "[handler_" + name + "] has no kind");
    out.kind = kind->value;
    if (const Entry* e = get("level")) out.level = ParseLevel(*e);
    // Building a Formatter checks the placeholders; it is then discarded, and its invalid_argument
    // becomes an error with the line number.
    if (const Entry* e = get("format")) {
        try {
            Formatter check(e->value);
        } catch (const std::invalid_argument& ex) {
            Fail(e->line, ex.what());
        }
        out.format = e->value;
    }
    // Level and format are read before the kind is checked, so a bad level is reported ahead of an
    // unknown kind or key.
    if (out.kind == "console") {
        CheckKeys("handler_" + name, s, {"kind", "level", "format"});
        return out;
    }
    if (out.kind != "file") Fail(kind->line, "unknown kind \"" + out.kind + "\"");
    CheckKeys("handler_" + name, s, {"kind", "level", "format", "filename", "mode", "delay"});
    const Entry* file = get("filename");
    if (!file || file->value.empty()) Fail(s.line, "[handler_" + name + "] has no filename");
    // Join returns an absolute filename unchanged, so baseDir applies only to relative names.
    out.filename = PathText::Join(baseDir, file->value);
    // With no mode key, the default "a" from OutputSpec stays.
    if (const Entry* e = get("mode")) {
        if (e->value != "w" && e->value != "w+" && e->value != "a" && e->value != "a+")
            Fail(e->line, "unsupported mode \"" + e->value + "\"");
        out.mode = e->value;
    }
    if (const Entry* e = get("delay")) {
        if (e->value != "0" && e->value != "1") Fail(e->line, "delay must be 0 or 1");
        out.delay = e->value == "1";
    }
    return out;
}

} // namespace

LogConfig ParseLogConfig(std::istream& in, const std::string& baseDir) {
    std::map<std::string, Section> sections;
    Section* current = nullptr;
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // A byte-order mark at the start is skipped, as the configuration's
        // ini reader skips it: editors add it unasked.
        if (lineNo == 1 && raw.starts_with("\xEF\xBB\xBF")) raw.erase(0, 3);
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        // A header must end in ']': "[root" fails here.
        if (line.front() == '[') {
            if (line.back() != ']') Fail(lineNo, "section header without ']'");
            const std::string name = Trim(line.substr(1, line.size() - 2));
            // A size of 8 is "handler_" with nothing after it.
            if (name != "root" && (name.rfind("handler_", 0) != 0 || name.size() == 8))
                Fail(lineNo, "unknown section [" + name + "]");
            if (sections.count(name)) Fail(lineNo, "section [" + name + "] given twice");
            // Insertion into std::map leaves existing elements in place, so current stays valid as
            // more sections are added.
            current = &sections[name];
            current->line = lineNo;
            continue;
        }
        const auto eq = line.find('=');
        // This is checked before the section test, so a stray "foo" before any header is reported
        // as a missing '='.
        if (eq == std::string::npos) Fail(lineNo, "expected key = value");
        if (!current) Fail(lineNo, "key outside a section");
        // Only keys are lowercased; section names and values keep their case.
        const std::string key = Lower(Trim(line.substr(0, eq)));
        if (key.empty()) Fail(lineNo, "empty key");
        if (current->keys.count(key)) Fail(lineNo, "key \"" + key + "\" given twice");
        // The value is everything after the first '=', so it may itself contain '='.
        current->keys[key] = Entry{Trim(line.substr(eq + 1)), lineNo};
    }
    // getline stops with failbit at the end of input; only badbit means the read broke.
    if (in.bad()) throw LogConfigError("read error");

    const auto root = sections.find("root");
    if (root == sections.end()) throw LogConfigError("no [root] section");
    CheckKeys("root", root->second, {"level", "handlers"});

    LogConfig cfg;
    if (const auto it = root->second.keys.find("level"); it != root->second.keys.end())
        cfg.rootLevel = ParseLevel(it->second);
    if (const auto it = root->second.keys.find("handlers"); it != root->second.keys.end()) {
        std::set<std::string> seen;
        // Outputs keep the order of the list; a duplicate name is an error, not skipped.
        for (const std::string& name : SplitList(it->second.value)) {
            if (!seen.insert(name).second) Fail(it->second.line, "handler \"" + name + "\" listed twice");
            const auto s = sections.find("handler_" + name);
            if (s == sections.end()) Fail(it->second.line, "no section [handler_" + name + "]");
            cfg.outputs.push_back(ReadOutput(name, s->second, baseDir));
        }
    }
    return cfg;
}

} // namespace Journal
