// libFuzzer entry for the batch path: any bytes are parsed as a file, bound to the build's test
// dictionaries, validated into the acknowledgement builder of each interchange (the reply
// written and read back, as /FA does), and exported as XML. Nothing may crash, hang, leak or trip
// a sanitizer. Control numbers come from memory, so no run touches a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_validate_fa.h"
#include "engine/edi_database.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_stream.h"
#include "tarnix_build_dirs.h"

namespace {

// Counts up from 1 for every kind of number; nothing is stored.
class MemoryControls : public CEDIDatabase {
 public:
  const char* GetNextEnvelopeControl(CEDIParseObject*) override { return Next(m_envelope, 9); }
  const char* GetNextGroupControl(CEDIParseObject*, CEDIGrp*) override { return Next(m_group, 0); }
  const char* GetNextTransactionControl(CEDIParseObject*, CEDITxn*) override {
    return Next(m_transaction, 5);
  }
  void SetEnvelopeControl(CEDIParseObject*, const char*) override {}
  void SetGroupControl(CEDIParseObject*, CEDIGrp*, const char*) override {}
  void SetTransactionControl(CEDIParseObject*, CEDITxn*, const char*) override {}
  void RollBack(CEDIParseObject*) override {}
  void Close() override {}

 private:
  const char* Next(long& counter, std::size_t width) {
    m_text = std::to_string(++counter);
    if (m_text.size() < width) m_text.insert(0, width - m_text.size(), '0');
    return m_text.c_str();
  }
  long m_envelope = 0, m_group = 0, m_transaction = 0;
  std::string m_text;
};

// One manager for the whole run, on the build's test dictionaries (kept to the end of the process).
CEDIDictionaryManager* StartDictionaries() {
  static CEDIDictionaryManager* manager = [] {
    auto* m = new CEDIDictionaryManager;
    m->SetDataPath(TARNIX_BUILD_DICTIONARY_DIR);
    return m;
  }();
  return manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CEDIDictionaryManager* manager = StartDictionaries();
  CFileStream in;
  in.OpenMemory(std::string_view(reinterpret_cast<const char*>(data), size));
  CEDIFile file;
  file.Parse(in, -1);
  LoadFileDictionaries(manager, file, 1);
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    MemoryControls controls;
    CEDIValidateFA builder(manager);
    builder.SetDatabase(&controls);
    ValidateInterchange(*env, builder);
    if (CEDIFile* reply = builder.GetReplyFile()) {
      std::string bytes;
      reply->WriteReadingBackTheSame(bytes);
    }
  }
  std::string xml;
  CFileStream out;
  out.OpenMemoryOutput(xml);
  file.WriteXml(out, nullptr, nullptr);
  out.Close();
  return 0;
}
