#include "net/validation_service.h"

#include <cstdlib>

#include "common/http_post.h"
#include "engine/edi_standard.h"
#include "dictionary/edi_xml_export.h"
#include "net/validation_texts.h"
#include "net/xml_query.h"

namespace tarn {
namespace {

constexpr char kCrLf[] = "\r\n";

// The envelope and encoding namespaces of the SOAP 1.2 working draft of December 2001, and the
// service's request schema.
constexpr char kEnvelopeStart[] =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2001/12/soap-envelope\" "
    "soap:encodingStyle=\"http://www.w3.org/2001/12/soap-encoding\" "
    "xmlns:qv=\"https://ostrel.corvane.example/validation/validtation-service-request.xsd\">";

// Appends <name>escaped value</name> and CR LF.
void Element(std::string& out, const char* name, const std::string& value) {
  out += '<';
  out += name;
  out += '>';
  XmlEscape(value, out);
  out += "</";
  out += name;
  out += '>';
  out += kCrLf;
}

void Line(std::string& out, const char* text) {
  out += text;
  out += kCrLf;
}

// The content as one or more CDATA sections: a "]]>" inside it would end the section early, so
// the section is closed after its "]]" and a new one opened before its ">".
void Cdata(std::string& out, const std::string& content) {
  std::size_t start = 0;
  for (std::size_t end = content.find("]]>"); end != std::string::npos; end = content.find("]]>", start)) {
    out.append(content, start, end + 2 - start);
    out += "]]><![CDATA[";
    start = end + 2;
  }
  out.append(content, start, std::string::npos);
}

void Party(std::string& out, const char* name, const std::string& qualifier, const std::string& id,
           const std::string& group) {
  out += '<';
  out += name;
  out += '>';
  out += kCrLf;
  Element(out, "qualifier", qualifier);
  Element(out, "identifier", id);
  Element(out, "funcGroup", group);
  out += "</";
  out += name;
  out += '>';
  out += kCrLf;
}

// The full text of the first node the query selects; false when none is selected.
bool QueryText(CXMLQuery& query, const char* path, std::string& out) {
  query.SetQuery("%s", path);
  if (query.RunQuery() != 0) return false;
  out = query.GetNodeFullText(0);
  return true;
}

}  // namespace

std::string ValidationEndpoint::Url() const {
  std::string url = ssl ? "https://" : "http://";
  url += server;
  url += ':';
  url += std::to_string(port);
  if (path.empty() || path.front() != '/') url += '/';
  url += path;
  return url;
}

const char* ValidationLevelName(int level) {
  switch (level) {
    case 0: return "Business";
    case 1: return "Dictionary";
    default: return "Dictionary_Business";
  }
}

const char* ValidationStandardName(int standard) {
  switch (standard) {
    case EDIStandard::X12: return "X12";
    case EDIStandard::EDIFACT: return "EDIFACT";
    case EDIStandard::HL7: return "HL7";
    default: return "TRADACOMS";
  }
}

std::string BuildValidationRequest(const ValidationRequestFields& f) {
  std::string out;
  out.reserve(f.content.size() + 1024);
  Line(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  Line(out, kEnvelopeStart);
  Line(out, "<soap:Header></soap:Header>");
  Line(out, "<soap:Body>");
  Line(out, "<document>");
  Line(out, "<data>");
  Line(out, "<type>Inline</type>");
  Element(out, "level", ValidationLevelName(f.level));
  out += "<content><![CDATA[";
  out += kCrLf;
  Cdata(out, f.content);
  Line(out, "]]></content>");
  Element(out, "reference", f.reference);
  Element(out, "file", f.file);
  Line(out, "</data>");
  Element(out, "standard", ValidationStandardName(f.standard));
  Line(out, "<version>");
  Element(out, "envelope", f.envelopeVersion);
  Element(out, "group", f.groupVersion);
  Line(out, "</version>");
  Element(out, "doc", f.doc);
  Party(out, "sender", f.senderQualifier, f.senderId, f.senderGroup);
  Party(out, "receiver", f.receiverQualifier, f.receiverId, f.receiverGroup);
  Line(out, "<responseFormat>XML</responseFormat>");
  Line(out, "</document>");
  Line(out, "</soap:Body>");
  Line(out, "</soap:Envelope>");
  return out;
}

int ParseValidationResponse(const std::string& text, ValidationResponse& out) {
  CXMLQuery query;
  query.xml = text;
  query.strip_namespaces = true;
  std::string code;
  if (!QueryText(query, "/Envelope/Body/document/code", code)) return kValidationFail;
  out.code = static_cast<int>(std::strtol(code.c_str(), nullptr, 10));
  out.content.clear();
  out.partner.clear();
  if (out.code == kValidationCodeSuccess) {
    QueryText(query, "/Envelope/Body/document/data/partner", out.partner);
    std::string type = "Inline";
    QueryText(query, "/Envelope/Body/document/data/type", type);
    if (type == "Inline") QueryText(query, "/Envelope/Body/document/data/content", out.content);
  } else if (out.code == kValidationCodeFault) {
    out.content = text;
  }
  return kValidationOk;
}

int PostValidationRequest(const ValidationEndpoint& endpoint, const std::string& request,
                          const std::string& user, const std::string& password, ValidationResponse& out,
                          const std::function<void(const std::string&)>& status, const std::atomic<bool>* cancel) {
  auto show = [&status](const char* text) {
    if (status) status(text);
  };
  if (!endpoint.IsConfigured()) return kValidationFail;
  HttpPostOptions options;
  options.userAgent = validation_text::kUserAgent;
  options.timeoutSeconds = endpoint.timeoutSeconds;
  options.cancel = cancel;
  options.user = user;
  options.password = password;
  options.caFile = endpoint.caFile;
  HttpReply reply;
  const bool exchanged = HttpPost(endpoint.Url(), "text/xml", request, options, reply);
  int result = kValidationFail;
  out.failure.clear();
  if (!exchanged && reply.cancelled) return kValidationCancelled;
  if (!exchanged && reply.connected && reply.timedOut) {
    result = kValidationNoAnswer;
  } else if (!exchanged && reply.tooLarge) {
    result = kValidationBadReply;
    out.failure = "it is larger than " + std::to_string(options.maxReplyBytes) + " bytes";
  } else if (!exchanged) {
    // Why, in plain words where the connection is what failed (a refusal, a name not found).
    TransferFailure failure = reply.failure;
    failure.host = endpoint.server;
    failure.port = endpoint.port;
    out.failure = TransferFailureText(failure);
    if (out.failure.empty()) out.failure = reply.error;
    show(validation_text::kConnectFailed);
  } else if (reply.status == 200 && !reply.body.empty()) {
    result = ParseValidationResponse(reply.body, out);
    if (result != kValidationOk) {
      result = kValidationBadReply;
      out.failure = validation_text::kNotAReply;
    }
  } else if (reply.status < 400) {
    result = kValidationNotProcessed;
  } else if (reply.status == 401 || reply.status == 403) {
    result = kValidationAccessDenied;
  } else {
    result = kValidationServerError;
    out.failure = "HTTP " + std::to_string(reply.status);
  }
  if (result != kValidationFail || exchanged) show(validation_text::kReady);
  return result;
}

std::string ValidationReplyMessage(int result, const ValidationResponse& response) {
  std::string text = result == kValidationServerError ? validation_text::kServerError : validation_text::kBadReply;
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, response.failure);
  return text;
}

std::string ValidationNoAnswerMessage(const ValidationEndpoint& endpoint) {
  std::string text = validation_text::kNoAnswer;
  auto put = [&text](const char* mark, const std::string& value) {
    if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
  };
  put("%s", endpoint.server + ":" + std::to_string(endpoint.port));
  put("%d", std::to_string(endpoint.timeoutSeconds));
  return text;
}

std::string ValidationFaultList(const std::string& response) {
  CXMLQuery query;
  query.xml = response;
  query.strip_namespaces = true;
  query.SetQuery("/Envelope/Body/document/fault/detail/error");
  if (query.RunQuery() != 0) return validation_text::kNoFaultDetails;
  std::string list;
  for (int i = 0; i < query.NodeCount(); ++i) {
    list += "- ";
    list += query.GetNodeFullText(i);
    list += kCrLf;
  }
  return list;
}

void ValidationResponseTexts(int code, const std::string& response, std::string& headline, std::string& text) {
  headline.clear();
  text.clear();
  if (code == kValidationCodeNoRules) {
    headline = validation_text::kNoRulesHeadline;
    text = validation_text::kNoRulesText;
  } else if (code == kValidationCodeFault) {
    headline = validation_text::kFaultHeadline;
    text = ValidationFaultList(response);
  }
}

const char* ValidationAgreementText(bool ssl) {
  return ssl ? validation_text::kEulaSsl : validation_text::kEulaPlain;
}

}  // namespace tarn
