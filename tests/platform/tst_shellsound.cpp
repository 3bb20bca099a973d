/*
 * Checks the platform layer's clock, shell and sound services, each test with a fresh
 * TestEnvironment built in init and dropped in cleanup. Shell and Sound normally only record their
 * calls as text lines or tones. A test that needs a real process switches recording off around
 * that one call and back on before any check, so a failing check cannot leave recording off. Real
 * runs put a small shell script, named like the desktop opener or the sound player, first on PATH
 * and let it write what it received into the temporary directory for comparison. The wave tests
 * read the 44-byte RIFF header of the generated PCM data and count sign changes to check each
 * tone's pitch.
 */
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QtTest>
#include <optional>

namespace {

// Reads a little-endian 32-bit value at byte offset at; nothing checks bounds, so at + 4 must lie
// within b.
quint32 le32(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Reads a little-endian 16-bit value at byte offset at; at + 2 must lie within b.
quint16 le16(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Sign changes of the samples in [from, to): twice the frequency per second.
int zeroCrossings(const QByteArray& wav, int from, int to)
{
    int crossings = 0;
    // previous starts at 0, so the first non-zero sample only sets the sign and is not counted.
    qint16 previous = 0;
    for (int i = from; i < to; ++i) {
        // Sample i lies after the 44-byte header, two bytes per 16-bit mono sample.
        const qint16 s = qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i);
        // Zero samples are skipped, so a run of plus, zero, minus counts as one crossing, not two.
        if (s == 0) continue;
        if (previous != 0 && (previous < 0) != (s < 0)) ++crossings;
        previous = s;
    }
    return crossings;
}

} // namespace

// Each slot runs between init and cleanup, so every test gets a new TestEnvironment whose
// temporary directory and dialog log it uses.
class TestShellSound : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_env.emplace(); }
    void cleanup() { m_env.reset(); }
    void clockFixedAndReset();
    void shellRecordsWithoutStarting();
    void shellStartsWithArgumentsAsGiven();
    void shellTellsWhenRecordedOpenFails();
    void shellOpenTellsWhatWentWrong_data();
    void shellOpenTellsWhatWentWrong();
    void soundRecordsTheWarning();
    void toneWaveHoldsTheTones();
    void warningPlaysAsOneSequence();

private:
    // Optional, so that init can build and cleanup destroy the environment once per test rather
    // than once for the object's lifetime.
    std::optional<TestEnvironment> m_env;
};

// Fixing the clock makes now and today return the given moment; after reset, now must lie within
// five seconds of the system time, which leaves slack for a slow run.
void TestShellSound::clockFixedAndReset()
{
    const QDateTime at(QDate(2023, 8, 1), QTime(0, 0, 1));
    Clock::setFixed(at);
    QVERIFY(Clock::isFixed());
    QCOMPARE(Clock::now(), at);
    QCOMPARE(Clock::today(), QDate(2023, 8, 1));
    Clock::reset();
    QVERIFY(!Clock::isFixed());
    QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
}

void TestShellSound::shellRecordsWithoutStarting()
{
    // Recording is expected to be on when a test starts; then open and start return true and
    // append "open target" or "start program args" lines, with the arguments joined by a blank.
    QVERIFY(Shell::isRecording());
    const QString marker = m_env->tempDir() + QStringLiteral("/touched");
    QVERIFY(Shell::open(QStringLiteral("/tmp/Protokoll.txt")));
    QVERIFY(Shell::start(QStringLiteral("touch"), {marker}));
    QVERIFY(Shell::open(QStringLiteral("mailto:leser@example.org?subject=Mahnung")));
    QCOMPARE(Shell::recorded(),
             (QStringList{QStringLiteral("open /tmp/Protokoll.txt"), QStringLiteral("start touch ") + marker,
                          QStringLiteral("open mailto:leser@example.org?subject=Mahnung")}));
    // Gives a really started touch time to create the marker; the marker's absence shows that
    // nothing ran.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(marker));
    Shell::clearRecorded();
    QVERIFY(Shell::recorded().isEmpty());
}

void TestShellSound::shellStartsWithArgumentsAsGiven()
{
    // A file name with blanks, an apostrophe and a semicolon reaches the
    // program as one argument: no shell in between.
    const QString marker = m_env->tempDir() + QStringLiteral("/Liste von O'Neil; rm x.txt");
    // Recording is off for this call only and is restored before the checks, so a failed check
    // cannot leave later tests running real programs.
    Shell::setRecording(false);
    const bool started = Shell::start(QStringLiteral("touch"), {marker});
    Shell::setRecording(true);
    QVERIFY(started);
    // Polled, because start returns before touch has run.
    QTRY_VERIFY(QFile::exists(marker));
    // Nothing is logged while recording is off.
    QVERIFY(Shell::recorded().isEmpty());
}

void TestShellSound::shellTellsWhenRecordedOpenFails()
{
    // With the failure flag set, a recorded open still logs the call but returns false and shows
    // the no-program warning.
    Shell::setRecordedOpenFails(true);
    QVERIFY(!Shell::open(QStringLiteral("/opt/tamlo/handbuch_tamlo_sql.pdf")));
    QCOMPARE(Shell::recorded(), QStringList{QStringLiteral("open /opt/tamlo/handbuch_tamlo_sql.pdf")});
    QCOMPARE(m_env->dialogs().messages(),
             QStringList{QStringLiteral("Die Datei „/opt/tamlo/handbuch_tamlo_sql.pdf“ konnte nicht geöffnet "
                                        "werden. Es ist kein Programm zum Öffnen dieser Art von Dateien "
                                        "eingerichtet.")});
    QCOMPARE(m_env->dialogs().log().last().icon, Dialogs::Icon::Warning);
    // clearRecorded also drops the failure flag, since the open that follows succeeds again.
    Shell::clearRecorded();
    QVERIFY(Shell::open(QStringLiteral("/opt/tamlo/handbuch_tamlo_sql.pdf")));
}

// The desktop's opener (a stand-in xdg-open on PATH) reports a missing
// program only through its exit code, after it was started.
void TestShellSound::shellOpenTellsWhatWentWrong_data()
{
    QTest::addColumn<QString>("target"); // "file", "missing file" or a link
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("message"); // %1 = the file or link
    QTest::newRow("opened") << "file" << 0 << true << QString();
    // The script returns the row's exit code: 3 gives the no-program wording and 4 the wording for
    // a program that reported an error.
    QTest::newRow("no PDF viewer")
        << "file" << 3 << true
        << QStringLiteral(
               "Die Datei „%1“ konnte nicht geöffnet werden. Es ist kein Programm zum Öffnen dieser Art "
               "von Dateien eingerichtet.");
    QTest::newRow("viewer failed")
        << "file" << 4 << true
        << QStringLiteral(
               "Die Datei „%1“ konnte nicht geöffnet werden. Das Programm, das dafür eingerichtet ist, "
               "hat einen Fehler gemeldet.");
    // A missing file is refused before any process starts, so open returns false and the exit code
    // is not used.
    QTest::newRow("missing file")
        << "missing file" << 0 << false
        << QStringLiteral("Die Datei „%1“ konnte nicht geöffnet werden. Die Datei wurde nicht gefunden.");
    // A link gets the wording for links instead of files.
    QTest::newRow("no browser")
        << "https://www.example.org/tamlo?hilfe=1" << 3 << true
        << QStringLiteral(
               "Der Link „%1“ konnte nicht geöffnet werden. Es ist kein Programm zum Öffnen dieser Art "
               "von Links eingerichtet.");
}

void TestShellSound::shellOpenTellsWhatWentWrong()
{
    QFETCH(QString, target);
    QFETCH(int, exitCode);
    QFETCH(bool, started);
    QFETCH(QString, message);
    const QString bin = m_env->tempDir() + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(bin));
    const QString argument = m_env->tempDir() + QStringLiteral("/argument");
    QFile script(bin + QStringLiteral("/xdg-open"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes its first argument, quoted so blanks survive, into the file argument and
    // exits with the row's code; Shell learns of a failure only from that exit code.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                     .arg(argument)
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    // Owner execute permission lets the script be run by name.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString path = target;
    // Both file rows share one path that contains a blank; only the "file" row creates it, with a
    // minimal PDF header, so "missing file" gets a path that does not exist.
    if (target == "file" || target == "missing file") {
        path = m_env->tempDir() + QStringLiteral("/Handbuch Tamlo.pdf");
        if (target == "file") {
            QFile pdf(path);
            QVERIFY(pdf.open(QIODevice::WriteOnly));
            pdf.write("%PDF-1.4\n");
        }
    }

    const QByteArray oldPath = qgetenv("PATH");
    // bin is put first on PATH so this script is found before any system opener; the old PATH is
    // restored as soon as open returns.
    qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
    Shell::setRecording(false);
    const bool result = Shell::open(path);
    Shell::setRecording(true);
    qputenv("PATH", oldPath);

    QCOMPARE(result, started);
    if (started) {
        // The file or link reaches the opener as one argument.
        auto handedOver = [&] {
            QFile handed(argument);
            return handed.open(QIODevice::ReadOnly) ? QString::fromUtf8(handed.readAll()) : QString();
        };
        QTRY_COMPARE(handedOver(), path);
    }
    if (message.isEmpty()) {
        QTest::qWait(300); // a failure would be told once the opener ended
        QVERIFY2(m_env->dialogs().messages().isEmpty(), qPrintable(m_env->dialogs().messages().join('|')));
    } else {
        QTRY_COMPARE(m_env->dialogs().messages(), QStringList{message.arg(path)});
    }
    // A real run logs nothing, and a refused missing file never started the script, so no argument
    // file exists.
    QVERIFY(!started || Shell::recorded().isEmpty());
    if (!started) QVERIFY(!QFile::exists(argument));
}

void TestShellSound::soundRecordsTheWarning()
{
    // warning is recorded as three tones of 400, 1000 and 2000 Hz at 150 ms each, followed by the
    // separate beep, in call order.
    Sound::warning();
    Sound::beep(880, 50);
    const QList<Sound::Tone> expected{{400, 150}, {1000, 150}, {2000, 150}, {880, 50}};
    QCOMPARE(Sound::recorded(), expected);
    Sound::clearRecorded();
    QVERIFY(Sound::recorded().isEmpty());
}

void TestShellSound::toneWaveHoldsTheTones()
{
    const QByteArray wav = Sound::toneWave({{400, 150}, {1000, 150}, {2000, 150}});
    // Sample count of one 150 ms tone: sampleRate times 0.15.
    const int perTone = Sound::sampleRate * 150 / 1000;
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    // The RIFF size counts everything after its own 8-byte chunk header.
    QCOMPARE(le32(wav, 4), quint32(wav.size() - 8));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(le16(wav, 20), quint16(1)); // PCM
    QCOMPARE(le16(wav, 22), quint16(1)); // mono
    QCOMPARE(le32(wav, 24), quint32(Sound::sampleRate));
    QCOMPARE(le16(wav, 34), quint16(16));
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    // Data size is three tones of perTone 16-bit samples at 2 bytes each; the file is this plus
    // the 44-byte header, so no other chunk is written.
    QCOMPARE(le32(wav, 40), quint32(3 * perTone * 2));
    QCOMPARE(wav.size(), 44 + 3 * perTone * 2);
    // 150 ms of f Hz cross zero about 2 * f * 0.15 times.
    const int expected[] = {120, 300, 600};
    for (int t = 0; t < 3; ++t) {
        // Each slice of perTone samples is checked on its own, so a tone written in the wrong slot
        // or at a wrong pitch fails here.
        const int crossings = zeroCrossings(wav, t * perTone, (t + 1) * perTone);
        QVERIFY2(qAbs(crossings - expected[t]) <= 3, qPrintable(QString::number(crossings)));
    }
}

void TestShellSound::warningPlaysAsOneSequence()
{
    // A stand-in player on PATH keeps a copy of what it was asked to play.
    const QString bin = m_env->tempDir() + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(bin));
    const QString played = m_env->tempDir() + QStringLiteral("/played");
    QFile script(bin + QStringLiteral("/paplay"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script takes its last argument as the file to play and copies it to PLAYED/n.wav, n
    // being the number of files already there, so each play leaves its own numbered copy.
    script.write("#!/bin/sh\nfor a; do last=\"$a\"; done\nn=$(ls \"$PLAYED\" | wc -l)\n"
                 "cp \"$last\" \"$PLAYED/$n.wav\"\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(played));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
    qputenv("PLAYED", QFile::encodeName(played));

    Sound::setRecording(false);
    Sound::warning();
    Sound::setRecording(true);
    // Exactly one copy: the three tones of warning reach the player as one wave, not as three
    // plays.
    QTRY_COMPARE(QDir(played).entryList(QDir::Files).size(), 1);
    QTest::qWait(300); // nothing else follows
    qputenv("PATH", oldPath);

    const QStringList files = QDir(played).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile wav(played + QLatin1Char('/') + files.first());
    QVERIFY(wav.open(QIODevice::ReadOnly));
    // The copy must equal toneWave of the same tones byte for byte.
    QCOMPARE(wav.readAll(), Sound::toneWave({{400, 150}, {1000, 150}, {2000, 150}}));
    // Playing for real records nothing.
    QVERIFY(Sound::recorded().isEmpty());
    // The temporary file is gone once the player has finished.
    QTRY_VERIFY(QDir(m_env->tempDir()).entryList({QStringLiteral("tamlo-tone-*")}, QDir::Files).isEmpty());
}

QTEST_MAIN(TestShellSound)
#include "tst_shellsound.moc"
