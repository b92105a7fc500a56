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
#include <atomic>

namespace pellory {

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString kScriptInterface = QStringLiteral("org.kde.kwin.Script");
const QString kAnswerPath = QStringLiteral("/org/pellory/KWinScriptAnswer");
const QString kAnswerInterface = QStringLiteral("org.pellory.KWinScriptAnswer");

// A JSON text that is also a JavaScript literal: JSON allows U+2028 and U+2029
// inside strings, older JavaScript engines end the line there.
QString javaScriptLiteral(const QJsonValue& value) {
    QJsonArray wrapper{value};
    QString text = QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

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
    m_receiver = new KWinAnswerReceiver;
    m_receiver->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_receiver, &QObject::deleteLater);
    m_thread->start();
    if (m_bus.isConnected())
        m_bus.registerObject(kAnswerPath, m_receiver, QDBusConnection::ExportScriptableSlots);
}

KWinScripting::~KWinScripting() {
    if (m_bus.isConnected())
        m_bus.unregisterObject(kAnswerPath);
    m_thread->quit();
    m_thread->wait();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QString KWinScripting::kwinOwner() {
    if (!m_bus.isConnected())
        return {};
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    const QDBusMessage reply = m_bus.call(QDBusMessage(call) << kKWin, QDBus::Block, int(m_timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().toString();
}

bool KWinScripting::callKWin(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& args, QVariant* result, QString* error) {
    QDBusMessage call = QDBusMessage::createMethodCall(kKWin, path, interface, method);
    call.setArguments(args);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(m_timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (error)
            *error = QStringLiteral("KWin %1.%2: %3").arg(interface, method, reply.errorMessage());
        return false;
    }
    if (result)
        *result = reply.arguments().value(0);
    return true;
}

bool KWinScripting::prepareLocked(QString* error) {
    if (!m_bus.isConnected()) {
        *error = QStringLiteral("no D-Bus session bus: ") + m_bus.lastError().message();
        return false;
    }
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
    KWinScriptResult result;
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString scriptPath;
    {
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(scriptText(body, params, token).toUtf8()) < 0 || !file.flush()) {
        result.error = QStringLiteral("cannot write a KWin script: ") + file.errorString();
        file.remove();
        return result;
    }
    file.close();

    const QString name = QStringLiteral("pellory-") + token;
    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    m_receiver->expect(token, owner);
    QVariant id;
    bool started = callKWin(QStringLiteral("/Scripting"), kScriptingInterface, QStringLiteral("loadScript"),
                            {scriptPath, name}, &id, &result.error);
    if (started && id.toInt() < 0) {
        started = false;
        result.error = QStringLiteral("KWin refused to load the script");
    }
    if (started) {
        // KWin 5 puts the script object at /<id>, KWin 6 at /Scripting/Script<id>.
        const QString number = QString::number(id.toInt());
        started = callKWin(QLatin1Char('/') + number, kScriptInterface, QStringLiteral("run"), {}, nullptr,
                           &result.error) ||
                  callKWin(QStringLiteral("/Scripting/Script") + number, kScriptInterface,
                           QStringLiteral("run"), {}, nullptr, &result.error);
    }
    if (started) {
        if (auto outcome = m_receiver->take(token, deadline)) {
            result.answer = std::move(outcome->answer);
            result.error = outcome->error;
        } else {
            result.error = QStringLiteral("KWin did not answer within %1 ms").arg(m_timeout.count());
        }
    } else {
        m_receiver->take(token, std::chrono::steady_clock::now());
    }
    // KWin reads the file when the script starts; it is done with it once the
    // script answered or was unloaded.
    callKWin(QStringLiteral("/Scripting"), kScriptingInterface, QStringLiteral("unloadScript"), {name},
             nullptr, nullptr);
    QFile::remove(scriptPath);
    return result;
}

} // namespace pellory
