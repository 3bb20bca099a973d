#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace report {

class Document;
class Report;
class Template;

// The designer ("Berichtsdesigner"): the template source in an editor beside
// a live preview. A source that does not parse shows its error and line; the
// last good preview stays.
class TfrmReportDesigner : public QDialog
{
    Q_OBJECT
public:
    // makeReport binds a parsed template to the same data and variables as
    // for printing.
    using ReportFactory = std::function<std::unique_ptr<Report>(std::shared_ptr<const Template>)>;

    TfrmReportDesigner(const QByteArray& source, const QString& fileName, ReportFactory makeReport,
                       QWidget* parent = nullptr);
    ~TfrmReportDesigner() override;

    QString source() const;
    const QString& fileName() const { return m_fileName; }
    // Parses and lays out page 1 at once (typing waits 500 ms for a pause).
    void reparse();
    // Line of the last parse error; 0 when the source is fine.
    int errorLine() const { return m_errorLine; }
    QString statusText() const;
    const std::shared_ptr<Document>& previewDocument() const { return m_document; }
    int previewPage() const { return m_page; }
    // Asks for a file (through Dialogs) and writes the source; true when written.
    bool saveAs();

Q_SIGNALS:
    void saved(const QString& path);

private:
    void showPreviewPage(int index);

    QString m_fileName;
    ReportFactory m_makeReport;
    std::shared_ptr<Document> m_document;
    int m_page = 0;
    int m_errorLine = 0;
    QPlainTextEdit* m_editor;
    QLabel* m_status;
    QLabel* m_pageLabel;
    QWidget* m_preview;
    QTimer* m_timer;
};

} // namespace report
