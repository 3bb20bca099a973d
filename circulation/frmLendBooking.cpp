// The lending window: reader search, medium search and the bookings.
#include "circulation/fmProtocolList.h"
#include "circulation/frmLend.h"
#include "circulation/loans.h"
#include "data/dmTamlo.h"
#include "data/reservations.h"
#include "data/settings.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/Money.h"
#include "platform/Sound.h"
#include "platform/uiDataBinder.h"
#include "readers/fSelectReader.h"
#include "readers/fmrSelectMedium.h"

#include <QApplication>
#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <optional>

namespace {

// 0, 1 or 2 (= several) rows, without reading a long result to its end.
int rowsUpToTwo(Dataset* ds)
{
    // Fetches in batches of two until two rows are held or the result is complete. A fetchMore
    // that returns 0 ends the loop, so a result that never reports completion cannot spin it.
    // Example: a one-row result holds 1 row, fetchMore adds nothing, and the function returns 1.
    while (ds->fetchedCount() < 2 && !ds->isComplete())
        if (ds->fetchMore(2) == 0) break;
    // Capped at 2, so a dataset that already holds 50 rows still reports 2. Callers only tell
    // none, one and several apart.
    return qMin(ds->fetchedCount(), 2);
}

QString dateText(const QVariant& v)
{
    // A null value gives empty text instead of whatever displayText makes of a null variant.
    return v.isNull() ? QString() : DatasetModel::displayText(v);
}

// The status line under the medium's details, made on first use.
QLabel* statusLabel(QWidget* mediumBox)
{
    // Found by object name, so every booking reuses the one label created for this box.
    auto* label = mediumBox->findChild<QLabel*>(QStringLiteral("lblStatus"));
    if (label) return label;
    label = new QLabel(mediumBox);
    label->setObjectName(QStringLiteral("lblStatus"));
    // The label is placed in the layout only when the box uses a QBoxLayout. Otherwise it stays an
    // unplaced child.
    if (auto* box = qobject_cast<QBoxLayout*>(mediumBox->layout())) {
        box->addWidget(label);
        // Shown and laid out now: the booking does not return to the event loop.
        label->show();
        box->activate();
    }
    return label;
}

// Busy cursor and status text while a booking runs: it may wait for another
// workstation's lock up to the lock time-out. The event loop does not run
// meanwhile (the booking uses the window's connection), so the text is
// painted at once.
class BookingNotice
{
public:
    // repaint paints at once, unlike update, which is what lets the text appear while the event
    // loop is blocked.
    explicit BookingNotice(QWidget* mediumBox) : m_label(statusLabel(mediumBox))
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_label->setText(Lending::kBookingRuns);
        m_label->repaint();
    }
    // Runs on every exit from the scope, early returns included, so the cursor and the text never
    // stay behind.
    ~BookingNotice()
    {
        m_label->clear();
        QApplication::restoreOverrideCursor();
    }
    // A copy would call restoreOverrideCursor twice for one setOverrideCursor and unbalance the
    // cursor stack.
    BookingNotice(const BookingNotice&) = delete;
    BookingNotice& operator=(const BookingNotice&) = delete;

private:
    QLabel* m_label;
};

} // namespace

// ---------------------------------------------------------------- reader

void TfrmLend::edSearchReaderExit()
{
    // The raw text is kept for m_lastReaderKey. The search uses the scanner-normalised key.
    const QString typed = edSearchReader->text();
    const QString key = Lending::scannerText(typed);
    // An empty key does nothing, so leaving an empty field keeps the reader shown.
    if (key.isEmpty()) return;
    // The rollback restores the previous value. When scanReaderCard calls this from
    // edSearchBookExit, m_searching therefore stays true until the outer handler ends.
    const QScopedValueRollback<bool> searching(m_searching, true);
    m_lastReaderKey = typed;
    guarded([this, key] {
        // postRemark runs while the previous reader's dataset is still open and mmInfo still holds
        // its text, before both are cleared.
        postRemark();
        qrySearchReader->close();
        // The list is not reopened here because FilterProtocol below rebuilds it for the new
        // reader.
        clearAll(false);
        // Search kinds are tried in order and the first with any row wins. If none matches, the
        // dataset keeps the last kind's empty result and rows is 0.
        for (const Lending::SearchKind kind : Lending::readerSearchOrder(key))
            if (openReaderSearch(kind, key)) break;
        const int rows = rowsUpToTwo(qrySearchReader);
        if (rows == 1) {
            showReader();
            // In direct mode the caller has set fbookID, so finding the one reader books the
            // medium at once.
            if (directMode) Book_in_out();
        } else if (rows == 0) {
            // With no reader, the medium field is disabled and read-only, so no scan can book
            // against reader 0.
            edSearchBook->setEnabled(false);
            edSearchBook->setReadOnly(true);
            Sound::warning();
            fReaderID = 0;
            Dialogs::instance().showMessage(Lending::kNoReader);
            edSearchReader->setFocus();
        } else {
            // With two or more rows, the selection dialog works on this same dataset. Its chosen
            // row becomes the current row that showReader reads.
            TfrmSelectReader select(m_dm, this);
            select.setDataSet(qrySearchReader);
            Dialogs::instance().execModal(&select);
            // A cancelled selection leaves the fields as clearAll left them.
            if (!select.bCancelSelection && qrySearchReader->currentRow() >= 0) {
                showReader();
                if (directMode) Book_in_out();
            }
        }
    });
    // Runs as its own guarded call after the search, so the list follows whichever reader, or
    // none, is now set.
    guarded([this] { FilterProtocol(); });
}

bool TfrmLend::openReaderSearch(Lending::SearchKind kind, const QString& key)
{
    // The dataset is closed and its parameters are cleared before the next kind's SQL, so no bind
    // from an earlier kind remains.
    qrySearchReader->close();
    qrySearchReader->setSQL(Lending::readerSearchSql(kind));
    qrySearchReader->clearParams();
    Lending::bindReaderSearch(*qrySearchReader, key);
    qrySearchReader->open();
    return rowsUpToTwo(qrySearchReader) > 0;
}

void TfrmLend::showReader()
{
    // Reads the current row of qrySearchReader. The counts are set before ChkBookCount, which
    // checks BookCount against MaxBooks.
    Dataset* r = qrySearchReader;
    lblLastname->setText(r->text(QStringLiteral("LASTNAME")));
    lblFirstname->setText(r->text(QStringLiteral("FIRSTNAME")));
    lblClass->setText(r->text(QStringLiteral("CLASSNAME")));
    lblEmail->setText(r->text(QStringLiteral("EMAIL")));
    MaxBooks = r->value(QStringLiteral("MAXBOOKS")).toInt();
    BookCount = r->value(QStringLiteral("BOOKCOUNT")).toInt();
    SchoolbookCount = r->value(QStringLiteral("SCHOOLBOOKCOUNT")).toInt();
    showCounts();
    lblMaxBooks->setText(QString::number(MaxBooks));
    const QVariant fee = r->value(QStringLiteral("ANNUAL_FEE"));
    // A null fee shows as empty. Otherwise the stored text is formatted as money.
    lblFee->setText(fee.isNull() ? QString() : Money::fromString(fee.toString()).toString(true));
    const QVariant paid = r->value(QStringLiteral("LAST_PAYMENT"));
    lblLastPayment->setText(dateText(paid));
    lblLastPayment->setStyleSheet(
        Lending::isPaymentOverdue(paid, Clock::now()) ? QStringLiteral("color: red;") : QString());
    // fReaderID is set before the buttons below test it.
    fReaderID = r->value(QStringLiteral("ID")).toInt();
    mmInfo->setReadOnly(false);
    btnEdit->setEnabled(fReaderID > 0 && bool(editReader));
    btnShowLoans->setEnabled(fReaderID > 0 && bool(showLoans));
    // The check with vorher true warns on the reader alone, before any medium is scanned.
    ChkBookCount(true);
    edSearchBook->setEnabled(true);
    edSearchBook->setReadOnly(false);
    edSearchBook->setFocus();
}

bool TfrmLend::ChkBookCount(bool vorher)
{
    // The near-maximum margin is read from the settings on every call.
    const int nearMax = TSettings(m_dm.qrySettings).showNearMaxCount();
    showCounts();
    setMaxColour(Lending::MaxColour::Black);
    // Without a current medium row, the check counts as for an ordinary medium.
    const bool schoolbook =
        qrySearchBook->hasCurrentRow() && qrySearchBook->value(QStringLiteral("ISSCHOOLBOOK")).toInt() == 1;
    const Lending::MaxCheck check = Lending::checkBookCount(BookCount, MaxBooks, nearMax, vorher, schoolbook);
    setMaxColour(check.colour);
    if (!check.message.isEmpty()) {
        Sound::warning();
        Dialogs::instance().showMessage(check.message);
    }
    // Callers act on this answer. bookLoan's checkMaximum step lets the loan go on only when it is
    // true.
    return check.answer;
}

void TfrmLend::btnNewClick()
{
    if (!editReader) return;
    postRemark();
    // When the readers window reports nothing saved, the window stays as it was.
    if (!editReader(true)) return;
    // The new reader is the current row of the shared readers list.
    const Dataset* r = m_dm.qryReaders;
    if (!r->hasCurrentRow()) return;
    // The reader now comes from qryReaders, so the search dataset is closed and currentReader()
    // reads no class from an earlier search.
    qrySearchReader->close();
    // The remark stays editable only for a reader found by a search, where showReader makes it
    // writable.
    mmInfo->setReadOnly(true);
    fReaderID = r->value(QStringLiteral("ID")).toInt();
    lblLastname->setText(r->text(QStringLiteral("LASTNAME")));
    lblFirstname->setText(r->text(QStringLiteral("FIRSTNAME")));
    lblClass->setText(r->text(QStringLiteral("CLASS_PREFIX")) + r->text(QStringLiteral("CLASS")) +
                      r->text(QStringLiteral("CLASS_SUFFIX")));
    lblEmail->setText(r->text(QStringLiteral("EMAIL")));
    // A new reader has no loans yet, so the counts and their label are set directly.
    BookCount = 0;
    SchoolbookCount = 0;
    lblCount->setText(QStringLiteral("0 / 0"));
    // The reader's own MAXTITLES applies when B_MAXTITLES is non-zero, otherwise the settings'
    // default. Example: B_MAXTITLES 1 and MAXTITLES 3 give 3. B_MAXTITLES 0 gives the settings
    // value.
    MaxBooks = r->value(QStringLiteral("B_MAXTITLES")).toInt() != 0
                   ? r->value(QStringLiteral("MAXTITLES")).toInt()
                   : TSettings(m_dm.qrySettings).maxBooks();
    lblMaxBooks->setText(QString::number(MaxBooks));
    btnEdit->setEnabled(bool(editReader));
    btnShowLoans->setEnabled(bool(showLoans));
    ChkBookCount(true);
    edSearchBook->setEnabled(true);
    edSearchBook->setReadOnly(false);
    edSearchBook->setFocus();
}

void TfrmLend::btnEditClick()
{
    if (!editReader || fReaderID <= 0) return;
    postRemark();
    Dataset* readers = m_dm.qryReaders;
    // editReader works on the current row of the shared list, so the list is opened and positioned
    // on this reader first.
    if (!readers->isActive()) readers->open();
    // A reader missing from the list opens no dialog.
    if (!readers->locate(QStringLiteral("ID"), fReaderID)) return;
    editReader(false);
    // The reader is located again after the dialog, because editing may have moved or reread the
    // list.
    if (!readers->locate(QStringLiteral("ID"), fReaderID)) return;
    lblLastname->setText(readers->text(QStringLiteral("LASTNAME")));
    lblFirstname->setText(readers->text(QStringLiteral("FIRSTNAME")));
    lblClass->setText(readers->text(QStringLiteral("CLASS_PREFIX")) + readers->text(QStringLiteral("CLASS")) +
                      readers->text(QStringLiteral("CLASS_SUFFIX")));
    lblEmail->setText(readers->text(QStringLiteral("EMAIL")));
    // The remark may have been changed there.
    if (qrySearchReader->isActive()) qrySearchReader->refresh();
}

void TfrmLend::btnShowLoansClick()
{
    if (showLoans && fReaderID > 0) showLoans(fReaderID);
}

void TfrmLend::btnOpenBookClick()
{
    // fbookID is the fallback when no medium row is current, as in direct mode before a search.
    int id = fbookID;
    if (qrySearchBook->hasCurrentRow()) id = qrySearchBook->value(QStringLiteral("ID")).toInt();
    if (showMedium && id > 0) showMedium(id);
}

// ---------------------------------------------------------------- medium

void TfrmLend::edSearchBookExit()
{
    const QString text = Lending::scannerText(edSearchBook->text());
    if (text.isEmpty()) return;
    const QScopedValueRollback<bool> searching(m_searching, true);
    // In Automatik every scan, reader cards included, goes through automatikScan.
    if (mode() == AutomatikMode) {
        automatikScan(text);
        return;
    }
    // In lending or return, a reader card scanned into the medium field changes the reader instead
    // of searching a medium.
    if (Lending::isReaderCard(text)) {
        scanReaderCard(text);
        return;
    }
    // The booking already happened inside Book_in_out. The field is cleared and the buttons are
    // disabled so the same medium cannot be booked again by a click.
    Book_in_out();
    edSearchBook->clear();
    btnOut->setEnabled(false);
    btnBack->setEnabled(false);
    // Focus is set only when the field is enabled, since a failed reader search disables it.
    if (edSearchBook->isEnabled()) edSearchBook->setFocus();
}

void TfrmLend::scanReaderCard(const QString& code)
{
    // A reader card implies lending, so return mode switches to lending as if rgMode had been
    // clicked.
    if (mode() == 1) setMode(0);
    edSearchReader->setText(code);
    edSearchReaderExit();
    edSearchBook->setFocus();
}

void TfrmLend::Book_in_out()
{
    guarded([this] {
        // SearchMode is cleared right after use, so an "ID" search set by a caller applies to one
        // search only.
        const Lending::SearchValues values =
            Lending::mediumSearchValues(SearchMode, directMode, fbookID, edSearchBook->text());
        SearchMode.clear();
        findMedium(values);
        const int rows = rowsUpToTwo(qrySearchBook);
        // Exactly one medium is shown and then booked by mode: 1 takes it back, any other mode
        // lends it.
        if (rows == 1) {
            showMediumData();
            if (mode() == 1)
                btnBackClick();
            else
                btnOutClick();
        } else {
            // Nothing of an earlier medium stays on screen to be booked by one more click.
            clearMediumLabels();
            btnOut->setEnabled(false);
            btnBack->setEnabled(false);
            edSearchBook->setEnabled(true);
            Sound::warning();
            // Several rows remain only when the selection in findMedium was cancelled, since a
            // chosen medium is reopened by id as one row.
            Dialogs::instance().showMessage(rows > 1 ? Lending::kSeveralMedia : Lending::kNoMedium);
        }
    });
}

bool TfrmLend::openMediumSearch(Lending::SearchKind kind, const Lending::SearchValues& values)
{
    // Same close, clear, bind and open order as the reader search.
    qrySearchBook->close();
    qrySearchBook->clearParams();
    qrySearchBook->setSQL(Lending::mediumSearchSql(kind));
    Lending::bindMediumSearch(*qrySearchBook, values);
    qrySearchBook->open();
    return rowsUpToTwo(qrySearchBook) > 0;
}

void TfrmLend::findMedium(const Lending::SearchValues& values)
{
    using Lending::SearchKind;
    m_pictureId = 0; // a new search reads the cover anew
    // The first kind that returns any row wins. Zero or one row goes back to the caller unchanged.
    for (const SearchKind kind : Lending::mediumSearchOrder(values))
        if (openMediumSearch(kind, values)) break;
    if (rowsUpToTwo(qrySearchBook) < 2) return;

    TfmrSelectMedium select(m_dm, this);
    select.setDataSet(qrySearchBook);
    Dialogs::instance().execModal(&select);
    // On cancel, fbookID becomes 0 and the dataset still holds several rows, which the caller then
    // reports.
    if (select.bCancelSelection) {
        fbookID = 0;
        return;
    }
    fbookID = select.selectedMedium;
    Lending::SearchValues chosen;
    chosen.key = Lending::kIdSearchKey;
    chosen.id = fbookID;
    // The chosen medium is reopened by id, so the dataset holds exactly that one row.
    openMediumSearch(SearchKind::Id, chosen);
}

void TfrmLend::showMediumData()
{
    const Dataset* b = qrySearchBook;
    lblTitle->setText(b->text(QStringLiteral("TITLE")));
    lblInventoryNo->setText(b->text(QStringLiteral("INVENTORYNO")));
    lblBarcode->setText(b->text(QStringLiteral("BARCODE")));
    lblISBN->setText(b->text(QStringLiteral("ISBN")));
    lblReadersAge->setText(b->text(QStringLiteral("READERSAGE")));
    lblAuthor->setText(b->text(QStringLiteral("AUTHOR")));
    lblPublisher->setText(b->text(QStringLiteral("PUBLISHER")));
    // Only ANTOLIN 1 shows "ja". Zero, null and any other value show "nein".
    lblAntolin->setText(b->value(QStringLiteral("ANTOLIN")).toInt() == 1 ? QStringLiteral("ja")
                                                                         : QStringLiteral("nein"));
    lblAntolinSince->setText(dateText(b->value(QStringLiteral("ANTOLIN_SINCE"))));
    lblAntolinNumRead->setText(b->text(QStringLiteral("ANTOLIN_NUMREAD")));
    btnOpenBook->setEnabled(bool(showMedium));
    showPicture(b->value(QStringLiteral("IMAGEID")));
}

void TfrmLend::showPicture(const QVariant& imageId)
{
    // A null image id counts as 0, meaning no cover.
    const int id = imageId.isNull() ? 0 : imageId.toInt();
    // When showMediumData runs again after a booking with the same image id, the cover on screen
    // is kept and not read again.
    if (id > 0 && id == m_pictureId) return;
    imgCover->clear();
    // Reset before loading, so a failed read or decode leaves no picture and no remembered id.
    m_pictureId = 0;
    if (id < 1) return;
    const QByteArray bytes = Lending::coverImage(*m_dm.ZConnection1, id);
    if (bytes.isEmpty()) return;
    QImage image;
    if (!image.loadFromData(bytes, "JPEG") && !image.loadFromData(bytes)) return; // undecodable: no picture
    // Scaled to the label's current size, keeping the aspect ratio.
    imgCover->setPixmap(
        QPixmap::fromImage(image).scaled(imgCover->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_pictureId = id;
}

// ---------------------------------------------------------------- lending

void TfrmLend::btnOutClick()
{
    // Needs typed text unless in direct mode, where the medium comes from fbookID.
    if (edSearchBook->text().isEmpty() && !directMode) return;
    // Only the one medium on screen is booked (not the first of several found).
    if (!qrySearchBook->hasCurrentRow() || rowsUpToTwo(qrySearchBook) != 1) return;
    // Starts default-constructed with booked false. bookLoan's result is copied out through the
    // lambda's reference.
    Lending::LoanResult loan;
    guarded([this, &loan] { loan = bookLoan(); });
    edSearchBook->clear();
    if (loan.booked) m_booked = true;
    // Direct lending is one-shot: the outcome is reported and the window closes, booked or not.
    if (directMode) {
        if (loan.booked)
            Dialogs::instance().showMessage(Lending::kLoanBooked);
        else if (loan.returnedFirst)
            Dialogs::instance().showMessage(Lending::kReturnBooked);
        close();
    }
}

Lending::Reader TfrmLend::currentReader() const
{
    Lending::Reader reader;
    reader.id = fReaderID;
    // The class number is read only from a search row. A reader taken from the readers list has
    // none.
    if (qrySearchReader->hasCurrentRow())
        reader.grade = qrySearchReader->value(QStringLiteral("CLASS")).toInt();
    reader.maxBooks = MaxBooks;
    reader.bookCount = BookCount;
    reader.schoolbookCount = SchoolbookCount;
    return reader;
}

Lending::LoanResult TfrmLend::bookLoan()
{
    // A snapshot of the row before any booking. Later refreshes of qrySearchBook do not change it.
    const Lending::Medium medium = Lending::mediumOf(*qrySearchBook);
    Lending::LoanResult loan;
    // The medium's reader as the librarian saw it; the booking compares it
    // under the medium's lock.
    int shownReader = medium.readerId;
    Lending::LendSteps steps;
    // A step runLendChecks may call. After a successful return the medium is free, so shownReader
    // becomes 0 and the loan is booked against no holder.
    steps.returnFirst = [this, &medium, &shownReader, &loan] {
        if (!bookReturn()) return false;
        loan.returnedFirst = true;
        shownReader = 0;
        // Back from the other reader: the reserving reader learns of it, unless
        // he is the one standing here.
        if (medium.reservedReaderId > 0 && medium.reservedReaderId != fReaderID) reservationBack(medium);
        return true;
    };
    steps.handleReservation = [this](const Lending::Medium& m) {
        return m_dm.HandleReservation(LoanDirection::Out, m.id, fReaderID, m.reservedReaderId, m.reservedFrom,
                                      m.reservedUntil);
    };
    // The check with vorher false judges the loan of this medium.
    steps.checkMaximum = [this] { return ChkBookCount(false); };
    // A refusal leaves loan.booked false and loan.refusal set.
    if (!Lending::runLendChecks(medium, currentReader(), steps, &loan.refusal)) return loan;

    // In direct mode with fbookID differing from the row on screen, fbookID is booked with
    // kAnyState, since the shown holder belongs to another medium. Example: fbookID 17 and row id
    // 12 book 17 with kAnyState.
    const bool otherMedium = directMode && fbookID > 0 && fbookID != medium.id;
    const int bookId = directMode && fbookID > 0 ? fbookID : medium.id;
    {
        // The inner scope ends the notice as soon as the booking returns, before any message box.
        const BookingNotice notice(edSearchBook->parentWidget());
        loan.booking =
            Lending::book(*m_dm.ZConnection1, QStringLiteral("O"), fReaderID, bookId, m_dm.session.userId,
                          m_dm.fMandant, otherMedium ? Lending::kAnyState : shownReader);
    }
    // Outdated means nothing was booked. The medium is reread and shown with a message.
    if (loan.booking.outdated) {
        loan.refusal = Lending::Refusal::ChangedElsewhere;
        mediumChangedElsewhere();
        return loan;
    }
    // A negative status from P_PROTOCOL is shown as its number.
    if (loan.booking.status < 0) {
        loan.refusal = Lending::Refusal::Status;
        Sound::warning();
        Dialogs::instance().showMessage(QString::number(loan.booking.status));
        return loan;
    }
    loan.booked = true;
    // After the booking the protocol list is refiltered and the new row selected. The medium is
    // reread, and the count is raised locally instead of requerying the reader.
    FilterProtocol();
    m_protocol->showProtocolRow(loan.booking.protocolId);
    qrySearchBook->refresh();
    showMediumData();
    edSearchBook->clear();
    if (medium.schoolbook)
        ++SchoolbookCount;
    else
        ++BookCount;
    showCounts();
    return loan;
}

void TfrmLend::mediumChangedElsewhere()
{
    Sound::warning();
    // Reread so the screen shows the state the other workstation left. If the row is gone, the
    // labels are cleared.
    qrySearchBook->refresh();
    if (qrySearchBook->currentRow() >= 0)
        showMediumData();
    else
        clearMediumLabels();
    Dialogs::instance().showMessage(Lending::kChangedElsewhere);
}

// ---------------------------------------------------------------- return

void TfrmLend::btnBackClick()
{
    if (!directMode && edSearchBook->text().isEmpty()) return;
    if (!qrySearchBook->hasCurrentRow() || rowsUpToTwo(qrySearchBook) != 1) return;
    // A snapshot taken before the booking, used for the reservation afterwards.
    const Lending::Medium medium = Lending::mediumOf(*qrySearchBook);
    bool booked = false;
    bool outdated = false;
    guarded([this, &booked, &outdated] { booked = bookReturn(&outdated); });
    if (booked) m_booked = true;
    // Only a visible direct window reports and closes. returnById runs hidden and gets neither.
    if (directMode && isVisible()) {
        // Only a booked return is reported as one.
        if (booked) Dialogs::instance().showMessage(Lending::kReturnBooked);
        close();
    }
    // The reservation is handled after the return whenever the medium was reserved and not changed
    // elsewhere.
    if (medium.reservedReaderId > 0 && !outdated) guarded([this, &medium] { reservationBack(medium); });
}

void TfrmLend::reservationBack(const Lending::Medium& medium)
{
    m_dm.HandleReservation(LoanDirection::Back, medium.id, fReaderID, medium.reservedReaderId,
                           medium.reservedFrom, medium.reservedUntil);
}

bool TfrmLend::bookReturn(bool* outdated, Lending::Booking* booking)
{
    const Lending::Medium medium = Lending::mediumOf(*qrySearchBook);
    // The notice shows while the booking proper runs.
    std::optional<BookingNotice> notice;
    // returnMedium turns the notice on and off around the booking proper through this callback.
    const auto busy = [this, &notice](bool running) {
        if (running)
            notice.emplace(edSearchBook->parentWidget());
        else
            notice.reset();
    };
    const Loans::Return r = Loans::returnMedium(*m_dm.ZConnection1, medium.id, medium.readerId,
                                                m_dm.session.userId, m_dm.fMandant, busy);
    const Lending::Booking& b = r.booking;
    // The booking is handed out for every outcome, also when the function returns false.
    if (booking) *booking = b;
    switch (r.outcome) {
    case Loans::ReturnOutcome::ChangedElsewhere:
        if (outdated) *outdated = true;
        mediumChangedElsewhere();
        return false;
    case Loans::ReturnOutcome::NotLent:
        Sound::warning();
        Dialogs::instance().showMessage(Lending::kNotLent);
        return false;
    case Loans::ReturnOutcome::NoOpenLoan:
    case Loans::ReturnOutcome::Booked:
        break;
    }
    // The last return reader is recorded both for a booked return and for a medium with no open
    // loan.
    if (b.readerId > 0) m_lastReturnReader = b.readerId;
    // With no open loan, true is returned without refiltering the list or changing the counts,
    // only rereading the medium.
    if (r.outcome == Loans::ReturnOutcome::NoOpenLoan) {
        // The medium is free all the same.
        Sound::warning();
        Dialogs::instance().showMessage(QString::number(b.status) + QStringLiteral("\n\r") +
                                        Lending::kNoOpenLoan);
        qrySearchBook->refresh();
        return true;
    }
    FilterProtocol();
    lblDays->setText(QString::number(b.days));
    lblDunningFee->setText(b.fee.toString(true));
    m_protocol->showProtocolRow(b.protocolId);
    edSearchBook->clear();
    // The counts drop only when the returned medium belonged to the reader on screen. Example:
    // reader 5 with BookCount 3 returns an own ordinary medium and gets 2. A medium of reader 8
    // changes nothing.
    if (fReaderID > 0 && fReaderID == medium.readerId) {
        if (medium.schoolbook)
            --SchoolbookCount;
        else
            --BookCount;
        showCounts();
    }
    qrySearchBook->refresh();
    showMediumData();
    return true;
}

// ---------------------------------------------------------------- Automatik

void TfrmLend::automatikScan(const QString& code)
{
    // The field is cleared first. The default outcome stands when the step never assigns one.
    edSearchBook->clear();
    Automatik::Outcome outcome{Automatik::Result::NotBooked, QStringLiteral("Nichts gebucht: ") + code};
    guarded(
        [this, &code, &outcome] { outcome = automatikStep(Automatik::identify(*m_dm.ZConnection1, code)); });
    // Sound and line both follow the outcome.
    Automatik::sound(outcome);
    showAutomatikLine(outcome);
    // The desk never leaves the scanner field, whatever was found.
    edSearchBook->setEnabled(true);
    edSearchBook->setReadOnly(false);
    edSearchBook->clear();
    updateBookingButtons();
    edSearchBook->setFocus();
}

QString TfrmLend::automatikLine() const
{
    return lblAutomatik->text();
}

Automatik::Outcome TfrmLend::automatikStep(const Automatik::Code& code)
{
    using Automatik::Kind;
    switch (code.kind) {
    case Kind::Reader:
        edSearchReader->setText(code.text);
        edSearchReaderExit();
        // A reader search that finds no one or whose selection is cancelled leaves fReaderID at 0
        // or below.
        if (fReaderID <= 0) return Automatik::readerNotChosen(code.text);
        return Automatik::readerSet(Automatik::readerName(lblLastname->text(), lblFirstname->text()));
    case Kind::NoReader:
        return Automatik::readerNotFound(code.text);
    case Kind::Unknown:
        return Automatik::unknown(code.text);
    case Kind::Medium:
    case Kind::SeveralMedia:
        break;
    }
    return automatikMedium(code);
}

Automatik::Outcome TfrmLend::automatikMedium(const Automatik::Code& code)
{
    // A code identified as one medium is searched by its id. Several media use the text, so
    // findMedium offers the title selection.
    Lending::SearchValues values = Lending::mediumSearchValues(QString(), false, 0, code.text);
    if (code.kind == Automatik::Kind::Medium) {
        values.key = Lending::kIdSearchKey;
        values.id = code.bookId;
    }
    findMedium(values); // several: the title selection
    // Anything but exactly one row, a cancelled selection included, clears the medium labels and
    // books nothing.
    if (rowsUpToTwo(qrySearchBook) != 1) {
        clearMediumLabels();
        return Automatik::mediumNotChosen(code.text);
    }
    showMediumData();
    const Lending::Medium medium = Lending::mediumOf(*qrySearchBook);
    // actionFor chooses from the medium and the current reader whether to take it back, lend it,
    // or ask for a reader.
    switch (Automatik::actionFor(medium, fReaderID)) {
    case Automatik::Action::Return:
        return automatikReturn(medium);
    case Automatik::Action::Lend:
        return automatikLoan(medium);
    case Automatik::Action::NoReader:
        break;
    }
    return Automatik::noReader(medium.title);
}

// Back from whoever holds it, with every step of "Rückgabe buchen"; the
// current reader stays.
Automatik::Outcome TfrmLend::automatikReturn(const Lending::Medium& medium)
{
    Lending::Booking booking;
    bool outdated = false;
    // The reservation follows the return unless the medium was changed elsewhere, even when
    // nothing was booked.
    const bool booked = bookReturn(&outdated, &booking);
    if (booked) m_booked = true;
    if (medium.reservedReaderId > 0 && !outdated) reservationBack(medium);
    if (!booked) return Automatik::notReturned(medium.title);
    return Automatik::returned(medium.title, Automatik::borrowerName(medium.readerName), booking);
}

// To the current reader, with every check of "Ausgabe buchen".
Automatik::Outcome TfrmLend::automatikLoan(const Lending::Medium& medium)
{
    const Lending::LoanResult loan = bookLoan();
    if (!loan.booked) return Automatik::refused(medium.title, loan.refusal, loan.booking.status);
    m_booked = true;
    const QString reader = Automatik::readerName(lblLastname->text(), lblFirstname->text());
    // The due date is read through the new protocol row.
    return Automatik::lent(reader, medium.title,
                           Automatik::dueDate(*m_dm.ZConnection1, loan.booking.protocolId));
}

void TfrmLend::showAutomatikLine(const Automatik::Outcome& outcome)
{
    // The Reader result keeps the default colour. Lent and Returned get their own colours, and
    // every other result gets the third colour.
    QColor colour(Qt::black);
    switch (outcome.result) {
    case Automatik::Result::Lent:
        colour = QColor(0x00, 0x70, 0x20);
        break;
    case Automatik::Result::Returned:
        colour = QColor(0x10, 0x40, 0xA0);
        break;
    case Automatik::Result::Reader:
        break;
    default:
        colour = QColor(0xB0, 0x00, 0x00);
        break;
    }
    QPalette p = lblAutomatik->palette();
    p.setColor(QPalette::WindowText, colour);
    lblAutomatik->setPalette(p);
    lblAutomatik->setText(outcome.line);
    // The tooltip carries the full line in case the label cuts it off.
    lblAutomatik->setToolTip(outcome.line);
}
