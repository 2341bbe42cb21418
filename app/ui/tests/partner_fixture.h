#pragma once
// The partner set-up of the window tests that reach the trading partners: a stub partner manager
// and a partner database of the project's own layout, given to the program as its own.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tarnix_paths.h"
#include "common/registry.h"
#include "net/partner_database.h"
#include "net/partner_prompt.h"

namespace tarn::ui::test {

// Makes the partner manager a stub below `dir` (its starts are recorded, not run; its path goes
// to `tool`), opens a new, empty partner database there in `partners` and gives the program that
// database. The caller takes the access back with SetAppPartnerAccess({}) once its windows are
// closed.
inline void UseStubPartners(const std::string& dir, CPartnerDatabase& partners, std::string& tool) {
  tool = dir + "/vardel";
  std::ofstream(tool) << "#!/bin/sh\nexit 0\n";
  ::chmod(tool.c_str(), 0755);
  WriteProfileString("Tools", "Vardel", tool.c_str());
  const std::string path = dir + "/vardel100.mdb";
  ASSERT_EQ(std::system(("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + path + "' >/dev/null").c_str()),
            0);
  ASSERT_EQ(partners.OpenSqliteFile(path), kPartnerOk) << partners.LastError();
  AppPartnerAccess access;
  access.database = [&partners](bool) { return &partners; };
  access.server = [] { return std::string("(local)"); };
  SetAppPartnerAccess(std::move(access));
}

}  // namespace tarn::ui::test
