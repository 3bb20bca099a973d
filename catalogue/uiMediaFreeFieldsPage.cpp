/*
 * Builds the "Freifelder" page from five labelled line edits in a form and eight check boxes in a
 * grid. They are kept in the public lists in field order, so list index i stands for field i + 1.
 * bind ties them to FREETEXT1..5 and FREEBOOLEAN1..8 of the bound record. tsFreeFieldsShow
 * replaces the captions from the settings each time the page is entered. Both index the lists
 * directly, so they need the constructor to have filled them.
 */
#include "catalogue/uiMediaFreeFieldsPage.h"

#include "data/settings.h"
#include "platform/Dataset.h"
#include "platform/uiDataBinder.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace MediaWindow {

FreeFieldsPage::FreeFieldsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsFreeFields"));
    auto* layout = new QVBoxLayout(this);
    auto* texts = new QGroupBox(QStringLiteral("Freitexte"), this);
    texts->setObjectName(QStringLiteral("gbFreetexts"));
    auto* tl = new QFormLayout(texts);
    for (int i = 1; i <= 5; ++i) {
        auto* label = new QLabel(QStringLiteral("Freitext %1").arg(i), texts);
        label->setObjectName(QStringLiteral("lblFreetext%1").arg(i));
        auto* edit = new QLineEdit(texts);
        edit->setObjectName(QStringLiteral("edFreetext%1").arg(i));
        label->setBuddy(edit);
        tl->addRow(label, edit);
        lblFreetext << label;
        edFreetext << edit;
    }
    layout->addWidget(texts);
    auto* flags = new QGroupBox(QStringLiteral("freie Ja/Nein-Felder"), this);
    flags->setObjectName(QStringLiteral("gbFreeBooleans"));
    auto* fl = new QGridLayout(flags);
    for (int i = 1; i <= 8; ++i) {
        auto* box = new QCheckBox(QStringLiteral("J/N%1").arg(i), flags);
        box->setObjectName(QStringLiteral("cbFreeBoolean%1").arg(i));
        // Four boxes to a row: boxes 1 to 4 go to row 0, columns 0 to 3; box 6 goes to row 5 / 4 =
        // 1, column 5 % 4 = 1.
        fl->addWidget(box, (i - 1) / 4, (i - 1) % 4);
        cbFreeBoolean << box;
    }
    layout->addWidget(flags);
    auto* hint = new QLabel(
        QStringLiteral(
            "Hinweis: unter Datei -> Einstellungen können Sie die Beschriftung der freien Felder ändern"),
        this);
    hint->setObjectName(QStringLiteral("lblFreeFieldsHint"));
    layout->addWidget(hint);
    layout->addStretch();
}

void FreeFieldsPage::bind(DataBinder* binder)
{
    // The lists count from zero and the field names from one, so edFreetext[0] is bound to
    // FREETEXT1.
    for (int i = 0; i < 5; ++i)
        binder->bindText(edFreetext[i], QStringLiteral("FREETEXT%1").arg(i + 1));
    for (int i = 0; i < 8; ++i)
        binder->bindCheck(cbFreeBoolean[i], QStringLiteral("FREEBOOLEAN%1").arg(i + 1));
}

void FreeFieldsPage::tsFreeFieldsShow(const TSettings& settings)
{
    for (int n = 1; n <= 5; ++n) {
        const QString caption = settings.ftName(n);
        // An empty caption in the settings falls back to the caption the constructor set, so
        // clearing a setting brings back "Freitext n".
        lblFreetext[n - 1]->setText(caption.isEmpty() ? QStringLiteral("Freitext %1").arg(n) : caption);
    }
    for (int n = 1; n <= 8; ++n) {
        const QString caption = settings.fbName(n);
        // The yes/no boxes follow the same rule, with "J/Nn" as their default caption.
        cbFreeBoolean[n - 1]->setText(caption.isEmpty() ? QStringLiteral("J/N%1").arg(n) : caption);
    }
}

} // namespace MediaWindow
