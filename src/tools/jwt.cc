#include "tools/jwt.h"

#include <cmath>
#include <cstdint>
#include <expected>
#include <limits>
#include <utility>

#include "json/json_reader.h"
#include "json/json_value.h"
#include "json/json_writer.h"
#include "text/number_text.h"
#include "text/trim.h"
#include "text/utf8.h"
#include "tools/base64.h"
#include "tools/date_calendar.h"
#include "tools/date_format.h"
#include "tools/labelled_lines.h"

namespace quorvix::tools {

namespace {

using json::JsonKind;
using json::JsonObject;
using json::JsonValue;

constexpr std::string_view kNotThreeParts = "Invalid JWT: expected 3 parts";
constexpr std::string_view kUndecodable = "Failed to decode JWT";
constexpr std::string_view kInvalidPayload = "Invalid JSON payload";

// The header of every generated token, in its compact JSON form.
constexpr std::string_view kGeneratedHeader = R"({"alg":"HS256","typ":"JWT"})";
constexpr std::string_view kGeneratedAlg = "HS256";

// A generated token expires this long after it was issued.
constexpr double kDefaultLifetimeSeconds = 7200;

constexpr std::size_t kLabelWidth = 13;

// ---- detection -------------------------------------------------------------

bool isBase64UrlChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Length of the run of Base64url characters starting at `pos`.
std::size_t base64UrlRun(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && isBase64UrlChar(text[end])) ++end;
  return end - pos;
}

// ---- times -----------------------------------------------------------------

// A claim in seconds as a time in milliseconds: times are whole
// milliseconds, the fraction dropped toward zero, within the range of dates.
std::optional<std::int64_t> secondsToTimeMs(double seconds) {
  const double ms = seconds * 1000;
  if (!std::isfinite(ms) || std::fabs(ms) > static_cast<double>(kMaxInstantMs)) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(ms));
}

// ---- claims ----------------------------------------------------------------

// Claims count only when JavaScript would take them as true: absent, null,
// false, 0 and "" mean "not given".
bool isTruthy(const JsonValue& value) {
  switch (value.kind()) {
    case JsonKind::Null:
      return false;
    case JsonKind::Bool:
      return value.asBool();
    case JsonKind::Number:
      return value.asNumber() != 0 && !std::isnan(value.asNumber());
    case JsonKind::String:
      return !value.asString().empty();
    case JsonKind::Array:
    case JsonKind::Object:
      return true;
  }
  return false;
}

const JsonValue* givenMember(const JsonValue& value, std::string_view key) {
  if (!value.isObject()) return nullptr;
  const JsonValue* member = value.asObject().find(key);
  return member && isTruthy(*member) ? member : nullptr;
}

// ECMA-262 ToNumber of a JSON value. An array converts through its text
// (Array.prototype.join): empty is 0, two or more elements always hold a
// comma and are NaN, one element converts as its own text.
double toNumber(const JsonValue& value) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  switch (value.kind()) {
    case JsonKind::Null:
      return 0;
    case JsonKind::Bool:
      return value.asBool() ? 1 : 0;
    case JsonKind::Number:
      return value.asNumber();
    case JsonKind::String:
      return text::stringToNumber(value.asString());
    case JsonKind::Object:
      return kNaN;  // "[object Object]"
    case JsonKind::Array:
      break;
  }
  const JsonValue* current = &value;
  while (current->isArray()) {
    const json::JsonArray& elements = current->asArray();
    if (elements.empty()) return 0;
    if (elements.size() > 1) return kNaN;
    current = &elements.front();
  }
  switch (current->kind()) {
    case JsonKind::Null:
      return 0;  // joins as ""
    case JsonKind::Bool:
      return kNaN;  // "true" or "false"
    case JsonKind::Number:
      return current->asNumber();  // its text reads back exactly
    case JsonKind::String:
      return text::stringToNumber(current->asString());
    default:
      return kNaN;
  }
}

// A header's `alg` as text: strings as they are, anything else in its
// compact JSON form.
std::string algText(const JsonValue& header) {
  const JsonValue* alg = givenMember(header, "alg");
  if (!alg) return "unknown";
  return alg->isString() ? alg->asString() : json::writeCompact(*alg);
}

// ---- decoding --------------------------------------------------------------

struct DecodedToken {
  JsonValue header;
  JsonValue payload;
  std::string alg;
  std::optional<std::string> expires;
  std::optional<std::string> issued;
  std::optional<std::string> status;
};

// One Base64url segment holding UTF-8 JSON. JSON null cannot carry claims
// and is refused like text that is not JSON.
std::optional<JsonValue> decodeSegment(std::string_view segment) {
  const std::optional<std::string> bytes = decodeBase64(segment);
  if (!bytes || !text::isValidUtf8(*bytes)) return std::nullopt;
  auto value = json::readJson(*bytes);
  if (!value || value->isNull()) return std::nullopt;
  return std::move(*value);
}

std::expected<DecodedToken, std::string_view> decodeToken(std::string_view input,
                                                          std::int64_t nowMs) {
  const std::string_view token = text::trim(input);
  const std::size_t firstDot = token.find('.');
  const std::size_t secondDot =
      firstDot == std::string_view::npos ? firstDot : token.find('.', firstDot + 1);
  if (secondDot == std::string_view::npos ||
      token.find('.', secondDot + 1) != std::string_view::npos) {
    return std::unexpected(kNotThreeParts);
  }

  DecodedToken decoded;
  auto header = decodeSegment(token.substr(0, firstDot));
  auto payload = decodeSegment(token.substr(firstDot + 1, secondDot - firstDot - 1));
  if (!header || !payload) return std::unexpected(kUndecodable);
  decoded.header = std::move(*header);
  decoded.payload = std::move(*payload);
  decoded.alg = algText(decoded.header);

  if (const JsonValue* exp = givenMember(decoded.payload, "exp")) {
    const double seconds = toNumber(*exp);
    const auto ms = secondsToTimeMs(seconds);
    if (!ms) return std::unexpected(kUndecodable);
    decoded.expires = formatIsoInstant(*ms);
    // The claim itself, not the whole milliseconds, is compared with now.
    decoded.status =
        seconds * 1000 > static_cast<double>(nowMs) ? "\u2713 valid" : "\u2717 expired";
  }
  if (const JsonValue* iat = givenMember(decoded.payload, "iat")) {
    const auto ms = secondsToTimeMs(toNumber(*iat));
    if (!ms) return std::unexpected(kUndecodable);
    decoded.issued = formatIsoInstant(*ms);
  }
  return decoded;
}

// ---- generating ------------------------------------------------------------

JsonValue defaultPayload(double nowSeconds) {
  JsonObject payload;
  payload.set("sub", "user_1");
  payload.set("name", "Test User");
  payload.set("iat", nowSeconds);
  payload.set("exp", nowSeconds + kDefaultLifetimeSeconds);
  return payload;
}

// Fills in `iat` and `exp` when they are not given and answers `exp` in
// seconds. A claim present at a falsy value is replaced in its place; a
// missing one goes to the end, `iat` before `exp`. An `iat` that is no
// number counts as now when `exp` is derived from it. Arrays take no claims
// and expire two hours from now.
double fillClaims(JsonValue& payload, double nowSeconds) {
  if (!payload.isObject()) return nowSeconds + kDefaultLifetimeSeconds;
  JsonObject& claims = payload.asObject();
  if (!givenMember(payload, "iat")) claims.set("iat", nowSeconds);
  if (!givenMember(payload, "exp")) {
    const double issued = toNumber(*claims.find("iat"));
    claims.set("exp", (std::isfinite(issued) ? issued : nowSeconds) + kDefaultLifetimeSeconds);
  }
  return toNumber(*claims.find("exp"));
}

}  // namespace

bool jwtDetect(std::string_view input) {
  const std::string_view text = text::trim(input);
  std::size_t pos = 0;
  for (int segment = 0; segment < 3; ++segment) {
    if (segment < 2 && text.substr(pos, 3) != "eyJ") return false;
    const std::size_t run = base64UrlRun(text, pos);
    if (run == 0 || (segment < 2 && run == 3)) return false;
    pos += run;
    if (segment < 2) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
  }
  return pos == text.size();
}

ToolResult jwtExecute(std::string_view input, const ToolEnv& env) {
  auto decoded = decodeToken(input, env.clock.nowMs());
  if (!decoded) return ToolResult::fail(std::string(decoded.error()));

  std::string payloadText = json::writePretty(decoded->payload);
  const std::string headerText = json::writePretty(decoded->header);
  std::string output;
  output.reserve(headerText.size() + payloadText.size() + 20);
  output += "Header: ";
  output += headerText;
  output += "\n\nPayload: ";
  output += payloadText;

  ToolResult result = ToolResult::ok(std::move(output));
  result.copyValue = SharedText(std::move(payloadText));
  result.meta.emplace_back("alg", std::move(decoded->alg));
  if (decoded->expires) result.meta.emplace_back("expires", *decoded->expires);
  if (decoded->issued) result.meta.emplace_back("issued", *decoded->issued);
  if (decoded->status) result.meta.emplace_back("status", *decoded->status);
  return result;
}

std::optional<std::string> jwtExplain(std::string_view input, const ToolEnv& env) {
  const auto decoded = decodeToken(input, env.clock.nowMs());
  if (!decoded) return std::string(decoded.error());
  std::string text = "This is a JSON Web Token (JWT).\nAlgorithm: " + decoded->alg;
  if (decoded->status) text += "\nStatus: " + *decoded->status;
  if (decoded->expires) text += "\nExpires: " + *decoded->expires;
  return text;
}

ToolResult jwtGenExecute(std::string_view input, const ToolEnv& env) {
  const double nowSeconds = static_cast<double>(floorDiv(env.clock.nowMs(), 1000));
  const std::string_view trimmed = text::trim(input);

  JsonValue payload;
  if (trimmed.empty()) {
    payload = defaultPayload(nowSeconds);
  } else {
    auto read = json::readJson(trimmed);
    // Only objects and arrays can stand as a payload; other JSON values are
    // refused as the nearest thing to "not a payload".
    if (!read || !read->isContainer()) return ToolResult::fail(std::string(kInvalidPayload));
    payload = std::move(*read);
  }
  const double expSeconds = fillClaims(payload, nowSeconds);
  const auto expMs = secondsToTimeMs(expSeconds);

  const std::string encodedPayload = encodeBase64Url(json::writeCompact(payload));
  std::string token = encodeBase64Url(kGeneratedHeader);
  token.reserve(token.size() + encodedPayload.size() + kTestSignature.size() + 2);
  token += '.';
  token += encodedPayload;
  token += '.';
  token += kTestSignature;

  // An `exp` of the payload's own that is no time is shown as JavaScript
  // shows such a date.
  const std::string expires = expMs ? formatIsoInstant(*expMs) : "Invalid Date";
  const std::string prettyPayload = json::writePretty(payload);
  LabelledLines lines(kLabelWidth);
  // Sized once: the payload may be a hundred megabytes.
  lines.reserve(5, token.size() + kGeneratedHeader.size() + prettyPayload.size() + expires.size());
  lines.add("Token", token);
  lines.addLine("");
  lines.add("Header", kGeneratedHeader);
  lines.add("Payload", prettyPayload);
  lines.add("Expires", expires);
  ToolResult result = ToolResult::ok(lines.take());
  result.copyValue = SharedText(std::move(token));
  result.meta.emplace_back("alg", kGeneratedAlg);
  return result;
}

}  // namespace quorvix::tools
