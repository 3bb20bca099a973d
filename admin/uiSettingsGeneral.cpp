// The pages "allgemeine Einstellungen", "Freifelder" and "Reservierungen" of
// the settings window, its button bar and the handlers of their controls.
#include "admin/frmSettings.h"

#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/uiDataBinder.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Creates a form layout on box, with fields that widen with the box and labels kept beside their
// fields. The box must have no layout yet, since Qt installs only one layout per widget.
QFormLayout* formOf(QWidget* box)
{
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    return form;
}

// Creates a radio button with its object name set; callers hand it to radioRow, which moves it
// into the row.
QRadioButton* radio(const QString& caption, const QString& name, QWidget* parent)
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    return r;
}

// Puts the buttons side by side in a new borderless row and joins them in one QButtonGroup. The
// group makes them exclusive among themselves only, so two rows on the same box (library type and
// ID-card picture) keep separate selections.
QWidget* radioRow(QWidget* parent, std::initializer_list<QRadioButton*> buttons)
{
    auto* row = new QWidget(parent);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    // The group is parented to the row, so it lives exactly as long as the buttons it ties
    // together.
    auto* group = new QButtonGroup(row);
    for (QRadioButton* b : buttons) {
        // The buttons are created on the window, so they are reparented here before the layout
        // takes them.
        b->setParent(row);
        group->addButton(b);
        l->addWidget(b);
    }
    // The stretch keeps the buttons packed at the left instead of spread over the row's width.
    l->addStretch();
    return row;
}

} // namespace

// Adds a tab whose content scrolls and returns the scroll area; the vertical layout that receives
// the page's groups is passed back through groups. Tabs appear in the order of the calls.
QWidget* TfrmSettings::addPage(const QString& caption, const QString& name, QVBoxLayout** groups)
{
    auto* scroll = new QScrollArea(PageControl1);
    scroll->setObjectName(name);
    // With a resizable widget, the inner page follows the viewport's width and scrolls only
    // vertically once the groups are taller than the tab.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    *groups = new QVBoxLayout(inner);
    scroll->setWidget(inner);
    PageControl1->addTab(scroll, caption);
    return scroll;
}

// Creates a foldable group, appends it to the page and remembers it in m_groups for all pages
// together. The group is open only if the page holds no TFoldGroup yet, so of the six groups on
// the general page only "Büchereidaten" starts open.
TFoldGroup* TfrmSettings::addGroup(QVBoxLayout* page, const QString& caption, const QString& name)
{
    auto* g = new TFoldGroup(caption, name, page->parentWidget());
    // The first group of a page is open when the window opens.
    bool first = true;
    // Stretch items have no widget, and qobject_cast of a null pointer gives null, so only earlier
    // fold groups count against being first.
    for (int i = 0; i < page->count(); ++i)
        if (qobject_cast<TFoldGroup*>(page->itemAt(i)->widget())) first = false;
    g->setOpen(first);
    page->addWidget(g);
    m_groups << g;
    // Each fold or unfold of any group calls adjustHeight on the window.
    connect(g, &TFoldGroup::folded, this, &TfrmSettings::adjustHeight);
    return g;
}

// The edit is created on the window and is moved onto the group's widget when a layout row takes
// it; m_binder receives it together with the column name.
QLineEdit* TfrmSettings::boundEdit(const QString& field, const QString& name)
{
    auto* ed = new QLineEdit(this);
    ed->setObjectName(name);
    m_binder->bindText(ed, field);
    return ed;
}

// Same pattern as boundEdit for a check box, handed to m_binder's bindCheck with its column.
QCheckBox* TfrmSettings::boundCheck(const QString& caption, const QString& field, const QString& name)
{
    auto* cb = new QCheckBox(caption, this);
    cb->setObjectName(name);
    m_binder->bindCheck(cb, field);
    return cb;
}

// ------------------------------------------------------------ allgemeine Einstellungen

void TfrmSettings::buildGeneralPage()
{
    // addPage writes the page's layout into this pointer; every addGroup below depends on that.
    QVBoxLayout* page = nullptr;
    addPage(QStringLiteral("allgemeine Einstellungen"), QStringLiteral("tsGeneral"), &page);
    buildLibraryGroup(
        addGroup(page, QStringLiteral("Büchereidaten"), QStringLiteral("gbBuechereidaten"))->content());
    buildSchoolGroup(addGroup(page, QStringLiteral("Schuldaten"), QStringLiteral("gbSchuldaten"))->content());

    QFormLayout* other = formOf(
        addGroup(page, QStringLiteral("sonstige Einstellungen"), QStringLiteral("gbSonstiges"))->content());
    other->addRow(boundCheck(QStringLiteral("Tips beim Start anzeigen"), QStringLiteral("SHOWTIPS"),
                             QStringLiteral("cbShowTips")));
    other->addRow(QStringLiteral("Sortierung (COLLATION)"),
                  boundEdit(QStringLiteral("USECOLLATION"), QStringLiteral("edUseCollation")));

    QFormLayout* lending =
        formOf(addGroup(page, QStringLiteral("Ausleihe"), QStringLiteral("gbAusleihe"))->content());
    // Kept as a member because checkNearMax reads its text; unlike most fields it is bound through
    // bindInteger, not bindText.
    edMaxBooks = new QLineEdit(this);
    edMaxBooks->setObjectName(QStringLiteral("edMaxBooks"));
    m_binder->bindInteger(edMaxBooks, QStringLiteral("MAXBOOKS"));
    // The combo box is filled from SettingsLogic but gets no binder call here, and checkNearMax
    // resets it when its choice is refused.
    cbShowNearMaxCount = new QComboBox(this);
    cbShowNearMaxCount->setObjectName(QStringLiteral("cbShowNearMaxCount"));
    cbShowNearMaxCount->addItems(SettingsLogic::nearMaxItems());
    auto* fee = new QLineEdit(this);
    fee->setObjectName(QStringLiteral("edReplacementFee"));
    // The replacement fee goes through bindMoney instead of the plain text binding.
    m_binder->bindMoney(fee, QStringLiteral("REPLACEMENTFEE"));
    lending->addRow(QStringLiteral("max. Anzahl Medien je Leser"), edMaxBooks);
    lending->addRow(QStringLiteral("Hinweis bei Ausleihe"), cbShowNearMaxCount);
    lending->addRow(QStringLiteral("Bearbeitungsgebühr"), fee);

    auto* promotion = new QHBoxLayout(
        addGroup(page, QStringLiteral("Leseförderung"), QStringLiteral("gbLesefoerderung"))->content());
    // The two reading-promotion boxes have no binder; cbReadPromotionClick keeps them mutually
    // exclusive and writes the column itself.
    cbAntolin = new QCheckBox(QStringLiteral("Antolin"), this);
    cbAntolin->setObjectName(QStringLiteral("cbAntolin"));
    cbLepion = new QCheckBox(QStringLiteral("Lepion"), this);
    cbLepion->setObjectName(QStringLiteral("cbLepion"));
    promotion->addWidget(cbAntolin);
    promotion->addWidget(cbLepion);
    promotion->addStretch();

    buildAppearanceGroup(
        addGroup(page, QStringLiteral("Erscheinungsbild / Farbgebung"), QStringLiteral("gbErscheinungsbild"))
            ->content());
    // The closing stretch keeps the groups at the top of the page when groups are folded and the
    // page gets shorter.
    page->addStretch();
}

void TfrmSettings::buildLibraryGroup(QWidget* box)
{
    // Two columns: the address form on the left, which takes all spare width (stretch factor 1),
    // and the logo preview with its button on the right.
    auto* row = new QHBoxLayout(box);
    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->addRow(QStringLiteral("Bücherei-Name"),
                   boundEdit(QStringLiteral("LIBRARYNAME"), QStringLiteral("edLibraryName")));
    fields->addRow(QStringLiteral("PLZ"), boundEdit(QStringLiteral("ZIP"), QStringLiteral("edZip")));
    fields->addRow(QStringLiteral("Ort"), boundEdit(QStringLiteral("CITY"), QStringLiteral("edCity")));
    fields->addRow(QStringLiteral("Straße"), boundEdit(QStringLiteral("STREET"), QStringLiteral("edStreet")));
    fields->addRow(QStringLiteral("Telefon"), boundEdit(QStringLiteral("PHONE"), QStringLiteral("edPhone")));
    fields->addRow(QStringLiteral("EMail"), boundEdit(QStringLiteral("EMAIL"), QStringLiteral("edEmail")));
    // The four radio buttons are members so that showIdCardAndLibraryType can set them from the
    // settings row.
    rbSchoolLibrary = radio(QStringLiteral("Schulbücherei"), QStringLiteral("rbSchoolLibrary"), this);
    rbPublicLibrary = radio(QStringLiteral("öffentliche Bücherei"), QStringLiteral("rbPublicLibrary"), this);
    fields->addRow(QStringLiteral("Art der Bücherei"), radioRow(box, {rbSchoolLibrary, rbPublicLibrary}));
    rbLogo = radio(QStringLiteral("Logo der Bücherei verwenden"), QStringLiteral("rbLogo"), this);
    rbReaderPicture =
        radio(QStringLiteral("Bild des Lesers verwenden"), QStringLiteral("rbReaderPicture"), this);
    auto* idCard = new QGroupBox(QStringLiteral("Beim Drucken der Büchereiausweise "), box);
    idCard->setObjectName(QStringLiteral("rgIdCardPicture"));
    auto* idLayout = new QVBoxLayout(idCard);
    idLayout->addWidget(radioRow(idCard, {rbLogo, rbReaderPicture}));
    fields->addRow(idCard);
    row->addLayout(fields, 1);

    auto* logo = new QVBoxLayout;
    imgLogo = new QLabel(box);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    // The fixed 120 by 120 size is also the box that btnLogoClick scales the chosen picture into.
    imgLogo->setFixedSize(120, 120);
    imgLogo->setFrameShape(QFrame::StyledPanel);
    imgLogo->setAlignment(Qt::AlignCenter);
    auto* btnLogo = new QPushButton(QStringLiteral("Logo einfügen"), box);
    btnLogo->setObjectName(QStringLiteral("btnLogo"));
    connect(btnLogo, &QPushButton::clicked, this, &TfrmSettings::btnLogoClick);
    logo->addWidget(imgLogo);
    logo->addWidget(btnLogo);
    logo->addStretch();
    row->addLayout(logo);
}

void TfrmSettings::buildSchoolGroup(QWidget* box)
{
    QFormLayout* form = formOf(box);
    auto* maxClass = new QLineEdit(this);
    maxClass->setObjectName(QStringLiteral("edMaxClass"));
    m_binder->bindInteger(maxClass, QStringLiteral("MAXCLASS"));
    form->addRow(QStringLiteral("höchste Klassenstufe"), maxClass);
    // Each pair is a date column and its caption; names runs parallel by index, so both lists must
    // stay in the same order and length.
    const QList<std::pair<QString, QString>> dates{
        {QStringLiteral("SCHOOLPERIODSTART"), QStringLiteral("Schuljahresbeginn")},
        {QStringLiteral("SCHOOLPERIODEND"), QStringLiteral("Schuljahresende")},
        {QStringLiteral("SCHOOLBOOKRETURNDATE"), QStringLiteral("Schulbuchrückgabe")}};
    const QStringList names{QStringLiteral("edSchoolPeriodStart"), QStringLiteral("edSchoolPeriodEnd"),
                            QStringLiteral("edSchoolBookReturnDate")};
    // i runs 0, 1, 2 over start, end and book-return date, and only i == 1 (SCHOOLPERIODEND) is
    // also kept as the member edSchoolPeriodEnd.
    for (int i = 0; i < dates.size(); ++i) {
        auto* ed = new QLineEdit(this);
        ed->setObjectName(names.at(i));
        // Placeholder for the German day.month.year format; the binder's bindDate gets the column
        // name.
        ed->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
        m_binder->bindDate(ed, dates.at(i).first);
        form->addRow(dates.at(i).second, ed);
        if (i == 1) edSchoolPeriodEnd = ed;
    }
}

void TfrmSettings::buildAppearanceGroup(QWidget* box)
{
    auto* l = new QVBoxLayout(box);
    auto* form = new QFormLayout;
    // The skin list is not filled here, only the scale list.
    cbSkin = new QComboBox(this);
    cbSkin->setObjectName(QStringLiteral("cbSkin"));
    cbScale = new QComboBox(this);
    cbScale->setObjectName(QStringLiteral("cbScale"));
    cbScale->addItems(SettingsLogic::scaleItems());
    cbShowSelectSkin = new QCheckBox(QStringLiteral("Auswahlmöglichkeit im Startbildschirm anzeigen"), this);
    cbShowSelectSkin->setObjectName(QStringLiteral("cbShowSelectSkin"));
    form->addRow(QStringLiteral("Thema / Skin"), cbSkin);
    form->addRow(QStringLiteral("Skalierung"), cbScale);
    form->addRow(cbShowSelectSkin);
    l->addLayout(form);

    // The sample widgets belong to the group box and are not bound to settings, apart from the
    // grid.
    auto* samples = new QGroupBox(
        QStringLiteral("Beispiele: so sehen die Eingabeelemente mit dem ausgewählten Skin aus:"), box);
    samples->setObjectName(QStringLiteral("gbSamples"));
    auto* s = new QGridLayout(samples);
    auto* sampleEdit = new QLineEdit(QStringLiteral("Beispieltext"), samples);
    sampleEdit->setObjectName(QStringLiteral("edSample"));
    auto* sampleCheck = new QCheckBox(QStringLiteral("Beispiel"), samples);
    sampleCheck->setObjectName(QStringLiteral("cbSample"));
    sampleCheck->setChecked(true);
    auto* sampleRadio = new QRadioButton(QStringLiteral("Beispiel"), samples);
    sampleRadio->setObjectName(QStringLiteral("rbSample"));
    sampleRadio->setChecked(true);
    auto* sampleGrid = new QTableView(samples);
    sampleGrid->setObjectName(QStringLiteral("grdSample"));
    // The sample grid shows three columns of the settings dataset through a DatasetModel owned by
    // the grid.
    auto* model = new DatasetModel(m_dm.qrySettings, sampleGrid);
    model->setColumns({{QStringLiteral("LIBRARYNAME"), QStringLiteral("Bücherei-Name")},
                       {QStringLiteral("CITY"), QStringLiteral("Ort")},
                       {QStringLiteral("MAXBOOKS"), QStringLiteral("max. Medien")}});
    sampleGrid->setModel(model);
    // Limits the grid to a header and about two rows, so that it stays a preview.
    sampleGrid->setMaximumHeight(90);
    sampleGrid->horizontalHeader()->setStretchLastSection(true);
    s->addWidget(sampleEdit, 0, 0);
    s->addWidget(sampleCheck, 0, 1);
    s->addWidget(sampleRadio, 0, 2);
    // The grid spans all three columns of the second grid row, below the edit, check box and radio
    // button.
    s->addWidget(sampleGrid, 1, 0, 1, 3);
    l->addWidget(samples);
}

// ------------------------------------------------------------ Freifelder

void TfrmSettings::buildFreeFieldsPage()
{
    QVBoxLayout* page = nullptr;
    addPage(QStringLiteral("Freifelder"), QStringLiteral("tsFreeFields"), &page);
    QFormLayout* texts =
        formOf(addGroup(page, QStringLiteral("Beschriftung der Freitextfelder"), QStringLiteral("gbFreitext"))
                   ->content());
    // For i = 3 this yields caption "Beschriftung Freitext3", column FT3NAME and widget edFT3Name;
    // five free-text captions in all.
    for (int i = 1; i <= 5; ++i)
        texts->addRow(QStringLiteral("Beschriftung Freitext%1").arg(i),
                      boundEdit(QStringLiteral("FT%1NAME").arg(i), QStringLiteral("edFT%1Name").arg(i)));
    QFormLayout* flags = formOf(
        addGroup(page, QStringLiteral("Beschriftung der freien Ja/Nein - Felder"), QStringLiteral("gbFreiJN"))
            ->content());
    // Eight yes/no captions, columns FB1NAME to FB8NAME and edits edFB1Name to edFB8Name.
    for (int i = 1; i <= 8; ++i)
        flags->addRow(QStringLiteral("Beschriftung Frei J/N %1").arg(i),
                      boundEdit(QStringLiteral("FB%1NAME").arg(i), QStringLiteral("edFB%1Name").arg(i)));
    page->addStretch();
}

// ------------------------------------------------------------ Reservierungen

void TfrmSettings::buildReservationsPage()
{
    QVBoxLayout* page = nullptr;
    addPage(QStringLiteral("Reservierungen"), QStringLiteral("tsReservations"), &page);
    QWidget* box =
        addGroup(page, QStringLiteral("Reservierungen"), QStringLiteral("gbReservierungen"))->content();
    QFormLayout* form = formOf(box);
    auto* days = new QLineEdit(this);
    days->setObjectName(QStringLiteral("edResTime"));
    // The number of reservation days is bound as an integer to RES_TIME.
    m_binder->bindInteger(days, QStringLiteral("RES_TIME"));
    form->addRow(QStringLiteral("Reservierungszeit (Tage)"), days);
    cbResMailHandling = new QComboBox(this);
    cbResMailHandling->setObjectName(QStringLiteral("cbResMailHandling"));
    // The combo box has no binder; cbResMailHandlingChange saves its index as soon as it changes.
    cbResMailHandling->addItems(SettingsLogic::mailHandlingItems());
    form->addRow(QStringLiteral("Verfahren beim Mailversand"), cbResMailHandling);
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("memResMailText"));
    text->setMinimumHeight(100);
    // The multi-line mail text is bound through bindMemo to RES_MAILTEXT.
    m_binder->bindMemo(text, QStringLiteral("RES_MAILTEXT"));
    form->addRow(QStringLiteral("Text der E-Mail:"), text);
    // The string never goes through arg(), so each %s, including those in the example, is shown
    // literally in the label.
    auto* help = new QLabel(
        QStringLiteral(
            "Der Text enthält vier Platzhalter %s, die in dieser Reihenfolge ersetzt werden: die "
            "Anrede, der Titel des Mediums, das Datum, bis zu dem es bereitliegt, und der Name der "
            "Bücherei. Beispiel:\n%s,\ndas von Ihnen reservierte Medium %s ist nun verfügbar und kann "
            "bis zum %s abgeholt werden.\n%s"),
        box);
    help->setObjectName(QStringLiteral("lblResMailHelp"));
    help->setWordWrap(true);
    form->addRow(help);
    page->addStretch();
}

// ------------------------------------------------------------ buttons

void TfrmSettings::buildButtons()
{
    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* l = new QHBoxLayout(pnlButtons);
    l->setContentsMargins(0, 0, 0, 0);
    btnSave = new QPushButton(QStringLiteral("Speichern und Schließen"), pnlButtons);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // Marked as the default button of the bar.
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    l->addStretch();
    l->addWidget(btnSave);
    l->addWidget(btnCancel);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSettings::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSettings::btnCancelClick);
}

void TfrmSettings::setSaveIcon(bool warning)
{
    // The administrator-shield mark; a warning once connection fields changed.
    btnSave->setIcon(style()->standardIcon(warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_VistaShield));
}

// ------------------------------------------------------------ handlers

void TfrmSettings::showIdCardAndLibraryType()
{
    // The reads below come through a TSettings wrapper on the current settings row.
    const TSettings s(m_dm.qrySettings);
    // Blocks signals of every control set below, so that loading values does not run their change
    // handlers or write back to the dataset; the blockers release at the end of the method.
    const QSignalBlocker a(rbLogo), b(rbReaderPicture), c(rbSchoolLibrary), d(rbPublicLibrary);
    const QSignalBlocker e(rbSimpleLabels), f(rbBookDataLabels), g(cbInvAddYear);
    (s.idcardPicture() == TSettings::IdCardReaderPicture ? rbReaderPicture : rbLogo)->setChecked(true);
    (s.libraryType() == TSettings::PublicLibrary ? rbPublicLibrary : rbSchoolLibrary)->setChecked(true);
    (s.bookLabelType() == TSettings::BookDataLabels ? rbBookDataLabels : rbSimpleLabels)->setChecked(true);
    // invAddYear is clamped to the three combo entries: 5 selects index 2, -1 selects index 0.
    cbInvAddYear->setCurrentIndex(std::clamp(s.invAddYear(), 0, 2));
}

// Stores an integer as decimal text in a column, e.g. 2 becomes "2". It does nothing while the
// form is being filled or without a current row.
void TfrmSettings::writeCodeColumn(const QString& field, int value)
{
    if (m_filling || !m_dm.qrySettings->hasCurrentRow()) return;
    try {
        Dataset* s = m_dm.qrySettings;
        // edit() is called only when not already editing, so several writes share one pending
        // change; nothing is posted here.
        if (!s->isEditing()) s->edit();
        s->setValue(field, QString::number(value));
    } catch (const std::exception& e) {
        Dialogs::instance().error(QString::fromStdString(e.what()));
    }
}

// Asks SettingsLogic whether the chosen hint fits the entered maximum number of media. If not, it
// shows the message and selects the suggested entry c.hint.
void TfrmSettings::checkNearMax()
{
    if (m_filling) return;
    const SettingsLogic::NearMaxCheck c =
        SettingsLogic::checkNearMax(edMaxBooks->text(), cbShowNearMaxCount->currentIndex());
    if (c.allowed) return;
    Dialogs::instance().showMessage(c.message);
    // Blocked so that changing the index does not start this check again.
    const QSignalBlocker block(cbShowNearMaxCount);
    cbShowNearMaxCount->setCurrentIndex(c.hint);
}

void TfrmSettings::cbReadPromotionClick(bool antolin)
{
    if (m_filling) return;
    // Ticking one unticks the other; the column follows what is ticked.
    const bool a = antolin ? cbAntolin->isChecked() : !cbLepion->isChecked();
    // Without the blockers, the setChecked calls would re-enter this handler.
    const QSignalBlocker x(cbAntolin), y(cbLepion);
    cbAntolin->setChecked(a);
    cbLepion->setChecked(!a);
    // The promotion code that SettingsLogic derives from a is written to the settings row.
    TSettings(m_dm.qrySettings).setReadPromotion(SettingsLogic::readPromotionFor(a));
}

void TfrmSettings::btnLogoClick()
{
    const QString file = Dialogs::instance().openFileName(
        QStringLiteral("Logo einfügen"), QString(),
        QStringLiteral("Bilder (*.bmp *.png *.jpg *.jpeg *.gif);;Alle Dateien (*)"));
    // An empty name means the dialog was cancelled.
    if (file.isEmpty()) return;
    // QImage loads by file content; a null image means the file could not be decoded, and nothing
    // is stored then.
    const QImage image(file);
    if (image.isNull()) {
        Dialogs::instance().warning(
            QStringLiteral("Die Datei %1 enthält kein lesbares Bild.").arg(QDir::toNativeSeparators(file)));
        return;
    }
    // Stored as a bitmap whatever the file's format.
    QByteArray bitmap;
    // The buffer writes the BMP encoding into bitmap in memory, which is then handed to setLogo.
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    TSettings(m_dm.qrySettings).setLogo(bitmap);
    // The preview is scaled to fit the label, keeping its proportions: a 600 by 300 picture shows
    // as 120 by 60.
    imgLogo->setPixmap(QPixmap::fromImage(image).scaled(imgLogo->size(), Qt::KeepAspectRatio));
}

void TfrmSettings::cbResMailHandlingChange(int index)
{
    // Index -1 means the combo box has no selection, and without a current row there is nothing to
    // write.
    if (m_filling || index < 0 || !m_dm.qrySettings->hasCurrentRow()) return;
    // Takes effect at once: it survives "Abbrechen".
    try {
        TSettings s(m_dm.qrySettings);
        s.setResMailHandling(index);
        // Posting here commits the row at once, unlike writeCodeColumn, which only leaves the row
        // in edit mode.
        s.post();
    } catch (const std::exception& e) {
        Dialogs::instance().error(QString::fromStdString(e.what()));
    }
}
