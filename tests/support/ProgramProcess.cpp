/*
 * Runs a program offscreen in a folder tree of its own and drives it over a local socket. The
 * constructor lays out the folders and the screen file, start() points the child's environment at
 * them and connects, and stop() ends the child. Commands go through ask(), one line out and one
 * line back, and the focus helpers poll its answers, so start() has to succeed first.
 */
#include "ProgramProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSaveFile>
#include <QTest>

ProgramProcess::ProgramProcess(QString program, QString root, QSize screen, QString screenName)
    : m_program(std::move(program))
    , m_root(std::move(root))
    , m_screen(screen)
{
    for (const char* folder : { "home", "data", "cache", "config", "runtime" })
        QDir(m_root).mkpath(QString::fromLatin1(folder));
    // XDG_RUNTIME_DIR must be accessible to its owner alone; Qt complains about wider permissions.
    QFile::setPermissions(QDir(m_root).filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Without a valid size no screen file is written, and start() picks the plain offscreen
    // platform by the same test.
    if (!m_screen.isValid())
        return;
    const QJsonObject screenEntry { { QStringLiteral("name"), screenName }, { QStringLiteral("x"), 0 },
        { QStringLiteral("y"), 0 }, { QStringLiteral("width"), screen.width() },
        { QStringLiteral("height"), screen.height() }, { QStringLiteral("logicalDpi"), 96 },
        { QStringLiteral("logicalBaseDpi"), 96 }, { QStringLiteral("dpr"), 1 } };
    QSaveFile config(screenConfigPath());
    config.open(QIODevice::WriteOnly);
    config.write(QJsonDocument(QJsonObject { { QStringLiteral("screens"), QJsonArray { screenEntry } } }).toJson());
    config.commit();
}

ProgramProcess::~ProgramProcess()
{
    stop();
}

QString ProgramProcess::preferencesPath() const
{
    return QDir(m_root).filePath(QStringLiteral("data/Kelvora/Kelvora/preferences.json"));
}

bool ProgramProcess::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QDir root(m_root);
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("KELVORA_AUTOMATION_SOCKET"), socketPath());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
        m_screen.isValid() ? QStringLiteral("offscreen:configfile=") + screenConfigPath()
                           : QStringLiteral("offscreen"));
    // The child starts from the machine's environment, so settings that should not reach it have
    // to be taken out.
    environment.remove(QStringLiteral("KELVORA_ENRICHMENT_ENDPOINT"));
    environment.remove(QStringLiteral("KELVORA_ENRICHMENT_KEY"));
    // Replaces the QProcess of an earlier start, whose destructor kills a program still running;
    // stop() first gives it an orderly end.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    // Its log lines, kept beside its folders.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(root.filePath(QStringLiteral("output.log")), QIODevice::Append);
    m_process->start(m_program, {});
    if (!m_process->waitForStarted(startTimeoutMs))
        return false;
    m_channel = std::make_unique<QLocalSocket>();
    // The program opens its socket some time after it has started, so connecting is tried again
    // until it works, at most 200 ms a try.
    return QTest::qWaitFor(
        [this] {
            if (m_process->state() != QProcess::Running)
                return false;
            m_channel->connectToServer(socketPath());
            return m_channel->waitForConnected(200);
        },
        startTimeoutMs);
}

bool ProgramProcess::stop()
{
    m_channel.reset();
    if (!m_process)
        return true;
    bool ended = true;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        ended = m_process->waitForFinished(stepTimeoutMs);
        // A program that had to be killed still counts as not ended, even though the kill
        // succeeds.
        if (!ended) {
            m_process->kill();
            m_process->waitForFinished(stepTimeoutMs);
        }
    }
    // Death by a signal is a CrashExit, so the result is true only if the program handled the
    // request and exited by itself. Its exit code is not looked at here.
    ended = ended && m_process->exitStatus() == QProcess::NormalExit;
    m_process.reset();
    return ended;
}

bool ProgramProcess::endsNormally()
{
    // Sends no request to end: the program must exit by itself. The process object is kept, so
    // process() can still be used afterwards.
    if (!m_process || !m_process->waitForFinished(stepTimeoutMs))
        return false;
    return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
}

QProcess& ProgramProcess::process()
{
    // Valid only between start() and stop(), as there is no object to refer to otherwise.
    return *m_process;
}

QString ProgramProcess::ask(const QString& line)
{
    if (!m_channel || m_channel->state() != QLocalSocket::ConnectedState)
        return QStringLiteral("error not connected");
    // The newline ends the command, so line must not contain one itself.
    m_channel->write(line.toUtf8() + '\n');
    m_channel->flush();
    QByteArray answer;
    while (!answer.endsWith('\n')) {
        // Bytes already buffered are checked first, because waitForReadyRead() waits for new ones.
        if (!m_channel->bytesAvailable() && !m_channel->waitForReadyRead(stepTimeoutMs))
            return QStringLiteral("error no answer");
        // readLine() may return part of a line; the loop goes on until the newline has come.
        answer += m_channel->readLine();
    }
    return QString::fromUtf8(answer).chopped(1);
}

bool ProgramProcess::press(const QString& key)
{
    return ask(QStringLiteral("key ") + key) == QLatin1String("ok");
}

bool ProgramProcess::type(const QString& text)
{
    return ask(QStringLiteral("type ") + text) == QLatin1String("ok");
}

QStringList ProgramProcess::focusPath()
{
    // The focused object comes first: for "a/b/c", focused() is "a" and focusIsIn() holds for a, b
    // and c. An error text comes back as a path of one entry.
    return ask(QStringLiteral("focus")).split(QLatin1Char('/'));
}

QString ProgramProcess::focused()
{
    return focusPath().value(0);
}

bool ProgramProcess::focusIsIn(const QString& objectName)
{
    return focusPath().contains(objectName);
}

bool ProgramProcess::waitForFocus(const QString& objectName)
{
    return QTest::qWaitFor([&] { return focused() == objectName; }, stepTimeoutMs);
}

bool ProgramProcess::waitForFocusIn(const QString& objectName)
{
    return QTest::qWaitFor([&] { return focusIsIn(objectName); }, stepTimeoutMs);
}

bool ProgramProcess::moveFocusTo(const QString& target, const QString& key)
{
    for (int i = 0; i < 12; ++i) {
        // Looks before pressing, so a target that already has focus costs no key. Each press gets
        // 300 ms to take effect, and after the twelfth the full wait below applies.
        if (QTest::qWaitFor([&] { return focused() == target; }, 300))
            return true;
        if (!press(key))
            return false;
    }
    return waitForFocus(target);
}

bool ProgramProcess::moveFocusInto(const QString& objectName, const QString& key)
{
    for (int i = 0; i < 12; ++i) {
        // Same scheme as moveFocusTo(), but any object along the path will do.
        if (QTest::qWaitFor([&] { return focusIsIn(objectName); }, 500))
            return true;
        if (!press(key))
            return false;
    }
    return waitForFocusIn(objectName);
}

bool ProgramProcess::agreeWhenAsked(const QString& firstControl)
{
    // Either outcome ends the wait: the dialog, or the first control when nothing is asked.
    if (!QTest::qWaitFor(
            [&] { return focusIsIn(QStringLiteral("disclaimerDialog")) || focused() == firstControl; }, startTimeoutMs))
        return false;
    if (focusIsIn(QStringLiteral("disclaimerDialog"))) {
        if (!waitForFocus(QStringLiteral("disclaimerAgree")) || !press(QStringLiteral("Return")))
            return false;
    }
    return true;
}

QImage ProgramProcess::shot(const QString& name)
{
    const QString path = QDir(m_root).filePath(name + QStringLiteral(".png"));
    // The program writes the picture itself and the test reads it back from the same path.
    if (ask(QStringLiteral("shot ") + path) != QLatin1String("ok"))
        return {};
    QImage image(path);
    const QString folder = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
    // An extra copy is kept when the variable names a folder; the returned image does not depend
    // on it.
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(QStringLiteral("program-") + name + QStringLiteral(".png")));
    }
    return image;
}

QString ProgramProcess::socketPath() const
{
    return QDir(m_root).filePath(QStringLiteral("automation"));
}

QString ProgramProcess::screenConfigPath() const
{
    return QDir(m_root).filePath(QStringLiteral("screen.json"));
}
