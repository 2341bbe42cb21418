/*
 * Chooses the logo and colour for the head of a page, trying the settings cache first, then the
 * partner database, then the lookup service. LookupPartnerDisplay runs the steps in that order and
 * moves on only while the logo is still empty, so an empty logo is the signal for "nothing found
 * yet". Service replies go through ParsePartnerInfoReply, which fills both the cache and the
 * caller's logo and colour. The database, transport and status handler are process-wide hooks
 * behind one mutex; they are copied out under the lock and used after it is released.
 */
#include "render/partner_display.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

#include "common/http_post.h"
#include "common/ini_file.h"
#include "common/quiet.h"
#include "common/settings_table.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "render/render_texts.h"
#include "render/script_renderer.h"

namespace tarn {
namespace {

constexpr char kServicePath[] = "PartnerInfoLookup";
constexpr char kSoapNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr char kReliabilityNamespace[] = "http://docs.oasis-open.org/wsrm/2004/06/ws-reliability-1.1.xsd";
constexpr long kServiceTimeoutSeconds = 20;

// The database is a plain pointer and is not owned, so whoever installs it must keep it alive
// while lookups can run.
struct Hooks {
  std::mutex lock;
  IPartnerDisplayDatabase* database = nullptr;
  PartnerInfoTransport transport;
  PartnerStatusHandler status;
};
Hooks& TheHooks() {
  // A local static is built on first use, and C++ makes that construction thread-safe, so a hook
  // can be set at any point of start-up.
  static Hooks hooks;
  return hooks;
}

void ShowStatus(const std::string& text, bool quiet) {
  if (IsQuiet(quiet)) return;
  // The handler is called on a copy, outside the lock: std::mutex is not recursive, so a handler
  // that set a hook itself would otherwise deadlock.
  PartnerStatusHandler handler;
  {
    std::lock_guard<std::mutex> lock(TheHooks().lock);
    handler = TheHooks().status;
  }
  if (handler) handler(text);
}

std::string TimeText(const char* format, const std::tm& local) {
  char buf[64];
  // The formatted text has to fit in 63 characters plus the terminator; the longest format used
  // here gives 17.
  std::strftime(buf, sizeof buf, format, &local);
  return buf;
}

// The cache value of a party: "<qual>_<id>_<group>_<standard>_<what>".
std::string CacheName(const PartnerParty& p, const char* what) {
  // Qualifier "ZZ", id "ACME", group "G1", standard 1 and "logo" give "ZZ_ACME_G1_1_logo". An
  // empty group leaves two underscores in a row. Changing this layout orphans the entries users
  // already have.
  return p.qualifier + "_" + p.id + "_" + p.group + "_" + std::to_string(p.standard) + "_" + what;
}
std::string CacheRead(const PartnerParty& p, const char* what) {
  return ReadEntryText(setting::kPartnerCache, CacheName(p, what));
}
void CacheWrite(const PartnerParty& p, const char* what, const std::string& value) {
  WriteEntryText(setting::kPartnerCache, CacheName(p, what), value);
}

// The cached display: the sender's logo, else the receiver's when it was looked up today.
void ReadCache(const PartnerParty& sender, const PartnerParty& receiver, const std::string& today,
               std::string& logo, std::string& color) {
  // The sender's date is not tested here. The caller either has checked it already or, after a
  // failed request, wants the old logo as a fallback.
  logo = CacheRead(sender, "logo");
  if (!logo.empty()) {
    color = CacheRead(sender, "color");
  } else if (CacheRead(receiver, "date") == today) {
    logo = CacheRead(receiver, "logo");
    if (!logo.empty()) color = CacheRead(receiver, "color");
  }
}

// A decimal colour value as "#RRGGBB".
std::string ColorText(const std::string& decimal) {
  // Text with no leading number, including an empty cache entry, converts to 0, so a colour always
  // comes out.
  return "#" + FormatColorHex(static_cast<ColorValue>(std::strtoul(decimal.c_str(), nullptr, 10)));
}

const char* StandardName(int standard) {
  switch (standard) {
    case EDIStandard::X12: return "x12";
    case EDIStandard::EDIFACT: return "edifact";
    case EDIStandard::TRADACOMS: return "tradacoms";
    // Any other standard yields an empty Standard element in the request, not an error.
    default: return "";
  }
}

bool PostRequest(const std::string& url, const std::string& body, long& status, std::string& reply) {
  HttpReply answer;
  // True means only that an answer arrived. An HTTP error status still counts as true here, and
  // RequestDisplay tests for 200.
  if (!HttpPost(url, "text/xml", body, "Corvane Tarnwell", kServiceTimeoutSeconds, answer)) return false;
  status = answer.status;
  reply = std::move(answer.body);
  return true;
}

// The text of the first node a path selects; empty when none.
std::string NodeText(xmlXPathContext* context, const char* path) {
  std::string text;
  xmlXPathObject* result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context);
  if (result && result->nodesetval && result->nodesetval->nodeNr > 0) {
    // Takes the first text child of the first match, copied into a string because the document is
    // freed before the values are used. An element that holds only child elements gives an empty
    // text.
    for (xmlNode* child = result->nodesetval->nodeTab[0]->children; child; child = child->next) {
      if (child->type == XML_TEXT_NODE && child->content) {
        text = reinterpret_cast<const char*>(child->content);
        break;
      }
    }
  }
  xmlXPathFreeObject(result);
  return text;
}

// Sends the request; 0 with the display from the reply, else failure (both parties are then
// marked as asked today, so the service is asked at most once a day per party).
bool RequestDisplay(const std::string& url, const std::string& request, const PartnerParty& sender,
                    const PartnerParty& receiver, const std::string& today, std::string& logo, std::string& color,
                    bool quiet) {
  ShowStatus(render_text::kRetrievingPartnerInfo, quiet);
  PartnerInfoTransport transport;
  {
    std::lock_guard<std::mutex> lock(TheHooks().lock);
    transport = TheHooks().transport;
  }
  // An empty hook means the built-in HTTP POST, so setting an empty transport restores the
  // default.
  if (!transport) transport = PostRequest;
  long status = 0;
  std::string reply;
  bool ok = false;
  if (!transport(url, request, status, reply)) {
    ShowStatus(render_text::kPartnerConnectFailed, quiet);
  } else if (status == 200 && !reply.empty()) {
    ok = ParsePartnerInfoReply(reply, sender, receiver, today, logo, color);
  }
  // A reply that parsed has already had both dates written by ParsePartnerInfoReply, so only the
  // failures (no connection, a status other than 200, an empty body, no XML) are dated here.
  if (!ok) {
    CacheWrite(sender, "date", today);
    CacheWrite(receiver, "date", today);
  }
  ShowStatus(render_text::kReady, quiet);
  return ok;
}

// Hands the display to the template: the logo (an address from the database or the service) as
// text safe inside a double-quoted attribute, the colour as "#RRGGBB".
void ShowDisplay(CScriptRenderer& renderer, const std::string& logo, const std::string& color) {
  // Only the logo is escaped. The colour goes through as it is, so callers must build it with
  // FormatColorHex.
  std::string safe;
  AppendEscapedHtml(logo, safe, true);
  renderer.SetDisplay(safe, color);
}

}  // namespace

void SetPartnerDisplayDatabase(IPartnerDisplayDatabase* database) {
  std::lock_guard<std::mutex> lock(TheHooks().lock);
  TheHooks().database = database;
}

IPartnerDisplayDatabase* GetPartnerDisplayDatabase() {
  std::lock_guard<std::mutex> lock(TheHooks().lock);
  return TheHooks().database;
}

void SetPartnerInfoTransport(PartnerInfoTransport transport) {
  std::lock_guard<std::mutex> lock(TheHooks().lock);
  TheHooks().transport = std::move(transport);
}

void SetPartnerStatusHandler(PartnerStatusHandler handler) {
  std::lock_guard<std::mutex> lock(TheHooks().lock);
  TheHooks().status = std::move(handler);
}

std::string PartnerInfoUrl(const CEDIDictionaryManager* dictionaries) {
  const std::string ini = GetRenderDataFolder(dictionaries) + "/tarnix.ini";
  std::string host = ReadProfileString(ini, "Settings", "PartnerServer", "");
  if (host.size() > 1023) host.resize(1023);
  if (host.empty()) return {};
  const std::int64_t port = ReadProfileInt(ini, "Settings", "PartnerPort", 80);
  return "http://" + host + ":" + std::to_string(port) + "/" + kServicePath;
}

std::string BuildPartnerInfoRequest(const PartnerParty& sender, const PartnerParty& receiver,
                                    const std::string& documentType, const std::string& stamp,
                                    const std::string& expiry) {
  char host[256] = {};
  // The size passed is one less than the buffer, so the last zero byte survives and the name stays
  // terminated even if it was cut. On failure the host part of the message id is empty.
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  const std::string messageId = "mid://" + stamp + "@tarnwell." + host;
  std::string r;
  const auto line = [&r](const std::string& text) { r += text + "\r\n"; };
  line(std::string("<soap:Envelope xmlns:soap=\"") + kSoapNamespace + "\">");
  line("<soap:Header>");
  line(std::string("<Request xmlns=\"") + kReliabilityNamespace + "\" soap:mustUnderstand=\"1\">");
  line("<MessageId groupId=\"" + EscapeHtml(messageId) + "\">");
  line("<SequenceNum number=\"0\" groupExpiryTime=\"" + expiry + "\" />");
  line("</MessageId>");
  line("<ExpiryTime>" + expiry + "</ExpiryTime>");
  line("<ReplyPattern>");
  line("<Value>Response</Value>");
  line("</ReplyPattern>");
  line("<AckRequested/>");
  line("<DuplicateElimination/>");
  line("<MessageOrder/>");
  line("</Request>");
  line("</soap:Header>");
  line("<soap:Body>");
  line("<TradingPartnerInfoRequest>");
  line("<Document>" + EscapeHtml(documentType) + "</Document>");
  for (const PartnerParty* p : {&sender, &receiver}) {
    // The tag is chosen by address, not by content, so a sender and receiver with equal values
    // still get their own tags.
    const char* tag = p == &sender ? "Sender" : "Receiver";
    line(std::string("<") + tag + ">");
    line(std::string("<Standard>") + StandardName(p->standard) + "</Standard>");
    line("<Qualifier>" + EscapeHtml(p->qualifier) + "</Qualifier>");
    line("<Identifier>" + EscapeHtml(p->id) + "</Identifier>");
    line("<Group>" + EscapeHtml(p->group) + "</Group>");
    line(std::string("</") + tag + ">");
  }
  line("</TradingPartnerInfoRequest>");
  line("</soap:Body>");
  line("</soap:Envelope>");
  return r;
}

bool ParsePartnerInfoReply(const std::string& reply, const PartnerParty& sender, const PartnerParty& receiver,
                           const std::string& today, std::string& logo, std::string& color) {
  // XML_PARSE_NONET keeps the parser from fetching anything over the network that the reply refers
  // to.
  xmlDoc* doc = xmlReadMemory(reply.data(), static_cast<int>(reply.size()), "reply.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  xmlXPathContext* context = xmlXPathNewContext(doc);
  struct Party {
    const PartnerParty* key;
    std::string name, logo, color;
  } parties[2] = {{&sender, {}, {}, {}}, {&receiver, {}, {}, {}}};
  const char* const paths[2][3] = {{"//Sender/PartnerName", "//Sender/PartnerLogoURL", "//Sender/PartnerColorScheme"},
                                   {"//Receiver/PartnerName", "//Receiver/PartnerLogoURL",
                                    "//Receiver/PartnerColorScheme"}};
  // Without a context the texts stay empty; the parties are then still dated and the result is
  // true.
  for (int i = 0; i < 2 && context; ++i) {
    parties[i].name = NodeText(context, paths[i][0]);
    parties[i].logo = NodeText(context, paths[i][1]);
    parties[i].color = NodeText(context, paths[i][2]);
  }
  xmlXPathFreeContext(context);
  xmlFreeDoc(doc);
  for (const Party& p : parties) {
    // Dated even when the reply names no logo, so a party unknown to the service is not asked
    // about again today. A logo cached earlier is left in place.
    CacheWrite(*p.key, "date", today);
    if (p.name.empty() || p.logo.empty()) continue;
    CacheWrite(*p.key, "logo", p.logo);
    CacheWrite(*p.key, "color", p.color);
    // The sender comes first in the array, so its logo wins and the receiver's is only cached. The
    // caller must pass an empty logo, or the reply's display is ignored.
    if (logo.empty()) {
      logo = p.logo;
      color = p.color;
    }
  }
  return true;
}

void LookupPartnerDisplay(CEDIEnv* env, CEDIGrp* group, CEDITxn* txn, IFormatStream& /*stream*/,
                          CScriptRenderer& renderer, PartnerDisplayFields& fields, bool quiet) {
  // Set before anything can return, so each early exit below leaves the page with a neutral
  // display.
  renderer.SetDisplay("", "LightGrey");
  if (!env || !group || !txn) return;
  const PartnerParty sender{env->GetProperty(EDIKey::kSenderQual), env->GetProperty(EDIKey::kSenderId),
                            group->GetProperty(EDIKey::kSender), env->GetStandard()};
  const PartnerParty receiver{env->GetProperty(EDIKey::kReceiverQual), env->GetProperty(EDIKey::kReceiverId),
                              group->GetProperty(EDIKey::kReceiver), env->GetStandard()};
  fields = {sender.id, sender.qualifier, sender.group, receiver.id, receiver.qualifier, receiver.group,
            env->GetStandard()};
  // One clock reading serves the cache date and the request stamps, so they cannot fall on
  // different days around midnight.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string today = TimeText("%Y-%m-%d", local);

  std::string logo, color;
  // A stale sender skips the cache altogether. receiverStale then stays false, which does no harm,
  // because the test before the request needs only one of the two flags.
  const bool senderStale = CacheRead(sender, "date") != today;
  bool receiverStale = false;
  if (!senderStale) {
    ReadCache(sender, receiver, today, logo, color);
    receiverStale = CacheRead(receiver, "date") != today;
  }

  IPartnerDisplayDatabase* database = nullptr;
  {
    std::lock_guard<std::mutex> lock(TheHooks().lock);
    database = TheHooks().database;
  }
  if (logo.empty() && database) {
    for (const PartnerParty* party : {&sender, &receiver}) {
      long id = database->FindPartner(*party);
      if (id < 0) {
        // A partner may be stored without a group, so a miss on the full key is retried with the
        // group emptied.
        PartnerParty withoutGroup = *party;
        withoutGroup.group.clear();
        id = database->FindPartner(withoutGroup);
      }
      if (id < 0) {
        // An unknown sender ends the search. The receiver is tried only when the sender is a
        // partner but gave no usable logo.
        if (party == &sender) break;
        continue;
      }
      ColorValue value = 0;
      if (!database->ReadLogo(id, logo, value)) {
        // ReadLogo may have written to the text before failing, and anything left in it would stop
        // the service step.
        logo.clear();
        continue;
      }
      ShowDisplay(renderer, logo, "#" + FormatColorHex(value));
      if (database->LogoImageExists(logo)) return;
      logo.clear();
    }
  }

  if (logo.empty()) {
    // The service is asked only if the user allows it and at least one party has not been asked
    // about today.
    if (!ReadFlag(setting::kDynamicLookup) || (!senderStale && !receiverStale)) return;
    const std::string url = PartnerInfoUrl(renderer.GetDictionaryManager());
    if (url.empty()) return;  // no service configured: nothing leaves the machine
    const std::string request = BuildPartnerInfoRequest(sender, receiver, txn->GetProperty(EDIKey::kTxn),
                                                        TimeText("%Y%m%d.%H%M%S", local),
                                                        TimeText("%Y-%m-%dT%H%M%S", local));
    // After a failure both dates are today, so this read can also bring back a receiver logo from
    // an earlier day. A reply that parsed but named no logo does not come here, and the neutral
    // display stays.
    if (!RequestDisplay(url, request, sender, receiver, today, logo, color, quiet))
      ReadCache(sender, receiver, today, logo, color);
  }
  if (!logo.empty()) ShowDisplay(renderer, logo, ColorText(color));
}

}  // namespace tarn
