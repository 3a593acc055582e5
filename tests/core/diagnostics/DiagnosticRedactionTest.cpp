// What a user hands over with a bug report must not carry their paths, tokens or name: every factory and
// every category is fed planted secrets, and the file and the system log are searched for them.
#include "CapturingSystemLog.h"
#include "core/diagnostics/DiagnosticFailureTracker.h"
#include "core/diagnostics/DiagnosticLogger.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace tessary;
using namespace Qt::StringLiterals;
using namespace tessary::testing;

// The factories of numbers take no text at all.
static_assert(!std::is_invocable_v<decltype(&DiagnosticValue::count), QString>);
static_assert(!std::is_invocable_v<decltype(&DiagnosticValue::milliseconds), QString>);
static_assert(!std::is_invocable_v<decltype(&DiagnosticValue::bytes), QString>);
static_assert(!std::is_invocable_v<decltype(&DiagnosticValue::boolean), QString>);
static_assert(!std::is_invocable_v<decltype(&DiagnosticValue::size), QString, QString>);

namespace probe {

enum class PlantedCase { path, token, user };

class PlantedDomain final : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "sk-ant-abc123XYZ"; }
    [[nodiscard]] std::string message(int) const override { return "/home/alice/secret-project"; }
};

class UserDomain final : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "alice"; }
    [[nodiscard]] std::string message(int) const override { return "alice"; }
};

} // namespace probe

// Raw values are literals of the source, but a careless table could still hold one of these.
template <>
struct tessary::EnumTable<probe::PlantedCase> {
    static constexpr std::array<std::pair<probe::PlantedCase, const char*>, 3> cases{{
        {probe::PlantedCase::path, "/home/alice/secret-project"},
        {probe::PlantedCase::token, "sk-ant-abc123XYZ"},
        {probe::PlantedCase::user, "alice"},
    }};
};

namespace {

const QStringList plantedSecrets{u"/home/alice/secret-project"_s, u"sk-ant-abc123XYZ"_s, u"alice"_s};

// Texts that carry a secret in the forms a caller might pass on.
QStringList plantedInputs() {
    QStringList inputs;
    for (const QString& secret : plantedSecrets) {
        inputs << secret << secret.toUpper() << u"token:"_s + secret << secret + u":1"_s << u"~/"_s + secret
               << secret + u"\nfake line"_s;
    }
    inputs << u"Alice"_s << u"alice-laptop"_s << u"/home/alice"_s << u"sk-ant-api03-abc123XYZ-abc123XYZ"_s;
    return inputs;
}

// Every factory that takes text or a value made of text, fed every planted input.
QList<DiagnosticValue> plantedValues() {
    static const probe::PlantedDomain plantedDomain;
    static const probe::UserDomain userDomain;
    QList<DiagnosticValue> values;
    for (const QString& input : plantedInputs()) {
        values << DiagnosticValue::shortID(input) << DiagnosticValue::kindOfID(input)
               << DiagnosticValue::name(input) << DiagnosticValue::oneOf(input, {"compact", "two words"})
               << DiagnosticValue::errorKind(Failure{input});
    }
    for (const auto planted :
         {probe::PlantedCase::path, probe::PlantedCase::token, probe::PlantedCase::user}) {
        values << DiagnosticValue::caseName(planted) << DiagnosticValue::errorKind(planted)
               << DiagnosticValue::errorKind("Probe", planted);
    }
    values << DiagnosticValue::errorKind(std::error_code(7, plantedDomain))
           << DiagnosticValue::errorKind(std::error_code(7, userDomain));
    return values;
}

// True when none of the secrets, nor their distinctive parts, shows in the text.
void verifyClean(const QByteArray& text) {
    for (const QString& line : QString::fromUtf8(text).split(u'\n')) {
        for (const QString& part :
             {u"alice"_s, u"secret-project"_s, u"abc123xyz"_s, u"sk-ant"_s, u"fake line"_s}) {
            if (line.contains(part, Qt::CaseInsensitive)) {
                QFAIL(qPrintable(u"'%1' reached the log: %2"_s.arg(part, line)));
            }
        }
    }
}

} // namespace

class DiagnosticRedactionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void plantedSecretsNeverReachTheFileOrTheSystemLog();
    void theSinksOwnReportsNameNoPath();
    void auditedTextCannotForgeALine();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_secretFolder;
};

void DiagnosticRedactionTest::initTestCase() {
    // The account's name is read from the environment at the first check: this run belongs to "alice".
    qputenv("USER", "alice");
    qputenv("LOGNAME", "alice");
    QVERIFY(DiagnosticRedaction::personalWords().contains(u"alice"_s));
    m_dir = std::make_unique<QTemporaryDir>();
    m_secretFolder = m_dir->filePath(u"home/alice/secret-project/sk-ant-abc123XYZ"_s);
    QVERIFY(QDir().mkpath(m_secretFolder));
}

void DiagnosticRedactionTest::plantedSecretsNeverReachTheFileOrTheSystemLog() {
    ManualClock clock;
    auto systemLog = std::make_shared<CapturingSystemLog>();
    DiagnosticLogger logger(clock, std::nullopt, systemLog);
    logger.setVerbose(true);
    auto sink =
        DiagnosticFileSink::create(m_secretFolder + u"/logs"_s, 100'000'000, 1'000'000,
                                   std::make_shared<DiagnosticSerialQueue>(u"test.diagnostics"_s), systemLog);
    QVERIFY(sink);
    logger.attach(sink);

    const QList<DiagnosticValue> values = plantedValues();
    qsizetype lines = 0;
    for (const auto& [category, categoryName] : EnumTable<DiagnosticCategory>::cases) {
        for (const auto& [level, levelName] : EnumTable<DiagnosticLevel>::cases) {
            for (const DiagnosticValue& value : values) {
                logger.log(level, category, "planted", [&] { return DiagnosticFields{{"value", value}}; });
                ++lines;
            }
            DiagnosticFailureTracker tracker;
            if (tracker.failed(Failure{plantedSecrets.first()}, false)) {
                logger.log(level, category, "failed", [&] {
                    return DiagnosticFields{{"kind", DiagnosticValue::name(tracker.last())}};
                });
                ++lines;
            }
        }
    }
    sink->flush();

    const QByteArray file = readFile(sink->currentFile());
    QCOMPARE(file.count('\n'), lines);
    QVERIFY(file.contains(" monitor error planted value=other\n"));
    QVERIFY(file.contains(" settings debug planted value=token\n"));
    QVERIFY(file.contains(" crash info planted value=Failure\n"));
    verifyClean(file);
    verifyClean(logger.recentLines().join(u'\n').toUtf8());

    QCOMPARE(systemLog->entries().size(), lines);
    verifyClean(systemLog->syslogText());
}

void DiagnosticRedactionTest::theSinksOwnReportsNameNoPath() {
    auto systemLog = std::make_shared<CapturingSystemLog>();
    auto queue = std::make_shared<DiagnosticSerialQueue>(u"test.diagnostics"_s);

    // A folder that cannot be made, and a file that cannot be opened, at secret paths.
    QFile blocker(m_secretFolder + u"/blocked"_s);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!DiagnosticFileSink::create(m_secretFolder + u"/blocked/logs"_s, 10, 10, queue, systemLog));
    QVERIFY(QDir().mkpath(m_secretFolder + u"/opened/tessary.log"_s));
    QVERIFY(!DiagnosticFileSink::create(m_secretFolder + u"/opened"_s, 10, 10, queue, systemLog));

    // A rotation that fails, in a sink at a secret path.
    QVERIFY(QDir().mkpath(m_secretFolder + u"/rotating/tessary.1.log/inside"_s));
    auto rotating = DiagnosticFileSink::create(m_secretFolder + u"/rotating"_s, 4, 10, queue, systemLog);
    QVERIFY(rotating);
    rotating->append(u"one"_s);
    rotating->append(u"two"_s);
    rotating->flush();

    // A write that fails.
    auto writing = DiagnosticFileSink::create(m_secretFolder + u"/writing"_s, 1000, 10, queue, systemLog);
    QVERIFY(writing);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    QVERIFY(full >= 0);
    QVERIFY(::dup2(full, writing->descriptor()) == writing->descriptor());
    ::close(full);
    writing->append(u"lost"_s);
    writing->flush();

    QCOMPARE(systemLog->entries().size(), 4);
    verifyClean(systemLog->syslogText());
}

void DiagnosticRedactionTest::auditedTextCannotForgeALine() {
    // Audited text is the one door for free text, kept for texts already checked; it still stays on its line.
    ManualClock clock;
    DiagnosticLogger logger(clock, std::nullopt, nullptr);
    logger.log(DiagnosticLevel::info, DiagnosticCategory::app, "note", [] {
        return DiagnosticFields{
            {"text", DiagnosticValue::audited(u"ok\r\n2026-01-01T00:00:00.000+00:00 app error forged"_s)}};
    });
    const QStringList lines = logger.recentLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY(!lines.first().contains(u'\n'));
    QVERIFY(!lines.first().contains(u'\r'));
}

QTEST_GUILESS_MAIN(DiagnosticRedactionTest)
#include "DiagnosticRedactionTest.moc"
