/*
 * Runs HTTP requests on a curl multi handle owned by a worker thread. Start() files the callback
 * under a new id and submits a job; the worker turns it into a Transfer, drives it and queues the
 * response, which Pump() matches to the callback by id. The mutex guards just the incoming and
 * finished queues. The callbacks stay with the client and the transfers with the worker, so
 * neither needs the lock.
 */
#include "platform/web/web_client.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/engine/log.h"

namespace trelvona {
namespace {

void GlobalInit() {
  static std::once_flag once;
  // Runs once per process however many clients exist, and before the first curl handle is made.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  // Returning fewer bytes than were given would make curl abort the transfer.
  return size * count;
}

}  // namespace

struct WebClient::Worker {
  struct Job {
    RequestId id;
    std::string url;
    bool post;
    std::string body;
    std::string contentType;
    long timeoutMs;
  };
  // Kept on the heap so its address holds while curl has pointers to its text, error buffer and
  // body, even when the running list grows.
  struct Transfer {
    Job job;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string received;
    char error[CURL_ERROR_SIZE] = {};
  };

  Worker() : multi(curl_multi_init()), thread([this] { Run(); }) {}

  ~Worker() {
    // The flag is set before the wakeup so the loop sees it on its next check. The multi handle
    // may be freed only after the join, as the thread uses it to the end.
    stop = true;
    curl_multi_wakeup(multi);
    thread.join();
    curl_multi_cleanup(multi);
  }

  void Submit(Job job) {
    {
      std::lock_guard lock(mutex);
      incoming.push_back(std::move(job));
    }
    // Cuts the worker's poll short, so a new job need not wait for the 100 ms cap.
    curl_multi_wakeup(multi);
  }

  std::vector<std::pair<RequestId, WebResponse>> TakeFinished() {
    std::lock_guard lock(mutex);
    return std::exchange(finished, {});
  }

  void Begin(Job job) {
    auto t = std::make_unique<Transfer>();
    t->job = std::move(job);
    CURL* e = curl_easy_init();
    t->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, t->job.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for timeouts, which does not suit a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, t->job.timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t->job.timeoutMs);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t->received);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    // Lets Finish() get from the curl handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (t->job.post) {
      t->headers = curl_slist_append(nullptr, ("Content-Type: " + t->job.contentType).c_str());
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
      // curl does not copy the body; it reads it from the job, which lives as long as the
      // transfer. The explicit size lets the body contain zero bytes.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->job.body.c_str());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->job.body.size()));
    }
    curl_multi_add_handle(multi, e);
    running.push_back(std::move(t));
  }

  void Finish(CURL* e, CURLcode code) {
    Transfer* t = nullptr;
    curl_easy_getinfo(e, CURLINFO_PRIVATE, &t);
    WebResponse response;
    // An HTTP error such as 404 is still a completed transfer: it arrives with its status and
    // text. Only failed transfers fill the error.
    if (code == CURLE_OK) {
      curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status);
      response.text = std::move(t->received);
    } else {
      response.error = t->error[0] ? t->error : curl_easy_strerror(code);
    }
    {
      std::lock_guard lock(mutex);
      finished.emplace_back(t->job.id, std::move(response));
    }
    // Destroys the Transfer, so nothing may use t after this.
    Drop(t);
  }

  void Drop(Transfer* t) {
    // The handle leaves the multi before its cleanup, and the header list is freed last because
    // the handle refers to it.
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    curl_slist_free_all(t->headers);
    std::erase_if(running, [t](const auto& p) { return p.get() == t; });
  }

  void Run() {
    while (!stop) {
      std::vector<Job> jobs;
      {
        std::lock_guard lock(mutex);
        // Swapping keeps the lock short, so Submit() does not wait while transfers are set up.
        jobs.swap(incoming);
      }
      for (Job& job : jobs) Begin(std::move(job));
      int active = 0;
      curl_multi_perform(multi, &active);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
      }
      // Woken early by Submit() and the destructor; the cap keeps timeouts honoured.
      curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    while (!running.empty()) Drop(running.back().get());
  }

  CURLM* multi;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<Job> incoming;
  std::vector<std::pair<RequestId, WebResponse>> finished;
  std::vector<std::unique_ptr<Transfer>> running;  // worker thread only
  std::thread thread;                              // last: starts once everything above exists
};

WebClient::WebClient(double timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {}

WebClient::~WebClient() = default;

WebClient::RequestId WebClient::Get(const std::string& url, Callback done) {
  return Start(url, false, {}, {}, std::move(done));
}

WebClient::RequestId WebClient::Post(const std::string& url, std::string body, std::string contentType, Callback done) {
  return Start(url, true, std::move(body), std::move(contentType), std::move(done));
}

WebClient::RequestId WebClient::Start(const std::string& url, bool post, std::string body, std::string contentType,
                                      Callback done) {
  RequestId id = nextId_++;
  callbacks_[id] = std::move(done);
  if (scripted_) {
    auto answer = script_.Match(url);
    // Queued instead of answered at once, so a scripted callback also waits for Pump() and the
    // caller has its id first.
    scriptedAnswers_.emplace_back(id, answer ? *answer : WebResponse{0, {}, "no scripted answer"});
    return id;
  }
  if (!worker_) {
    GlobalInit();
    worker_ = std::make_unique<Worker>();
  }
  long timeoutMs = static_cast<long>(timeoutSeconds_ * 1000.0);
  // curl takes 0 as no limit, so a timeout of 0.0004 s, cut to 0 ms, becomes 1 ms.
  worker_->Submit({id, url, post, std::move(body), std::move(contentType), timeoutMs > 0 ? timeoutMs : 1});
  return id;
}

// A result that still arrives finds no callback in Pump() and is discarded.
void WebClient::Cancel(RequestId id) { callbacks_.erase(id); }

void WebClient::Pump() {
  // Taken out before the callbacks run, so a scripted request made inside one is answered at the
  // next Pump().
  auto results = std::exchange(scriptedAnswers_, {});
  if (worker_) {
    auto real = worker_->TakeFinished();
    results.insert(results.end(), std::make_move_iterator(real.begin()), std::make_move_iterator(real.end()));
  }
  for (auto& [id, response] : results) {
    auto it = callbacks_.find(id);
    if (it == callbacks_.end()) continue;  // cancelled
    Callback done = std::move(it->second);
    // Removed before the call, so the callback can start or cancel requests and Pending() no
    // longer counts it.
    callbacks_.erase(it);
    if (done) done(response);
  }
}

}  // namespace trelvona
