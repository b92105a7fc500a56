#pragma once

#include "platform/BrowserAccessProbe.h"

#include <QMap>
#include <QStringList>

namespace pellory::test {

/** Browser access set by the test (notInstalled when unset); records each query. */
class FakeBrowserAccessProbe : public BrowserAccessProbe {
public:
    QMap<QString, BrowserAccess> accessByBrowser;
    QStringList queries;

    BrowserAccess access(const QString& bundleIdentifier) override {
        queries.push_back(bundleIdentifier);
        return accessByBrowser.value(bundleIdentifier, BrowserAccess::notInstalled);
    }
};

} // namespace pellory::test
