// The page "Medienerfassung" of the settings window: inventory numbers, book
// labels with their template, and the media types.
#include "admin/frmSettings.h"

#include "data/dmTamlo.h"
#include "data/settings.h"
#include "platform/Clock.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/uiDataBinder.h"
#include "platform/uiGridBinding.h"
#include "reports/printdata.h"
#include "reports/reportstore.h"
#include "reports/uiReportRun.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Creates an empty line edit with the given object name under parent; the caller places it in a
// layout and decides whether a binder or the media-type code fills it.
QLineEdit* edit(const QString& name, QWidget* parent)
{
    auto* ed = new QLineEdit(parent);
    ed->setObjectName(name);
    return ed;
}

// "Vorlagenauswahl": which printer the book-data label template is edited
// for. Result 1 "Bondrucker", 2 "A4-Drucker", 0 cancelled.
int askLabelPrinter(QWidget* parent)
{
    // The dialog lives on this function's stack, so the lambdas below may capture it by reference:
    // it outlives the modal run.
    QDialog d(parent);
    d.setObjectName(QStringLiteral("frmTemplateChoice"));
    d.setWindowTitle(QStringLiteral("Vorlagenauswahl"));
    auto* l = new QVBoxLayout(&d);
    l->addWidget(
        new QLabel(QStringLiteral("Für welchen Druckertyp soll die Vorlage bearbeitet werden?"), &d));
    auto* row = new QHBoxLayout;
    auto* receipt = new QPushButton(QStringLiteral("Bondrucker"), &d);
    receipt->setObjectName(QStringLiteral("btnReceiptPrinter"));
    auto* a4 = new QPushButton(QStringLiteral("A4-Drucker"), &d);
    a4->setObjectName(QStringLiteral("btnA4Printer"));
    row->addWidget(receipt);
    row->addWidget(a4);
    l->addLayout(row);
    // done(n) closes the dialog with n as its result, which is how each button yields its own
    // code; closing the window any other way rejects it.
    QObject::connect(receipt, &QPushButton::clicked, &d, [&d] { d.done(1); });
    QObject::connect(a4, &QPushButton::clicked, &d, [&d] { d.done(2); });
    return Dialogs::instance().execModal(&d);
}

} // namespace

// Builds the page top to bottom in three groups: inventory numbers, the kind of book label with
// the button that opens its template, and the media-type table with its editor. The final stretch
// keeps the groups at the top when the page is taller than they need.
void TfrmSettings::buildMediaPage()
{
    QVBoxLayout* page = nullptr;
    // addPage hands the page's layout back through the pointer, so page must not be used before
    // this call.
    addPage(QStringLiteral("Medienerfassung"), QStringLiteral("tsMedia"), &page);
    buildInventoryGroup(
        addGroup(page, QStringLiteral("Inventarnummer"), QStringLiteral("gbInventarnummer"))->content());

    QWidget* labels =
        addGroup(page, QStringLiteral("Buchaufkleber"), QStringLiteral("gbBuchaufkleber"))->content();
    auto* ll = new QVBoxLayout(labels);
    ll->addWidget(new QLabel(QStringLiteral("Art der Buchaufkleber"), labels));
    rbSimpleLabels = new QRadioButton(
        QStringLiteral("einfache Labels (nur Barcode, Massendruck vor Buchaufnahme)"), labels);
    rbSimpleLabels->setObjectName(QStringLiteral("rbSimpleLabels"));
    rbBookDataLabels = new QRadioButton(
        QStringLiteral("Buchdaten-Labels (Inkl. Titel, Autor etc., Druck bei Buchaufnahme)"), labels);
    rbBookDataLabels->setObjectName(QStringLiteral("rbBookDataLabels"));
    // The group makes the two kinds mutually exclusive. Nothing here checks either one, so
    // btnEditLabelTemplateClick treats "not simple" as book-data labels, including when neither is
    // checked.
    auto* kinds = new QButtonGroup(labels);
    kinds->addButton(rbSimpleLabels);
    kinds->addButton(rbBookDataLabels);
    auto* btnEdit = new QPushButton(QStringLiteral("Druckvorlage bearbeiten"), labels);
    btnEdit->setObjectName(QStringLiteral("btnEditLabelTemplate"));
    connect(btnEdit, &QPushButton::clicked, this, &TfrmSettings::btnEditLabelTemplateClick);
    ll->addWidget(rbSimpleLabels);
    ll->addWidget(rbBookDataLabels);
    ll->addWidget(btnEdit, 0, Qt::AlignLeft);

    buildMediatypesGroup(
        addGroup(page, QStringLiteral("Medientypen"), QStringLiteral("gbMedientypen"))->content());
    page->addStretch();
}

// Lays out the inventory-number controls as a form. The two check boxes and the prefix go through
// boundCheck and boundEdit with their settings column names, while the digit count and the year
// choice are plain widgets created here. The bold example label starts empty; invChange writes the
// preview into it.
void TfrmSettings::buildInventoryGroup(QWidget* box)
{
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    cbInvAuto = boundCheck(QStringLiteral("Inventarnummer automatisch erzeugen"), QStringLiteral("INV_AUTO"),
                           QStringLiteral("cbInvAuto"));
    edInvPrefix = boundEdit(QStringLiteral("INV_PREFIX"), QStringLiteral("edInvPrefix"));
    edInvPrefix->setMaxLength(10);
    // Created with the window as parent; addRow below moves it into box.
    seInvLength = new QSpinBox(this);
    seInvLength->setObjectName(QStringLiteral("seInvLength"));
    seInvLength->setRange(SettingsLogic::kMinInvLength, SettingsLogic::kMaxInvLength);
    cbInvAddYear = new QComboBox(this);
    cbInvAddYear->setObjectName(QStringLiteral("cbInvAddYear"));
    // The item order is part of the contract: invChange passes currentIndex, 0, 1 or 2, straight
    // to SettingsLogic::inventoryPreview, so reordering or inserting items changes what each index
    // means.
    cbInvAddYear->addItems({QStringLiteral("nicht aufnehmen"), QStringLiteral("nach der laufenden Nr."),
                            QStringLiteral("vor der laufenden Nr.")});
    cbInvResetYear = boundCheck(QStringLiteral("laufende Nr. jedes Jahr mit 0 beginnen"),
                                QStringLiteral("INV_RESETYEAR"), QStringLiteral("cbInvResetYear"));
    lblInvExample = new QLabel(box);
    lblInvExample->setObjectName(QStringLiteral("lblInvExample"));
    lblInvExample->setStyleSheet(QStringLiteral("font-weight: bold;"));
    form->addRow(cbInvAuto);
    form->addRow(QStringLiteral("Vorsatztext voranstellen"), edInvPrefix);
    form->addRow(QStringLiteral("Anzahl Ziffern der fortlaufenden Nummer: "), seInvLength);
    form->addRow(QStringLiteral("aktuelles Jahr in der Inventarnummer"), cbInvAddYear);
    form->addRow(cbInvResetYear);
    form->addRow(SettingsLogic::inventoryExampleCaption(), lblInvExample);
}

// Splits the group into the media-type table with its navigator on the left and an editor form on
// the right. The table is read-only and shows only KEYNAME and DESCRIPTION from
// m_dm.qryMediatypes. All other columns are edited in the form: its line edits and check boxes are
// copied from and to the dataset by mediatypeScrolled and saveMediatype, while the fee and week
// fields go through binders.
void TfrmSettings::buildMediatypesGroup(QWidget* box)
{
    auto* l = new QHBoxLayout(box);
    auto* left = new QVBoxLayout;
    grdMediatypes = new QTableView(box);
    grdMediatypes->setObjectName(QStringLiteral("grdMediatypes"));
    auto* model = new DatasetModel(m_dm.qryMediatypes, grdMediatypes);
    model->setColumns({{QStringLiteral("KEYNAME"), QStringLiteral("Kürzel")},
                       {QStringLiteral("DESCRIPTION"), QStringLiteral("Beschreibung")}});
    grdMediatypes->setModel(model);
    grdMediatypes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMediatypes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMediatypes->horizontalHeader()->setStretchLastSection(true);
    grdMediatypes->setMinimumHeight(140);
    GridBinding::followSelection(grdMediatypes, model, m_dm.qryMediatypes);
    navMediatypes = new TDBNavigator(box);
    navMediatypes->setObjectName(QStringLiteral("navMediatypes"));
    // Hides every navigator button from nbFirst to nbRefresh except insert and delete. This relies
    // on the enum values in that range being consecutive; a button outside it keeps its
    // visibility.
    for (int b = TDBNavigator::nbFirst; b <= TDBNavigator::nbRefresh; ++b)
        navMediatypes->button(TDBNavigator::Button(b))
            ->setVisible(b == TDBNavigator::nbInsert || b == TDBNavigator::nbDelete);
    navMediatypes->button(TDBNavigator::nbInsert)->setToolTip(QStringLiteral("Datensatz neu anlegen"));
    navMediatypes->button(TDBNavigator::nbDelete)->setToolTip(QStringLiteral("Datensatz löschen"));
    connect(navMediatypes, &TDBNavigator::clicked, this, &TfrmSettings::mediatypeNavigate);
    left->addWidget(grdMediatypes, 1);
    left->addWidget(navMediatypes, 0, Qt::AlignLeft);
    l->addLayout(left, 1);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    edKeyname = edit(QStringLiteral("edKeyname"), box);
    edKeyname->setMaxLength(15);
    edDescription = edit(QStringLiteral("edDescription"), box);
    edMaxPeriod = edit(QStringLiteral("edMaxPeriod"), box);
    // Only whole numbers from 0 to 32767 are accepted. An empty field is still allowed while
    // typing, and saveMediatype stores it as null.
    edMaxPeriod->setValidator(new QIntValidator(0, 32767, edMaxPeriod));
    edExtendPeriod = edit(QStringLiteral("edExtendPeriod"), box);
    edExtendPeriod->setValidator(new QIntValidator(0, 32767, edExtendPeriod));
    cbCounted = new QCheckBox(QStringLiteral("Max.Anzahl beachten"), box);
    cbCounted->setObjectName(QStringLiteral("cbCounted"));
    cbIsDefault = new QCheckBox(QStringLiteral("Standardtyp bei Medienerfassung"), box);
    cbIsDefault->setObjectName(QStringLiteral("cbIsDefault"));
    edColor = edit(QStringLiteral("edColor"), box);
    // No range is given, so any int passes, negative ones included.
    edColor->setValidator(new QIntValidator(edColor));
    form->addRow(QStringLiteral("Kürzel"), edKeyname);
    form->addRow(QStringLiteral("Beschreibung"), edDescription);
    form->addRow(QStringLiteral("Ausleihfrist"), edMaxPeriod);
    form->addRow(QStringLiteral("Verlängerung"), edExtendPeriod);
    form->addRow(cbCounted);
    form->addRow(cbIsDefault);
    form->addRow(QStringLiteral("Farbe (in Statistik-Diagrammen)"), edColor);

    auto* fees = new QGridLayout;
    fees->addWidget(new QLabel(QStringLiteral("Gebühr"), box), 0, 1);
    fees->addWidget(new QLabel(QStringLiteral("ab Woche"), box), 0, 2);
    // Three fee levels, i = 1 to 3, fill grid rows 1 to 3 under header row 0. Column 0 holds the
    // level label, column 1 the fee bound as money to FEEi through m_typeBinder, and column 2 the
    // week bound as an integer to REMINDERi through m_binder. These edits are not kept as members,
    // so only the binders reach them.
    for (int i = 1; i <= 3; ++i) {
        auto* fee = edit(QStringLiteral("edFee%1").arg(i), box);
        m_typeBinder->bindMoney(fee, QStringLiteral("FEE%1").arg(i));
        auto* week = edit(QStringLiteral("edReminder%1").arg(i), box);
        m_binder->bindInteger(week, QStringLiteral("REMINDER%1").arg(i));
        fees->addWidget(new QLabel(QStringLiteral("Stufe %1").arg(i), box), i, 0);
        fees->addWidget(fee, i, 1);
        fees->addWidget(week, i, 2);
    }
    form->addRow(fees);
    auto* btnSaveType = new QPushButton(QStringLiteral("Medientyp-Einstellungen Speichern"), box);
    btnSaveType->setObjectName(QStringLiteral("btnSaveMediatype"));
    connect(btnSaveType, &QPushButton::clicked, this, &TfrmSettings::btnSaveMediatypeClick);
    form->addRow(btnSaveType);
    l->addLayout(form, 1);

    // textEdited and clicked fire only on user input, not on setText or setChecked. Filling the
    // fields in mediatypeScrolled therefore does not put the row into edit mode, and m_filling
    // guards as well.
    for (QLineEdit* ed : {edKeyname, edDescription, edMaxPeriod, edExtendPeriod, edColor})
        connect(ed, &QLineEdit::textEdited, this, &TfrmSettings::mediatypeFieldChange);
    for (QCheckBox* cb : {cbCounted, cbIsDefault})
        connect(cb, &QCheckBox::clicked, this, &TfrmSettings::mediatypeFieldChange);
}

// ------------------------------------------------------------ inventory numbers

void TfrmSettings::invChange()
{
    // Recomputes the preview from the current control values and the current year each time it
    // runs, so the example reflects the unsaved state of the page.
    const SettingsLogic::InventoryPreview p =
        SettingsLogic::inventoryPreview(cbInvAuto->isChecked(), edInvPrefix->text(), seInvLength->value(),
                                        cbInvAddYear->currentIndex(), Clock::now().date().year());
    lblInvExample->setText(p.text);
    // The four dependent controls follow p.controlsEnabled, while cbInvAuto itself stays enabled
    // here so generation can be switched back on. The explicit initializer_list type is needed
    // because the widgets have different classes.
    for (QWidget* w : std::initializer_list<QWidget*>{edInvPrefix, seInvLength, cbInvAddYear, cbInvResetYear})
        w->setEnabled(p.controlsEnabled);
    // m_filling is set while the page is being loaded, so filling the controls does not count as a
    // user change.
    if (!m_filling) changeMark = true;
}

// ------------------------------------------------------------ media types

void TfrmSettings::mediatypeScrolled()
{
    // Copies the current media-type row into the editor. Nothing is copied when there is no
    // current row, which leaves the fields as they were. Nothing is copied while the row is in
    // Edit state either, so values the user is typing are not overwritten.
    Dataset* t = m_dm.qryMediatypes;
    if (!t->hasCurrentRow() || t->state() == Dataset::Edit) return;
    // The previous flag is restored rather than cleared, so a call made during an outer fill keeps
    // that fill's guard in place.
    const bool was = m_filling;
    m_filling = true;
    edKeyname->setText(t->text(QStringLiteral("KEYNAME")));
    edDescription->setText(t->text(QStringLiteral("DESCRIPTION")));
    edMaxPeriod->setText(t->text(QStringLiteral("MAXPERIOD")));
    edExtendPeriod->setText(t->text(QStringLiteral("EXTENDPERIOD")));
    // Only the value 1 counts as ticked; saveMediatype writes 1 or 0, so both directions agree.
    cbCounted->setChecked(t->toInt(QStringLiteral("COUNTED")) == 1);
    cbIsDefault->setChecked(t->toInt(QStringLiteral("ISDEFAULT")) == 1);
    edColor->setText(t->text(QStringLiteral("COLOR")));
    // A default is replaced by ticking another type, not by unticking it.
    cbIsDefault->setEnabled(!cbIsDefault->isChecked());
    // Updates the fee fields held by the type binder after the plain fields are set.
    m_typeBinder->refresh();
    m_filling = was;
}

// The first user edit of a field switches the current row from Browse into edit mode. A row
// already being edited, or in any other state, is left alone, and nothing happens without a
// current row. A failure to enter edit mode is shown, and the typed text stays in the field.
void TfrmSettings::mediatypeFieldChange()
{
    if (m_filling) return;
    Dataset* t = m_dm.qryMediatypes;
    try {
        if (t->hasCurrentRow() && t->state() == Dataset::Browse) t->edit();
    } catch (const std::exception& e) {
        Dialogs::instance().error(QString::fromStdString(e.what()));
    }
}

// Turns any exception from saving, whether from entering edit mode, setting a value or posting,
// into an error message so it does not leave the slot.
void TfrmSettings::btnSaveMediatypeClick()
{
    try {
        saveMediatype();
    } catch (const std::exception& e) {
        Dialogs::instance().error(QString::fromStdString(e.what()));
    }
}

// Writes the editor fields into the current row and posts it. Nothing is written without a current
// row or when m_typeBinder->commitPending() returns false. Numeric fields pass through number: "
// 14 " becomes 14, and an empty or blank field becomes a null value. If post() returns false, the
// fields keep the typed text. On success, mediatypeScrolled reloads them from the stored row,
// which also disables cbIsDefault once the type is the default.
void TfrmSettings::saveMediatype()
{
    Dataset* t = m_dm.qryMediatypes;
    if (!t->hasCurrentRow() || !m_typeBinder->commitPending()) return;
    if (!t->isEditing()) t->edit();
    const auto number = [](QLineEdit* ed) {
        return ed->text().trimmed().isEmpty() ? QVariant() : QVariant(ed->text().trimmed().toInt());
    };
    t->setValue(QStringLiteral("KEYNAME"), edKeyname->text());
    t->setValue(QStringLiteral("DESCRIPTION"), edDescription->text());
    t->setValue(QStringLiteral("MAXPERIOD"), number(edMaxPeriod));
    t->setValue(QStringLiteral("EXTENDPERIOD"), number(edExtendPeriod));
    t->setValue(QStringLiteral("COUNTED"), cbCounted->isChecked() ? 1 : 0);
    t->setValue(QStringLiteral("ISDEFAULT"), cbIsDefault->isChecked() ? 1 : 0);
    t->setValue(QStringLiteral("COLOR"), number(edColor));
    if (t->post()) mediatypeScrolled();
}

// Handles the two visible navigator buttons. Insert appends a row, copies it into the editor and
// moves focus to the key field. Delete needs a current row and the user's confirmation; afterwards
// the editor shows whichever row is current. Any exception ends the action with an error message.
void TfrmSettings::mediatypeNavigate(TDBNavigator::Button b)
{
    Dataset* t = m_dm.qryMediatypes;
    try {
        if (b == TDBNavigator::nbInsert) {
            t->append();
            mediatypeScrolled();
            edKeyname->setFocus();
        } else if (b == TDBNavigator::nbDelete && t->hasCurrentRow() && navMediatypes->confirmDelete()) {
            t->remove();
            mediatypeScrolled();
        }
    } catch (const std::exception& e) {
        Dialogs::instance().error(QString::fromStdString(e.what()));
    }
}

// ------------------------------------------------------------ label template

void TfrmSettings::btnEditLabelTemplateClick()
{
    // Opens the report designer for the label template chosen by the label kind. The folder comes
    // from the unsaved text of edRepPath, so a changed folder is used before the settings are
    // stored.
    const QString folder = ReportStore::normalizePath(edRepPath->text().trimmed());
    // Resolves a template field to a path. An empty field, or one that contains '/' after
    // normalizing, is used as it stands. A bare name is put below the edited folder or, if that is
    // empty, below the stored template folder. For example, field "a/b" gives "a/b", and "b" with
    // folder "x" gives "x/b".
    const auto pathOf = [this, &folder](const QString& field) {
        const QString f = ReportStore::normalizePath(field.trimmed());
        if (f.isEmpty() || f.contains(QLatin1Char('/'))) return f;
        return (folder.isEmpty() ? ReportStore::templateFolder(TSettings(m_dm.qrySettings)) : folder) +
               QLatin1Char('/') + f;
    };
    QString key;
    try {
        if (rbSimpleLabels->isChecked()) {
            // Sample data: one sheet of label codes.
            PrintData::createBarcodeLabels(*m_dm.ZConnection1, 1, m_dm.session.userId);
            key = QStringLiteral("REP_SimpleLabel");
        } else {
            const int printer = askLabelPrinter(this);
            // 0 means the choice was cancelled, so no designer opens.
            if (printer == 0) return;
            key = printer == 1 ? QStringLiteral("REP_MediaLabel") : QStringLiteral("REP_MediaLabel_Multi");
        }
    } catch (const std::exception& e) {
        Dialogs::instance().error(QString::fromStdString(e.what()));
        return;
    }
    // Uses the file field as it currently stands on the templates page. Without a row for the key,
    // pathOf receives empty text and returns it unchanged.
    TemplateRow* row = templateRow(key);
    ReportRun::runTemplate(m_dm, pathOf(row ? row->file->text() : QString()), {}, ReportRun::Mode::Design,
                           this);
}
