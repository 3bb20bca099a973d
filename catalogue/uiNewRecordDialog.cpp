/*
 * Lets the librarian create a record from two typed fields or pick an existing one that is listed
 * as a possible duplicate. The constructor builds everything from a Setup, so one class serves
 * both dialogs. Leaving a field marked reloads goes through the event filter to loadDuplicates,
 * which runs the Setup's query on both fields as upper-case contains patterns. btnNewClick inserts
 * a row under the next generator value, and btnUseClick takes the current duplicate's ID. Both set
 * m_chosenId and useThisRecord before accept(), while reject() puts useThisRecord back to 0, which
 * chosenId() reads. Each show made by the program clears the fields and closes the list again.
 */
#include "catalogue/uiNewRecordDialog.h"

#include "catalogue/uiRecordGrid.h"
#include "data/dmTamlo.h"
#include "data/sqltext.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/uiGridBinding.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace EditWindows {

namespace {

// An empty field is stored as an empty name, as typed (never null).
QVariant typed(const QString& text)
{
    // QLineEdit::text() can return a null QString; it is turned into a non-null empty one before
    // it is bound as a parameter.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// The remark of a duplicate is shown cut to its first 50 characters.
class DublettenModel : public DatasetModel
{
public:
    using DatasetModel::DatasetModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        const QVariant v = DatasetModel::data(index, role);
        // Only the display text is cut. Other roles still carry the whole remark.
        if (role == Qt::DisplayRole && fieldAt(index.column()) == QLatin1String("INFO"))
            return v.toString().left(50);
        return v;
    }
};

} // namespace

TNewRecordDialog::TNewRecordDialog(Tdmtamlo_sql& dm, const Setup& setup, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_setup(setup)
{
    setObjectName(QLatin1String(setup.objectName));
    setWindowTitle(setup.caption);

    edFirst = new QLineEdit(this);
    edFirst->setObjectName(QLatin1String(setup.first.objectName));
    edSecond = new QLineEdit(this);
    edSecond->setObjectName(QLatin1String(setup.second.objectName));
    auto* form = new QFormLayout;
    form->addRow(setup.first.label, edFirst);
    form->addRow(setup.second.label, edSecond);

    // The query is owned by the dialog and read-only, and it stays closed until a listed field is
    // left.
    qryDubletten = new Dataset(dm.ZConnection1, this, QStringLiteral("qryDubletten"));
    qryDubletten->setReadOnly(true);
    // Setup.cutInfo picks the model: DublettenModel cuts INFO, while the plain DatasetModel shows
    // it whole.
    dsDubletten =
        setup.cutInfo ? new DublettenModel(qryDubletten, this) : new DatasetModel(qryDubletten, this);
    dsDubletten->setColumns(setup.columns);
    gbDubletten = new QGroupBox(QStringLiteral("mögliche Dubletten"), this);
    gbDubletten->setObjectName(QStringLiteral("gbDubletten"));
    DBGrid1 = new QTableView(gbDubletten);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(dsDubletten);
    setupGrid(DBGrid1);
    DBGrid1->verticalHeader()->hide();
    GridBinding::followSelection(DBGrid1, dsDubletten, qryDubletten);
    auto* groupLayout = new QVBoxLayout(gbDubletten);
    groupLayout->addWidget(DBGrid1);

    btnNew = new QPushButton(setup.newCaption, this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnUse = new QPushButton(setup.useCaption, this);
    btnUse->setObjectName(QStringLiteral("btnUse"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnNew, btnUse, btnCancel}) {
        // Enter leaves a field; it must not create a record on the way.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gbDubletten, 1);
    layout->addLayout(buttons);
    resize(720, 400);

    // Only fields flagged reloads get the filter, so leaving any other field does not re-query.
    if (setup.first.reloads) edFirst->installEventFilter(this);
    if (setup.second.reloads) edSecond->installEventFilter(this);
    // A double click on a duplicate does the same as the use button.
    connect(DBGrid1, &QTableView::doubleClicked, this, &TNewRecordDialog::btnUseClick);
    connect(btnNew, &QPushButton::clicked, this, &TNewRecordDialog::btnNewClick);
    connect(btnUse, &QPushButton::clicked, this, &TNewRecordDialog::btnUseClick);
    connect(btnCancel, &QPushButton::clicked, this, &TNewRecordDialog::reject);
}

// Every showing starts empty.
void TNewRecordDialog::FormActivate()
{
    m_dm.fActiveMask = objectName();
    edFirst->clear();
    edSecond->clear();
    edFirst->setFocus();
    qryDubletten->close();
}

void TNewRecordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the dialog is restored
    // from minimised. Only a show made by the program resets the dialog, so restoring it keeps
    // what was typed.
    if (event->spontaneous()) return;
    // The flag is reset before FormActivate, so a dialog shown again reports cancelled until one
    // of its buttons is used.
    useThisRecord = 0;
    FormActivate();
}

void TNewRecordDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Every activation of the visible dialog claims fActiveMask for it again.
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        m_dm.fActiveMask = objectName();
}

// Leaving a listed field for another control reloads the list (not a
// message box or another window taking the focus).
bool TNewRecordDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == edFirst || watched == edSecond)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Losing the focus to another window or to a popup, such as the error box of a failed
        // reload, does not reload. Without this check, an error box could set off the same failing
        // query over and over.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) loadDuplicates();
    }
    return QDialog::eventFilter(watched, event);
}

// Both conditions must hold: a record with the second field empty is never listed.
void TNewRecordDialog::loadDuplicates()
{
    try {
        // The query is closed and its parameters cleared before the new values go in, so nothing
        // from the last search carries over.
        qryDubletten->close();
        qryDubletten->setSQL(m_setup.duplicatesSql);
        qryDubletten->clearParams();
        qryDubletten->setParam(m_setup.first.param, containsValue(sqlUpper(edFirst->text())));
        qryDubletten->setParam(m_setup.second.param, containsValue(sqlUpper(edSecond->text())));
        qryDubletten->open();
    } catch (...) {
        reportError(this);
    }
}

void TNewRecordDialog::btnNewClick()
{
    try {
        Connection& conn = *m_dm.ZConnection1;
        // The ID is drawn from the generator before the insert, so m_chosenId is known without
        // reading the row back.
        const int id = int(conn.nextValue(m_setup.generator));
        conn.execute(m_setup.insertSql, {{QStringLiteral("ID"), id},
                                         {m_setup.first.param, typed(edFirst->text())},
                                         {m_setup.second.param, typed(edSecond->text())}});
        m_chosenId = id;
    } catch (...) {
        // After a failure the dialog stays open, useThisRecord keeps its value and nothing is
        // accepted.
        reportError(this);
        return;
    }
    useThisRecord = 1;
    accept();
}

void TNewRecordDialog::btnUseClick()
{
    // Without a listed record there is nothing to use.
    if (!qryDubletten->hasCurrentRow()) return;
    // The current duplicate's ID becomes the choice.
    m_chosenId = qryDubletten->value(QStringLiteral("ID")).toInt();
    useThisRecord = 1;
    accept();
}

void TNewRecordDialog::reject()
{
    // Cancel, Escape and the close box all end up in reject(), so each of them leaves chosenId()
    // empty.
    useThisRecord = 0;
    QDialog::reject();
}

} // namespace EditWindows
