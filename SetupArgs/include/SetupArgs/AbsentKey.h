#pragma once
// What to tell the operator when a key the tool needs is not in the
// configuration: a near name standing in its place (a mistyped key or
// section) is named, so that the operator mends the spelling rather than
// looking for a missing file.
#include <optional>
#include <string>
#include <vector>

namespace SetupArgs {

class IniFile;

// The names the tool reads, as the reader matches them: every section, and
// the keys of the sections whose keys are all listed here (none for another
// section). A name the tool reads is meant as written, never offered as a
// slip for another.
const std::vector<std::string>& ReadSections();
const std::vector<std::string>* ReadKeys(const std::string& section);

struct AbsentKey {
    std::string text; // "[bootloader] has no blpath (blpth stands there: a typo?)"
    std::string hint; // what to write
};

// The key that stands in conf's section in place of key, absent, as a slip
// of the keyboard for it (SharedDefs/NearName.h), for a refusal of what the
// absent key's default gave: "burnadr stands there: a typo?" and "rename
// burnadr to burnaddr under [system]". None when key is there, the section
// is not, no key is near, or the section's keys are not all known here.
std::optional<AbsentKey> NearKeyStanding(const IniFile* conf, const std::string& section, const std::string& key);

// Why section's key is not there in conf, read from file: the section or key
// missing (with a near name that stands in its place) or given empty, or a
// file without any section. conf may be null (nothing loaded).
AbsentKey DescribeAbsentKey(const IniFile* conf, const std::string& file, const std::string& section,
                            const std::string& key);

// The same for the key that names an image type's file ("bootloader":
// [bootloader] blpath) in the top configuration file; none for a type
// without such a key.
std::optional<AbsentKey> DescribeAbsentImageFile(const IniFile* conf, const std::string& imgtype);

} // namespace SetupArgs
