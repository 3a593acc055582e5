#include "core/diagnostics/DiagnosticLog.h"
#include "platform/credentials/fake/FakeClaudeTokenSource.h"
#include "services/monitoring/ProviderRunner.h"
#include "services/monitoring/Scheduler.h"
#include "services/usage/ClaudeOAuthUsageProvider.h"
#include "services/usage/ClaudeUsageMonitor.h"
#include "support/StandInHttpsServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace tessary;
using namespace Qt::StringLiterals;
using tessary::testing::StandInHttpsServer;

namespace {

// Long enough to be a real token's shape, and unlike anything else in a log line.
const QString secret = u"sk-ant-oat01-Zq9vXb2LmT7rYw4KcN8pJh3FdS6gUe1AoI5xVyB0nRtM"_s;

QString kindOf(const ClaudeOAuthUsageProvider::Result& result) {
    if (std::holds_alternative<UsageReport>(result)) {
        return u"report"_s;
    }
    const auto& error = std::get<ClaudeUsageError>(result);
    QString kind = rawValue(error.kind);
    if (error.kind == ClaudeUsageError::Kind::requestFailed) {
        kind += u' ' + QString::number(error.statusCode);
    }
    return kind;
}

} // namespace

// The usage endpoint's client against a local HTTPS server with a certificate made for the test.
class ClaudeUsageEndpointTest : public QObject {
    Q_OBJECT

    StandInHttpsServer m_server;
    // A fresh token source for each test, which counts its readings.
    std::optional<FakeClaudeTokenSource> m_tokens;
    ManualClock m_clock;

    ClaudeOAuthUsageProvider::Configuration configuration(const QString& path, double timeout = 10) const {
        ClaudeOAuthUsageProvider::Configuration configuration;
        configuration.endpoint = m_server.url(path);
        configuration.timeoutSeconds = timeout;
        configuration.extraAuthorities = m_server.authorities();
        return configuration;
    }

    // The provider blocks its worker thread; run it on one, as the monitor does.
    static ClaudeOAuthUsageProvider::Result fetch(const ClaudeOAuthUsageProvider& provider,
                                                  const CancellationToken& cancellation = {}) {
        return QtConcurrent::run([&] { return provider.fetchUsage(cancellation); }).result();
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start(u"tests/services/usage/usage_endpoint_server.py"_s)); }
    void init() { m_tokens.emplace(AccessToken{secret}); }

    void answers_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("keepsToken");
        QTest::newRow("200 with windows") << u"/api/oauth/usage"_s << u"report"_s << true;
        QTest::newRow("200 with limits") << u"/limits"_s << u"report"_s << true;
        QTest::newRow("401 empties the cache") << u"/unauthorized"_s << u"unauthorized"_s << false;
        QTest::newRow("403 empties the cache") << u"/forbidden"_s << u"unauthorized"_s << false;
        QTest::newRow("429 keeps the token") << u"/ratelimited"_s << u"requestFailed 429"_s << true;
        QTest::newRow("500 keeps the token") << u"/broken"_s << u"requestFailed 500"_s << true;
        QTest::newRow("a redirect is not followed") << u"/redirect"_s << u"requestFailed 302"_s << true;
        QTest::newRow("200 with a web page") << u"/garbage"_s << u"invalidPayload"_s << true;
        QTest::newRow("200 with an empty object") << u"/empty"_s << u"invalidPayload"_s << true;
        QTest::newRow("200 far too long") << u"/huge"_s << u"invalidPayload"_s << true;
    }

    void answers() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QFETCH(bool, keepsToken);
        const ClaudeOAuthUsageProvider provider(*m_tokens, m_clock, configuration(path));
        const qsizetype before = m_server.settledRequestCount();
        const auto result = fetch(provider);
        QCOMPARE(kindOf(result), expected);
        QCOMPARE(!provider.tokenCache().isEmpty(), keepsToken);
        QCOMPARE(m_tokens->readings(), 1);
        if (const auto* report = std::get_if<UsageReport>(&result)) {
            QCOMPARE(report->fetchedAt, m_clock.now());
            QVERIFY(!report->limits.empty());
        }
        // Exactly one request: a redirect's target is never asked.
        QTRY_COMPARE(m_server.requests().size(), before + 1);
        QCOMPARE(m_server.settledRequestCount(), before + 1);
    }

    void theRequestCarriesItsHeadersInOrder() {
        const ClaudeOAuthUsageProvider provider(*m_tokens, m_clock, configuration(u"/api/oauth/usage"_s));
        const qsizetype before = m_server.settledRequestCount();
        QCOMPARE(kindOf(fetch(provider)), u"report"_s);
        QTRY_COMPARE(m_server.requests().size(), before + 1);
        const QJsonObject request = m_server.requests().constLast();
        QCOMPARE(request.value("path"_L1).toString(), u"/api/oauth/usage"_s);
        QStringList names;
        QMap<QString, QString> values;
        for (const auto header : request.value("headers"_L1).toArray()) {
            const QJsonArray pair = header.toArray();
            names.append(pair.at(0).toString().toLower());
            values.insert(pair.at(0).toString().toLower(), pair.at(1).toString());
        }
        QCOMPARE(values.value(u"authorization"_s), u"Bearer "_s + secret);
        QCOMPARE(values.value(u"anthropic-beta"_s), u"oauth-2025-04-20"_s);
        QCOMPARE(values.value(u"content-type"_s), u"application/json"_s);
        QCOMPARE(values.value(u"user-agent"_s), u"claude-code/2.1.246"_s);
        const QStringList ours{u"authorization"_s, u"anthropic-beta"_s, u"content-type"_s, u"user-agent"_s};
        QStringList seen;
        for (const QString& name : names) {
            if (ours.contains(name)) {
                seen.append(name);
            }
        }
        QCOMPARE(seen, ours);
    }

    void theTokenIsReadOncePerRunUntilRefused() {
        const ClaudeOAuthUsageProvider provider(*m_tokens, m_clock, configuration(u"/api/oauth/usage"_s));
        QCOMPARE(kindOf(fetch(provider)), u"report"_s);
        QCOMPARE(kindOf(fetch(provider)), u"report"_s);
        QCOMPARE(m_tokens->readings(), 1);

        const ClaudeOAuthUsageProvider refusing(*m_tokens, m_clock, configuration(u"/unauthorized"_s));
        QCOMPARE(kindOf(fetch(refusing)), u"unauthorized"_s);
        QCOMPARE(kindOf(fetch(refusing)), u"unauthorized"_s);
        // Each refusal sends the next reading back to the source for a renewed token.
        QCOMPARE(m_tokens->readings(), 3);
    }

    void withoutCredentialsNothingIsSent() {
        FakeClaudeTokenSource tokens(CredentialsProblem::notFound);
        ManualClock clock;
        const ClaudeOAuthUsageProvider provider(tokens, clock, configuration(u"/api/oauth/usage"_s));
        const qsizetype before = m_server.settledRequestCount();
        const auto result = fetch(provider);
        QCOMPARE(kindOf(result), u"missingCredentials"_s);
        QCOMPARE(std::get<ClaudeUsageError>(result).userText(Localization()),
                 u"Claude Code credentials not found"_s);
        QCOMPARE(m_server.settledRequestCount(), before);
    }

    void aSilentServerTimesOut() {
        const ClaudeOAuthUsageProvider provider(*m_tokens, m_clock, configuration(u"/silent"_s, 1));
        QElapsedTimer timer;
        timer.start();
        const auto result = fetch(provider);
        QCOMPARE(kindOf(result), u"timedOut"_s);
        QVERIFY(timer.elapsed() >= 900);
        QVERIFY(timer.elapsed() < 8000);
        QVERIFY(!provider.tokenCache().isEmpty());
    }

    void aCancelledReadingStopsSoon() {
        const ClaudeOAuthUsageProvider provider(*m_tokens, m_clock, configuration(u"/silent"_s, 30));
        CancellationSource source;
        QElapsedTimer timer;
        timer.start();
        auto future = QtConcurrent::run([&] { return provider.fetchUsage(source.token()); });
        QTest::qWait(300);
        source.cancel();
        QCOMPARE(kindOf(future.result()), u"cancelled"_s);
        QVERIFY(timer.elapsed() < 5000);
    }

    void anUntrustedCertificateIsRefused() {
        auto untrusted = configuration(u"/api/oauth/usage"_s);
        untrusted.extraAuthorities.clear();
        const ClaudeOAuthUsageProvider provider(*m_tokens, m_clock, untrusted);
        QCOMPARE(kindOf(fetch(provider)), u"untrusted"_s);
    }

    void nobodyListeningIsUnreachable() {
        auto closed = configuration(u"/api/oauth/usage"_s);
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closed.endpoint.setPort(probe.serverPort());
        probe.close();
        const ClaudeOAuthUsageProvider provider(*m_tokens, m_clock, closed);
        QCOMPARE(kindOf(fetch(provider)), u"unreachable"_s);
    }

    void theMonitorStoresFailureTextsAndNeverLogsTheToken() {
        DiagnosticLogger::shared().setVerbose(true);
        QVERIFY(DiagnosticLog::startFileLogging());
        FakeClaudeTokenSource tokens(AccessToken{secret});
        SystemClock clock;
        QtScheduler scheduler;
        ProviderRunner runner(2);
        UsageStore store;
        int updates = 0;

        const ClaudeOAuthUsageProvider refusing(tokens, clock, configuration(u"/unauthorized"_s));
        auto monitor =
            ClaudeUsage::monitor(refusing, store, {scheduler, runner, nullptr}, [&] { ++updates; });
        monitor->start();
        QTRY_COMPARE_WITH_TIMEOUT(updates, 1, 10000);
        monitor->stop();
        QCOMPARE(store.lastErrorDescription(), u"token expired; open Claude Code to renew it"_s);
        QVERIFY(monitor->isRetrying());
        QCOMPARE(monitor->currentInterval(), 10.0);

        ClaudeOAuthUsageProvider rateLimited(tokens, clock, configuration(u"/ratelimited"_s));
        rateLimited.setLanguage(AppLanguage::spanish);
        auto second =
            ClaudeUsage::monitor(rateLimited, store, {scheduler, runner, nullptr}, [&] { ++updates; });
        second->start();
        QTRY_COMPARE_WITH_TIMEOUT(updates, 2, 10000);
        second->stop();
        QCOMPARE(store.lastErrorDescription(), u"el servicio de uso respondió 429"_s);

        const ClaudeOAuthUsageProvider working(tokens, clock, configuration(u"/api/oauth/usage"_s));
        auto third = ClaudeUsage::monitor(working, store, {scheduler, runner, nullptr}, [&] { ++updates; });
        third->start();
        QTRY_COMPARE_WITH_TIMEOUT(updates, 3, 10000);
        third->stop();
        QVERIFY(store.latestReport());
        QVERIFY(!store.lastErrorDescription());
        QVERIFY(!third->isRetrying());

        DiagnosticLog::flush();
        const QStringList recent = DiagnosticLogger::shared().recentLines();
        QVERIFY(recent.join(u'\n').contains(u"ClaudeUsageError.unauthorized"_s));
        QVERIFY(recent.join(u'\n').contains(u"ClaudeUsageStatus#429"_s));
        int files = 0;
        QDirIterator logs(DiagnosticFileSink::defaultDirectory(), QDir::Files);
        while (logs.hasNext()) {
            QFile file(logs.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            QVERIFY(text.contains("claudeUsage"));
            QVERIFY2(!text.contains(secret.toUtf8()), "the token reached the log file");
            QVERIFY(!text.contains(secret.left(16).toUtf8()));
            ++files;
        }
        QVERIFY(files > 0);
        for (const QString& line : recent) {
            QVERIFY(!line.contains(secret.left(16)));
        }
    }
};

QTEST_GUILESS_MAIN(ClaudeUsageEndpointTest)
#include "ClaudeUsageEndpointTest.moc"
