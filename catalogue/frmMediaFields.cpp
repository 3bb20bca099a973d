// The media window's steps on the medium's fields: the barcode, the internet
// lookup, the school-book class range, the reading-programme match, the cover
// picture, and new or changed authors and publishers.

#include "catalogue/frmMedia.h"

#include "catalogue/mediarules.h"
#include "catalogue/uiMediaCoverPanel.h"
#include "catalogue/uiMediaDetailsPage.h"
#include "catalogue/uiMediaWidgets.h"
#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/uiDataBinder.h"
#include "reports/receipts.h"
#include "reports/reportstore.h"
#include "reports/uiReportRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace MediaWindow;

// ---------------------------------------------------------------- barcode

void TfrmMedia::edBarcodeExit()
{
    static bool running = false; // a message box takes the focus and ends the field again
    if (running || !m_books->hasCurrentRow()) return;
    const Running step(running);

    // chkBookDublette gets the typed barcode and this medium's ID; a non-empty answer is a
    // replacement barcode that is written back below, while an empty answer leaves the barcode as
    // typed.
    const QString barcode = m_books->text(QStringLiteral("BARCODE"));
    const QString newBarcode = m_dm.chkBookDublette(barcode, m_books->value(QStringLiteral("ID")).toInt());
    // The lookup runs before any replacement barcode is stored, so it still sees the barcode as
    // typed. barcodeStartsLookup also gets the ISBN and whether the row is a new insert, and
    // nothing is looked up while no lookup function is set.
    if (MediaRules::barcodeStartsLookup(barcode, m_books->text(QStringLiteral("ISBN")),
                                        m_books->state() == Dataset::Insert) &&
        internetLookup)
        btnInternetLookupClick();
    // edit() is called only when the record is not already in edit, so an insert in progress stays
    // an insert; the edit widget is set by hand as well, and then the record is saved.
    if (!newBarcode.isEmpty()) {
        if (!m_books->isEditing()) m_books->edit();
        m_books->setValue(QStringLiteral("BARCODE"), newBarcode);
        details->edBarcode->setText(newBarcode);
        postRecord();
    }
}

void TfrmMedia::mnCreateBarcodeClick()
{
    if (!m_books->hasCurrentRow()) return;
    // An empty barcode skips the question; with a barcode already present, only an explicit Yes
    // goes on.
    if (!m_books->text(QStringLiteral("BARCODE")).isEmpty() &&
        Dialogs::instance().message(
            QStringLiteral("Es ist bereits ein Barcode hinterlegt. Sind Sie sicher, dass Sie "
                           "einen neuen Barcode erzeugen möchten?"),
            Dialogs::Icon::Question, Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    // A code is generated only under the book-data label setting; any other label setting gets the
    // explanation instead and the record is left untouched.
    if (TSettings(m_dm.qrySettings).bookLabelType() == TSettings::BookDataLabels) {
        const QString code = m_dm.CreateBookBarcode();
        // The generated code is put into the record and its widget but is not saved here; it stays
        // pending until the record is posted.
        if (!m_books->isEditing()) m_books->edit();
        m_books->setValue(QStringLiteral("BARCODE"), code);
        details->edBarcode->setText(code);
    } else {
        Dialogs::instance().showMessage(QStringLiteral(
            "Ein Barcode kann nur erstellt werden, wenn die Druckoption \"Buchdaten-Labels\" in den "
            "Medieneinstellungen aktiviert ist.\n\rSind die einfachen Labels ausgewählt, drucken Sie vorab "
            "über "
            "Datei -> Drucken -> Buchaufkleber Ihre automatisch erzeugten Barcodes\n\rund kleben diese bei "
            "Bedarf "
            "(mehrfach vorhandene Mendien, Medien ohne Barcode) auf das efasste Medium und scannen den Code "
            "anschließend ein."));
    }
}

// ---------------------------------------------------------------- internet lookup

void TfrmMedia::btnInternetLookupClick()
{
    // Both the single lookup and each row of mnMultiLookupClick come through here.
    if (!internetLookup || !m_books->hasCurrentRow()) return;
    // A record in edit that has a title is saved first, and a failed save stops the lookup; a
    // record in edit without a title is not saved and the lookup goes on.
    if (m_books->isEditing() && !m_books->text(QStringLiteral("TITLE")).isEmpty() && !postRecord()) return;
    // internetLookupKey chooses between ISBN, short ISBN and barcode; an empty key means none of
    // them can be used.
    const QString key = MediaRules::internetLookupKey(m_books->text(QStringLiteral("ISBN")),
                                                      m_books->text(QStringLiteral("ISBN_SHORT")),
                                                      m_books->text(QStringLiteral("BARCODE")));
    if (key.isEmpty()) {
        // MultiAbruf is true during a multi lookup, so a row without a usable key does not stop
        // the walk with a message box.
        if (!MultiAbruf)
            Dialogs::instance().showMessage(
                QStringLiteral("Weder im Barcode noch in den EAN-Feldern wurde ein "
                               "gültiger Inhalte für die Internet-Suche gefunden."));
    } else {
        internetLookup(key);
    }
    // A medium being inserted triggers a newest-first sort once; clearing the flag afterwards
    // keeps later lookups from sorting again.
    if (m_dm.fBookInserting) {
        sortNewestFirst();
        m_dm.fBookInserting = false;
    }
    // Both lists are read again after every call, whether or not a key was found.
    qryAuthorList->refresh();
    qryPublisherList->refresh();
    // With automatic inventory numbers on, only a medium that has a title and no number yet is
    // saved, and it is read back only when the save succeeds.
    if (TSettings(m_dm.qrySettings).invAuto() && !m_books->text(QStringLiteral("TITLE")).isEmpty() &&
        m_books->text(QStringLiteral("INVENTORYNO")).isEmpty() && postRecord())
        m_books->refresh(); // the database has made the number
    // The reading-programme match runs last, on the fields the lookup left in the record.
    CheckAntolinLepion();
}

void TfrmMedia::showSubject(const QString& subject)
{
    details->showSubject(subject);
}

void TfrmMedia::mnMultiLookupClick()
{
    // The marked IDs are taken in the order the model keeps them, which is the order in which they
    // were marked and the order in which they are looked up.
    const QList<int> ids = table->dsBooks->marked();
    if (!internetLookup) return;
    if (ids.isEmpty()) {
        Dialogs::instance().showMessage(QStringLiteral("Es wurden keine Zeilen markiert."));
        return;
    }
    // The estimate is 10 seconds per row. For example, 8 rows give 80 seconds, shown as "1:20
    // Minuten", and 5 rows give "50 Sekunden".
    const int seconds = int(ids.size()) * 10;
    const QString duration =
        seconds >= 60
            ? QStringLiteral("%1:%2 Minuten ").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'))
            : QStringLiteral("%1 Sekunden ").arg(seconds);
    // MultiAbruf is set before the question and cleared after the loop, so every
    // btnInternetLookupClick in between runs without its no-key message.
    MultiAbruf = true;
    int done = 0;
    if (Dialogs::instance().message(
            QStringLiteral(
                "Sind Sie sicher, dass Sie für %1 markierte Zeilen den Buchdatenabruf starten "
                "möchten?\n\rDer Abruf dauert voraussichtlich %2 (pro Zeile bis zu 10 Sekunden) und "
                "kann nicht abgebrochen werden.")
                .arg(ids.size())
                .arg(duration),
            Dialogs::Icon::Warning, Dialogs::Buttons::YesNo) == Dialogs::Button::Yes) {
        for (const int id : ids) {
            // a row that fails is left as it is; the others go on
            try {
                // A row that can no longer be located is skipped and not counted.
                if (!m_books->locate(QStringLiteral("ID"), id)) continue;
                btnInternetLookupClick();
                // done also counts rows that returned without a usable key; only a DbError keeps a
                // row out of the count.
                ++done;
            } catch (const DbError&) {
            }
        }
    }
    MultiAbruf = false;
    // Answering No leaves done at 0 and shows the cancelled message, and so does a Yes in which no
    // row got through.
    Dialogs::instance().showMessage(
        done == 0 ? QStringLiteral("Vorgang abgebrochen. Es wurden keine Daten abgerufen.")
                  : QStringLiteral("Änderungen ausgeführt\r\nEs wurden %1 Datensätze abgerufen.").arg(done));
}

// ---------------------------------------------------------------- school books

void TfrmMedia::cbSchoolbookClick()
{
    // The previous flag is taken as the opposite of the new check state, so edClassExit sees the
    // flag as changed after this click.
    old_isSchoolbook = !details->cbSchoolbook->isChecked();
    // In a public library the check only gets a warning; the box stays checked.
    if (details->cbSchoolbook->isChecked() &&
        TSettings(m_dm.qrySettings).libraryType() == TSettings::PublicLibrary)
        Dialogs::instance().showMessage(QStringLiteral(
            "Unter Datei -> Einstellungen -> Allgemeine Einstellungen ist als Art der "
            "Bücherei\n\r\"Öffentliche "
            "Bücherei\" angegeben. In einer öffentlichen Bücherei ist die Markierung als Lehrmittel\n\rnicht "
            "sinnvoll, da für diese Bücher spezielle Verarbeitungen greifen, die nur für Schulen passen."));
    setSchoolbookControls();
    checkSchoolbookFields();
}

// The class range on entry is kept, so edClassExit can tell whether it changed.
void TfrmMedia::edClassEnter()
{
    old_class_from = details->edClassFrom->text();
    old_class_to = details->edClassTo->text();
}

void TfrmMedia::edClassExit()
{
    // This is the same re-entry guard as in edBarcodeExit.
    static bool running = false;
    if (running || !m_books->hasCurrentRow()) return;
    const Running step(running);

    // a text the binder refused (with its message) is not a class
    for (QLineEdit* e : {details->edClassFrom, details->edClassTo}) {
        bool ok = false;
        DataBinder::parseInteger(e->text(), &ok);
        if (!ok) return;
    }
    // Going above the configured highest class only warns; the typed values stay.
    const int maxClass = TSettings(m_dm.qrySettings).maxClass();
    if (MediaRules::classAboveMax(details->edClassFrom->text(), details->edClassTo->text(), maxClass))
        Dialogs::instance().showMessage(
            QStringLiteral("#### ACHTUNG #####\n\rDie angegebene Klassenstufe ist größer als "
                           "die in den Einstellungen angegebene höchste Klassenstufe."));
    const bool schoolbook = details->cbSchoolbook->isChecked();
    // If the range and the school-book flag are unchanged, nothing more is needed.
    if (details->edClassFrom->text() == old_class_from && details->edClassTo->text() == old_class_to &&
        schoolbook == old_isSchoolbook)
        return;
    // Only a lent medium, one with a READERID above zero, has a return date worth recalculating.
    const int readerId = m_books->value(QStringLiteral("READERID")).toInt();
    if (readerId <= 0) return; // not lent
    // The remembered values are updated before the question, so answering No does not bring the
    // question back on the next exit with the same values.
    old_isSchoolbook = schoolbook;
    old_class_from = details->edClassFrom->text();
    old_class_to = details->edClassTo->text();
    if (Dialogs::instance().message(
            QStringLiteral(
                "Sie haben die Klassenstufe bei einem bereits ausgeliehenen Buch geändert.\n\rSoll das "
                "Rückgabedatum mit der neuen Klassenstufe neu berechnet werden?"),
            Dialogs::Icon::Information, Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    // recalcReturnDate gets only the connection and the IDs, so the new class has to be saved
    // before it reads it.
    if (!postRecord()) return;
    const int id = m_books->value(QStringLiteral("ID")).toInt();
    const QDate backDate = MediaRules::recalcReturnDate(*m_dm.ZConnection1, id, readerId);
    m_books->edit();
    // An invalid date from the recalculation clears DATE_BACK to null.
    m_books->setValue(QStringLiteral("DATE_BACK"), backDate.isValid() ? QVariant(backDate) : QVariant());
    // saved at once, so the medium and its open loan agree
    postRecord();
}

// ---------------------------------------------------------------- reading programmes

void TfrmMedia::CheckAntolinLepion()
{
    // Only a medium with a stored ID is matched.
    if (!m_books->hasCurrentRow() || m_books->isNull(QStringLiteral("ID"))) return;
    // The author key comes from the text shown in the author combo, not from a stored author
    // field.
    const MediaRules::ProgrammeKeys keys = MediaRules::programmeKeys(
        m_books->text(QStringLiteral("ISBN")), m_books->text(QStringLiteral("BARCODE")),
        m_books->text(QStringLiteral("TITLE")), details->cbAuthor->currentText());
    // wasEditing records whether the record was already in edit; store and both error paths use
    // it, so an edit opened here is cancelled on failure and one opened by the caller is left
    // alone.
    const bool wasEditing = m_books->isEditing();
    // store writes the hit and posts at once; a failed post throws AbortOperation, which the
    // handler below catches.
    auto store = [&](const MediaRules::ProgrammeHit& hit) {
        if (!wasEditing) m_books->edit();
        m_books->setValue(QStringLiteral("ANTOLIN_ID"), hit.id);
        m_books->setValue(QStringLiteral("ANTOLIN"), 1);
        m_books->setValue(QStringLiteral("ANTOLIN_SINCE"),
                          hit.since.isValid() ? QVariant(hit.since) : QVariant());
        m_books->setValue(QStringLiteral("ANTOLIN_NUMREAD"), hit.readCount);
        // READERSAGE is overwritten only for an Antolin hit; a Lepion hit leaves the medium's
        // reading age as it is.
        if (hit.antolin)
            m_books->setValue(QStringLiteral("READERSAGE"),
                              hit.readersAge.isEmpty() ? QVariant() : QVariant(hit.readersAge));
        if (!m_books->post()) throw AbortOperation{};
    };
    try {
        // Antolin is tried first. A hit is stored and marked as in stock, and Lepion is not tried.
        if (const auto hit = MediaRules::findAntolin(*m_dm.ZConnection1, keys)) {
            store(*hit);
            MediaRules::markAntolinInStock(*m_dm.ZConnection1, keys);
            return;
        }
        // Lepion is searched only when the medium has a short ISBN.
        if (m_books->text(QStringLiteral("ISBN_SHORT")).isEmpty()) return;
        if (const auto hit = MediaRules::findLepion(*m_dm.ZConnection1, keys)) store(*hit);
    } catch (const DbError& e) {
        // the medium keeps its previous programme fields
        if (!wasEditing && m_books->isEditing()) m_books->cancel();
        Dialogs::instance().showMessage(e.message());
    } catch (const AbortOperation&) {
        if (!wasEditing && m_books->isEditing()) m_books->cancel();
    }
}

// ---------------------------------------------------------------- cover picture

void TfrmMedia::btnInsertImageClick()
{
    if (!m_books->hasCurrentRow()) return;
    // a new medium is saved first: the picture is linked to its ID
    if (!postRecord()) return;
    // The cover panel gets the askImageAction callback for its choice of what to do with an
    // existing picture.
    details->cover->insertImage(askImageAction);
}

// The picture is cleared on screen and IMAGEID is set to null and saved; only after a successful
// save does the panel remove the stored image, so a failed save leaves the image in place.
void TfrmMedia::btnDeleteImageClick()
{
    if (!m_books->hasCurrentRow()) return;
    details->cover->showPicture({});
    if (!m_books->isEditing()) m_books->edit();
    m_books->setValue(QStringLiteral("IMAGEID"), QVariant());
    if (!postRecord()) return;
    details->cover->removeImage();
}

// ---------------------------------------------------------------- authors and publishers

// A new author or publisher from its dialog goes into the medium at once.
void TfrmMedia::takeNewReference(const std::function<std::optional<int>()>& create, Dataset* list,
                                 const QString& field)
{
    // The medium is saved only with the author or publisher taken: a
    // cancelled dialog leaves a medium being typed as it was, unsaved.
    if (!create || !m_books->hasCurrentRow()) return;
    // create runs the dialog; an empty result or an ID of zero or less means nothing was created
    // and the medium stays as it is.
    const std::optional<int> id = create();
    if (!id || *id <= 0) return;
    // The list is read again before the ID is set, so the new entry is there when the medium
    // points to it.
    list->refresh();
    m_books->edit();
    m_books->setValue(field, *id);
    postRecord();
    binder->reloadLookups();
}

// After the edit dialog the list and the binder's lookups are read again, whatever the dialog did.
void TfrmMedia::editReferences(const std::function<void()>& edit, Dataset* list)
{
    if (!edit) return;
    edit();
    list->refresh();
    binder->reloadLookups();
}

void TfrmMedia::mnNewAuthorClick()
{
    takeNewReference(newAuthor, qryAuthorList, QStringLiteral("AUTHORID"));
}

void TfrmMedia::mnEditAuthorsClick()
{
    editReferences(editAuthors, qryAuthorList);
}

void TfrmMedia::mnNewPublisherClick()
{
    takeNewReference(newPublisher, qryPublisherList, QStringLiteral("PUBLISHERID"));
}

void TfrmMedia::mnEditPublishersClick()
{
    editReferences(editPublishers, qryPublisherList);
}

// "Etikett drucken": the book-data label of this medium alone, straight to
// the receipt printer.
void TfrmMedia::btnPrintLabelClick()
{
    if (!m_books->hasCurrentRow()) return;
    // With a bookLabelType of 0, the refusal text from SingleLabel is shown and nothing is
    // printed.
    if (TSettings(m_dm.qrySettings).bookLabelType() == 0) {
        Dialogs::instance().showMessage(SingleLabel::refusal());
        return;
    }
    // SingleLabel::prepare works on the connection by ID, so pending edits are saved first, and a
    // failed save stops the print.
    if (m_books->isEditing() && !postRecord()) return;
    const int id = m_books->value(QStringLiteral("ID")).toInt();
    const QString file = ReportStore::getReportFilename(m_dm, QStringLiteral("REP_MediaLabel"));
    SingleLabel::prepare(*m_dm.ZConnection1, id, m_books->text(QStringLiteral("BARCODE")));
    // printing is true only while the report run is in progress.
    printing = true;
    ReportRun::runTemplate(m_dm, file, {}, ReportRun::Mode::PrintDirect, this);
    printing = false;
    m_books->refresh(); // the medium no longer waits for its label
    // The refresh may move the cursor, so the printed medium is located again by its ID.
    if (m_books->value(QStringLiteral("ID")).toInt() != id) m_books->locate(QStringLiteral("ID"), id);
}
