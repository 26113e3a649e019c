// Ownership of a C library's handle: a unique_ptr whose deleter is the library's
// own release function, e.g. CHandle<sqlite3, sqlite3_close_v2>.
#pragma once

#include <memory>

namespace wt {

template <auto Release>
struct ReleaseWith {
  template <class T>
  void operator()(T* handle) const {
    Release(handle);
  }
};

template <class T, auto Release>
using CHandle = std::unique_ptr<T, ReleaseWith<Release>>;

}  // namespace wt
