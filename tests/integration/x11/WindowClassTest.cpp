#include "platform/x11/X11WindowReader.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace pellory::test {

namespace {

struct ClassCase {
    const char* name;
    QByteArray value; ///< the property's bytes, exactly as a client stored them
    xcb_atom_t type;
    const char* instance;
    const char* windowClass;
};

} // namespace

// Clients write WM_CLASS themselves, not always by the book; a malformed value
// must read as what it plainly says and never past its end. One table in one
// test: every test here costs a desktop of its own.
TEST(WindowClass, ReadsInstanceAndClassAsWritten) {
    const ClassCase cases[] = {
        {"Conforming", QByteArray("navigator\0Firefox\0", 18), XCB_ATOM_STRING, "navigator", "Firefox"},
        {"FourByteMultiple", QByteArray("ab\0Cde\0", 7), XCB_ATOM_STRING, "ab", "Cde"},
        {"NoFinalNul", QByteArray("term\0Term", 9), XCB_ATOM_STRING, "term", "Term"},
        {"InstanceOnly", QByteArray("abc\0", 4), XCB_ATOM_STRING, "abc", ""},
        {"NoNulAtAll", QByteArray("abcd"), XCB_ATOM_STRING, "abcd", ""},
        {"Empty", QByteArray(), XCB_ATOM_STRING, "", ""},
        {"NotAString", QByteArray("x\0Y\0", 4), XCB_ATOM_INTEGER, "", ""},
    };
    X11Connection connection;
    ASSERT_TRUE(connection.isValid()) << "no X display; run through run-on-desktop.sh";
    xcb_connection_t* c = connection.get();
    X11WindowReader reader(connection);
    for (const ClassCase& param : cases) {
        SCOPED_TRACE(param.name);
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, connection.root(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, param.type, 8,
                            uint32_t(param.value.size()), param.value.constData());
        const auto infos = reader.readWindows({w}, X11WindowReader::Class);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_TRUE(infos[0].exists);
        EXPECT_EQ(infos[0].instance, QString::fromUtf8(param.instance));
        EXPECT_EQ(infos[0].windowClass, QString::fromUtf8(param.windowClass));
        xcb_destroy_window(c, w);
    }
    connection.flush();
}

} // namespace pellory::test
