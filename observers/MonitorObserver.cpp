#include "observers/MonitorObserver.h"

#include "displays/DisplaySignatureReader.h"

namespace pellory {

MonitorObserver::MonitorObserver(ScreenSource& screens, Scheduler& scheduler, const Clock& clock)
    : m_screens(screens), m_scheduler(scheduler), m_clock(clock),
      m_lastSignature(DisplaySignatureReader::current(screens)) {
    // The source is told to drop this handler in the destructor, so `this` stays valid.
    m_screens.setChangeHandler([this] { handleDisplayChange(); });
}

MonitorObserver::~MonitorObserver() {
    m_screens.setChangeHandler({});
    m_debounceWorkItem.cancel();
}

void MonitorObserver::handleDisplayChange() {
    // One physical change arrives as a burst of notifications with intermediate
    // layouts; only the state after the burst has gone quiet is worth reporting.
    m_debounceWorkItem.cancel();
    m_debounceWorkItem =
        m_scheduler.runOnMain(debounceInterval, m_lifetime.guard([this] { emitSettledChange(); }));
}

void MonitorObserver::emitSettledChange() {
    m_debounceWorkItem = {};
    const DisplaySignature previous = m_lastSignature;
    m_lastSignature = DisplaySignatureReader::current(m_screens);
    const DisplaySignature& current = m_lastSignature;

    DisplayChangeKind kind;
    if (current.displays.size() > previous.displays.size())
        kind = DisplayChangeKind::connected;
    else if (current.displays.size() < previous.displays.size())
        kind = DisplayChangeKind::disconnected;
    else if (current.displays == previous.displays)
        return;
    else
        kind = DisplayChangeKind::rearranged;

    if (onDisplaysChanged)
        onDisplaysChanged(DisplayChangeEvent{kind, previous, current, m_clock.now()});
}

} // namespace pellory
