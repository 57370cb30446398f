// The selector protocol of the real module as a host sees it: the requests
// made at start, the parameter block across runs, and the selectors that do
// little or nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "entry/globals.h"
#include "testhost/hostParameters.h"
#include "testhost/hostRecord.h"
#include "tests/module/moduleFixture.h"
#include "tests/module/referenceFilter.h"

namespace {

const DocumentLayout rgb = {"RGB", plugInModeRGBColor, 3, 0, 0};
// Three colour planes handed to the filter, the layer's transparency kept
// apart as a fourth plane of the document.
const DocumentLayout rgbProtectedTransparency = {"RGBProtected", plugInModeRGBColor, 4, 3, 1};
// Bottom and right are exclusive: rows 2 to 10 and columns 5 to 15, which makes 9 rows by 11
// columns.
const Rect subArea = {2, 5, 11, 16};

// The list can hold requests from several runs on the session, so the last match belongs to the
// latest start that made one. If there is none, the test fails here and the caller reads an empty
// record instead of a null pointer. The result refers into the session, so use it before running
// the session again.
const RequestRecord& lastStartRequest(const HostSession& session) {
    const RequestRecord* last = nullptr;
    for (const RequestRecord& request : session.requests) {
        if (request.selector == filterSelectorStart) last = &request;
    }
    EXPECT_NE(last, nullptr) << "start made no request";
    static const RequestRecord none{};
    return last ? *last : none;
}

// Reads the module's own record through the data slot, which a selector call must have filled
// first. The cast relies on the slot holding a plain pointer, not one of the host's handles, and
// on tests and module sharing the layout in entry/globals.h.
const Globals& moduleGlobals(const HostSession& session) { return *reinterpret_cast<const Globals*>(session.data); }

struct StartCase {
    const char* name;
    DocumentLayout layout;
    bool withDialog;
};

class StartRequest : public testing::TestWithParam<StartCase> {};

// Without the dialog start asks for the filter rectangle, which the pass then
// sees from (0, 0); after the dialog it keeps the dialog's whole-image
// request and the pass works on the filter rectangle within it.
TEST_P(StartRequest, AsksForTheAreaThePassWillFilter) {
    const StartCase& c = GetParam();
    HostSession session = noiseSession(c.layout, 14, 20, 3);
    // Replaces the editable-transparency case that noiseSession has set. Only the 3 colour planes
    // are announced while the document keeps its fourth, so the highest plane expected below is 2
    // and not 3.
    if (c.layout.transparencyMask != 0) {
        session.settings.planes = c.layout.layerPlanes;
        session.settings.filterCase = filterCaseProtectedTransparencyNoSelection;
    }
    session.settings.filterRect = subArea;
    ASSERT_EQ(runFilter(session, c.withDialog), noErr);

    const FilterRecord& r = lastStartRequest(session).fields;
    const Rect whole = {0, 0, 14, 20};
    const Rect expectedRequest = c.withDialog ? whole : subArea;
    const Rect expectedArea = c.withDialog ? subArea : Rect{0, 0, 9, 11};
    EXPECT_TRUE(sameRect(r.inRect, expectedRequest)) << rectText(r.inRect);
    EXPECT_TRUE(sameRect(r.outRect, expectedRequest)) << rectText(r.outRect);
    EXPECT_TRUE(sameRect(r.maskRect, expectedRequest)) << rectText(r.maskRect);
    EXPECT_TRUE(sameRect(moduleGlobals(session).filterArea, expectedArea))
        << rectText(moduleGlobals(session).filterArea);
    EXPECT_EQ(r.inLoPlane, 0);
    EXPECT_EQ(r.inHiPlane, 2);
    EXPECT_EQ(r.outLoPlane, 0);
    EXPECT_EQ(r.outHiPlane, 2);
    // 0x10000 is 1.0 in 16.16 fixed point, so the image is asked for at full resolution.
    EXPECT_EQ(r.inputRate, 0x10000);
    EXPECT_EQ(r.maskRate, 0x10000);
    EXPECT_EQ(r.inputPadding, 255);
    EXPECT_EQ(r.outputPadding, 255);
    EXPECT_EQ(r.maskPadding, 255);
    EXPECT_FALSE(r.supportsPadding);
    EXPECT_EQ(session.requests.back().result, noErr);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, StartRequest,
    testing::Values(StartCase{"RGBWithoutDialog", rgb, false}, StartCase{"RGBWithDialog", rgb, true},
                    StartCase{"ProtectedTransparencyWithoutDialog", rgbProtectedTransparency, false},
                    StartCase{"ProtectedTransparencyWithDialog", rgbProtectedTransparency, true}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST(RepeatedRuns, KeepTheBlockThePlugInMadeWithItsDefaults) {
    HostSession session = noiseSession(rgb, 12, 13, 5);
    ASSERT_EQ(runFilter(session, false), noErr);
    const Handle made = session.parameters;
    ASSERT_NE(made, nullptr);
    // Three little-endian 16-bit values: amount 1, weight 0 and threshold 128, the same numbers
    // the reference kernel gets below.
    const uint8_t defaults[] = {1, 0, 0, 0, 128, 0};
    // A handle points to the block's pointer, hence the two steps to reach the bytes.
    EXPECT_EQ(std::memcmp(*reinterpret_cast<Ptr*>(made), defaults, sizeof defaults), 0);

    // The second run filters the result of the first, so the reference must start from this copy.
    const HostImage afterFirst = session.image;
    ASSERT_EQ(runFilter(session, false), noErr);
    EXPECT_EQ(session.parameters, made);
    EXPECT_EQ(std::memcmp(*reinterpret_cast<Ptr*>(made), defaults, sizeof defaults), 0);
    EXPECT_EQ(session.image.bytes,
              filteredByReferenceKernel(afterFirst, Rect{0, 0, 12, 13}, FilterParameters{1, 0, 128}).bytes);
}

TEST(RepeatedRuns, NeverReplaceTheHostsBlockNorItsValues) {
    HostSession session = noiseSession(rgb, 12, 13, 6);
    storeParameters(session, StoredParameters{3, 10, 200});
    const Handle kept = session.parameters;
    for (int run = 0; run < 3; ++run) {
        const HostImage before = session.image;
        // Only the first run goes through the dialog, which must leave the stored values
        // unchanged; the later runs must still find them in the block.
        ASSERT_EQ(runFilter(session, run == 0), noErr) << "run " << run;
        EXPECT_EQ(session.parameters, kept);
        StoredParameters values{};
        ASSERT_TRUE(storedParameters(session, &values));
        EXPECT_EQ(values.amount, 3);
        EXPECT_EQ(values.weight, 10);
        EXPECT_EQ(values.threshold, 200);
        EXPECT_EQ(session.image.bytes,
                  filteredByReferenceKernel(before, Rect{0, 0, 12, 13}, FilterParameters{3, 10, 200}).bytes)
            << "run " << run;
    }
}

// A host without descriptor suites: the dialog of the first run is not asked
// for again by a run that starts without the parameters selector.
TEST(RepeatedRuns, ShowNoDialogWithoutANewParametersCall) {
    HostSession session = noiseSession(rgb, 14, 20, 7);
    session.settings.filterRect = subArea;
    ASSERT_EQ(runFilter(session, true), noErr);
    EXPECT_TRUE(sameRect(lastStartRequest(session).fields.inRect, Rect{0, 0, 14, 20}));
    ASSERT_EQ(runFilter(session, false), noErr);
    // Had the dialog's state survived the first run, start would have kept the whole-image request
    // here too.
    EXPECT_TRUE(sameRect(lastStartRequest(session).fields.inRect, subArea));
    EXPECT_EQ(moduleGlobals(session).queryForParameters, 0);
}

TEST(SelectionMask, IsDeliveredAndPlaysNoPartInTheResult) {
    HostSession plain = noiseSession(rgb, 12, 13, 12);
    plain.settings.filterRect = subArea;
    // Copied before either session runs, so both hold the same noise and differ only in the mask
    // settings made below.
    HostSession masked = plain;
    masked.settings.haveMask = true;
    masked.settings.filterCase = filterCaseFlatImageWithSelection;
    // The mask samples vary between 0 and 255, so a module that weighted its result by the mask
    // would give a different image.
    masked.mask = noiseImage(12, 13, 1, 1, 13);
    ASSERT_EQ(runFilter(plain, false), noErr);
    ASSERT_EQ(runFilter(masked, false), noErr);
    // Without a parameters call, prepare is at index 0 and start at index 1. The snapshot's mask
    // pointer is only compared with null, not read through.
    const FilterRecord& afterStart = masked.selectorCalls.at(1).after;
    ASSERT_EQ(masked.selectorCalls.at(1).selector, filterSelectorStart);
    EXPECT_NE(afterStart.maskData, nullptr);
    EXPECT_TRUE(sameRect(afterStart.maskRect, subArea));
    EXPECT_EQ(masked.image.bytes, plain.image.bytes);
    EXPECT_EQ(masked.guardOverwrites, 0);
}

class BadSelector : public testing::TestWithParam<int16_t> {};

TEST_P(BadSelector, LeavesFilterBadParametersAndDoesNothingElse) {
    HostSession session = noiseSession(rgb, 8, 9, 8);
    session.settings.bufferSpace = 4321;
    beginRun(session);
    // A recognisable rectangle, so a module that emptied or replaced the request would show up in
    // the snapshot.
    session.record.inRect = Rect{1, 1, 4, 4};
    // The first call makes the module's record and the second finds it in place; both must answer
    // alike.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(callSelector(session, GetParam()), filterBadParameters) << "call " << call;
    }
    EXPECT_NE(session.data, 0) << "the record is made all the same";
    const FilterRecord& after = session.selectorCalls.back().after;
    EXPECT_EQ(after.bufferSpace, 4321);
    EXPECT_TRUE(sameRect(after.inRect, Rect{1, 1, 4, 4}));
    EXPECT_TRUE(session.requests.empty());
    EXPECT_TRUE(session.progressCalls.empty());
}

// 6 is the first number after the finish selector; the other two lie below the valid range and at
// the top of int16_t.
INSTANTIATE_TEST_SUITE_P(Selectors, BadSelector, testing::Values(int16_t(6), int16_t(-1), int16_t(32767)));

TEST(About, AnswersWithoutMakingTheRecord) {
    HostSession session = noiseSession(rgb, 8, 9, 14);
    EXPECT_EQ(callAbout(session), noErr);
    EXPECT_EQ(session.data, 0);
}

TEST(Prepare, GivesBackAllMemoryTheHostOffered) {
    HostSession session = noiseSession(rgb, 8, 9, 9);
    // Both offers are nonzero, so the zeros checked below show that prepare has written the
    // fields.
    session.settings.bufferSpace = 1 << 20;
    session.settings.maxSpace = 1 << 26;
    beginRun(session);
    EXPECT_EQ(callSelector(session, filterSelectorPrepare), noErr);
    EXPECT_EQ(session.record.bufferSpace, 0);
    EXPECT_EQ(session.record.maxSpace, 0);
}

class EmptyFilterRect : public testing::TestWithParam<Rect> {};

TEST_P(EmptyFilterRect, ContinueFiltersNothingAndEndsTheRun) {
    HostSession session = noiseSession(rgb, 10, 12, 10);
    session.settings.filterRect = GetParam();
    const HostImage original = session.image;
    beginRun(session);
    ASSERT_EQ(callSelector(session, filterSelectorPrepare), noErr);
    ASSERT_EQ(callSelector(session, filterSelectorStart), noErr);
    // As if the host still held a request: continue must end it.
    session.record.inRect = session.record.outRect = session.record.maskRect = Rect{0, 0, 10, 12};
    EXPECT_EQ(callSelector(session, filterSelectorContinue), noErr);
    const FilterRecord& after = session.selectorCalls.back().after;
    for (const Rect& r : {after.inRect, after.outRect, after.maskRect}) {
        EXPECT_TRUE(sameRect(r, Rect{0, 0, 0, 0})) << rectText(r);
    }
    // No progress report and no abort check: continue must return before the pass, which would
    // make both at the start of its first plane.
    EXPECT_TRUE(session.progressCalls.empty());
    EXPECT_EQ(session.abortChecks, 0);
    endRun(session, true);
    EXPECT_EQ(session.image.bytes, original.bytes);
}

// One rectangle without rows and one without columns; either alone must count as empty.
INSTANTIATE_TEST_SUITE_P(Rects, EmptyFilterRect, testing::Values(Rect{5, 0, 5, 12}, Rect{0, 7, 10, 7}));

}  // namespace
