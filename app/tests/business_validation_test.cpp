// The business-validation client without a window: the request a transaction makes (against a
// golden request), the reading of responses and fault details, the exchange with a local HTTPS
// stand-in for the service (codes 0, -1 and 2, statuses 204 and 401, an untrusted
// certificate), the command's flow with its dialogs replaced by hooks, the stored login, and
// the results' lines of the Errors pane.
#include "common/tests/closed_port.h"
#include "document/business_validation.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/doc_test_util.h"
#include "app/tests/registry_sandbox.h"
#include "app/tests/validation_fake.h"
#include "app/validation_report.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "common/scoped_override.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "document/settings.h"
#include "document/veltra_doc.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_standard_info.h"
#include "engine/edi_txn.h"
#include "net/validation_texts.h"
#include "net/xml_query.h"
#include "tarnix_test_dir.h"

namespace tarn {
namespace {

using testing::ReadFileBytes;

std::string Fixture(const char* name) { return std::string(TARNIX_TEST_DIR) + "/data/" + name; }

// The text of the first node the path selects in an XML text (namespaces stripped).
std::string XmlText(const std::string& xml, const char* path) {
  CXMLQuery q;
  q.xml = xml;
  q.strip_namespaces = true;
  q.SetQuery("%s", path);
  return q.RunQuery() == 0 ? q.GetNodeFullText(0) : "<none>";
}

constexpr const char* kOkContent = test::kFakeValidationContent;

std::string Soap(const std::string& document) {
  return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2001/12/soap-envelope\"><s:Body>"
         "<q:document xmlns:q=\"urn:x\">" + document + "</q:document></s:Body></s:Envelope>";
}

// ---- the request -----------------------------------------------------------------------------

TEST(ValidationRequest, NamesOfLevelsAndStandards) {
  const struct { int level; const char* name; } levels[] = {
      {0, "Business"}, {1, "Dictionary"}, {2, "Dictionary_Business"}, {5, "Dictionary_Business"},
      {-1, "Dictionary_Business"}};
  for (const auto& c : levels) EXPECT_STREQ(ValidationLevelName(c.level), c.name) << c.level;
  const struct { int standard; const char* name; } standards[] = {
      {1, "X12"}, {2, "EDIFACT"}, {3, "HL7"}, {4, "TRADACOMS"}, {5, "TRADACOMS"}, {6, "TRADACOMS"}};
  for (const auto& c : standards) EXPECT_STREQ(ValidationStandardName(c.standard), c.name) << c.standard;
}

TEST(ValidationRequest, ValuesAreEscapedAndTheContentComesBackWhole) {
  ValidationRequestFields f;
  f.content = "ST*850*1~REF*DP*a]]>b~<x>&amp;~";
  f.reference = "850:Order Ctrl=<1>&2";
  f.file = "/data/a&b <c>.edi";
  f.senderId = "TARN&<CO";
  f.receiverGroup = "R]]>G";
  const std::string request = BuildValidationRequest(f);
  // Read back by an XML parser, every value is the one given (the parser reads the CR LF that
  // opens the content as a line feed).
  EXPECT_EQ(XmlText(request, "/Envelope/Body/document/data/content"), "\n" + f.content);
  EXPECT_EQ(XmlText(request, "/Envelope/Body/document/data/reference"), f.reference);
  EXPECT_EQ(XmlText(request, "/Envelope/Body/document/data/file"), f.file);
  EXPECT_EQ(XmlText(request, "/Envelope/Body/document/sender/identifier"), f.senderId);
  EXPECT_EQ(XmlText(request, "/Envelope/Body/document/receiver/funcGroup"), f.receiverGroup);
  EXPECT_EQ(XmlText(request, "/Envelope/Body/document/data/level"), "Dictionary_Business");
  // A value cannot add elements of its own.
  f.senderId = "</identifier><evil>1</evil><identifier>";
  EXPECT_EQ(XmlText(BuildValidationRequest(f), "/Envelope/Body/document/sender/evil"), "<none>");
}

class ValidationDoc : public RegistrySandbox {
 protected:
  void SetUp() override {
    RegistrySandbox::SetUp();
    manager_ = dictmgr_test::StartManagerOn(TARNIX_BUILD_DICTIONARY_DIR);
    doc_ = std::make_unique<CVeltraDoc>(manager_.get());
    doc_->SetReporter([](const DocPrompt& p) { return p.preset; });
    ASSERT_TRUE(doc_->OnOpenDocument(Fixture("validate.x12.edi")));
    AppValidationResults().Clear();
  }
  void TearDown() override {
    AppValidationResults().Clear();
    doc_.reset();
    manager_.reset();
    ResetStandardVersionLists();
    RegistrySandbox::TearDown();
  }
  CEDITxn* Txn(int n) const {
    CEDITxn* txn = doc_->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
    while (txn && n-- > 1) txn = txn->GetNext();
    return txn;
  }
  std::unique_ptr<CEDIDictionaryManager> manager_;
  ScopedOverride quiet_{GetQuietFlag, SetQuietFlag, 0};
  std::unique_ptr<CVeltraDoc> doc_;
};

TEST_F(ValidationDoc, RequestEqualsTheGoldenRequest) {
  ASSERT_NE(Txn(2), nullptr);
  const std::string request =
      BuildValidationRequest(MakeValidationRequestFields(manager_.get(), *Txn(2), "/home/ana/in/po&<1>.edi", 1));
  const std::string golden = Fixture("validation-request.golden");
  if (std::getenv("TARNIX_UPDATE_GOLDEN")) testing::WriteFileBytes(golden, request);
  EXPECT_EQ(request, ReadFileBytes(golden));
}

TEST_F(ValidationDoc, TheWrappedTransactionIsAloneInItsInterchangeAndGroup) {
  const std::string text = WrapTransactionText(*Txn(1));
  EXPECT_NE(text.find("ST*850*0001~"), std::string::npos) << text;
  EXPECT_EQ(text.find("ST*850*0002"), std::string::npos) << text;
  EXPECT_NE(text.find("GE*1*101~"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("ISA*", 0), 0u) << text;
  EXPECT_NE(text.find("IEA*1*000000101~"), std::string::npos) << text;
  // The document itself is unchanged.
  EXPECT_NE(doc_->WriteModel().find("ST*850*0002~"), std::string::npos);
}

// ---- the response ----------------------------------------------------------------------------

TEST(ValidationResponseRead, CodesPartnerAndContent) {
  const std::string cdata = std::string("<![CDATA[") + kOkContent + "]]>";
  const struct {
    std::string text;
    int result, code;
    std::string partner, content;
  } cases[] = {
      {Soap("<q:code>0</q:code><q:data><q:partner>ACME</q:partner><q:type>Inline</q:type><q:content>" + cdata +
            "</q:content></q:data>"),
       kValidationOk, 0, "ACME", kOkContent},
      // No type reads as Inline; another type leaves the content empty.
      {Soap("<q:code>0</q:code><q:data><q:content>x</q:content></q:data>"), kValidationOk, 0, "", "x"},
      {Soap("<q:code>0</q:code><q:data><q:type>Url</q:type><q:content>x</q:content></q:data>"), kValidationOk, 0, "",
       ""},
      {Soap("<q:code>2</q:code><q:data><q:partner>P</q:partner><q:content>x</q:content></q:data>"), kValidationOk, 2,
       "", ""},
      {Soap("<q:code>7</q:code>"), kValidationOk, 7, "", ""},
      {Soap("<q:data/>"), kValidationFail, 99, "keep", "keep"},
      {"not xml at all", kValidationFail, 99, "keep", "keep"},
  };
  for (const auto& c : cases) {
    ValidationResponse r{99, "keep", "keep", ""};
    EXPECT_EQ(ParseValidationResponse(c.text, r), c.result) << c.text;
    EXPECT_EQ(r.code, c.code) << c.text;
    EXPECT_EQ(r.partner, c.partner) << c.text;
    EXPECT_EQ(r.content, c.content) << c.text;
  }
  // A fault keeps the whole response for its details.
  const std::string fault = Soap("<q:code>-1</q:code>");
  ValidationResponse r;
  ASSERT_EQ(ParseValidationResponse(fault, r), kValidationOk);
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.content, fault);
}

TEST(ValidationResponseRead, ExternalEntitiesAreNotRead) {
  const std::string text =
      "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<Envelope><Body><document><code>0</code><data><content>&x;</content></data></document></Body></Envelope>";
  ValidationResponse r;
  ParseValidationResponse(text, r);
  EXPECT_EQ(r.content.find("root"), std::string::npos) << r.content;
}

TEST(ValidationResponseRead, FaultListAndDialogTexts) {
  const std::string fault = Soap(
      "<q:code>-1</q:code><q:fault><q:detail><q:error>ISA06 is not a known sender</q:error>"
      "<q:error>No agreement for 850</q:error></q:detail></q:fault>");
  EXPECT_EQ(ValidationFaultList(fault), "- ISA06 is not a known sender\r\n- No agreement for 850\r\n");
  EXPECT_EQ(ValidationFaultList(Soap("<q:code>-1</q:code>")), "No Validation Errors found.");
  EXPECT_EQ(ValidationFaultList("<<not xml"), "No Validation Errors found.");
  std::string headline, text;
  ValidationResponseTexts(-1, fault, headline, text);
  EXPECT_EQ(headline, "An error occurred when processing the Business Logic Validation request.");
  EXPECT_EQ(text, ValidationFaultList(fault));
  ValidationResponseTexts(2, fault, headline, text);
  EXPECT_EQ(headline, "No Business Logic Validation is available for this document at this time.");
  EXPECT_EQ(text, "None");
  ValidationResponseTexts(0, fault, headline, text);
  EXPECT_EQ(headline + text, "");
  EXPECT_NE(std::string(ValidationAgreementText(true)).find("securely via HTTP over\r\nSSL"), std::string::npos);
  EXPECT_NE(std::string(ValidationAgreementText(false)).find("transferred via HTTP, and no data"), std::string::npos);
}

// ---- the exchange ----------------------------------------------------------------------------

class ValidationExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fake_.Problem().empty()) GTEST_FAIL() << fake_.Problem();
    endpoint_.server = "127.0.0.1";
    endpoint_.port = fake_.Port();
    endpoint_.caFile = fake_.CaFile();
  }
  int Post(const std::string& path, ValidationResponse& r) {
    endpoint_.path = path;
    return PostValidationRequest(endpoint_, kRequest, "ana", "s3cr:et", r,
                                 [this](const std::string& s) { status_.push_back(s); });
  }
  static constexpr char kRequest[] = "<request>ST*850*1~</request>";
  test::ScratchDir dir_{"validation-fake"};
  test::ValidationFake fake_{dir_.Path() + "/service"};
  ValidationEndpoint endpoint_;
  std::vector<std::string> status_;
};

TEST_F(ValidationExchange, ResultsOfCodesAndStatuses) {
  const struct {
    const char* path;
    int result, code;
    std::string partner;
    bool content;  // the content is the inline result (code 0) or the whole response (code -1)
  } cases[] = {
      {"ok", kValidationOk, 0, "ACME Stores", true},
      {"fault", kValidationOk, -1, "", true},
      {"norules", kValidationOk, 2, "", false},
      {"nocode", kValidationBadReply, 99, "", false},
      {"badxml", kValidationBadReply, 99, "", false},
      {"huge", kValidationBadReply, 99, "", false},
      {"empty", kValidationNotProcessed, 99, "", false},
      {"s204", kValidationNotProcessed, 99, "", false},
      {"s401", kValidationAccessDenied, 99, "", false},
      {"s500", kValidationServerError, 99, "", false},
      {"missing", kValidationServerError, 99, "", false},  // 404
  };
  int n = 0;
  for (const auto& c : cases) {
    ValidationResponse r{99, "", "", ""};
    EXPECT_EQ(Post(c.path, r), c.result) << c.path;
    ++n;
    EXPECT_EQ(r.code, c.code) << c.path;
    EXPECT_EQ(r.partner, c.partner) << c.path;
    EXPECT_EQ(!r.content.empty(), c.content) << c.path;
    // Every request arrives as sent, with the login as HTTP credentials.
    EXPECT_EQ(fake_.Body(n), kRequest) << c.path;
    EXPECT_EQ(fake_.Auth(n), "Basic YW5hOnMzY3I6ZXQ=") << c.path;  // ana:s3cr:et
  }
  ValidationResponse r;
  ASSERT_EQ(Post("ok", r), kValidationOk);
  EXPECT_EQ(r.content, kOkContent);
  ASSERT_EQ(Post("fault", r), kValidationOk);
  EXPECT_EQ(ValidationFaultList(r.content), "- ISA06 is not a known sender\r\n- No agreement for 850\r\n");
  EXPECT_EQ(status_.back(), "Ready");
}

TEST_F(ValidationExchange, UntrustedCertificateSendsNothing) {
  endpoint_.caFile.clear();  // the system's authorities do not know the stand-in
  ValidationResponse r;
  EXPECT_EQ(Post("ok", r), kValidationFail);
  EXPECT_EQ(status_, std::vector<std::string>{"Failed to establish a connection to Corvane."});
  EXPECT_FALSE(fake_.Received(1));
}

TEST_F(ValidationExchange, NoServerNoExchange) {
  endpoint_.server.clear();
  ValidationResponse r;
  EXPECT_EQ(Post("ok", r), kValidationFail);
  EXPECT_FALSE(fake_.Received(1));
}

// A server that takes the connection and the request and never answers.
class ValidationSilentServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(silent_.Port(), 0) << "the silent stand-in did not start";
    endpoint_.server = "127.0.0.1";
    endpoint_.port = silent_.Port();
    endpoint_.ssl = false;
  }
  int Post(const std::atomic<bool>* cancel = nullptr) {
    ValidationResponse r;
    return PostValidationRequest(endpoint_, "<request/>", "ana", "pw", r,
                                 [this](const std::string& s) { status_.push_back(s); }, cancel);
  }
  test::PythonServer silent_{test::SilentServerArgs()};
  ValidationEndpoint endpoint_;
  std::vector<std::string> status_;
};

TEST_F(ValidationSilentServer, NoAnswerIsToldApartFromNoConnection) {
  endpoint_.timeoutSeconds = 2;
  EXPECT_EQ(Post(), kValidationNoAnswer);
  EXPECT_EQ(status_, std::vector<std::string>{"Ready"});
  const std::string message = ValidationNoAnswerMessage(endpoint_);
  EXPECT_EQ(message, "The Corvane Server 127.0.0.1:" + std::to_string(endpoint_.port) +
                         " accepted the connection but did not answer within 2 seconds. Please try again later.");
  // Nothing listening is no connection at all.
  status_.clear();
  const test::ClosedPort closed;
  endpoint_.port = closed.Port();
  EXPECT_EQ(Post(), kValidationFail);
  EXPECT_EQ(status_, std::vector<std::string>{"Failed to establish a connection to Corvane."});
}

TEST_F(ValidationSilentServer, CancelEndsTheWaitLongBeforeTheTimeLimit) {
  ASSERT_EQ(endpoint_.timeoutSeconds, 120);
  std::atomic<bool> cancel{false};
  std::thread stopper([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  const int result = Post(&cancel);
  const auto took = std::chrono::steady_clock::now() - start;
  stopper.join();
  EXPECT_EQ(result, kValidationCancelled);
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_TRUE(status_.empty());
}

// ---- the command -----------------------------------------------------------------------------

class ValidationCommand : public ValidationDoc {
 protected:
  void SetUp() override {
    ValidationDoc::SetUp();
    if (!fake_.Problem().empty()) GTEST_FAIL() << fake_.Problem();
    endpoint_.server = "127.0.0.1";
    endpoint_.port = fake_.Port();
    endpoint_.caFile = fake_.CaFile();
    endpoint_.path = "ok";
    hooks_.acceptAgreement = [this] {
      shown_.push_back("agreement");
      return accept_;
    };
    hooks_.askLogin = [this] {
      shown_.push_back("login");
      if (login_) ValidationSettings::StoreLogin("ana", "pw");
      return login_;
    };
    hooks_.message = [this](const std::string& text) { shown_.push_back("message: " + text); };
    hooks_.showResponse = [this](int code, const std::string&) { shown_.push_back("response " + std::to_string(code)); };
  }
  ValidationRun Run(int txn = 1) {
    shown_.clear();
    return RunBusinessValidation(manager_.get(), *Txn(txn), doc_->GetPathName(), endpoint_, AppValidationResults(), hooks_);
  }
  test::ScratchDir dir_{"validation-cmd"};
  test::ValidationFake fake_{dir_.Path() + "/service"};
  ValidationEndpoint endpoint_;
  ValidationCommandHooks hooks_;
  std::vector<std::string> shown_;
  bool accept_ = true;
  bool login_ = true;
};

TEST_F(ValidationCommand, FirstUseAsksAgreementThenLoginAndCancelSendsNothing) {
  accept_ = false;
  EXPECT_EQ(Run(), ValidationRun::Declined);
  EXPECT_EQ(shown_, std::vector<std::string>{"agreement"});
  EXPECT_FALSE(ValidationSettings::EulaAccepted());
  accept_ = true;
  login_ = false;
  EXPECT_EQ(Run(), ValidationRun::Cancelled);
  EXPECT_EQ(shown_, (std::vector<std::string>{"agreement", "login"}));
  EXPECT_TRUE(ValidationSettings::EulaAccepted());
  EXPECT_FALSE(fake_.Received(1));
  EXPECT_EQ(AppValidationResults().Size(), 0u);
  login_ = true;
  EXPECT_EQ(Run(), ValidationRun::Stored);
  EXPECT_EQ(shown_, std::vector<std::string>{"login"});  // accepted once: not asked again
  EXPECT_EQ(fake_.Auth(1), "Basic YW5hOnB3");            // ana:pw, from the stored login
  // With a stored user name neither dialog shows.
  EXPECT_EQ(Run(), ValidationRun::Stored);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(ValidationCommand, ResultsAreStoredByLabelAndReplaced) {
  ValidationSettings::SetEulaAccepted();
  ValidationSettings::StoreLogin("ana", "pw");
  ASSERT_EQ(Run(1), ValidationRun::Stored);
  const Valdation* first = AppValidationResults().Find("850 Ctrl=0001");
  ASSERT_NE(first, nullptr) << AppValidationResults().Items().front().label;
  EXPECT_EQ(first->code, 0);
  EXPECT_EQ(first->partner, "ACME Stores");
  EXPECT_EQ(first->content, kOkContent);
  endpoint_.path = "norules";
  EXPECT_EQ(Run(1), ValidationRun::Stored);
  EXPECT_EQ(shown_, std::vector<std::string>{"response 2"});
  endpoint_.path = "fault";
  EXPECT_EQ(Run(2), ValidationRun::Stored);
  EXPECT_EQ(shown_, std::vector<std::string>{"response -1"});
  ASSERT_EQ(AppValidationResults().Size(), 2u);
  EXPECT_EQ(AppValidationResults().Find("850 Ctrl=0001")->code, 2);  // the later response
  EXPECT_EQ(AppValidationResults().Find("850 Ctrl=0002")->code, -1);
  // The requests carried the transactions' own text.
  EXPECT_NE(fake_.Body(3).find("ST*850*0002~"), std::string::npos);
  EXPECT_EQ(fake_.Body(3).find("ST*850*0001~"), std::string::npos);
}

// A document opened by the name typed in its folder ("po.edi"): the request names the file by
// its full path, which the service can tell apart from any other "po.edi".
TEST_F(ValidationCommand, RequestNamesTheFileByItsFullPath) {
  ValidationSettings::SetEulaAccepted();
  ValidationSettings::StoreLogin("ana", "pw");
  const std::string folder = dir_.Path() + "/orders";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(Fixture("validate.x12.edi"), folder + "/po.edi");
  // The program runs in that folder while the file is open and validated.
  struct InFolder {
    std::filesystem::path before = std::filesystem::current_path();
    explicit InFolder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~InFolder() { std::filesystem::current_path(before); }
  };
  {
    InFolder in(folder);
    doc_ = std::make_unique<CVeltraDoc>(manager_.get());
    doc_->SetReporter([](const DocPrompt& p) { return p.preset; });
    ASSERT_TRUE(doc_->OnOpenDocument("po.edi"));
    ASSERT_EQ(Run(1), ValidationRun::Stored);
  }
  EXPECT_EQ(XmlText(fake_.Body(1), "/Envelope/Body/document/data/file"), folder + "/po.edi");
  // Without a path (a new document) the element stays empty.
  EXPECT_EQ(MakeValidationRequestFields(manager_.get(), *Txn(1), "", 1).file, "");
  EXPECT_EQ(MakeValidationRequestFields(manager_.get(), *Txn(1), "/data/./in/../po.edi", 1).file, "/data/po.edi");
}

TEST_F(ValidationCommand, FailuresShowTheirMessageAndStoreNothing) {
  ValidationSettings::SetEulaAccepted();
  ValidationSettings::StoreLogin("ana", "pw");
  // Each failure names its own cause: the login only for a refused login, the internet only
  // when no connection was had.
  const struct { const char* path; std::string message; } cases[] = {
      {"s401", validation_text::kAccessDenied},
      {"s204", validation_text::kRequestError},
      {"empty", validation_text::kRequestError},
      {"s500",
       "The Corvane Server answered HTTP 500: it could not process the request. Please try again later."},
      {"nocode", "The Corvane Server's answer could not be read: it is not a validation reply."},
      {"badxml", "The Corvane Server's answer could not be read: it is not a validation reply."},
      {"huge", "The Corvane Server's answer could not be read: it is larger than 4194304 bytes."},
  };
  for (const auto& c : cases) {
    endpoint_.path = c.path;
    EXPECT_EQ(Run(), ValidationRun::Failed) << c.path;
    EXPECT_EQ(shown_, std::vector<std::string>{"message: " + c.message}) << c.path;
  }
  // A service where nothing listens: the box says so, with the cause on a line of its own.
  {
    const test::ClosedPort closed;
    endpoint_.port = closed.Port();
    EXPECT_EQ(Run(), ValidationRun::Failed);
    EXPECT_EQ(shown_, std::vector<std::string>{std::string("message: ") + validation_text::kNoConnection +
                                               "\nThe server '" + endpoint_.server + "' refused the connection on port " +
                                               std::to_string(closed.Port()) + ": no service is listening there."});
  }
  endpoint_.server.clear();
  EXPECT_EQ(Run(), ValidationRun::NotConfigured);
  EXPECT_EQ(shown_, std::vector<std::string>{std::string("message: ") + validation_text::kNotConfigured});
  EXPECT_EQ(AppValidationResults().Size(), 0u);
}

// The exchange runs through the hook that takes it off the window thread; the answer is
// applied on the calling thread: a silent server gets its own message, a cancelled wait none.
TEST_F(ValidationCommand, ASilentServerIsWaitedForOffTheThreadAndCanBeCancelled) {
  ValidationSettings::SetEulaAccepted();
  ValidationSettings::StoreLogin("ana", "pw");
  test::PythonServer silent(test::SilentServerArgs());
  ASSERT_GT(silent.Port(), 0);
  endpoint_.port = silent.Port();
  endpoint_.ssl = false;
  endpoint_.timeoutSeconds = 2;
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> workers;
  bool cancelWhileWaiting = false;
  std::vector<std::string> statusSeenOn;
  hooks_.status = [&](const std::string&) {
    statusSeenOn.push_back(std::this_thread::get_id() == caller ? "caller" : "worker");
  };
  hooks_.runExchange = [&](const CBackgroundJob::Work& work) {
    CBackgroundJob job([&](const JobProgress& progress, const std::atomic<bool>& cancel) {
      workers.push_back(std::this_thread::get_id());
      work(progress, cancel);
    });
    if (cancelWhileWaiting) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      job.Cancel();
    }
    job.Wait();
    return !job.IsCancelled();
  };
  EXPECT_EQ(Run(), ValidationRun::Failed);
  EXPECT_EQ(shown_, std::vector<std::string>{"message: " + ValidationNoAnswerMessage(endpoint_)});
  ASSERT_EQ(workers.size(), 1u);
  EXPECT_NE(workers[0], caller);
  EXPECT_EQ(statusSeenOn, std::vector<std::string>{"caller"});

  endpoint_.timeoutSeconds = 120;
  cancelWhileWaiting = true;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(), ValidationRun::Stopped);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(AppValidationResults().Size(), 0u);
}

// ---- the stored login ------------------------------------------------------------------------

class ValidationLogin : public RegistrySandbox {};

TEST_F(ValidationLogin, IsStoredScrambledInAPrivateFile) {
  ValidationSettings::StoreLogin("ana", "Pa55word!");
  EXPECT_EQ(ValidationSettings::User(), "ana");
  EXPECT_EQ(ValidationSettings::Password(), "Pa55word!");
  const std::string stored = GetProfileString("Validation", "Pass", "");
  EXPECT_EQ(stored.rfind("::S1:", 0), 0u) << stored;
  bool found = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ + "/reg")) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = ReadFileBytes(entry.path());
    EXPECT_EQ(bytes.find("Pa55word!"), std::string::npos) << entry.path();
    if (bytes.find(stored) == std::string::npos) continue;
    found = true;
    struct stat st {};
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << entry.path();
  }
  EXPECT_TRUE(found);
  // A stored value without the marker is a plain password.
  WriteProfileString("Validation", "Pass", "plain");
  EXPECT_EQ(ValidationSettings::Password(), "plain");
  EXPECT_EQ(ValidationSettings::Level(), 2);
}

// ---- the Errors pane's lines -----------------------------------------------------------------

struct Recorder : IErrorReportSink {
  void AddLine(const ErrorLine& l) override {
    out += std::to_string(l.parentDepth) + " " + l.text + " [" + std::to_string(l.image) + "]";
    if (l.linked) out += " -> #" + std::to_string(l.row);
    if (l.validation) out += " {" + l.objectLabel + "}";
    out += "\n";
  }
  std::string out;
};

TEST(ValidationReportLines, EachCodeGivesItsLines) {
  const struct {
    Valdation result;
    std::string lines;
  } cases[] = {
      {{"850 Ctrl=1", 0, "ACME", kOkContent},
       "0 Business Logic Validation (850 Ctrl=1) Partner: ACME [2] {850 Ctrl=1}\n"
       "1 PO1 unit price is above the agreed price [7] -> #2 {850 Ctrl=1}\n"
       "1 Ship-to <N1> is missing [7] -> #0 {850 Ctrl=1}\n"},
      {{"850 Ctrl=1", 2, "", kOkContent},
       "0 Business Logic Validation (850 Ctrl=1) [2] {850 Ctrl=1}\n"
       "1 No Business Logic Validation is available for this document at this time [8] {850 Ctrl=1}\n"},
      {{"850 Ctrl=1", 0, "", "<ValidateEDIResult/>"},
       "0 Business Logic Validation (850 Ctrl=1) [2] {850 Ctrl=1}\n"
       "1 No Validation Errors found [8] {850 Ctrl=1}\n"},
      {{"850 Ctrl=1", 0, "", "not xml"},
       "0 Business Logic Validation (850 Ctrl=1) [2] {850 Ctrl=1}\n"
       "1 No Validation Errors found [8] {850 Ctrl=1}\n"},
      {{"850 Ctrl=1", -1, "", kOkContent}, ""},
  };
  for (const auto& c : cases) {
    Recorder sink;
    CValidationReport report(sink);
    report.AddValidationResult(c.result);
    EXPECT_EQ(sink.out, c.lines) << c.result.code;
  }
}

TEST_F(ValidationDoc, ReportListsTheFilesResultsInFileOrder) {
  CValdationArray results;
  results.Store({"850 Ctrl=0002", 2, "", ""});
  results.Store({"850 Ctrl=0001", 0, "P&Q", "<ValidateEDIResult/>"});
  results.Store({"997 Ctrl=9", 0, "", ""});  // not in this file
  Recorder sink;
  CValidationReport report(sink);
  const std::string html = report.BuildValidationReport(manager_.get(), doc_->GetFile(), results);
  EXPECT_EQ(sink.out,
            "0 Business Logic Validation (850 Ctrl=0001) Partner: P&Q [2] {850 Ctrl=0001}\n"
            "1 No Validation Errors found [8] {850 Ctrl=0001}\n"
            "0 Business Logic Validation (850 Ctrl=0002) [2] {850 Ctrl=0002}\n"
            "1 No Validation Errors found [8] {850 Ctrl=0002}\n");
  EXPECT_EQ(html,
            "<table border=0 width=100%%>"
            "<tr><td colspan=4>Business Logic Validation (850 Ctrl=0001) Partner: P&amp;Q</td></tr>"
            "<tr><td colspan=4>&nbsp;&nbsp;&nbsp;&bull;&nbsp;No Validation Errors found</td></tr>"
            "<tr><td colspan=4>Business Logic Validation (850 Ctrl=0002)</td></tr>"
            "<tr><td colspan=4>&nbsp;&nbsp;&nbsp;&bull;&nbsp;No Validation Errors found</td></tr>"
            "</table>");
  // From a transaction the whole file is listed; no results, or an object outside a file,
  // list nothing.
  Recorder again;
  CValidationReport fromTxn(again);
  fromTxn.BuildValidationReport(manager_.get(), Txn(2), results);
  EXPECT_EQ(again.out, sink.out);
  Recorder none;
  CValidationReport empty(none);
  CEDITxn lone("850", nullptr, nullptr);
  EXPECT_EQ(empty.BuildValidationReport(manager_.get(), &lone, results), "");
  EXPECT_EQ(empty.BuildValidationReport(manager_.get(), doc_->GetFile(), CValdationArray()), "");
  EXPECT_EQ(none.out, "");
}

TEST(ValidationResults, AddResultKeepsOnePerLabelAndPartner) {
  CValdationArray a;
  EXPECT_TRUE(a.AddResult({"T", 0, "P", "x"}));
  EXPECT_FALSE(a.AddResult({"T", 2, "P", "y"}));
  EXPECT_TRUE(a.AddResult({"T", 0, "Q", "z"}));
  EXPECT_EQ(a.Size(), 2u);
  EXPECT_EQ(a.Find("T")->partner, "P");
  EXPECT_EQ(a.Find("t"), nullptr);
}

}  // namespace
}  // namespace tarn
