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
 * Reads the identity from a raw EDID block. nullopt when the block is too short
 * or lacks the EDID header. `vendorDatabase` is an hwdata pnp.ids file.
 */
std::optional<EdidIdentity>
parseEdidIdentity(const QByteArray& edid,
                  const QString& vendorDatabase = QStringLiteral("/usr/share/hwdata/pnp.ids"));

} // namespace pellory
