/*
 * Shows when and by whom the current medium was created and last changed, in four read-only
 * labels. bind ties them to CREATEDATE, CREATEUSERNAME, UPDATEDATE and UPDATEUSERNAME of the
 * record.
 */
#include "catalogue/uiMediaRecordInfoPage.h"

#include "catalogue/uiMediaWidgets.h"
#include "platform/Dataset.h"
#include "platform/uiDataBinder.h"

#include <QFormLayout>
#include <QLabel>

namespace MediaWindow {

RecordInfoPage::RecordInfoPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsRecordInfo"));
    auto* form = new QFormLayout(this);
    // Each value label gets its object name through named. The mouse can select its text, so it
    // can be copied but never edited.
    auto value = [this](const char* name) {
        auto* l = named(new QLabel(this), name);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    lblCreateDate = value("lblCreateDate");
    lblCreateUser = value("lblCreateUser");
    lblUpdateDate = value("lblUpdateDate");
    lblUpdateUser = value("lblUpdateUser");
    form->addRow(QStringLiteral("Anlagedatum"), lblCreateDate);
    form->addRow(QStringLiteral("Anlageuser"), lblCreateUser);
    form->addRow(QStringLiteral("Änderungsdatum"), lblUpdateDate);
    form->addRow(QStringLiteral("Änderungsuser"), lblUpdateUser);
}

void RecordInfoPage::bind(DataBinder* binder)
{
    binder->bindLabel(lblCreateDate, QStringLiteral("CREATEDATE"));
    binder->bindLabel(lblCreateUser, QStringLiteral("CREATEUSERNAME"));
    binder->bindLabel(lblUpdateDate, QStringLiteral("UPDATEDATE"));
    binder->bindLabel(lblUpdateUser, QStringLiteral("UPDATEUSERNAME"));
}

} // namespace MediaWindow
