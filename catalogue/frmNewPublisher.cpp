#include "catalogue/frmNewPublisher.h"

#include "catalogue/frmAuthors.h"
#include "data/dmTamlo.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/uiApplication.h"
#include "platform/uiGridBinding.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Upper case one character for one, as the engine's UPPER() does it.
QString sqlUpper(const QString& text)
{
    QString r = text;
    for (QChar& c : r)
        c = c.toUpper();
    return r;
}

QString containsPattern(const QString& text)
{
    return QLatin1Char('%') + escapeLike(sqlUpper(text)) + QLatin1Char('%');
}

// An empty field is stored as an empty name, as typed (never null).
QVariant typed(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

} // namespace

TfrmNewPublisher::TfrmNewPublisher(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmNewPublisher"));
    setWindowTitle(QStringLiteral("neuer Verlag"));

    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edCity = new QLineEdit(this);
    edCity->setObjectName(QStringLiteral("edCity"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Verlag"), edName);
    form->addRow(QStringLiteral("Ort"), edCity);

    qryDubletten = new Dataset(dm.ZConnection1, this, QStringLiteral("qryDubletten"));
    qryDubletten->setReadOnly(true);
    dsDubletten = new DatasetModel(qryDubletten, this);
    dsDubletten->setColumns({{QStringLiteral("NAME"), QStringLiteral("Verlag")},
                             {QStringLiteral("CITY"), QStringLiteral("Ort")},
                             {QStringLiteral("CREATEDATE"), QStringLiteral("angelegt am")},
                             {QStringLiteral("CREATEUSERNAME"), QStringLiteral("angelegt von")},
                             {QStringLiteral("UPDATEDATE"), QStringLiteral("geändert am")},
                             {QStringLiteral("UPDATEUSERNAME"), QStringLiteral("geändert von")}});
    gbDubletten = new QGroupBox(QStringLiteral("mögliche Dubletten"), this);
    gbDubletten->setObjectName(QStringLiteral("gbDubletten"));
    DBGrid1 = new QTableView(gbDubletten);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(dsDubletten);
    EditWindows::setupGrid(DBGrid1);
    DBGrid1->verticalHeader()->hide();
    GridBinding::followSelection(DBGrid1, dsDubletten, qryDubletten);
    auto* groupLayout = new QVBoxLayout(gbDubletten);
    groupLayout->addWidget(DBGrid1);

    btnNew = new QPushButton(QStringLiteral("Verlag neu anlegen und verwenden"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnUse = new QPushButton(QStringLiteral("Verlagaus Liste verwenden"), this);
    btnUse->setObjectName(QStringLiteral("btnUse"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnNew, btnUse, btnCancel}) {
        // Enter leaves a field; it must not create a publisher on the way.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gbDubletten, 1);
    layout->addLayout(buttons);
    resize(720, 400);

    edName->installEventFilter(this);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TfrmNewPublisher::btnUseClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmNewPublisher::btnNewClick);
    connect(btnUse, &QPushButton::clicked, this, &TfrmNewPublisher::btnUseClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmNewPublisher::reject);
}

// Every showing starts empty.
void TfrmNewPublisher::FormActivate()
{
    m_dm.fActiveMask = objectName();
    edName->clear();
    edCity->clear();
    edName->setFocus();
    qryDubletten->close();
}

void TfrmNewPublisher::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    useThisRecord = 0;
    FormActivate();
}

void TfrmNewPublisher::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        m_dm.fActiveMask = objectName();
}

// Leaving the name field for another control reloads the list (not
// a message box or another window taking the focus).
bool TfrmNewPublisher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == edName)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) loadDuplicates();
    }
    return QDialog::eventFilter(watched, event);
}

// Both conditions must hold: a publisher without city is never listed.
void TfrmNewPublisher::loadDuplicates()
{
    try {
        qryDubletten->close();
        qryDubletten->setSQL(QStringLiteral(
            "Select p.id, p.Name, p.City, createdate, updatedate,\n"
            "(select cu.lastname from readers cu where cu.id = p.createuser) as CreateUserName,\n"
            "(select uu.lastname from readers uu where uu.id = p.updateuser) as UpdateUserName\n"
            "FROM Publishers p\n"
            "WHERE\n"
            "UPPER(Name) LIKE cast(:NAME as varchar(8000)) escape '\\'\n"
            "AND UPPER(City) LIKE cast(:CITY as varchar(8000)) escape '\\'"));
        qryDubletten->clearParams();
        qryDubletten->setParam(QStringLiteral("NAME"), containsPattern(edName->text()));
        qryDubletten->setParam(QStringLiteral("CITY"), containsPattern(edCity->text()));
        qryDubletten->open();
    } catch (...) {
        TamloApplication::handleException(std::current_exception(), this);
    }
}

void TfrmNewPublisher::btnNewClick()
{
    try {
        Connection& conn = *m_dm.ZConnection1;
        m_dm.fPublisherID = int(conn.nextValue(QStringLiteral("PUBLISHERS_GEN")));
        conn.execute(QStringLiteral("INSERT into Publishers (ID, Name, City)\n"
                                    "VALUES(:ID, :NAME, :CITY)"),
                     {{QStringLiteral("ID"), m_dm.fPublisherID},
                      {QStringLiteral("NAME"), typed(edName->text())},
                      {QStringLiteral("CITY"), typed(edCity->text())}});
    } catch (...) {
        TamloApplication::handleException(std::current_exception(), this);
        return;
    }
    useThisRecord = 1;
    accept();
}

void TfrmNewPublisher::btnUseClick()
{
    // Without a listed publisher there is nothing to use.
    if (!qryDubletten->isActive() || qryDubletten->currentRow() < 0) return;
    m_dm.fPublisherID = qryDubletten->value(QStringLiteral("ID")).toInt();
    useThisRecord = 1;
    accept();
}

void TfrmNewPublisher::reject()
{
    useThisRecord = 0;
    QDialog::reject();
}
