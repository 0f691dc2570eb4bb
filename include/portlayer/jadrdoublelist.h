// CJadrDoubleList<T, N>: a mutex-guarded pair of lists of records, a free list
// and a data list, with N zeroed records pre-allocated into the free list.
//
// A producer takes a free record (GetFree), fills it and appends it to the data
// list (PushData); a consumer takes the oldest data record (PopData) and gives
// it back (PutFree). GetFree allocates a further zeroed record when the free
// list is empty. T must be a record that value-initialisation zeroes; a record
// with a Clear() member is cleared by it instead (so that it keeps the storage
// of its vectors and a recycled record allocates nothing).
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
    ClearRecord(*record);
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
  // Frees every record of both lists; both are empty afterwards.
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (T* record : m_free) delete record;
    for (T* record : m_data) delete record;
    m_free.clear();
    m_data.clear();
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
  static void ClearRecord(T& record) {
    if constexpr (requires { record.Clear(); }) {
      record.Clear();
    } else {
      record = T{};
    }
  }

  mutable std::mutex m_mutex;
  std::deque<T*> m_free;
  std::deque<T*> m_data;
};
