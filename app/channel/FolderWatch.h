#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace pellory {

/**
 * Tells when an entry of one folder is created, removed, renamed or changes
 * its attributes, and when the folder itself is removed or renamed. Costs
 * nothing while nothing happens: the kernel reports the changes (inotify),
 * nobody polls. Once the folder itself is gone the watch ends; watch() again
 * after it was made anew. Main thread.
 */
class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;

    /**
     * Watches `folder` instead of whatever was watched before. False when the
     * kernel refuses (no such folder, or its inotify limits are reached).
     */
    bool watch(const QString& folder);
    /** Whether a watch is in place now. */
    bool watching() const { return m_watch >= 0; }

Q_SIGNALS:
    /** Something changed in the folder or to the folder; several changes may come as one. */
    void changed();

private:
    void readEvents();

    int m_descriptor = -1;
    int m_watch = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace pellory
