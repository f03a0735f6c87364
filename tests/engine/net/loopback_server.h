#pragma once
// A small HTTP server on 127.0.0.1, on a free port, for one test: routes are set before
// start(), the destructor stops it and waits for its thread. Given a certificate and key
// it speaks https.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace ww::test {

class LoopbackServer {
public:
    LoopbackServer() : server_(std::make_unique<httplib::Server>()) { configure(); }
    LoopbackServer(X509* cert, EVP_PKEY* key) : server_(std::make_unique<httplib::SSLServer>(cert, key)), scheme_("https") {
        configure();
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& routes() { return *server_; }

    // False when no port could be bound.
    bool start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return server_->is_running();
    }
    void stop() {
        stopping_ = true;
        server_->stop();
        if (thread_.joinable()) thread_.join();
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const { return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path; }
    // Slow handlers poll this and give up once the test ends.
    bool stopping() const { return stopping_; }

private:
    // One request per connection, so many parallel clients never wait on idle keep-alives.
    void configure() { server_->set_keep_alive_max_count(1); }

    std::unique_ptr<httplib::Server> server_;
    std::string scheme_ = "http";
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
};

}  // namespace ww::test
