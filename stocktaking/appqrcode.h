#pragma once

#include <QImage>
#include <QString>

// The QR code that tells the scanner app where to connect, made here rather
// than fetched from a chart web service.
namespace AppQrCode {
// text as UTF-8 (ECI 26), error correction level L, with its quiet zone; whole
// pixels per module, at least minSize pixels wide. A null image and zint's
// message in error when it refuses the text.
QImage make(const QString& text, int minSize, QString* error = nullptr);
} // namespace AppQrCode
