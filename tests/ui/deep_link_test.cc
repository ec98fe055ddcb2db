/*
 * Checks how a link is turned into a launcher command of the form "word input". The first test
 * pins chosen links to written-out answers. The second evaluates the same steps in Node over a
 * list of odd links and compares the results one by one. On both sides a link without a command is
 * reduced to the text "none".
 */
#include "ui/deep_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/node_oracle.h"

namespace quorvix::ui {
namespace {

TEST(DeepLink, Commands) {
  struct Case {
    const char* url;
    std::optional<const char*> command;
  };
  const Case kCases[] = {
      {"quorvix://json?q=%5B1%2C2%5D", "json [1,2]"},
      {"quorvix://json/%5B1%2C2%5D", "json [1,2]"},
      {"quorvix:json/%5B1%2C2%5D", "json [1,2]"},
      {"quorvix://url?q=a%2520b", "url a%20b"},
      {"quorvix://uuid", "uuid"},
      {"quorvix://b64?q=a+b", "b64 a b"},         // the query reads "+" as a space
      {"quorvix://JSON/%7B%7D", "JSON {}"},       // the word is left as written
      {"quorvix://json/%E0%A4%A", std::nullopt},  // the path does not decode
      {"quorvix:///", std::nullopt},              // no tool word
      {"quorvix:", std::nullopt},
      {"not a url", std::nullopt},
      {"quorvix://json/a%2Fb?q=ignored", "json a/b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    const auto command = deepLinkCommand(c.url);
    if (c.command) {
      ASSERT_TRUE(command);
      EXPECT_EQ(*command, *c.command);
    } else {
      // The streamed value is evaluated only when the check fails, and then `command` holds one,
      // so the dereference is valid.
      EXPECT_FALSE(command) << *command;
    }
  }
}

// The same steps through the URL parser of a JavaScript engine.
TEST(DeepLink, AgreesWithNode) {
  const std::vector<std::string> urls = {"quorvix://json?q=%7B%22a%22%3A1%7D",
                                         "quorvix://epoch/1700000000",
                                         "quorvix:epoch/now",
                                         "quorvix://ts",
                                         "quorvix://hash?q=",
                                         "quorvix://hash?q",
                                         "quorvix://hash?x=1&q=a&q=b",
                                         "quorvix:/json/%5B%5D",
                                         "quorvix:////json/x",
                                         "quorvix://j%73on/x",
                                         "quorvix://json/%ZZ",
                                         "quorvix://json/a/b/c",
                                         "quorvix://h\xC3\xA9llo/x",
                                         "quorvix:json",
                                         "quorvix:json/",
                                         "QUORVIX://Json?q=%F0%9F%98%80",
                                         "quorvix://json/%20%20",
                                         "quorvix://b64?q=%E2%82%AC+%26",
                                         "quorvix:?q=1",
                                         "http://json/x",
                                         "quorvix://json/x#frag",
                                         "quorvix://json?q=%",
                                         "quorvix:%2Fjson/x"};
  const std::string expression = R"JS((() => {
      let u; try { u = new URL(s); } catch { return 'none'; }
      const path = u.pathname.replace(/^\/+/, '');
      let word, input = '';
      if (u.host !== '') { word = u.host; input = path; }
      else { const i = path.indexOf('/'); word = i < 0 ? path : path.slice(0, i);
             input = i < 0 ? '' : path.slice(i + 1); }
      if (input !== '') { try { input = decodeURIComponent(input); } catch { return 'none'; } }
      else { input = u.searchParams.get('q') ?? ''; }
      if (word === '') return 'none';
      return input === '' ? word : word + ' ' + input;
    })())JS";
  const auto expected = testing::runNodeOnStrings(expression, urls);
  // Guards the indexing of `expected` in the loop below.
  ASSERT_EQ(expected.size(), urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    SCOPED_TRACE(urls[i]);
    EXPECT_EQ(deepLinkCommand(urls[i]).value_or("none"), expected[i]);
  }
}

}  // namespace
}  // namespace quorvix::ui
