/*
 * Builds the about dialog once and refills it every time it is shown. The constructor lays out a
 * title, a grid of caption/value label pairs, a link label and a notice. showEvent calls
 * FormActivate, which writes About::read and About::makerAddress into the value labels. addRow
 * appends one caption and its selectable value to the next free grid row and returns the value
 * label for later filling.
 */
#include "admin/frmAbout.h"

#include "admin/about.h"
#include "data/dmTamlo.h"
#include "platform/Shell.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("über Tamlo"));

    auto* title = new QLabel(About::kTitle, this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    // The title is twice the inherited size: 9 pt becomes 18 pt.
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    title->setFont(big);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlInfo"));
    m_grid = new QGridLayout(panel);
    lblRelease = addRow(QStringLiteral("Release : "), QStringLiteral("lblRelease"));
    lblBuild = addRow(QStringLiteral("Build :"), QStringLiteral("lblBuild"));
    lblDatabase = addRow(QStringLiteral("Datenbank :"), QStringLiteral("lblDatabase"));
    lblDBVersion = addRow(QStringLiteral("Datenbank- Version :"), QStringLiteral("lblDBVersion"));
    lblEngine = new QLabel(panel);
    lblEngine->setObjectName(QStringLiteral("lblEngine"));
    // The engine line has no caption, so it takes a row of its own across both columns.
    m_grid->addWidget(lblEngine, m_grid->rowCount(), 0, 1, 2);
    lblHost = addRow(QStringLiteral("Host:"), QStringLiteral("lblHost"));
    lblPort = addRow(QStringLiteral("Port:"), QStringLiteral("lblPort"));

    lblHomepage = new QLabel(this);
    lblHomepage->setObjectName(QStringLiteral("lblHomepage"));
    lblHomepage->setTextFormat(Qt::RichText);
    // Only link activation is enabled and external links are not opened by the label itself, so
    // activation arrives through linkActivated below.
    lblHomepage->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Opened by the system's browser, not followed here.
    connect(lblHomepage, &QLabel::linkActivated, this, [](const QString& link) { Shell::open(link); });

    lblOpenSSL = new QLabel(About::kOpenSslNotice, this);
    lblOpenSSL->setObjectName(QStringLiteral("lblOpenSSL"));
    lblOpenSSL->setWordWrap(true);
    // Plain text keeps the URL in the notice from becoming a link.
    lblOpenSSL->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(panel);
    layout->addWidget(lblHomepage);
    layout->addWidget(lblOpenSSL);
    layout->addWidget(buttons);
    setMinimumWidth(480);
}

QLabel* TfrmAbout::addRow(const QString& caption, const QString& objectName)
{
    // rowCount gives the next free row, so rows appear in the order of the addRow calls, with the
    // engine row taking its place between them.
    const int row = m_grid->rowCount();
    auto* label = new QLabel(caption, this);
    auto* value = new QLabel(this);
    value->setObjectName(objectName);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The buddy ties each caption to its value label for keyboard focus.
    label->setBuddy(value);
    m_grid->addWidget(label, row, 0);
    m_grid->addWidget(value, row, 1);
    return value;
}

void TfrmAbout::FormActivate()
{
    m_dm.fActiveMask = objectName();
    const About::Info info = About::read(m_dm);
    lblRelease->setText(info.release);
    lblBuild->setText(info.build);
    lblDatabase->setText(info.database);
    lblDBVersion->setText(info.databaseVersion);
    lblEngine->setText(info.engine);
    lblHost->setText(info.host);
    lblPort->setText(info.port);
    const QString address = About::makerAddress();
    // The address is escaped for both the href and the visible text. An empty address still
    // produces a link tag, which the next line hides.
    lblHomepage->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
    lblHomepage->setVisible(!address.isEmpty());
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Filling on every show keeps the values current when the kept dialog is opened again after
    // the connection has changed.
    FormActivate();
}
