// URL splitting, request-head composition, header unfolding, status decoding
// and cookie collection: everything the engine does before and after the
// wire, checked without any traffic.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "http/http_send.h"
#include "http/url_parts.h"
#include "test_helpers.h"

namespace tav {
namespace {

using test::A;
using test::T;

struct SplitCase {
  std::string url;
  std::string scheme, user, password, host, port, path, params, uri;
};

TEST(SplitUrl, Table) {
  const std::vector<SplitCase> cases = {
      {"http://user:p%40ss@host.example:8080/a/b?x=1#frag", "http", "user", "p%40ss", "host.example",
       "8080", "/a/b", "x=1#frag", "/a/b?x=1#frag"},
      {"example.com", "http", "", "", "example.com", "80", "/", "", "/"},
      {"https://[::1]:8443/x", "https", "", "", "::1", "8443", "/x", "", "/x"},
      {"https://[fe80::1]/", "https", "", "", "fe80::1", "443", "/", "", "/"},
      {"HTTPS://h", "HTTPS", "", "", "h", "443", "/", "", "/"},
      {"ftp://h/f", "ftp", "", "", "h", "21", "/f", "", "/f"},
      {"http://h/p@q", "http", "", "", "h", "80", "/p@q", "", "/p@q"},
      {"http://u@h", "http", "u", "", "h", "80", "/", "", "/"},
      {"http://u:@h:81", "http", "u", "", "h", "81", "/", "", "/"},
      {"http://", "http", "", "", "localhost", "80", "/", "", "/"},
      {"http://:90/x", "http", "", "", "localhost", "90", "/x", "", "/x"},
      {"http://h:abc/", "http", "", "", "h", "abc", "/", "", "/"},
      {"http://[::1", "http", "", "", "::1", "80", "/", "", "/"},
      {"http://[::1]x:5/", "http", "", "", "::1", "80", "/", "", "/"},
      {"http://h/a?b?c", "http", "", "", "h", "80", "/a", "b?c", "/a?b?c"},
      {"mailto:x@y", "http", "mailto", "x", "y", "80", "/", "", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const TUrlParts p = SplitUrl(T(c.url));
    EXPECT_EQ(A(p.Scheme), c.scheme);
    EXPECT_EQ(A(p.User), c.user);
    EXPECT_EQ(A(p.Password), c.password);
    EXPECT_EQ(A(p.Host), c.host);
    EXPECT_EQ(A(p.Port), c.port);
    EXPECT_EQ(A(p.Path), c.path);
    EXPECT_EQ(A(p.Params), c.params);
    EXPECT_EQ(A(p.Uri), c.uri);
  }
}

const std::string kUA = "User-Agent: Mozilla/5.0 (compatible; MSIE 8.0; Windows NT 6.1) Varnhol/5.0";
const std::string kLang = "Accept-Language: en-us,en;q=0.5";
const std::string kAccept = "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

struct HeadCase {
  std::string name;
  std::function<void(THTTPSend&)> setup;
  std::string method;
  std::string url;
  std::vector<std::string> lines;  // the whole head, in wire order
  std::string targetHost, targetPort;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(RequestHead, Composition) {
  auto none = [](THTTPSend&) {};
  const std::vector<HeadCase> cases = {
      {"plain GET", none, "GET", "http://host.example/",
       {"GET / HTTP/1.0", "Host: host.example", "Keep-Alive: 300", "Connection: keep-alive", kUA, kLang,
        kAccept, ""},
       "host.example", "80"},
      {"method upper-cased, no port in Host", none, "get", "http://host:8080",
       {"GET / HTTP/1.0", "Host: host", "Keep-Alive: 300", "Connection: keep-alive", kUA, kLang, kAccept,
        ""},
       "host", "8080"},
      {"IPv6 literal in brackets, connects without", none, "GET", "http://[::1]:8080/x",
       {"GET /x HTTP/1.0", "Host: [::1]", "Keep-Alive: 300", "Connection: keep-alive", kUA, kLang, kAccept,
        ""},
       "::1", "8080"},
      {"absolute URI and Proxy-Connection through the proxy",
       [](THTTPSend& h) {
         h.SetProxyHost(u"proxy.local");
         h.SetProxyPort(u"3128");
       },
       "GET", "http://host:8080/a?b",
       {"GET http://host:8080/a?b HTTP/1.0", "Host: host", "Keep-Alive: 300", "Proxy-Connection: keep-alive",
        kUA, kLang, kAccept, ""},
       "proxy.local", "3128"},
      {"absolute URI keeps IPv6 brackets and the default port",
       [](THTTPSend& h) { h.SetProxyHost(u"proxy.local"); }, "GET", "http://[::1]/",
       {"GET http://[::1]:80/ HTTP/1.0", "Host: [::1]", "Keep-Alive: 300", "Proxy-Connection: keep-alive",
        kUA, kLang, kAccept, ""},
       "proxy.local", "8080"},
      {"https ignores the proxy as HTTP proxy (tunnel instead)",
       [](THTTPSend& h) { h.SetProxyHost(u"proxy.local"); }, "GET", "https://secure.example/",
       {"GET / HTTP/1.0", "Host: secure.example", "Keep-Alive: 300", "Connection: keep-alive", kUA, kLang,
        kAccept, ""},
       "secure.example", "443"},
      {"/* becomes *", none, "OPTIONS", "http://h/*",
       {"OPTIONS * HTTP/1.0", "Host: h", "Keep-Alive: 300", "Connection: keep-alive", kUA, kLang, kAccept,
        ""},
       "h", "80"},
      {"a URI with a space is percent-encoded", none, "GET", "http://h/a b?q=<x>",
       {"GET /a%20b?q=%3Cx%3E HTTP/1.0", "Host: h", "Keep-Alive: 300", "Connection: keep-alive", kUA, kLang,
        kAccept, ""},
       "h", "80"},
      {"a URI without a space goes as typed", none, "GET", "http://h/a?q=<x>",
       {"GET /a?q=<x> HTTP/1.0", "Host: h", "Keep-Alive: 300", "Connection: keep-alive", kUA, kLang, kAccept,
        ""},
       "h", "80"},
      {"URL credentials are percent-decoded", none, "GET", "http://user:p%40ss@h/",
       {"GET / HTTP/1.0", "Host: h", "Authorization: Basic dXNlcjpwQHNz", "Keep-Alive: 300",
        "Connection: keep-alive", kUA, kLang, kAccept, ""},
       "h", "80"},
      {"engine credentials when the URL has none",
       [](THTTPSend& h) {
         h.SetUserName(u"bob");
         h.SetPassword(u"pw");
       },
       "GET", "http://h/",
       {"GET / HTTP/1.0", "Host: h", "Authorization: Basic Ym9iOnB3", "Keep-Alive: 300",
        "Connection: keep-alive", kUA, kLang, kAccept, ""},
       "h", "80"},
      {"proxy credentials, then the user's",
       [](THTTPSend& h) {
         h.SetProxyHost(u"p");
         h.SetProxyUser(u"pu");
         h.SetProxyPass(u"pp");
         h.SetKeepAlive(false);
       },
       "GET", "http://u:v@h/",
       {"GET http://h:80/ HTTP/1.0", "Host: h", "Proxy-Authorization: Basic cHU6cHA=",
        "Authorization: Basic dTp2", "Proxy-Connection: close", kUA, kLang, kAccept, ""},
       "p", "8080"},
      {"cookies, range, gzip, protocol 1.1",
       [](THTTPSend& h) {
         h.Cookies().Add(u"a=1");
         h.Cookies().Add(u"b=2");
         h.SetRangeStart(100);
         h.SetRangeEnd(200);
         h.SetGzipEnabled(true);
         h.SetProtocol(u"1.1");
         h.SetKeepAlive(false);
       },
       "GET", "http://h/",
       {"GET / HTTP/1.1", "Host: h", "Connection: close", "Cookie: a=1; b=2", "Range: bytes=100-200", kUA,
        kLang, "Accept-Encoding: gzip, deflate", kAccept, ""},
       "h", "80"},
      {"open range",
       [](THTTPSend& h) {
         h.SetRangeStart(100);
         h.SetUserAgent(u"");
       },
       "GET", "http://h/",
       {"GET / HTTP/1.0", "Host: h", "Keep-Alive: 300", "Connection: keep-alive", "Range: bytes=100-", kLang,
        kAccept, ""},
       "h", "80"},
      {"caller lines after Accept, body lines, Expect",
       [](THTTPSend& h) {
         h.Headers().Add(u"Command: stop-debug");
         h.Document().Write("abc");
         h.SetMimeType(u"text/plain");
         h.SetStatus100(true);
         h.SetProtocol(u"1.1");
       },
       "POST", "http://h/",
       {"POST / HTTP/1.1", "Host: h", "Keep-Alive: 300", "Connection: keep-alive", kUA, kLang, kAccept,
        "Content-Type: text/plain", "Content-Length: 3", "Expect: 100-continue", "Command: stop-debug", ""},
       "h", "80"},
      {"caller's own blank line is not doubled; no Expect with 1.0",
       [](THTTPSend& h) {
         h.Headers().Add(u"X: 1");
         h.Headers().Add(u"");
         h.Document().Write("abc");
         h.SetMimeType(u"");
         h.SetStatus100(true);
       },
       "PUT", "http://h/",
       {"PUT / HTTP/1.0", "Host: h", "Keep-Alive: 300", "Connection: keep-alive", kUA, kLang, kAccept,
        "Content-Length: 3", "X: 1", ""},
       "h", "80"},
      {"protocol 0.9 has no version", [](THTTPSend& h) { h.SetProtocol(u"0.9"); }, "GET", "http://h/x",
       {"GET /x", "Host: h", "Keep-Alive: 300", "Connection: keep-alive", kUA, kLang, kAccept, ""}, "h",
       "80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THTTPSend http;
    c.setup(http);
    http.PrepareRequest(T(c.method), T(c.url));
    std::vector<std::string> lines;
    for (const auto& l : http.Headers()) lines.push_back(A(l));
    EXPECT_EQ(Joined(lines), Joined(c.lines));
    EXPECT_EQ(A(http.TargetHost()), c.targetHost);
    EXPECT_EQ(A(http.TargetPort()), c.targetPort);
  }
}

TEST(RequestHead, HttpsMovesTheProxyIntoTheTunnelSettings) {
  THTTPSend http;
  http.SetProxyHost(u"proxy.local");
  http.SetProxyPort(u"3128");
  http.SetProxyUser(u"pu");
  http.PrepareRequest(u"GET", u"https://secure.example/");
  EXPECT_EQ(A(http.Sock().HTTPTunnelIP()), "proxy.local");
  EXPECT_EQ(A(http.Sock().HTTPTunnelPort()), "3128");
  EXPECT_EQ(A(http.Sock().HTTPTunnelUser()), "pu");
  // A plain http request afterwards empties them again.
  http.Headers().Clear();
  http.PrepareRequest(u"GET", u"http://plain.example/");
  EXPECT_EQ(http.Sock().HTTPTunnelIP(), u"");
  EXPECT_EQ(http.Sock().HTTPTunnelUser(), u"");
}

TEST(UnfoldHeaderLine, Table) {
  struct Case {
    std::vector<std::string> raw;
    std::vector<std::string> unfolded;
  };
  const std::vector<Case> cases = {
      {{"A: 1", "B: 2", ""}, {"A: 1", "B: 2", ""}},
      {{"X: a", "  b", "\tc", "Y: d", ""}, {"X: a b c", "Y: d", ""}},
      {{"X: a", "\"quoted\"", ":colon", "=eq", ""}, {"X: a \"quoted\" :colon =eq", ""}},
      {{"X: a  ", "   ", ""}, {"X: a", ""}},  // a blank-only line adds nothing but a blank
      {{"X: a", "", " b", ""}, {"X: a", "", " b", ""}},  // empty line ends the folding
      {{"X: a", " b"}, {"X: a", " b"}},  // the last element is never joined
      {{" lead", ""}, {" lead", ""}},
      {{"X:\tvalue\t", ""}, {"X:\tvalue", ""}},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string> raw;
    for (const auto& s : c.raw) raw.push_back(T(s));
    std::vector<std::string> out;
    int index = 0;
    while (index < static_cast<int>(raw.size())) out.push_back(A(UnfoldHeaderLine(raw, index)));
    EXPECT_EQ(Joined(out), Joined(c.unfolded)) << Joined(c.raw);
  }
}

TEST(DecodeStatus, Table) {
  struct Case {
    std::string line;
    int code;
    std::string phrase;
  };
  const std::vector<Case> cases = {
      {"HTTP/1.1 404 Not Found", 404, "Not Found"},
      {"HTTP/1.0 204", 204, ""},
      {"HTTP/1.1 200 OK ", 200, "OK"},
      {"HTTP/1.1  301   Moved  Permanently", 301, "Moved  Permanently"},
      {"HTTP/1.1 abc Bad", 0, "Bad"},
      {"HTTP/1.1", 0, ""},
      {"", 0, ""},
      {"HTTP/1.1 99999999999 Big", 0, "Big"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    THTTPSend http;
    http.DecodeStatus(T(c.line));
    EXPECT_EQ(http.ResultCode(), c.code);
    EXPECT_EQ(A(http.ResultString()), c.phrase);
  }
}

TEST(Cookies, CollectedByNameWithoutAttributes) {
  THTTPSend http;
  http.Cookies().Add(u"keep=1");
  http.Cookies().Add(u"drop=2");
  for (const char* line :
       {"HTTP/1.1 200 OK", "Set-Cookie: a=1; Path=/; HttpOnly", "SET-COOKIE:b = two words ; Domain=x",
        "Set-Cookie: A=3", "set-cookie: drop=", "Set-Cookie: flag", "Set-Cookie2: c=4", "X-Set-Cookie: d=5",
        ""})
    http.Headers().Add(T(line));
  http.CollectCookies();
  std::vector<std::string> cookies;
  for (const auto& c : http.Cookies()) cookies.push_back(A(c));
  EXPECT_EQ(Joined(cookies), Joined({"keep=1", "A=3", "b=two words", "flag=flag"}));
}

TEST(Engine, DefaultsAndClear) {
  THTTPSend http;
  EXPECT_EQ(A(http.TargetHost()), "127.0.0.1");
  EXPECT_EQ(A(http.TargetPort()), "80");
  EXPECT_EQ(http.Timeout(), 30000);
  EXPECT_EQ(A(http.Protocol()), "1.0");
  EXPECT_EQ(A(http.ProxyPort()), "8080");
  EXPECT_EQ(A(http.MimeType()), "text/html");
  EXPECT_TRUE(http.Sock().ConvertLineEnd());
  EXPECT_EQ(http.Sock().Owner(), &http);
  EXPECT_EQ(http.Limits().MaxBodySize, kMaxBodySize);

  http.SetRangeStart(5);
  http.Headers().Add(u"X: 1");
  http.Document().Write("body");
  http.SetMimeType(u"text/plain");
  http.Cookies().Add(u"a=1");
  http.Clear();
  EXPECT_EQ(http.RangeStart(), 0);
  EXPECT_TRUE(http.Headers().Empty());
  EXPECT_EQ(http.Document().Size(), 0);
  EXPECT_EQ(A(http.MimeType()), "text/html");
  EXPECT_EQ(http.Cookies().Count(), 1);
}

TEST(TextList, TextJoinsWithCrLf) {
  TTextList list;
  EXPECT_EQ(list.Text(), u"");
  list.Add(u"a");
  list.Add(u"");
  list.Insert(0, u"z");
  EXPECT_EQ(list.Text(), u"z\r\na\r\n\r\n");
}

}  // namespace
}  // namespace tav
