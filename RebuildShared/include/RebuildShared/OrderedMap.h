#pragma once
// A small map that keeps its keys in the order they were first set, as the
// configuration items are applied in the order package control collected
// them. Lookups are linear: a map here holds a handful of entries.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace RebuildShared {

template <typename V>
class OrderedMap {
public:
    using Entry = std::pair<std::string, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    // The value under key, or null.
    V* Find(const std::string& key) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
        return it == entries_.end() ? nullptr : &it->second;
    }
    const V* Find(const std::string& key) const { return const_cast<OrderedMap*>(this)->Find(key); }
    bool Contains(const std::string& key) const { return Find(key) != nullptr; }

    // A new key goes at the end; a key already there keeps its place.
    void Set(const std::string& key, V value) {
        if (V* v = Find(key))
            *v = std::move(value);
        else
            entries_.emplace_back(key, std::move(value));
    }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    // The keys in order, read through at each iteration: keys set after the
    // view was taken show up in it.
    class KeysView {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = std::string;
            using difference_type = std::ptrdiff_t;
            using pointer = const std::string*;
            using reference = const std::string&;

            iterator() = default;
            explicit iterator(const_iterator it) : it_(it) {}
            const std::string& operator*() const { return it_->first; }
            iterator& operator++() {
                ++it_;
                return *this;
            }
            iterator operator++(int) {
                iterator old = *this;
                ++it_;
                return old;
            }
            bool operator==(const iterator& other) const { return it_ == other.it_; }

        private:
            const_iterator it_;
        };

        explicit KeysView(const OrderedMap& map) : map_(&map) {}
        iterator begin() const { return iterator(map_->begin()); }
        iterator end() const { return iterator(map_->end()); }
        std::size_t size() const { return map_->size(); }
        bool empty() const { return map_->empty(); }
        bool Contains(const std::string& key) const { return map_->Contains(key); }

    private:
        const OrderedMap* map_;
    };
    KeysView Keys() const { return KeysView(*this); }

private:
    std::vector<Entry> entries_;
};

} // namespace RebuildShared
