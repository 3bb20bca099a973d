/*
 * Plays short sine tones through an external sound player without blocking the window, or only
 * records them while tests have recording on. beep posts each tone to the application's thread.
 * There enqueue collects it in pending and posts a single flush for the whole run. flush writes
 * the pending tones as one temporary WAV file and starts one player process on it. Tones that
 * arrive while that process runs wait in pending, and finished plays them once the process is
 * gone.
 */
#include "platform/Sound.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtEndian>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

// The test recording state. The mutex guards on and tones in every function that reads or changes
// them.
struct Recorder
{
    QMutex mutex;
    bool on = false;
    QList<Sound::Tone> tones;
};

Recorder& recorder()
{
    // A function-local static, so it is created on first use.
    static Recorder r;
    return r;
}

// Plays queued tones one batch at a time so that tones asked for in a row
// (the warning's three) follow each other instead of sounding together.
// Lives on the application's thread; the player runs as a child process, so
// the window never waits for the sound.
struct Player
{
    // Tones collected since the last flush. Each flush takes them all at once.
    QList<Sound::Tone> pending;
    // True while a flush is posted, so a run of enqueue calls posts only one flush.
    bool flushScheduled = false;
    // Non-null while a batch is sounding. flush then leaves new tones in pending for finished to
    // pick up.
    QProcess* process = nullptr;
    // The WAV the player reads. It is kept until finished resets it, which deletes the file.
    std::unique_ptr<QTemporaryFile> file;
    QString program; // empty: not looked up yet
    // Set once the search found no player. From then on every flush drops its tones.
    bool noPlayer = false;
};

Player& player()
{
    static Player p;
    return p;
}

// Tries the players in this order and returns the first one found on the search path, or an empty
// string when none is there.
QString findPlayer()
{
    for (const char* name : {"paplay", "pw-play", "aplay"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) return path;
    }
    return {};
}

void flush();

// Runs when the player exits or fails to start. The process is freed with deleteLater because the
// signal comes from the process itself.
void finished()
{
    Player& p = player();
    if (p.process) {
        p.process->deleteLater();
        p.process = nullptr;
    }
    p.file.reset();
    if (!p.pending.isEmpty()) flush();
}

void flush()
{
    Player& p = player();
    // The flag is cleared first, so an enqueue from here on posts a new flush.
    p.flushScheduled = false;
    if (p.process || p.pending.isEmpty()) return;
    // The three beeps of warning post three enqueues before the first flush they schedule runs, so
    // all three end up in one WAV and sound one after another.
    const QList<Sound::Tone> tones = std::exchange(p.pending, {});
    if (p.program.isEmpty() && !p.noPlayer) {
        p.program = findPlayer();
        p.noPlayer = p.program.isEmpty();
    }
    if (p.noPlayer) return;
    auto file = std::make_unique<QTemporaryFile>(Paths::tempDir() + QStringLiteral("/tamlo-tone-XXXXXX.wav"));
    // If the temporary file cannot be written, this batch is dropped and no process starts, so the
    // next enqueue tries again.
    if (!file->open() || file->write(Sound::toneWave(tones)) < 0 || !file->flush()) return;
    p.file = std::move(file);
    p.process = new QProcess(QCoreApplication::instance());
    QObject::connect(p.process, &QProcess::finished, QCoreApplication::instance(), [] { finished(); });
    // A failed start emits no finished signal, so this path is what frees the process and moves on
    // to pending tones.
    QObject::connect(p.process, &QProcess::errorOccurred, QCoreApplication::instance(),
                     [](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) finished();
                     });
    p.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args;
    if (p.program.endsWith(QLatin1String("aplay"))) args << QStringLiteral("-q");
    args << p.file->fileName();
    p.process->start(p.program, args);
}

void enqueue(const Sound::Tone& tone)
{
    Player& p = player();
    p.pending.append(tone);
    if (!p.flushScheduled) {
        p.flushScheduled = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { flush(); }, Qt::QueuedConnection);
    }
}

void appendLe16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void appendLe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

namespace Sound {

// Recording comes first and keeps every call, even with a zero or negative frequency or length.
// Playing is handed to the application's thread, so a beep never waits for the sound.
void beep(int frequency, int milliseconds)
{
    {
        Recorder& r = recorder();
        QMutexLocker lock(&r.mutex);
        if (r.on) {
            r.tones.append({frequency, milliseconds});
            return;
        }
    }
    // Tones that cannot be heard are never queued.
    if (frequency <= 0 || milliseconds <= 0) return;
    // Without an application there is no event loop to run the player in.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const Tone tone{frequency, milliseconds};
    QMetaObject::invokeMethod(
        app, [tone] { enqueue(tone); }, Qt::QueuedConnection);
}

void warning()
{
    beep(400, 150);
    beep(1000, 150);
    beep(2000, 150);
}

// The loan tones go up an octave, from 660 to 1320 Hz, and returnTones is the same pair reversed.
QList<Tone> loanTones()
{
    return {{660, 90}, {1320, 140}};
}

QList<Tone> returnTones()
{
    return {{1320, 90}, {660, 140}};
}

void loanBooked()
{
    for (const Tone& t : loanTones())
        beep(t.frequency, t.milliseconds);
}

void returnBooked()
{
    for (const Tone& t : returnTones())
        beep(t.frequency, t.milliseconds);
}

void setRecording(bool on)
{
    Recorder& r = recorder();
    QMutexLocker lock(&r.mutex);
    r.on = on;
}

bool isRecording()
{
    Recorder& r = recorder();
    QMutexLocker lock(&r.mutex);
    return r.on;
}

QList<Tone> recorded()
{
    Recorder& r = recorder();
    QMutexLocker lock(&r.mutex);
    return r.tones;
}

void clearRecorded()
{
    Recorder& r = recorder();
    QMutexLocker lock(&r.mutex);
    r.tones.clear();
}

QByteArray toneWave(const QList<Tone>& tones)
{
    QByteArray samples;
    // At 22050 Hz this is 110 samples.
    const int fade = sampleRate * 5 / 1000; // 5 ms ramps keep the tones from clicking
    for (const Tone& t : tones) {
        // For 150 ms this gives 22050 * 150 / 1000 = 3307 samples, truncated. The 64-bit product
        // keeps long tones from overflowing, and a negative length gives no samples.
        const int count = int(qint64(sampleRate) * qMax(0, t.milliseconds) / 1000);
        for (int i = 0; i < count; ++i) {
            double gain = 0.5;
            // The gain is half of full scale with linear ramps at both ends. A tone shorter than
            // the fade gets only the rising ramp.
            if (i < fade)
                gain *= double(i) / fade;
            else if (count - i < fade)
                gain *= double(count - i) / fade;
            // i starts again at 0 for each tone, so every tone begins at phase zero.
            const double v = gain * std::sin(2.0 * std::numbers::pi * t.frequency * i / sampleRate);
            // Values stay within about ±16384 and are stored as signed 16-bit little-endian
            // samples.
            appendLe16(samples, quint16(qint16(std::lround(v * 32767))));
        }
    }
    QByteArray wav;
    wav.reserve(44 + samples.size());
    wav.append("RIFF", 4);
    // The RIFF size counts what follows it: "WAVE" (4 bytes), the fmt chunk (24 bytes), the data
    // header (8 bytes) and the samples, hence 36 plus the data size.
    appendLe32(wav, quint32(36 + samples.size()));
    wav.append("WAVEfmt ", 8);
    appendLe32(wav, 16);             // format chunk size
    appendLe16(wav, 1);              // PCM
    appendLe16(wav, 1);              // mono
    appendLe32(wav, sampleRate);     // samples per second
    appendLe32(wav, sampleRate * 2); // bytes per second
    appendLe16(wav, 2);              // bytes per frame
    appendLe16(wav, 16);             // bits per sample
    wav.append("data", 4);
    appendLe32(wav, quint32(samples.size()));
    wav.append(samples);
    return wav;
}

} // namespace Sound
