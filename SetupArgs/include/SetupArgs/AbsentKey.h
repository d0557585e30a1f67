#pragma once
// What to tell the operator when a key the tool needs is not in the
// configuration: a near name standing in its place (a mistyped key or
// section) is named, so that the operator mends the spelling rather than
// looking for a missing file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SetupArgs {

class IniFile;

// The name among present that is nearest to wanted (edit distance with
// transpositions, letter case ignored) and near enough to be a slip of the
// keyboard; a name in known (one the tool reads itself) is never offered,
// nor one equal to wanted. The first of equally near names wins.
std::optional<std::string> NearName(std::string_view wanted, const std::vector<std::string>& present,
                                    const std::vector<std::string>& known);

struct AbsentKey {
    std::string text; // "[bootloader] has no blpath (blpth stands there: a typo?)"
    std::string hint; // what to write
};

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
