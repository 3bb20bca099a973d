#include "circulation/loans.h"

#include "platform/Connection.h"

namespace Loans {

namespace {
// Tells busy that a booking runs, for as long as it lives.
class BusyScope
{
public:
    explicit BusyScope(const std::function<void(bool)>& busy) : m_busy(busy)
    {
        if (m_busy) m_busy(true);
    }
    ~BusyScope()
    {
        if (m_busy) m_busy(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    const std::function<void(bool)>& m_busy;
};
} // namespace

void extend(Connection& conn, int protocolId)
{
    conn.callProcedure(QStringLiteral("P_EXTENDPERIOD"), {{QStringLiteral("P_PROTOCOLID"), protocolId},
                                                          {QStringLiteral("P_DATE"), QVariant()}});
}

Return returnMedium(Connection& conn, int bookId, int shownReaderId, int userId, int mandant,
                    const std::function<void(bool running)>& busy)
{
    Return r;
    if (shownReaderId <= 0) {
        // Shown as on the shelf: only rows left open by an interrupted booking
        // are removed, never the loan another workstation has booked meanwhile.
        r.outcome = Lending::deleteOpenProtocolRows(conn, bookId) == Lending::kMediumLent
                        ? ReturnOutcome::ChangedElsewhere
                        : ReturnOutcome::NotLent;
        return r;
    }
    {
        const BusyScope running(busy);
        r.booking = Lending::book(conn, QStringLiteral("I"), 0, bookId, userId, mandant, shownReaderId);
    }
    if (r.booking.outdated)
        r.outcome = ReturnOutcome::ChangedElsewhere;
    else if (r.booking.status < 0)
        r.outcome = ReturnOutcome::NoOpenLoan;
    return r;
}

} // namespace Loans
