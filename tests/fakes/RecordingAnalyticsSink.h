/*
 * Collects analytics signals in memory, so a test can compare what was sent with what it expects.
 */
#pragma once

#include "platform/AnalyticsSink.h"

#include <vector>

namespace pellory::test {

/** Keeps every signal sent, in order. */
class RecordingAnalyticsSink : public AnalyticsSink {
public:
    struct Signal {
        QString name;
        QMap<QString, QString> parameters;
        // Compares name and parameters, so signals with one differing value are unequal.
        bool operator==(const Signal&) const = default;
    };
    std::vector<Signal> signalsSent;

    void send(const QString& signalName, const QMap<QString, QString>& parameters) override {
        signalsSent.push_back({signalName, parameters});
    }
};

} // namespace pellory::test
