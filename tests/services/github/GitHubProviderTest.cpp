#include "core/diagnostics/DiagnosticLog.h"
#include "modules/github/GitHubApi.h"
#include "services/github/GitHubCLIProvider.h"
#include "services/github/GitHubMonitor.h"
#include "services/monitoring/LatestValueStore.h"
#include "services/shell/Shell.h"
#include "support/StandInHttpsServer.h"
#include "support/TestFiles.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace tessary;
using namespace Qt::StringLiterals;
using namespace tessary::testing;

namespace {

// The shape of a classic personal token, and unlike anything else in a log line.
const QString secret = u"ghp_Zq9vXb2LmT7rYw4KcN8pJh3FdS6gUe1AoI5x"_s;
const QString headOID = u"5f3c9a1e2d4b6c8a0e1f2a3b4c5d6e7f8a9b0c1d"_s;

template <typename Value>
QString kindOf(const GitHubResult<Value>& result) {
    if (std::holds_alternative<Value>(result)) {
        return u"value"_s;
    }
    const auto& error = std::get<GitHubProviderError>(result);
    QString kind = rawValue(error.kind);
    if (error.kind == GitHubProviderError::Kind::requestFailed) {
        kind += u' ' + QString::number(error.statusCode);
    }
    return kind;
}

// The step of `gh auth token` a case needs that the real gh can't show.
void writeScript(const QString& path, const QByteArray& body, bool executable = true) {
    writeFile(path, "#!/bin/sh\n" + body + '\n');
    QFile::setPermissions(path, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           : QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// GitHub's client against a local HTTPS stand-in for the API and the log blob host, with the real
// gh of the system as the token source, in an environment of the test's own.
class GitHubProviderTest : public QObject {
    Q_OBJECT

    StandInHttpsServer m_server;
    QTemporaryDir m_home;
    SystemClock m_clock;
    Shell m_shell;
    QThreadPool m_pool;
    QString m_gh;

    // gh's environment: a private home and configuration folder, and the token in GH_TOKEN unless
    // the case says otherwise.
    QProcessEnvironment environment(const QString& token = secret) const {
        QProcessEnvironment environment;
        environment.insert(u"PATH"_s, u"/usr/bin:/bin"_s);
        environment.insert(u"HOME"_s, m_home.path());
        environment.insert(u"GH_CONFIG_DIR"_s, m_home.filePath(u"gh"_s));
        environment.insert(u"GH_NO_UPDATE_NOTIFIER"_s, u"1"_s);
        if (!token.isEmpty()) {
            environment.insert(u"GH_TOKEN"_s, token);
        }
        return environment;
    }

    GitHubCLIProvider::Configuration configuration(const QString& scenario, double timeout = 5) const {
        GitHubCLIProvider::Configuration configuration;
        configuration.endpoint = m_server.url(u'/' + scenario + u"/graphql"_s);
        configuration.restRoot = m_server.url(u"/"_s);
        configuration.executable = m_gh;
        configuration.fallbackExecutables = {};
        configuration.environment = environment();
        configuration.timeoutSeconds = timeout;
        configuration.logTimeoutSeconds = timeout;
        configuration.extraAuthorities = m_server.authorities();
        return configuration;
    }

    // The requests sent since `before`, once the server has written them all out.
    QList<QJsonObject> requestsSince(qsizetype before) {
        const qsizetype count = m_server.settledRequestCount();
        return m_server.requests().mid(before, count - before);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(m_server.start(u"tests/services/github/github_api_server.py"_s));
        m_gh = Shell::resolve(u"gh"_s, environment());
        if (m_gh.isEmpty()) {
            QSKIP("gh is not installed (scripts/install-deps installs it)");
        }
        // The runner clears these for every test: no developer's own credential can answer here.
        for (const char* name :
             {"GH_TOKEN", "GITHUB_TOKEN", "GH_HOST", "GH_ENTERPRISE_TOKEN", "GH_CONFIG_DIR"}) {
            QVERIFY2(!qEnvironmentVariableIsSet(name), name);
        }
    }

    void statusAnswers_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("expected");
        // For a rate limit: seconds until the next try.
        QTest::addColumn<int>("waitSeconds");
        QTest::newRow("200 with the status") << u"ok"_s << u"value"_s << 0;
        QTest::newRow("401") << u"unauthorized"_s << u"unauthorized"_s << 0;
        QTest::newRow("403 without signs of a limit") << u"forbidden"_s << u"unauthorized"_s << 0;
        QTest::newRow("429 with Retry-After") << u"ratelimited-429"_s << u"rateLimited"_s << 30;
        QTest::newRow("403 with none remaining") << u"ratelimited-403"_s << u"rateLimited"_s << 120;
        QTest::newRow("403 with Retry-After") << u"retry-after-403"_s << u"rateLimited"_s << 45;
        QTest::newRow("200 whose errors say RATE_LIMITED") << u"ratelimited-200"_s << u"rateLimited"_s << 120;
        QTest::newRow("500") << u"broken"_s << u"requestFailed 500"_s << 0;
        QTest::newRow("404") << u"missing"_s << u"requestFailed 404"_s << 0;
        QTest::newRow("HTML instead of JSON") << u"html"_s << u"malformedResponse"_s << 0;
        QTest::newRow("a body cut off") << u"cutoff"_s << u"unreachable"_s << 0;
        QTest::newRow("no answer in time") << u"silent"_s << u"timedOut"_s << 0;
    }

    void statusAnswers() {
        QFETCH(QString, scenario);
        QFETCH(QString, expected);
        QFETCH(int, waitSeconds);
        const GitHubCLIProvider provider(m_shell, m_clock, m_pool, configuration(scenario, 2));
        const qsizetype before = m_server.settledRequestCount();
        const QDateTime asked = m_clock.now();
        const auto result = provider.fetchStatus().result();
        QCOMPARE(kindOf(result), expected);
        if (waitSeconds > 0) {
            const QDateTime until = *std::get<GitHubProviderError>(result).retryAfter;
            QVERIFY2(qAbs(asked.secsTo(until) - waitSeconds) <= 5, qPrintable(until.toString(Qt::ISODate)));
        }
        // One POST with the token, the query and the limit of pull requests.
        const QList<QJsonObject> sent = requestsSince(before);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("method"_L1).toString(), u"POST"_s);
        QCOMPARE(StandInHttpsServer::header(sent.first(), u"Authorization"_s), u"Bearer "_s + secret);
        QCOMPARE(StandInHttpsServer::header(sent.first(), u"Content-Type"_s), u"application/json"_s);
        QCOMPARE(StandInHttpsServer::header(sent.first(), u"User-Agent"_s), u"tessary"_s);
        const QJsonObject body =
            QJsonDocument::fromJson(sent.first().value("body"_L1).toString().toUtf8()).object();
        QCOMPARE(body.value("variables"_L1).toObject().value("first"_L1).toInt(), 30);
        QVERIFY(body.value("query"_L1).toString().contains(u"viewer"_s));
    }

    void theStatusIsReadIntoAReport() {
        const GitHubCLIProvider provider(m_shell, m_clock, m_pool, configuration(u"ok"_s));
        const auto result = provider.fetchStatus().result();
        QCOMPARE(kindOf(result), u"value"_s);
        const auto& report = std::get<GitHubReport>(result);
        QCOMPARE(report.login, u"monalisa"_s);
        // The node without a number is dropped; the rest are kept in the answer's order.
        QCOMPARE(report.pullRequests.size(), 3U);
        QCOMPARE(report.pullRequests.front().id, u"cli/cli#8"_s);
        QCOMPARE(report.state(), GitHubReport::State::broken);
        QCOMPARE(report.running().size(), 1U);
        QCOMPARE(report.readyToMerge().size(), 1U);
        QCOMPARE(report.reviewRequests.size(), 1U);
    }

    void mergesAndReadsOnDemand() {
        const GitHubCLIProvider provider(m_shell, m_clock, m_pool, configuration(u"ok"_s));
        QCOMPARE(provider.merge({u"PR_kwDOcli6"_s, headOID}).result(), std::nullopt);
        QCOMPARE(provider.merge({u"PR_kwDOcli6"_s, u"0000000000000000000000000000000000000000"_s}).result(),
                 GitHubProviderError::mergeRejected(
                     u"Head branch was modified. Review and try the merge again."_s));

        const auto commits = provider.fetchCommits(u"cli/cli"_s, 8).result();
        QCOMPARE(kindOf(commits), u"value"_s);
        QCOMPARE(std::get<std::vector<PullRequestCommit>>(commits).front().headline,
                 u"Berries, reconsidered"_s);
        const auto details = provider.fetchPullRequestDetails(u"cli/cli"_s, 8).result();
        QCOMPARE(kindOf(details), u"value"_s);
        QCOMPARE(std::get<PullRequestDetails>(details).paths,
                 (QStringList{u"fruit/berries.go"_s, u"fruit/berries_test.go"_s}));

        // A repository that can't be a name sends nothing.
        const qsizetype before = m_server.settledRequestCount();
        QCOMPARE(kindOf(provider.fetchPullRequestDetails(u"a/b/c"_s, 1).result()), u"detailsUnavailable"_s);
        QCOMPARE(kindOf(provider.fetchCommits(u"../x"_s, 1).result()), u"detailsUnavailable"_s);
        QCOMPARE(m_server.settledRequestCount(), before);
    }

    void jobLogs_data() {
        QTest::addColumn<QString>("repository");
        QTest::addColumn<qint64>("jobID");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("requests");
        QByteArray log;
        for (int line = 1; line <= 4200; ++line) {
            log += "step " + QByteArray::number(line).rightJustified(5, '0') + " done\r\n";
        }
        const QString tail = u"bytes="_s + QString::number(log.size() - GitHubJobLog::tailLength) + u'-';
        QTest::newRow("a short log, whole")
            << u"cli/cli"_s << qint64{1} << u"first line\nsecond line\n"_s << QString() << 3;
        QTest::newRow("a long log, its end (206)") << u"cli/cli"_s << qint64{2} << u"tail"_s << tail << 3;
        QTest::newRow("a long log, all of it (200)") << u"cli/cli"_s << qint64{3} << u"tail"_s << tail << 3;
        QTest::newRow("a redirect to http")
            << u"cli/cli"_s << qint64{5} << u"logUnavailable"_s << QString() << 1;
        QTest::newRow("404") << u"cli/cli"_s << qint64{4} << u"logUnavailable"_s << QString() << 1;
        QTest::newRow("401") << u"cli/cli"_s << qint64{6} << u"unauthorized"_s << QString() << 1;
        QTest::newRow("not a repository") << u"a/b/c"_s << qint64{1} << u"logUnavailable"_s << QString() << 0;
    }

    void jobLogs() {
        QFETCH(QString, repository);
        QFETCH(qint64, jobID);
        QFETCH(QString, expected);
        QFETCH(QString, range);
        QFETCH(int, requests);
        const GitHubCLIProvider provider(m_shell, m_clock, m_pool, configuration(u"ok"_s));
        const qsizetype before = m_server.settledRequestCount();
        const auto result = provider.fetchJobLog(repository, jobID).result();
        if (expected == u"tail"_s) {
            // The cut first line is dropped; the last line is the log's last.
            const QString text = std::get<QString>(result);
            QVERIFY(text.startsWith(u"step "_s));
            QVERIFY(text.endsWith(u"step 04200 done\n"_s));
            QVERIFY(!text.contains(u'\r'));
            QVERIFY(text.size() < GitHubJobLog::tailLength);
            QCOMPARE(text.size() % 16, 0);
        } else if (const auto* text = std::get_if<QString>(&result)) {
            QCOMPARE(*text, expected);
        } else {
            QCOMPARE(kindOf(result), expected);
        }

        const QList<QJsonObject> sent = requestsSince(before);
        QCOMPARE(sent.size(), requests);
        for (const QJsonObject& request : sent) {
            const bool toBlob = request.value("path"_L1).toString().startsWith(u"/blob/"_s);
            // The token goes to the API and never to the blob host.
            QCOMPARE(StandInHttpsServer::header(request, u"Authorization"_s),
                     toBlob ? QString() : u"Bearer "_s + secret);
            QCOMPARE(request.value("host"_L1).toString().startsWith(u"127.0.0.1:"_s), toBlob);
        }
        if (requests == 3) {
            QCOMPARE(sent.at(0).value("path"_L1).toString(),
                     u"/repos/cli/cli/actions/jobs/"_s + QString::number(jobID) + u"/logs"_s);
            QCOMPARE(StandInHttpsServer::header(sent.at(0), u"Accept"_s), u"application/vnd.github+json"_s);
            QCOMPARE(sent.at(1).value("method"_L1).toString(), u"HEAD"_s);
            QCOMPARE(sent.at(2).value("method"_L1).toString(), u"GET"_s);
            QCOMPARE(StandInHttpsServer::header(sent.at(2), u"Range"_s), range);
        }
    }

    void tokenSources_data() {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("credential");
        QTest::addColumn<QString>("expected");
        const QStringList broken{u"hangs"_s, u"printsNothing"_s, u"notExecutable"_s, u"fails"_s};
        QTest::newRow("gh with GH_TOKEN") << QStringList{u"gh"_s} << u"environment"_s << secret;
        QTest::newRow("gh with hosts.yml")
            << QStringList{u"gh"_s} << u"hosts.yml"_s << u"gho_fromHostsFile42"_s;
        QTest::newRow("gh without a login") << QStringList{u"gh"_s} << u"none"_s << QString();
        QTest::newRow("broken candidates before gh")
            << (broken + QStringList{u"gh"_s}) << u"environment"_s << secret;
        QTest::newRow("only broken candidates") << broken << u"environment"_s << QString();
        QTest::newRow("a candidate that isn't there")
            << QStringList{u"missing"_s} << u"environment"_s << QString();
    }

    void tokenSources() {
        QFETCH(QStringList, candidates);
        QFETCH(QString, credential);
        QFETCH(QString, expected);
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        writeScript(folder.filePath(u"hangs"_s), "sleep 30");
        writeScript(folder.filePath(u"printsNothing"_s), "exit 0");
        writeScript(folder.filePath(u"notExecutable"_s), "echo ghp_notExecutable", false);
        writeScript(folder.filePath(u"fails"_s), "echo ghp_failing; echo 'no oauth token' >&2; exit 1");
        QStringList paths;
        for (const QString& candidate : candidates) {
            paths.append(candidate == u"gh"_s ? m_gh : folder.filePath(candidate));
        }
        auto configuration = this->configuration(u"ok"_s);
        configuration.executable = paths.takeFirst();
        configuration.fallbackExecutables = paths;
        configuration.tokenTimeoutSeconds = 1;
        configuration.environment = environment(credential == u"environment"_s ? secret : QString());
        configuration.environment->insert(u"GH_CONFIG_DIR"_s, folder.filePath(u"config"_s));
        if (credential == u"hosts.yml"_s) {
            writeFile(folder.filePath(u"config/hosts.yml"_s),
                      "github.com:\n    user: monalisa\n    oauth_token: gho_fromHostsFile42\n    "
                      "git_protocol: https\n");
        }
        const GitHubCLIProvider provider(m_shell, m_clock, m_pool, configuration);
        const auto token = provider.accessToken({});
        QCOMPARE(std::get_if<QString>(&token) ? std::get<QString>(token) : QString(), expected);
        if (expected.isEmpty()) {
            // Nothing is sent without a credential.
            const qsizetype before = m_server.settledRequestCount();
            QCOMPARE(kindOf(provider.fetchStatus().result()), u"missingCredentials"_s);
            QCOMPARE(m_server.settledRequestCount(), before);
        }
    }

    void theTokenIsReadAnewForEachRequest() {
        auto configuration = this->configuration(u"ok"_s);
        configuration.environment = environment(QString());
        writeFile(m_home.filePath(u"gh/hosts.yml"_s), "github.com:\n    oauth_token: gho_first\n");
        const GitHubCLIProvider provider(m_shell, m_clock, m_pool, configuration);
        const qsizetype before = m_server.settledRequestCount();
        QCOMPARE(kindOf(provider.fetchStatus().result()), u"value"_s);
        writeFile(m_home.filePath(u"gh/hosts.yml"_s), "github.com:\n    oauth_token: gho_second\n");
        QCOMPARE(kindOf(provider.fetchStatus().result()), u"value"_s);
        const QList<QJsonObject> sent = requestsSince(before);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(StandInHttpsServer::header(sent.at(0), u"Authorization"_s), u"Bearer gho_first"_s);
        QCOMPARE(StandInHttpsServer::header(sent.at(1), u"Authorization"_s), u"Bearer gho_second"_s);
        QFile::remove(m_home.filePath(u"gh/hosts.yml"_s));
    }

    void theMonitorShowsFailureTextsAndNeverLogsTheToken() {
        DiagnosticLogger::shared().setVerbose(true);
        QVERIFY(DiagnosticLog::startFileLogging());
        QtScheduler scheduler;
        ProviderRunner runner(2);
        LatestValueStore<GitHubReport> store;
        int updates = 0;

        GitHubCLIProvider refused(m_shell, m_clock, m_pool, configuration(u"unauthorized"_s));
        refused.setLanguage(AppLanguage::english);
        auto first =
            GitHub::monitor(refused, store, m_clock, {scheduler, runner, nullptr}, [&] { ++updates; });
        first->start();
        QTRY_COMPARE_WITH_TIMEOUT(updates, 1, 10000);
        first->stop();
        QCOMPARE(store.lastErrorDescription(),
                 u"the gh token lacks permission; run 'gh auth refresh -s repo'"_s);

        const GitHubCLIProvider working(m_shell, m_clock, m_pool, configuration(u"ok"_s));
        auto second =
            GitHub::monitor(working, store, m_clock, {scheduler, runner, nullptr}, [&] { ++updates; });
        second->start();
        QTRY_COMPARE_WITH_TIMEOUT(updates, 2, 10000);
        second->stop();
        QCOMPARE(store.latest()->login, u"monalisa"_s);
        QCOMPARE(store.lastErrorDescription(), std::nullopt);

        DiagnosticLog::flush();
        QVERIFY(DiagnosticLogger::shared().recentLines().join(u'\n').contains(
            u"GitHubProviderError.unauthorized"_s));
        int files = 0;
        QDirIterator logs(DiagnosticFileSink::defaultDirectory(), QDir::Files);
        while (logs.hasNext()) {
            const QByteArray text = readFile(logs.next());
            QVERIFY(text.contains("gitHub"));
            QVERIFY2(!text.contains(secret.toUtf8()), "the token reached the log file");
            QVERIFY(!text.contains(secret.left(12).toUtf8()));
            ++files;
        }
        QVERIFY(files > 0);
    }
};

QTEST_GUILESS_MAIN(GitHubProviderTest)
#include "GitHubProviderTest.moc"
