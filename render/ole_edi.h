#pragma once
// The automation objects through which the rendering scripts see the EDI model: the
// interchange (COleEDIEnvelope) with its groups, the group (COleEDIGroup) with its
// transactions, the transaction (COleEDITransaction) with its segments, and the segment
// (COleEDISegment) with its element, component, sub-component and repeat accessors.
//
// Each object wraps one engine object and keeps no copy of any value. Every access that
// returns an object makes a new wrapper. Wrappers handed to a script event are valid only
// while their lease lasts (the event call, or the transaction walk for the segment object):
// a script that keeps one and uses it later gets a run-time error instead of reaching an
// engine object that may be gone. Objects derived from a wrapper share its lease.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/script/script_object.h"

class CEDIDictionaryManager;
class CEDIEnv;
class CEDIGrp;
class CEDITxn;
class CEDISeg;

namespace tarn {

using script::IScriptEnumerator;
using script::IScriptObject;
using script::ScriptArgs;
using script::Variant;

// How long the objects of one script call may be used, and the dictionary manager (not owned;
// null: none) they bind what they add with. A null lease never ends (objects made by the
// program itself, which guards their lifetime) and binds nothing.
class CScriptLease {
 public:
  explicit CScriptLease(CEDIDictionaryManager* dictionaries) : dictionaries_(dictionaries) {}
  bool IsValid() const { return valid_; }
  void Revoke() { valid_ = false; }
  CEDIDictionaryManager* GetDictionaryManager() const { return dictionaries_; }

 private:
  CEDIDictionaryManager* dictionaries_;
  bool valid_ = true;
};
using LeasePtr = std::shared_ptr<CScriptLease>;

// Common base: the lease check and the type name.
class COleEDIObject : public IScriptObject {
 public:
  explicit COleEDIObject(LeasePtr lease) : lease_(std::move(lease)) {}
  const LeasePtr& GetLease() const { return lease_; }
  CEDIDictionaryManager* GetDictionaryManager() const { return lease_ ? lease_->GetDictionaryManager() : nullptr; }

 protected:
  // Raises the script error for an object used after its lease ended.
  void CheckLease() const;

 private:
  LeasePtr lease_;
};

class COleEDIEnvelope : public COleEDIObject, public std::enable_shared_from_this<COleEDIEnvelope> {
 public:
  // Wraps an interchange of the model (not owned).
  COleEDIEnvelope(CEDIEnv* env, LeasePtr lease);
  // A new, empty interchange owned by this object. Envelope objects are always held by a
  // std::shared_ptr (their Groups collection keeps them).
  COleEDIEnvelope();
  ~COleEDIEnvelope() override;

  std::string_view TypeName() const override { return "EDIEnvelope"; }
  bool GetProperty(std::string_view name, ScriptArgs args, Variant& out) override;
  bool PutProperty(std::string_view name, ScriptArgs args, const Variant& value) override;

  CEDIEnv* GetEnv() const { return env_; }
  bool IsBound() const { return bound_; }

 private:
  CEDIEnv* env_;
  std::unique_ptr<CEDIEnv> owned_;
  bool bound_ = false;
};

class COleEDIGroup : public COleEDIObject {
 public:
  COleEDIGroup(CEDIGrp* group, LeasePtr lease);
  // A new, empty group owned by this object until an interchange's Groups.Add takes it.
  COleEDIGroup();
  ~COleEDIGroup() override;

  std::string_view TypeName() const override { return "EDIGroup"; }
  bool GetProperty(std::string_view name, ScriptArgs args, Variant& out) override;
  bool PutProperty(std::string_view name, ScriptArgs args, const Variant& value) override;

  CEDIGrp* GetGroup() const { return group_; }
  // Hands over the group this object owns (null when the model owns it already).
  std::unique_ptr<CEDIGrp> ReleaseOwned();

 private:
  CEDIGrp* group_;
  std::unique_ptr<CEDIGrp> owned_;
};

class COleEDIGroups : public COleEDIObject {
 public:
  explicit COleEDIGroups(std::shared_ptr<COleEDIEnvelope> envelope);
  std::string_view TypeName() const override { return "EDIGroups"; }
  bool GetProperty(std::string_view name, ScriptArgs args, Variant& out) override;
  bool Call(std::string_view name, ScriptArgs args) override;
  std::unique_ptr<IScriptEnumerator> Enumerate() override;

 private:
  std::shared_ptr<COleEDIEnvelope> envelope_;
};

class COleEDITransaction : public COleEDIObject {
 public:
  COleEDITransaction(CEDITxn* txn, LeasePtr lease);
  // A new, empty transaction owned by this object until a group's Transactions.Add takes it.
  explicit COleEDITransaction(std::string_view type);
  ~COleEDITransaction() override;

  std::string_view TypeName() const override { return "EDITransaction"; }
  bool GetProperty(std::string_view name, ScriptArgs args, Variant& out) override;
  bool PutProperty(std::string_view name, ScriptArgs args, const Variant& value) override;

  std::unique_ptr<CEDITxn> ReleaseOwned();

 private:
  CEDITxn* txn_;
  std::unique_ptr<CEDITxn> owned_;
};

class COleEDITxns : public COleEDIObject {
 public:
  COleEDITxns(CEDIGrp* group, LeasePtr lease);
  std::string_view TypeName() const override { return "EDITransactions"; }
  bool GetProperty(std::string_view name, ScriptArgs args, Variant& out) override;
  bool Call(std::string_view name, ScriptArgs args) override;
  std::unique_ptr<IScriptEnumerator> Enumerate() override;

 private:
  CEDIGrp* group_;
};

class COleEDISegment : public COleEDIObject {
 public:
  COleEDISegment(CEDISeg* segment, LeasePtr lease);
  std::string_view TypeName() const override { return "EDISegment"; }
  bool GetProperty(std::string_view name, ScriptArgs args, Variant& out) override;
  bool PutProperty(std::string_view name, ScriptArgs args, const Variant& value) override;

  CEDISeg* GetSegment() const { return seg_; }
  // The renderer moves its one segment object from segment to segment.
  void Repoint(CEDISeg* segment) { seg_ = segment; }
  // Set: the value accessors return HTML (escaped, web addresses as links).
  void SetEscape(bool escape) { escape_ = escape; }
  bool GetEscape() const { return escape_; }

 private:
  std::string Value(std::string_view raw) const;
  CEDISeg* seg_;
  bool escape_ = false;
};

class COleEDISegments : public COleEDIObject {
 public:
  COleEDISegments(CEDITxn* txn, LeasePtr lease);
  std::string_view TypeName() const override { return "EDISegments"; }
  bool GetProperty(std::string_view name, ScriptArgs args, Variant& out) override;
  std::unique_ptr<IScriptEnumerator> Enumerate() override;

 private:
  CEDITxn* txn_;
};

// The enumerators of the three collections: a cursor over the engine list that hands out a
// new wrapper for each item. Fetch fills up to `count` items and answers true only when it
// filled them all (false: the list ended first, `out` holds what was left).
template <typename Item>
class CEnumEDI : public IScriptEnumerator {
 public:
  CEnumEDI(Item* first, LeasePtr lease) : first_(first), cursor_(first), lease_(std::move(lease)) {}
  bool Next(Variant& out) override;
  bool Fetch(int count, std::vector<Variant>& out);
  // Moves on up to `count` items; false when the list ended before.
  bool Skip(int count);
  void Reset() { cursor_ = first_; }

 private:
  Item* first_;
  Item* cursor_;
  LeasePtr lease_;
};
using CEnumGroups = CEnumEDI<CEDIGrp>;
using CEnumTxns = CEnumEDI<CEDITxn>;
using CEnumSegments = CEnumEDI<CEDISeg>;

// A value as HTML: "&", "<" and ">" escaped, and web addresses ("http:", "www.", "mailto:",
// "ftp://") written as links (a "www." address gets "http://" in its target). Inside a link
// the "&" is still written as "&amp;", so the page stays well-formed.
std::string EscapeHtmlWithLinks(std::string_view text);

}  // namespace tarn
