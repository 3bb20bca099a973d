#include "platform/Clock.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QtTest>
#include <optional>

namespace {

quint32 le32(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 le16(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Sign changes of the samples in [from, to): twice the frequency per second.
int zeroCrossings(const QByteArray& wav, int from, int to)
{
    int crossings = 0;
    qint16 previous = 0;
    for (int i = from; i < to; ++i) {
        const qint16 s = qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i);
        if (s == 0) continue;
        if (previous != 0 && (previous < 0) != (s < 0)) ++crossings;
        previous = s;
    }
    return crossings;
}

} // namespace

class TestShellSound : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_env.emplace(); }
    void cleanup() { m_env.reset(); }
    void clockFixedAndReset();
    void shellRecordsWithoutStarting();
    void shellStartsWithArgumentsAsGiven();
    void soundRecordsTheWarning();
    void toneWaveHoldsTheTones();
    void warningPlaysAsOneSequence();

private:
    std::optional<TestEnvironment> m_env;
};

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
    QVERIFY(Shell::isRecording());
    const QString marker = m_env->tempDir() + QStringLiteral("/touched");
    QVERIFY(Shell::open(QStringLiteral("/tmp/Protokoll.txt")));
    QVERIFY(Shell::start(QStringLiteral("touch"), {marker}));
    QVERIFY(Shell::open(QStringLiteral("mailto:leser@example.org?subject=Mahnung")));
    QCOMPARE(Shell::recorded(),
             (QStringList{QStringLiteral("open /tmp/Protokoll.txt"), QStringLiteral("start touch ") + marker,
                          QStringLiteral("open mailto:leser@example.org?subject=Mahnung")}));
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
    Shell::setRecording(false);
    const bool started = Shell::start(QStringLiteral("touch"), {marker});
    Shell::setRecording(true);
    QVERIFY(started);
    QTRY_VERIFY(QFile::exists(marker));
    QVERIFY(Shell::recorded().isEmpty());
}

void TestShellSound::soundRecordsTheWarning()
{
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
    const int perTone = Sound::sampleRate * 150 / 1000;
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    QCOMPARE(le32(wav, 4), quint32(wav.size() - 8));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(le16(wav, 20), quint16(1)); // PCM
    QCOMPARE(le16(wav, 22), quint16(1)); // mono
    QCOMPARE(le32(wav, 24), quint32(Sound::sampleRate));
    QCOMPARE(le16(wav, 34), quint16(16));
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    QCOMPARE(le32(wav, 40), quint32(3 * perTone * 2));
    QCOMPARE(wav.size(), 44 + 3 * perTone * 2);
    // 150 ms of f Hz cross zero about 2 * f * 0.15 times.
    const int expected[] = {120, 300, 600};
    for (int t = 0; t < 3; ++t) {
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
    QTRY_COMPARE(QDir(played).entryList(QDir::Files).size(), 1);
    QTest::qWait(300); // nothing else follows
    qputenv("PATH", oldPath);

    const QStringList files = QDir(played).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile wav(played + QLatin1Char('/') + files.first());
    QVERIFY(wav.open(QIODevice::ReadOnly));
    QCOMPARE(wav.readAll(), Sound::toneWave({{400, 150}, {1000, 150}, {2000, 150}}));
    QVERIFY(Sound::recorded().isEmpty());
    // The temporary file is gone once the player has finished.
    QTRY_VERIFY(QDir(m_env->tempDir()).entryList({QStringLiteral("tamlo-tone-*")}, QDir::Files).isEmpty());
}

QTEST_MAIN(TestShellSound)
#include "tst_shellsound.moc"
