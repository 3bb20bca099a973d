/*
 * Builds the author editor on top of the shared record window. The constructor lays out four
 * detail fields, binds each to a column of qryAuthors through the base class's binder, and hands
 * the grid columns and a media-of-author list to the base class to build the frame. The show and
 * activation handlers first reset the picker result and set the save caption, then pass on to
 * TRecordWindow.
 */
#include "catalogue/frmAuthors.h"

#include "catalogue/referencesql.h"
#include "data/dmTamlo.h"
#include "platform/uiDataBinder.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

using namespace EditWindows;

TfrmAuthors::TfrmAuthors(Tdmtamlo_sql& dm, QWidget* parent)
    : TRecordWindow(dm, dm.qryAuthors, FilterKind::Author, QStringLiteral("Author"), parent)
{
    setObjectName(QStringLiteral("frmAuthors"));
    setWindowTitle(QStringLiteral("Autoren bearbeiten"));

    auto* details = new QWidget(this);
    edLastname = new QLineEdit(details);
    edLastname->setObjectName(QStringLiteral("edLastname"));
    edFirstname = new QLineEdit(details);
    edFirstname->setObjectName(QStringLiteral("edFirstname"));
    cbChecked = new QCheckBox(QStringLiteral("Markiert"), details);
    cbChecked->setObjectName(QStringLiteral("cbChecked"));
    mmInfo = new QPlainTextEdit(details);
    mmInfo->setObjectName(QStringLiteral("mmInfo"));
    // Tab moves the focus on instead of typing a tab character, so the keyboard can leave the
    // remarks field.
    mmInfo->setTabChangesFocus(true);
    auto* form = new QFormLayout(details);
    form->addRow(QStringLiteral("Name"), edLastname);
    form->addRow(QStringLiteral("Vorname"), edFirstname);
    form->addRow(QString(), cbChecked);
    form->addRow(QStringLiteral("Bemerkungen"), mmInfo);

    // Names need not run across a wide screen; the remarks may.
    for (QLineEdit* e : {edLastname, edFirstname})
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 60);

    // Each control is tied to the named column of qryAuthors, so editing a field writes that
    // column of the current row.
    binder->bindText(edLastname, QStringLiteral("LASTNAME"));
    binder->bindText(edFirstname, QStringLiteral("FIRSTNAME"));
    binder->bindCheck(cbChecked, QStringLiteral("CHECKED"));
    binder->bindMemo(mmInfo, QStringLiteral("INFO"));

    // Each pair is a column name and a grid header. The audit columns and FULLNAME are appended
    // after the editable ones, so they appear to their right in the grid.
    QList<DatasetModel::Column> columns{{QStringLiteral("ID"), QStringLiteral("ID")},
                                        {QStringLiteral("LASTNAME"), QStringLiteral("Name")},
                                        {QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname")},
                                        {QStringLiteral("CHECKED"), QStringLiteral("Markiert")},
                                        {QStringLiteral("INFO"), QStringLiteral("Bemerkungen")}};
    columns << auditColumns();
    columns.append({QStringLiteral("FULLNAME"), QStringLiteral("Name, Vorname")});
    buildFrame(details, columns);

    addMediaList(ReferenceSql::mediaOfAuthorSql(), {QStringLiteral("RLABEL"), QStringLiteral("Rückenlabel")});

    resize(760, 520);
}

void TfrmAuthors::showEvent(QShowEvent* event)
{
    // A non-spontaneous show comes from the program opening the window, not from the window system
    // restoring it. Only then is an earlier pick result dropped, so a true left over from the last
    // use cannot count as a pick in the next one.
    if (!event->spontaneous()) bUseThisRecord = false;
    TRecordWindow::showEvent(event);
}

QWidget* TfrmAuthors::firstField() const
{
    return edLastname;
}

void TfrmAuthors::FormActivate()
{
    // The name field is enabled and focused only while the details tab is current.
    if (PageControl1->currentWidget() == tsDetails) {
        edLastname->setEnabled(true);
        edLastname->setFocus();
    }
    // The caption is set before the base activation runs, so it already matches picker or edit use
    // when the window comes up.
    btnSave->setText(bSelectAuthor ? QStringLiteral("Autor übernehmen")
                                   : QStringLiteral("Speichern und beenden"));
    TRecordWindow::FormActivate();
}
