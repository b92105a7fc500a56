#include "app/StoreAccess.h"

#include <ostream>

namespace pellory {

QString describeLoadFailure(const WorkspaceStore& store) {
    const StatesLoadReport& report = store.statesLoadReport();
    switch (report.outcome) {
    case StatesLoadReport::Outcome::missing:
    case StatesLoadReport::Outcome::loaded:
        return {};
    case StatesLoadReport::Outcome::unreadable:
        return QStringLiteral("Could not read %1: %2\n").arg(store.saveFilePath(), report.detail);
    case StatesLoadReport::Outcome::undecodable:
        break;
    }
    QString text = store.captureError().value_or(QStringLiteral("Could not read saved states.")) +
                   QStringLiteral("\n%1: %2\n").arg(store.saveFilePath(), report.detail);
    if (report.movedAsidePath.isEmpty())
        text += QStringLiteral(
            "The file could not be moved aside; it is left in place and will not be overwritten.\n");
    else
        text += QStringLiteral("The file was moved to %1.\n").arg(report.movedAsidePath);
    return text;
}

LazyStore::LazyStore(std::function<std::unique_ptr<WorkspaceStore>()> open) : m_open(std::move(open)) {}

StoreAccess LazyStore::access() {
    return [this](std::ostream& err) -> WorkspaceStore* {
        if (!m_store)
            m_store = m_open();
        const QString failure = describeLoadFailure(*m_store);
        if (!failure.isEmpty()) {
            err << failure.toStdString();
            return nullptr;
        }
        return m_store.get();
    };
}

} // namespace pellory
