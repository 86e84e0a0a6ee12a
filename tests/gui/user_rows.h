// Users written straight into "Users.dbf" of the current folder, for the
// tests of the user registry.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <vector>

#include "gui/schedule/tables.h"
#include "gui/schedule/user.h"
#include "runtime/table/work_area.h"

struct UserRow {
  const char* id;
  const char* login = "";
  const char* edit = "";
  const char* add = "";
  const char* del = "";
  bool globed = false;
  bool globadd = false;
  bool globdel = false;
  QStringList trusted = {};
  bool deleted = false;
};

// Creates "Users.dbf" with `users`, through a work area of its own.
inline void SeedUsers(const std::vector<UserRow>& users) {
  ASSERT_TRUE(table::CreateTable("Users.dbf", tables::UserFields()).ok());
  std::unique_ptr<table::WorkArea> area;
  ASSERT_TRUE(table::WorkArea::Open("Users", "SEED", table::OpenMode::kShared, &area).ok());
  for (const UserRow& u : users) {
    ASSERT_TRUE(area->Append().ok());
    area->PutText("USERID", u.id);
    area->PutText("LOGINPW", u.login);
    area->PutText("EDITPW", u.edit);
    area->PutText("ADDPW", u.add);
    area->PutText("DELPW", u.del);
    area->PutLogical("GLOBED", u.globed);
    area->PutLogical("GLOBADD", u.globadd);
    area->PutLogical("GLOBDEL", u.globdel);
    area->PutText("TRUSTED", SerializeTrusted(u.trusted));
    if (u.deleted) area->Delete();
    ASSERT_TRUE(area->Commit().ok());
    area->Unlock();
  }
}
