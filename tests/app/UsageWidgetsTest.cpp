#include "app/UsageWidgets.h"

#include "core/diagnostics/DiagnosticLog.h"
#include "core/settings/SettingsStore.h"
#include "modulekit/ModuleEventBus.h"
#include "modules/agents/live/AgentEventStore.h"
#include "services/monitoring/Scheduler.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace tessary;
using namespace Qt::StringLiterals;

namespace {

const QByteArray secret = "sk-ant-oat01-Hq4wPz8RkV3nXc6TbJm1YsGd9LfA2eUo7iNx5rW0";

// A port on loopback with nobody listening.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// The Claude usage widget as the application builds it: Claude Code's credentials file in the
// user's home, the real client and monitor, the module on the bus.
class UsageWidgetsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<QSettings> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
    SystemClock m_clock;
    QtScheduler m_scheduler;
    AgentEventStore m_events;

    std::unique_ptr<UsageWidgets> make(std::optional<ClaudeOAuthUsageProvider::Configuration> endpoint,
                                       int& updates) {
        return std::make_unique<UsageWidgets>(UsageWidgets::Environment{m_clock, m_scheduler, *m_settings,
                                                                        m_events, m_home.path(), nullptr,
                                                                        std::move(endpoint)},
                                              [&updates] { ++updates; });
    }

    ModuleSnapshot snapshotOf(ModuleEventBus& bus) {
        bus.publish({HostEvent::moduleDataChanged}, ModuleContext{}, {});
        return bus.latestSnapshots().value(u"tessary.usage-meter"_s);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        m_defaults = std::make_unique<QSettings>(m_home.filePath(u"defaults.ini"_s), QSettings::IniFormat);
        m_settings = std::make_unique<SettingsStore>(*m_defaults, [](bool) { return true; });
        DiagnosticLogger::shared().setVerbose(true);
        QVERIFY(DiagnosticLog::startFileLogging());
    }

    void withoutCredentialsTheWidgetSaysSoAndTheProgramRunsOn() {
        int updates = 0;
        auto widgets = make(std::nullopt, updates);
        ModuleEventBus bus;
        widgets->registerModules(bus);
        QCOMPARE(bus.registeredModuleIDs(), QStringList{u"tessary.usage-meter"_s});
        QCOMPARE(snapshotOf(bus).state, ModuleState::unavailable);

        widgets->startUsage();
        widgets->startSessions();
        QTRY_VERIFY_WITH_TIMEOUT(updates >= 1 && widgets->usageStore().lastErrorDescription(), 10000);
        QCOMPARE(widgets->usageStore().lastErrorDescription(), u"Claude Code credentials not found"_s);
        const ModuleSnapshot snapshot = snapshotOf(bus);
        QCOMPARE(snapshot.state, ModuleState::unavailable);
        QCOMPARE(snapshot.variants.card->subtitle, u"Claude Code credentials not found"_s);
        // The monitor goes on trying, at the shorter period, and nothing else is disturbed.
        QVERIFY(widgets->usageMonitor().isRunning());
        QCOMPARE(widgets->usageMonitor().currentInterval(), 10.0);
        widgets->stopUsage();
        widgets->stopSessions();
    }

    void failureTextsFollowTheLanguage() {
        TessarySettings spanish = m_settings->settings();
        spanish.language = AppLanguage::spanish;
        m_settings->setSettings(spanish);
        int updates = 0;
        auto widgets = make(std::nullopt, updates);
        widgets->startUsage();
        QTRY_VERIFY_WITH_TIMEOUT(widgets->usageStore().lastErrorDescription(), 10000);
        QCOMPARE(widgets->usageStore().lastErrorDescription(),
                 u"No se encontraron las credenciales de Claude Code"_s);
        widgets->stopUsage();
        TessarySettings english = spanish;
        english.language = AppLanguage::english;
        m_settings->setSettings(english);
    }

    void theTokenNeverReachesTheLog() {
        QVERIFY(QDir(m_home.path()).mkpath(u".claude"_s));
        {
            QFile file(m_home.filePath(u".claude/.credentials.json"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"claudeAiOauth":{"accessToken":")" + secret + R"(","refreshToken":"r"}})");
        }
        ClaudeOAuthUsageProvider::Configuration endpoint;
        endpoint.endpoint = QUrl(u"https://127.0.0.1:%1/api/oauth/usage"_s.arg(closedPort()));
        endpoint.timeoutSeconds = 5;
        int updates = 0;
        auto widgets = make(endpoint, updates);
        widgets->startUsage();
        QTRY_VERIFY_WITH_TIMEOUT(widgets->usageStore().lastErrorDescription(), 10000);
        QCOMPARE(widgets->usageStore().lastErrorDescription(), u"the usage endpoint could not be reached"_s);
        widgets->stopUsage();
        widgets.reset();

        DiagnosticLog::flush();
        int files = 0;
        QDirIterator logs(DiagnosticFileSink::defaultDirectory(), QDir::Files);
        while (logs.hasNext()) {
            QFile file(logs.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            QVERIFY(text.contains("ClaudeUsageError.unreachable"));
            QVERIFY2(!text.contains(secret) && !text.contains(secret.left(12)), "the token reached the log");
            ++files;
        }
        QVERIFY(files > 0);
        for (const QString& line : DiagnosticLogger::shared().recentLines()) {
            QVERIFY(!line.contains(QString::fromLatin1(secret.left(12))));
        }
    }
};

QTEST_GUILESS_MAIN(UsageWidgetsTest)
#include "UsageWidgetsTest.moc"
