#include "stocktaking/appqrcode.h"

#include <cstring>
#include <zint.h>

namespace AppQrCode {

QImage make(const QString& text, int minSize, QString* error)
{
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol) {
        if (error) *error = QStringLiteral("zint: kein Speicher");
        return {};
    }
    symbol->symbology = BARCODE_QRCODE;
    symbol->input_mode = UNICODE_MODE;
    symbol->eci = 26;     // UTF-8
    symbol->option_1 = 1; // level L; zint would raise it where the size allows
    symbol->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray data = text.toUtf8();
    int rc =
        ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    if (rc < ZINT_ERROR) {
        // zint's raster scale 0.5 is one pixel per module; the quiet zone of
        // QR is four modules on each side.
        const int modules = symbol->width + 8;
        const int pixels = qMax(1, (minSize + modules - 1) / modules);
        symbol->scale = float(pixels) / 2.0f;
        rc = ZBarcode_Buffer(symbol, 0);
    }
    if (rc >= ZINT_ERROR || !symbol->bitmap) {
        if (error) *error = QString::fromUtf8(symbol->errtxt);
        ZBarcode_Delete(symbol);
        return {};
    }
    QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
    const int rowBytes = symbol->bitmap_width * 3;
    for (int y = 0; y < symbol->bitmap_height; ++y)
        memcpy(image.scanLine(y), symbol->bitmap + qsizetype(y) * rowBytes, size_t(rowBytes));
    ZBarcode_Delete(symbol);
    if (error) error->clear();
    return image;
}

} // namespace AppQrCode
