#pragma once
// DeepPtr<T>: a shared pointer whose copies are deep. Records that hand a
// list on by reference (to the parameter record, to the run-parameter tree)
// hold it in a DeepPtr: handing on shares the object, while copying the
// record (per command, per load) copies the object and shares nothing.
// A list of shared records (std::vector<std::shared_ptr<E>>) is copied with
// copies of its records.
#include <memory>
#include <utility>
#include <vector>

namespace SharedDefs {

template <class T>
struct DeepClone {
    static std::shared_ptr<T> Of(const T& v) { return std::make_shared<T>(v); }
};

template <class E>
struct DeepClone<std::vector<std::shared_ptr<E>>> {
    static std::shared_ptr<std::vector<std::shared_ptr<E>>> Of(const std::vector<std::shared_ptr<E>>& v) {
        auto out = std::make_shared<std::vector<std::shared_ptr<E>>>();
        out->reserve(v.size());
        for (const auto& e : v) out->push_back(e ? DeepClone<E>::Of(*e) : nullptr);
        return out;
    }
};

// Replaces p's object by a deep copy of it; null stays null. For the plain
// shared pointers of the parameter record.
template <class T>
void Deepen(std::shared_ptr<T>& p) {
    if (p) p = DeepClone<T>::Of(*p);
}

template <class T>
class DeepPtr {
public:
    // A new default-constructed object.
    DeepPtr() : p_(std::make_shared<T>()) {}
    // Shares the given object (a new one for null).
    DeepPtr(std::shared_ptr<T> p) : p_(p ? std::move(p) : std::make_shared<T>()) {}
    DeepPtr(const DeepPtr& o) : p_(CloneOf(o)) {}
    // A moved-from DeepPtr may only be assigned to or destroyed.
    DeepPtr(DeepPtr&& o) noexcept : p_(std::move(o.p_)) {}
    DeepPtr& operator=(const DeepPtr& o) {
        if (this != &o) p_ = CloneOf(o);
        return *this;
    }
    DeepPtr& operator=(DeepPtr&& o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    DeepPtr& operator=(std::shared_ptr<T> p) {
        p_ = p ? std::move(p) : std::make_shared<T>();
        return *this;
    }

    // Makes this hold the very object that o holds.
    void Share(const DeepPtr& o) { p_ = o.p_; }
    const std::shared_ptr<T>& shared() const { return p_; }
    operator std::shared_ptr<T>() const { return p_; }

    T& operator*() const { return *p_; }
    T* operator->() const { return p_.get(); }
    T* get() const { return p_.get(); }

private:
    static std::shared_ptr<T> CloneOf(const DeepPtr& o) {
        return o.p_ ? DeepClone<T>::Of(*o.p_) : std::make_shared<T>();
    }

    std::shared_ptr<T> p_;
};

} // namespace SharedDefs
