#include "catalogue/frmNewAuthor.h"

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

// The remark of a duplicate is shown cut to its first 50 characters.
class DublettenModel : public DatasetModel
{
public:
    using DatasetModel::DatasetModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        const QVariant v = DatasetModel::data(index, role);
        if (role == Qt::DisplayRole && fieldAt(index.column()) == QLatin1String("INFO"))
            return v.toString().left(50);
        return v;
    }
};

} // namespace

TfrmNewAuthor::TfrmNewAuthor(Tdmtamlo_sql& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmNewAuthor"));
    setWindowTitle(QStringLiteral("neuer Autor"));

    edLastname = new QLineEdit(this);
    edLastname->setObjectName(QStringLiteral("edLastname"));
    edFirstname = new QLineEdit(this);
    edFirstname->setObjectName(QStringLiteral("edFirstname"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nachname"), edLastname);
    form->addRow(QStringLiteral("Vorname"), edFirstname);

    qryDubletten = new Dataset(dm.ZConnection1, this, QStringLiteral("qryDubletten"));
    qryDubletten->setReadOnly(true);
    dsDubletten = new DublettenModel(qryDubletten, this);
    dsDubletten->setColumns({{QStringLiteral("LASTNAME"), QStringLiteral("Nachname")},
                             {QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname")},
                             {QStringLiteral("INFO"), QStringLiteral("Bemerkungen")},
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

    btnNew = new QPushButton(QStringLiteral("Autor neu anlegen und verwenden"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnUse = new QPushButton(QStringLiteral("Autor aus Liste verwenden"), this);
    btnUse->setObjectName(QStringLiteral("btnUse"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnNew, btnUse, btnCancel}) {
        // Enter leaves a name field; it must not create an author on the way.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gbDubletten, 1);
    layout->addLayout(buttons);
    resize(720, 400);

    edLastname->installEventFilter(this);
    edFirstname->installEventFilter(this);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TfrmNewAuthor::btnUseClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmNewAuthor::btnNewClick);
    connect(btnUse, &QPushButton::clicked, this, &TfrmNewAuthor::btnUseClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmNewAuthor::reject);
}

// Every showing starts empty.
void TfrmNewAuthor::FormActivate()
{
    m_dm.fActiveMask = objectName();
    edLastname->clear();
    edFirstname->clear();
    edLastname->setFocus();
    qryDubletten->close();
}

void TfrmNewAuthor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    useThisRecord = 0;
    FormActivate();
}

void TfrmNewAuthor::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        m_dm.fActiveMask = objectName();
}

// Leaving either name field for another control reloads the list (not
// a message box or another window taking the focus).
bool TfrmNewAuthor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == edLastname || watched == edFirstname)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) loadDuplicates();
    }
    return QDialog::eventFilter(watched, event);
}

// Both conditions must hold: an author without first name is never listed.
void TfrmNewAuthor::loadDuplicates()
{
    try {
        qryDubletten->close();
        qryDubletten->setSQL(QStringLiteral(
            "Select a.id, a.Lastname, a.firstname, a.info, createdate, updatedate,\n"
            "(select cu.lastname from readers cu where cu.id = a.createuser) as CreateUserName,\n"
            "(select uu.lastname from readers uu where uu.id = a.updateuser) as UpdateUserName\n"
            "FROM Authors a\n"
            "WHERE\n"
            "UPPER(Lastname) LIKE cast(:LASTNAME as varchar(8000)) escape '\\'\n"
            "AND UPPER(Firstname) LIKE cast(:FIRSTNAME as varchar(8000)) escape '\\'"));
        qryDubletten->clearParams();
        qryDubletten->setParam(QStringLiteral("LASTNAME"), containsPattern(edLastname->text()));
        qryDubletten->setParam(QStringLiteral("FIRSTNAME"), containsPattern(edFirstname->text()));
        qryDubletten->open();
    } catch (...) {
        TamloApplication::handleException(std::current_exception(), this);
    }
}

void TfrmNewAuthor::btnNewClick()
{
    try {
        Connection& conn = *m_dm.ZConnection1;
        m_dm.fAuthorID = int(conn.nextValue(QStringLiteral("AUTHORS_GEN")));
        conn.execute(QStringLiteral("INSERT into Authors (ID, Lastname, Firstname)\n"
                                    "VALUES(:ID, :LASTNAME, :FIRSTNAME)"),
                     {{QStringLiteral("ID"), m_dm.fAuthorID},
                      {QStringLiteral("LASTNAME"), typed(edLastname->text())},
                      {QStringLiteral("FIRSTNAME"), typed(edFirstname->text())}});
    } catch (...) {
        TamloApplication::handleException(std::current_exception(), this);
        return;
    }
    useThisRecord = 1;
    accept();
}

void TfrmNewAuthor::btnUseClick()
{
    // Without a listed author there is nothing to use.
    if (!qryDubletten->isActive() || qryDubletten->currentRow() < 0) return;
    m_dm.fAuthorID = qryDubletten->value(QStringLiteral("ID")).toInt();
    useThisRecord = 1;
    accept();
}

void TfrmNewAuthor::reject()
{
    useThisRecord = 0;
    QDialog::reject();
}
