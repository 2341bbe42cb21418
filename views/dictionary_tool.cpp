/*
 * Derives the dictionary tool's three arguments from an object of the parse tree and formats them
 * as one text or as an argument list. DictionaryToolArgsFor chooses by the object's kind: a
 * transaction describes itself, while an interchange or group goes through ContainerArgs, which
 * prefers the dictionary of its first transaction to its own version.
 */
#include "views/dictionary_tool.h"

#include <cstdio>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "views/view_texts.h"

namespace tarn {

namespace {

bool HasCustomDictionary(const CEDITxn& txn) {
  return txn.GetDictionary() && txn.GetDictionary()->IsCustom();
}

// An interchange or group: its own version unless its first transaction has a dictionary.
DictionaryToolArgs ContainerArgs(const CEDIParseObject& container, const CEDIGrp* group) {
  DictionaryToolArgs args;
  args.standard = DictionaryToolStandardName(container.GetStandard());
  args.dictionary = container.GetProperty(EDIKey::kVersion);
  // `group` is null for an interchange without groups; the container's own version then stands.
  const CEDITxn* first = group ? group->GetFirstTransaction() : nullptr;
  if (first && first->GetDictionary()) {
    args.dictionary = DictionaryToolVersion(*first);
    // The message is filled in only for a custom dictionary; with a standard one it stays empty.
    if (HasCustomDictionary(*first)) args.message = DictionaryToolMessage(*first);
  }
  return args;
}

}  // namespace

const char* DictionaryToolStandardName(int standard) {
  switch (standard) {
    case EDIStandard::X12: return "ANSI";
    case EDIStandard::EDIFACT: return "EDIFACT";
    case EDIStandard::HL7: return "HL7";
    default: return "TRADACOM";
  }
}

std::string DictionaryToolVersion(const CEDITxn& txn) {
  const CEDIDictionary* dict = txn.GetDictionary();
  if (!dict) return {};
  if (!dict->IsCustom()) return dict->GetVersion();
  std::string path = dict->GetStoredFileName();
  // Cuts the last four characters without looking at them: "my.dct" becomes "my". A name shorter
  // than four gives an empty string instead of an underflowing size.
  path.resize(path.size() >= 4 ? path.size() - 4 : 0);
  return path;
}

std::string DictionaryToolMessage(const CEDITxn& txn) {
  if (const CEDIDictTxn* def = DefinitionOf(txn)) return def->GetId();
  return txn.GetProperty(EDIKey::kTxn);
}

DictionaryToolArgs DictionaryToolArgsOf(const CEDITxn& txn) {
  return {DictionaryToolStandardName(txn.GetStandard()), DictionaryToolVersion(txn), DictionaryToolMessage(txn)};
}

DictionaryToolArgs DictionaryToolArgsFor(const CEDIParseObject* object) {
  if (!object) return {};
  // The kind decides which static_cast is valid, so it has to be tested before the object is used
  // as a derived type.
  switch (object->GetKind()) {
    case CEDINodeKind::Interchange:
      return ContainerArgs(*object, static_cast<const CEDIEnv*>(object)->GetFirstGroup());
    case CEDINodeKind::Group: return ContainerArgs(*object, static_cast<const CEDIGrp*>(object));
    case CEDINodeKind::Transaction: return DictionaryToolArgsOf(*static_cast<const CEDITxn*>(object));
    default: return {};
  }
}

std::string DictionaryToolArgumentText(const DictionaryToolArgs& args) {
  // The first call only measures. snprintf returns the length without the terminating zero, so 20
  // characters need a buffer of 21, cut back to 20 at the end. Both calls must get the same format
  // and arguments.
  const int size = std::snprintf(nullptr, 0, viewtext::kDictionaryToolArguments, args.standard.c_str(),
                                 args.dictionary.c_str(), args.message.c_str());
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), viewtext::kDictionaryToolArguments, args.standard.c_str(),
                args.dictionary.c_str(), args.message.c_str());
  text.resize(static_cast<std::size_t>(size));
  return text;
}

std::vector<std::string> DictionaryToolArgv(const DictionaryToolArgs& args) {
  // The values are not quoted: each entry is one argument by itself, so a blank in a dictionary
  // path does not split it.
  return {"/S:" + args.standard, "/D:" + args.dictionary, "/M:" + args.message};
}

}  // namespace tarn
