#include "NetTestSupport.h"

#include "support/Aria2Daemon.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The tests talk to 127.0.0.1 directly; a proxy configured on the machine must not interfere,
// and nothing may reach a real host: every other address goes to a proxy that nothing answers.
class NoProxyEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char* name :
             {"HTTPS_PROXY", "all_proxy", "ALL_PROXY", "NO_PROXY", "QUORVIX_CA_BUNDLE"}) {
            unsetenv(name);
        }
        const QByteArray nowhere = "http://127.0.0.1:" + QByteArray::number(FreeLoopbackPort());
        setenv("http_proxy", nowhere.constData(), 1);
        setenv("https_proxy", nowhere.constData(), 1);
        setenv("no_proxy", "127.0.0.1,localhost", 1);
    }
};

[[maybe_unused]] ::testing::Environment* const kNoProxy =
    ::testing::AddGlobalTestEnvironment(new NoProxyEnvironment);

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value) : name_(name) {
    if (const char* former = std::getenv(name)) {
        former_ = QByteArray(former);
    }
    setenv(name, value.constData(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (former_) {
        setenv(name_, former_->constData(), 1);
    } else {
        unsetenv(name_);
    }
}

bool Rendezvous::arriveAndWait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    peak_ = std::max(peak_, waiting_);
    arrived_.notify_all();
    const bool all = arrived_.wait_for(lock, timeout, [this] { return peak_ >= count_; });
    --waiting_;
    return all;
}

int Rendezvous::peak() const {
    std::lock_guard lock(mutex_);
    return peak_;
}
