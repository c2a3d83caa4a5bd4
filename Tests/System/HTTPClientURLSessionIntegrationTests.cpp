// HTTPClientURLSession against a real loopback server (Tests/Support/http_test_server.py).
#include "System/HTTPClientURLSession.hpp"
#include "System/HTTPClientURLSessionInternal.hpp"
#include "System/LoopbackHTTPServer.hpp"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace orvane;
using ClientResult = orvane::Result<std::optional<orvane::Data>, orvane::NSError>;
using testsupport::LoopbackHTTPServer;

// A bound so that a broken client fails the test instead of hanging it.
constexpr auto patience = 60s;

struct Outcome {
    ClientResult result;
    std::thread::id thread;
    bool onMainThread;
};

// Starts one get whose callback fulfils the returned future; a second call of
// the callback throws (promise already satisfied) and ends the test program.
std::future<Outcome> start(HTTPClient& client, const std::string& url) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    client.get(*orvane::URL::fromString(url), [promise](ClientResult result) {
        promise->set_value(Outcome{std::move(result), std::this_thread::get_id(), syscall(SYS_gettid) == getpid()});
    });
    return future;
}

ClientResult fetch(HTTPClient& client, const std::string& url) {
    auto future = start(client, url);
    if (future.wait_for(patience) != std::future_status::ready) {
        ADD_FAILURE() << "no callback for " << url;
        std::abort();  // the pending callback would outlive the test
    }
    return future.get().result;
}

std::string message(const ClientResult& result) {
    if (const auto* error = result.errorIf()) {
        return error->userInfo().at(std::string(orvane::NSDebugDescriptionErrorKey)).as<std::string>().value_or("");
    }
    return "(success)";
}

std::string body(const ClientResult& result) {
    const auto* value = result.valueIf();
    return value != nullptr && value->has_value() ? (*value)->toString() : "(no body)";
}

std::string transportFailure(int code) {
    return "Received error: Error Domain=NSURLErrorDomain Code=" + std::to_string(code) + " ";
}

class HTTPClientURLSessionIntegrationTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::clearProxyEnvironment();
        server = std::make_unique<LoopbackHTTPServer>();
    }
    static void TearDownTestSuite() { server.reset(); }
    static inline std::unique_ptr<LoopbackHTTPServer> server;
};

TEST_F(HTTPClientURLSessionIntegrationTests, classifiesStatusesAndDeliversBodies) {
    // The body on success; the message, or "" when the request must succeed.
    const struct {
        std::string path, expectedBody, expectedMessage;
    } cases[] = {
        {"/status/200", "", ""},
        {"/status/204", "", ""},
        {"/status/399", "", ""},
        {"/text", "hello", ""},
        {"/redirect/3", "arrived", ""},
        {"/chunked", "one,two,three", ""},
        {"/status/400", "", "Received http error code: 400"},
        {"/status/404", "", "Received http error code: 404"},
    };
    HTTPClientURLSession client;
    for (const auto& test : cases) {
        const ClientResult result = fetch(client, server->url(test.path));
        if (test.expectedMessage.empty()) {
            EXPECT_EQ(body(result), test.expectedBody) << test.path << ": " << message(result);
        } else {
            EXPECT_EQ(message(result), test.expectedMessage) << test.path;
        }
    }
}

TEST_F(HTTPClientURLSessionIntegrationTests, asksForEveryEncodingAndDecodesGzip) {
    HTTPClientURLSession client;
    const std::string text = body(fetch(client, server->url("/gzip")));
    EXPECT_EQ(text.rfind("accept-encoding=", 0), 0U) << text;
    EXPECT_NE(text.find("gzip"), std::string::npos) << text;
    EXPECT_NE(text.find("deflate"), std::string::npos) << text;
}

// Each ends in one failure whose message shows no credentials or query.
TEST_F(HTTPClientURLSessionIntegrationTests, hostileAndBrokenServersEachGiveOneTransportFailure) {
    const struct {
        std::string url;
        int code;
    } cases[] = {
        {server->url("/loop"), -1007},
        {server->url("/redirect-ftp"), -1002},
        {server->url("/corrupt-gzip"), -1015},
        {server->url("/cut"), -1005},
        {server->url("/cut-chunked"), -1005},
        {server->url("/huge-length"), -1103},  // 1 TiB announced: refused, not allocated
        {server->url("/bytes/1025"), -1103},
        {server->url("/bytes-chunked/4096"), -1103},
        {server->url("/drip"), -1001},
        // That server is gone by the time of the request: nothing listens there.
        {"http://alice:s3cret@127.0.0.1:" + std::to_string(LoopbackHTTPServer().port()) + "/p?token=hunter2#frag",
         -1004},
    };
    HTTPClientURLSessionOptions options;
    options.configuration.timeoutIntervalForRequest = 1;
    options.configuration.maximumBodySize = 1024;
    HTTPClientURLSession client(options);
    for (const auto& test : cases) {
        const std::string text = message(fetch(client, test.url));
        EXPECT_EQ(text.rfind(transportFailure(test.code), 0), 0U) << test.url << " gave " << text;
        for (const char* secret : {"alice", "s3cret", "token", "hunter2", "frag"}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
        }
    }
    EXPECT_EQ(body(fetch(client, server->url("/bytes/1024"))), std::string(1024, 'b'));
}

TEST_F(HTTPClientURLSessionIntegrationTests, tlsIsRefusedWithoutTheTestAuthorityAndAcceptedWithIt) {
    testsupport::TestCertificate certificate;
    LoopbackHTTPServer tlsServer(&certificate);

    HTTPClientURLSession systemStore;
    EXPECT_EQ(message(fetch(systemStore, tlsServer.url("/text"))).rfind(transportFailure(-1202), 0), 0U);

    HTTPClientURLSessionOptions options;
    options.configuration.caFile = certificate.certificate.string();
    HTTPClientURLSession trusting(options);
    EXPECT_EQ(body(fetch(trusting, tlsServer.url("/text"))), "hello");
}

TEST_F(HTTPClientURLSessionIntegrationTests, sequentialRequestsShareOneConnectionAndTheCookies) {
    HTTPClientURLSession client;
    const std::string firstPort = body(fetch(client, server->url("/port")));
    EXPECT_EQ(body(fetch(client, server->url("/set-cookie"))), "set");
    EXPECT_EQ(body(fetch(client, server->url("/cookie"))), "session=abc123");
    EXPECT_EQ(body(fetch(client, server->url("/port"))), firstPort);

    HTTPClientURLSession otherClient;  // its own session: no cookie
    EXPECT_EQ(body(fetch(otherClient, server->url("/cookie"))), "");
}

// Sixteen threads make their first call at once; each callback runs on the
// session's delivery queue, not on its caller's thread nor the main thread.
TEST_F(HTTPClientURLSessionIntegrationTests, concurrentFirstCallsMakeOneSessionAndCallBackElsewhere) {
    std::atomic<int> sessionsMade{0};
    HTTPClientURLSessionOptions options;
    options.makeSession = [&](const orvane::URLSessionConfiguration& configuration) {
        ++sessionsMade;
        return orvane::URLSession::sessionWithConfiguration(configuration);
    };
    HTTPClientURLSession client(options);
    constexpr int threadCount = 16;
    std::latch ready(threadCount);
    std::vector<std::future<Outcome>> futures(threadCount);
    std::vector<std::thread::id> callers(threadCount);
    std::vector<std::thread> threads;
    for (int index = 0; index < threadCount; ++index) {
        threads.emplace_back([&, index] {
            callers[index] = std::this_thread::get_id();
            ready.arrive_and_wait();
            futures[index] = start(client, server->url("/text"));
            // Alive until its callback ran: a finished thread's id may be reused.
            futures[index].wait_for(patience);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int index = 0; index < threadCount; ++index) {
        ASSERT_EQ(futures[index].wait_for(patience), std::future_status::ready);
        const Outcome outcome = futures[index].get();
        EXPECT_EQ(body(outcome.result), "hello");
        EXPECT_NE(outcome.thread, callers[index]);
        EXPECT_FALSE(outcome.onMainThread);
    }
    EXPECT_EQ(sessionsMade.load(), 1);
}

// The last owner drops the client inside a callback while other requests are
// in flight: they still complete and call back.
TEST_F(HTTPClientURLSessionIntegrationTests, clientMayBeDestroyedInsideItsCallbackWithRequestsInFlight) {
    auto client = std::make_shared<HTTPClientURLSession>();
    std::vector<std::future<Outcome>> slow;
    for (int index = 0; index < 3; ++index) {
        slow.push_back(start(*client, server->url("/slow")));
    }
    std::promise<std::string> done;
    client->get(*orvane::URL::fromString(server->url("/text")), [&client, &done](ClientResult result) {
        client.reset();  // on the delivery thread
        done.set_value(body(result));
    });
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(future.get(), "hello");
    EXPECT_EQ(client, nullptr);
    for (auto& request : slow) {
        ASSERT_EQ(request.wait_for(patience), std::future_status::ready);
        EXPECT_EQ(body(request.get().result), "slow");
    }
}

}  // namespace
