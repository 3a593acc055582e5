#include "modules/localservices/CommandLineRedaction.h"
#include "modules/localservices/LogSourcePicker.h"
#include "modules/localservices/SchemeClassifier.h"
#include "modules/localservices/ServiceNaming.h"
#include "modules/localservices/TechnologyDetector.h"

#include <QTest>

using namespace tessary;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<Scheme>)
Q_DECLARE_METATYPE(std::optional<QString>)

class ServiceRulesTest : public QObject {
    Q_OBJECT
private slots:
    void technology_data();
    void technology();
    void schemeOfTheFirstBytes_data();
    void schemeOfTheFirstBytes();
    void clientHelloIsAWellFormedRecord();
    void logFile_data();
    void logFile();
    void redaction_data();
    void redaction();
    void relativeMatchesOnlyAtAPathBoundary();
    void namingKeyAndRequest();
    void modelAnswers_data();
    void modelAnswers();
};

void ServiceRulesTest::technology_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Technology::Kind>("kind");

    const auto web = Technology::Kind::web;
    QTest::newRow("django") << u"python3"_s << u"python3 manage.py runserver 0.0.0.0:8000"_s << QString()
                            << u"Django"_s << web;
    QTest::newRow("laravel") << u"php"_s << u"php artisan serve"_s << QString() << u"Laravel"_s << web;
    QTest::newRow("php's own server")
        << u"php"_s << u"php -S localhost:8000 -t public"_s << QString() << u"PHP"_s << web;
    QTest::newRow("rails s") << u"ruby"_s << u"ruby bin/rails s -p 3000"_s << QString() << u"Rails"_s << web;
    QTest::newRow("vite through node_modules")
        << u"node"_s << u"node /app/node_modules/.bin/vite --port 5173"_s << QString() << u"Vite"_s << web;
    QTest::newRow("next-server with next in its arguments")
        << u"next-server (v1"_s << u"node /p/node_modules/.bin/next dev"_s << QString() << u"Next.js"_s
        << web;
    QTest::newRow("table order decides")
        << u"node"_s << u"node vite webpack"_s << QString() << u"Webpack"_s << web;
    QTest::newRow("a word must match whole")
        << u"node"_s << u"node invite.js"_s << QString() << u"Node"_s << Technology::Kind::runtime;
    QTest::newRow("uvicorn") << u"python3.12"_s << u"/venv/bin/python /venv/bin/uvicorn app:main --reload"_s
                             << QString() << u"Uvicorn"_s << web;
    QTest::newRow("package.json dependency")
        << u"node"_s << u"node server.js"_s << u"{\"dependencies\": {\"express\": \"^4\"}}"_s << u"Express"_s
        << web;
    QTest::newRow("package.json order")
        << u"node"_s << u"node x.js"_s << u"{\"devDependencies\":{\"express\":\"4\",\"Vite\" : \"5\"}}"_s
        << u"Vite"_s << web;
    QTest::newRow("a package name must be a quoted key")
        << u"node"_s << u"node x.js"_s << u"{\"description\": \"not vite\", \"vitest\": \"1\"}"_s << u"Node"_s
        << Technology::Kind::runtime;
    QTest::newRow("postgres") << u"postgres"_s << u"postgres -D /var/lib/postgresql"_s << QString()
                              << u"Postgres"_s << Technology::Kind::database;
    QTest::newRow("redis") << u"redis-server"_s << QString() << QString() << u"Redis"_s
                           << Technology::Kind::database;
    QTest::newRow("docker proxy") << u"docker-proxy"_s << u"/usr/bin/docker-proxy -proto tcp"_s << QString()
                                  << u"Docker"_s << Technology::Kind::container;
    QTest::newRow("python runtime") << u"python3"_s << u"python3 -m http.server 8000"_s << QString()
                                    << u"Python"_s << Technology::Kind::runtime;
    QTest::newRow("upper-case command")
        << u"Java"_s << QString() << QString() << u"Java"_s << Technology::Kind::runtime;
    QTest::newRow("anything else keeps its command") << u"nginx"_s << u"nginx: master process nginx"_s
                                                     << QString() << u"nginx"_s << Technology::Kind::unknown;
}

void ServiceRulesTest::technology() {
    QFETCH(QString, command);
    QFETCH(QString, arguments);
    QFETCH(QString, package);
    const Technology technology =
        TechnologyDetector::detect(command, arguments.isNull() ? std::nullopt : std::optional(arguments),
                                   package.isNull() ? std::nullopt : std::optional(package));
    QTEST(technology.name, "name");
    QTEST(technology.kind, "kind");
}

void ServiceRulesTest::schemeOfTheFirstBytes_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<std::optional<Scheme>>("scheme");
    QTest::addColumn<bool>("needsHandshake");
    QTest::newRow("nothing") << QByteArray() << std::optional<Scheme>() << true;
    QTest::newRow("http") << "HTTP/1.0 200 OK\r\n"_ba << std::optional(Scheme::http) << false;
    QTest::newRow("http 400 may be a TLS port")
        << "HTTP/1.1 400 Bad Request\r\n"_ba << std::optional(Scheme::http) << true;
    QTest::newRow("http 404") << "HTTP/1.1 404 Not Found"_ba << std::optional(Scheme::http) << false;
    QTest::newRow("tls alert") << "\x15\x03\x03\x00\x02\x02\x6d"_ba << std::optional(Scheme::https) << false;
    QTest::newRow("tls handshake") << "\x16\x03\x03\x00\x50"_ba << std::optional(Scheme::https) << false;
    QTest::newRow("something else") << "SSH-2.0-OpenSSH_9.2\r\n"_ba << std::optional<Scheme>() << false;
    QTest::newRow("html without status") << "<!DOCTYPE HTML>"_ba << std::optional<Scheme>() << false;
}

void ServiceRulesTest::schemeOfTheFirstBytes() {
    QFETCH(QByteArray, answer);
    QTEST(SchemeClassifier::classify(answer), "scheme");
    QTEST(SchemeClassifier::needsHandshakeProbe(answer), "needsHandshake");
}

void ServiceRulesTest::clientHelloIsAWellFormedRecord() {
    const QByteArray hello = SchemeClassifier::clientHello();
    // A handshake record of TLS, holding one ClientHello whose lengths add up.
    QCOMPARE(hello.left(3), QByteArray::fromHex("160301"));
    const int recordLength =
        (static_cast<unsigned char>(hello[3]) << 8) | static_cast<unsigned char>(hello[4]);
    QCOMPARE(hello.size(), 5 + recordLength);
    QCOMPARE(static_cast<int>(hello[5]), 1);
    const int helloLength =
        (static_cast<unsigned char>(hello[7]) << 8) | static_cast<unsigned char>(hello[8]);
    QCOMPARE(recordLength, 4 + helloLength);
    QVERIFY(hello.contains("localhost"));
}

void ServiceRulesTest::logFile_data() {
    QTest::addColumn<QString>("listing"); // lsof -F fatn
    QTest::addColumn<std::optional<QString>>("log");

    QTest::newRow("standard output in a file wins")
        << u"p1\nfcwd\na \ntDIR\nn/p\nf1\naw\ntREG\nn/p/dev.out.txt\nf5\naw\ntREG\nn/p/logs/app.log\n"_s
        << std::optional<QString>(u"/p/dev.out.txt"_s);
    QTest::newRow("a terminal isn't a file")
        << u"p1\nf1\nau\ntCHR\nn/dev/pts/3\nf7\naw\ntREG\nn/p/server.log\n"_s
        << std::optional<QString>(u"/p/server.log"_s);
    QTest::newRow("read-only logs aren't written by it")
        << u"p1\nf7\nar\ntREG\nn/p/server.log\n"_s << std::optional<QString>();
    QTest::newRow("databases and locks aren't logs")
        << u"p1\nf1\naw\ntREG\nn/dev/null\nf4\nau\ntREG\nn/p/db.sqlite3\nf5\naw\ntREG\nn/p/x.lock\n"_s
        << std::optional<QString>();
    QTest::newRow("a folder named logs") << u"p1\nf9\naw\ntREG\nn/var/app/logs/current\n"_s
                                         << std::optional<QString>(u"/var/app/logs/current"_s);
    QTest::newRow("a deleted file") << u"p1\nf2\naw\ntREG\nn/tmp/old.log (deleted)\n"_s
                                    << std::optional<QString>();
    QTest::newRow("the lowest descriptor of several")
        << u"p1\nf12\naw\ntREG\nn/p/b.log\nf8\naw\ntREG\nn/p/a.log\n"_s
        << std::optional<QString>(u"/p/a.log"_s);
    QTest::newRow("damaged") << u"f\nawwww\nn\ntREG\nfx\nn/x.log\n"_s << std::optional<QString>();
}

void ServiceRulesTest::logFile() {
    QFETCH(QString, listing);
    QTEST(LogSourcePicker::pick(LogSourcePicker::parse(listing)), "log");
}

void ServiceRulesTest::redaction_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("redacted");
    const QString x = QLatin1StringView(CommandLineRedaction::placeholder);

    QTest::newRow("a flag with a secret name hides the next word")
        << u"server --api-key abc123 --port 80"_s << u"server --api-key %1 --port 80"_s.arg(x);
    QTest::newRow("assignment in a flag")
        << u"python -m http.server --token=abc"_s << u"python -m http.server --token=%1"_s.arg(x);
    QTest::newRow("environment-style assignment")
        << u"DB_PASSWORD=hunter2 PORT=3000 node app"_s << u"DB_PASSWORD=%1 PORT=3000 node app"_s.arg(x);
    QTest::newRow("a following flag is no value") << u"cli --token --verbose"_s << u"cli --token --verbose"_s;
    QTest::newRow("bearer") << u"curl -H Authorization: Bearer eyJhbGciOi"_s
                            << u"curl -H Authorization: Bearer %1"_s.arg(x);
    QTest::newRow("cloud access key")
        << u"aws --profile AKIAIOSFODNN7EXAMPLE s3"_s << u"aws --profile %1 s3"_s.arg(x);
    QTest::newRow("credentials in a URL")
        << u"psql postgres://admin:s3cret@db:5432/app"_s << u"psql postgres://%1@db:5432/app"_s.arg(x);
    QTest::newRow("opaque random value")
        << u"worker --session 9f8e7d6c5b4a39281706abcdef"_s << u"worker --session %1"_s.arg(x);
    QTest::newRow("long word without digits stays")
        << u"node node_modules_extraordinarily_long"_s << u"node node_modules_extraordinarily_long"_s;
    QTest::newRow("paths of short parts stay")
        << u"node /srv/app/release-2024/server.js"_s << u"node /srv/app/release-2024/server.js"_s;
    QTest::newRow("a long random path part does not")
        << u"node /srv/build-2024-01-01-release/x.js"_s << u"node /srv/%1/x.js"_s.arg(x);
}

void ServiceRulesTest::redaction() {
    QFETCH(QString, line);
    QFETCH(QString, redacted);
    QCOMPARE(CommandLineRedaction::redacted(line), redacted);
    // Nothing removed survives in the result.
    QCOMPARE(CommandLineRedaction::redacted(redacted), redacted);
}

void ServiceRulesTest::relativeMatchesOnlyAtAPathBoundary() {
    QCOMPARE(CommandLineRedaction::relative(u"node /home/u/app/server.js --root=/home/u/app /home/u/app2"_s,
                                            u"/home/u/app/"_s),
             u"node ./server.js --root=. /home/u/app2"_s);
    QCOMPARE(CommandLineRedaction::relative(u"node /x"_s, u"/"_s), u"node /x"_s);
}

void ServiceRulesTest::namingKeyAndRequest() {
    LocalService service;
    service.port = 8000;
    service.command = u"python3"_s;
    service.arguments = u"python3 -m http.server --token=abc 8000"_s;
    service.directory = u"/home/u/site"_s;
    service.technology = {u"Python"_s, Technology::Kind::runtime};
    QVERIFY(ServiceNaming::isNameable(service));
    const auto key = ServiceNaming::key(service, AppLanguage::spanish);
    QCOMPARE(key, std::optional<QString>(u"name:spanish:python3 -m http.server --token=[redacted] 8000"_s));
    const auto request = ServiceNaming::request(service, AppLanguage::portuguese);
    QVERIFY(request);
    QVERIFY(!request->prompt.contains(u"abc"_s));
    QVERIFY(request->prompt.endsWith(u"Answer in Brazilian Portuguese."_s));
    QVERIFY(request->instructions.endsWith(u"Write the name in Brazilian Portuguese."_s));
    QCOMPARE(request->fieldName, u"name"_s);
    QCOMPARE(request->maximumWords, 14);

    LocalService vite = service;
    vite.technology = {u"Vite"_s, Technology::Kind::web};
    QVERIFY(!ServiceNaming::isNameable(vite));
    QCOMPARE(ServiceNaming::key(vite, AppLanguage::english), std::nullopt);
    service.arguments.reset();
    QVERIFY(!ServiceNaming::isNameable(service));

    LocalService huge = vite;
    huge.technology = Technology::unknown();
    huge.arguments = QString(5000, u'a') + u" b"_s;
    QCOMPARE(ServiceNaming::safeCommandLine(huge).size(), ServiceNaming::promptCommandLimit);
}

void ServiceRulesTest::modelAnswers_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<std::optional<QString>>("name");
    QTest::newRow("good") << u"  Storybook  "_s << std::optional<QString>(u"Storybook"_s);
    QTest::newRow("unknown in portuguese") << u"desconhecido"_s << std::optional<QString>();
    QTest::newRow("Unknown") << u"Unknown"_s << std::optional<QString>();
    QTest::newRow("punctuation") << u"Next.js, server"_s << std::optional<QString>();
    QTest::newRow("empty") << u"   "_s << std::optional<QString>();
    QTest::newRow("project name") << u"Site server"_s << std::optional<QString>();
    QTest::newRow("project name inside a word is fine")
        << u"Website"_s << std::optional<QString>(u"Website"_s);
    QTest::newRow("a path") << u"srv/app"_s << std::optional<QString>();
}

void ServiceRulesTest::modelAnswers() {
    QFETCH(QString, answer);
    QTEST(ServiceNaming::name({{u"name"_s, answer}}, std::optional<QString>(u"/home/u/site/"_s)), "name");
}

QTEST_GUILESS_MAIN(ServiceRulesTest)
#include "ServiceRulesTest.moc"
