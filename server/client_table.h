#pragma once
// Per-connection state by client id, in one flat array probed from the id's low bits.
// The host's ids carry the peer slot in their low bits, so live connections land in
// distinct entries and a lookup is one memory access where a hash map's is two or three,
// which shows at tens of thousands of stream packets a second. Any ids work; colliding
// ones probe on. Inserting or erasing may move entries: no reference or pointer into the
// table outlives the next insert or erase.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "server/outbox.h"

namespace trelvona {

template <typename T>
class ClientTable {
 public:
  T* Find(ClientId id) {
    if (entries_.empty()) return nullptr;
    for (size_t i = Home(id);; i = Next(i)) {
      Entry& e = entries_[i];
      if (!e.used) return nullptr;
      if (e.id == id) return &e.value;
    }
  }
  const T* Find(ClientId id) const { return const_cast<ClientTable*>(this)->Find(id); }

  // The entry for the id, made (default) when there is none.
  T& operator[](ClientId id) {
    if (T* found = Find(id)) return *found;
    if ((count_ + 1) * 2 > entries_.size()) Grow();
    size_t i = Home(id);
    while (entries_[i].used) i = Next(i);
    entries_[i].used = true;
    entries_[i].id = id;
    ++count_;
    return entries_[i].value;
  }

  bool Erase(ClientId id) {
    if (entries_.empty()) return false;
    size_t hole = Home(id);
    while (entries_[hole].used && entries_[hole].id != id) hole = Next(hole);
    if (!entries_[hole].used) return false;
    // Entries further along the probe run move back into the hole unless they would then
    // sit before their own home, so every entry stays reachable from its home.
    for (size_t j = Next(hole); entries_[j].used; j = Next(j)) {
      size_t home = Home(entries_[j].id);
      bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (stays) continue;
      entries_[hole] = std::move(entries_[j]);
      hole = j;
    }
    entries_[hole] = Entry{};
    --count_;
    return true;
  }

  size_t size() const { return count_; }

  template <typename F>
  void ForEach(F&& f) {
    for (Entry& e : entries_)
      if (e.used) f(e.id, e.value);
  }

 private:
  struct Entry {
    bool used = false;
    ClientId id = 0;
    T value{};
  };
  size_t Home(ClientId id) const { return id & (entries_.size() - 1); }
  size_t Next(size_t i) const { return (i + 1) & (entries_.size() - 1); }
  void Grow() {
    std::vector<Entry> old = std::move(entries_);
    entries_ = std::vector<Entry>(old.empty() ? 16 : old.size() * 2);
    count_ = 0;
    for (Entry& e : old)
      if (e.used) (*this)[e.id] = std::move(e.value);
  }

  std::vector<Entry> entries_;  // a power of two in size, at most half used
  size_t count_ = 0;
};

}  // namespace trelvona
