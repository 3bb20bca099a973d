#pragma once

#include <QImage>
#include <QVariant>
#include <QWidget>
#include <functional>

class Dataset;
class QLabel;
class QPushButton;
class Tdmtamlo_sql;

namespace MediaWindow {

// The cover picture of the details page with "Bild einfügen" and "Bild
// entfernen". Shows the picture of the data module's current medium; the
// window saves the medium before a picture is inserted or removed.
class CoverPanel : public QWidget
{
    Q_OBJECT
public:
    // The "Bild einfügen" choice when the medium shows a picture already:
    // "REPLACE", "ADD" or "CANCEL" (see MediaCovers::actionFromAnswer).
    using AskImageAction = std::function<QString(const QImage& present, const QImage& fresh)>;

    explicit CoverPanel(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // The picture of the current medium, read again only when the medium or
    // its IMAGEID changed; the buttons follow the write right.
    void showCover();
    void showPicture(const QImage& image);
    // A picture file for the saved current medium; without askImageAction a
    // shared picture stays for the others.
    void insertImage(const AskImageAction& askImageAction);
    // The medium no longer shows its picture: the rows nobody needs go.
    void removeImage();

    QLabel* imgCover = nullptr;
    QPushButton* btnInsertImage = nullptr;
    QPushButton* btnDeleteImage = nullptr;

private:
    // The picture file the librarian chose; a null image when none was
    // chosen or it cannot be read (the librarian was told).
    QImage pickImageFile();
    void showAfresh();

    Tdmtamlo_sql& m_dm;
    Dataset* m_books;
    QVariant m_shownImageId;      // the picture on show belongs to this IMAGEID ...
    int m_shownImageBook = -1;    // ... of this medium
    bool m_imageValid = false;    // its row exists
    bool m_imageReadable = false; // and it could be decoded
};

} // namespace MediaWindow
