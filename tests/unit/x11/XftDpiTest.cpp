/*
 * Checks two ways of reading a font resolution: from X resources text through
 * XftDpi::fromResources, and from a binary XSETTINGS blob through XftDpi::fromXSettings. Each
 * parser gets a table of named inputs with the expected answer, where nullopt means that no usable
 * setting was found. The text inputs are plain literals, while the blobs come from SettingsBlob,
 * whose chained calls append settings until bytes() hands out the result. Damaged blobs are
 * well-formed ones with a byte overwritten or the end cut off.
 */
#include "platform/x11/XftDpi.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <optional>

namespace pellory {
namespace {

struct ResourcesCase {
    // Becomes part of the test's name through the lambda of the instantiation, so it must be
    // unique in its table and hold only letters, digits and underscores.
    const char* name;
    QByteArray resources;
    std::optional<int> dpi;
};

class XftDpiResources : public ::testing::TestWithParam<ResourcesCase> {};

TEST_P(XftDpiResources, ReadsTheLineAsQtDoes) {
    EXPECT_EQ(XftDpi::fromResources(GetParam().resources), GetParam().dpi);
}

// "Xft.dpis" begins like the wanted name and "XTerm*dpi" ends like it, so a loose match would
// wrongly give 144 in OtherResourceOnly.
INSTANTIATE_TEST_SUITE_P(
    Lines, XftDpiResources,
    ::testing::Values(
        ResourcesCase{"Empty", "", std::nullopt},
        ResourcesCase{"AsXrdbWritesIt", "Xcursor.size:\t24\nXft.dpi:\t144\nXft.antialias:\t1\n", 144},
        // Some desktops wrote a fraction; Qt rounds it.
        ResourcesCase{"Fraction", "Xft.dpi:\t110.6\n", 111},
        ResourcesCase{"LastLineWins", "Xft.dpi:\t96\nXft.dpi:\t192\n", 192},
        // Qt matches the tab that xrdb writes; a hand-set property with a space counts for nothing.
        ResourcesCase{"SpaceInsteadOfTab", "Xft.dpi: 144\n", std::nullopt},
        ResourcesCase{"NotANumber", "Xft.dpi:\thigh\n", std::nullopt},
        ResourcesCase{"OtherResourceOnly", "Xft.dpis:\t144\nXTerm*dpi:\t144\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

/** An _XSETTINGS_SETTINGS blob as a manager writes it, in either byte order. */
class SettingsBlob {
public:
    // Lays down the 12-byte head: the byte order mark, three unused bytes, the serial and the
    // count. The first setting thus starts at offset 12, and the cases that overwrite single bytes
    // depend on these offsets.
    explicit SettingsBlob(bool bigEndian) : m_bigEndian(bigEndian) {
        m_data.append(char(bigEndian ? 1 : 0)).append(3, '\0');
        card32(7); // serial
        card32(0); // count, patched by bytes()
    }
    SettingsBlob& integer(const QByteArray& name, qint32 value) {
        header(0, name);
        card32(quint32(value));
        ++m_count;
        return *this;
    }
    // The stored length leaves out the padding: "x" becomes length 1, the letter and three zero
    // bytes.
    SettingsBlob& string(const QByteArray& name, const QByteArray& value) {
        header(1, name);
        card32(quint32(value.size()));
        m_data.append(value).append(pad(value.size()), '\0');
        ++m_count;
        return *this;
    }
    // The value is eight filler bytes; a reader has to skip exactly that many to find the next
    // setting.
    SettingsBlob& color(const QByteArray& name) {
        header(2, name);
        m_data.append(8, '\x7f');
        ++m_count;
        return *this;
    }
    // Patches the count at offset 8 in a copy, so the builder itself keeps its zero there.
    QByteArray bytes() const {
        QByteArray data = m_data;
        const quint32 count = m_count;
        if (m_bigEndian)
            qToBigEndian(count, data.data() + 8);
        else
            qToLittleEndian(count, data.data() + 8);
        return data;
    }

private:
    // The outer remainder turns 4 into 0 for lengths that are already multiples of four: 13 gives
    // 3, 16 gives 0.
    static int pad(qsizetype length) { return int((4 - length % 4) % 4); }
    void header(char type, const QByteArray& name) {
        m_data.append(type).append('\0');
        char length[2];
        if (m_bigEndian)
            qToBigEndian(quint16(name.size()), length);
        else
            qToLittleEndian(quint16(name.size()), length);
        // The explicit 2 is needed because one of the length's bytes is usually zero, which would
        // end a plain C string early.
        m_data.append(length, 2).append(name).append(pad(name.size()), '\0');
        card32(3); // last-change serial
    }
    void card32(quint32 value) {
        char bytes[4];
        if (m_bigEndian)
            qToBigEndian(value, bytes);
        else
            qToLittleEndian(value, bytes);
        m_data.append(bytes, 4);
    }

    bool m_bigEndian;
    QByteArray m_data;
    quint32 m_count = 0;
};

struct SettingsCase {
    const char* name;
    QByteArray settings;
    // 0 and nullopt are different answers: a setting that is there but holds -1, against none that
    // can be read.
    std::optional<int> dpi;
};

class XftDpiSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(XftDpiSettings, FindsTheSettingPastTheOthers) {
    EXPECT_EQ(XftDpi::fromXSettings(GetParam().settings), GetParam().dpi);
}

// Xft/DPI comes last, so a reader must step over a string, a color and an integer first. Its value
// also ends the blob, so CutShort removes half of that number.
const QByteArray gnomeLike = SettingsBlob(false)
                                 .string("Net/ThemeName", "Adwaita")
                                 .color("Gtk/ColorScheme")
                                 .integer("Gtk/CursorBlinkTime", 1200)
                                 .integer("Xft/DPI", 144 * 1024)
                                 .bytes();

// In CountBeyondTheData, byte 8 is the low byte of the count, which then claims nine settings
// where one follows. Byte 39 is the high byte of a little-endian length, turning 1 into
// 0x7F000001. Byte 12 is the first setting's type.
INSTANTIATE_TEST_SUITE_P(
    Blobs, XftDpiSettings,
    ::testing::Values(
        SettingsCase{"Empty", "", std::nullopt},
        SettingsCase{"LittleEndianAfterOtherKinds", gnomeLike, 144},
        SettingsCase{"BigEndian",
                     SettingsBlob(true).string("Net/IconThemeName", "hicolor").integer("Xft/DPI", 98304).bytes(), 96},
        // Dots per inch in 1024ths, cut to whole dots as Qt does.
        SettingsCase{"FractionCut", SettingsBlob(false).integer("Xft/DPI", 120 * 1024 + 1000).bytes(), 120},
        // -1 means "the default": no resolution of its own, which Qt then takes as 96.
        SettingsCase{"Unset", SettingsBlob(false).integer("Xft/DPI", -1).bytes(), 0},
        SettingsCase{"Absent", SettingsBlob(false).integer("Xft/Antialias", 1).bytes(), std::nullopt},
        SettingsCase{"CutShort", gnomeLike.left(gnomeLike.size() - 2), std::nullopt},
        SettingsCase{"CountBeyondTheData", SettingsBlob(false).integer("Gtk/A", 1).bytes().replace(8, 1, "\x09"),
                     std::nullopt},
        // The string's length (bytes 36 to 39) points far past the end.
        SettingsCase{"StringLongerThanTheBlob",
                     SettingsBlob(false).string("Net/ThemeName", "x").integer("Xft/DPI", 98304).bytes().replace(
                         39, 1, "\x7f"),
                     std::nullopt},
        // Past a setting of unknown kind nothing can be read with certainty.
        SettingsCase{"UnknownType",
                     SettingsBlob(false).integer("Gtk/A", 1).integer("Xft/DPI", 98304).bytes().replace(12, 1, "\x05"),
                     std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellory
