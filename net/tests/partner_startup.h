#pragma once
// What the start-up tests put in place: a data folder with a standards dictionary and one
// partner's custom dictionary (named as the program's data folder), and the partner database
// rows that give partner 5 (sender ZZ/SENDER of X12) the custom dictionary for 004010.
#include <gtest/gtest.h>

#include <string>

#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "net/odbc.h"
#include "net/partner_database.h"

namespace tarn::test {

inline void MakePartnerDataFolder(const std::string& data) {
  dictmgr_test::WriteDictionary(data + "/ansi4010.dct", "4010");
  dictmgr_test::WriteDictionary(data + "/custom/partner5.dct", "4010");
  dictmgr_test::NameDataFolder(data);
}

inline void SeedPartnerDictionary(CPartnerDatabase& db) {
  ASSERT_TRUE(db.Connection().Execute(
      "INSERT INTO InterchangeIds (interchange_id, qualifier, identifier, tpid, functional_group, standard) "
      "VALUES (1, ?, ?, 5, '', 1)",
      {SqlParam::Text("ZZ"), SqlParam::Text("SENDER")}))
      << db.Connection().LastError();
  ASSERT_TRUE(db.Connection().Execute("INSERT INTO CustomDictionaries (tpid, standard, " +
                                          db.QuoteName("release") + ", dictionary) VALUES (5, 1, ?, ?)",
                                      {SqlParam::Text("004010"), SqlParam::Text("custom\\partner5.dct")}))
      << db.Connection().LastError();
}

// The file name of the dictionary the manager binds to sender ZZ/SENDER for 004010 (empty when
// none), and the partner it found.
inline std::string BoundPartnerDictionary(CEDIDictionaryManager& manager, long* partner) {
  CEDIPartnerIds ids;
  ids.standard = 1;
  ids.senderQual = ids.receiverQual = "ZZ";
  ids.senderId = "SENDER";
  ids.receiverId = "NOBODY";
  CEDIDictionary* d = manager.FindPartnerDictionary(ids, "4010", partner);
  if (!d) return {};
  const std::string& stored = d->GetStoredFileName();
  return stored.substr(stored.find_last_of("/\\") + 1);
}

}  // namespace tarn::test
