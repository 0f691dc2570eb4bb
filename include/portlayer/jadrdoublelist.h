// CJadrDoubleList<T, N>: a mutex-guarded pair of lists of records, a free list
// and a data list, with N zeroed records pre-allocated into the free list.
//
// A producer takes a free record (GetFree), fills it and appends it to the data
// list (PushData); a consumer takes the oldest data record (PopData) and gives
// it back (PutFree). GetFree allocates a further zeroed record when the free
// list is empty. T must be a plain record that value-initialisation zeroes.
// The destructor frees every record of both lists.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <new>

template <class T, int N>
class CJadrDoubleList {
 public:
  CJadrDoubleList() {
    for (int i = 0; i < N; ++i) {
      T* record = new (std::nothrow) T{};
      if (record) m_free.push_back(record);
    }
  }
  virtual ~CJadrDoubleList() {
    for (T* record : m_free) delete record;
    for (T* record : m_data) delete record;
  }
  CJadrDoubleList(const CJadrDoubleList&) = delete;
  CJadrDoubleList& operator=(const CJadrDoubleList&) = delete;

  // The first free record, zeroed; a new one when none is free (null only when
  // memory is exhausted).
  T* GetFree() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free.empty()) return new (std::nothrow) T{};
    T* record = m_free.front();
    m_free.pop_front();
    *record = T{};
    return record;
  }
  // Appends a record to the free list.
  void PutFree(T* record) {
    if (!record) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free.push_back(record);
  }
  // Appends a filled record to the data list.
  void PushData(T* record) {
    if (!record) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_data.push_back(record);
  }
  // The oldest record of the data list, null when it is empty.
  T* PopData() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_data.empty()) return nullptr;
    T* record = m_data.front();
    m_data.pop_front();
    return record;
  }
  // Moves every data record back to the free list.
  void Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (T* record : m_data) m_free.push_back(record);
    m_data.clear();
  }

  std::size_t FreeCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_free.size();
  }
  std::size_t DataCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data.size();
  }

 protected:
  mutable std::mutex m_mutex;
  std::deque<T*> m_free;
  std::deque<T*> m_data;
};
