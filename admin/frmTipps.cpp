/*
 * Tips dialog reading its rows through its own read-only query on the data module's connection.
 * The first show runs FormActivate, which reopens the query, reads to the last row and back to the
 * first, and shows that tip. Previous and next move the cursor, and showCurrent refreshes the
 * counter label and the HTML view through the Tips helpers. done closes the query and, when the
 * box has been cleared, calls Tips::disableAtStart before closing.
 */
#include "admin/frmTipps.h"

#include "admin/tips.h"
#include "admin/uiHtmlView.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmTipps::TfrmTipps(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmTipps"));
    setWindowTitle(QStringLiteral("Tips & Tricks"));

    // A query of its own, owned by the dialog as its Qt parent, so moving through tips leaves the
    // shared queries alone.
    qryTips = new Dataset(m_dm.ZConnection1, this, QStringLiteral("qryTips"));
    qryTips->setSQL(Tips::listSql());
    qryTips->setReadOnly(true);

    imgTip = new QLabel(this);
    imgTip->setObjectName(QStringLiteral("imgTip"));
    // The icon is shown at twice the message-box icon size.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize) * 2;
    imgTip->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(iconSize));
    // The counter shows counterText(0, 0) until FormActivate has read the rows.
    lblCounter = new QLabel(Tips::counterText(0, 0), this);
    lblCounter->setObjectName(QStringLiteral("lblCounter"));
    lblCounter->setAlignment(Qt::AlignCenter);
    auto* left = new QVBoxLayout;
    left->addWidget(imgTip, 0, Qt::AlignHCenter);
    left->addWidget(lblCounter);
    left->addStretch();

    WebBrowser1 = new HtmlView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(WebBrowser1, 1);

    cbShowTips = new QCheckBox(QStringLiteral("Tips und Tricks anzeigen"), this);
    cbShowTips->setObjectName(QStringLiteral("cbShowTips"));
    // Ticked by default, so closing without touching the box leaves the tips enabled.
    cbShowTips->setChecked(true);
    btnPrevious = new QPushButton(QStringLiteral("<< vorheriger Tipp"), this);
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    btnNext = new QPushButton(QStringLiteral("nächster Tipp >>"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Return closes the dialog.
    btnClose->setDefault(true);
    connect(btnPrevious, &QPushButton::clicked, this, &TfrmTipps::previousTip);
    connect(btnNext, &QPushButton::clicked, this, &TfrmTipps::nextTip);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cbShowTips);
    bottom->addStretch();
    bottom->addWidget(btnPrevious);
    bottom->addWidget(btnNext);
    bottom->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(620, 360);
}

void TfrmTipps::FormActivate()
{
    m_dm.fActiveMask = objectName();
    try {
        qryTips->close();
        qryTips->open();
        // All rows read, so that the count is complete.
        qryTips->last();
        qryTips->first();
    } catch (const DbError& e) {
        // Only DbError is caught; the tip view is refreshed afterwards whatever state the query is
        // in.
        Dialogs::instance().error(e.germanMessage());
    }
    showCurrent();
}

void TfrmTipps::previousTip()
{
    // prior runs only past row 0, so Previous on the first tip stays there.
    if (qryTips->hasCurrentRow() && qryTips->currentRow() > 0) qryTips->prior();
    showCurrent();
}

void TfrmTipps::nextTip()
{
    if (qryTips->hasCurrentRow()) qryTips->next(); // stays on the last row at the end
    showCurrent();
}

void TfrmTipps::showCurrent()
{
    lblCounter->setText(Tips::counterText(*qryTips));
    WebBrowser1->setHtml(Tips::currentHtml(*qryTips));
}

void TfrmTipps::done(int r)
{
    qryTips->close();
    // Clearing the box turns off the tips at start; a database failure is shown and the window
    // still closes.
    if (!cbShowTips->isChecked()) {
        try {
            Tips::disableAtStart(*m_dm.ZConnection1);
        } catch (const DbError& e) {
            Dialogs::instance().error(e.germanMessage());
        }
    }
    QDialog::done(r);
}

void TfrmTipps::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Activation runs on the first show only.
    if (m_activated) return;
    m_activated = true;
    FormActivate();
}
