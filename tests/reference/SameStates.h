#pragma once

#include "model/WireFormat.h"
#include "model/WorkspaceState.h"

#include <QByteArray>
#include <vector>

namespace pellory::test {

/**
 * Whether two readings of the same document found the same workspaces. A
 * launch target the document gives no id gets a fresh random one at each
 * reading, so two such ids count as equal when the document holds neither.
 */
inline bool sameStates(std::vector<WorkspaceState> a, std::vector<WorkspaceState> b, const QByteArray& document) {
    if (a.size() != b.size())
        return false;
    const auto inDocument = [&](const QUuid& id) {
        const QString text = WireFormat::formatUuid(id);
        return document.contains(text.toLatin1()) || document.contains(text.toLower().toLatin1());
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].launches.size() != b[i].launches.size())
            return false;
        for (std::size_t j = 0; j < a[i].launches.size(); ++j) {
            QUuid& mine = a[i].launches[j].id;
            QUuid& theirs = b[i].launches[j].id;
            if (mine != theirs && !inDocument(mine) && !inDocument(theirs))
                theirs = mine;
        }
    }
    return a == b;
}

} // namespace pellory::test
