// A stand-in for the helper programs the game starts, the same on every system:
//   process_child cat              copies standard input to standard output
//   process_child args <a>...      prints each argument in brackets, one per line
//   process_child exit <n>         ends with exit status n
//   process_child tree             starts a copy of itself that sleeps, then sleeps itself
//   process_child sleep            sleeps 30 s
//   process_child lines <file>     reads one line, prints three, then creates <file>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "core/process.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes through unchanged, as on every other system.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "cat") {
    std::cout << std::cin.rdbuf();
    return 0;
  }
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) std::cout << '[' << argv[i] << "]\n";
    return 0;
  }
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "sleep") {
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 0;
  }
  if (mode == "tree") {
    wt::ProcessOptions detached;
    detached.wait = false;
    wt::run_process({argv[0], "sleep"}, detached);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 0;
  }
  if (mode == "lines" && argc > 2) {
    std::string line;
    std::getline(std::cin, line);
    for (int i = 1; i <= 3; ++i) std::cout << "line " << i << std::endl;
    std::ofstream(argv[2]) << "";
    return 0;
  }
  return 64;
}
