#include "SharedDefs/JsonText.h"

#include <cstdint>
#include <iterator>

#include <nlohmann/json.hpp>

namespace SharedDefs {

namespace {

using Json = nlohmann::json;

constexpr const char* kBlanks = " \t\r\n";

// Walks the text for the parser and counts how far it read: the parser
// takes no byte past a closing bracket, quote or literal, and one past a
// number.
class CountedChars {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountedChars(const char* at, std::size_t* read, const char* start) : at_(at), read_(read), start_(start) {}
    reference operator*() const { return *at_; }
    CountedChars& operator++() {
        ++at_;
        *read_ = static_cast<std::size_t>(at_ - start_);
        return *this;
    }
    CountedChars operator++(int) {
        CountedChars before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountedChars& other) const { return at_ == other.at_; }
    bool operator!=(const CountedChars& other) const { return at_ != other.at_; }

private:
    const char* at_;
    std::size_t* read_;
    const char* start_;
};

// Takes every event and keeps nothing: only where the value ends matters.
struct Discard {
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(Json::string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// Where the first value of text ends, or none when text is no JSON before
// it does.
std::optional<std::size_t> ValueEnd(std::string_view text) {
    std::size_t read = 0;
    Discard events;
    const CountedChars first(text.data(), &read, text.data());
    const CountedChars last(text.data() + text.size(), &read, text.data());
    if (!Json::sax_parse(first, last, &events, Json::input_format_t::json, /*strict=*/false)) return std::nullopt;
    std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    start = text.find_first_not_of(kBlanks, start);
    const char lead = start == std::string_view::npos ? '\0' : text[start];
    if (lead != '-' && (lead < '0' || lead > '9')) return read;
    // A number ends only at a byte that is not part of it, which the parser
    // read and put back; at the end of the text it read nothing more. The
    // last byte read is either: only the whole text read strictly tells.
    if (read < text.size()) return read - 1;
    return Json::accept(text) ? read : read - 1;
}

} // namespace

std::optional<JsonTextFault> FindJsonTextFault(std::string_view text) {
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        return JsonTextFault{nul, "a NUL byte at byte " + std::to_string(nul),
                             "remove the NUL byte and anything after the JSON value: a JSON file holds no NUL"};
    const std::optional<std::size_t> end = ValueEnd(text);
    if (!end) return std::nullopt;
    const std::size_t after = text.find_first_not_of(kBlanks, *end);
    if (after == std::string_view::npos) return std::nullopt;
    return JsonTextFault{after, "bytes after the JSON value, from byte " + std::to_string(after),
                         "remove what follows the JSON value from byte " + std::to_string(after) +
                             ": the file holds one JSON value and nothing after it"};
}

} // namespace SharedDefs
