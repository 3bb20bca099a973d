/*
 * Provides the publisher editing window on top of TRecordWindow, with dm.qryPublishers as its
 * dataset. The constructor passes the base the grid columns and an address form bound to the row,
 * then adds a media list and an authors list. Double-clicking an author calls showAuthor.
 */
#include "catalogue/frmPublishers.h"

#include "catalogue/referencesql.h"
#include "data/dmTamlo.h"
#include "platform/uiDataBinder.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

TfrmPublishers::TfrmPublishers(Tdmtamlo_sql& dm, QWidget* parent)
    : TRecordWindow(dm, dm.qryPublishers, FilterKind::Publisher, QStringLiteral("Publisher"), parent)
{
    setObjectName(QStringLiteral("frmPublishers"));
    setWindowTitle(QStringLiteral("Verlage bearbeiten"));

    // Each pair is a database column and its grid header, and the list order is the grid's column
    // order.
    QList<DatasetModel::Column> columns{{QStringLiteral("ID"), QStringLiteral("ID")},
                                        {QStringLiteral("NAME"), QStringLiteral("Name")},
                                        {QStringLiteral("ZIP"), QStringLiteral("PLZ")},
                                        {QStringLiteral("CITY"), QStringLiteral("Ort")},
                                        {QStringLiteral("STREET"), QStringLiteral("Straße")},
                                        {QStringLiteral("POSTCODE"), QStringLiteral("Postcode")},
                                        {QStringLiteral("PHONE"), QStringLiteral("Telefon")},
                                        {QStringLiteral("FAX"), QStringLiteral("Telefax")},
                                        {QStringLiteral("EMAIL"), QStringLiteral("EMail")},
                                        {QStringLiteral("B_CHECKED"), QStringLiteral("Markiert")}};
    // The audit columns come after the publisher's own columns.
    columns << auditColumns();
    // buildDetails runs as an argument, so it runs before buildFrame. Its binder calls rely on the
    // binder the base already holds.
    buildFrame(buildDetails(), columns);

    addMediaList(ReferenceSql::mediaOfPublisherSql(),
                 {QStringLiteral("PUBLISHINGDATE"), QStringLiteral("Erscheinungsdatum")});
    addDetailList(QStringLiteral("tsAuthors"), QStringLiteral("Autoren"),
                  ReferenceSql::authorsOfPublisherSql(),
                  {{QStringLiteral("LASTNAME"), QStringLiteral("Name")},
                   {QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname")}})
        .open = [this](int id) {
        if (showAuthor) showAuthor(id);
    };

    resize(760, 520);
}

// The publisher's address as on an envelope, bound to the list's row.
QWidget* TfrmPublishers::buildDetails()
{
    // Caps the single-line fields at 60 average character widths, for example 420 pixels at 7
    // pixels per character. The PLZ field gets room for ten digits plus 16 pixels. The PLZ/Ort row
    // shares the same cap, so its right edge lines up with the fields below it.
    auto* details = new QWidget(this);
    auto edit = [details](const char* name) {
        auto* e = new QLineEdit(details);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edName = edit("edName");
    edZip = edit("edZip");
    edCity = edit("edCity");
    edStreet = edit("edStreet");
    edPostcode = edit("edPostcode");
    edPhone = edit("edPhone");
    edFax = edit("edFax");
    edEmail = edit("edEmail");

    const int fieldWidth = edName->fontMetrics().averageCharWidth() * 60;
    for (QLineEdit* e : {edName, edStreet, edPostcode, edPhone, edFax, edEmail})
        e->setMaximumWidth(fieldWidth);
    // PLZ and Ort on one line, as on an envelope.
    edZip->setMaximumWidth(edZip->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10 + 16);
    auto* zipCityRow = new QWidget(details);
    zipCityRow->setMaximumWidth(fieldWidth);
    auto* zipCity = new QHBoxLayout(zipCityRow);
    zipCity->setContentsMargins(0, 0, 0, 0);
    zipCity->addWidget(edZip);
    auto* lblCity = new QLabel(QStringLiteral("Ort"), details);
    // Setting the buddy ties the "Ort" label to edCity, because the form row's own label belongs
    // to PLZ.
    lblCity->setBuddy(edCity);
    zipCity->addWidget(lblCity);
    zipCity->addWidget(edCity, 1);

    auto* form = new QFormLayout(details);
    form->addRow(QStringLiteral("Name"), edName);
    form->addRow(QStringLiteral("PLZ"), zipCityRow);
    form->addRow(QStringLiteral("Straße"), edStreet);
    form->addRow(QStringLiteral("Postcode"), edPostcode);
    form->addRow(QStringLiteral("Telefon"), edPhone);
    form->addRow(QStringLiteral("Telefax"), edFax);
    form->addRow(QStringLiteral("EMail"), edEmail);

    // Each edit is bound to the column of the same meaning, so the form follows the current row of
    // the list.
    binder->bindText(edName, QStringLiteral("NAME"));
    binder->bindText(edZip, QStringLiteral("ZIP"));
    binder->bindText(edCity, QStringLiteral("CITY"));
    binder->bindText(edStreet, QStringLiteral("STREET"));
    binder->bindText(edPostcode, QStringLiteral("POSTCODE"));
    binder->bindText(edPhone, QStringLiteral("PHONE"));
    binder->bindText(edFax, QStringLiteral("FAX"));
    binder->bindText(edEmail, QStringLiteral("EMAIL"));
    return details;
}

QWidget* TfrmPublishers::firstField() const
{
    return edName;
}

void TfrmPublishers::FormActivate()
{
    // The search field gets the focus before the base's own activation runs.
    edSearch->setFocus();
    TRecordWindow::FormActivate();
}
