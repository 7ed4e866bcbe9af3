#pragma once
// Per-unit view state in one array indexed by the unit's key. A battle's
// unit ids and a deployment's group indices are dense (0 … n-1), so a frame
// that visits every unit reads the array in order instead of walking a tree
// of heap nodes. The interface is the part of a map the stage uses: entries
// iterate in key order as (key, value) pairs.
#include <cstddef>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace brevanox {

template <typename T>
class unit_table {
  using slot = std::optional<std::pair<const int, T>>;

 public:
  using value_type = std::pair<const int, T>;

  template <bool Const>
  class basic_iterator {
    using cells = std::conditional_t<Const, const std::vector<slot>, std::vector<slot>>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = unit_table::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;

    basic_iterator() = default;
    basic_iterator(cells* all, std::size_t at) : all_(all), at_(at) { _skip(); }
    // A mutable iterator reads as a constant one.
    operator basic_iterator<true>() const { return {all_, at_}; }

    reference operator*() const { return *(*all_)[at_]; }
    pointer operator->() const { return &*(*all_)[at_]; }
    basic_iterator& operator++() {
      ++at_;
      _skip();
      return *this;
    }
    basic_iterator operator++(int) {
      basic_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const basic_iterator& a, const basic_iterator& b) { return a.at_ == b.at_; }
    std::size_t index() const { return at_; }

   private:
    void _skip() {
      while (all_ != nullptr && at_ < all_->size() && !(*all_)[at_]) ++at_;
    }
    cells* all_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = basic_iterator<false>;
  using const_iterator = basic_iterator<true>;

  // An empty table is not scanned.
  iterator begin() { return {&slots_, count_ == 0 ? slots_.size() : 0}; }
  iterator end() { return {&slots_, slots_.size()}; }
  const_iterator begin() const { return {&slots_, count_ == 0 ? slots_.size() : 0}; }
  const_iterator end() const { return {&slots_, slots_.size()}; }

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // Room for keys 0 … n-1 without growing.
  void reserve(std::size_t n) { slots_.reserve(n); }

  // The value of a key, made (value-initialised) when missing. Keys are
  // never negative.
  T& operator[](int key) {
    if (key < 0) throw std::out_of_range("unit_table: a negative key");
    const auto at = static_cast<std::size_t>(key);
    if (at >= slots_.size()) slots_.resize(at + 1);
    if (!slots_[at]) {
      slots_[at].emplace(key, T{});
      ++count_;
    }
    return slots_[at]->second;
  }
  const T& at(int key) const {
    const T* found = get(key);
    if (found == nullptr) throw std::out_of_range("unit_table::at");
    return *found;
  }
  // The value of a key, or null.
  T* get(int key) { return _has(key) ? &slots_[static_cast<std::size_t>(key)]->second : nullptr; }
  const T* get(int key) const { return _has(key) ? &slots_[static_cast<std::size_t>(key)]->second : nullptr; }

  iterator find(int key) { return _has(key) ? iterator{&slots_, static_cast<std::size_t>(key)} : end(); }
  const_iterator find(int key) const {
    return _has(key) ? const_iterator{&slots_, static_cast<std::size_t>(key)} : end();
  }
  std::size_t count(int key) const { return _has(key) ? 1 : 0; }

  std::size_t erase(int key) {
    if (!_has(key)) return 0;
    slots_[static_cast<std::size_t>(key)].reset();
    --count_;
    return 1;
  }
  iterator erase(iterator it) {
    const std::size_t at = it.index();
    slots_[at].reset();
    --count_;
    return {&slots_, at + 1};
  }
  // Empties the table; its room stays for the next battle.
  void clear() {
    slots_.clear();
    count_ = 0;
  }

 private:
  bool _has(int key) const {
    return key >= 0 && static_cast<std::size_t>(key) < slots_.size() && slots_[static_cast<std::size_t>(key)];
  }

  std::vector<slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace brevanox
