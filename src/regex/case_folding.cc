/*
 * Finds canonical forms through ICU and widens character sets by them. Each mode has a table of
 * classes, the groups of characters sharing one form, so closeOverCase and canonicalPreimage visit
 * only characters that have a case partner. canonicalize reads a stored table for code units but
 * asks ICU each time for code points.
 */
#include "regex/case_folding.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <map>
#include <vector>

namespace quorvix::regex {

namespace {

bool isSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

char32_t upperCaseUnit(char32_t c) {
  if (isSurrogate(c)) return c;
  const UChar source[1] = {static_cast<UChar>(c)};
  UChar upper[4];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToUpper(upper, 4, source, 1, "", &status);
  // ICU returns the full length of the mapping, so U+00DF, which becomes SS, has length 2 and
  // stays itself.
  if (U_FAILURE(status) || length != 1) return c;
  const char32_t unit = upper[0];
  // U+017F would become the ASCII S, so it too stays itself.
  if (c >= 128 && unit < 128) return c;
  return unit;
}

// The characters that share their canonical form with at least one other,
// grouped by that form. Built once per mode; constant afterwards.
struct CaseTable {
  std::vector<char16_t> upper;  // non-unicode mode: canonical form per code unit
  std::vector<std::vector<char32_t>> classes;
};

CaseTable buildTable(bool unicode) {
  CaseTable table;
  std::map<char32_t, std::vector<char32_t>> byForm;
  if (unicode) {
    for (char32_t c = 0; c <= kMaxCodePoint; ++c) {
      const char32_t form =
          static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
      // Only characters that change are filed; the form joins them below, so a class has at least
      // two members. In unicode mode K and U+212A both fold to k, giving K, k and U+212A.
      if (form != c) byForm[form].push_back(c);
    }
  } else {
    table.upper.resize(kMaxCodeUnit + 1);
    for (char32_t c = 0; c <= kMaxCodeUnit; ++c) {
      const char32_t form = upperCaseUnit(c);
      table.upper[c] = static_cast<char16_t>(form);
      if (form != c) byForm[form].push_back(c);
    }
  }
  for (auto& [form, members] : byForm) {
    members.push_back(form);
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    table.classes.push_back(std::move(members));
  }
  return table;
}

const CaseTable& caseTable(bool unicode) {
  // The first call, in either mode, builds both tables; initialization of local statics is
  // thread-safe.
  static const CaseTable unicodeTable = buildTable(true);
  static const CaseTable unitTable = buildTable(false);
  return unicode ? unicodeTable : unitTable;
}

}  // namespace

char32_t canonicalize(char32_t c, bool unicode) {
  if (unicode)
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
  if (c > kMaxCodeUnit) return c;
  return caseTable(false).upper[c];
}

CharSet closeOverCase(const CharSet& set, bool unicode) {
  std::vector<CharRange> ranges = set.ranges();
  for (const auto& members : caseTable(unicode).classes) {
    const bool touched =
        std::any_of(members.begin(), members.end(), [&](char32_t c) { return set.contains(c); });
    if (!touched) continue;
    // Members already in the set are added again, and fromRanges merges the duplicates.
    for (const char32_t c : members) ranges.push_back({c, c});
  }
  return CharSet::fromRanges(std::move(ranges));
}

CharSet canonicalPreimage(const CharSet& set, bool unicode) {
  std::vector<CharRange> ranges;
  for (const auto& members : caseTable(unicode).classes) {
    for (const char32_t c : members) {
      // With s in the set and U+017F outside it, unicode mode yields U+017F, which folds to s.
      if (!set.contains(c) && set.contains(canonicalize(c, unicode))) ranges.push_back({c, c});
    }
  }
  return CharSet::fromRanges(std::move(ranges));
}

}  // namespace quorvix::regex
