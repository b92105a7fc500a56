/*
 * Gives commands a store only when its list is usable, and otherwise writes the reason. The
 * accessor from LazyStore opens the store at its first call, then asks usableStore(), which goes
 * by the text of describeLoadFailure(): empty means usable. A load outcome that must stop commands
 * therefore needs a non-empty text.
 */
#include "app/StoreAccess.h"

#include <ostream>

namespace pellory {

QString describeLoadFailure(const WorkspaceStore& store) {
    const StatesLoadReport& report = store.statesLoadReport();
    // Once the store has written its own list, that list is what the file holds.
    if (store.hasSavedStates())
        return {};
    switch (report.outcome) {
    // A missing file is no failure: commands may start from an empty list.
    case StatesLoadReport::Outcome::missing:
    case StatesLoadReport::Outcome::loaded:
        return {};
    case StatesLoadReport::Outcome::unreadable:
        return QStringLiteral("Could not read %1: %2\n").arg(store.saveFilePath(), report.detail);
    case StatesLoadReport::Outcome::tooLarge:
        return QStringLiteral("Could not read saved states.\nCould not read %1: %2. It is left as it is, "
                              "and nothing is saved over it.\n")
            .arg(store.saveFilePath(), report.detail);
    case StatesLoadReport::Outcome::undecodable:
        break;
    }
    QString text = store.captureError().value_or(QStringLiteral("Could not read saved states.")) +
                   QStringLiteral("\n%1: %2\n").arg(store.saveFilePath(), report.detail);
    // An empty path means the move failed, so the text must say the file is still in place.
    if (report.movedAsidePath.isEmpty())
        text += QStringLiteral(
            "The file could not be moved aside; it is left in place and will not be overwritten.\n");
    else
        text += QStringLiteral("The file was moved to %1.\n").arg(report.movedAsidePath);
    return text;
}

LazyStore::LazyStore(std::function<std::unique_ptr<WorkspaceStore>()> open) : m_open(std::move(open)) {}

StoreAccess LazyStore::access() {
    // The returned function captures `this`, so the LazyStore must outlive it and stay where it
    // is.
    return [this](std::ostream& err) -> WorkspaceStore* {
        // A store that failed to load is kept too, so later calls repeat the reason without
        // opening it again.
        if (!m_store)
            m_store = m_open();
        return usableStore(*m_store, err);
    };
}

WorkspaceStore* usableStore(WorkspaceStore& store, std::ostream& err) {
    const QString failure = describeLoadFailure(store);
    if (!failure.isEmpty()) {
        err << failure.toStdString();
        return nullptr;
    }
    return &store;
}

} // namespace pellory
