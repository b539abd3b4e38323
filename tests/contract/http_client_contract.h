#pragma once

// What every HTTP client must do, as one typed suite: the in-memory double runs it in the unit
// tests, the libcurl client against an HTTPS server on loopback. A backend's test file
// instantiates it with an environment type `Env` that gives:
//   std::unique_ptr<fw::HttpClientBackend> client(int max_redirects);
//   // The base address ("https://host:port") of a server that answers the paths below:
//   //   /final     200 with the body "arrived"
//   //   /hop       302 to "/final" (an address relative to the server)
//   //   /to-plain  302 to "http://" + the same server's host, port and "/final"
//   //   /loop      302 to "/loop"
//   std::string server();
//   // The address of a server that takes the connection and then never answers, and a wait
//   // (on another thread) until a request has reached it.
//   std::string silent_server();
//   void wait_for_silent_request();
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "framework/facilities/http_client.h"

namespace hm::contract {

// Keeps what arrived.
class CollectingSink final : public fw::HttpResponseSink {
 public:
  bool on_head(const fw::HttpResponseHead& head) override {
    status = head.status;
    ++heads;
    return true;
  }
  bool on_chunk(std::span<const uint8_t> chunk) override {
    body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    return true;
  }
  int status = 0;
  int heads = 0;
  std::string body;
};

template <class Env>
class HttpClientContract : public ::testing::Test {
 protected:
  Env env;
};

TYPED_TEST_SUITE_P(HttpClientContract);

TYPED_TEST_P(HttpClientContract, FollowsARedirectWithinHttps) {
  CollectingSink sink;
  auto got = this->env.client(10)->get(this->env.server() + "/hop", {}, sink, {});
  ASSERT_TRUE(got.ok()) << got.error().text();
  EXPECT_EQ(sink.heads, 1) << "only the final response is handed on";
  EXPECT_EQ(sink.status, 200);
  EXPECT_EQ(sink.body, "arrived");
}

// Rows: where the request goes; each is refused, and nothing reaches the receiver.
TYPED_TEST_P(HttpClientContract, LeavingHttpsOrRedirectingTooOftenIsRefused) {
  const std::string server = this->env.server();
  std::string plain = server;
  plain.replace(0, 5, "http");  // "https" -> "http"
  const struct {
    const char* name;
    std::string url;
    int max_redirects;
  } rows[] = {
      {"plain address", plain + "/final", 10},
      {"redirect to a plain address", server + "/to-plain", 10},
      {"endless redirects", server + "/loop", 10},
      {"one redirect over the limit", server + "/hop", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CollectingSink sink;
    auto got = this->env.client(row.max_redirects)->get(row.url, {}, sink, {});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().code, fw::errc::kRefused) << got.error().text();
    EXPECT_EQ(sink.heads, 0);
  }
}

TYPED_TEST_P(HttpClientContract, StopEndsAWaitingRequestPromptly) {
  auto client = this->env.client(10);
  std::stop_source stop;
  std::thread stopper([&] {
    this->env.wait_for_silent_request();
    stop.request_stop();
  });
  CollectingSink sink;
  const auto start = std::chrono::steady_clock::now();
  auto got = client->get(this->env.silent_server(), {}, sink, stop.get_token());
  const auto took = std::chrono::steady_clock::now() - start;
  stopper.join();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().code, fw::errc::kPlatform) << got.error().text();
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(sink.heads, 0);
}

TYPED_TEST_P(HttpClientContract, AStopAskedBeforeTheStartSendsNothing) {
  std::stop_source stop;
  stop.request_stop();
  CollectingSink sink;
  auto got = this->env.client(10)->get(this->env.server() + "/final", {}, sink, stop.get_token());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().code, fw::errc::kPlatform);
  EXPECT_EQ(sink.heads, 0);
}

REGISTER_TYPED_TEST_SUITE_P(HttpClientContract, FollowsARedirectWithinHttps,
                            LeavingHttpsOrRedirectingTooOftenIsRefused,
                            StopEndsAWaitingRequestPromptly, AStopAskedBeforeTheStartSendsNothing);

}  // namespace hm::contract
