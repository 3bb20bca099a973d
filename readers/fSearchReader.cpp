/*
 * Searches readers. The four fields go to buildReaderSearch, whose SQL and named parameters run on
 * a read-only Dataset. A single hit is taken at once; several hits open TfrmSelectReader over the
 * same dataset. A taken reader sets ReaderID from the ID column and is shown in lblLeser. The
 * search then clicks "Übernehmen", which sets OK to 1 and accepts; each cancel path runs reject,
 * which sets OK to 0.
 */
#include "readers/fSearchReader.h"

#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "readers/fSelectReader.h"
#include "readers/readersearch.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSearchReader::TfrmSearchReader(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmSearchReader"));
    setWindowTitle(QStringLiteral("Leser Suchen"));
    // wide enough for its title and a whole e-mail address
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);

    qrySearchReader = new Dataset(dm.ZConnection1, this, QStringLiteral("qrySearchReader"));
    qrySearchReader->setReadOnly(true);

    auto makeEdit = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    edBarcode = makeEdit("edBarcode");
    edLastName = makeEdit("edLastName");
    edFirstname = makeEdit("edFirstname");
    edEmail = makeEdit("edEmail");
    // Only the barcode field is watched; its focus loss can start a search.
    edBarcode->installEventFilter(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Barcode:"), edBarcode);
    form->addRow(QStringLiteral("Name:"), edLastName);
    form->addRow(QStringLiteral("Vorname:"), edFirstname);
    form->addRow(QStringLiteral("EMail:"), edEmail);

    lblLeser = new QLabel(this);
    lblLeser->setObjectName(QStringLiteral("lblLeser"));
    lblLeser->setTextFormat(Qt::PlainText);
    lblLeser->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for the five lines that showReader writes.
    lblLeser->setMinimumHeight(fontMetrics().lineSpacing() * 5);

    btnSearch = new QPushButton(QStringLiteral("Suchen"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    // As the default button, Suchen is pressed by Enter in any field, so a scanner's trailing
    // Enter runs the search.
    btnSearch->setDefault(true);
    btnTakeOver = new QPushButton(QStringLiteral("Übernehmen"), this);
    btnTakeOver->setObjectName(QStringLiteral("btnTakeOver"));
    // Enabled only while a search has just taken a reader; each new search disables it first.
    btnTakeOver->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSearch);
    buttons->addStretch();
    buttons->addWidget(btnTakeOver);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblLeser);
    layout->addLayout(buttons);

    setTabOrder(edBarcode, edLastName);
    setTabOrder(edLastName, edFirstname);
    setTabOrder(edFirstname, edEmail);
    setTabOrder(edEmail, btnSearch);

    connect(btnSearch, &QPushButton::clicked, this, &TfrmSearchReader::btnSearchClick);
    connect(btnTakeOver, &QPushButton::clicked, this, &TfrmSearchReader::btnTakeOverClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSearchReader::btnCancelClick);
}

void TfrmSearchReader::FormActivate()
{
    // Each show or activation marks this dialog as the data module's active mask and puts the
    // cursor in the barcode field, ready for a scan.
    m_dm.fActiveMask = objectName();
    edBarcode->setFocus();
}

void TfrmSearchReader::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Called after the base so the dialog is visible when setFocus runs.
    FormActivate();
}

void TfrmSearchReader::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange also comes on losing activation, so only becoming active resets focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// Leaving a filled barcode field searches (Tab after typing a code). Not when
// the focus goes to "Suchen" (its click searches) or "abbrechen" (the
// librarian gives up), and not when another window merely became active.
bool TfrmSearchReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edBarcode && event->type() == QEvent::FocusOut && !edBarcode->text().isEmpty()) {
        // Example: Tab after a typed code gives TabFocusReason and searches; switching to another
        // application gives ActiveWindowFocusReason and does not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* next = QApplication::focusWidget();
        // isVisible stops a search while the dialog is closing and the field loses focus as it
        // hides.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next != btnSearch &&
            next != btnCancel && isVisible())
            btnSearchClick();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSearchReader::btnSearchClick()
{
    const ReaderSearchQuery query =
        buildReaderSearch({edBarcode->text(), edLastName->text(), edFirstname->text(), edEmail->text()});
    btnTakeOver->setEnabled(false);
    bool taken = false;
    try {
        // Closed before its SQL and parameters change, then reopened with the new query.
        qrySearchReader->close();
        qrySearchReader->setSQL(query.sql);
        qrySearchReader->clearParams();
        for (auto it = query.params.cbegin(); it != query.params.cend(); ++it)
            qrySearchReader->setParam(it.key(), it.value());
        qrySearchReader->open();
        if (!qrySearchReader->isEmpty()) {
            // The result of moving to index 1, the second row, decides whether there are several
            // hits; first() then returns to the first row.
            const bool several = qrySearchReader->moveTo(1);
            qrySearchReader->first();
            if (several) {
                // The choice dialog works on qrySearchReader itself, so the row picked there is
                // the current row whose ID is read below.
                TfrmSelectReader select(m_dm, this);
                select.setDataSet(qrySearchReader);
                Dialogs::instance().execModal(&select);
                taken = !select.bCancelSelection;
            } else {
                taken = true;
            }
            if (taken) ReaderID = qrySearchReader->toInt(QStringLiteral("ID"));
        }
    } catch (const DbError& e) {
        ReaderID = 0;
        qrySearchReader->close();
        showReader();
        Dialogs::instance().showMessage(e.message());
        return;
    }
    showReader();
    if (taken) {
        btnTakeOver->setEnabled(true);
        // Enabled first because click() on a disabled button does nothing. The click accepts the
        // dialog with OK set to 1.
        btnTakeOver->click();
    }
}

// Five lines of the current row, or the bare captions when nothing was found.
void TfrmSearchReader::showReader()
{
    const bool onRow = qrySearchReader->hasCurrentRow();
    auto field = [this, onRow](const char* name) {
        // Without a current row every field is empty, so readerInfoText gets only empty strings.
        return onRow ? qrySearchReader->text(QLatin1String(name)) : QString();
    };
    lblLeser->setText(readerInfoText(field("BARCODE"), field("LASTNAME"), field("FIRSTNAME"), field("ZIP"),
                                     field("CITY"), field("STREET"), field("EMAIL")));
}

void TfrmSearchReader::btnTakeOverClick()
{
    // Set before accept so the value is in place when the caller's exec returns.
    OK = 1;
    accept();
}

void TfrmSearchReader::btnCancelClick()
{
    reject();
}

void TfrmSearchReader::reject()
{
    // Escape and closing the window also come through reject, so each way of cancelling leaves OK
    // at 0.
    OK = 0;
    QDialog::reject();
}
