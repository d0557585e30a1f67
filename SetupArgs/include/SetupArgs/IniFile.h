#pragma once
// The ini document of the configuration files: the top configuration file,
// product base ini files and overwrite ini files are all read and written
// through this one class.
//
// Reading
// - Text is UTF-8. A UTF-8 byte-order mark at the very start of the file is
//   skipped (editors on Windows add one; it would otherwise hide the first
//   section header). Any byte sequence that is not valid UTF-8 fails the read.
//   Lines end in "\n", "\r\n" or a lone "\r".
// - "[name]" starts a section. The name is everything between the first "["
//   and the last "]" of the line, kept as written: section names are matched
//   with their case. Text after the last "]" is ignored.
// - The section DEFAULT is not a section of its own: its keys are seen in
//   every section (unless the section has the key itself) and it is not among
//   Sections(). It may appear more than once; its keys may not repeat.
// - An option line is key, "=" or ":" (the first of either), value. Blanks
//   around key and value are dropped; key names are folded to lower case
//   (ASCII letters), on reading and on every lookup and store.
// - A line whose first non-blank character is "#" or ";" is a comment; a "#"
//   or ";" later in a line belongs to the value. Comments are no values;
//   they are kept for writing (below).
// - A line indented deeper than the key line above it continues that value
//   on a new line. Empty lines inside such a value are kept; comment lines
//   are skipped; blanks and empty lines at the end of a value are dropped.
// - A value is read with its references expanded: "%(name)s" stands for the
//   value of key name of the same section (or of DEFAULT) and "%%" for one
//   "%". Any other "%", a reference to a missing key, or references nested
//   deeper than 10 levels (a reference loop) make the value unreadable.
// - References may make a value at most MaxExpansion bytes long, each
//   reference counted as one byte more: a read fails (ExpansionTooLarge,
//   naming source, section and key) when any value that it makes visible in
//   any section would expand beyond that, so a small file cannot ask for
//   gigabytes; Get refuses such a value too (Interpolation) after later
//   edits. The check measures the references without expanding them.
// - A section given twice, a key given twice in one section, a key before
//   the first section header, an empty key, a line without separator, or
//   invalid UTF-8 fail the read (IniError with the line number). A failed
//   read leaves the document as it was.
//
// Writing
// - Sections and keys in the order held, new ones at the end; DEFAULT first
//   when it was read or has keys. Values are written as stored: Set()
//   stores "%" as "%%", so that a written file reads back to the same values.
// - What was read and not changed since is written as it was read, byte for
//   byte: the lines of an unchanged key, the section header lines, and the
//   comment and empty lines before each of them and at the end of the file
//   (a byte-order mark included). A key or section that is removed takes the
//   comment lines before it along.
// - A changed key, a new key and a new section are written in the plain
//   layout: "[name]", one "key = value" line per key, further lines of a
//   multi-line value beginning with a TAB, a new section followed by one
//   empty line. A changed key keeps the indent of its line. New lines end as
//   the file's first line does ("\n" for a document not read from a file).
// - No line is written where a read would take it for the continuation of
//   the value above it: a header or key line read with a deeper indent than
//   the key line now written above it loses its indent.
// - What a read would refuse is refused when it is stored: section names,
//   keys and values that are not UTF-8 among them.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace SetupArgs {

enum class IniErrorKind {
    OpenFailed,          // the file could not be opened or read
    BadEncoding,         // bytes that are not valid UTF-8
    MissingSectionHeader,// a key (or any line) before the first section
    DuplicateSection,
    DuplicateOption,
    Syntax,              // no separator, or an empty key
    NoSection,           // lookup or store in a section that does not exist
    NoOption,            // lookup of a key that does not exist
    Interpolation,       // a bad "%", a reference to a missing key, or a loop
    ExpansionTooLarge,   // a read value whose references expand beyond MaxExpansion
    BadName,             // AddSection/Set with a name that cannot be written
    BadValue,            // Set/SetRaw with a value that cannot be written
};

class IniError : public std::runtime_error {
public:
    IniError(IniErrorKind kind, const std::string& what, std::size_t line = 0)
        : std::runtime_error(what), kind_(kind), line_(line) {}
    IniErrorKind kind() const { return kind_; }
    // 1-based line number of a read error; 0 when not from a read.
    std::size_t line() const { return line_; }

private:
    IniErrorKind kind_;
    std::size_t line_;
};

class IniFile {
public:
    static constexpr std::string_view DefaultSection = "DEFAULT";
    static constexpr int MaxInterpolationDepth = 10;
    static constexpr std::size_t MaxExpansion = 64 * 1024;

    IniFile() = default;

    // Reads a whole file (OpenFailed when it cannot be opened) or a text;
    // adds its sections to this document. Throws IniError, or
    // SharedDefs::UserBreak at a stop (a long text is given up on the way),
    // the document unchanged.
    void ReadFile(const std::string& path);
    void ReadString(std::string_view text, const std::string& source = "<string>");
    // Reads text as ReadString does, but takes each line the read would
    // refuse (bytes that are not UTF-8 among them) for a comment and goes on;
    // answers how many lines it passed over. References that expand too far
    // still fail the read.
    std::size_t ReadStringPassingOver(std::string_view text, const std::string& source = "<string>");
    // The same, and strict gets what ReadString would have thrown on this
    // document, or nothing where ReadString would have read the text whole
    // (the document is then what ReadString gives). One reading thus gives
    // both the verdict of a read and what the text holds its refused lines
    // aside. Where references expand too far, strict is set before the throw.
    std::size_t ReadStringPassingOver(std::string_view text, const std::string& source,
                                      std::optional<IniError>& strict);

    // Section names in order, DEFAULT excluded.
    std::vector<std::string> Sections() const;
    bool HasSection(const std::string& section) const;
    // Adds an empty section at the end; throws for DEFAULT, a duplicate or a
    // name that cannot be written (BadName; not UTF-8 among them).
    void AddSection(const std::string& section);
    bool RemoveSection(const std::string& section);

    // Keys of a section followed by the DEFAULT keys it does not have itself.
    std::vector<std::string> Options(const std::string& section) const;
    // The section's own keys only.
    std::vector<std::string> OwnOptions(const std::string& section) const;
    // True when the section (or DEFAULT) has the key; false for a missing section.
    bool HasOption(const std::string& section, const std::string& key) const;

    // The value with its references expanded. Throws IniError (NoSection,
    // NoOption, Interpolation).
    std::string Get(const std::string& section, const std::string& key) const;
    // The value as stored, without expansion. Throws NoSection or NoOption.
    std::string GetRaw(const std::string& section, const std::string& key) const;

    // Stores a plain value: "%" is kept as "%%" so that Get gives it back.
    // Blanks at the ends of the value and of its lines and empty lines at its
    // end are dropped, as a read of the written file would drop them. The
    // section must exist (or be DEFAULT). Throws BadName for a key that cannot
    // be written and BadValue for a value with "\r", with a further line that
    // would read back as a comment, or that is not UTF-8.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // Stores a value in stored form (references and "%%" kept as written).
    // Throws Interpolation for a "%" that is neither "%%" nor "%(name)s".
    void SetRaw(const std::string& section, const std::string& key, const std::string& raw);
    bool RemoveOption(const std::string& section, const std::string& key);

    std::string WriteString() const;

    // The value that Get gives back after Set(section, key, value): blanks at
    // the ends of the value and of its lines and empty end lines dropped.
    // Throws BadValue as Set does.
    static std::string ReadBackForm(const std::string& key, const std::string& value);

    // Key names as they are matched: ASCII letters in lower case.
    static std::string FoldKey(std::string_view key);

private:
    struct Item {
        std::string key;   // folded
        std::string value; // stored form
        std::string raw;   // the lines read for it, line ends included; "" for a key not read
        std::string read;  // the value when read: raw stands for it while value equals it
        std::string lead;  // comment and empty lines read before it
    };
    struct Section {
        std::string name;
        std::vector<Item> items;
        std::string raw;  // the header line read, "" for a section added
        std::string lead; // comment and empty lines read before the header
        bool removed = false; // left in place until enough are removed to compact
    };

    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    const Section& SectionOrThrow(const std::string& section) const;
    Section& SectionOrThrow(const std::string& section);
    static const std::string* FindItem(const Section& s, std::string_view key);
    static Item* FindEntry(Section& s, std::string_view key);
    // passedOver null: the first refused line throws. strict: see
    // ReadStringPassingOver, given only with passedOver.
    void Read(std::string_view text, const std::string& source, std::size_t* passedOver,
              std::optional<IniError>* strict = nullptr);
    void StoreChecked(const std::string& section, const std::string& key, std::string stored);
    struct Expansion; // the output and the references of one Get
    void Interpolate(const Section& sect, const std::string& key, std::string_view raw, int depth,
                     Expansion& ex) const;
    class ExpansionCheck;
    static void CheckExpansions(const Section& defaults, const std::vector<Section>& sections,
                                const std::string& source);

    void Compact();

    Section defaults_{std::string(DefaultSection), {}, {}, {}, false};
    std::vector<Section> sections_;
    // Section name to its place in sections_, so look-ups do not walk them all.
    std::unordered_map<std::string, std::size_t> index_;
    std::size_t removed_ = 0; // sections marked removed in sections_
    std::string preamble_; // what came before the first section header
    std::string tail_;     // comment and empty lines after the last key
    std::string eol_ = "\n";
};

} // namespace SetupArgs
