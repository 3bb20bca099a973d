/*
 * Shows the cover picture of qryBooks' current medium and inserts or removes it through
 * MediaCovers. showCover reads the stored picture only when the pair of medium ID and IMAGEID
 * differs from the pair on show. It caches that pair together with whether the picture row exists
 * and whether it decodes. showAfresh clears the cached medium so the next showCover reads again.
 * insertImage picks a file and previews it, settles what happens to an existing picture, stores
 * the new one as JPEG and refreshes qryBooks.
 */
#include "catalogue/uiMediaCoverPanel.h"

#include "catalogue/mediacovers.h"
#include "catalogue/uiMediaWidgets.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace MediaWindow {

CoverPanel::CoverPanel(Tdmtamlo_sql& dm, QWidget* parent) : QWidget(parent), m_dm(dm), m_books(dm.qryBooks)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    imgCover = named(new QLabel(this), "imgCover");
    imgCover->setFixedSize(160, 215);
    imgCover->setAlignment(Qt::AlignCenter);
    imgCover->setFrameShape(QFrame::StyledPanel);
    imgCover->setText(QStringLiteral("kein Bild"));
    layout->addWidget(imgCover, 0, Qt::AlignHCenter);
    btnInsertImage = button(QStringLiteral("Bild einfügen"), "btnInsertImage", this);
    btnInsertImage->setToolTip(
        QStringLiteral("Einfügen eines Covers, das bereits auf Ihrer Fetsplatte vorhnaden ist."));
    btnDeleteImage = button(QStringLiteral("Bild entfernen"), "btnDeleteImage", this);
    auto* imageButtons = new QHBoxLayout;
    imageButtons->addWidget(btnInsertImage);
    imageButtons->addWidget(btnDeleteImage);
    layout->addLayout(imageButtons);
}

void CoverPanel::showPicture(const QImage& image)
{
    if (image.isNull()) {
        imgCover->setPixmap(QPixmap());
        imgCover->setText(QStringLiteral("kein Bild"));
        return;
    }
    // The picture is scaled to fit 4 pixels inside the fixed 160×215 label, keeping its aspect
    // ratio. For example, a 1000×1000 cover becomes 156×156.
    imgCover->setPixmap(QPixmap::fromImage(
        image.scaled(imgCover->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void CoverPanel::showCover()
{
    const bool write = m_dm.session.schreibrecht;
    const bool hasRow = m_books->hasCurrentRow();
    // With no current row, the ID is -1 and the IMAGEID is null. That matches the initial cached
    // state, so nothing is read before a medium exists.
    const int id = hasRow ? m_books->value(QStringLiteral("ID")).toInt() : -1;
    const QVariant imageId = hasRow ? m_books->value(QStringLiteral("IMAGEID")) : QVariant();
    // The null flags are compared separately from the values. For example, a change on medium 12
    // from IMAGEID NULL to 5 always counts as a change and triggers a new read.
    const bool same =
        id == m_shownImageBook && imageId.isNull() == m_shownImageId.isNull() && imageId == m_shownImageId;
    if (!same) {
        const std::optional<QImage> stored = MediaCovers::storedCover(*m_dm.ZConnection1, imageId);
        // A missing optional means no picture row is stored. A present value that is a null image
        // means the row exists but could not be decoded.
        m_imageValid = stored.has_value();
        const QImage image = stored.value_or(QImage());
        m_imageReadable = !image.isNull();
        showPicture(image);
        m_shownImageBook = id;
        m_shownImageId = imageId;
    }
    // a picture that cannot be decoded is shown as none and cannot be removed here
    btnDeleteImage->setEnabled(hasRow && write && m_imageValid && m_imageReadable);
    // Inserting is offered only while the medium has no stored picture row.
    btnInsertImage->setEnabled(hasRow && write && !m_imageValid);
}

void CoverPanel::showAfresh()
{
    m_shownImageBook = -1;
    showCover();
}

QImage CoverPanel::pickImageFile()
{
    const QString patterns =
        QStringLiteral("*.png;*.gif;*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.ico;*.emf;*.wmf");
    const QString filter = QStringLiteral("Alle (") + patterns + QStringLiteral(")|") + patterns +
                           QStringLiteral("|JPEG-Bilder|*.jpg;*.jpeg|PNG-Bilder|*.png|GIF-Bilder|*.gif|"
                                          "Bitmaps|*.bmp|TIFF-Bilder|*.tif;*.tiff|Symbole|*.ico|"
                                          "Metadateien|*.emf;*.wmf");
    const QString file = Dialogs::instance().openFileName(QStringLiteral("Bild einfügen"), QString(), filter);
    // An empty file name means the dialog was cancelled; the null image returned tells insertImage
    // to stop.
    if (file.isEmpty()) return {};
    const QImage fresh(file);
    if (fresh.isNull())
        Dialogs::instance().warning(
            QStringLiteral("Die Datei \"%1\" ist kein Bild, das Tamlo lesen kann.\n\rBitte "
                           "wählen Sie eine Bilddatei (JPEG, PNG, GIF, BMP oder TIFF).")
                .arg(file));
    return fresh;
}

void CoverPanel::insertImage(const AskImageAction& askImageAction)
{
    const QString isbn = m_books->text(QStringLiteral("ISBN"));
    const QString barcode = m_books->text(QStringLiteral("BARCODE"));
    // At least one of ISBN and barcode must be filled, because both are passed on to insertCover
    // with the picture.
    if (isbn.isEmpty() && barcode.isEmpty()) {
        Dialogs::instance().showMessage(
            QStringLiteral("Barcode oder ISBN müssen gefüllt sein, um ein Bild einfügen zu können"));
        return;
    }
    const QImage fresh = pickImageFile();
    if (fresh.isNull()) return;
    // The chosen file is shown at once as a preview. On cancel or encoding failure, showAfresh
    // rereads and shows the stored picture again.
    showPicture(fresh);

    Connection& conn = *m_dm.ZConnection1;
    const int id = m_books->value(QStringLiteral("ID")).toInt();
    const int imageId = m_books->value(QStringLiteral("IMAGEID")).toInt();
    const MediaCovers::Situation situation = MediaCovers::situation(conn, id, imageId);
    // The action MediaCovers picks without asking stays in force unless the situation asks and a
    // callback was given. In that case the librarian's answer to the present and new pictures
    // replaces it.
    MediaCovers::Action action = situation.withoutChoice();
    if (situation.asks() && askImageAction) {
        const QImage present = MediaCovers::storedCover(conn, imageId).value_or(QImage());
        action = MediaCovers::actionFromAnswer(askImageAction(present, fresh));
    }
    if (action == MediaCovers::Action::Cancel) {
        showAfresh();
        return;
    }
    // An empty result from encodeJpeg is treated as a failure, and nothing is written.
    const QByteArray jpeg = MediaCovers::encodeJpeg(fresh);
    if (jpeg.isEmpty()) {
        Dialogs::instance().warning(QStringLiteral("Das Bild konnte nicht umgewandelt werden."));
        showAfresh();
        return;
    }
    MediaCovers::insertCover(conn, id, isbn, barcode, jpeg, action, situation.own);
    // qryBooks is refreshed so it carries the IMAGEID that was written. showAfresh then forces a
    // reread, even if the cached pair would otherwise look unchanged.
    m_books->refresh();
    showAfresh();
}

void CoverPanel::removeImage()
{
    // The medium's ISBN, barcode and short ISBN are passed to deleteCover together with its ID.
    MediaCovers::deleteCover(*m_dm.ZConnection1, m_books->value(QStringLiteral("ID")).toInt(),
                             {m_books->text(QStringLiteral("ISBN")), m_books->text(QStringLiteral("BARCODE")),
                              m_books->text(QStringLiteral("ISBN_SHORT"))});
    showAfresh();
}

} // namespace MediaWindow
