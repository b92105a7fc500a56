#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace pellory {

/** The monitor identity that an EDID block carries, in the form Qt's QScreen reports it on X11. */
struct EdidIdentity {
    QString manufacturer; ///< vendor name from the PNP ID database, else the three-letter PNP ID
    QString model;        ///< the product-name descriptor; empty without one
    QString serialNumber; ///< the serial descriptor, else the numeric serial when not zero
};

/**
 * How Qt reads the 13 bytes of a descriptor's text. Qt changed it between the release of Debian 12
 * and that of Debian 13, and a monitor must read alike through Qt and through the server.
 */
enum class EdidTextRule {
    LineFeedAsDash, ///< Qt 6.4: all 13 bytes, the line feed and other unprintable bytes as dashes, trimmed
    EndAtLineFeed,  ///< Qt 6.8: the bytes before the line feed, unprintable ones as dashes, untrimmed
};

/** The rule of the Qt this process runs with. */
EdidTextRule edidTextRuleOfRunningQt();

/**
 * Reads the identity from a raw EDID block. nullopt when the block is too short
 * or lacks the EDID header. `vendorDatabase` is an hwdata pnp.ids file; without it the vendor
 * reads as its PNP ID, where Qt would fall back to a table of its own (the package needs hwdata).
 */
std::optional<EdidIdentity>
parseEdidIdentity(const QByteArray& edid, EdidTextRule textRule = edidTextRuleOfRunningQt(),
                  const QString& vendorDatabase = QStringLiteral("/usr/share/hwdata/pnp.ids"));

} // namespace pellory
