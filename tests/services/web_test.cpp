/*
 * Checks the web client against a loopback server and against scripted answers, then the opener
 * that hands addresses to an external program. The rule behind the client tests is that a callback
 * runs only inside Pump(), which must return quickly even while a request hangs. FrameLoop plays
 * the game's frames and notes where the callback ran. With scripting on, requests are answered
 * from rules without a server, so a single Pump() is enough to finish one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/engine/log.h"
#include "platform/web/url_opener.h"
#include "platform/web/web_client.h"
#include "tests/services/loopback_http_server.h"
#include "tests/services/temp_dir.h"

namespace trelvona {
namespace {

using testing::HttpAnswer;
using testing::HttpRequest;
using testing::LoopbackHttpServer;
using testing::TempDir;

// Plays the frame loop: pumps until the request finished, at most ~10 s of frames.
// Records whether the callback ran inside Pump and how many frames the request spanned.
struct FrameLoop {
  explicit FrameLoop(WebClient& client) : web(client) {}
  WebClient& web;
  bool insidePump = false;
  bool calledOutsidePump = false;
  std::optional<WebResponse> response;
  int frames = 0;

  WebClient::Callback Catch() {
    // Captures this, so the FrameLoop must stay alive until the request has finished or the client
    // no longer calls back.
    return [this](const WebResponse& r) {
      // Latches: once a call has come from outside Pump, a later correct one does not clear it.
      calledOutsidePump = calledOutsidePump || !insidePump;
      response = r;
    };
  }
  void RunUntilDone() {
    // 2000 rounds with a 5 ms sleep give the ten seconds; if they run out, response stays empty
    // and the caller's ASSERT reports it.
    for (int i = 0; i < 2000 && !response; ++i) {
      insidePump = true;
      web.Pump();
      insidePump = false;
      ++frames;
      if (!response) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

TEST(WebClientTest, ResponseTextArrivesInsidePump) {
  LoopbackHttpServer server([](const HttpRequest& r) { return HttpAnswer{200, "date for " + r.path}; });
  WebClient web;
  FrameLoop loop(web);
  web.Get(server.Url("/api/json/est/now"), loop.Catch());
  // Give the worker time to finish; the result must still wait for the next Pump.
  for (int i = 0; i < 200 && server.Requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The server has already seen the request, yet without a Pump there must be no callback.
  EXPECT_FALSE(loop.response);
  loop.RunUntilDone();
  ASSERT_TRUE(loop.response);
  EXPECT_FALSE(loop.calledOutsidePump);
  EXPECT_EQ(loop.response->status, 200);
  EXPECT_EQ(loop.response->text, "date for /api/json/est/now");
  EXPECT_EQ(web.Pending(), 0u);
}

TEST(WebClientTest, PostSendsBodyAndContentType) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpAnswer{204, ""}; });
  WebClient web;
  FrameLoop loop(web);
  web.Post(server.Url("/c"), "{\"a\":1}", "application/json", loop.Catch());
  loop.RunUntilDone();
  ASSERT_TRUE(loop.response);
  EXPECT_EQ(loop.response->status, 204);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].method, "POST");
  EXPECT_EQ(server.Requests()[0].body, "{\"a\":1}");
}

TEST(WebClientTest, UnreachableHostAndSilentServerGiveEmptyTextWithoutBlockingFrames) {
  // Declared before the clients, so it is destroyed after them and the requests it holds open have
  // a live server until then.
  LoopbackHttpServer silent([](const HttpRequest&) { return HttpAnswer{}; }, /*silent=*/true);
  // Two ways to fail: the closed port refuses the connection at once, while the silent server
  // accepts it and never answers.
  std::string urls[] = {"http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/",
                        silent.Url("/never")};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    WebClient web(0.3);
    FrameLoop loop(web);
    web.Get(url, loop.Catch());
    loop.RunUntilDone();
    ASSERT_TRUE(loop.response);
    EXPECT_FALSE(loop.calledOutsidePump);
    // Status 0 means no HTTP answer arrived; the reason is in error, and text stays empty.
    EXPECT_EQ(loop.response->status, 0);
    EXPECT_EQ(loop.response->text, "");
    EXPECT_FALSE(loop.response->error.empty());
  }
  // The hung request spanned many frames: each Pump came back while it was pending.
  WebClient web(0.3);
  FrameLoop loop(web);
  web.Get(silent.Url("/never"), loop.Catch());
  web.Pump();
  // The first Pump has returned and the request is still counted, so Pump did not wait for it.
  EXPECT_EQ(web.Pending(), 1u);
  loop.RunUntilDone();
  // If Pump waited for the answer, the loop would end after very few frames; with 5 ms sleeps a
  // hung request spans many.
  EXPECT_GT(loop.frames, 5);
}

TEST(WebClientTest, CancelledRequestNeverCallsBack) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpAnswer{200, "x"}; });
  WebClient web;
  bool called = false;
  // The callback would set the flag if it ran; the request is cancelled before the first Pump, so
  // it has had no chance to run.
  auto id = web.Get(server.Url("/"), [&](const WebResponse&) { called = true; });
  web.Cancel(id);
  FrameLoop loop(web);
  web.Get(server.Url("/"), loop.Catch());  // finishes after the cancelled one was served
  loop.RunUntilDone();
  EXPECT_FALSE(called);
}

TEST(WebClientTest, ScriptedRulesMatchExactPrefixAndAllWithLatestWinning) {
  WebClient web;
  web.SetScripted(true);
  // A reference to the client's own rules, so the rule added after the loop takes effect without
  // setting the script again.
  WebScript& s = web.Script();
  s.AddRule("*", 200, "anything");
  s.AddRule("http://clock.test/api/*", 201, "prefix");
  s.AddRule("http://clock.test/api/json/est/now", 202, "exact");
  // Added last, so it beats both "*" and the /api/ prefix for /api/down/1, which therefore gets
  // status 0.
  s.AddOffline("http://clock.test/api/down*");
  struct Case {
    // With "?x" the address no longer equals the exact rule and falls back to the prefix rule,
    // 201; "/ap" is too short for the prefix and gets the catch-all, 200.
    const char* url;
    long status;
    const char* text;
  } cases[] = {
      {"http://clock.test/api/json/est/now", 202, "exact"},
      {"http://clock.test/api/json/est/now?x", 201, "prefix"},
      {"http://clock.test/api/", 201, "prefix"},
      {"http://clock.test/ap", 200, "anything"},
      {"http://clock.test/api/down/1", 0, ""},
      {"www.example.com", 200, "anything"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    FrameLoop loop(web);
    web.Get(c.url, loop.Catch());
    EXPECT_FALSE(loop.response);  // never before the next Pump
    // Set by hand because this test pumps once itself instead of using RunUntilDone().
    loop.insidePump = true;
    web.Pump();
    ASSERT_TRUE(loop.response);
    EXPECT_EQ(loop.response->status, c.status);
    EXPECT_EQ(loop.response->text, c.text);
  }
  // A later catch-all overrides every earlier rule.
  s.AddRule("*", 500, "late");
  // All the earlier rules match this address too, the exact one included, but the newest wins: 500
  // instead of 202.
  FrameLoop loop(web);
  web.Get("http://clock.test/api/json/est/now", loop.Catch());
  web.Pump();
  ASSERT_TRUE(loop.response);
  EXPECT_EQ(loop.response->status, 500);
  EXPECT_EQ(loop.response->text, "late");
}

TEST(WebClientTest, ScriptedRequestWithoutRuleFailsLikeUnreachableHost) {
  WebClient web;
  web.SetScripted(true);
  web.Script().AddRule("http://only.test/", 200, "x");
  FrameLoop loop(web);
  // The one rule names another host, so no rule matches and the request fails with status 0.
  web.Get("http://other.test/", loop.Catch());
  web.Pump();
  ASSERT_TRUE(loop.response);
  EXPECT_EQ(loop.response->status, 0);
  EXPECT_EQ(loop.response->text, "");
  EXPECT_EQ(loop.response->error, "no scripted answer");
}

TEST(WebClientTest, ScriptedRequestMadeInsideACallbackCompletesOnTheFollowingPump) {
  WebClient web;
  web.SetScripted(true);
  web.Script().AddRule("*", 200, "ok");
  int secondDoneAtPump = 0;
  int pump = 0;
  web.Get("http://a.test/probe", [&](const WebResponse&) {
    // Issued while Pump 1 is delivering the outer answer, so it has to wait for Pump 2. Were it
    // finished in the same Pump, a callback that keeps asking could hold up the frame.
    web.Get("http://a.test/date", [&](const WebResponse&) { secondDoneAtPump = pump; });
  });
  // pump is shared with the inner callback by reference, so secondDoneAtPump records the round in
  // which it ran.
  for (pump = 1; pump <= 3; ++pump) web.Pump();
  EXPECT_EQ(secondDoneAtPump, 2);
}

TEST(UrlOpenerTest, RefusesAnythingButWebAddresses) {
  LogCapture log;
  UrlOpener opener(/*launch=*/false);
  for (const char* url : {"ftp://host/file", "file:///etc/passwd", "javascript:alert(1)", "http://", "https:///x", "",
                          " http://host/", "-http://host/", "mailto:a@b.c"}) {
    EXPECT_FALSE(opener.Open(url)) << url;
  }
  EXPECT_TRUE(opener.Opened().empty());
  EXPECT_EQ(log.CountContaining("refusing to open a non-web address"), 9);
  // The scheme is compared without regard to case.
  EXPECT_TRUE(opener.Open("HTTPS://host/store/apps/details?id=com.pelmora.trelvona"));
  EXPECT_TRUE(opener.Open("http://host/"));
  EXPECT_EQ(opener.Opened().size(), 2u);
}

TEST(UrlOpenerTest, PassesTheAddressAsOneArgumentWithoutAShell) {
  TempDir dir;
  std::string out = dir.File("args.txt");
  std::string fake = dir.File("fake-opener");
  // Writes its argument count and each argument on its own line, then renames into place
  // so the test never reads a half-written file.
  dir.Write("fake-opener", "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" + out +
                               ".tmp' && mv '" + out + ".tmp' '" + out + "'\n");
  ::chmod(fake.c_str(), 0755);
  // Contains a space, quotes, a semicolon and a command substitution. A shell would split it or
  // create the "pwned" file; passed directly, it reaches the program unchanged.
  std::string url = "https://host/a b?x=\"q\"&y=$(touch " + dir.File("pwned") + ");z='1'";
  UrlOpener opener(/*launch=*/true, fake);
  ASSERT_TRUE(opener.Open(url));
  // The opener runs as a separate process, so the test polls for up to five seconds; a file not
  // there yet reads as empty.
  for (int i = 0; i < 500 && dir.Read("args.txt").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The leading 1 is the argument count, which shows that the space did not split the address.
  EXPECT_EQ(dir.Read("args.txt"), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{url});
}

TEST(UrlOpenerTest, MissingOpenerProgramIsReportedNotFatal) {
  LogCapture log;
  UrlOpener opener(/*launch=*/true, "/nonexistent/opener");
  // A program that cannot be started makes Open() return false, although the address itself is
  // acceptable.
  EXPECT_FALSE(opener.Open("https://host/"));
  EXPECT_TRUE(log.Contains("cannot start /nonexistent/opener"));
}

}  // namespace
}  // namespace trelvona
