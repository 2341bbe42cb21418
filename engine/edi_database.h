#pragma once
// CEDIDatabase: hands out the next interchange, group and transaction control numbers of a
// trading partner and the current date and time in the forms envelope headers need. This
// store keeps the numbers in the profile file "controls.ini", one section per partner
// ("<receiver-qual>_<receiver-id>"); its operations are virtual so that a store over the
// partner database can take its place.
//
// Every drawing of a number is one locked read-change-write of the file, replaced whole
// through a temporary file, so two processes never get the same number and a crash never
// loses the file. A number that could not be stored is not handed out: the GetNext
// operations then answer the empty text and LastWriteFailed() holds until the next success.
// A partner's section that a cut or garbled file leaves unreadable gives no number either
// (counting again from 1 would hand out numbers already sent).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CEDIParseObject;
class CEDIGrp;
class CEDITxn;
namespace tarn {
class CIniFile;
}

class CEDIDatabase {
 public:
  // Works out the path; no file is touched.
  CEDIDatabase();
  virtual ~CEDIDatabase();
  CEDIDatabase(const CEDIDatabase&) = delete;
  CEDIDatabase& operator=(const CEDIDatabase&) = delete;

  // The next numbers of the partner that `object` ("receiver-qual", "receiver-id") names:
  // nine digits, plain, five digits. The text stays valid until the next call on this store.
  virtual const char* GetNextEnvelopeControl(CEDIParseObject* object);
  virtual const char* GetNextGroupControl(CEDIParseObject* object, CEDIGrp* group);
  virtual const char* GetNextTransactionControl(CEDIParseObject* object, CEDITxn* txn);
  // Store a number (its leading digits) as the partner's last one.
  virtual void SetEnvelopeControl(CEDIParseObject* object, const char* number);
  virtual void SetGroupControl(CEDIParseObject* object, CEDIGrp* group, const char* number);
  virtual void SetTransactionControl(CEDIParseObject* object, CEDITxn* txn, const char* number);
  // Local date "%Y%m%d" for length 8, else "%y%m%d"; local time "%H%M%S" cut to `length`.
  virtual const char* GetDate(int length);
  virtual const char* GetTime(int length);
  // Gives the last interchange, group and transaction numbers of the partner back (each one
  // above 0 goes down by one).
  virtual void RollBack(CEDIParseObject* object);
  virtual void Close();

  // The two profile operations behind the slots: draw the next number of a key, or store one.
  const char* TakeNextControl(CEDIParseObject* object, const char* key, const char* format);
  void StoreControl(CEDIParseObject* object, const char* key, const char* number,
                    const char* format);

  // "controls.ini" in the store folder, worked out again for every operation: the "zevuzoz"
  // folder below the registry's "ProgramDirectory" of the server program when a controls.ini
  // exists there; else the data folder the registry's "DataPath" names when it holds a
  // controls.ini this user can write (a machine-wide store); else the user's own folder
  // ($XDG_DATA_HOME/tarnwell). Never the build tree or the shipped data folder.
  static std::string GetStoreFolder();
  std::string GetStorePath() const;
  // GetStorePath, with the folder made when it is missing (the user's folder on first use).
  std::string GetWritableStorePath() const;
  // The partner's section: "<receiver-qual>_<receiver-id>".
  static std::string GetSectionName(const CEDIParseObject* object);
  // True when the last operation that writes could not store its change.
  bool LastWriteFailed() const { return m_writeFailed; }
  // Why the last failed operation failed, in words ("its lock ... cannot be taken", "line 4
  // cannot be read"); empty after a success.
  const std::string& GetProblem() const { return m_problem; }

  // Holds the store for a run of drawings (one reply's numbers): the first operation locks and
  // reads the file, the later ones change the copy in memory, and Release writes it once and
  // unlocks (a reply of many groups otherwise replaces the file, with its flushes, for every
  // number). Other processes wait for the lock meanwhile, so no number is handed out twice.
  // Release answers false (and LastWriteFailed holds) when the numbers could not be stored.
  // A store destroyed while held is released.
  void Hold();
  bool Release();
  bool IsHeld() const { return m_held != nullptr; }

 private:
  struct Held;
  // The read-change-write of the store file: one locked replacement, or the held copy.
  // `change` answers whether it changed the contents (nothing is written otherwise).
  bool Update(const std::function<bool(tarn::CIniFile&)>& change);
  // Update for a change of a partner's section, made only when the section (and its numbers)
  // can be read; its outcome noted (NoteOutcome). True when made and stored.
  bool UpdateSection(const std::string& section, const std::function<void(tarn::CIniFile&)>& change);
  static std::string SectionProblem(const std::string& section, const std::string& problem);

  std::string m_number;  // the last number handed out
  std::string m_date;
  std::string m_time;
  // Notes the outcome of an operation on the file at `path`: its problem when it failed.
  void NoteOutcome(bool stored, const std::string& path, std::string problem = {});

  bool m_writeFailed = false;
  std::string m_problem;
  std::unique_ptr<Held> m_held;
};
