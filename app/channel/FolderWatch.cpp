#include "app/channel/FolderWatch.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

// QFileSystemWatcher would do for most of this, but it does not report a
// watched folder that is renamed away, and where inotify is refused it falls
// back to polling every second, which is what this class exists to avoid.

namespace pellory {

namespace {

constexpr uint32_t entryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
constexpr uint32_t folderEvents = IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent) {}

FolderWatch::~FolderWatch() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool FolderWatch::watch(const QString& folder) {
    if (m_descriptor < 0) {
        m_descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_descriptor < 0)
            return false;
        m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
    }
    if (m_watch >= 0)
        ::inotify_rm_watch(m_descriptor, m_watch);
    m_watch = ::inotify_add_watch(m_descriptor, QFile::encodeName(folder).constData(),
                                  entryEvents | folderEvents | IN_ONLYDIR | IN_DONT_FOLLOW);
    return m_watch >= 0;
}

void FolderWatch::readEvents() {
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    while (true) {
        const ssize_t length = ::read(m_descriptor, buffer, sizeof(buffer));
        if (length <= 0) {
            if (length < 0 && errno == EINTR)
                continue;
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->wd != m_watch)
                continue; // a watch replaced since
            any = true;
            // A folder renamed away keeps its watch under the new name: the path no longer leads to it.
            if (event->mask & IN_MOVE_SELF)
                ::inotify_rm_watch(m_descriptor, m_watch);
            if (event->mask & (IN_IGNORED | IN_MOVE_SELF))
                m_watch = -1;
        }
    }
    if (any)
        Q_EMIT changed();
}

} // namespace pellory
