// A small map from a key of a machine word to a value, for the engine's hot look-ups (a class's
// method cache, a process's constants): open addressing over a power-of-two table kept at most
// half full, so that a hit is a probe or two and allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace host {

// `Key` is an integer or a pointer; `kEmpty` is a key never stored.
template <class Key, class Value, Key kEmpty>
class FlatTable {
 public:
  // The value stored for `key`, or null.
  const Value* find(Key key) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
      if (slots_[i].key == key) return &slots_[i].value;
      if (slots_[i].key == kEmpty) return nullptr;
    }
  }

  // Stores `value` for `key`, replacing what it had.
  void insert(Key key, Value value) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    size_t i = slotOf(key, mask);
    while (slots_[i].key != kEmpty && slots_[i].key != key) i = (i + 1) & mask;
    if (slots_[i].key == kEmpty) ++used_;
    slots_[i] = Slot{key, value};
  }

  // Forgets every key, keeping the table's size.
  void clear() {
    for (Slot& s : slots_) s = Slot{};
    used_ = 0;
  }

 private:
  struct Slot {
    Key key = kEmpty;
    Value value{};
  };

  static size_t slotOf(Key key, size_t mask) {
    uint64_t bits;
    if constexpr (std::is_pointer_v<Key>)
      bits = reinterpret_cast<uintptr_t>(key) >> 3;  // aligned: the low bits say nothing
    else
      bits = static_cast<uint64_t>(key);
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  }

  void grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const Slot& s : old)
      if (s.key != kEmpty) insert(s.key, s.value);
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace host
