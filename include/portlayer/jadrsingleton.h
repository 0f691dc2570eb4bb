// CJadrSingleton<T>: PortLayer's name for the process-wide object of T
// (CJadrSingleton<CJadrIOMsgServer>::GetSingleton()). It shares its instance
// with CSingleton<T>.
#pragma once

#include "win/singleton.h"

template <class T>
class CJadrSingleton {
 public:
  // The object, made and started on the first call.
  static T* GetSingleton() { return CSingleton<T>::Instance(); }
  // Destroys the object (shutdown only, after every user stopped).
  static void DeleteSingleton() { CSingleton<T>::DeleteSingleton(); }
  // True while the object exists (does not make one).
  static bool Exists() { return CSingleton<T>::Exists(); }
};
