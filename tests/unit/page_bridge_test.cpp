/*
 * Checks how a raw text message from the page becomes a host call or an immediate error reply, and
 * three helpers that build text sent back to a page. A message is a JSON object whose `request`
 * member is itself JSON held as a string, so the bridge parses twice. Messages that fail a check
 * are answered at once and never reach the host. A call that passes reaches the host as a
 * `PageCall` carrying the committed address, and its reply is sent only when the host answers.
 * Parameter tables cover stale origins, malformed text and each size, nesting and length bound.
 */
#include "framework/page_bridge.h"

#include <gtest/gtest.h>

#include <vector>

namespace hm {
namespace {

// Keeps the calls that reach it; a test answers them itself.
class RecordingHost final : public fw::NativeWindowHost {
 public:
  void on_window_event(fw::WindowEvent& /*event*/) override {}
  // Stores the call without answering it, so nothing reaches `replies` until a test calls `reply`
  // on a stored call.
  void on_page_call(fw::PageCall call) override { calls.push_back(std::move(call)); }
  void on_page_committed(const std::string& /*url*/) override {}
  void on_web_process_failed(const fw::WebProcessFailure& /*failure*/) override {}

  std::vector<fw::PageCall> calls;
};

constexpr const char* kCommitted = "http://127.0.0.1:47311/app/page";

// A message as the bridge script posts it.
std::string message(const std::string& href, const fw::Json& request) {
  // The request is dumped to a string before being placed in the envelope, matching the double
  // encoding the bridge expects; `RequestNotText` shows that an object in its place is refused.
  return fw::Json{{"href", href}, {"request", request.dump()}}.dump();
}

class PageBridge : public ::testing::Test {
 protected:
  // Every reply the bridge sends is appended to `replies` in order, whether it comes from the
  // bridge itself or later from a host call.
  void dispatch(const std::string& text, const std::string& committed = kCommitted) {
    fw::dispatch_bridge_message(text, committed, host,
                                [this](std::string reply) { replies.push_back(std::move(reply)); });
  }
  // Fails the test unless exactly one reply was sent, but still returns a null Json when there is
  // none so later checks report instead of crashing.
  fw::Json only_reply() const {
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? fw::Json() : fw::Json::parse(replies.front());
  }

  RecordingHost host;
  std::vector<std::string> replies;
};

TEST_F(PageBridge, CallOfTheCommittedOriginReachesTheHostWithTheCommittedAddress) {
  // The document may have moved within its origin (history.pushState) since the commit.
  dispatch(message("http://127.0.0.1:47311/elsewhere#x",
                   {{"id", 7}, {"command", "set-presence"}, {"args", {{"id", "t1"}}}}));
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].command, "set-presence");
  EXPECT_EQ(host.calls[0].args, (fw::Json{{"id", "t1"}}));
  // `page_url` is the committed address, not the href the page stamped on the message.
  EXPECT_EQ(host.calls[0].page_url, kCommitted);
  // Routing a call sends nothing by itself; the reply comes only from the host.
  EXPECT_TRUE(replies.empty());

  host.calls[0].reply(fw::Reply::value_of({{"ok", true}}));
  // A value reply carries the request's id, `ok` true and the value.
  EXPECT_EQ(only_reply(), (fw::Json{{"id", 7}, {"ok", true}, {"value", {{"ok", true}}}}));
}

TEST_F(PageBridge, RefusalReachesThePageAsAnErrorReply) {
  dispatch(message(kCommitted, {{"id", 3}, {"command", "get-presence"}}));
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].args, fw::Json::object());  // absent args read as an empty object
  // A failure reply carries `ok` false and the message under `error`, with no `value`.
  host.calls[0].reply(fw::Reply::failure("get-presence not allowed"));
  EXPECT_EQ(only_reply(),
            (fw::Json{{"id", 3}, {"ok", false}, {"error", "get-presence not allowed"}}));
}

struct StampCase {
  const char* name;
  const char* href;
  const char* committed;
};

class StaleStamp : public PageBridge, public ::testing::WithParamInterface<StampCase> {};

TEST_P(StaleStamp, IsRefusedWithoutReachingTheHost) {
  // The second argument replaces the committed address, so both sides of the origin comparison
  // come from the case.
  dispatch(message(GetParam().href, {{"id", 11}, {"command", "page-alive"}}), GetParam().committed);
  EXPECT_TRUE(host.calls.empty());
  const fw::Json reply = only_reply();
  // A refused call still echoes its id, because the request was parsed before the origin check
  // refused it.
  EXPECT_EQ(reply["id"], 11);
  EXPECT_EQ(reply["ok"], false);
  EXPECT_TRUE(reply["error"].is_string());
}

// Each case changes one part of the origin, swaps local and remote addresses, has no commit, or
// uses about:blank, which is refused even though both sides are the same text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaleStamp,
    ::testing::Values(
        StampCase{"OtherHost", "http://127.0.0.2:47311/", kCommitted},
        StampCase{"OtherPort", "http://127.0.0.1:8080/", kCommitted},
        StampCase{"OtherScheme", "https://127.0.0.1:47311/", kCommitted},
        StampCase{"LocalStampRemoteCommit", "harrowmint://localhost/index.html", kCommitted},
        StampCase{"RemoteStampLocalCommit", kCommitted, "harrowmint://localhost/index.html"},
        StampCase{"NothingCommittedYet", kCommitted, ""},
        StampCase{"OpaqueDocument", "about:blank", "about:blank"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MalformedCase {
  const char* name;
  std::string text;
  fw::Json id;  // what the reply carries
};

class MalformedMessage : public PageBridge, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedMessage, GetsExactlyOneErrorReply) {
  dispatch(GetParam().text);
  EXPECT_TRUE(host.calls.empty());
  const fw::Json reply = only_reply();
  EXPECT_EQ(reply["id"], GetParam().id);
  EXPECT_EQ(reply["ok"], false);
}

// Until the request parses as an object, no id can be read and the reply carries null. From
// `CommandMissing` onward the id is echoed. `StampMissing` echoes 8, so the request is parsed
// before the missing href is noticed.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedMessage,
    ::testing::Values(
        MalformedCase{"Empty", "", nullptr}, MalformedCase{"NotJson", "{", nullptr},
        MalformedCase{"NotAnObject", "[1]", nullptr},
        MalformedCase{"RequestMissing", fw::Json{{"href", kCommitted}}.dump(), nullptr},
        MalformedCase{"RequestNotText",
                      fw::Json{{"href", kCommitted}, {"request", {{"id", 1}}}}.dump(), nullptr},
        MalformedCase{"RequestNotJson",
                      fw::Json{{"href", kCommitted}, {"request", "not json"}}.dump(), nullptr},
        MalformedCase{"CommandMissing", message(kCommitted, {{"id", 4}}), 4},
        MalformedCase{"CommandNotText", message(kCommitted, {{"id", 5}, {"command", 1}}), 5},
        MalformedCase{"CommandEmpty", message(kCommitted, {{"id", 6}, {"command", ""}}), 6},
        MalformedCase{"StampMissing",
                      fw::Json{{"request", fw::Json{{"id", 8}, {"command", "x"}}.dump()}}.dump(),
                      8}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Bounds: nothing a page sends is walked, echoed or built beyond them ----

std::string nested(int levels, const std::string& inner = "") {
  // nested(3) gives "[[[]]]", and nested(2, "1") gives "[[1]]".
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// A message whose request is `call` as written, from the committed page.
std::string raw_message(const std::string& call) {
  // The call text is inserted as written, so a test can send JSON far deeper than a Json value
  // could be built from.
  return fw::Json{{"href", kCommitted}, {"request", call}}.dump();
}

// A call with `id` whose message is exactly `size` bytes, padded in its arguments.
std::string message_of_size(std::size_t size) {
  // Measures the message with an empty pad. Each 'x' then adds exactly one byte, since it needs no
  // escaping, so the result is exactly `size` bytes. `size` must be at least the empty message's
  // length.
  const std::string empty =
      message(kCommitted, {{"id", 9}, {"command", "x"}, {"args", {{"p", ""}}}});
  return message(
      kCommitted,
      {{"id", 9}, {"command", "x"}, {"args", {{"p", std::string(size - empty.size(), 'x')}}}});
}

// Far past `kMaxCallNesting`, so the depth checks must stop the message rather than walk it.
constexpr int kDeep = 100000;

struct EnvelopeCase {
  const char* name;
  std::string message;
  bool routed;
  fw::Json id;  // what the reply carries
};
// Prints only the case name, so a failure does not dump a message of up to 100000 brackets or the
// size-limit payload.
void PrintTo(const EnvelopeCase& c, std::ostream* os) {
  *os << c.name;
}

class Envelope : public PageBridge, public ::testing::WithParamInterface<EnvelopeCase> {};

TEST_P(Envelope, IsRoutedOrRefusedWithoutEchoingThePage) {
  const EnvelopeCase& c = GetParam();
  dispatch(c.message);
  ASSERT_EQ(host.calls.size(), c.routed ? 1u : 0u);
  // A routed call is answered with a null value so that every case ends with exactly one reply.
  if (c.routed) host.calls[0].reply(fw::Reply::value_of(nullptr));
  const fw::Json reply = only_reply();
  EXPECT_EQ(reply["id"], c.id);
  EXPECT_EQ(reply["ok"], c.routed);
  if (!c.routed) {
    EXPECT_TRUE(reply["error"].is_string());
    // An error reply stays short even when the message held a huge id or command, so refusals
    // never echo what the page sent.
    EXPECT_LT(replies.front().size(), 200u) << "the reply repeats what the page sent";
  }
}

// An id must be a number, fractions included, or a string of at most `kMaxCallIdBytes`; any other
// id is refused and the reply carries null. Over-long commands and over-deep args still echo id 9,
// so those checks run after the id is read. Depth counts the call object as 1 and args as 2, so
// kMaxCallNesting - 2 arrays reach the limit exactly and one more array is refused. A deep value
// beside the request and an over-size message are refused with null, before the request is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, Envelope,
    ::testing::Values(
        EnvelopeCase{"DeepId",
                     raw_message(R"({"id":)" + nested(kDeep) + R"(,"command":"page-alive"})"),
                     false, nullptr},
        EnvelopeCase{"IdAsShallowArray", message(kCommitted, {{"id", {1}}, {"command", "x"}}),
                     false, nullptr},
        EnvelopeCase{"IdAsObject", message(kCommitted, {{"id", {{"n", 1}}}, {"command", "x"}}),
                     false, nullptr},
        EnvelopeCase{"IdAsBoolean", message(kCommitted, {{"id", true}, {"command", "x"}}), false,
                     nullptr},
        EnvelopeCase{"IdNull", message(kCommitted, {{"id", nullptr}, {"command", "x"}}), false,
                     nullptr},
        EnvelopeCase{"IdMissing", message(kCommitted, {{"command", "x"}}), false, nullptr},
        EnvelopeCase{"IdTextTooLong",
                     message(kCommitted,
                             {{"id", std::string(fw::kMaxCallIdBytes + 1, 'a')}, {"command", "x"}}),
                     false, nullptr},
        EnvelopeCase{
            "IdTextAtLimit",
            message(kCommitted, {{"id", std::string(fw::kMaxCallIdBytes, 'a')}, {"command", "x"}}),
            true, std::string(fw::kMaxCallIdBytes, 'a')},
        EnvelopeCase{"IdWithFraction", message(kCommitted, {{"id", 2.5}, {"command", "x"}}), true,
                     2.5},
        EnvelopeCase{
            "DeepArgs",
            raw_message(R"({"id":9,"command":"set-presence","args":)" + nested(kDeep) + "}"), false,
            9},
        // The call, its arguments and 30 arrays: the deepest call that passes.
        EnvelopeCase{"ArgsAtNestingLimit",
                     raw_message(R"({"id":9,"command":"x","args":{"a":)" +
                                 nested(fw::kMaxCallNesting - 2) + "}}"),
                     true, 9},
        EnvelopeCase{"ArgsBeyondNestingLimit",
                     raw_message(R"({"id":9,"command":"x","args":{"a":)" +
                                 nested(fw::kMaxCallNesting - 1) + "}}"),
                     false, 9},
        EnvelopeCase{"DeepBesideTheCall",
                     R"({"href":")" + std::string(kCommitted) + R"(","x":)" + nested(kDeep) +
                         R"(,"request":"{\"id\":9,\"command\":\"x\"}"})",
                     false, nullptr},
        EnvelopeCase{
            "CommandAtLengthLimit",
            message(kCommitted, {{"id", 9}, {"command", std::string(fw::kMaxCommandBytes, 'c')}}),
            true, 9},
        EnvelopeCase{"CommandBeyondLengthLimit",
                     message(kCommitted,
                             {{"id", 9}, {"command", std::string(fw::kMaxCommandBytes + 1, 'c')}}),
                     false, 9},
        EnvelopeCase{"AtSizeLimit", message_of_size(fw::kMaxBridgeMessageBytes), true, 9},
        EnvelopeCase{"BeyondSizeLimit", message_of_size(fw::kMaxBridgeMessageBytes + 1), false,
                     nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The bridge substitutes `{}` only when args are absent; any other shape is passed on unchanged.
TEST_F(PageBridge, ArgumentsOfAnotherShapeReachTheRouterAsSent) {
  // The router, not the bridge, rejects them with the invalid-argument error.
  dispatch(
      message(kCommitted, {{"id", 1}, {"command", "set-presence"}, {"args", fw::Json::array()}}));
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].args, fw::Json::array());
  host.calls[0].reply(fw::Reply::failure("rejected"));
}

TEST(JsStringLiteral, EscapesWhatCouldEndOrBreakTheLiteral) {
  // Holds a quote, a backslash, a newline, the two JavaScript line terminators U+2028 and U+2029,
  // a closing script tag and the lone byte 0xff, which is not valid UTF-8.
  const std::string text = "a\"b\\c\nd\u2028e\u2029f</script>\xff";
  const std::string literal = fw::js_string_literal(text);
  EXPECT_EQ(literal.find('\n'), std::string::npos);
  // Every byte of the literal is below 0x80, so the line terminators must appear as escapes.
  for (unsigned char c : literal)
    EXPECT_LT(c, 0x80) << literal;  // no raw U+2028/U+2029
  // A JSON string literal in ASCII is a JavaScript string literal; it reads back as the text,
  // with the invalid byte replaced.
  EXPECT_EQ(fw::Json::parse(literal).get<std::string>(),
            "a\"b\\c\nd\u2028e\u2029f</script>\xef\xbf\xbd");
}

// The script carries a JSON string literal whose contents are the JSON text of {event, payload}.
// The test cuts off the fixed head and tail, then parses twice: first to get the string, then to
// get the object.
TEST(EventDispatchScript, CarriesEventAndPayloadAsJsonText) {
  // The text tries to leave the literal with quotes, an apostrophe and a closing parenthesis, and
  // includes U+2028.
  const fw::Json payload = {{"text", "x\u2028y\"');alert(1);//"}, {"n", 2}};
  const std::string script = fw::event_dispatch_script("presence-changed", payload);
  const std::string head = "document.dispatchEvent(new CustomEvent('harrowmint:event', {detail: ";
  const std::string tail = "}));";
  ASSERT_EQ(script.substr(0, head.size()), head);
  ASSERT_EQ(script.substr(script.size() - tail.size()), tail);
  const std::string literal = script.substr(head.size(), script.size() - head.size() - tail.size());
  const fw::Json detail = fw::Json::parse(fw::Json::parse(literal).get<std::string>());
  EXPECT_EQ(detail, (fw::Json{{"event", "presence-changed"}, {"payload", payload}}));
}

TEST(BridgeReplyText, InvalidTextInAValueIsReplacedNotThrown) {
  // "\xc3" is a two-byte UTF-8 lead byte with nothing after it; the reply holds U+FFFD (EF BF BD)
  // in its place instead of throwing.
  const std::string text = fw::bridge_reply_text(1, fw::Reply::value_of("bad \xc3"));
  EXPECT_EQ(fw::Json::parse(text)["value"], "bad \xef\xbf\xbd");
}

}  // namespace
}  // namespace hm
