// The loan protocol of the lending window: FilterProtocol for the default
// range of 30 days over all readers (the list as it opens before a reader is
// found), for one reader, and with a title word, until the first rows are
// there and until every row is read.

#include "bench/figures.h"
#include "circulation/fmProtocolList.h"
#include "data/dmTamlo.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

using namespace Bench;

bool runProtocol(const FigureContext& ctx)
{
    Tdmtamlo_sql dm;
    if (!openLibrary(dm, ctx)) return false;
    // The reader with the most loans in the last 30 days.
    const int reader =
        dm.ZConnection1
            ->scalar(QStringLiteral("select first 1 READERID from PROTOCOL where DATE_OUT >= "
                                    "current_date - 30 group by READERID order by count(*) desc"))
            .toInt();
    TfmProtocolList frame(dm);
    frame.resize(1200, 400);
    // The range of a new library (HISTORYSTART 0), whatever the bench left there.
    frame.edDateFrom->blockSignals(true);
    frame.edDateFrom->setDate(Clock::today().addDays(-30));
    frame.edDateFrom->blockSignals(false);

    const struct
    {
        QString label;
        int reader;
        QString text;
    } cases[] = {{QStringLiteral("30 days, all readers"), 0, QString()},
                 {QStringLiteral("30 days, one reader"), reader, QString()},
                 {QStringLiteral("30 days, title word \"drache\""), 0, QStringLiteral("drache")}};
    bool ok = true;
    for (const auto& c : cases) {
        frame.setReaderID(c.reader);
        frame.cbActReader->setChecked(c.reader > 0);
        frame.edSearchProtocol->blockSignals(true);
        frame.edSearchProtocol->setText(c.text);
        frame.edSearchProtocol->blockSignals(false);
        Samples first, all;
        int rows = 0;
        for (int i = 0; i < ctx.runs + 1; ++i) {
            QElapsedTimer t;
            t.start();
            frame.FilterProtocol();
            dm.qryProtocol->moveTo(qMin(29, dm.qryProtocol->fetchedCount() - 1)); // one screen of rows
            const double ms = msSince(t);
            t.start();
            rows = dm.qryProtocol->recordCount();
            if (i > 0) {
                first.add(ms);
                all.add(ms + msSince(t));
            }
        }
        Report::instance().add(QStringLiteral("protocol"), c.label + QStringLiteral(", first rows"), first);
        Report::instance().add(QStringLiteral("protocol"), c.label + QStringLiteral(", every row read"), all,
                               QStringLiteral("%1 rows").arg(rows));
        ok = ok && (c.reader > 0 || c.text.isEmpty() ? rows > 0 : true);
    }
    return ok;
}

const bool registered =
    registerFigure({QStringLiteral("protocol"), 45,
                    QStringLiteral("loan protocol of the lending window (FilterProtocol, 30-day range)"),
                    &runProtocol, false, true});

} // namespace
