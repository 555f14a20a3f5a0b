#include "CatalogueTest.h"
#include "store/CatalogueLocation.h"
#include "store/CatalogueSchema.h"
#include "store/DbError.h"
#include "store/IniFile.h"
#include "store/ProcessExit.h"
#include "store/SqliteEngine.h"
#include "ui/QtDialogs.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTcpServer>

class TestLocate : public QObject {
    Q_OBJECT
private slots:
    void promptLoop();
    void besideProgramWins();
    void buildCatalogueGivesWay();
    void serverPasswordNeverStoredNorShown();
    void promptMasksPasswords();
    void silentServerNeitherFreezesNorWaitsTwice();
    void pathHelpers();
};

// Asked until a catalogue is named, blanks trimmed; a server is tried first and its fault
// told; a blank answer ends the program. A second request while the first is asking is
// refused. The answer serves the next start.
void TestLocate::promptLoop()
{
    SKIP_ON_SERVER();
    TestFolder tf;
    ScriptedDialogs d;
    QTemporaryDir share;
    const QString db = share.path() + "/目录/Data.mdb";
    QDir().mkpath(share.path() + "/目录");
    CatalogueSchema::create(db);
    WriteIni("DataBaseFilePath", "/no/such/Data.mdb");
    int refused = 0;
    d.duringPrompt = [&] {
        try {
            CurrentDb().OpenRecordset("Select * From tblAttachment");
        } catch (const DbError &) {
            ++refused;
        }
    };
    d.answerPrompt("  /typed/wrong.mdb ");
    d.answerPrompt("postgresql://localhost:1/none");
    d.answerPrompt("   ");
    QVERIFY_THROWS_EXCEPTION(ProcessExit, CurrentDb());
    QCOMPARE(d.exits, 1);
    QCOMPARE(ReadIni("DataBaseFilePath"), QStringLiteral("/no/such/Data.mdb"));

    clsCurrentDb::release();
    const int made = clsCurrentDb::creationCount();
    d.answerPrompt("  " + db + "  ");
    QCOMPARE(CurrentDb().OpenRecordset("Select * From tblAttachment").RecordCount(), 0);
    QCOMPARE(clsCurrentDb::creationCount(), made + 1);
    QCOMPARE(refused, 4);
    QCOMPARE(d.asked.size(), 5);
    QVERIFY2(d.asked[2].text.contains("localhost"), qPrintable(d.asked[2].text));
    QCOMPARE(d.asked[0].text + d.asked[0].title, QStringLiteral("程序同一目录下没有对应数据库,请输入数据位置!文件系统-"));
    QCOMPARE(d.asked[0].defaultAnswer, QDir::toNativeSeparators(DefaultNetworkDataBasePath()));
    QCOMPARE(d.asked[1].defaultAnswer, QDir::toNativeSeparators("/typed/wrong.mdb"));
    QCOMPARE(AttachmentPath(), share.path() + "/目录/Attachment/");
    QCOMPARE(ReadIni("DataBaseFilePath"), QDir::toNativeSeparators(db));
    ScriptedDialogs again;
    QCOMPARE(LocateDataBase(), db);
    QVERIFY(again.asked.isEmpty());

    // A configuration file that cannot be written: the answer serves this run, and that is said
    // once. A bare name is found in the working folder, the attachment folder beside it.
    WriteIni("DataBaseFilePath", "/no/such/Data.mdb");
    if (QProcess::execute("chattr", {"+i", tf.file("UserDefault.ini")}) != 0)
        QSKIP("chattr +i is not available here");
    const QString old = QDir::currentPath();
    QDir::setCurrent(share.path() + "/目录");
    again.answerPrompt("Data.mdb");
    const QStringList found = {LocateDataBase(), LocateDataBase(), AttachmentPath()};
    QDir::setCurrent(old);
    QProcess::execute("chattr", {"-i", tf.file("UserDefault.ini")});
    QCOMPARE(found, QStringList({"Data.mdb", "Data.mdb", "Attachment/"}));
    QCOMPARE(again.asked.size(), 2); // one prompt, one message
    QVERIFY(again.messages().first().contains("无法保存"));
}

// Beside the program, a catalogue wins and the configuration is neither read nor written. A
// file in the way of its attachment folder is an error the shared object keeps for its first statement.
void TestLocate::besideProgramWins()
{
    SKIP_ON_SERVER();
    TestFolder tf;
    ScriptedDialogs d;
    tf.createCatalogue();
    tf.write("Attachment", "x");
    QVERIFY_THROWS_EXCEPTION(AppError, LocateDataBase());
    try {
        CurrentDb().OpenRecordset("Select * From tblAttachment");
        QFAIL("no error");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(tf.file("Attachment")), qPrintable(e.message()));
    }
    QVERIFY(QFile::remove(tf.file("Attachment")));
    QCOMPARE(LocateDataBase(), tf.file("Data.mdb"));
    QCOMPARE(AttachmentPath(), tf.file("Attachment/"));
    QVERIFY(QFileInfo(AttachmentPath()).isDir());
    QVERIFY(!QFileInfo::exists(tf.file("UserDefault.ini")));
    QVERIFY(d.asked.isEmpty());
}

// The empty catalogue the build puts beside the program gives way to a catalogue
// configured elsewhere, until it holds a record; one made by hand never does.
void TestLocate::buildCatalogueGivesWay()
{
    TestFolder tf;
    ScriptedDialogs d;
    QString configured = tf.file("share/Data.mdb");
    if (TestFolder::onServer()) {
        tf.createCatalogue();
        configured = tf.catalogue();
    } else {
        QDir().mkpath(tf.file("share"));
        CatalogueSchema::create(configured);
        WriteIni("DataBaseFilePath", configured);
    }
    const QString beside = tf.file("Data.mdb");
    QCOMPARE(QProcess::execute(MC_MKCATALOGUE, {"--if-missing", beside}), 0); // as the build does
    QCOMPARE(LocateDataBase(), configured);
    WriteIni("DataBaseFilePath", tf.file("none/Data.mdb"));
    QCOMPARE(LocateDataBase(), beside);
    WriteIni("DataBaseFilePath", configured);
    {
        SqliteEngine used(beside);
        used.open();
        used.execute("INSERT INTO tblAttachment (FileName, SaveFileName, tblFileKind) VALUES ('a', '1.a', 2)");
    }
    QCOMPARE(LocateDataBase(), beside);
    QVERIFY(QFile::remove(beside));
    QCOMPARE(QProcess::execute(MC_MKCATALOGUE, {beside}), 0);
    QCOMPARE(LocateDataBase(), beside);
    QVERIFY(d.asked.isEmpty());
}

namespace {
// Every file under `folder` that holds `needle`.
QStringList filesHolding(const QString &folder, const QByteArray &needle)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (Corpus::read(path).contains(needle))
            found << path;
    }
    return found;
}
} // namespace

// A password typed in a server address at the prompt serves the run and is never written
// or shown, also when the address cannot be read because of it.
void TestLocate::serverPasswordNeverStoredNorShown()
{
    if (!TestFolder::onServer())
        QSKIP("needs a server");
    TestFolder tf;
    ScriptedDialogs d;
    tf.createCatalogue();
    WriteIni("DataBaseFilePath", "/no/such/Data.mdb");
    const QByteArray password = qgetenv("PGPASSWORD");
    QVERIFY(!password.isEmpty());
    qunsetenv("PGPASSWORD"); // only the typed address knows it now
    const QString server = QStringLiteral("%1@%2:%3/%4")
                               .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"),
                                    qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGDATABASE"));
    const QString query = tf.catalogue().mid(tf.catalogue().indexOf('?'));
    for (const char *bad : {"Zq7@Wx9", "Zq7/Wx9", "2024/Zq7Wx9", "Zq7#Wx9", "Zq7?Wx9"})
        d.answerPrompt("postgresql://" + server.section('@', 0, 0) + ":" + bad + "@" + server.section('@', 1));
    const QString typed =
        "postgresql://" + server.section('@', 0, 0) + ":" + password + "@" + server.section('@', 1) + query;
    d.answerPrompt(typed);
    QCOMPARE(CurrentDb().OpenRecordset("Select * From tblAttachment").RecordCount(), 0);
    clsCurrentDb::release(); // the same run opens it again with the password it was given
    QCOMPARE(CurrentDb().OpenRecordset("Select * From tblAttachment").RecordCount(), 0);
    qputenv("PGPASSWORD", password);
    QCOMPARE(ReadIni("DataBaseFilePath"), CatalogueLocation::withoutPassword(typed));
    QCOMPARE(d.asked.count(), 6 + 5 + 1); // six prompts, five faults, one word on ~/.pgpass
    for (const QByteArray &secret : {password, QByteArray("Zq7"), QByteArray("Wx9")})
        QVERIFY2(filesHolding(tf.path(), secret).isEmpty(), qPrintable(filesHolding(tf.path(), secret).join(' ')));
    for (const ScriptedDialogs::Asked &a : d.asked) {
        for (const QString &secret : {QString(password), QStringLiteral("Zq7"), QStringLiteral("Wx9")})
            QVERIFY2(!a.text.contains(secret), qPrintable(a.text));
        // A prompt offering what was typed before masks it.
        QVERIFY(!a.defaultAnswer.contains("Zq7") || CatalogueLocation::mayHoldPassword(a.defaultAnswer));
    }
    QVERIFY(d.messages().last().contains("~/.pgpass"));
}

// The real prompt masks what is typed while it may hold a password, and only then.
void TestLocate::promptMasksPasswords()
{
    QtDialogs real;
    auto type = [&](const QString &text, QStringList *shown) {
        QTimer::singleShot(0, [&text, shown] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *edit = dialog->findChild<QLineEdit *>();
            for (const QChar c : text) {
                c.unicode() < 128 ? QTest::keyClicks(edit, QString(c)) : edit->insert(QString(c));
                shown->append(edit->displayText());
            }
            dialog->accept();
        });
        return real.prompt("程序同一目录下没有对应数据库,请输入数据位置!", "文件系统-", QString());
    };
    QStringList shown;
    // A password starting with digits and holding "/" reads like "host:port/database".
    for (const QString &secret : {QStringLiteral("postgresql://catalogue:Zq7Wx9@server:5432/catalogue"),
                                  QStringLiteral("postgresql://catalogue:2024/Zq7Wx9@server:5432/catalogue")}) {
        shown.clear();
        QCOMPARE(type(secret, &shown), secret);
        QVERIFY2(!shown.join('\n').contains("Zq7"), qPrintable(shown.join('\n')));
        QVERIFY(!CatalogueLocation::displayName(secret).contains("Zq7"));
        QCOMPARE(CatalogueLocation::withoutPassword(secret), QStringLiteral("postgresql://catalogue@server:5432/catalogue"));
    }
    for (const QString &plain :
         {QStringLiteral("postgresql://catalogue@server:5432/catalogue"), QStringLiteral("/mnt/目录/Data.mdb")}) {
        shown.clear();
        QCOMPARE(type(plain, &shown), plain);
        QCOMPARE(shown.last(), plain);
    }
}

// A server that takes the connection and never answers: the window waits in a dialog that
// Cancel ends at once, the interface goes on meanwhile, and one statement waits once.
void TestLocate::silentServerNeitherFreezesNorWaitsTwice()
{
    TestFolder tf;
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    WriteIni("DataBaseFilePath",
             QStringLiteral("postgresql://u@127.0.0.1:%1/db?connect_timeout=2").arg(silent.serverPort()));
    QDir().mkpath(tf.file("Attachment"));
    WriteIni("AttachmentPath", tf.file("Attachment"));
    auto told = [] {
        try {
            CurrentDb().OpenRecordset("Select * From tblAttachment");
        } catch (const AppError &e) {
            return e.message();
        }
        return QString();
    };
    {
        ScriptedDialogs d;
        QVERIFY(told().contains("127.0.0.1"));
    }
    int attempts = 0;
    while (silent.waitForNewConnection(200))
        while (silent.nextPendingConnection())
            ++attempts;
    QCOMPARE(attempts, 1);

    clsCurrentDb::release();
    WriteIni("DataBaseFilePath",
             QStringLiteral("postgresql://u@127.0.0.1:%1/db?connect_timeout=20").arg(silent.serverPort()));
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    bool shown = false;
    QTimer::singleShot(700, [&] {
        auto *wait = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        shown = wait && wait->isVisible();
        if (wait)
            wait->cancel();
    });
    QElapsedTimer took;
    took.start();
    const QString cancelled = told();
    QVERIFY2(cancelled.contains("已取消"), qPrintable(cancelled));
    QVERIFY(shown);
    QVERIFY2(took.elapsed() < 10000 && ticks >= 10,
             qPrintable(QStringLiteral("%1 ms, %2 ticks").arg(took.elapsed()).arg(ticks)));
}

void TestLocate::pathHelpers()
{
    for (const auto &[path, parent] : {std::pair("/pics/a.jpg", "/pics"), {"D:/a.jpg", "D:"}, {"a.jpg", ""}, {"", ""}})
        QCOMPARE(GetParentPath(path), QString(parent));
    SetAppPathOverride("/");
    QCOMPARE(AppPath(), QStringLiteral("/"));
    SetAppPathOverride(QString());
    QCOMPARE(AppPath(), QCoreApplication::applicationDirPath() + '/');
}

QTEST_MAIN(TestLocate)
#include "test_locate.moc"
