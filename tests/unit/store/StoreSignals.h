#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>
#include <map>
#include <memory>
#include <string>

namespace pellory::test {

/**
 * Watches every NOTIFY signal of an object's properties. counts() names the
 * properties that announced a change and how often, so one comparison shows
 * both the expected announcements and any spurious one.
 */
class StoreSignals {
public:
    explicit StoreSignals(const QObject& object) {
        const QMetaObject* meta = object.metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.hasNotifySignal())
                m_spies.emplace(property.name(),
                                std::make_unique<QSignalSpy>(&object, property.notifySignal()));
        }
    }

    std::map<std::string, int> counts() const {
        std::map<std::string, int> counts;
        for (const auto& [name, spy] : m_spies) {
            if (spy->count() > 0)
                counts[name] = static_cast<int>(spy->count());
        }
        return counts;
    }

    void clear() {
        for (auto& [name, spy] : m_spies)
            spy->clear();
    }

private:
    std::map<std::string, std::unique_ptr<QSignalSpy>> m_spies;
};

} // namespace pellory::test
