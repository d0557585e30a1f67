#include "SetupArgs/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "SharedDefs/AtomicFile.h"
#include "SharedDefs/InputFile.h"
#include "Utf8.h"

namespace SetupArgs {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Strip(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view RStrip(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsCommentStart(std::string_view stripped) {
    return !stripped.empty() && (stripped.front() == '#' || stripped.front() == ';');
}

// Splits at "\n", "\r\n" and a lone "\r".
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::size_t LineOfOffset(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') ++line;
        else if (text[i] == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n')) ++line;
    }
    return line;
}

std::string Where(const std::string& source, std::size_t line) {
    return source + ":" + std::to_string(line) + ": ";
}

// Checks that every "%" of a stored value is "%%" or "%(name)s".
bool RawSyntaxOk(std::string_view raw) {
    for (std::size_t p = 0; p < raw.size(); ++p) {
        if (raw[p] != '%') continue;
        if (p + 1 < raw.size() && raw[p + 1] == '%') {
            ++p;
            continue;
        }
        if (p + 1 < raw.size() && raw[p + 1] == '(') {
            const std::size_t close = raw.find(')', p + 2);
            if (close != std::string_view::npos && close > p + 2 && close + 1 < raw.size() &&
                raw[close + 1] == 's') {
                p = close + 1;
                continue;
            }
        }
        return false;
    }
    return true;
}

// The form in which a value reads back: each line stripped, end blanks and
// end empty lines dropped. Throws for what cannot be written at all.
std::string CanonicalValue(const std::string& key, const std::string& value) {
    if (detail::FirstInvalidUtf8(value))
        throw IniError(IniErrorKind::BadValue, "value of '" + key + "' is not UTF-8");
    if (value.find('\r') != std::string::npos)
        throw IniError(IniErrorKind::BadValue, "value of '" + key + "' holds a carriage return");
    std::string out;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t nl = value.find('\n', start);
        const std::string_view line =
            Strip(std::string_view(value).substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (!first) {
            if (IsCommentStart(line))
                throw IniError(IniErrorKind::BadValue,
                               "value of '" + key + "' has a line that would read back as a comment");
            out += '\n';
        }
        out += line;
        first = false;
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return std::string(RStrip(out));
}

void CheckKeyName(const std::string& key) {
    const bool bad = key.empty() || Strip(key).size() != key.size() ||
                     key.find_first_of("=:\r\n") != std::string::npos || key.front() == '#' ||
                     key.front() == ';' || key.front() == '[' || detail::FirstInvalidUtf8(key);
    if (bad) throw IniError(IniErrorKind::BadName, "key name '" + key + "' cannot be written");
}

void CheckSectionName(const std::string& name) {
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos ||
        Strip(name).size() != name.size() || detail::FirstInvalidUtf8(name))
        throw IniError(IniErrorKind::BadName, "section name '" + name + "' cannot be written");
}

} // namespace

std::string IniFile::FoldKey(std::string_view key) {
    std::string out(key);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void IniFile::ReadFile(const std::string& path) {
    std::string text;
    try {
        text = SharedDefs::ReadInputText(path, SharedDefs::kSmallFileCap);
    } catch (const SharedDefs::InputFileError& e) {
        throw IniError(IniErrorKind::OpenFailed, e.what());
    }
    ReadString(text, path);
}

void IniFile::ReadString(std::string_view text, const std::string& source) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    if (const auto bad = detail::FirstInvalidUtf8(text)) {
        const std::size_t line = LineOfOffset(text, *bad);
        throw IniError(IniErrorKind::BadEncoding, Where(source, line) + "bytes that are not UTF-8", line);
    }

    // Parse into copies so that a failed read changes nothing.
    Section defaults = defaults_;
    std::vector<Section> sections = sections_;
    std::set<std::string> sectionsAdded;
    std::set<std::pair<std::string, std::string>> optionsAdded;
    std::vector<std::pair<int, std::size_t>> valuesRead; // section index (-1: DEFAULT), item index

    int cur = -2; // -2: before any section, -1: DEFAULT, else index into sections
    std::string curName;
    std::string* curValue = nullptr; // the value that deeper-indented lines continue
    std::size_t indentLevel = 0;
    const auto sectionAt = [&](int idx) -> Section& { return idx == -1 ? defaults : sections[idx]; };

    std::size_t lineno = 0;
    for (std::string_view line : SplitLines(text)) {
        ++lineno;
        const std::string_view stripped = Strip(line);
        const bool comment = IsCommentStart(stripped);
        if (comment || stripped.empty()) {
            // An empty line may lie inside a multi-line value; comments never do.
            if (!comment && curValue) *curValue += '\n';
            continue;
        }
        std::size_t indent = 0;
        while (indent < line.size() && IsBlank(line[indent])) ++indent;

        if (curValue && indent > indentLevel) {
            *curValue += '\n';
            *curValue += stripped;
            continue;
        }
        indentLevel = indent;

        const std::size_t close = stripped.rfind(']');
        if (stripped.front() == '[' && close != std::string_view::npos && close > 1) {
            std::string name(stripped.substr(1, close - 1));
            if (name == DefaultSection) {
                cur = -1;
            } else {
                auto it = std::find_if(sections.begin(), sections.end(),
                                       [&](const Section& s) { return s.name == name; });
                if (it != sections.end()) {
                    if (sectionsAdded.count(name))
                        throw IniError(IniErrorKind::DuplicateSection,
                                       Where(source, lineno) + "section [" + name + "] given twice", lineno);
                    cur = static_cast<int>(it - sections.begin());
                } else {
                    sections.push_back(Section{name, {}});
                    cur = static_cast<int>(sections.size() - 1);
                }
                sectionsAdded.insert(name);
            }
            curName = name;
            curValue = nullptr;
            continue;
        }
        if (cur == -2)
            throw IniError(IniErrorKind::MissingSectionHeader,
                           Where(source, lineno) + "line before the first section header", lineno);

        const std::size_t sep = stripped.find_first_of("=:");
        if (sep == std::string_view::npos)
            throw IniError(IniErrorKind::Syntax, Where(source, lineno) + "line without '=' or ':'", lineno);
        const std::string key = FoldKey(RStrip(stripped.substr(0, sep)));
        if (key.empty()) throw IniError(IniErrorKind::Syntax, Where(source, lineno) + "empty key", lineno);
        if (!optionsAdded.insert({curName, key}).second)
            throw IniError(IniErrorKind::DuplicateOption,
                           Where(source, lineno) + "key '" + key + "' given twice in [" + curName + "]", lineno);
        Section& sect = sectionAt(cur);
        std::string value(Strip(stripped.substr(sep + 1)));
        auto it = std::find_if(sect.items.begin(), sect.items.end(), [&](const auto& kv) { return kv.first == key; });
        if (it != sect.items.end()) {
            it->second = std::move(value); // a key of an earlier read is replaced in place
        } else {
            sect.items.emplace_back(key, std::move(value));
            it = sect.items.end() - 1;
        }
        curValue = &it->second;
        valuesRead.emplace_back(cur, static_cast<std::size_t>(it - sect.items.begin()));
    }

    for (const auto& [idx, item] : valuesRead) {
        std::string& value = sectionAt(idx).items[item].second;
        value.erase(RStrip(value).size());
    }
    defaults_ = std::move(defaults);
    sections_ = std::move(sections);
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
    for (const Section& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

const IniFile::Section& IniFile::SectionOrThrow(const std::string& section) const {
    if (section == DefaultSection) return defaults_;
    if (const Section* s = FindSection(section)) return *s;
    throw IniError(IniErrorKind::NoSection, "no section [" + section + "]");
}

IniFile::Section& IniFile::SectionOrThrow(const std::string& section) {
    return const_cast<Section&>(std::as_const(*this).SectionOrThrow(section));
}

const std::string* IniFile::FindItem(const Section& s, std::string_view key) {
    for (const auto& kv : s.items)
        if (kv.first == key) return &kv.second;
    return nullptr;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

bool IniFile::HasSection(const std::string& section) const { return FindSection(section) != nullptr; }

void IniFile::AddSection(const std::string& section) {
    CheckSectionName(section);
    if (section == DefaultSection)
        throw IniError(IniErrorKind::BadName, "DEFAULT cannot be added as a section");
    if (HasSection(section)) throw IniError(IniErrorKind::DuplicateSection, "section [" + section + "] exists");
    sections_.push_back(Section{section, {}});
}

bool IniFile::RemoveSection(const std::string& section) {
    auto it = std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return s.name == section; });
    if (it == sections_.end()) return false;
    sections_.erase(it);
    return true;
}

std::vector<std::string> IniFile::OwnOptions(const std::string& section) const {
    std::vector<std::string> keys;
    for (const auto& kv : SectionOrThrow(section).items) keys.push_back(kv.first);
    return keys;
}

std::vector<std::string> IniFile::Options(const std::string& section) const {
    std::vector<std::string> keys = OwnOptions(section);
    for (const auto& kv : defaults_.items)
        if (std::find(keys.begin(), keys.end(), kv.first) == keys.end()) keys.push_back(kv.first);
    return keys;
}

bool IniFile::HasOption(const std::string& section, const std::string& key) const {
    const std::string k = FoldKey(key);
    if (section != DefaultSection) {
        const Section* s = FindSection(section);
        if (!s) return false;
        if (FindItem(*s, k)) return true;
    }
    return FindItem(defaults_, k) != nullptr;
}

std::string IniFile::GetRaw(const std::string& section, const std::string& key) const {
    const Section& s = SectionOrThrow(section);
    const std::string k = FoldKey(key);
    if (const std::string* v = FindItem(s, k)) return *v;
    if (const std::string* v = FindItem(defaults_, k)) return *v;
    throw IniError(IniErrorKind::NoOption, "no key '" + k + "' in [" + section + "]");
}

void IniFile::Interpolate(const Section& sect, const std::string& key, std::string_view rest, int depth,
                          std::string& out) const {
    if (depth > MaxInterpolationDepth)
        throw IniError(IniErrorKind::Interpolation,
                       "references of '" + key + "' in [" + sect.name + "] nest too deep (a reference loop?)");
    while (!rest.empty()) {
        const std::size_t p = rest.find('%');
        if (p == std::string_view::npos) {
            out += rest;
            return;
        }
        out += rest.substr(0, p);
        rest.remove_prefix(p);
        const char next = rest.size() > 1 ? rest[1] : '\0';
        if (next == '%') {
            out += '%';
            rest.remove_prefix(2);
            continue;
        }
        const std::size_t close = next == '(' ? rest.find(')', 2) : std::string_view::npos;
        if (close == std::string_view::npos || close == 2 || close + 1 >= rest.size() || rest[close + 1] != 's')
            throw IniError(IniErrorKind::Interpolation,
                           "bad '%' in '" + key + "' of [" + sect.name + "]: " + std::string(rest.substr(0, 20)));
        const std::string var = FoldKey(rest.substr(2, close - 2));
        rest.remove_prefix(close + 2);
        const std::string* v = FindItem(sect, var);
        if (!v) v = FindItem(defaults_, var);
        if (!v)
            throw IniError(IniErrorKind::Interpolation,
                           "'" + key + "' of [" + sect.name + "] refers to missing key '" + var + "'");
        if (v->find('%') != std::string::npos)
            Interpolate(sect, key, *v, depth + 1, out);
        else
            out += *v;
    }
}

std::string IniFile::Get(const std::string& section, const std::string& key) const {
    const std::string raw = GetRaw(section, key);
    std::string out;
    Interpolate(SectionOrThrow(section), FoldKey(key), raw, 1, out);
    return out;
}

void IniFile::StoreChecked(const std::string& section, const std::string& key, std::string stored) {
    Section& s = SectionOrThrow(section);
    const std::string k = FoldKey(key);
    for (auto& kv : s.items) {
        if (kv.first == k) {
            kv.second = std::move(stored);
            return;
        }
    }
    s.items.emplace_back(k, std::move(stored));
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
    CheckKeyName(key);
    const std::string canonical = CanonicalValue(key, value);
    std::string stored;
    stored.reserve(canonical.size());
    for (char c : canonical) {
        stored += c;
        if (c == '%') stored += '%';
    }
    StoreChecked(section, key, std::move(stored));
}

void IniFile::SetRaw(const std::string& section, const std::string& key, const std::string& raw) {
    CheckKeyName(key);
    const std::string canonical = CanonicalValue(key, raw);
    if (!RawSyntaxOk(canonical))
        throw IniError(IniErrorKind::Interpolation, "value of '" + key + "' has a '%' that is no reference");
    StoreChecked(section, key, canonical);
}

bool IniFile::RemoveOption(const std::string& section, const std::string& key) {
    Section& s = SectionOrThrow(section);
    const std::string k = FoldKey(key);
    auto it = std::find_if(s.items.begin(), s.items.end(), [&](const auto& kv) { return kv.first == k; });
    if (it == s.items.end()) return false;
    s.items.erase(it);
    return true;
}

std::string IniFile::WriteString() const {
    std::string out;
    const auto writeSection = [&out](const Section& s) {
        out += '[' + s.name + "]\n";
        for (const auto& [key, value] : s.items) {
            out += key + " = ";
            for (char c : value) {
                out += c;
                if (c == '\n') out += '\t';
            }
            out += '\n';
        }
        out += '\n';
    };
    if (!defaults_.items.empty()) writeSection(defaults_);
    for (const Section& s : sections_) writeSection(s);
    return out;
}

void IniFile::WriteFile(const std::string& path) const {
    try {
        SharedDefs::WriteFileAtomic(path, WriteString());
    } catch (const SharedDefs::FileWriteError& e) {
        throw IniError(IniErrorKind::WriteFailed, e.what());
    }
}

} // namespace SetupArgs
