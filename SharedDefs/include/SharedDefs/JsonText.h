#pragma once
// The rule every JSON file the tool reads keeps (the product file, the
// image-info file): it holds one JSON value and nothing after it but blanks.
// The JSON parser takes a NUL byte for the end of the text, so a file with
// one would load with whatever follows the NUL dropped unread: a NUL is
// refused wherever it stands, and so is any other byte after the value.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace SharedDefs {

struct JsonTextFault {
    std::size_t offset = 0; // of the first byte that breaks the rule, counted from 0
    std::string text;       // "a NUL byte at byte 20", "bytes after the JSON value, from byte 21"
    std::string hint;       // what to write instead
};

// Where text breaks the rule, or none when it keeps it. A text that is no
// JSON before its value ends is left to the reader's parse, which names
// the fault in its own words.
std::optional<JsonTextFault> FindJsonTextFault(std::string_view text);

} // namespace SharedDefs
