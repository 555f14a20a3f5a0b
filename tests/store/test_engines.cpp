#include "CatalogueTest.h"
#include "import/ImportEngine.h"
#include "store/AttachmentMarker.h"
#include "store/CatalogueCopy.h"
#include "store/CatalogueSchema.h"
#include "store/Engine.h"
#include "store/IniFile.h"
#include "store/PostgresEngine.h"
#include "store/RecordChanged.h"
#include "store/RowTable.h"
#include "store/SqliteEngine.h"

#include <QProcess>
#include <sys/stat.h>

// What both engines guarantee to programs sharing one catalogue: a late answer never
// overwrites another record, a wait for another program's lock lasts until the timeout
// and no longer, and a server that fails is told about and tried again.
class TestEngines : public QObject {
    Q_OBJECT
private slots:
    void staleAnswerNeverOverwritesAnotherRecord();
    void waitsForLocksUntilTheTimeout();
    void serverFaultsAreToldAndRecovered_data();
    void serverFaultsAreToldAndRecovered();
    void connectionDroppedIsReopened();
    void streamedRowsStopAndFailCleanly();
    void attachmentFolderOfAnotherCatalogueRefused();
    void catalogueCopiedBetweenEngines();
};

namespace {
std::unique_ptr<QProcess> driver(const QStringList &args,
                                 const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(MC_IMPORTDRIVER), args);
    return p;
}

// An import driver for one file written at `relative` in the test folder.
std::unique_ptr<QProcess> importing(const TestFolder &tf, const QString &relative, const QByteArray &bytes,
                                    QStringList options = {},
                                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    options << tf.path() << "3"
            << Corpus::writeList(tf.file(QFileInfo(relative).fileName() + ".txt"), {tf.write(relative, bytes)});
    return driver(options, env);
}

// The message of the error `run` ends with; empty when it ends without one.
template <class F> QString failure(F run)
{
    try {
        run();
    } catch (const AppError &e) {
        return e.message();
    }
    return QString();
}

QStringList storedNamesOf(const QString &where)
{
    QStringList names;
    for (Recordset rs = CurrentDb().OpenRecordset("Select * From tblAttachment Where " + where); !rs.isEOF(); rs.MoveNext())
        names << rs.text("SaveFileName");
    return names;
}

// Whether `text` comes on the channel before the program ends or falls silent for 30 s.
bool waitFor(QProcess &p, const QByteArray &text, QProcess::ProcessChannel channel)
{
    p.setReadChannel(channel);
    QByteArray seen;
    while (!seen.contains(text) && p.waitForReadyRead(30000))
        seen += p.readAll();
    return seen.contains(text);
}
} // namespace

// A re-imports a.jpg and waits at the overwrite question; meanwhile its record is deleted
// and another file takes its place in the table. A's Yes must not touch that record.
void TestEngines::staleAnswerNeverOverwritesAnotherRecord()
{
    TestFolder tf;
    tf.createCatalogue();
    QVERIFY(ImportEngine::ImportFile(tf.write("src/f/a.jpg", "first a"), 3));
    const QString go = tf.file("go");
    auto a = importing(tf, "src/f/a.jpg", "second a", {"--answer-yes-when", go});
    QVERIFY(waitFor(*a, "question: 库里已经有同名文件 a.jpg 是否覆盖原文件 ?", QProcess::StandardError));

    QFile::remove(AttachmentPath() + storedNamesOf("FileName='a.jpg'").value(0));
    CurrentDb().OpenRecordset("Delete * From tblAttachment Where FileName='a.jpg'");
    auto c = importing(tf, "src/g/b.jpg", "b");
    QVERIFY(c->waitForFinished(30000) && c->exitCode() == 0);

    QFile(go).open(QIODevice::WriteOnly);
    QVERIFY(a->waitForFinished(30000));
    QVERIFY(a->exitCode() == 1 && QString::fromUtf8(a->readAllStandardError()).contains(RecordChanged::text()));
    const QStringList b = storedNamesOf("1=1");
    QCOMPARE(storedNamesOf("FileName='b.jpg'"), b);
    QCOMPARE(b.size(), 1);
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
    const int files =
        qEnvironmentVariableIntValue("MC_LOCK_TEST_FILES") > 0 ? qEnvironmentVariableIntValue("MC_LOCK_TEST_FILES") : 300;
    auto pulses = driver({"--lock", tf.path(), "read", "700", "100", "600000"});
    QVERIFY(waitFor(*pulses, "locked", QProcess::StandardOutput));
    std::vector<std::unique_ptr<QProcess>> importers;
    for (int p = 0; p < programs; ++p) {
        const QStringList set = Corpus::write(tf.file(QStringLiteral("src/set%1").arg(p)), files, quint32(p + 1));
        importers.push_back(driver({tf.path(), "3", Corpus::writeList(tf.file(QStringLiteral("list%1.txt").arg(p)), set)}));
    }
    for (auto &p : importers) {
        QVERIFY(p->waitForFinished(600000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().left(2000).constData());
    }
    pulses->kill();
    pulses->waitForFinished();
    QCOMPARE(storedNamesOf("1=1").size(), programs * files);
    // A lock held beyond the timeout fails the import cleanly: nothing half-done.
    auto holder = driver({"--lock", tf.path(), "write", "4000", "0", "1"});
    QVERIFY(waitFor(*holder, "locked", QProcess::StandardOutput));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MC_LOCK_TIMEOUT_MS", "500");
    auto importer = importing(tf, "src/f/a.jpg", "a", {}, env);
    QVERIFY(importer->waitForFinished(30000));
    QVERIFY(importer->exitCode() == 1 && importer->readAllStandardError().contains("failed:"));
    QVERIFY(holder->waitForFinished(30000));
    QVERIFY(storedNamesOf("1=1").size() == programs * files && TestFolder::storedCopies().size() == programs * files);
}

void TestEngines::serverFaultsAreToldAndRecovered_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("reason");
    QTest::newRow("server down") << "postgresql://localhost:1/mc"
                                 << "localhost";
    QTest::newRow("wrong password") << QStringLiteral("postgresql://postgres:not-the-secret@localhost:%1/postgres")
                                           .arg(qEnvironmentVariable("PGPORT", "5432"))
                                    << "password";
    QTest::newRow("missing database") << "postgresql:///no_such_catalogue"
                                      << "no_such_catalogue";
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
    WriteIni("DataBaseFilePath", uri);
    const QString told = failure([] { CurrentDb().OpenRecordset("Select * From tblAttachment"); });
    QVERIFY2(told.contains(reason) && !told.contains("not-the-secret"), qPrintable(told));
    WriteIni("DataBaseFilePath", good);
    QCOMPARE(CurrentDb().OpenRecordset("Select * From tblAttachment").RecordCount(), 0);
}

void TestEngines::connectionDroppedIsReopened()
{
    if (!TestFolder::onServer())
        QSKIP("needs a server");
    TestFolder tf;
    tf.createCatalogue();
    QVERIFY(ImportEngine::ImportFile(tf.write("src/f/a.jpg", "a"), 3));
    PostgresEngine admin("postgresql:///");
    admin.openForSetup();
    auto restart = [&] { // a server restart, as the program sees it: its connection ends
        RowTable pid;
        CurrentDb().engine()->execute("SELECT pg_backend_pid()", {}, &pid);
        admin.execute("SELECT pg_terminate_backend(?)", {pid.row(0)[0]});
    };
    restart();
    QCOMPARE(storedNamesOf("1=1").size(), 1);
    restart();
    int streamed = 0;
    QVERIFY(CurrentDb().engine()->streamRows("SELECT ctid FROM tblAttachment",
                                             [&](const QByteArrayView *, int) { return ++streamed > 0; }));
    QCOMPARE(streamed, 1);
    // Inside a transaction the loss is told, never passed over.
    std::shared_ptr<Engine> engine = CurrentDb().engine();
    engine->begin();
    restart();
    QVERIFY_THROWS_EXCEPTION(AppError, engine->execute("SELECT 1"));
    QVERIFY_THROWS_EXCEPTION(AppError, engine->commit());
    QCOMPARE(storedNamesOf("1=1").size(), 1);
}

// A streamed read gives the texts exactly, whatever they hold; stopping it early or a
// failing statement leaves the connection ready for the next statement.
void TestEngines::streamedRowsStopAndFailCleanly()
{
    if (!TestFolder::onServer())
        QSKIP("needs a server");
    TestFolder tf;
    tf.createCatalogue();
    std::shared_ptr<Engine> engine = CurrentDb().engine();
    engine->execute("INSERT INTO tblAttachment (tblFileKind, FileName, SaveFileName) SELECT 3, 'n' || i, i || '.jpg' "
                    "FROM generate_series(1, 20000) AS i");
    const QStringList odd = {"tab\there", "line\nbreak", "back\\slash", "春游.jpg", ""};
    for (const QString &name : odd)
        engine->execute("INSERT INTO tblAttachment (tblFileKind, FileName, SaveFileName) VALUES (3, ?, ?)",
                        {name, name + "x"});
    engine->execute("INSERT INTO tblAttachment (tblFileKind, SaveFileName) VALUES (3, 'null.jpg')");
    QStringList names;
    int nulls = 0;
    QVERIFY(engine->streamRows("SELECT ctid, FileName FROM tblAttachment", [&](const QByteArrayView *f, int n) {
        if (n != 2 || f[0].size() != 6)
            return false;
        nulls += f[1].isNull();
        names << QString::fromUtf8(f[1]);
        return true;
    }));
    QCOMPARE(names.size(), 20000 + odd.size() + 1);
    QCOMPARE(nulls, 1);
    QCOMPARE(names.mid(20000, odd.size()), odd);

    int seen = 0;
    QVERIFY(engine->streamRows("SELECT ctid, FileName FROM tblAttachment",
                               [&](const QByteArrayView *, int) { return ++seen < 10; }));
    QCOMPARE(seen, 10);
    // The request to stop the stream cancels nothing after it.
    RowTable count;
    engine->execute("SELECT count(*) FROM tblAttachment, pg_sleep(0.2)", {}, &count);
    QCOMPARE(count.row(0)[0].toLongLong(), 20000 + odd.size() + 1);

    const QString told = failure([&] { engine->streamRows("SELECT nosuchcolumn FROM tblAttachment", {}); });
    QVERIFY2(told.contains("nosuchcolumn"), qPrintable(told));
    QCOMPARE(storedNamesOf("FileName='春游.jpg'"), QStringList("春游.jpgx"));
    // Inside a transaction the stream is not used: an early stop would end the transaction.
    engine->begin();
    QVERIFY(!engine->streamRows("SELECT ctid FROM tblAttachment", [](const QByteArrayView *, int) { return true; }));
    engine->rollback();
}

// A server catalogue keeps the one folder it marked first: a folder named by mistake, or one
// marked by another catalogue, takes no copies, and each refusal is paid for once, not per
// file. A missing folder is never made; a catalogue without a folder marks one only when
// the user says so, readable by every account.
void TestEngines::attachmentFolderOfAnotherCatalogueRefused()
{
    if (!TestFolder::onServer())
        QSKIP("the folder of a file catalogue lies beside it");
    TestFolder tf;
    ScriptedDialogs d;
    tf.createCatalogue();
    LocateDataBase();
    QVERIFY(ImportEngine::ImportFile(tf.write("src/f/a.jpg", "a"), 3));
    const QString other = tf.file("Atachment");
    WriteIni("AttachmentPath", other);
    const QString missing = failure([] { LocateDataBase(); });
    QVERIFY2(missing.contains("不存在") && missing.contains(QDir::toNativeSeparators(other)), qPrintable(missing));
    QVERIFY(!QFileInfo::exists(other));
    QDir().mkpath(other);
    for (const QString expected : {"的标记", "another-catalogue"}) {
        LocateDataBase();
        QElapsedTimer took;
        took.start();
        for (int i = 0; i < 6; ++i) {
            const QString told = failure([&] { ImportEngine::ImportFile(tf.write("src/f/b.jpg", "b"), 3); });
            QVERIFY2(told.contains(expected), qPrintable(told));
        }
        QVERIFY2(took.elapsed() < 4000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(QDir(other).entryList(QDir::Files | QDir::Hidden).size(), expected == "的标记" ? 0 : 1);
        QCOMPARE(storedNamesOf("1=1").size(), 1);
        tf.write("Atachment/" + AttachmentMarker::fileName(), "another-catalogue\n");
    }
    // A marker that cannot be read is said to be so, not taken for another catalogue's.
    QVERIFY(QFile::remove(other + "/" + AttachmentMarker::fileName()));
    QVERIFY(QDir().mkdir(other + "/" + AttachmentMarker::fileName()));
    QString told = failure([&] { ImportEngine::ImportFile(tf.write("src/f/b.jpg", "b"), 3); });
    QVERIFY2(told.contains("无法读取") && !told.contains("另一个目录"), qPrintable(told));

    // A catalogue that has no folder yet asks before it marks one; No keeps it unmarked.
    QVERIFY(QDir(other).removeRecursively() && QDir().mkpath(other));
    CurrentDb().engine()->execute("DELETE FROM tblCatalogue WHERE Name='AttachmentFolder'");
    d.answerMessage(Msg::IdNo);
    for (int i = 0; i < 2; ++i) {
        told = failure([&] { ImportEngine::ImportFile(tf.write("src/f/b.jpg", "b"), 3); });
        QVERIFY2(told.contains("没有标记") && told.contains("mkcatalogue"), qPrintable(told));
    }
    QCOMPARE(d.asked.size(), 1); // asked once for the run
    QVERIFY(d.asked[0].text.contains(QDir::toNativeSeparators(other)) && d.asked[0].buttons & Msg::DefaultSecond);
    QVERIFY(!QFileInfo::exists(other + "/" + AttachmentMarker::fileName()));
    const mode_t mask = ::umask(077);
    d.answerMessage(Msg::IdYes);
    tf.write("Atachment/new-file", "x"); // the folder changed: asked again
    QVERIFY(ImportEngine::ImportFile(tf.write("src/f/b.jpg", "b"), 3));
    ::umask(mask);
    QCOMPARE(QFileInfo(other + "/" + AttachmentMarker::fileName()).permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup |
                 QFile::ReadOther);
    QCOMPARE(storedNamesOf("1=1").size(), 2);
}

// mkcatalogue --copy: file to server and back, every row and value, counted.
void TestEngines::catalogueCopiedBetweenEngines()
{
    if (!TestFolder::onServer())
        QSKIP("needs a server");
    TestFolder tf;
    tf.createCatalogue();
    const QString file = tf.file("file/Data.mdb"), back = tf.file("back/Data.mdb");
    QVERIFY(QDir().mkpath(tf.file("file")) && QDir().mkpath(tf.file("back")));
    CatalogueSchema::create(file);
    {
        SqliteEngine source(file);
        source.open();
        source.execute(
            "INSERT INTO tblAttachment (Currentinfo, [Date], FileName, FolderName, SaveFileName, tblFileKind) VALUES "
            "('d;''1', '2010-01-02 03:04:05', 'a.jpg', '旅行', '1.jpg', 3), (NULL, NULL, 'b.txt', 'x', '2.txt', 2)");
        source.execute("INSERT INTO tblContentHash VALUES ('1.jpg', 'abc')");
    }
    QCOMPARE(CatalogueCopy::run(file, tf.catalogue()).records, 2);
    QVERIFY_THROWS_EXCEPTION(AppError, CatalogueCopy::run(file, tf.catalogue())); // holds records now
    const CatalogueCopy::Counts counts = CatalogueCopy::run(tf.catalogue(), back);
    QCOMPARE(QList<qint64>({counts.records, counts.hashes}), QList<qint64>({2, 1}));
    SqliteEngine copy(back);
    copy.open();
    RowTable rows;
    copy.execute("SELECT Currentinfo, [Date], FolderName, tblFileKind FROM tblAttachment ORDER BY FileName", {}, &rows);
    QCOMPARE(rows.count(), 2);
    const QVariant *first = rows.row(0);
    QCOMPARE(QStringList({first[0].toString(), first[1].toString(), first[2].toString(), first[3].toString()}).join('|'),
             QStringLiteral("d;'1|2010-01-02 03:04:05|旅行|3"));
    QVERIFY(rows.row(1)[0].isNull() && rows.row(1)[1].isNull());
    QCOMPARE(CatalogueSchema::identity(copy), CatalogueSchema::identity(*CurrentDb().engine()));
}

QTEST_MAIN(TestEngines)
#include "test_engines.moc"
