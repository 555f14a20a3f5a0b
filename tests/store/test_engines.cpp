#include "CatalogueTest.h"
#include "app/IniFile.h"
#include "import/AttachmentMarker.h"
#include "import/ImportEngine.h"
#include "store/CatalogueCopy.h"
#include "store/CatalogueSchema.h"
#include "store/DbError.h"
#include "store/Engine.h"
#include "store/PostgresEngine.h"
#include "store/RecordChanged.h"
#include "store/RowTable.h"
#include "store/SqliteEngine.h"

#include <QProcess>

// What both engines guarantee to programs sharing one catalogue: a late answer never
// overwrites another record, a wait for another program's lock lasts until the timeout
// and no longer, and a server that fails is told about and tried again.
class TestEngines : public QObject {
    Q_OBJECT
private slots:
    void staleAnswerNeverOverwritesAnotherRecord();
    void waitsForLocksUntilTheTimeout();
    void lockHeldBeyondTheTimeoutFailsCleanly();
    void serverFaultsAreToldAndRecovered_data();
    void serverFaultsAreToldAndRecovered();
    void connectionDroppedIsReopened();
    void attachmentFolderOfAnotherCatalogueRefused();
    void catalogueCopiedBetweenEngines();
};

namespace {
std::unique_ptr<QProcess> driver(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(MC_IMPORTDRIVER), args);
    return p;
}

QStringList storedNamesOf(const QString &where)
{
    QStringList names;
    Recordset rs = CurrentDb().OpenRecordset(QStringLiteral("Select * From tblAttachment Where ") + where);
    while (!rs.isEOF()) {
        names << rs.text(QStringLiteral("SaveFileName"));
        rs.MoveNext();
    }
    return names;
}

bool waitFor(QProcess &p, const QByteArray &text, bool onStderr, int ms = 30000)
{
    QByteArray seen;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        p.waitForReadyRead(50);
        seen += onStderr ? p.readAllStandardError() : p.readAllStandardOutput();
        if (seen.contains(text))
            return true;
        if (p.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}
} // namespace

// A re-imports a.jpg and waits at the overwrite question; meanwhile its record is deleted
// and another file takes its place in the table. A's Yes must not touch that record.
void TestEngines::staleAnswerNeverOverwritesAnotherRecord()
{
    TestFolder tf;
    tf.createCatalogue();
    QVERIFY(ImportEngine::ImportFile(tf.write(QStringLiteral("src/f/a.jpg"), "first a"), 3));
    const QString go = tf.file(QStringLiteral("go"));
    auto a = driver({QStringLiteral("--answer-yes-when"), go, tf.path(), QStringLiteral("3"),
                     Corpus::writeList(tf.file(QStringLiteral("a.txt")), {tf.write(QStringLiteral("src/f/a.jpg"), "second a")})});
    QVERIFY(waitFor(*a, "question: 库里已经有同名文件 a.jpg 是否覆盖原文件 ?", true));

    const QString oldCopy = storedNamesOf(QStringLiteral("FileName='a.jpg'")).value(0);
    CurrentDb().OpenRecordset(QStringLiteral("Delete * From tblAttachment Where FileName='a.jpg'"));
    QFile::remove(AttachmentPath() + oldCopy);
    auto c = driver({tf.path(), QStringLiteral("3"),
                     Corpus::writeList(tf.file(QStringLiteral("b.txt")), {tf.write(QStringLiteral("src/g/b.jpg"), "b")})});
    QVERIFY(c->waitForFinished(30000));
    QCOMPARE(c->exitCode(), 0);

    QFile(go).open(QIODevice::WriteOnly);
    QVERIFY(a->waitForFinished(30000));
    QCOMPARE(a->exitCode(), 1);
    QVERIFY(QString::fromUtf8(a->readAllStandardError()).contains(RecordChanged::text()));
    const QStringList b = storedNamesOf(QStringLiteral("1=1"));
    QCOMPARE(b.size(), 1);
    QCOMPARE(storedNamesOf(QStringLiteral("FileName='b.jpg'")), b);
    QCOMPARE(Corpus::read(AttachmentPath() + b.first()), QByteArray("b"));
    QCOMPARE(TestFolder::storedCopies(), b); // A's new copy went with its failure
}

// Five importing programs against a sixth that takes the read lock for 700 ms every 800 ms:
// every import waits its turn, none fails.
void TestEngines::waitsForLocksUntilTheTimeout()
{
    TestFolder tf;
    tf.createCatalogue();
    constexpr int programs = 5;
    const int files = qEnvironmentVariableIntValue("MC_LOCK_TEST_FILES") > 0 ? qEnvironmentVariableIntValue("MC_LOCK_TEST_FILES")
                                                                            : 300;
    auto pulses = driver({QStringLiteral("--lock"), tf.path(), QStringLiteral("read"), QStringLiteral("700"),
                          QStringLiteral("100"), QStringLiteral("600000")});
    QVERIFY(waitFor(*pulses, "locked", false));
    std::vector<std::unique_ptr<QProcess>> importers;
    for (int p = 0; p < programs; ++p)
        importers.push_back(driver({tf.path(), QStringLiteral("3"),
                                    Corpus::writeList(tf.file(QStringLiteral("list%1.txt").arg(p)),
                                                      Corpus::write(tf.file(QStringLiteral("src/set%1").arg(p)), files,
                                                                    quint32(p + 1)))}));
    QElapsedTimer timer;
    timer.start();
    for (auto &p : importers) {
        QVERIFY(p->waitForFinished(600000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().left(2000).constData());
    }
    qInfo("%d x %d imports under read pulses: %.1f s", programs, files, double(timer.elapsed()) / 1000.0);
    pulses->kill();
    pulses->waitForFinished();
    QCOMPARE(storedNamesOf(QStringLiteral("1=1")).size(), programs * files);
}

void TestEngines::lockHeldBeyondTheTimeoutFailsCleanly()
{
    TestFolder tf;
    tf.createCatalogue();
    auto holder = driver({QStringLiteral("--lock"), tf.path(), QStringLiteral("write"), QStringLiteral("4000"),
                          QStringLiteral("0"), QStringLiteral("1")});
    QVERIFY(waitFor(*holder, "locked", false));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MC_LOCK_TIMEOUT_MS"), QStringLiteral("500"));
    auto importer = driver({tf.path(), QStringLiteral("3"),
                            Corpus::writeList(tf.file(QStringLiteral("l.txt")), {tf.write(QStringLiteral("src/f/a.jpg"), "a")})},
                           env);
    QVERIFY(importer->waitForFinished(30000));
    QCOMPARE(importer->exitCode(), 1);
    QVERIFY(importer->readAllStandardError().contains("failed:"));
    QVERIFY(holder->waitForFinished(30000));
    QVERIFY(storedNamesOf(QStringLiteral("1=1")).isEmpty());
    QVERIFY(TestFolder::storedCopies().isEmpty()); // nothing half-done
}

void TestEngines::serverFaultsAreToldAndRecovered_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("reason");
    const QString port = qEnvironmentVariable("PGPORT", QStringLiteral("5432"));
    QTest::newRow("server down") << QStringLiteral("postgresql://localhost:1/mc") << QStringLiteral("localhost");
    QTest::newRow("wrong password") << QStringLiteral("postgresql://postgres:not-the-secret@localhost:%1/postgres").arg(port)
                                    << QStringLiteral("password");
    QTest::newRow("missing database") << QStringLiteral("postgresql:///no_such_catalogue") << QStringLiteral("no_such_catalogue");
}

// A failing server is named with its reason, never with a password; the program stays
// usable and the next statement after the fault is mended works without a restart.
void TestEngines::serverFaultsAreToldAndRecovered()
{
    if (!TestFolder::onServer())
        QSKIP("needs a server");
    QFETCH(QString, uri);
    QFETCH(QString, reason);
    TestFolder tf;
    tf.createCatalogue();
    const QString good = tf.catalogue();
    WriteIni(QStringLiteral("DataBaseFilePath"), uri);
    try {
        CurrentDb().OpenRecordset(QStringLiteral("Select * From tblAttachment"));
        QFAIL("no error");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QStringLiteral("not-the-secret")), qPrintable(e.message()));
    }
    WriteIni(QStringLiteral("DataBaseFilePath"), good);
    QCOMPARE(CurrentDb().OpenRecordset(QStringLiteral("Select * From tblAttachment")).RecordCount(), 0);
}

void TestEngines::connectionDroppedIsReopened()
{
    if (!TestFolder::onServer())
        QSKIP("needs a server");
    TestFolder tf;
    tf.createCatalogue();
    QVERIFY(ImportEngine::ImportFile(tf.write(QStringLiteral("src/f/a.jpg"), "a"), 3));
    // A server restart, as the program sees it: its connection ends.
    RowTable pid;
    CurrentDb().engine()->execute(QStringLiteral("SELECT pg_backend_pid()"), {}, &pid);
    PostgresEngine admin(QStringLiteral("postgresql:///"));
    admin.openForSetup();
    admin.execute(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid.row(0)[0]});
    QCOMPARE(storedNamesOf(QStringLiteral("1=1")).size(), 1);
    // Inside a transaction the loss is told, never passed over.
    std::shared_ptr<Engine> engine = CurrentDb().engine();
    engine->begin();
    CurrentDb().engine()->execute(QStringLiteral("SELECT pg_backend_pid()"), {}, &(pid = RowTable()));
    admin.execute(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid.row(0)[0]});
    QVERIFY_THROWS_EXCEPTION(AppError, engine->execute(QStringLiteral("SELECT 1")));
    QVERIFY_THROWS_EXCEPTION(AppError, engine->commit());
    QCOMPARE(storedNamesOf(QStringLiteral("1=1")).size(), 1);
}

// A server catalogue keeps the one folder it marked first: a folder named by mistake, or one
// marked by another catalogue, takes no copies.
void TestEngines::attachmentFolderOfAnotherCatalogueRefused()
{
    if (!TestFolder::onServer())
        QSKIP("the folder of a file catalogue lies beside it");
    TestFolder tf;
    tf.createCatalogue();
    LocateDataBase();
    QVERIFY(ImportEngine::ImportFile(tf.write(QStringLiteral("src/f/a.jpg"), "a"), 3));
    WriteIni(QStringLiteral("AttachmentPath"), tf.file(QStringLiteral("Atachment")));
    QDir().mkpath(tf.file(QStringLiteral("Atachment")));
    for (const QString &expected : {QStringLiteral("的标记"), QStringLiteral("another-catalogue")}) {
        LocateDataBase();
        try {
            ImportEngine::ImportFile(tf.write(QStringLiteral("src/f/b.jpg"), "b"), 3);
            QFAIL("imported into another folder");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
        QCOMPARE(QDir(tf.file(QStringLiteral("Atachment"))).entryList(QDir::Files | QDir::Hidden).size(), expected == QStringLiteral("的标记") ? 0 : 1);
        QCOMPARE(storedNamesOf(QStringLiteral("1=1")).size(), 1);
        tf.write(QStringLiteral("Atachment/") + AttachmentMarker::fileName(), "another-catalogue\n");
    }
}

// mkcatalogue --copy: file to server and back, every row and value, counted.
void TestEngines::catalogueCopiedBetweenEngines()
{
    if (!TestFolder::onServer())
        QSKIP("needs a server");
    TestFolder tf;
    tf.createCatalogue();
    const QString file = tf.file(QStringLiteral("file/Data.mdb"));
    QDir().mkpath(tf.file(QStringLiteral("file")));
    CatalogueSchema::create(file);
    {
        SqliteEngine source(file);
        source.open();
        source.execute(QStringLiteral("INSERT INTO tblAttachment (Currentinfo, [Date], FileName, FolderName, SaveFileName, "
                                      "tblFileKind) VALUES ('d;''1', '2010-01-02 03:04:05', 'a.jpg', '旅行', '1.jpg', 3), "
                                      "(NULL, NULL, 'b.txt', 'x', '2.txt', 2)"));
        source.execute(QStringLiteral("INSERT INTO tblContentHash VALUES ('1.jpg', 'abc')"));
        source.close();
    }
    QCOMPARE(CatalogueCopy::run(file, tf.catalogue()).records, 2);
    QVERIFY_THROWS_EXCEPTION(AppError, CatalogueCopy::run(file, tf.catalogue())); // holds records now
    const QString back = tf.file(QStringLiteral("back/Data.mdb"));
    QDir().mkpath(tf.file(QStringLiteral("back")));
    const CatalogueCopy::Counts counts = CatalogueCopy::run(tf.catalogue(), back);
    QCOMPARE(counts.records, 2);
    QCOMPARE(counts.hashes, 1);
    SqliteEngine copy(back);
    copy.open();
    RowTable rows;
    copy.execute(QStringLiteral("SELECT Currentinfo, [Date], FileName, FolderName, SaveFileName, tblFileKind FROM "
                                "tblAttachment ORDER BY FileName"),
                 {}, &rows);
    QCOMPARE(rows.count(), 2);
    QCOMPARE(rows.row(0)[0].toString(), QStringLiteral("d;'1"));
    QCOMPARE(rows.row(0)[1].toString(), QStringLiteral("2010-01-02 03:04:05"));
    QCOMPARE(rows.row(0)[3].toString(), QStringLiteral("旅行"));
    QCOMPARE(rows.row(0)[5].toInt(), 3);
    QVERIFY(rows.row(1)[0].isNull() && rows.row(1)[1].isNull());
    QCOMPARE(CatalogueSchema::identity(copy), CatalogueSchema::identity(*CurrentDb().engine()));
}

QTEST_MAIN(TestEngines)
#include "test_engines.moc"
