#pragma once
// The near-name rule: when a name the tool needs is not in a text, a name
// that stands there in its place and is a slip of the keyboard for it is
// named, so that the operator mends the spelling rather than looking for
// what is missing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SharedDefs {

// Edit distance between a and b, ASCII letter case ignored, where swapping
// two neighbours counts as one edit ("bootlaoder").
std::size_t NameDistance(std::string_view a, std::string_view b);

// The largest distance at which a name of length letters is still a slip:
// short names take none or one edit, else two would turn most into others.
std::size_t NameSlack(std::size_t length);

// The name among present that is nearest to wanted and within its slack. A
// name in known (one the tool reads itself, compared as the reader matches
// names: exactly) is meant as written and never offered, nor one equal to
// wanted; a name that differs from a known one in letter case only is not
// the one the tool reads, and is offered. The first of equally near names
// wins.
std::optional<std::string> NearName(std::string_view wanted, const std::vector<std::string>& present,
                                    const std::vector<std::string>& known);

// How a refusal names the near name it found: "<near> stands there: a typo?".
std::string StandsThere(const std::string& near);

} // namespace SharedDefs
