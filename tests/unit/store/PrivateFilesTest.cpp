/*
 * Runs the atomic writer and the bounded reader of PrivateFiles on real files in temporary
 * folders. For a write, a test copies the system call table, replaces one entry with a lambda that
 * fails or does less than asked, and installs the table through ScopedWriteCalls for one inner
 * block. After the block the file is read back with plain Qt, so the check does not depend on the
 * code under test. The read cases need no replaced calls: they make files of chosen sizes around a
 * bound and compare status, bytes and the size left on disk.
 */
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace pellory::test {
namespace {

using PrivateFiles::ReadResult;
using PrivateFiles::WriteCalls;

/** One way the disk can refuse a write: the calls it changes, and the errno the user must be told. */
struct WriteFault {
    const char* name;
    // The count is passed by reference because the replaced call runs long after inject has
    // returned; a counter local to inject would be gone by then.
    std::function<void(WriteCalls&, int& callCount)> inject;
    int reportedError;
};

std::ostream& operator<<(std::ostream& os, const WriteFault& fault) {
    return os << fault.name;
}

// Sets errno and returns -1 as a failing system call does, so that a replaced call can be a single
// return statement.
int failWith(int code) {
    errno = code;
    return -1;
}

const WriteFault writeFaults[] = {
    {"DiskFullAtOnce",
     [](WriteCalls& calls, int&) {
         calls.write = [](int, const void*, std::size_t) -> ssize_t { return failWith(ENOSPC); };
     },
     ENOSPC},
    {"DiskFullAfterAPartialWrite",
     [](WriteCalls& calls, int& count) {
         const WriteCalls real = WriteCalls::system();
         // The counter lives in the test body and must outlive the table that holds this lambda.
         calls.write = [real, &count](int fd, const void* data, std::size_t size) -> ssize_t {
             // The first call really writes half of what it is given, 50000 bytes if handed all
             // 100000, so the disk fills up with a partly written file in place.
             if (count++ == 0)
                 return real.write(fd, data, size / 2);
             return failWith(ENOSPC);
         };
     },
     ENOSPC},
    {"WriteThatWritesNothing",
     [](WriteCalls& calls, int&) {
         // Zero is no error, so errno says nothing here. The writer has to stop instead of
         // retrying for ever, and has to supply EIO itself.
         calls.write = [](int, const void*, std::size_t) -> ssize_t { return 0; };
     },
     EIO},
    // What QSaveFile missed: the data only fails to reach the disk when it is flushed.
    {"FlushToDiskFails", [](WriteCalls& calls, int&) { calls.fsync = [](int) { return failWith(EIO); }; },
     EIO},
    {"CloseReportsTheQuota",
     [](WriteCalls& calls, int&) {
         calls.close = [](int fd) {
             ::close(fd);
             // The descriptor is really closed first, so the test leaks none; errno is set after
             // that because close may change it.
             return failWith(EDQUOT);
         };
     },
     EDQUOT},
    {"RenameFails",
     [](WriteCalls& calls, int&) {
         calls.rename = [](const char*, const char*) { return failWith(ENOSPC); };
     },
     ENOSPC},
};

class WriteFaultTest : public ::testing::TestWithParam<WriteFault> {
protected:
    // Declared before the two paths because their initialisers call it, and members are
    // initialised in order of declaration.
    QTemporaryDir root;
    QString folder = root.filePath("Pellory");
    QString path = root.filePath("Pellory/states.json");
};

TEST_P(WriteFaultTest, FailureIsReportedAndTheOldFileStaysWhole) {
    const QByteArray old = "[\n    {\"name\": \"the user's only copy\"}\n]\n";
    // filePath() only composes a name, so this first write, made with the real calls, also has to
    // create the Pellory folder.
    ASSERT_TRUE(PrivateFiles::writeAtomically(path, old));
    int callCount = 0;
    WriteCalls calls = WriteCalls::system();
    GetParam().inject(calls, callCount);
    QString error;
    {
        const PrivateFiles::ScopedWriteCalls faulty(calls);
        EXPECT_FALSE(PrivateFiles::writeAtomically(path, QByteArray(100000, 'x'), &error));
    }
    // The path and the system's own text for the errno both have to reach the user, so a later
    // clean-up call that overwrites errno would show up here.
    EXPECT_EQ(error, QStringLiteral("Could not write %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(GetParam().reportedError))));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // Hidden files are listed too, as a leftover whose name starts with a dot would otherwise go
    // unnoticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"states.json"})
        << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteFaultTest, ::testing::ValuesIn(writeFaults),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PrivateFilesTest, InterruptedWritesAreResumed) {
    QTemporaryDir root;
    const QString path = root.filePath("Pellory/settings.json");
    const WriteCalls real = WriteCalls::system();
    WriteCalls calls = real;
    int count = 0;
    calls.write = [&](int fd, const void* data, std::size_t size) -> ssize_t {
        // Even calls are interrupted and odd ones take at most 7 bytes. The 35 bytes below
        // therefore need five short writes and five retries when the writer passes on the rest
        // each time.
        if (count++ % 2 == 0)
            return failWith(EINTR);
        return real.write(fd, data, std::min<std::size_t>(size, 7)); // short writes too
    };
    const QByteArray bytes = "{\n    \"automationEnabled\": false\n}\n";
    {
        const PrivateFiles::ScopedWriteCalls interrupted(calls);
        EXPECT_TRUE(PrivateFiles::writeAtomically(path, bytes));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    // Qt keeps permissions in hexadecimal digits, not octal ones: 0x0070 covers the group and
    // 0x0007 everyone else. Neither may have any access.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0);
}

TEST(PrivateFilesTest, AFileWhereTheFolderShouldBeIsNamed) {
    QTemporaryDir root;
    QFile blocker(root.filePath("Pellory"));
    // Opening for writing creates an empty file under the name the writer needs for its folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(PrivateFiles::writeAtomically(root.filePath("Pellory/states.json"), "[]", &error));
    EXPECT_EQ(error, QStringLiteral("Could not write %1: %2 is not a folder")
                         .arg(root.filePath("Pellory/states.json"), root.filePath("Pellory")));
}

struct ReadCase {
    const char* name;
    qint64 size;
    ReadResult::Status status;
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
    return os << c.name;
}

class ReadBoundTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadBoundTest, OnlyFilesWithinTheBoundAreRead) {
    constexpr qint64 bound = 4096;
    QTemporaryDir root;
    const QString path = root.filePath("states.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(GetParam().size, 'a'));
    file.close();
    const ReadResult result = PrivateFiles::readWhole(path, bound);
    EXPECT_EQ(result.status, GetParam().status);
    // An empty file is a successful read with no bytes, so the status, not the byte count, tells
    // it from a refused one.
    if (result.status == ReadResult::Status::read)
        EXPECT_EQ(result.bytes.size(), GetParam().size);
    else
        EXPECT_TRUE(result.bytes.isEmpty());
    EXPECT_EQ(QFileInfo(path).size(), GetParam().size) << "the file itself is never touched";
}

// The bound is inclusive: 4096 bytes are read, 4097 are refused.
const ReadCase readCases[] = {
    {"Empty", 0, ReadResult::Status::read},
    {"JustWithin", 4096, ReadResult::Status::read},
    {"OneByteOver", 4097, ReadResult::Status::tooLarge},
    {"FarOver", 1 << 20, ReadResult::Status::tooLarge},
};

INSTANTIATE_TEST_SUITE_P(Sizes, ReadBoundTest, ::testing::ValuesIn(readCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace pellory::test
