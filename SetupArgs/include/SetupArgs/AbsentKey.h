#pragma once
// What to tell the operator when a key the tool needs is not in the
// configuration: a near name standing in its place (a mistyped key or
// section) is named, so that the operator mends the spelling rather than
// looking for a missing file.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SetupArgs {

class IniFile;

// The name among present that is nearest to wanted (edit distance with
// transpositions, letter case ignored) and near enough to be a slip of the
// keyboard; a name in known (one the tool reads itself) is never offered,
// nor one equal to wanted. The first of equally near names wins.
std::optional<std::string> NearName(std::string_view wanted, const std::vector<std::string>& present,
                                    const std::vector<std::string>& known);

// The section and key that name an image type's file ("bootloader":
// [bootloader] blpath); none for a type without one.
std::optional<std::pair<std::string, std::string>> ImagePathKey(const std::string& imgtype);

struct AbsentKey {
    std::string text; // "[bootloader] has no blpath (blpth stands there: a typo?)"
    std::string hint; // what to write
};

// Why section's key is not there in conf, read from file: the section or key
// missing (with a near name that stands in its place) or given empty, or a
// file without any section. conf may be null (nothing loaded).
AbsentKey DescribeAbsentKey(const IniFile* conf, const std::string& file, const std::string& section,
                            const std::string& key);

} // namespace SetupArgs
