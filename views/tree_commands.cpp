#include "views/tree_commands.h"

#include <cstdio>
#include <memory>

#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "views/view_texts.h"

namespace tarn {

namespace {

CEDIEnv* AsEnv(CEDIParseObject* o) {
  return o && o->GetKind() == CEDINodeKind::Interchange ? static_cast<CEDIEnv*>(o) : nullptr;
}
CEDIGrp* AsGrp(CEDIParseObject* o) {
  return o && o->GetKind() == CEDINodeKind::Group ? static_cast<CEDIGrp*>(o) : nullptr;
}
CEDITxn* AsTxn(CEDIParseObject* o) {
  return o && o->GetKind() == CEDINodeKind::Transaction ? static_cast<CEDITxn*>(o) : nullptr;
}

void Rebind(CEDIGrp* group) {
  if (!group) return;
  group->LoadDictionary(CEDIGrp::kKeepBinding);
  if (CEDIEnv* env = AsEnv(group->GetParent())) env->LoadDictionaries(nullptr, 0, 0, 0, CEDIGrp::kKeepBinding);
}

std::string Format(const char* format, const char* a, const char* b = "") {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// The words of a paste message: singular, plural and the container's word.
struct PasteWords {
  const char* one;
  const char* many;
  const char* container;
};

PasteWords WordsOf(std::int32_t kind) {
  switch (kind) {
    case kStoredGroups: return {viewtext::kWordGroup, viewtext::kWordGroups, viewtext::kWordEnvelope};
    case kStoredTransactions:
      return {viewtext::kWordTransaction, viewtext::kWordTransactions, viewtext::kWordGroup};
    default: return {viewtext::kWordEnvelope, viewtext::kWordEnvelopes, ""};
  }
}

std::string RefusalMessage(std::int32_t kind, int rebuilt, int refused) {
  if (refused == 0) return {};
  const PasteWords w = WordsOf(kind);
  std::string text;
  if (rebuilt > 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, viewtext::kPasteSomeRefused, refused, w.many);
    text = buf;
  } else {
    text = Format(viewtext::kPasteAllRefused, refused > 1 ? w.many : w.one);
  }
  if (kind != kStoredEnvelopes) text += Format(viewtext::kPasteStandardHint, w.one);
  return text;
}

}  // namespace

bool RemoveObject(CEDIParseObject& object) {
  if (CEDITxn* txn = AsTxn(&object)) {
    CEDIGrp* group = AsGrp(txn->GetParent());
    if (!group) return false;
    group->RemoveTransaction(txn);
    Rebind(group);
    return true;
  }
  if (CEDIGrp* group = AsGrp(&object)) {
    CEDIEnv* env = AsEnv(group->GetParent());
    if (!env) return false;
    env->RemoveGroup(group);
    env->LoadDictionaries(nullptr, 0, 0, 0, CEDIGrp::kKeepBinding);
    return true;
  }
  if (CEDIEnv* env = AsEnv(&object)) {
    auto* file = dynamic_cast<CEDIFile*>(env->GetParent());
    return file && file->RemoveEnvelope(env) != 0;
  }
  return false;
}

std::string ObjectText(CEDIParseObject& object) {
  std::string out;
  CFileStream stream;
  stream.OpenMemoryOutput(out);
  if (CEDIEnv* env = AsEnv(&object)) env->Write(stream);
  else if (CEDIGrp* grp = AsGrp(&object)) grp->Write(stream);
  else if (CEDITxn* txn = AsTxn(&object)) txn->Write(stream);
  stream.Close();
  return out;
}

CopiedObjects CopyObjects(const std::vector<CEDIParseObject*>& objects) {
  CopiedObjects copy;
  for (CEDIParseObject* o : objects) {
    if (!o) continue;
    const CEDINodeKind kind = o->GetKind();
    std::int32_t word = 0;
    if (kind == CEDINodeKind::Interchange) word = kStoredEnvelopes;
    else if (kind == CEDINodeKind::Group) word = kStoredGroups;
    else if (kind == CEDINodeKind::Transaction) word = kStoredTransactions;
    if (!word) continue;
    // The first object fixes the kind; objects of other kinds are skipped.
    if (copy.stored.kind == 0) copy.stored.kind = word;
    if (word != copy.stored.kind) continue;
    if (word == kStoredEnvelopes) copy.stored.envelopes.emplace_back(AsEnv(o), true);
    if (word == kStoredGroups) copy.stored.groups.emplace_back(AsGrp(o), true);
    if (word == kStoredTransactions) copy.stored.transactions.emplace_back(AsTxn(o));
    copy.text += ObjectText(*o);
  }
  return copy;
}

PasteOutcome PasteObjects(const StoredObjects& objects, CEDIFile& file, CEDIParseObject* target) {
  PasteOutcome outcome;
  const PasteWords words = WordsOf(objects.kind);
  auto rebuilt = [&](CEDIParseObject* made) {
    if (made) outcome.rebuilt.push_back(made);
    else ++outcome.refused;
  };
  switch (objects.kind) {
    case kStoredEnvelopes:
      for (const CStoredEnv& e : objects.envelopes) rebuilt(e.Rebuild(file, true, true));
      break;
    case kStoredGroups: {
      CEDIEnv* env = AsEnv(target);
      if (!env) {
        outcome.message = Format(viewtext::kPasteSelectTarget, words.container, words.one);
        return outcome;
      }
      for (const CStoredGrp& g : objects.groups) rebuilt(g.Rebuild(*env, true, true));
      break;
    }
    case kStoredTransactions: {
      CEDIGrp* group = AsGrp(target);
      if (!group) {
        outcome.message = Format(viewtext::kPasteSelectTarget, words.container, words.one);
        return outcome;
      }
      for (const CStoredTxn& t : objects.transactions) rebuilt(t.Rebuild(*group, true));
      break;
    }
    default: return outcome;
  }
  outcome.message = RefusalMessage(objects.kind, static_cast<int>(outcome.rebuilt.size()), outcome.refused);
  return outcome;
}

bool MoveOrCopyObject(CEDIFile& file, bool move, CEDIParseObject& source, CEDIParseObject* target) {
  if (&source == target) return false;
  const CEDINodeKind kind = source.GetKind();
  // Without a target: the end of the file's last container of the right level.
  if (!target) {
    if (kind == CEDINodeKind::Group) target = file.GetLastEnvelope();
    if (kind == CEDINodeKind::Transaction && file.GetLastEnvelope())
      target = file.GetLastEnvelope()->GetLastGroup();
    if (kind != CEDINodeKind::Interchange && !target) return false;
  }
  if (CEDIEnv* env = AsEnv(&source)) {
    CEDIEnv* before = AsEnv(target);
    if (target && !before) return false;
    auto copy = std::make_unique<CEDIEnv>();
    copy->CopyFrom(*env);
    for (CEDIGrp* g = copy->GetFirstGroup(); g; g = g->GetNext())
      for (CEDITxn* t : g->Transactions()) t->BindDefinition(0);
    if (before) before->InsertBefore(copy);
    else file.AddEnvelope(std::move(copy));
    if (move) RemoveObject(*env);
    return true;
  }
  if (CEDIGrp* grp = AsGrp(&source)) {
    // Into an interchange at its end; onto a group, at the end of that group's interchange
    // (groups have no place to be linked in between).
    CEDIEnv* into = AsEnv(target);
    if (!into && AsGrp(target)) into = AsEnv(target->GetParent());
    if (!into) return false;
    auto copy = std::make_unique<CEDIGrp>(nullptr, nullptr);
    copy->CopyFrom(*grp);
    into->AddGroup(std::move(copy));
    into->GetLastGroup()->LoadDictionary(CEDIGrp::kKeepBinding);
    if (move) RemoveObject(*grp);
    return true;
  }
  if (CEDITxn* txn = AsTxn(&source)) {
    CEDIGrp* into = AsGrp(target);
    CEDITxn* before = AsTxn(target);
    if (before) into = AsGrp(before->GetParent());
    if (!into) return false;
    auto copy = std::make_unique<CEDITxn>("NONAME", nullptr, nullptr);
    copy->SetDelimiters(into->GetDelimiters());
    copy->CopyFrom(*txn);
    if (before) {
      before->InsertBefore(copy);
    } else {
      CEDITxn* raw = copy.get();
      into->AddTransaction(std::move(copy), CEDIGrp::kKeepBinding);
      raw->BindDefinition(0);
    }
    if (move) RemoveObject(*txn);
    return true;
  }
  return false;
}

void CopyObjectProperties(const CEDIParseObject& source, CEDIParseObject& target) {
  for (const auto& [key, value] : source.GetPropertyMap()) target.SetProperty(key, value);
}

}  // namespace tarn
