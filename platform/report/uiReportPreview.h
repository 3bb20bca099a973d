#pragma once

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace report {

class Document;
class PageView;

// The preview ("Vorschau"): page by page, zoom, print, save as PDF. Page 1
// shows as soon as it is laid out; the rest is laid out in the background
// and the page count grows meanwhile.
class TfrmReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReportPreview(std::shared_ptr<Document> document, QWidget* parent = nullptr);
    ~TfrmReportPreview() override;

    int currentPage() const { return m_page; } // from 0
    void showPage(int index);
    // Zoom in percent of the real size; 0 whole page, -1 page width.
    void setZoom(int percent);
    double scale() const; // pixels per mm in use
    Document& document() const { return *m_document; }

    // Writes a PDF after asking for the file (through Dialogs); true when written.
    bool savePdf();

Q_SIGNALS:
    // After a print that was not cancelled.
    void printed();

private:
    void print();
    void updateControls();
    void showError(const QString& message);
    void resizeEvent(QResizeEvent* event) override;

    std::shared_ptr<Document> m_document;
    int m_page = 0;
    int m_zoom = 0;
    QToolButton *m_first, *m_prior, *m_next, *m_last;
    QLabel* m_pageLabel;
    QLabel* m_status;
    QComboBox* m_zoomBox;
    QScrollArea* m_scroll;
    PageView* m_view;
};

} // namespace report
