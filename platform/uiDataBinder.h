#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class Dataset;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Data-bound controls: edits, memos, check boxes, drop-downs and date or
// number fields show the current row of a Dataset and write the librarian's
// changes into it, putting the row into edit mode on the first change.
// Controls follow the dataset by themselves (open, scroll, refresh, insert,
// values set by code while editing).
//
// Texts are written as they are typed. Dates, numbers and amounts are checked
// when the field is left (or by commitPending before a save): a value that is
// not one gets a German message, stays in the field and is not written, so
// nothing half-valid reaches the database.
class DataBinder : public QObject
{
    Q_OBJECT
public:
    explicit DataBinder(Dataset* dataset, QObject* parent = nullptr);
    ~DataBinder() override;

    Dataset* dataset() const { return m_dataset; }

    // Text column; an empty text is written as null.
    void bindText(QLineEdit* edit, const QString& field);
    void bindMemo(QPlainTextEdit* memo, const QString& field);
    // 0/1 column; null shows unchecked.
    void bindCheck(QCheckBox* box, const QString& field);
    // Date (or timestamp) column typed as "TT.MM.JJJJ" ("1.2.24" is understood).
    // Empty = null.
    void bindDate(QLineEdit* edit, const QString& field);
    // Integer column.
    void bindInteger(QLineEdit* edit, const QString& field);
    // Amount (DECIMAL(..,2), Money) typed as "12,50" or "12.50".
    void bindMoney(QLineEdit* edit, const QString& field);
    // Key column chosen from a list: the combo shows listDisplay of every row
    // of list and writes the chosen row's listKey into field. An empty first
    // entry stands for null. The list is re-read by reloadLookups() (after the
    // list dataset changed) and whenever list is reopened.
    void bindLookup(QComboBox* combo, const QString& field, Dataset* list, const QString& listKey,
                    const QString& listDisplay);
    // Read-only display of a column (dates and amounts formatted).
    void bindLabel(QLabel* label, const QString& field);

    // Reloads every control from the current row.
    void refresh();
    void reloadLookups();
    // Writes what the focused control still holds; false (message shown, focus
    // in that field) when a date, number or amount is not valid.
    bool commitPending();
    // Every bound control except labels.
    QList<QWidget*> controls() const;
    QWidget* control(const QString& field) const;
    // A row just inserted, with only the record rules' defaults in it, counts
    // as untouched until a control or code changes a value: windows cancel
    // such a row instead of saving it when the librarian searches, moves on
    // or closes. Call right after the insert.
    void markUntouched();
    bool isUntouchedInsert() const;
    // Closing a window (Esc, the title bar) while a row is being edited: an
    // untouched new row is dropped (Discard) without a question; otherwise
    // the librarian is asked whether to save (Save), drop (Discard) or go on
    // typing (Stay). Not editing: Discard, nothing to do.
    enum class CloseAnswer
    {
        Save,
        Discard,
        Stay
    };
    CloseAnswer askOnClose() const;
    static QString saveOnCloseQuestion();
    // The most characters a text column of ds takes; 0 when not known (a
    // text blob, a number, a closed dataset).
    static int maxChars(const Dataset* ds, const QString& field);
    // Enables or disables every bound control (the write right); disabled
    // edits show bold text as the sign of read-only.
    void setWritable(bool writable);
    bool isWritable() const { return m_writable; }

    // The messages for values that cannot be taken.
    static QString invalidDateMessage(const QString& text);
    static QString invalidNumberMessage(const QString& text);
    static QString invalidMoneyMessage(const QString& text);
    // Parsing shared with windows that check values themselves; nullopt-like:
    // ok=false for a text that is not one. Empty text gives a null QVariant.
    static QVariant parseDate(const QString& text, bool* ok);
    static QVariant parseInteger(const QString& text, bool* ok);
    static QVariant parseMoney(const QString& text, bool* ok);
    static QString formatValue(const QVariant& value);

Q_SIGNALS:
    // The librarian changed field through a control.
    void edited(const QString& field);

private:
    enum class Kind
    {
        Text,
        Memo,
        Check,
        Date,
        Integer,
        Money,
        Lookup,
        Label
    };
    struct Binding
    {
        Kind kind;
        QPointer<QWidget> widget;
        QString field;
        QPointer<Dataset> list;
        QString listKey, listDisplay;
    };
    void add(Kind kind, QWidget* widget, const QString& field);
    void bindParsed(Kind kind, QLineEdit* edit, const QString& field);
    void show(Binding& b);
    void fillLookup(Binding& b);
    void applyLimit(Binding& b);
    void applyLimits();
    bool commit(Binding& b, bool showMessage);
    void write(const QString& field, const QVariant& value);
    void ensureEditing();
    Binding* bindingOf(QWidget* w);

    QPointer<Dataset> m_dataset;
    QVector<Binding> m_bindings;
    bool m_loading = false;
    bool m_writable = true;
    bool m_untouched = false;
};
