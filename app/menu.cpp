#include "app/menu.h"

#include "app/startup.h"
#include "app/uiIcons.h"
#include "data/dmTamlo.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

std::function<void()> TfrmMain::openSchoolSettings;

TfrmMain::TfrmMain(Tdmtamlo_sql& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Startup::mainTitle());
    setWindowIcon(Icons::icon(Icons::Kind::Logo));

    // Main menu: entries whose windows are not built yet stay disabled.
    QMenu* mnDatei = menuBar()->addMenu(QStringLiteral("&Datei"));
    mnDatei->setObjectName(QStringLiteral("Datei1"));
    addEntry(mnDatei, QStringLiteral("mnMedien"), QStringLiteral("&Medien"));
    addEntry(mnDatei, QStringLiteral("mnLeser"), QStringLiteral("&Leser"));
    addEntry(mnDatei, QStringLiteral("mnAutoren"), QStringLiteral("&Autoren"));
    addEntry(mnDatei, QStringLiteral("mnVerlage"), QStringLiteral("&Verlage"));
    mnDatei->addSeparator();
    QAction* quit = addEntry(mnDatei, QStringLiteral("mnBeenden"), QStringLiteral("&Beenden"));
    quit->setEnabled(true);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(12, 12, 12, 8);
    outer->setSpacing(10);

    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    struct Def
    {
        const char* name;
        const char* caption;
        const char* hint;
        Icons::Kind kind;
    };
    const Def defs[] = {
        {"btnMedien", "Medien",
         "Öffnet das Pflegefenster für <b>Medien</b><br>Sie können hier neue Bücher, CDs, etc. anlegen und bearbeiten.",
         Icons::Kind::Media},
        {"btnAutoren", "Autoren",
         "Öffnet das Pflegefenster für <b>Autoren</b><br>Sie können hier neue Autoren anlegen und bearbeiten.",
         Icons::Kind::Authors},
        {"btnAusleihe", "Ausleihe",
         "Öffnet das Fenster für die <b>Ausleihe</b> von Medien.<br>Sie können hier die Ausleihe durchführen und sehen "
         "das Protokoll der heutigen Vorgänge.",
         Icons::Kind::Lend},
        {"btnLeser", "Leser",
         "Öffnet das Pflegefenster für <b>Leser</b><br>Sie können hier neue Leser anlegen und bearbeiten.",
         Icons::Kind::Readers},
        {"btnVerlage", "Verlage",
         "Öffnet das Pflegefenster für <b>Verlage</b><br>Sie können hier neue Verlage anlegen und bearbeiten.",
         Icons::Kind::Publishers},
        {"btnRueckgabe", "Rückgabe",
         "Öffnet das Fenster für die <b>Rückgabe</b> von Medien.<br>Sie können hier die Rückgabe durchführen und sehen "
         "das Protokoll der heutigen Vorgänge.",
         Icons::Kind::Return},
    };
    int i = 0;
    for (const Def& d : defs) {
        QPushButton* b = makeButton(QString::fromUtf8(d.name), QString::fromUtf8(d.caption), QString::fromUtf8(d.hint),
                                    int(d.kind));
        grid->addWidget(b, i / 3, i % 3);
        ++i;
    }
    outer->addLayout(grid, 1);

    auto* bottom = new QHBoxLayout;
    lbStatus = new QLabel(central);
    lbStatus->setObjectName(QStringLiteral("StatusBar1"));
    lbStatus->setFrameShape(QFrame::StyledPanel);
    lbStatus->hide();
    bottom->addWidget(lbStatus, 1);
    bottom->addStretch();
    auto* btnClose = new QPushButton(QStringLiteral("Beenden"), central);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(btnClose);
    outer->addLayout(bottom);

    setCentralWidget(central);
    FormCreate();
}

QAction* TfrmMain::addEntry(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setEnabled(false);
    m_actions.insert(name, a);
    return a;
}

QPushButton* TfrmMain::makeButton(const QString& name, const QString& caption, const QString& hint, int kind)
{
    auto* b = new QPushButton(Icons::icon(Icons::Kind(kind)), caption);
    b->setObjectName(name);
    const int h = fontMetrics().height();
    b->setIconSize(QSize(h * 3, h * 3));
    b->setMinimumSize(h * 10, h * 5);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFont f = b->font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setBold(true);
    b->setFont(f);
    b->setToolTip(QStringLiteral("<div style='max-width:400px'>") + hint + QStringLiteral("</div>"));
    b->setToolTipDuration(15000);
    // Enabled by the subsystem that builds its window.
    b->setEnabled(false);
    m_buttons.insert(name, b);
    return b;
}

void TfrmMain::FormCreate()
{
    Startup::runCreationChecks(m_dm, [] {
        if (openSchoolSettings)
            openSchoolSettings();
    });
    setWindowTitle(Startup::mainTitle());
    QApplication::setApplicationDisplayName(Startup::mainTitle());
}

void TfrmMain::FormActivate()
{
    m_dm.fActiveMask = objectName();
    if (m_dm.fTermination)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TfrmMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QMainWindow::changeEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    event->accept();
}

void TfrmMain::ShowStatusBar(const QString& text)
{
    lbStatus->setText(text);
    lbStatus->show();
    QApplication::processEvents();
}

void TfrmMain::HideStatusBar()
{
    lbStatus->hide();
    lbStatus->clear();
}
