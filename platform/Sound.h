#pragma once

#include <QByteArray>
#include <QList>

// Warning tones of the lending and stocktaking windows. Silent and recorded in
// tests (setRecording), else played through the sound device when one exists.
namespace Sound {
struct Tone
{
    int frequency;
    int milliseconds;
    friend bool operator==(const Tone&, const Tone&) = default;
};
void beep(int frequency, int milliseconds);
// The three tones 400, 1000 and 2000 Hz of 150 ms each.
void warning();
// The desk's answers to a scan that was booked, told apart by ear and unlike
// the warning: a loan rises, a return falls.
QList<Tone> loanTones();
QList<Tone> returnTones();
void loanBooked();
void returnBooked();
void setRecording(bool on);
bool isRecording();
QList<Tone> recorded();
void clearRecorded();
// The tones one after the other as a WAV file (16-bit mono PCM), as it is
// handed to the sound player.
QByteArray toneWave(const QList<Tone>& tones);
constexpr int sampleRate = 22050;
} // namespace Sound
