/*
 * Checks the SQL formatter, which works on text alone: it collapses white space, writes known
 * keywords in capitals and starts a new line before them. The table calls formatSql directly, and
 * the last test goes through sqlExecute to check the result wrapped around the text.
 */
#include "tools/sql_formatter.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvix::tools {
namespace {

TEST(SqlFormatterTest, BreaksAtKeywords) {
  struct Case {
    std::string input;
    std::string output;
  };
  // The blank before a keyword gives way to the line break, so no line ends in a blank, and a
  // keyword at the very start gets no break. Compounds count as one keyword: "delete from t" stays
  // on one line although "from" alone would break. An underscore belongs to a word and a dot does
  // not, so "a_from" is kept while "x.from" is split after the dot.
  const Case kCases[] = {
      {"select a, b from t where x = 1 and y = 2 order by a",
       "SELECT a, b\nFROM t\nWHERE x = 1\nAND y = 2\nORDER BY a"},
      {"select * from a left join b on a.id = b.id",
       "SELECT *\nFROM a\nLEFT JOIN b\nON a.id = b.id"},
      {"delete from t where x = 1", "DELETE FROM t\nWHERE x = 1"},
      {"insert into t (a) values (1)", "INSERT INTO t (a)\nVALUES (1)"},
      {"update t set a = 1", "UPDATE t\nSET a = 1"},
      {"SeLeCt x FrOm y GROUP   by z having count(*) > 1 limit 5 offset 10",
       "SELECT x\nFROM y\nGROUP BY z\nHAVING count(*) > 1\nLIMIT 5\nOFFSET 10"},
      // White space of every kind collapses; a compound keyword needs its
      // words one blank apart after that.
      {"  select\n\ta\r\nfrom\u00a0t  ", "SELECT a\nFROM t"},
      {"select a from b inner\njoin c on d", "SELECT a\nFROM b\nINNER JOIN c\nON d"},
      // Whole words only: "order" and "selected" are no keywords, "end" is.
      {"select order, selected, end from t", "SELECT order, selected,\nEND\nFROM t"},
      {"select a_from, from_b, x.from from t", "SELECT a_from, from_b, x.\nFROM\nFROM t"},
      // No lexer: keywords in strings are broken at too.
      {"select 'a and b' from t", "SELECT 'a\nAND b'\nFROM t"},
      {"case when a then b else c end", "CASE\nWHEN a\nTHEN b\nELSE c\nEND"},
      {"create table t (id int); drop table u; alter table v add c",
       "CREATE TABLE t (id int);\nDROP TABLE u;\nALTER TABLE v add c"},
      {"select 1 union select 2", "SELECT 1\nUNION\nSELECT 2"},
      {"a or b", "a\nOR b"},
      {"right join x", "RIGHT JOIN x"},
      {"left  join x", "LEFT JOIN x"},
      {"left join", "LEFT JOIN"},
      {"", ""},
      {"   ", ""},
      {"no keywords here", "no keywords here"},
      {"élect sélect select", "élect sélect\nSELECT"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(formatSql(c.input), c.output);
  }
}

TEST(SqlFormatterTest, ResultCopiesTheOutput) {
  platform::FixedClock clock(0);
  class NoRandom final : public platform::RandomSource {
   public:
    void fill(std::span<std::byte>) override {}
  } random;
  // Formatting has no use for time or random bytes, so a clock at zero and a source that writes
  // nothing will do.
  const ToolResult result = sqlExecute("select 1", ToolEnv{clock, random});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.output.view(), "SELECT 1");
  // The copy value is the formatted text itself, and meta stays empty.
  ASSERT_TRUE(result.copyValue.has_value());
  EXPECT_EQ(result.copyValue->view(), "SELECT 1");
  EXPECT_TRUE(result.meta.empty());
}

}  // namespace
}  // namespace quorvix::tools
