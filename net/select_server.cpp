/*
 * Works out what a server chooser shows and stores what the user confirms. The entries built by
 * ServerComboEntries come back to ApplyServerSelection, which decides by them whether a server is
 * new and must be tested first. SelectServerValues carries the visible fields between the steps,
 * while ServerDefinition is the form in which they are loaded and saved.
 */
#include "net/select_server.h"

#include <strings.h>

#include "common/scrambler.h"
#include "net/oskan_connect.h"
#include "net/oskan_server.h"
#include "net/server_texts.h"

namespace tarn {
namespace {

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

std::vector<std::string> ServerComboEntries(const std::string& server) {
  std::vector<std::string> entries;
  if (!server.empty()) entries.push_back(server);
  for (const std::string& name : GetServerList())
    if (!SameName(name, server)) entries.push_back(name);
  return entries;
}

SelectServerValues ServerValuesFor(const std::string& name, SelectServerValues shown, bool initial) {
  shown.server = name;
  shown.make_default = name == COskanServer::GetCurrentServer();
  shown.user.clear();
  shown.password.clear();
  // The definition starts from the shown values, so a field the load leaves alone stays as shown.
  // User and password were emptied above so that one server's login does not carry over to another
  // name.
  ServerDefinition def;
  def.port = shown.port;
  def.user = shown.user;
  def.password = shown.password;
  def.ssl = shown.ssl;
  LoadServerDefinition(name, def);
  shown.port = def.port;
  shown.user = def.user;
  shown.password = def.password;
  shown.ssl = def.ssl;
  if (initial && !shown.user.empty() && shown.password.empty()) shown.always_prompt = true;
  return shown;
}

bool IsRefusedServerPassword(std::string_view password) { return IsScrambledValue(password); }

void ApplyServerSelection(const SelectServerValues& values, const std::vector<std::string>& entries) {
  ServerDefinition def;  // keeps a certificate authority stored for the server
  LoadServerDefinition(values.server, def);
  bool listed = false;
  for (const std::string& e : entries) listed = listed || SameName(e, values.server);
  if (!listed) {
    COskanConnect test;
    test.SetCaFile(def.ca_file);
    // A failed test skips only the settings file and the list; the current server and the
    // definition below are stored either way.
    if (test.Connect(values.server, values.user, values.password, values.port, values.ssl)) {
      std::string target = COskanServer(values.server).GetSettingsFilePath();
      if (!target.empty()) test.GetFile(server_text::kSettingsFileRemote, target);
      std::vector<std::string> list{values.server};
      for (const std::string& e : entries)
        if (!SameName(e, values.server)) list.push_back(e);
      SetServerList(list);
    }
  }
  if (values.make_default) COskanServer::SetCurrentServer(values.server);
  def.port = values.port;
  def.user = values.user;
  def.password = values.always_prompt ? std::string() : values.password;
  def.ssl = values.ssl;
  SaveServerDefinition(values.server, def, false);
}

}  // namespace tarn
