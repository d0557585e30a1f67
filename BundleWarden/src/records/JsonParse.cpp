// The image-info document parsed into an ordered tree whose nesting is
// bounded and whose cost grows with the input: members are appended as they
// come, a name given twice found through a per-object index rather than by
// walking the members already read.
#include <string>
#include <unordered_map>
#include <vector>

#include "JsonValues.h"
#include "SharedDefs/JsonText.h"

namespace BundleWarden {

namespace {

class BoundedBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit BoundedBuilder(Json& root) : root_(root) {}

    bool null() { return Put(nullptr) != nullptr; }
    bool boolean(bool v) { return Put(v) != nullptr; }
    bool number_integer(number_integer_t v) { return Put(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) { return Put(v) != nullptr; }
    bool number_float(number_float_t v, const string_t&) { return Put(v) != nullptr; }
    bool string(string_t& v) { return Put(std::move(v)) != nullptr; }
    bool binary(binary_t& v) { return Put(Json::binary(std::move(v))) != nullptr; }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    // A name given twice is refused: taking either value would be a guess.
    bool key(string_t& name) {
        Frame& top = open_.back();
        auto& members = *top.value->get_ptr<Json::object_t*>();
        if (!top.index.emplace(name, members.size()).second)
            throw JsonInputError("key " + RenderJson(Json(name)) + ": given twice in one object");
        members.emplace_back(std::move(name), nullptr);
        slot_ = &members.back().second;
        return true;
    }

    template <typename Error>
    bool parse_error(std::size_t, const std::string&, const Error& error) {
        throw error;
    }

private:
    struct Frame {
        Json* value;
        std::unordered_map<std::string, std::size_t> index; // objects only
    };

    // Where the value goes: the root, the end of the open array, or the slot
    // of the last name read.
    Json* Put(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& top = *open_.back().value;
        if (top.is_array()) {
            top.get_ptr<Json::array_t*>()->push_back(std::move(value));
            return &top.get_ptr<Json::array_t*>()->back();
        }
        *slot_ = std::move(value);
        return slot_;
    }

    bool Open(Json container) {
        if (open_.size() >= kMaxJsonDepth)
            throw JsonNestingError("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        open_.push_back(Frame{Put(std::move(container)), {}});
        return true;
    }

    bool Close() {
        open_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Frame> open_;
    Json* slot_ = nullptr;
};

} // namespace

Json ParseJsonBounded(std::string_view text) {
    if (auto fault = SharedDefs::FindJsonTextFault(text)) throw JsonTextError(std::move(*fault));
    Json root;
    BoundedBuilder builder(root);
    Json::sax_parse(text.begin(), text.end(), &builder);
    return root;
}

} // namespace BundleWarden
