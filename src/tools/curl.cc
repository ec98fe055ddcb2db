#include "tools/curl.h"

#include <string>
#include <vector>

#include "json/json_writer.h"
#include "text/trim.h"
#include "tools/curl_request.h"

namespace quorvix::tools {
namespace {

constexpr std::string_view kNoUrl = "Could not parse URL from cURL command";

// The header object as JSON with four-space indentation, shifted two blanks
// right so that it sits inside the options object.
std::string fetchHeaderObject(const json::JsonObject& headers) {
  std::string out = "{\n";
  bool first = true;
  for (const json::JsonMember& header : headers) {
    if (!first) out += ",\n";
    first = false;
    out += "      ";
    json::appendJsonString(out, header.key);
    out += ": ";
    json::appendJsonString(out, header.value.asString());
  }
  out += "\n  }";
  return out;
}

// The header object in the compact JSON form. Every value is a string, so
// the members are written here rather than through a copy of the object.
std::string compactHeaderObject(const json::JsonObject& headers) {
  std::string out = "{";
  bool first = true;
  for (const json::JsonMember& header : headers) {
    if (!first) out += ",";
    first = false;
    json::appendJsonString(out, header.key);
    out += ":";
    json::appendJsonString(out, header.value.asString());
  }
  out += "}";
  return out;
}

// URL and body go between apostrophes exactly as written: the snippet is a
// starting point for the user's code, not something we run.
std::string fetchSnippet(const CurlRequest& request) {
  std::vector<std::string> options;
  if (request.method != "GET") options.push_back("  method: '" + request.method + "'");
  if (!request.headers.empty()) {
    options.push_back("  headers: " + fetchHeaderObject(request.headers));
  }
  if (request.body) options.push_back("  body: '" + *request.body + "'");
  std::string out = "fetch('" + request.url + "'";
  if (options.empty()) return out + ")";
  out += ", {\n";
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i > 0) out += ",\n";
    out += options[i];
  }
  out += "\n})";
  return out;
}

// Methods are runs of ASCII word characters, so ASCII lower-casing is the
// whole of it.
std::string asciiLower(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool axiosTakesBody(std::string_view method) {
  return method == "post" || method == "put" || method == "patch";
}

std::string axiosSnippet(const CurlRequest& request) {
  const std::string method = asciiLower(request.method);
  std::string out = "axios." + method + "('" + request.url + "'";
  if (request.body && axiosTakesBody(method)) out += ", '" + *request.body + "'";
  if (!request.headers.empty()) {
    out += ", { headers: " + compactHeaderObject(request.headers) + " }";
  }
  out += ")";
  return out;
}

}  // namespace

bool curlFetchDetect(std::string_view input) {
  return text::trim(input).starts_with("curl ");
}

ToolResult curlFetchExecute(std::string_view input, const ToolEnv& /*env*/) {
  const CurlRequest request = extractCurlRequest(input);
  if (request.url.empty()) return ToolResult::fail(std::string(kNoUrl));
  return ToolResult::okCopy(fetchSnippet(request));
}

ToolResult curlAxiosExecute(std::string_view input, const ToolEnv& /*env*/) {
  const CurlRequest request = extractCurlRequest(input);
  if (request.url.empty()) return ToolResult::fail(std::string(kNoUrl));
  return ToolResult::okCopy(axiosSnippet(request));
}

}  // namespace quorvix::tools
