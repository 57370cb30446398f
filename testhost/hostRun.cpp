/*
 * Drives a filter run by calling the plug-in's entry point one selector at a time, with all state
 * held in the session. beginRun resets the output and logs, callSelector makes and records each
 * call, and endRun keeps the output only on success. Between calls, runFilter reads the rectangles
 * left in the record to decide whether to deliver data and continue or to finish.
 */
#include "testhost/hostRun.h"

#include <utility>

#include "testhost/hostAdvanceState.h"
#include "testhost/hostCallbacks.h"
#include "testhost/hostRecord.h"

namespace {

// A plug-in that keeps asking for data is stopped here rather than looping.
constexpr int32_t maxContinueCalls = 4096;

// All three rectangles must be empty to end the loop: a maskRect of 0, 0, 1, 1 alone still counts
// as a request.
bool requestIsEmpty(const FilterRecord& r) {
    auto empty = [](const Rect& rect) { return rect.bottom <= rect.top || rect.right <= rect.left; };
    return empty(r.inRect) && empty(r.outRect) && empty(r.maskRect);
}

}  // namespace

HostSession makeHostSession(PluginEntryProc entry, HostImage image, int16_t imageMode) {
    HostSession session;
    session.entry = entry;
    session.image = std::move(image);
    session.settings.imageMode = imageMode;
    return session;
}

void beginRun(HostSession& session) {
    session.output = session.image;
    session.delivery = Delivery{};
    session.retiredBuffers.clear();
    session.selectorCalls.clear();
    session.requests.clear();
    session.progressCalls.clear();
    session.abortChecks = 0;
    session.inputWrites = 0;
    session.guardOverwrites = 0;
    setUpFilterRecord(session);
}

// The session is attached only while the entry point runs, since callbacks without arguments find
// it that way. The parameters handle is copied back afterwards, so one the plug-in allocated
// reaches the next run.
OSErr callSelector(HostSession& session, int16_t selector) {
    FilterRecord& r = session.record;
    const Point hostWholeSize = session.settings.wholeSize;
    if (hostWholeSize.v >= 0 && hostWholeSize.h >= 0) r.wholeSize = hostWholeSize;
    session.currentSelector = selector;
    session.result = noErr;
    attachSession(&session);
    session.entry(selector, &r, &session.data, &session.result);
    attachSession(nullptr);
    session.parameters = r.parameters;
    session.selectorCalls.push_back(SelectorCall{selector, r, session.result});
    return session.result;
}

OSErr callAbout(HostSession& session) {
    AboutRecord about{};
    session.platform.hwnd = ownerWindowOf(session);
    about.platformData = &session.platform;
    session.currentSelector = filterSelectorAbout;
    session.result = noErr;
    attachSession(&session);
    session.entry(filterSelectorAbout, &about, &session.data, &session.result);
    attachSession(nullptr);
    session.selectorCalls.push_back(SelectorCall{filterSelectorAbout, session.record, session.result});
    return session.result;
}

void endRun(HostSession& session, bool succeeded) {
    // Must come before the move below, since it writes into session.output.
    commitDelivery(session);
    dropRetiredBuffers(session);
    if (succeeded) session.image = std::move(session.output);
}

OSErr runFilter(HostSession& session, bool askForParameters) {
    beginRun(session);
    OSErr status = noErr;
    if (askForParameters) status = callSelector(session, filterSelectorParameters);
    if (status == noErr) status = callSelector(session, filterSelectorPrepare);
    if (status == noErr) status = callSelector(session, filterSelectorStart);
    if (status == noErr) {
        // A plug-in that did not use advanceState gets its request now.
        if (!session.delivery.active && !requestIsEmpty(session.record)) status = deliverRequest(session);
    }
    for (int32_t calls = 0; status == noErr && !requestIsEmpty(session.record); ++calls) {
        // With a request still pending after 4096 continue calls, the run fails and finish is
        // skipped.
        if (calls == maxContinueCalls) {
            status = hostParamErr;
            break;
        }
        if (!session.delivery.active) status = deliverRequest(session);
        if (status == noErr) status = callSelector(session, filterSelectorContinue);
        // Done after a failed continue too; with the buffers dropped, the next pass delivers the
        // new request.
        commitDelivery(session);
    }
    if (status == noErr) status = callSelector(session, filterSelectorFinish);
    endRun(session, status == noErr);
    return status;
}
