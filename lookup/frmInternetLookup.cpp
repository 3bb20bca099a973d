/*
 * Shows the result of one book lookup from an internet service and takes the ticked fields into
 * the current record. Each showing builds a new LookupSearch in FormActivate, with a fresh context
 * and a reset cancel token, wires its callbacks to the widgets, reads the stored service and runs
 * the first search. Every search and browse step goes through runGuarded, which allows one request
 * at a time and copies the search's result into the widgets afterwards. btnOKClick reads the ticks
 * and memos back into the result and hands them to LookupTakeOver. In bulk mode the take-over
 * follows the search at once and the window closes itself.
 */
#include "lookup/frmInternetLookup.h"

#include "data/dmTamlo.h"
#include "data/settings.h"
#include "lookup/lookuptakeover.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"
#include "platform/Mail.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the widget, so that creating and naming fit in one expression.
template <class T> T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Value labels can be selected with the mouse and wrap long texts within at least 260 pixels.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = named(new QLabel(parent), name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setWordWrap(true);
    l->setMinimumWidth(260);
    return l;
}

// The order must match LookupService: the combo's index is stored as the setting and compared with
// int(LookupService::Google) and the others, so reordering would change what a stored index means.
const char* const kServices[] = {"amazon", "google", "OpenLibrary", "GBV",     "isbnDB",
                                 "DNB",    "Orvik",  "Kombi-Suche", "EuroBuch"};

} // namespace

TfrmInternetLookup::TfrmInternetLookup(Tdmtamlo_sql& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_cancel(std::make_unique<HttpCancel>())
{
    setObjectName(QStringLiteral("frmInternetLookup"));
    setWindowTitle(QStringLiteral("Buchdatenabfrage in Internet-Datenbanken"));
    panelResult = named(new QWidget(this), "panelResult");
    panelImage = named(new QWidget(this), "panelImage");
    buildResultPanel(panelResult);
    buildImagePanel(panelImage);

    sMemo1 = named(new QPlainTextEdit(this), "sMemo1");
    sMemo1->setReadOnly(true);
    sMemo1->setMaximumHeight(110);
    sMemo1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens where the memo was right-clicked; the position is mapped from the viewport,
    // which is what reports it.
    pmLog = new QMenu(sMemo1);
    QAction* send = pmLog->addAction(QStringLiteral("&Kommunikationsbericht an Orvik senden"));
    send->setObjectName(QStringLiteral("sendLookupError"));
    connect(send, &QAction::triggered, this, &TfrmInternetLookup::sendLookupErrorClick);
    connect(sMemo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmLog->exec(sMemo1->viewport()->mapToGlobal(pos)); });

    auto* top = new QHBoxLayout;
    top->addWidget(panelResult, 3);
    top->addWidget(panelImage, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(sMemo1);
    // buildBar needs the layout above to exist, because it appends the bar to layout().
    buildBar();
    resize(940, 660);
}

TfrmInternetLookup::~TfrmInternetLookup() = default;

void TfrmInternetLookup::buildResultPanel(QWidget* panel)
{
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    int line = 0;
    // Each row puts its tick box in column 0 and its value label in column 1, then moves on to the
    // next grid line.
    auto addRow = [&](FieldRow& row, const char* caption, const char* boxName, const char* labelName) {
        row.box = named(new QCheckBox(QString::fromUtf8(caption), panel), boxName);
        row.label = valueLabel(panel, labelName);
        grid->addWidget(row.box, line, 0, Qt::AlignTop);
        grid->addWidget(row.label, line, 1);
        ++line;
    };
    addRow(rowTitle, "Titel", "cbTitle", "lblTitle");
    // lblTitle is the same label as rowTitle.label, kept under its own name so that it can be
    // styled bold.
    lblTitle = rowTitle.label;
    lblTitle->setStyleSheet(QStringLiteral("font-weight: bold"));
    addRow(rowSubTitle, "Untertitel", "cbSubTitle", "lblSubTitle");
    addRow(rowAuthor, "Autor", "cbAuthor", "lblAuthor");
    addRow(rowPublisher, "Verlag", "cbPublisher", "lblPublisher");
    addRow(rowPublicationDate, "Datum", "cbPublicationDate", "lblPublicationDate");
    // Pages have a caption but no tick box, so they are shown and never taken over on their own.
    lblPagesCaption = named(new QLabel(QStringLiteral("Seiten"), panel), "lblPagesCaption");
    lblPages = valueLabel(panel, "lblPages");
    grid->addWidget(lblPagesCaption, line, 0);
    grid->addWidget(lblPages, line++, 1);
    addRow(rowISBN, "ISBN", "cbISBN", "lblISBN");
    addRow(rowBarcode, "Barcode", "cbBarcode", "lblBarcode");
    addRow(rowPrice, "Preis", "cbPrice", "lblPrice");
    lblUnformattedPrice = named(new QLabel(panel), "lblUnformattedPrice");
    lblUnformattedPrice->hide(); // the number the take-over reads
    addRow(rowEdition, "Ausgabe", "cbEdition", "lblEdition");
    addRow(rowMediaType, "Medienart", "cbMediaType", "lblMediaType");

    cbKeywords = named(new QCheckBox(QStringLiteral("Stichworte"), panel), "cbKeywords");
    memKeywords = named(new QPlainTextEdit(panel), "memKeywords");
    memKeywords->setMaximumHeight(52);
    grid->addWidget(cbKeywords, line, 0, Qt::AlignTop);
    grid->addWidget(memKeywords, line++, 1);
    cbReview = named(new QCheckBox(QStringLiteral("Review"), panel), "cbReview");
    sMemoReview = named(new QPlainTextEdit(panel), "sMemoReview");
    grid->addWidget(cbReview, line, 0, Qt::AlignTop);
    grid->addWidget(sMemoReview, line++, 1);
    // The last row, the review, takes the spare height.
    grid->setRowStretch(line - 1, 1);
    grid->setColumnStretch(1, 1);
}

void TfrmInternetLookup::buildImagePanel(QWidget* panel)
{
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    lblSearchText = named(new QLabel(panel), "lblSearchText");
    lblSearchText->setWordWrap(true);
    lblResults = named(new QLabel(QStringLiteral("Suchergebnisse: "), panel), "lblResults");
    btnPrev = named(new QPushButton(QStringLiteral("<"), panel), "btnPrev");
    btnNext = named(new QPushButton(QStringLiteral(">"), panel), "btnNext");
    for (QPushButton* b : {btnPrev, btnNext}) {
        b->setAutoDefault(false);
        b->setFixedWidth(36);
    }
    connect(btnPrev, &QPushButton::clicked, this, &TfrmInternetLookup::btnPrevClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmInternetLookup::btnNextClick);
    auto* browse = new QHBoxLayout;
    browse->addWidget(lblResults, 1);
    browse->addWidget(btnPrev);
    browse->addWidget(btnNext);
    sImage1 = named(new QLabel(panel), "sImage1");
    sImage1->setAlignment(Qt::AlignCenter);
    sImage1->setMinimumSize(220, 260);
    sImage1->setFrameShape(QFrame::StyledPanel);
    lblNoImage =
        named(new QLabel(QStringLiteral("zu diesem Eintrag wurde\nkein BIld gefunden"), panel), "lblNoImage");
    lblNoImage->setAlignment(Qt::AlignCenter);
    cbPicture = named(new QCheckBox(QStringLiteral("Bild übernehmen"), panel), "cbPicture");
    cbReplaceImage =
        named(new QCheckBox(QStringLiteral("Bilder mit selber ISBN ersetzen"), panel), "cbReplaceImage");
    v->addWidget(lblSearchText);
    v->addLayout(browse);
    v->addWidget(sImage1, 1);
    v->addWidget(lblNoImage);
    v->addWidget(cbPicture);
    v->addWidget(cbReplaceImage);
}

void TfrmInternetLookup::buildBar()
{
    auto* bar = named(new QFrame(this), "sPanel1");
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 4, 0, 0);
    cbItemDataService = named(new QComboBox(bar), "cbItemDataService");
    for (const char* s : kServices)
        cbItemDataService->addItem(QString::fromUtf8(s));
    edSearchText = named(new QLineEdit(bar), "edSearchText");
    edSearchText->setPlaceholderText(QStringLiteral("Suchtext"));
    sCBJapanese = named(new QCheckBox(QStringLiteral("Japan. Zeichen"), bar), "sCBJapanese");
    btnOk = named(new QPushButton(QStringLiteral("markierte Daten übernehmen"), bar), "btnOk");
    Button1 = named(new QPushButton(QStringLiteral("Suche wiederholen"), bar), "Button1");
    btnCancel = named(new QPushButton(QStringLiteral("Abbrechen"), bar), "btnCancel");
    for (QPushButton* b : {btnOk, Button1, btnCancel})
        b->setAutoDefault(false);
    // OK is the only default button, so Enter takes over the ticked data.
    btnOk->setDefault(true);
    // a choice made by the user (not the search's own showing) is stored
    connect(cbItemDataService, qOverload<int>(&QComboBox::activated), this,
            &TfrmInternetLookup::cbItemDataServiceChange);
    connect(btnOk, &QPushButton::clicked, this, &TfrmInternetLookup::btnOKClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmInternetLookup::btnRepeatClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmInternetLookup::btnCancelClick);
    h->addWidget(cbItemDataService);
    h->addWidget(edSearchText, 1);
    h->addWidget(sCBJapanese);
    h->addStretch();
    h->addWidget(btnOk);
    h->addWidget(Button1);
    h->addWidget(btnCancel);
    // layout() is the QVBoxLayout made in the constructor; the cast holds only because buildBar is
    // called after it.
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

// Called before showing: the search text and bulk mode for the next FormActivate; the free-text
// box is emptied so no old text goes with the new lookup.
void TfrmInternetLookup::prepare(const QString& searchText, bool bulk)
{
    SearchText = searchText;
    edSearchText->clear();
    MultiAbruf = bulk;
}

void TfrmInternetLookup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // each showing is a new lookup; it starts once the window is on screen
    QTimer::singleShot(0, this, [this] {
        // By the time the timer fires the window may be hidden again or a search may be running in
        // a nested event loop; then no new lookup starts.
        if (isVisible() && !m_searching) FormActivate();
    });
}

void TfrmInternetLookup::FormActivate()
{
    // A cancel from the previous showing must not stop this lookup, so the close wish and the
    // token are reset first.
    m_closeWanted = false;
    m_cancel->reset();
    LookupContext ctx = LookupContext::load(m_dm.ZConnection1);
    ctx.cancel = m_cancel.get();
    // Replacing m_search drops the previous search, its result and its picture.
    m_search = std::make_unique<LookupSearch>(std::move(ctx));
    LookupSearch& s = *m_search;
    s.state.xmlIndex = 0;
    s.state.xmlIndexOffset = 1;
    s.state.bulk = MultiAbruf;
    btnPrev->hide();
    btnNext->hide();
    cbReplaceImage->setChecked(false);
    m_dm.fActiveMask = objectName();
    s.onSearchLine = [this](const QString& line) {
        // Pairs of "\n\r" become single line breaks; the events let the label repaint but handle
        // no user input here.
        lblSearchText->setText(QString(line).replace(QLatin1String("\n\r"), QLatin1String("\n")));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    s.onMessage = [](const QString& text) { Dialogs::instance().showMessage(text); };
    // setCurrentIndex does not emit activated, so showing the service the search used is not
    // stored as the user's choice.
    s.onServiceShown = [this](int index) { cbItemDataService->setCurrentIndex(index); };
    // Each onBusy(true) pushes a wait cursor and each onBusy(false) pops one, so the search must
    // pair its calls.
    s.onBusy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };

    // Combined is used when the stored service cannot be read; the database error is dropped.
    int service = int(LookupService::Combined);
    try {
        service = LookupServiceSetting::load(*m_dm.ZConnection1);
    } catch (const DbError&) {
    }
    cbItemDataService->setCurrentIndex(service);
    s.service = service;
    // Only Google and DNB take a free search text.
    edSearchText->setVisible(service == int(LookupService::Google) || service == int(LookupService::DNB));
    // Kept so that switching to a service without free text restores the text the lookup was
    // opened with.
    SearchText_old = SearchText;
    s.state.searchText = SearchText;
    ClearResult();
    // OK stays off while the first search runs.
    btnOk->setEnabled(false);
    RunSearch(s.state.xmlIndexOffset);
    btnOk->setEnabled(true);
    // Bulk mode takes the result over at once unless "Abbrechen" came during the search. The
    // queued close repeats the one btnOKClick already makes and does nothing once the window is
    // hidden.
    if (MultiAbruf && !m_closeWanted) {
        btnOKClick();
        QMetaObject::invokeMethod(
            this, [this] { finishClose(QDialog::Accepted); }, Qt::QueuedConnection);
    }
}

void TfrmInternetLookup::runGuarded(const std::function<void()>& step)
{
    // one request at a time; "Abbrechen" during it stops the request and
    // closes the window once the search has come back
    if (m_searching) return;
    // Flag and button are set before the step and restored after it, also when it ends in a
    // database error, which is dropped.
    m_searching = true;
    Button1->setEnabled(false);
    try {
        step();
    } catch (const DbError&) {
    }
    m_searching = false;
    Button1->setEnabled(true);
    // The widgets show the search's state after every step, whether it found something or not.
    showResult();
    // A cancel that came during the request runs now that m_searching is false, so it takes the
    // path that closes the window.
    if (m_closeWanted) btnCancelClick();
}

void TfrmInternetLookup::RunSearch(int startRecord)
{
    if (!m_search) return;
    LookupSearch& s = *m_search;
    // The free text is passed only while its box is visible, that is for Google and DNB.
    s.editText = edSearchText->isHidden() ? QString() : edSearchText->text();
    s.charsetFlag = sCBJapanese->isChecked();
    // The current record's title goes to the search, or an empty one when no book record is
    // current.
    s.recordTitle = m_dm.qryBooks && m_dm.qryBooks->hasCurrentRow()
                        ? m_dm.qryBooks->text(QStringLiteral("TITLE"))
                        : QString();
    // Each search starts a new log; showResult puts it into sMemo1.
    s.log.clear();
    runGuarded([&s, startRecord] { s.run(startRecord); });
    // The search may change the search text; a repeated search uses the changed one.
    SearchText = s.state.searchText;
}

void TfrmInternetLookup::ClearResult()
{
    // Empties the result first so the widgets go blank; repaint draws them at once, since the
    // search that follows blocks the event loop.
    if (m_search) m_search->clearResult();
    showResult();
    lblNoImage->hide();
    repaint();
}

void TfrmInternetLookup::showResult()
{
    if (!m_search) return;
    const LookupSearch& s = *m_search;
    const LookupResult& r = s.result;
    // Each entry pairs a row's widgets with the result's value and whether it is ticked.
    const std::pair<FieldRow*, std::pair<const QString*, bool>> rows[] = {
        {&rowTitle, {&r.title, r.cbTitle}},
        {&rowSubTitle, {&r.subTitle, r.cbSubTitle}},
        {&rowAuthor, {&r.author, r.cbAuthor}},
        {&rowPublisher, {&r.publisher, r.cbPublisher}},
        {&rowPublicationDate, {&r.publicationDate, r.cbPublicationDate}},
        {&rowISBN, {&r.isbn, r.cbISBN}},
        {&rowBarcode, {&r.barcode, r.cbBarcode}},
        {&rowPrice, {&r.price, r.cbPrice}},
        {&rowEdition, {&r.edition, r.cbEdition}},
        {&rowMediaType, {&r.mediaType, r.cbMediaType}}};
    for (const auto& [row, value] : rows) {
        row->label->setText(*value.first);
        row->box->setChecked(value.second);
    }
    lblPages->setText(r.pages);
    lblUnformattedPrice->setText(r.unformattedPrice);
    memKeywords->setPlainText(r.keywords);
    cbKeywords->setChecked(r.cbKeywords);
    sMemoReview->setPlainText(r.review);
    cbReview->setChecked(r.cbReview);
    cbPicture->setChecked(r.cbPicture);
    // The picture is scaled to the label's size less an 8-pixel margin, keeping its aspect ratio.
    if (s.picture.isNull()) {
        sImage1->clear();
    } else {
        sImage1->setPixmap(QPixmap::fromImage(
            s.picture.scaled(sImage1->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // The note appears only when the result reports no image and no picture arrived.
    lblNoImage->setVisible(r.noImage && s.picture.isNull());
    lblResults->setText(s.resultsText.isEmpty() ? QStringLiteral("Suchergebnisse: ") : s.resultsText);
    btnPrev->setVisible(s.browseVisible);
    btnNext->setVisible(s.browseVisible);
    sMemo1->setPlainText(s.log.text());
}

void TfrmInternetLookup::readBoxes()
{
    // what the user ticked or unticked counts, and the texts edited in the memos
    LookupResult& r = m_search->result;
    // Only the ticks and the two memos are read back; the value labels' texts stay as the search
    // set them.
    r.cbTitle = rowTitle.box->isChecked();
    r.cbSubTitle = rowSubTitle.box->isChecked();
    r.cbAuthor = rowAuthor.box->isChecked();
    r.cbPublisher = rowPublisher.box->isChecked();
    r.cbPublicationDate = rowPublicationDate.box->isChecked();
    r.cbISBN = rowISBN.box->isChecked();
    r.cbBarcode = rowBarcode.box->isChecked();
    r.cbPrice = rowPrice.box->isChecked();
    r.cbEdition = rowEdition.box->isChecked();
    r.cbMediaType = rowMediaType.box->isChecked();
    r.cbKeywords = cbKeywords->isChecked();
    r.cbReview = cbReview->isChecked();
    r.cbPicture = cbPicture->isChecked();
    r.keywords = memKeywords->toPlainText();
    r.review = sMemoReview->toPlainText();
}

void TfrmInternetLookup::cbItemDataServiceChange(int index)
{
    if (!m_search) return;
    // Changing the service only stores it and resets reviewAndPrice; no search runs until "Suche
    // wiederholen".
    m_search->state.reviewAndPrice = false;
    m_search->service = index;
    const bool free = index == int(LookupService::Google) || index == int(LookupService::DNB);
    edSearchText->setVisible(free);
    // A service without free text returns to the search text the lookup was opened with.
    if (!free) {
        edSearchText->clear();
        SearchText = SearchText_old;
        m_search->state.searchText = SearchText_old;
    }
    // A failed store is dropped; the choice still holds for this window.
    try {
        LookupServiceSetting::store(*m_dm.ZConnection1, index);
    } catch (const DbError&) {
    }
}

void TfrmInternetLookup::btnRepeatClick()
{
    if (!m_search || m_searching) return;
    // A cancel from before must not stop the repeated search.
    m_cancel->reset();
    btnOk->setEnabled(false);
    RunSearch(m_search->state.xmlIndexOffset);
    btnOk->setEnabled(true);
}

void TfrmInternetLookup::setBrowseStates()
{
    btnPrev->setEnabled(m_search->prevEnabled);
    btnNext->setEnabled(m_search->nextEnabled);
}

void TfrmInternetLookup::btnPrevClick()
{
    if (!m_search || m_searching) return;
    // Both buttons stay off during the request; setBrowseStates then enables them as the search
    // allows.
    btnPrev->setEnabled(false);
    btnNext->setEnabled(false);
    runGuarded([this] { m_search->prev(); });
    setBrowseStates();
}

void TfrmInternetLookup::btnNextClick()
{
    if (!m_search || m_searching) return;
    btnPrev->setEnabled(false);
    btnNext->setEnabled(false);
    runGuarded([this] { m_search->next(); });
    setBrowseStates();
}

void TfrmInternetLookup::btnOKClick()
{
    if (!m_search || m_searching) return;
    // The user's ticks and edited memos must be in the result before it is copied into the
    // take-over input.
    readBoxes();
    LookupTakeOver::Input in;
    in.result = m_search->result;
    in.picture = m_search->picture;
    in.replaceImage = cbReplaceImage->isChecked();
    in.bulk = MultiAbruf;
    const LookupTakeOver::Outcome out = LookupTakeOver::apply(m_dm, in);
    if (!out.subTitleShown.isEmpty()) rowSubTitle.label->setText(out.subTitleShown);
    // The callbacks are optional and called only when set; the label page prints only when the
    // record was posted and fullLabelPage answers true.
    if (!out.subject.isEmpty() && showSubject) showSubject(out.subject);
    if (out.posted && fullLabelPage && printLabelPage && fullLabelPage()) printLabelPage(true);
    finishClose(QDialog::Accepted);
}

void TfrmInternetLookup::btnCancelClick()
{
    if (m_searching) {
        // the request stops; the window closes when the search has come back
        m_closeWanted = true;
        m_cancel->cancel();
        return;
    }
    // The take-over is told of the cancel before the window closes as rejected.
    LookupTakeOver::cancel(m_dm);
    finishClose(QDialog::Rejected);
}

void TfrmInternetLookup::reject()
{
    btnCancelClick();
}

void TfrmInternetLookup::finishClose(int result)
{
    // done only while visible, so a second close is a no-op, as with bulk mode's queued close
    // after btnOKClick has already closed.
    if (isVisible()) done(result);
}

void TfrmInternetLookup::sendLookupErrorClick()
{
    // The memo's text is what gets saved to the file attached below.
    LookupLog log;
    log.appendText(sMemo1->toPlainText());
    const QString file = HttpTransport::saveLookupLog(log);
    const TSettings settings(m_dm.qrySettings);
    TMailMessage m;
    m.Subject = QStringLiteral("Fehlerlog der Internet-Buchabfrage");
    // The body's lines are separated by "\n\r", as elsewhere in the lookup's messages.
    m.Body = QStringLiteral("Fehler bei der Internetbuchabfrage\n\rBücherei: ") + settings.libraryName() +
             QStringLiteral("\n\rEMail: ") + settings.email() +
             QStringLiteral("\n\rFehlerbeschreibungen siehe Anhang");
    m.FromName = settings.libraryName();
    m.FromAddress = settings.email();
    m.ToName = Mail::supportName();
    m.ToAddress = Mail::supportAddress();
    m.AttachPath1 = file;
    m.AttachName1 = QStringLiteral("Buchabfrage.log");
    // The message is handed to SendMailMapi with the saved log attached as "Buchabfrage.log".
    SendMailMapi(m);
}
