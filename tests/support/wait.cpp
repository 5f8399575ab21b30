#include "wait.h"

#include <chrono>
#include <thread>

namespace {

// Short enough to add little to a test, long enough not to load the machine.
constexpr auto kPoll = std::chrono::milliseconds(20);

}  // namespace

testing::AssertionResult waitUntil(const std::function<bool()>& condition, double seconds,
                                   const std::string& what) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
    while (!condition()) {
        if (Clock::now() >= end) {
            return testing::AssertionFailure()
                   << "waited " << seconds << " s for " << what << ", in vain";
        }
        std::this_thread::sleep_for(kPoll);
    }
    return testing::AssertionSuccess();
}
