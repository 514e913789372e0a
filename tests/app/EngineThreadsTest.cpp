// The engine's thread count: a program that ends waits, with a bound, until every thread has
// ended, and a thread counts until nothing of it is left to run.

#include "app/EngineThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <utility>

using namespace std::chrono_literals;

namespace {

// A gate that threads wait at until the test opens it.
struct Gate {
    std::promise<void> opened;
    std::shared_future<void> wait = opened.get_future().share();
};

// Waits at the gate when it is destroyed.
struct WaitsAtTheGate {
    explicit WaitsAtTheGate(std::shared_future<void> gate) : gate(std::move(gate)) {}
    ~WaitsAtTheGate() { gate.wait(); }
    std::shared_future<void> gate;
};

} // namespace

TEST(EngineThreads, TheWaitEndsWhenTheLastThreadHasEndedOrAtItsBound) {
    ASSERT_TRUE(app::WaitForEngineThreads(5s)) << "threads of an earlier test still running";
    Gate gate;
    std::promise<void> bothStarted[2];
    for (std::promise<void>& started : bothStarted)
        ASSERT_TRUE(app::StartEngineThread([&started, wait = gate.wait] {
            started.set_value();
            wait.wait();
        }));
    for (std::promise<void>& started : bothStarted)
        started.get_future().wait();
    EXPECT_EQ(app::LiveEngineThreads(), 2u);
    EXPECT_FALSE(app::WaitForEngineThreads(50ms));

    gate.opened.set_value();
    EXPECT_TRUE(app::WaitForEngineThreads(5s));
    EXPECT_EQ(app::LiveEngineThreads(), 0u);
}

TEST(EngineThreads, AThreadCountsUntilItsCapturesAndThreadLocalObjectsAreGone) {
    ASSERT_TRUE(app::WaitForEngineThreads(5s));
    struct Case {
        const char* what;
        // Leaves something behind that waits at the gate once the body has returned.
        void (*leave)(const std::shared_future<void>& gate, std::function<void()>& body);
    } cases[] = {
        {"a thread-local object",
         [](const std::shared_future<void>& gate, std::function<void()>& body) {
             body = [gate] {
                 thread_local WaitsAtTheGate late(gate);
                 (void)late;
             };
         }},
        {"a captured object",
         [](const std::shared_future<void>& gate, std::function<void()>& body) {
             auto late = std::make_shared<WaitsAtTheGate>(gate);
             body = [late] {};
         }},
    };
    for (const Case& c : cases) {
        Gate gate;
        std::promise<void> returned;
        std::function<void()> leaveBehind;
        c.leave(gate.wait, leaveBehind);
        // The thread owns the only copy of what it leaves behind.
        ASSERT_TRUE(app::StartEngineThread([leaveBehind = std::move(leaveBehind), &returned] {
            leaveBehind();
            returned.set_value();
        })) << c.what;
        returned.get_future().wait();
        // The body has returned, but the thread still runs the object's destructor.
        EXPECT_FALSE(app::WaitForEngineThreads(50ms)) << c.what;
        gate.opened.set_value();
        EXPECT_TRUE(app::WaitForEngineThreads(5s)) << c.what;
    }
}
