/*
 * Implements the framework's HTTP backend with libcurl. fetch builds an easy handle and a header
 * list, points the header, body and progress callbacks at a Transfer on its stack, and runs the
 * transfer on the calling thread. The response head is handed to the sink once, either with the
 * first body chunk or after a bodiless transfer. A sink that refuses ends the transfer with
 * errc::kRefused. A stop request ends it through the progress callback. Each Transfer serves one
 * call only.
 */
#include "platform/gtk/curl_http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

namespace hm::gtk {
namespace {

// The connection must be made within 30 seconds.
constexpr long kConnectTimeoutSeconds = 30;
// A transfer slower than 1 byte per second for 30 seconds is aborted.
constexpr long kStallBytesPerSecond = 1;
constexpr long kStallSeconds = 30;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One transfer's state, shared with libcurl's callbacks.
struct Transfer {
  CURL* easy = nullptr;
  fw::HttpResponseSink* sink = nullptr;
  std::stop_token stop;
  fw::HttpResponseHead head;  // of the latest response; a redirect starts it anew
  // This flag guards the single hand-over of the head, whichever path reaches it first.
  bool head_delivered = false;
  bool sink_aborted = false;

  // The status is read from libcurl when the head is delivered. The head counts as delivered even
  // when the sink refuses it.
  bool deliver_head() {
    head_delivered = true;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    head.status = static_cast<int>(status);
    if (!sink->on_head(head)) sink_aborted = true;
    return !sink_aborted;
  }
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  // Trailing CR and LF are also stripped, because each header line arrives with its line ending.
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // A status line begins a new response, so headers from an earlier response are dropped.
  if (line.starts_with("HTTP/")) {
    t->head.headers.clear();
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    t->head.headers.push_back(
        {std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  }
  // Reporting the full size tells libcurl to go on.
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // The head is delivered before the first chunk, so by then every header has been collected.
  if (!t->head_delivered && !t->deliver_head()) return CURL_WRITEFUNC_ERROR;
  const std::span<const uint8_t> chunk(reinterpret_cast<const uint8_t*>(data), size * count);
  if (!t->sink->on_chunk(chunk)) {
    t->sink_aborted = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero return makes libcurl abort the transfer.
  return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

}  // namespace

CurlHttpClient::CurlHttpClient(fw::HttpClientConfig config)
    : fw::HttpClientBackend(std::move(config)) {
  // libcurl is initialised once per process, by the first client to be constructed.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

fw::Result<void> CurlHttpClient::fetch(const std::string& url,
                                       const std::vector<fw::HttpHeader>& headers,
                                       fw::HttpResponseSink& sink, std::stop_token stop) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return fw::Error::make(fw::errc::kPlatform, "cannot create an HTTP transfer");
  std::unique_ptr<curl_slist, ListDeleter> list;
  for (const auto& h : headers) {
    const std::string line = h.name + ": " + h.value;
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    // On failure the list built so far is still owned by `list` and is freed.
    if (!grown) return fw::Error::make(fw::errc::kPlatform, "out of memory");
    (void)list.release();
    list.reset(grown);
  }

  Transfer t;
  t.easy = easy.get();
  t.sink = &sink;
  t.stop = std::move(stop);
  // libcurl writes a detail message here; it is appended to the error text.
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // The framework follows redirects and keeps to HTTPS; libcurl is told the same, so that no
  // other protocol is ever spoken. The peer and its name are always checked.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  // No redirect is followed here; each response goes to the sink as it is.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 also requires the certificate to match the host name.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef HM_UPDATE_CA_FILE
  // A test build's extra CA; the system's certificate folder stays trusted beside it.
  if (std::string_view(HM_UPDATE_CA_FILE).size() > 0) {
    curl_easy_setopt(e, CURLOPT_CAINFO, HM_UPDATE_CA_FILE);
  }
#endif
  curl_easy_setopt(e, CURLOPT_USERAGENT, config().user_agent.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list.get());
  // Headers from a proxy's CONNECT reply are kept out of on_header and so out of the head.
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  // Progress callbacks, and with them the stop check, run only when this is 0.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode done = curl_easy_perform(e);
  // This is checked first because a sink's refusal makes libcurl report a write error.
  if (t.sink_aborted) return fw::Error::make(fw::errc::kRefused, "the receiver ended the transfer");
  if (done != CURLE_OK) {
    return fw::Error::make(fw::errc::kPlatform,
                           std::string(curl_easy_strerror(done)) + ": " + error_text);
  }
  // A response without a body has not been handed over yet.
  if (!t.head_delivered && !t.deliver_head()) {
    return fw::Error::make(fw::errc::kRefused, "the receiver ended the transfer");
  }
  return fw::ok();
}

}  // namespace hm::gtk
