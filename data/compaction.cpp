#include "data/compaction.h"

#include "data/dmTamlo.h"
#include "data/maintenance.h"
#include "platform/Clock.h"
#include "platform/Connection.h"
#include "platform/Paths.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cmath>

namespace Compaction {

namespace {

QImage load(const QByteArray& picture)
{
    QImage img;
    if (img.loadFromData(picture, "JPEG")) return img;
    if (img.loadFromData(picture, "BMP")) return img;
    // Covers were stored in other formats too; whatever Qt reads counts.
    img.loadFromData(picture);
    return img;
}

} // namespace

Shrink shrinkPicture(const QByteArray& picture, QByteArray* out)
{
    if (picture.size() <= kMinBytes) return Shrink::Unchanged;
    const QImage source = load(picture);
    if (source.isNull() || source.width() <= kTargetWidth) return Shrink::Unchanged;
    const double factor = double(source.width()) / kTargetWidth;
    const int w = int(std::lround(source.width() / factor));
    const int h = qMax(1, int(std::lround(source.height() / factor)));
    // Drawn onto a 24-bit picture first (a transparent one gets white), then
    // reduced by averaging the source pixels of each target pixel.
    QImage flat(source.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, source);
    }
    const QImage small = flat.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.isNull()) return Shrink::Failed;
    QBuffer buf(out);
    out->clear();
    buf.open(QIODevice::WriteOnly);
    if (!small.save(&buf, "JPEG")) return Shrink::Failed;
    return Shrink::Shrunk;
}

QStringList shrinkPictures(Connection& conn, const std::function<void(int, int)>& progress)
{
    QStringList log;
    const int count = conn.scalar(QStringLiteral("select count(*) from images")).toInt();
    // The ids first: the pictures are read one at a time, so that a large
    // collection is never held in memory as a whole.
    const ResultSet ids = conn.selectReadOnly(QStringLiteral("select id from images order by id"));
    int row = 0;
    for (const Row& idRow : ids.rows) {
        ++row;
        if (progress) progress(row, count);
        try {
            const ResultSet r =
                conn.selectReadOnly(QStringLiteral("select id, isbn, image from images where id = :ID"),
                                    {{QStringLiteral("ID"), idRow.value(0)}});
            if (r.isEmpty()) continue;
            const QString isbn = r.value(0, 1).toString();
            QByteArray small;
            const Shrink result = shrinkPicture(r.value(0, 2).toByteArray(), &small);
            if (result == Shrink::Failed) log << QStringLiteral("Fehler bei ISBN ") + isbn;
            if (result != Shrink::Shrunk) continue;
            conn.callProcedure(QStringLiteral("P_INSERT_IMAGE"),
                               {{QStringLiteral("P_ISBN"), isbn}, {QStringLiteral("P_IMAGE"), small}});
        } catch (const DbError& e) {
            // An error on one picture skips that picture.
            log << QStringLiteral("Fehler bei ISBN ") + idRow.value(0).toString() + QStringLiteral(": ") +
                       e.message();
        }
    }
    return log;
}

void compactDatabase(Tdmtamlo_sql& dm)
{
    const auto status = [&dm](int row, int count) {
        if (dm.showStatus)
            dm.showStatus(QString::number(row) + QStringLiteral(" / ") + QString::number(count));
    };
    QStringList log;
    try {
        log = shrinkPictures(*dm.ZConnection1, status);
    } catch (const DbError& e) {
        log << e.message();
    }
    if (dm.hideStatus) dm.hideStatus();
    Maintenance::saveProtocol(log, QStringLiteral("Images.log"));
    QString backupDir;
    try {
        backupDir =
            dm.ZConnection1->scalar(QStringLiteral("select BACKUPDIR from settings")).toString().trimmed();
    } catch (const DbError&) {
    }
    // Written anew by backup and restore, without the space of deleted data.
    if (dm.Backup(Paths::tempDir(), backupDir, false, false, true))
        dm.Restore(Paths::tempDir(), Maintenance::manualBackupName(Clock::today()), false, true);
}

} // namespace Compaction
