// The server as a browser (or anything else on this machine) meets it: the
// built `quorvix --serve`, reached over plain sockets and a WebSocket client.

#include "shell/page_server.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/embedded_page.h"
#include "shell/page_client.h"
#include "shell/serve_process.h"

namespace quorvix::shell {
namespace {

using namespace probe;  // NOLINT(google-build-using-namespace)

// Puts the request together as plain text with nothing checked or escaped, so a test can send
// hosts and targets that a client library would refuse or correct. `Connection: close` asks the
// server to end the connection after its reply.
std::string get(std::string_view target, std::string_view host,
                std::optional<std::string_view> origin = std::nullopt,
                std::string_view method = "GET") {
  std::string request = std::string(method) + " " + std::string(target) +
                        " HTTP/1.1\r\nHost: " + std::string(host) + "\r\n";
  if (origin) request += "Origin: " + std::string(*origin) + "\r\n";
  return request + "Connection: close\r\n\r\n";
}

// False for a missing, odd or empty list alike, so snapshot() keeps waiting when this is its
// `accept`.
bool hasSuggestions(const json::JsonValue& snapshot) {
  const json::JsonValue* rows = memberOf(snapshot, "suggestions");
  return rows != nullptr && rows->isArray() && !rows->asArray().empty();
}

class PageServerTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test's body from running, so the tests can take a printed
  // port for granted.
  void SetUp() override { ASSERT_NE(server.port(), 0) << "no address printed: " << server.url(); }
  // GoogleTest builds a new fixture for each test, so no state passes between them. The server
  // also outlives the clients, which are locals of the test's body.
  ServeProcess server;
};

TEST_F(PageServerTest, DoorAdmitsOnlyTheTokenOurHostAndOurOrigin) {
  const std::string host = server.host();
  const std::string origin = server.origin();
  const std::string page = "/?token=" + server.token();
  const std::string socket = "/ws?token=" + server.token();
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  // The expected codes fix the order of the checks. Without the token a POST or an unknown path
  // gets the same 403 as the rest; 405 and 404 appear only once the door has let the request in,
  // so a stranger cannot learn which paths exist.
  const Case kCases[] = {
      {"the page", get(page, host), 200},
      {"the page by name", get("/index.html?token=" + server.token(), host), 200},
      {"the page from our origin", get(page, host, origin), 200},
      {"no token", get("/", host), 403},
      {"no token on another path", get("/favicon.ico", host), 403},
      {"wrong token", get("/?token=00000000000000000000000000000000", host), 403},
      {"token cut short", get(page.substr(0, page.size() - 1), host), 403},
      {"token in another parameter", get("/?t=" + server.token(), host), 403},
      {"localhost", get(page, "localhost:" + std::to_string(server.port())), 403},
      {"rebound name", get(page, "evil.example:" + std::to_string(server.port())), 403},
      {"foreign origin", get(page, host, "http://evil.example"), 403},
      {"two hosts",
       "GET " + page + " HTTP/1.1\r\nHost: " + host + "\r\nHost: evil.example\r\n" +
           "Connection: close\r\n\r\n",
       403},
      {"no host", "GET " + page + " HTTP/1.0\r\n\r\n", 403},
      {"post with a body, no token",
       "POST / HTTP/1.1\r\nHost: " + host +
           "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello",
       403},
      {"post with the token", get(page, host, std::nullopt, "POST"), 405},
      {"unknown path with the token", get("/secret?token=" + server.token(), host), 404},
      {"socket from our origin", upgradeRequest(socket, host, origin), 101},
      {"socket from no browser", upgradeRequest(socket, host, std::nullopt), 101},
      {"socket from a foreign origin", upgradeRequest(socket, host, "http://evil.example"), 403},
      {"socket from a null origin", upgradeRequest(socket, host, "null"), 403},
      {"socket without token", upgradeRequest("/ws", host, origin), 403},
      {"socket with a wrong token",
       upgradeRequest("/ws?token=" + std::string(32, 'f'), host, origin), 403},
      {"socket on a rebound name", upgradeRequest(socket, "evil.example", origin), 403},
      {"socket on a rebound name with our port",
       upgradeRequest(socket, "evil.example:" + std::to_string(server.port()), std::nullopt), 403},
      {"socket with a token cut short",
       upgradeRequest(socket.substr(0, socket.size() - 1), host, origin), 403},
      {"socket with a token run long", upgradeRequest(socket + "0", host, origin), 403},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new connection for each case: the earlier one was told to close, or has turned into a
    // WebSocket.
    RawSocket connection(server.port());
    ASSERT_TRUE(connection.connected());
    HttpReply reply = httpExchange(connection, c.request);
    EXPECT_EQ(reply.status, c.status);
    // A refusal has no body, so it does not say which check failed.
    if (c.status == 403) {
      EXPECT_EQ(reply.body, "");
    }
    // The protective headers are expected on refusals and errors too, not just on the page. A 101
    // carries no document, so it is left out.
    if (c.status != 101) {
      EXPECT_EQ(reply.headers["cache-control"], "no-store");
      EXPECT_EQ(reply.headers["x-content-type-options"], "nosniff");
      EXPECT_EQ(reply.headers["referrer-policy"], "no-referrer");
      EXPECT_NE(reply.headers["content-security-policy"].find("default-src 'none'"),
                std::string::npos);
    }
  }
  // All that was refused left the server as it was.
  PageClient client(server);
  client.send(R"({"type":"hello"})");
  EXPECT_TRUE(client.snapshot().has_value());
}

TEST_F(PageServerTest, ServesTheEmbeddedPageWithItsPolicy) {
  RawSocket connection(server.port());
  HttpReply reply = httpExchange(connection, get("/?token=" + server.token(), server.host()));
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, embeddedPage());
  EXPECT_EQ(reply.headers["content-type"], "text/html; charset=utf-8");
  const std::string& policy = reply.headers["content-security-policy"];
  for (const std::string& part :
       {std::string("default-src 'none'"), "connect-src ws://" + server.host() + ";",
        std::string("script-src 'unsafe-inline'"), std::string("style-src 'unsafe-inline'"),
        std::string("img-src data:"), std::string("media-src data:")}) {
    SCOPED_TRACE(part);
    EXPECT_NE(policy.find(part), std::string::npos) << policy;
  }
}

TEST_F(PageServerTest, HelloIsAnsweredWithASnapshotAndAnEditWithSuggestions) {
  PageClient client(server);
  ASSERT_TRUE(client.isOpen());
  client.send(R"({"type":"hello"})");
  const auto first = client.snapshot();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(textOf(*first, "type"), "snapshot");
  // Needed before the next check: textOf() gives "" for a missing member too, so that check alone
  // would pass without any text in the snapshot.
  ASSERT_NE(memberOf(*first, "inputText"), nullptr);  // a page's first snapshot has the text
  EXPECT_EQ(textOf(*first, "inputText"), "");

  client.send(R"({"type":"edit","text":"jwt","seq":1})");
  // Snapshots without suggestions are skipped, so it does not matter whether the edit's first one
  // already has them.
  const auto edited = client.snapshot(hasSuggestions);
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(textOf(memberOf(*edited, "suggestions")->asArray()[0], "toolId"), "jwt");
}

TEST_F(PageServerTest, EveryOpenPageHearsOfAChange) {
  PageClient typing(server);
  PageClient watching(server);
  typing.send(R"({"type":"hello"})");
  watching.send(R"({"type":"hello"})");
  // Both pages take their first snapshot before the edit. `watching` sends nothing afterwards, so
  // the suggestions it then receives come from the other page's change.
  ASSERT_TRUE(typing.snapshot().has_value());
  ASSERT_TRUE(watching.snapshot().has_value());
  typing.send(R"({"type":"edit","text":"jwt","seq":1})");
  EXPECT_TRUE(watching.snapshot(hasSuggestions).has_value());
}

TEST_F(PageServerTest, MalformedMessagesChangeNothing) {
  PageClient client(server);
  client.send(R"({"type":"hello"})");
  ASSERT_TRUE(client.snapshot().has_value());
  // A second hello, because a page's first snapshot may hold more than later ones. `before` and
  // `after` are then both answers to a repeated hello and can be compared whole.
  client.send(R"({"type":"hello"})");
  const auto before = client.snapshot();
  ASSERT_TRUE(before.has_value());

  // Well-formed JSON, but 100,000 arrays deep: a reader that recursed without a limit would run
  // out of stack.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  // Several of these carry the text "jwt", which brings up suggestions when an edit is taken, so a
  // message wrongly accepted would show in the final comparison.
  const std::string kMessages[] = {
      "",
      "not json",
      "[]",
      "42",
      "{}",
      R"({"type":7})",
      R"({"type":"bogus"})",
      R"({"type":"edit"})",
      R"({"type":"edit","text":5,"seq":1})",
      R"({"type":"edit","text":"jwt","seq":1)",  // cut short
      R"({"type":"advance","ms":60000})",
      R"({"type":"clipboard","text":"jwt"})",
      R"({"type":"click","target":"nowhere"})",
      R"({"type":"clipboard-text","id":424242,"text":"jwt"})",
      R"({"type":"clipboard-written","id":1,"ok":true})",
      deep,
  };
  for (const auto& message : kMessages) client.send(message);
  // A binary message is an event, a line feed and the event's text.
  const std::string kBinaryMessages[] = {
      R"({"type":"edit","text":"jwt","seq":2})",  // no line feed
      R"({"type":"edit","text":"jwt","seq":2})"
      "\njwt",  // a text twice
      "not json\njwt",
      R"(["edit"])"
      "\njwt",
      R"({"type":"edit","seq":2})"
      "\nj\xFFwt",  // a text that is not UTF-8
      R"({"type":"bogus"})"
      "\njwt",
  };
  for (const auto& message : kBinaryMessages) client.sendBinary(message);

  // Messages on one socket arrive in the order sent, so the server reaches this hello after the
  // malformed ones.
  client.send(R"({"type":"hello"})");
  const auto after = client.snapshot();
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(*after == *before) << json::writeCompact(*after);
  // A message that makes no sense is ignored and the socket stays open, unlike the broken frames
  // of the next test.
  EXPECT_TRUE(client.isOpen());
}

TEST_F(PageServerTest, BrokenFramesCloseOnlyTheirOwnSocket) {
  PageClient bystander(server);
  bystander.send(R"({"type":"hello"})");
  ASSERT_TRUE(bystander.snapshot().has_value());

  // The socket ends with a close frame and the reason's code, or (libsoup
  // 3.2, for a message over the limit) by closing the connection at once.
  struct Case {
    const char* name;
    std::string frame;
    std::set<int> endings;  // close codes; 0: closed without a close frame
  };
  // In the last frame, 0x81 marks a complete text message and 0x02 a length of two with the mask
  // bit clear, which WebSocket forbids to a client: code 1002, protocol error. 1007 stands for
  // invalid text and 1009 for a message too big.
  const Case kCases[] = {
      // Only the header is sent: the length alone must be refused.
      {"a message over the limit", clientFrame(0x1, "", kMaxPageMessageBytes + 1), {0, 1009}},
      {"text that is not UTF-8", clientFrame(0x1, "\xFF\xFE{}"), {1007}},
      {"an unmasked frame", std::string("\x81\x02{}"), {0, 1002}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A raw socket, since a WebSocket library would not send frames like these.
    RawSocket socket(server.port());
    HttpReply upgraded = httpExchange(
        socket, upgradeRequest("/ws?token=" + server.token(), server.host(), server.origin()));
    ASSERT_EQ(upgraded.status, 101);
    ASSERT_TRUE(socket.sendAll(c.frame));
    const auto ending = serverCloseCode(socket);
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(c.endings.contains(*ending)) << *ending;
  }
  // The bystander connected before the broken frames came. Its edit still being answered shows
  // that the server and its other sockets carried on.
  bystander.send(R"({"type":"edit","text":"jwt","seq":1})");
  EXPECT_TRUE(bystander.snapshot(hasSuggestions).has_value());
}

TEST_F(PageServerTest, ALargePasteIsTaken) {
  PageClient client(server);
  client.send(R"({"type":"hello"})");
  ASSERT_TRUE(client.snapshot().has_value());
  // A 20 MB JSON document, as JSON text inside the event and as the text
  // of a binary message, as the page sends it.
  std::string document = "[";
  while (document.size() < 20'000'000) document += R"({"id":12345,"name":"quorvix"},)";
  // Replaces the comma after the last item, which would make the array invalid. An item has 30
  // bytes, so 666,667 of them and the opening bracket give 20,000,011 bytes.
  document.back() = ']';
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "JSON");
    client.send(R"({"type":"key","key":"Escape"})");
    client.send(R"({"type":"key","key":"Escape"})");
    // The Escapes may change nothing in the first round; the hello brings a snapshot in any case.
    client.send(R"({"type":"hello"})");
    // The second round starts with the first one's result still on show. Waiting until it is gone
    // makes sure that the result awaited below belongs to this round's paste.
    ASSERT_TRUE(
        client
            .snapshot([](const json::JsonValue& s) { return textOf(s, "mainColumn") != "result"; })
            .has_value());
    if (binary) {
      // After the line feed the document follows as it is. In the JSON form below, the six quotes
      // of an item are escaped, so 30 bytes become 36 and the message grows to about 24 MB.
      client.sendBinary(R"({"type":"paste","seq":1})" + std::string("\n") + document);
    } else {
      std::string event = R"({"type":"paste","text":)";
      json::appendJsonString(event, document);
      client.send(event + "}");
    }
    const auto shown = client.snapshot(
        [](const json::JsonValue& s) { return textOf(s, "mainColumn") == "result"; },
        milliseconds(120'000));
    ASSERT_TRUE(shown.has_value());
    // The size counted is that of the document itself, 20,000,011 in both rounds, not that of the
    // larger escaped message.
    EXPECT_EQ(shown->asObject().find("inputBytes")->asNumber(),
              static_cast<double>(document.size()));
    EXPECT_TRUE(client.isOpen());
  }
}

TEST_F(PageServerTest, ClipboardRequestsGoToTheMostRecentlyActivePage) {
  // Makes a condition for snapshot(). The inner lambda keeps its own copy of `text`, as the
  // parameter is gone when the condition is called.
  const auto holds = [](std::string text) {
    return [text](const json::JsonValue& snapshot) {
      const json::JsonValue* items = memberOf(snapshot, "clipboardItems");
      if (items == nullptr || !items->isArray()) return false;
      for (const auto& item : items->asArray()) {
        if (textOf(item, "text") == text) return true;
      }
      return false;
    };
  };
  PageClient first(server);
  PageClient second(server);
  // Different texts, so the clipboard items in a snapshot tell which page was asked.
  first.clipboardText = "copied in the first tab";
  second.clipboardText = "copied in the second tab";
  first.send(R"({"type":"hello"})");
  ASSERT_TRUE(first.snapshot().has_value());
  second.send(R"({"type":"hello"})");
  // The watcher polls once a second, through the page that spoke last.
  ASSERT_TRUE(second.snapshot(holds("copied in the second tab")).has_value());
  // Takes in requests that were sent to the first page before the second one spoke, so that the
  // count below starts from a settled number.
  first.idle(milliseconds(100));
  const std::size_t firstAsked = first.clipboardRequests.size();
  // Longer than one polling interval, so at least one request falls due in it. Both clients share
  // the default context, so a message to the first page would be queued meanwhile; the short
  // idle() after this takes it out and counts it.
  second.idle(milliseconds(1500));
  first.idle(milliseconds(10));
  EXPECT_EQ(first.clipboardRequests.size(), firstAsked);

  // Not a hello: an ordinary event is enough to make the first page the active one again.
  first.send(R"({"type":"view","firstLine":0,"lineCount":50})");
  EXPECT_TRUE(first.snapshot(holds("copied in the first tab")).has_value());
}

TEST_F(PageServerTest, ACopyIsAWriteThroughThePage) {
  PageClient client(server);
  client.send(R"({"type":"hello"})");
  ASSERT_TRUE(client.snapshot().has_value());
  client.send(R"({"type":"edit","text":"base64 hello","seq":1})");
  client.send(R"({"type":"key","key":"Enter","code":"Enter","cmd":false,"ctrl":false,)"
              R"("shift":false,"alt":false})");
  ASSERT_TRUE(
      client.snapshot([](const json::JsonValue& s) { return textOf(s, "mainColumn") == "result"; })
          .has_value());
  // The first Enter ran the tool and brought up its result; the second one copies that result.
  client.send(R"({"type":"key","key":"Enter","code":"Enter","cmd":false,"ctrl":false,)"
              R"("shift":false,"alt":false})");
  // Waiting here also does the page's part: snapshot() answers the write request on its way, with
  // `ok` true by default.
  const auto copied = client.snapshot([](const json::JsonValue& s) {
    const json::JsonValue* count = memberOf(s, "copyCount");
    return count != nullptr && count->isNumber() && count->asNumber() == 1;
  });
  ASSERT_TRUE(copied.has_value());
  std::vector<std::string> written;
  // The watcher's read requests are in the list too, so the writes are picked out. Comparing the
  // whole vector also rules out a second write; "aGVsbG8=" is "hello" in Base64.
  for (const auto& request : client.clipboardRequests) {
    if (textOf(request, "type") == "clipboard-write") written.push_back(textOf(request, "text"));
  }
  EXPECT_EQ(written, std::vector<std::string>{"aGVsbG8="});
}

}  // namespace
}  // namespace quorvix::shell
