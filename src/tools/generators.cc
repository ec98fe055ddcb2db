#include "tools/generators.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "text/number_text.h"
#include "text/trim.h"
#include "text/utf16.h"
#include "text/utf8.h"
#include "tools/labelled_lines.h"
#include "tools/pending_digest.h"

namespace quorvix::tools {

namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// ---- uuid ------------------------------------------------------------------

constexpr std::int64_t kMaxUuids = 50;

// The integer at the start of the text, read as parseInt reads it (optional
// sign, "0x" for hexadecimal, up to the first non-digit); nothing when no
// digit follows. Saturates just past kMaxUuids, which is all that matters.
std::optional<std::int64_t> leadingInteger(std::string_view input) {
  std::string_view text = text::trimStart(input);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (const char c : text) {
    if (base == 16 ? !isHexDigit(c) : !isDigit(c)) break;
    value = std::min(value * base + hexValue(c), kMaxUuids + 1);
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return negative ? -value : value;
}

// No count, zero and (our choice) a negative count all ask for one UUID.
std::int64_t uuidCount(std::string_view input) {
  const std::optional<std::int64_t> count = leadingInteger(input);
  if (!count || *count < 1) return 1;
  return std::min(*count, kMaxUuids);
}

// RFC 9562 version 4: 122 random bits, version nibble 4, variant bits 10.
std::string formatUuid(std::span<std::byte, 16> bytes) {
  bytes[6] = (bytes[6] & std::byte{0x0F}) | std::byte{0x40};
  bytes[8] = (bytes[8] & std::byte{0x3F}) | std::byte{0x80};
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string uuid;
  uuid.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) uuid += '-';
    const auto byte = std::to_integer<unsigned>(bytes[i]);
    uuid += kHex[byte >> 4];
    uuid += kHex[byte & 0xF];
  }
  return uuid;
}

// ---- hash ------------------------------------------------------------------

constexpr std::size_t kHashPreviewUnits = 50;

// ---- color -----------------------------------------------------------------

constexpr std::string_view kColorUsage =
    "Enter HEX (#ff6600), RGB (rgb(255,102,0)), or HSL (hsl(24,100%,50%))";
constexpr std::size_t kColorLabelWidth = 13;
// Channel and percentage limits. Larger numbers are clamped to them, as CSS
// clamps rgb() and hsl() arguments.
constexpr double kMaxChannel = 255;
constexpr double kMaxPercent = 100;

// Math.round: to the nearest integer, halves toward positive infinity.
double roundHalfUp(double x) {
  const double floor = std::floor(x);
  return x - floor >= 0.5 ? floor + 1 : floor;
}

// Reads the colour notations over UTF-8 text, with ECMAScript's white-space
// set for the gaps. Keywords are matched without regard to ASCII case.
class ColorCursor {
 public:
  explicit ColorCursor(std::string_view text) : text_(text) {}

  // `word` is lower-case ASCII.
  bool keyword(std::string_view word) {
    if (text_.size() - pos_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if ((text_[pos_ + i] | 0x20) != word[i]) return false;
    }
    pos_ += word.size();
    return true;
  }

  bool optional(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  std::size_t spaces() {
    std::size_t count = 0;
    while (pos_ < text_.size()) {
      const text::DecodedChar next = text::decodeUtf8(text_, pos_);
      if (!text::isTrimmable(next.codePoint)) break;
      pos_ += next.length;
      ++count;
    }
    return count;
  }

  // `\s*[,\s]\s*`: white space with at most one comma, at least one
  // character in all.
  bool separator() {
    const std::size_t before = spaces();
    if (optional(',')) {
      spaces();
      return true;
    }
    return before > 0;
  }

  // `\d+`, as a number; nothing when no digit stands here.
  std::optional<double> number() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    if (pos_ == start) return std::nullopt;
    std::string_view digits = text_.substr(start, pos_ - start);
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    // Past this many digits no double is finite; spare the reader a long run.
    constexpr std::size_t kMaxFiniteDigits = 310;
    if (digits.size() > kMaxFiniteDigits) return std::numeric_limits<double>::infinity();
    return digits.empty() ? 0.0 : text::stringToNumber(digits);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// `^word[a]?\(?\s*(\d+)\s*[,\s]\s*(\d+)%?\s*[,\s]\s*(\d+)`, the percent sign
// only where `percentAfterSecond` allows it; what follows is ignored.
std::optional<std::array<double, 3>> readTriple(std::string_view text, std::string_view word,
                                                bool percentAfterSecond) {
  ColorCursor cursor(text);
  if (!cursor.keyword(word)) return std::nullopt;
  cursor.keyword("a");
  cursor.optional('(');
  cursor.spaces();
  std::array<double, 3> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) {
      if (i == 2 && percentAfterSecond) cursor.optional('%');
      if (!cursor.separator()) return std::nullopt;
    }
    const std::optional<double> value = cursor.number();
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  return values;
}

struct Rgb {
  int red;
  int green;
  int blue;
};

struct Hsl {
  double hue;
  double saturation;
  double lightness;
};

Hsl rgbToHsl(const Rgb& rgb) {
  const double r = rgb.red / 255.0;
  const double g = rgb.green / 255.0;
  const double b = rgb.blue / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double l = (max + min) / 2;
  if (max == min) return {0, 0, roundHalfUp(l * 100)};
  const double d = max - min;
  const double s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  double h = 0;
  if (max == r) {
    h = ((g - b) / d + (g < b ? 6 : 0)) / 6;
  } else if (max == g) {
    h = ((b - r) / d + 2) / 6;
  } else {
    h = ((r - g) / d + 4) / 6;
  }
  return {roundHalfUp(h * 360), roundHalfUp(s * 100), roundHalfUp(l * 100)};
}

// The hue is not reduced modulo 360: 360 and above fall in the last sector.
Rgb hslToRgb(const Hsl& hsl) {
  const double chroma = (1 - std::fabs(2 * hsl.lightness / 100 - 1)) * hsl.saturation / 100;
  const double second = chroma * (1 - std::fabs(std::fmod(hsl.hue / 60, 2) - 1));
  const double offset = hsl.lightness / 100 - chroma / 2;
  double r = chroma, g = 0, b = second;
  if (hsl.hue < 60) {
    r = chroma, g = second, b = 0;
  } else if (hsl.hue < 120) {
    r = second, g = chroma, b = 0;
  } else if (hsl.hue < 180) {
    r = 0, g = chroma, b = second;
  } else if (hsl.hue < 240) {
    r = 0, g = second, b = chroma;
  } else if (hsl.hue < 300) {
    r = second, g = 0, b = chroma;
  }
  const auto channel = [offset](double value) {
    return static_cast<int>(roundHalfUp((value + offset) * 255));
  };
  return {channel(r), channel(g), channel(b)};
}

std::string hexText(const Rgb& rgb) {
  return fmt::format("#{:02x}{:02x}{:02x}", rgb.red, rgb.green, rgb.blue);
}

struct Color {
  std::string hex;
  Rgb rgb;
  Hsl hsl;
};

std::optional<Color> readHexColor(std::string_view text) {
  const std::string_view digits = text.starts_with('#') ? text.substr(1) : text;
  if (digits.size() != 6 || !std::ranges::all_of(digits, isHexDigit)) return std::nullopt;
  const auto pair = [digits](std::size_t i) {
    return hexValue(digits[i]) * 16 + hexValue(digits[i + 1]);
  };
  const Rgb rgb{pair(0), pair(2), pair(4)};
  // The digits keep the case in which they were typed.
  return Color{text.starts_with('#') ? std::string(text) : "#" + std::string(text), rgb,
               rgbToHsl(rgb)};
}

std::optional<Color> readRgbColor(std::string_view text) {
  const auto values = readTriple(text, "rgb", false);
  if (!values) return std::nullopt;
  const auto channel = [](double value) { return static_cast<int>(std::min(value, kMaxChannel)); };
  const Rgb rgb{channel((*values)[0]), channel((*values)[1]), channel((*values)[2])};
  return Color{hexText(rgb), rgb, rgbToHsl(rgb)};
}

std::optional<Color> readHslColor(std::string_view text) {
  const auto values = readTriple(text, "hsl", true);
  if (!values || !std::isfinite((*values)[0])) return std::nullopt;
  const Hsl hsl{(*values)[0], std::min((*values)[1], kMaxPercent),
                std::min((*values)[2], kMaxPercent)};
  const Rgb rgb = hslToRgb(hsl);
  return Color{hexText(rgb), rgb, hsl};
}

}  // namespace

ToolResult uuidExecute(std::string_view input, const ToolEnv& env) {
  const std::int64_t count = uuidCount(input);
  std::vector<std::byte> random(static_cast<std::size_t>(count) * 16);
  env.random.fill(random);

  std::string output;
  for (std::int64_t i = 0; i < count; ++i) {
    if (i > 0) output += '\n';
    output += formatUuid(std::span<std::byte, 16>(random.data() + i * 16, 16));
  }
  ToolResult result = ToolResult::ok(output);
  result.copyValue = SharedText(output.substr(0, 36));
  result.meta.emplace_back("count", std::to_string(count));
  return result;
}

bool uuidDetect(std::string_view input) {
  const std::string_view text = text::trim(input);
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphenSlot = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphenSlot ? text[i] != '-' : !isHexDigit(text[i])) return false;
  }
  return true;
}

ToolResult hashExecute(std::string_view input, const ToolEnv& /*env*/) {
  const std::string_view trimmed = text::trim(input);
  std::string output = "Input: \"";
  output += text::utf16Prefix(trimmed, kHashPreviewUnits);
  // Past 4 x 51 bytes a text has more than 50 units whatever its characters,
  // so a long input is not counted to its end.
  if (text::utf16Length(trimmed.substr(0, 4 * (kHashPreviewUnits + 1))) > kHashPreviewUnits) {
    output += "...";
  }
  output += "\"\n\nComputing hashes...";

  ToolResult result = ToolResult::ok(std::move(output));
  result.copyValue = SharedText();
  result.meta.emplace_back(kPendingKey, "true");
  result.meta.emplace_back(kPendingInputKey, trimmed);
  return result;
}

ToolResult colorExecute(std::string_view input, const ToolEnv& /*env*/) {
  const std::string_view text = text::trim(input);
  std::optional<Color> color = readHexColor(text);
  if (!color) color = readRgbColor(text);
  if (!color) color = readHslColor(text);
  if (!color) return ToolResult::fail(std::string(kColorUsage));

  const Rgb& rgb = color->rgb;
  const Hsl& hsl = color->hsl;
  LabelledLines lines(kColorLabelWidth);
  lines.add("HEX", color->hex);
  lines.add("RGB", fmt::format("rgb({}, {}, {})", rgb.red, rgb.green, rgb.blue));
  lines.add("HSL",
            fmt::format("hsl({}, {}%, {}%)", text::numberToString(hsl.hue),
                        text::numberToString(hsl.saturation), text::numberToString(hsl.lightness)));

  ToolResult result = ToolResult::ok(lines.take());
  result.copyValue = SharedText(color->hex);
  result.meta.emplace_back("color", color->hex);
  return result;
}

bool colorDetect(std::string_view input) {
  const std::string_view text = text::trim(input);
  if (text.size() != 7 || text[0] != '#') return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (!isHexDigit(text[i])) return false;
  }
  return true;
}

}  // namespace quorvix::tools
