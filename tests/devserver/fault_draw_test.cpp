/*
 * Calls the draw function directly, with no server, and checks its statistics, its bounds and its
 * repeatability. A helper collects a long run of draws for one seed, rate and route family, and
 * the tests count, group or compare such runs. The seeds are fixed, so a run gives the same result
 * each time and the tolerances cannot fail by chance from one run to the next.
 */
#include "fault_draw.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace corvane::devserver {
namespace {

constexpr RouteFamily kFamilies[] = {RouteFamily::Auth, RouteFamily::Graphs, RouteFamily::Uploads};
// Enough draws for the tolerance of 0.01 used below: at rate 0.5 the standard deviation of the
// share is about sqrt(0.25 / 20000) = 0.0035.
constexpr std::uint64_t kDraws = 20'000;

// Element i of the result is the draw for index i, which lets two runs be compared place by place.
std::vector<Fault> draws(const ChaosSettings& chaos, RouteFamily family, std::uint64_t count = kDraws) {
    std::vector<Fault> faults;
    for (std::uint64_t index = 0; index < count; ++index) faults.push_back(draw_fault(chaos, family, index));
    return faults;
}

TEST(ChaosDraws, HitTheAskedShareOfRequests) {
    struct Case {
        double rate;
        double lowest_share;
        double highest_share;
    };
    // Rates 0.0 and 1.0 have no tolerance: one fault in the first, or one None in the last, fails
    // the test.
    for (const Case c : {Case{0.0, 0.0, 0.0}, Case{0.2, 0.19, 0.21}, Case{0.5, 0.49, 0.51}, Case{1.0, 1.0, 1.0}}) {
        for (const RouteFamily family : kFamilies) {
            SCOPED_TRACE(std::string(family_name(family)) + " at " + std::to_string(c.rate));
            std::uint64_t faulty = 0;
            for (const Fault& fault : draws({.seed = 11, .rate = c.rate}, family)) {
                faulty += fault.kind == FaultKind::None ? 0 : 1;
            }
            const double share = static_cast<double>(faulty) / kDraws;
            EXPECT_GE(share, c.lowest_share);
            EXPECT_LE(share, c.highest_share);
        }
    }
}

TEST(ChaosDraws, MixEveryKindARouteCanMeetWithinItsBounds) {
    const std::set<FaultKind> any_route{FaultKind::SlowAnswer, FaultKind::ServerError, FaultKind::ResetBeforeBody,
                                        FaultKind::ResetAfterBody, FaultKind::Stall};
    // Auth keeps the set without TokenRejected; the two families whose requests carry an access
    // token get it added.
    std::set<FaultKind> with_token = any_route;
    with_token.insert(FaultKind::TokenRejected);
    const std::map<RouteFamily, std::set<FaultKind>> expected{
        {RouteFamily::Auth, any_route}, {RouteFamily::Graphs, with_token}, {RouteFamily::Uploads, with_token}};

    for (const RouteFamily family : kFamilies) {
        SCOPED_TRACE(family_name(family));
        std::set<FaultKind> seen;
        std::set<int> statuses;
        // Rate 1.0 leaves no None in the run, so `seen` can equal the expected set, which does not
        // contain None.
        for (const Fault& fault : draws({.seed = 5, .rate = 1.0}, family)) {
            seen.insert(fault.kind);
            if (fault.kind == FaultKind::ServerError) {
                statuses.insert(fault.status);
            } else {
                EXPECT_EQ(fault.status, 0);
            }
            const bool waits = fault.kind == FaultKind::SlowAnswer || fault.kind == FaultKind::Stall;
            // The slow-answer limit is also picked for kinds that do not wait, but it is read only
            // inside the branch for waiting kinds.
            const auto longest = fault.kind == FaultKind::Stall ? kLongestStall : kLongestSlowAnswer;
            if (waits) {
                EXPECT_GT(fault.delay.count(), 0);
                EXPECT_LE(fault.delay, longest);
            } else {
                EXPECT_EQ(fault.delay.count(), 0);
            }
        }
        EXPECT_EQ(seen, expected.at(family));
        // Equality works both ways: a status outside the four fails, and so does one of the four
        // that never came up.
        EXPECT_EQ(statuses, (std::set<int>{500, 502, 503, 504}));
    }
}

// A replay depends on it: the same seed, family and place in that family's
// order give the same fault, and another seed another run.
TEST(ChaosDraws, AreTheSameForTheSameSeedFamilyAndIndexAlone) {
    const ChaosSettings chaos{.seed = 42, .rate = 0.3};
    EXPECT_EQ(draws(chaos, RouteFamily::Uploads), draws(chaos, RouteFamily::Uploads));
    EXPECT_NE(draws(chaos, RouteFamily::Uploads), draws({.seed = 43, .rate = 0.3}, RouteFamily::Uploads));
    EXPECT_NE(draws(chaos, RouteFamily::Uploads), draws(chaos, RouteFamily::Graphs));
    // A lower rate keeps a subset of the faults of a higher one, unchanged.
    const std::vector<Fault> most = draws({.seed = 42, .rate = 0.6}, RouteFamily::Uploads);
    const std::vector<Fault> fewer = draws(chaos, RouteFamily::Uploads);
    for (std::uint64_t index = 0; index < kDraws; ++index) {
        // None at rate 0.3 says nothing about 0.6, where the same index may hold a fault. Only a
        // fault at the lower rate has to reappear, with the same kind, status and delay.
        if (fewer[index].kind == FaultKind::None) continue;
        EXPECT_EQ(fewer[index], most[index]) << index;
    }
}

}  // namespace
}  // namespace corvane::devserver
