/*
 * Supplies the display tests with readable failure output and with builders for displays,
 * signatures and windows. GoogleTest finds the PrintTo overloads through the namespace of the
 * printed type, so they are spread over the global namespace for the Qt types, pellory for the
 * model types and pellory::test for the case structs. The builders fill in derived fields, so
 * tests state just the values they are about.
 */
#pragma once

#include "displays/DisplaySignatureReader.h"
#include "model/DisplaySignature.h"
#include "model/WindowSnapshot.h"

#include <QRectF>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <type_traits>
#include <vector>

// Readable QString values in assertion messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QRectF& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << "x" << r.height() << ")";
}

namespace pellory {

inline void PrintTo(const DisplayDescriptor& d, std::ostream* os) {
    *os << "{" << d.id << " " << d.name.toStdString() << " " << d.width << "x" << d.height << " at ("
        << d.originX << ", " << d.originY << ")" << (d.isPrimary ? " primary" : "") << " scale "
        << d.scaleFactor << "}";
}

inline void PrintTo(const RectCodable& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << "x" << r.height << ")";
}

} // namespace pellory

namespace pellory::test {

/** Prints a parameterised case by its `name` field in failure messages. */
template <typename Case>
requires std::is_same_v<decltype(Case::name), const char*>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

/** Names each parameterised case after its `name` field. */
struct CaseName {
    // GoogleTest accepts just letters, digits and underscores here and needs the names within one
    // instantiation to be unique, so a case name must not contain spaces or dashes.
    template <typename Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

/** A display in the stored convention (lower-left origin, y up); primary exactly at (0, 0). */
inline DisplayDescriptor makeDisplay(quint32 id, const char* name, double width, double height,
                                     double originX = 0, double originY = 0, double scaleFactor = 1.0) {
    // A display built here cannot be primary away from (0, 0). Tests without a primary therefore
    // place every display elsewhere.
    return DisplayDescriptor{id,      QString::fromUtf8(name),      width,      height, originX,
                             originY, originX == 0 && originY == 0, scaleFactor};
}

inline DisplaySignature makeSignature(std::vector<DisplayDescriptor> displays) {
    DisplaySignature signature;
    // The summary has to be taken before the next line moves the list away.
    signature.summary = DisplaySignatureReader::summary(displays);
    signature.displays = std::move(displays);
    return signature;
}

inline WindowSnapshot makeWindow(const QRectF& frame, std::optional<quint32> displayID = std::nullopt) {
    WindowSnapshot window;
    // Each call gives a new id, so two windows built from the same arguments are not equal. Tests
    // that compare whole snapshots must keep the one they passed in.
    window.id = QUuid::createUuid();
    window.bundleIdentifier = QStringLiteral("org.example.editor");
    window.appName = QStringLiteral("Editor");
    window.title = QStringLiteral("notes.txt");
    window.frame = RectCodable::fromRect(frame);
    window.displayID = displayID;
    return window;
}

} // namespace pellory::test
