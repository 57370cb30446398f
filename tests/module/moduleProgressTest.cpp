// Progress and abort of the real module's final pass, as the host's
// callbacks see them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "testhost/hostParameters.h"
#include "tests/module/moduleFixture.h"

namespace {

// Two planes of 450 rows: checks at each plane's start, at rows 0, 200 and
// 400 of each, and once after the last plane.
const DocumentLayout grayWithTransparency = {"GrayWithTransparency", plugInModeGrayScale, 2, 1, 1};
constexpr int32_t rows = 450;
constexpr int32_t columns = 3;

HostSession tallSession() {
    HostSession session = noiseSession(grayWithTransparency, rows, columns, 21);
    storeParameters(session, StoredParameters{1, 0, 255});
    return session;
}

std::vector<std::pair<int32_t, int32_t>> progressOf(const HostSession& session) {
    std::vector<std::pair<int32_t, int32_t>> calls;
    for (const ProgressCall& call : session.progressCalls) calls.emplace_back(call.done, call.total);
    return calls;
}

TEST(FinalPass, ReportsProgressAtEveryPlaneAndEvery200Rows) {
    HostSession session = tallSession();
    ASSERT_EQ(runFilter(session, false), noErr);
    // The first number is plane × 450 + row, the second 2 × 450 = 900. A plane's start and its row
    // 0 report the same value, hence the repeats at 0 and 450; 650 is row 200 of the second plane.
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {0, 900}, {0, 900}, {200, 900}, {400, 900}, {450, 900}, {450, 900}, {650, 900}, {850, 900}, {900, 900},
    };
    EXPECT_EQ(progressOf(session), expected);
    EXPECT_EQ(session.abortChecks, 9);
}

struct AbortCase {
    const char* name;
    // Counted from 1: checks 1 to 4 belong to the first plane, 5 to 8 to the second, and 9 comes
    // after both. Row 200 of the second plane is therefore check 7.
    int32_t check;
};

class AbortedPass : public testing::TestWithParam<AbortCase> {};

TEST_P(AbortedPass, EndsTheRunWithTheDocumentUntouched) {
    HostSession session = tallSession();
    session.settings.abortAtCheck = GetParam().check;
    // A copy taken before the run, so that changes to the session's image would show.
    const HostImage original = session.image;
    EXPECT_EQ(runFilter(session, false), userCanceledErr);
    EXPECT_EQ(session.abortChecks, GetParam().check) << "no check after the stop";
    EXPECT_EQ(session.selectorCalls.back().selector, filterSelectorContinue) << "no finish after a failed continue";
    // This must hold even for check 9, after both planes, so the result has to stay out of the
    // output buffer until the last check has passed.
    EXPECT_EQ(session.output.bytes, original.bytes) << "nothing written to the output buffer";
    EXPECT_EQ(session.image.bytes, original.bytes);
    const FilterRecord& after = session.selectorCalls.back().after;
    EXPECT_EQ(after.inRect.bottom - after.inRect.top, 0) << "the request is emptied";
}

INSTANTIATE_TEST_SUITE_P(Checks, AbortedPass,
                         testing::Values(AbortCase{"FirstCheck", 1}, AbortCase{"SecondPlaneRow200", 7},
                                         AbortCase{"AfterTheLastPlane", 9}),
                         [](const testing::TestParamInfo<AbortCase>& info) { return info.param.name; });

}  // namespace
