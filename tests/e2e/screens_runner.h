// Runs the real game's screens (wt-screens) under scripted input in a folder of
// its own, so its data folder (settings, session, database) is that folder.
#pragma once

#include <string>
#include <vector>

#include "core/process.h"
#include "support/temp_dir.h"

namespace wt::test {

// The copy of wt-screens in `dir`, made on first use with a link to the assets;
// its path.
std::string screens_copy_in(const TempDir& dir);

// The copy of wt-screens in `dir` runs `mode` without a remote database; `env`
// adds NAME=value settings.
ProcessResult run_screens_in(const TempDir& dir, const std::string& mode, const std::vector<std::string>& env = {});

// Output of the sqlite3 tool for a query on the database file.
std::string sqlite(const std::string& file, const std::string& query);

}  // namespace wt::test
