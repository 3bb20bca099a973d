/*
 * Connects widgets to columns of a Dataset. Each bind call records a Binding (kind, widget, field
 * and, for drop-downs, the list dataset with its key and display columns), shows the current value
 * and connects the widget's edit signal. Dataset signals drive refresh and show, which copy values
 * into the controls. Control signals go through write or commit, which put the row into edit mode
 * and set the value. m_loading is raised around every programmatic update, so neither the
 * controls' own signals nor the dataset's fieldChanged echo is taken for a user edit. Texts,
 * memos, checks and lookups are written at once; dates, integers and amounts only when commit
 * parses them.
 */
#include "platform/uiDataBinder.h"

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/Money.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextCursor>

namespace {

// Column type codes as the dataset reports them; isTimestampColumn and maxChars compare them after
// masking out the lowest bit of the column's type.
constexpr unsigned kSqlTimestamp = 510;
constexpr unsigned kSqlText = 452;
constexpr unsigned kSqlVarying = 448;

// Bytes per character of a Firebird character set (the length the engine
// reports is in bytes).
int bytesPerChar(unsigned charSet)
{
    // Only the low byte of the character-set value counts. Example: a 40-byte column with set 4
    // takes 40 / 4 = 10 characters; any unlisted set counts one byte per character.
    switch (charSet & 0xff) {
    case 3: // UNICODE_FSS
        return 3;
    case 4: // UTF8
        return 4;
    default:
        return 1;
    }
}

bool isTimestampColumn(const Dataset* ds, const QString& field)
{
    const int i = ds->fieldIndex(field);
    // False for an unknown field, so commit then writes a typed date as a QDate rather than a
    // midnight QDateTime.
    return i >= 0 && (ds->columns()->at(i).type & ~1u) == kSqlTimestamp;
}

void setBold(QWidget* w, bool bold)
{
    QFont f = w->font();
    // Leaves the font alone when it already has the wanted weight, so repeated setWritable calls
    // do not reassign fonts.
    if (f.bold() == bold) return;
    f.setBold(bold);
    w->setFont(f);
}

} // namespace

DataBinder::DataBinder(Dataset* dataset, QObject* parent) : QObject(parent), m_dataset(dataset)
{
    // Moving, reloading or closing the dataset redraws every control.
    connect(dataset, &Dataset::currentRowChanged, this, &DataBinder::refresh);
    connect(dataset, &Dataset::rowsReset, this, &DataBinder::refresh);
    connect(dataset, &Dataset::closed, this, &DataBinder::refresh);
    // A change to any row other than the current one leaves the controls as they are.
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (m_dataset && row == m_dataset->currentRow()) refresh();
    });
    connect(dataset, &Dataset::stateChanged, this, [this](Dataset::State s) {
        // Any state other than Insert clears the untouched mark, so only a row still being
        // inserted can keep it.
        if (s != Dataset::Insert) m_untouched = false;
        refresh();
    });
    // Column lengths are known only once the dataset is open, so the limits are applied again and
    // the drop-downs refilled before the values are shown.
    connect(dataset, &Dataset::opened, this, [this] {
        applyLimits();
        reloadLookups();
        refresh();
    });
    // A value set by code while editing shows at once; the control the
    // librarian types into is left alone.
    connect(dataset, &Dataset::fieldChanged, this, [this](const QString& field) {
        // Any value change ends the untouched state, including one made by code. While m_loading
        // is set, the change came from this binder and the control already shows it.
        m_untouched = false;
        if (m_loading) return;
        for (Binding& b : m_bindings) {
            // The field is matched case-insensitively, and widgets already destroyed are skipped.
            if (b.field.compare(field, Qt::CaseInsensitive) != 0 || !b.widget) continue;
            if (b.widget->hasFocus() && (b.kind == Kind::Text || b.kind == Kind::Memo)) continue;
            show(b);
        }
    });
}

DataBinder::~DataBinder() = default;

void DataBinder::add(Kind kind, QWidget* widget, const QString& field)
{
    Binding b;
    b.kind = kind;
    b.widget = widget;
    b.field = field;
    m_bindings.append(b);
    widget->setProperty("dataField", field);
    // Applied at once if the dataset is already open; otherwise the opened handler applies it
    // later.
    applyLimit(m_bindings.last());
}

int DataBinder::maxChars(const Dataset* ds, const QString& field)
{
    // A closed dataset, an unknown field or a type that is not text gives 0, which applyLimit
    // takes as no limit.
    if (!ds || !ds->isActive()) return 0;
    const int i = ds->fieldIndex(field);
    if (i < 0) return 0;
    const ColumnInfo& c = ds->columns()->at(i);
    const unsigned type = c.type & ~1u;
    if (type != kSqlText && type != kSqlVarying) return 0;
    // Integer division rounds down: a 10-byte column in a 3-byte set gives 3 characters.
    return int(c.length) / bytesPerChar(c.charSet);
}

// A text longer than its column would be refused by the engine when saved:
// the field does not take more than the column holds.
void DataBinder::applyLimit(Binding& b)
{
    if (!b.widget) return;
    const int limit = maxChars(m_dataset, b.field);
    if (limit <= 0) return;
    // A line edit enforces its own maxLength. A memo has none, so the limit goes into the maxChars
    // property, and bindMemo's handler cuts the text.
    if (b.kind == Kind::Text)
        static_cast<QLineEdit*>(b.widget.data())->setMaxLength(limit);
    else if (b.kind == Kind::Memo)
        b.widget->setProperty("maxChars", limit);
}

void DataBinder::applyLimits()
{
    for (Binding& b : m_bindings)
        applyLimit(b);
}

void DataBinder::markUntouched()
{
    // Set only while the row is in Insert state; a call in any other state clears the mark.
    m_untouched = m_dataset && m_dataset->state() == Dataset::Insert;
}

bool DataBinder::isUntouchedInsert() const
{
    // The state is checked again, so the mark counts only while the row is still being inserted.
    return m_untouched && m_dataset && m_dataset->state() == Dataset::Insert;
}

QString DataBinder::saveOnCloseQuestion()
{
    return QStringLiteral("Der Datensatz wurde noch nicht gespeichert.\n\rSollen die Änderungen gespeichert "
                          "werden?");
}

DataBinder::CloseAnswer DataBinder::askOnClose() const
{
    // With nothing being edited, or with a new row nobody touched, the window closes without
    // asking.
    if (!m_dataset || !m_dataset->isEditing() || isUntouchedInsert()) return CloseAnswer::Discard;
    switch (Dialogs::instance().message(saveOnCloseQuestion(), Dialogs::Icon::Question,
                                        Dialogs::Buttons::YesNoCancel)) {
    case Dialogs::Button::Yes:
        return CloseAnswer::Save;
    case Dialogs::Button::No:
        return CloseAnswer::Discard;
    // Cancel, or any other result such as closing the box, keeps the window open.
    default:
        return CloseAnswer::Stay;
    }
}

DataBinder::Binding* DataBinder::bindingOf(QWidget* w)
{
    // Linear search by widget pointer; null for a widget that was never bound.
    for (Binding& b : m_bindings)
        if (b.widget == w) return &b;
    return nullptr;
}

void DataBinder::write(const QString& field, const QVariant& value)
{
    // m_loading is set while show or ensureEditing fill controls, so programmatic updates never
    // come back here as edits.
    if (!m_dataset || !m_dataset->isActive() || m_loading) return;
    if (!m_dataset->isEditing()) {
        // Not yet editing: without a current row there is nothing to change, and a value equal to
        // the stored one (null-ness included) does not start edit mode. Example: re-choosing a
        // combo's current entry leaves the row browsing.
        if (m_dataset->currentRow() < 0) return;
        if (m_dataset->value(field) == value && m_dataset->value(field).isNull() == value.isNull()) return;
    }
    ensureEditing();
    // Raised so the fieldChanged handler does not push the value back into the control being typed
    // into.
    m_loading = true;
    m_dataset->setValue(field, value);
    m_loading = false;
    Q_EMIT edited(field);
}

// Puts the row into edit mode without reloading the controls (the one being
// typed into would lose its text).
void DataBinder::ensureEditing()
{
    // No-op when there is no open dataset or current row, or when edit mode is already on.
    if (!m_dataset || !m_dataset->isActive() || m_dataset->isEditing() || m_dataset->currentRow() < 0) return;
    const bool was = m_loading;
    m_loading = true;
    // If edit() throws, the flag is restored before the exception travels on, so the binder is not
    // left muted.
    try {
        m_dataset->edit();
    } catch (...) {
        m_loading = was;
        throw;
    }
    m_loading = was;
}

void DataBinder::bindText(QLineEdit* edit, const QString& field)
{
    add(Kind::Text, edit, field);
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        // An emptied line edit writes null, not an empty string.
        write(field, text.isEmpty() ? QVariant() : QVariant(text));
    });
    // Before the dataset opens, the opened handler shows the value instead.
    if (m_dataset && m_dataset->isActive()) show(m_bindings.last());
}

void DataBinder::bindMemo(QPlainTextEdit* memo, const QString& field)
{
    add(Kind::Memo, memo, field);
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, field] {
        // textChanged also fires when show replaces the text; m_loading filters that out.
        if (m_loading) return;
        QString text = memo->toPlainText();
        const int limit = memo->property("maxChars").toInt();
        if (limit > 0 && text.size() > limit) {
            // a memo has no length of its own: cut what goes beyond the column
            text.truncate(limit);
            // Signals are blocked so setPlainText does not re-enter this handler, and the cursor
            // is put back at the end of the cut text.
            const QSignalBlocker block(memo);
            memo->setPlainText(text);
            memo->moveCursor(QTextCursor::End);
        }
        write(field, text.isEmpty() ? QVariant() : QVariant(text));
    });
    if (m_dataset && m_dataset->isActive()) show(m_bindings.last());
}

void DataBinder::bindCheck(QCheckBox* box, const QString& field)
{
    add(Kind::Check, box, field);
    // clicked, unlike toggled, fires only for the user's clicks; the column receives 1 or 0.
    connect(box, &QCheckBox::clicked, this, [this, field](bool checked) { write(field, checked ? 1 : 0); });
    if (m_dataset && m_dataset->isActive()) show(m_bindings.last());
}

// Dates, numbers and amounts are checked and written when the field is left;
// the row goes into edit mode with the first key, as with a text.
void DataBinder::bindParsed(Kind kind, QLineEdit* edit, const QString& field)
{
    add(kind, edit, field);
    // The binding is looked up at call time rather than captured: m_bindings is a QVector, and a
    // reference taken now could dangle after later appends.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (Binding* b = bindingOf(edit)) commit(*b, true);
    });
    // The first keystroke already starts edit mode, although the value itself waits for
    // editingFinished.
    connect(edit, &QLineEdit::textEdited, this, [this] { ensureEditing(); });
    if (m_dataset && m_dataset->isActive()) show(m_bindings.last());
}

void DataBinder::bindDate(QLineEdit* edit, const QString& field)
{
    edit->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    bindParsed(Kind::Date, edit, field);
}

void DataBinder::bindInteger(QLineEdit* edit, const QString& field)
{
    bindParsed(Kind::Integer, edit, field);
}

void DataBinder::bindMoney(QLineEdit* edit, const QString& field)
{
    edit->setAlignment(Qt::AlignRight);
    bindParsed(Kind::Money, edit, field);
}

void DataBinder::bindLookup(QComboBox* combo, const QString& field, Dataset* list, const QString& listKey,
                            const QString& listDisplay)
{
    add(Kind::Lookup, combo, field);
    Binding& b = m_bindings.last();
    b.list = list;
    b.listKey = listKey;
    b.listDisplay = listDisplay;
    if (list) {
        // Whenever the list is re-read, the combo is refilled and the current value chosen again.
        connect(list, &Dataset::rowsReset, this, [this, combo] {
            if (Binding* bb = bindingOf(combo)) {
                fillLookup(*bb);
                show(*bb);
            }
        });
    }
    // activated fires only for user choices. The empty first entry carries no data, and its
    // invalid QVariant is written as null.
    connect(combo, &QComboBox::activated, this, [this, combo, field](int index) {
        const QVariant key = combo->itemData(index);
        write(field, key.isValid() ? key : QVariant());
    });
    fillLookup(b);
    if (m_dataset && m_dataset->isActive()) show(b);
}

void DataBinder::bindLabel(QLabel* label, const QString& field)
{
    add(Kind::Label, label, field);
    if (m_dataset && m_dataset->isActive()) show(m_bindings.last());
}

void DataBinder::fillLookup(Binding& b)
{
    auto* combo = qobject_cast<QComboBox*>(b.widget.data());
    if (!combo) return;
    // Signals are blocked so that clearing and refilling do not emit index changes.
    const QSignalBlocker block(combo);
    combo->clear();
    // Index 0 is the empty entry standing for null; it remains even when the list is closed or its
    // columns are missing.
    combo->addItem(QString());
    Dataset* list = b.list;
    if (!list || !list->isActive()) return;
    // All rows are fetched first, so fetchedCount covers the whole list.
    list->fetchAll();
    const int key = list->fieldIndex(b.listKey);
    const int display = list->fieldIndex(b.listDisplay);
    if (key < 0 || display < 0) return;
    for (int row = 0; row < list->fetchedCount(); ++row)
        combo->addItem(list->valueAt(row, display).toString(), list->valueAt(row, key));
}

void DataBinder::reloadLookups()
{
    for (Binding& b : m_bindings)
        if (b.kind == Kind::Lookup) {
            fillLookup(b);
            show(b);
        }
}

QString DataBinder::formatValue(const QVariant& value)
{
    if (value.isNull()) return {};
    if (value.userType() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // A timestamp at exactly midnight shows as a date only. This matches what commit writes
        // for a date typed into a timestamp column, so the text compares equal afterwards.
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
    }
    return DatasetModel::displayText(value);
}

void DataBinder::show(Binding& b)
{
    if (!b.widget) return;
    // Without a current row, or without the field, the control shows a null value.
    const bool has = m_dataset && m_dataset->hasCurrentRow() && m_dataset->hasField(b.field);
    const QVariant v = has ? m_dataset->value(b.field) : QVariant();
    // The previous flag is restored rather than cleared, so show also works when called inside a
    // write.
    const bool wasLoading = m_loading;
    m_loading = true;
    switch (b.kind) {
    case Kind::Text: {
        auto* e = static_cast<QLineEdit*>(b.widget.data());
        const QString t = v.toString();
        // setText runs only on a real difference, so an unchanged edit keeps its cursor.
        if (e->text() != t) e->setText(t);
        break;
    }
    case Kind::Memo: {
        auto* m = static_cast<QPlainTextEdit*>(b.widget.data());
        const QString t = v.toString();
        if (m->toPlainText() != t) {
            const QSignalBlocker block(m);
            m->setPlainText(t);
        }
        break;
    }
    case Kind::Check: {
        auto* c = static_cast<QCheckBox*>(b.widget.data());
        const QSignalBlocker block(c);
        // Null and 0 both show unchecked.
        c->setChecked(!v.isNull() && v.toInt() != 0);
        break;
    }
    case Kind::Date:
    case Kind::Integer:
    case Kind::Money: {
        auto* e = static_cast<QLineEdit*>(b.widget.data());
        const QString t = formatValue(v);
        if (e->text() != t) e->setText(t);
        e->setModified(false);
        break;
    }
    case Kind::Lookup: {
        auto* c = static_cast<QComboBox*>(b.widget.data());
        const QSignalBlocker block(c);
        // no value: the empty entry, or the drop-down's hint where it has one
        int index = c->placeholderText().isEmpty() ? 0 : -1;
        if (!v.isNull()) {
            // findData compares the stored QVariant exactly, type included.
            index = c->findData(v);
            if (index < 0) {
                // the list may hold the key as another integer type
                for (int i = 1; i < c->count(); ++i)
                    if (c->itemData(i).toString() == v.toString()) {
                        index = i;
                        break;
                    }
            }
            // A key not found in the list falls back to the empty entry.
            index = qMax(index, 0);
        }
        c->setCurrentIndex(index);
        break;
    }
    case Kind::Label:
        static_cast<QLabel*>(b.widget.data())->setText(formatValue(v));
        break;
    }
    m_loading = wasLoading;
}

void DataBinder::refresh()
{
    // Skipped while a write is under way, so the field being typed into is not reloaded.
    if (m_loading) return;
    for (Binding& b : m_bindings)
        show(b);
}

QVariant DataBinder::parseDate(const QString& input, bool* ok)
{
    const QString text = input.trimmed();
    *ok = true;
    // Empty input is valid and means null.
    if (text.isEmpty()) return {};
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) {
        *ok = false;
        return {};
    }
    int year = m.captured(3).toInt();
    // Two-digit years pivot at 70: 24 becomes 2024, while 85 becomes 1985.
    if (m.captured(3).size() == 2) year += year < 70 ? 2000 : 1900;
    // QDate rejects impossible days such as 31.02.2024, which the pattern alone lets through.
    const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid()) {
        *ok = false;
        return {};
    }
    return d;
}

QVariant DataBinder::parseInteger(const QString& input, bool* ok)
{
    const QString text = input.trimmed();
    *ok = true;
    if (text.isEmpty()) return {};
    // toInt leaves ok false for text that is not an integer or is out of int range.
    const int v = text.toInt(ok);
    return *ok ? QVariant(v) : QVariant();
}

QVariant DataBinder::parseMoney(const QString& input, bool* ok)
{
    const QString text = input.trimmed();
    *ok = true;
    if (text.isEmpty()) return {};
    const Money m = Money::fromString(text, ok);
    return *ok ? QVariant::fromValue(m) : QVariant();
}

QString DataBinder::invalidDateMessage(const QString& text)
{
    return QStringLiteral("\"%1\" ist kein gültiges Datum.\nBitte geben Sie das Datum als TT.MM.JJJJ ein, "
                          "z. B. 28.02.2024.")
        .arg(text.trimmed());
}

QString DataBinder::invalidNumberMessage(const QString& text)
{
    return QStringLiteral("\"%1\" ist keine gültige Zahl.\nBitte geben Sie eine ganze Zahl ein.")
        .arg(text.trimmed());
}

QString DataBinder::invalidMoneyMessage(const QString& text)
{
    return QStringLiteral("\"%1\" ist kein gültiger Betrag.\nBitte geben Sie einen Betrag wie 12,50 ein.")
        .arg(text.trimmed());
}

bool DataBinder::commit(Binding& b, bool showMessage)
{
    // Nothing is committed while loading, and the other kinds were already written as typed; both
    // count as success.
    if (!b.widget || m_loading) return true;
    if (b.kind != Kind::Date && b.kind != Kind::Integer && b.kind != Kind::Money) return true;
    auto* e = static_cast<QLineEdit*>(b.widget.data());
    if (!m_dataset || !m_dataset->hasCurrentRow()) return true;
    const QString shown = formatValue(m_dataset->value(b.field));
    // Text equal to the row's formatted value was not changed by the user, so it is neither parsed
    // nor written.
    if (e->text() == shown) return true;
    bool ok = false;
    QVariant v;
    QString message;
    switch (b.kind) {
    case Kind::Date:
        v = parseDate(e->text(), &ok);
        message = invalidDateMessage(e->text());
        // A date for a timestamp column is stored as midnight of that day.
        if (ok && !v.isNull() && isTimestampColumn(m_dataset, b.field))
            v = QDateTime(v.toDate(), QTime(0, 0));
        break;
    case Kind::Integer:
        v = parseInteger(e->text(), &ok);
        message = invalidNumberMessage(e->text());
        break;
    default:
        v = parseMoney(e->text(), &ok);
        message = invalidMoneyMessage(e->text());
        break;
    }
    if (!ok) {
        if (showMessage) {
            // The field keeps the text so nothing typed is lost; focus goes back.
            const QPointer<QLineEdit> guard(e);
            Dialogs::instance().message(message, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
            if (guard) {
                guard->setFocus();
                guard->selectAll();
            }
        }
        return false;
    }
    write(b.field, v);
    // The field is rewritten in the formatted form. Example: in a timestamp column, 1.2.24 is
    // stored as midnight of 1 Feb 2024 and shown again as 01.02.2024.
    if (m_dataset && m_dataset->currentRow() >= 0) e->setText(formatValue(m_dataset->value(b.field)));
    return true;
}

bool DataBinder::commitPending()
{
    // The focused control first (its message must come once), then any other
    // field whose text differs from the row.
    QWidget* focus = QApplication::focusWidget();
    if (Binding* b = bindingOf(focus); b && !commit(*b, true)) return false;
    for (Binding& b : m_bindings)
        if (b.widget != focus && !commit(b, true)) return false;
    return true;
}

QList<QWidget*> DataBinder::controls() const
{
    QList<QWidget*> out;
    for (const Binding& b : m_bindings)
        if (b.widget && b.kind != Kind::Label) out.append(b.widget);
    return out;
}

QWidget* DataBinder::control(const QString& field) const
{
    for (const Binding& b : m_bindings)
        if (b.widget && b.field.compare(field, Qt::CaseInsensitive) == 0) return b.widget;
    return nullptr;
}

void DataBinder::setWritable(bool writable)
{
    m_writable = writable;
    for (const Binding& b : m_bindings) {
        if (!b.widget || b.kind == Kind::Label) continue;
        b.widget->setEnabled(writable);
        // Check boxes and memos keep their font; the other controls turn bold while read-only.
        // Labels are skipped altogether.
        if (b.kind != Kind::Check && b.kind != Kind::Memo) setBold(b.widget, !writable);
    }
}
