/*
 * Runs a piece of JavaScript inside KWin and brings its answer back to a blocked caller. A run
 * writes the wrapped script to a private folder, has KWin load and start it, and waits on the
 * receiver until the script calls back over D-Bus. The receiver lives on its own thread, because
 * the calling thread is blocked and could not take the callback itself. A token made for each run
 * ties file, script name and answer together, and the calls to load and start and the wait for the
 * answer share one deadline.
 */
#include "platform/kwin/KWinScripting.h"

#include "platform/kwin/KWinAnswerReceiver.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <atomic>

namespace pellory {

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
// The constructor registers the receiver at this path and scriptText writes it into the script, so
// both must use this constant.
const QString kAnswerPath = QStringLiteral("/org/pellory/KWinScriptAnswer");
const QString kAnswerInterface = QStringLiteral("org.pellory.KWinScriptAnswer");

// A JSON text that is also a JavaScript literal: JSON allows U+2028 and U+2029
// inside strings, older JavaScript engines end the line there.
QString javaScriptLiteral(const QJsonValue& value) {
    // QJsonDocument takes only an array or an object, so the value is wrapped in an array and the
    // brackets are cut off again: ["a"] has 5 characters, and mid(1, 3) leaves "a" with its
    // quotes.
    QJsonArray wrapper{value};
    QString text = QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

// connectToBus returns the existing connection when a name is already in use, so each instance
// needs a name of its own.
QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("pellory-kwin-scripting-%1").arg(counter.fetch_add(1));
}

} // namespace

KWinScripting::KWinScripting(std::chrono::milliseconds timeout)
    : m_timeout(timeout), m_connectionName(newConnectionName()),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)),
      m_thread(std::make_unique<QThread>()) {
    m_thread->setObjectName(QStringLiteral("KWin script answers"));
    // Has no parent, since an object with a parent cannot move to another thread. The thread's
    // finished signal deletes it instead.
    m_receiver = new KWinAnswerReceiver;
    m_receiver->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_receiver, &QObject::deleteLater);
    m_thread->start();
    if (m_bus.isConnected())
        m_bus.registerObject(kAnswerPath, m_receiver, QDBusConnection::ExportScriptableSlots);
}

KWinScripting::~KWinScripting() {
    // First stops new answers from reaching the receiver, then ends the thread, which deletes it,
    // and closes the bus connection last.
    if (m_bus.isConnected())
        m_bus.unregisterObject(kAnswerPath);
    m_thread->quit();
    m_thread->wait();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

// Returns the unique bus name behind KWin's well-known one, or an empty string when nobody owns it
// or the bus gives no answer.
QString KWinScripting::kwinOwner() {
    if (!m_bus.isConnected())
        return {};
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    // The bus daemon answers this, not KWin: it is quick even when KWin hangs.
    const QDBusMessage reply = m_bus.call(QDBusMessage(call) << kKWin, QDBus::Block, int(m_timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().toString();
}

bool KWinScripting::callKWin(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& args, std::chrono::steady_clock::time_point deadline,
                             QVariant* result, QString* error) {
    QDBusMessage call = QDBusMessage::createMethodCall(kKWin, path, interface, method);
    call.setArguments(args);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Each call gets what is left of the run: with 2000 ms in all and 300 ms used, 1700 ms. The
    // floor of 1 keeps a passed deadline from giving a negative timeout, as -1 would mean the
    // bus's default.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(std::max<qint64>(1, left.count())));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (!error)
            return false;
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            *error = QStringLiteral("KWin did not answer %1 within %2 ms").arg(method).arg(m_timeout.count());
        else
            *error = QStringLiteral("KWin %1.%2: %3").arg(interface, method, reply.errorMessage());
        return false;
    }
    if (result)
        *result = reply.arguments().value(0);
    return true;
}

// The caller must hold m_folderMutex, because m_folder may be replaced here, and must pass a
// non-null error.
bool KWinScripting::prepareLocked(QString* error) {
    if (!m_bus.isConnected()) {
        *error = QStringLiteral("no D-Bus session bus: ") + m_bus.lastError().message();
        return false;
    }
    // The existence check covers a folder deleted from outside while the program runs; a new one
    // is then made.
    if (m_folder && m_folder->isValid() && QDir(m_folder->path()).exists())
        return true;
    // QTemporaryDir creates the folder with mode 0700 and a unique name.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    m_folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/pellory-kwin-XXXXXX"));
    if (!m_folder->isValid()) {
        *error = QStringLiteral("cannot create a folder for KWin scripts: ") + m_folder->errorString();
        m_folder.reset();
        return false;
    }
    return true;
}

QString KWinScripting::scriptText(const QString& body, const QJsonObject& params,
                                  const QString& token) const {
    // Every outside value reaches the script as a JSON literal, never as code.
    const QString service = javaScriptLiteral(m_bus.baseService());
    const QString tokenLiteral = javaScriptLiteral(token);
    // The six values go in with a single arg() call, which replaces all places in one pass.
    // Chained calls would also replace a "%2" that happens to stand in the body or in a parameter
    // such as a window title. The answer goes to this connection's unique name, and an exception
    // in the body is reported through "fail".
    return QStringLiteral("(function () {\n"
                          "var params = %1;\n"
                          "function answer(value) {\n"
                          "    callDBus(%2, %3, %4, \"answer\", %5, JSON.stringify(value));\n"
                          "}\n"
                          "try {\n%6\n} catch (e) {\n"
                          "    callDBus(%2, %3, %4, \"fail\", %5, String(e));\n"
                          "}\n"
                          "})();\n")
        .arg(javaScriptLiteral(params), service, javaScriptLiteral(kAnswerPath),
             javaScriptLiteral(kAnswerInterface), tokenLiteral, body);
}

KWinScriptResult KWinScripting::run(const QString& body, const QJsonObject& params) {
    return run(body, params, m_timeout);
}

KWinScriptResult KWinScripting::run(const QString& body, const QJsonObject& params,
                                    std::chrono::milliseconds wait) {
    // Taken before the lock and the file work, so that they count against the timeout too.
    const auto started = std::chrono::steady_clock::now();
    KWinScriptResult result;
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString scriptPath;
    {
        // Held only while the folder is checked and the path is made, so that one run waiting for
        // KWin does not block another.
        std::lock_guard lock(m_folderMutex);
        if (!prepareLocked(&result.error))
            return result;
        scriptPath = m_folder->filePath(QStringLiteral("script-%1.js").arg(token));
    }
    const QString owner = kwinOwner();
    if (owner.isEmpty()) {
        result.error = QStringLiteral("KWin is not on the session bus");
        return result;
    }
    QFile file(scriptPath);
    // NewOnly refuses a file that already exists, and the permissions let only this user read or
    // write the script.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(scriptText(body, params, token).toUtf8()) < 0 || !file.flush()) {
        result.error = QStringLiteral("cannot write a KWin script: ") + file.errorString();
        file.remove();
        return result;
    }
    // Closed before KWin is told the path, so that it reads the complete text.
    file.close();

    const QString name = QStringLiteral("pellory-") + token;
    // One deadline for the whole run: a stuck KWin costs the timeout once.
    const auto deadline = started + m_timeout;
    // Must come before loadScript: start() runs all loaded scripts, so another run's start() can
    // set this one off, and its answer may arrive before our own start() returns.
    m_receiver->expect(token, owner);
    QVariant id;
    bool running = callKWin(QStringLiteral("/Scripting"), kScriptingInterface, QStringLiteral("loadScript"),
                            {scriptPath, name}, deadline, &id, &result.error);
    if (running && id.toInt() < 0) {
        running = false;
        result.error = QStringLiteral("KWin refused to load the script");
    }
    if (running) {
        // Scripting.start() runs every script loaded and not yet running. The
        // script's own object path (/<id>, /Scripting/Script<id> in KWin 6)
        // is no use: KWin numbers scripts by their place in its list, so an id
        // already names another script once an earlier one was unloaded.
        running = callKWin(QStringLiteral("/Scripting"), kScriptingInterface, QStringLiteral("start"), {},
                           deadline, nullptr, &result.error);
    }
    if (running) {
        // The caller's wait can shorten the run but not extend it: with a timeout of 2000 ms, a
        // wait of 500 ends at 500 and a wait of 5000 at 2000, both counted from the start.
        const auto answerBy = std::min(deadline, started + wait);
        if (auto outcome = m_receiver->take(token, answerBy)) {
            result.answer = std::move(outcome->answer);
            result.error = outcome->error;
        } else {
            // Marks the case where KWin accepted the script but no answer came in time, which the
            // other failures leave unset.
            result.late = true;
            result.error =
                QStringLiteral("KWin did not answer within %1 ms").arg(std::min(m_timeout, wait).count());
        }
    } else {
        // Nothing is waited for and the outcome is dropped; the call is here so that the expect()
        // above is matched by a take() on this path too.
        m_receiver->take(token, std::chrono::steady_clock::now());
    }
    // Not waited for: KWin has read the file once the script answered, and a
    // script that never did is gone with it just the same.
    m_bus.send(QDBusMessage::createMethodCall(kKWin, QStringLiteral("/Scripting"), kScriptingInterface,
                                              QStringLiteral("unloadScript"))
               << name);
    // Reached on success and failure alike once the script file is complete; the earlier returns
    // leave before anything was loaded.
    QFile::remove(scriptPath);
    return result;
}

} // namespace pellory
