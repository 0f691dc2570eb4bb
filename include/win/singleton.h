// CSingleton<T>: one process-wide object of T, made on the first Instance()
// and destroyed by DeleteSingleton().
//
// A class becomes a singleton by deriving from CSingleton<T> (as the
// workbench's managers do) or simply by being asked for through it. Instance()
// returns null when the object cannot be made. Instance() is safe to call from
// any thread; DeleteSingleton() belongs to shutdown, after every user stopped.
#pragma once

#include <atomic>
#include <mutex>
#include <new>

template <class T>
class CSingleton {
 public:
  static T* Instance() {
    T* p = _instance.load(std::memory_order_acquire);
    if (p) return p;
    std::lock_guard<std::mutex> lock(mutex());
    p = _instance.load(std::memory_order_relaxed);
    if (!p) {
      p = new (std::nothrow) T();
      _instance.store(p, std::memory_order_release);
    }
    return p;
  }

  static void DeleteSingleton() {
    std::lock_guard<std::mutex> lock(mutex());
    T* p = _instance.exchange(nullptr, std::memory_order_acq_rel);
    delete p;
  }

  // True while an instance exists (does not create one).
  static bool Exists() { return _instance.load(std::memory_order_acquire) != nullptr; }

  CSingleton& operator=(const CSingleton&) { return *this; }

 protected:
  CSingleton() = default;
  CSingleton(const CSingleton&) = default;
  ~CSingleton() = default;

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static inline std::atomic<T*> _instance{nullptr};
};
