// setenv and unsetenv for the tests on Windows, whose C runtime names them
// differently; elsewhere the system's own.
#pragma once

#include <cstdlib>
#include <ctime>

#ifdef _WIN32
inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  return ::_putenv_s(name, value);
}
inline int unsetenv(const char* name) { return ::_putenv_s(name, ""); }
inline void tzset() { ::_tzset(); }
#endif
