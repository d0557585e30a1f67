#pragma once
// A small name-keyed dictionary that keeps its entries in insertion order.
// Storage areas of a product are listed in the order the product manager file
// gives them, and later layouts (external storages) walk them in that order.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ProductDeck {

template <class V>
class OrderedDict {
public:
    using value_type = std::pair<std::string, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    bool contains(const std::string& key) const { return find(key) != nullptr; }

    const V* find(const std::string& key) const {
        for (const auto& [k, v] : items)
            if (k == key) return &v;
        return nullptr;
    }
    V* find(const std::string& key) {
        for (auto& [k, v] : items)
            if (k == key) return &v;
        return nullptr;
    }

    // Replaces the value of an existing key in place, else appends.
    void insert_or_assign(const std::string& key, V value) {
        if (V* cur = find(key)) *cur = std::move(value);
        else items.emplace_back(key, std::move(value));
    }

    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& kv : items) out.push_back(kv.first);
        return out;
    }

    const_iterator begin() const { return items.begin(); }
    const_iterator end() const { return items.end(); }
    std::size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    void clear() { items.clear(); }

private:
    std::vector<value_type> items;
};

} // namespace ProductDeck
